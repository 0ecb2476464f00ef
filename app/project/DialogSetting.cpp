/*
 * Lets the user type or pick the folder in which new projects are saved by default. The
 * constructor shows the stored folder, OnBrowse only changes the text in the field, and
 * SaveDefaultProjectFolder checks, makes and stores it. Nothing is written before the confirm
 * button is pressed, and the dialog ends with wxID_OK only after the write succeeded.
 */
#include "app/project/DialogSetting.h"

#include "ui/FileDialogs.h"
#include "project/DefaultProjectFolder.h"
#include "platform/BinaryText.h"
#include "platform/DialogPlacement.h"
#include "platform/FailureText.h"
#include "platform/Message.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

CDialogSetting::CDialogSetting(wxWindow* parent)
    : wxDialog(parent, IDD, platform::ToWx("默认保存路径"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto dus = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };

    new wxStaticText(this, wxID_ANY, platform::ToWx("工程保存目录："), du(7, 10), dus(52, 8));
    m_pFolder = new wxTextCtrl(this, IDC_FOLDER, wxString(), du(60, 8), dus(180, 12));
    new wxButton(this, IDC_BROWSE, "...", du(243, 8), dus(18, 12));
    auto* ok = new wxButton(this, wxID_OK, platform::ToWx("确定"), du(156, 30), dus(50, 14));
    new wxButton(this, wxID_CANCEL, platform::ToWx("取消"), du(211, 30), dus(50, 14));
    ok->SetDefault();
    SetClientSize(dus(268, 52));
    platform::CentreOnOwner(*this);

    m_pFolder->ChangeValue(platform::PathToWx(ReadDefaultProjectFolder()));

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, IDC_BROWSE);
    // Binding wxID_OK without skipping the event keeps wxDialog from closing by itself, so a
    // refused folder leaves the dialog open.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SaveDefaultProjectFolder(); }, wxID_OK);
}

wxString CDialogSetting::PickFolder()
{
    // The picker starts at whatever the field holds now, including text typed but not yet stored.
    const fs::path folder = frame::AskForFolder(this, "选择新工程的默认保存文件夹", m_pFolder->GetValue());
    return folder.empty() ? wxString() : platform::PathToWx(folder);
}

void CDialogSetting::OnBrowse()
{
    const wxString folder = PickFolder();
    if (!folder.empty())
        m_pFolder->ChangeValue(folder);
}

void CDialogSetting::SaveDefaultProjectFolder()
{
    const wxString text = m_pFolder->GetValue();
    if (text.empty()) {
        platform::Inform(platform::ToWx("工程保存目录不能为空！"), this);
        return;
    }
    const fs::path folder = platform::WxToPath(text);
    if (!folder.is_absolute()) {
        platform::Inform(platform::ToWx("工程保存目录必须是完整的路径（以“/”开头）！"), this);
        return;
    }
    // The folder is made before it is stored, so that the setting never
    // names a folder new projects cannot go into.
    std::error_code ec;
    // An existing folder passes at the first test. Otherwise one level is made: "/a/b" works when
    // "/a" exists and fails when it does not. The error code left by the first test does no harm,
    // since create_directory sets it anew.
    if (!fs::is_directory(folder, ec) && (!fs::create_directory(folder, ec) || ec)) {
        platform::Inform(platform::ToWx("无法创建工程保存目录（它的上一级文件夹必须存在）：\n") + text, this);
        return;
    }
    // Text that cannot be stored in the file gets its own message, because the user can cure it by
    // choosing another path; other failures are reported as a failed write with the reason.
    try {
        WriteDefaultProjectFolder(platform::ToUtf8(text));
    } catch (const platform::BinaryTextError&) {
        platform::Inform(platform::ToWx("工程保存目录中有无法保存的字符，或者路径太长！"), this);
        return;
    } catch (const std::exception& e) {
        platform::ShowMessage(platform::ToWx("“Setting.ini”写入失败：") + platform::ToWx(platform::FailureText(e)), platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning, this);
        return;
    }
    // Set after the write, so the member names only a folder that was stored.
    m_strFolder = text;
    EndModal(wxID_OK);
}
