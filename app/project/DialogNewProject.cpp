#include "app/project/DialogNewProject.h"

#include "ui/FileDialogs.h"
#include "project/DefaultProjectFolder.h"
#include "project/ProjectFolders.h"
#include "project/ProjectNames.h"
#include "platform/DialogPlacement.h"
#include "platform/FailureText.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

CDialogNewProject::CDialogNewProject(wxWindow* parent)
    : wxDialog(parent, IDD, platform::ToWx("新建工程对话框"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto dus = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };

    new wxStaticText(this, wxID_ANY, platform::ToWx("工程名称(必填)："), du(7, 12), dus(66, 8));
    m_pName = new wxTextCtrl(this, IDC_NAME, wxString(), du(75, 10), dus(190, 12));
    new wxStaticText(this, wxID_ANY, platform::ToWx("工程类型："), du(7, 32), dus(66, 8));
    m_pType = new wxChoice(this, IDC_TYPE, du(75, 30), dus(190, 12));
    for (const char* type : kProjectTypes)
        m_pType->Append(platform::ToWx(type));
    m_pType->SetSelection(0);
    new wxStaticText(this, wxID_ANY, platform::ToWx("工程路径(可忽略)："), du(7, 52), dus(66, 8));
    m_pFolder = new wxTextCtrl(this, IDC_FOLDER, wxString(), du(75, 50), dus(170, 12));
    new wxButton(this, IDC_BROWSE, "...", du(247, 50), dus(18, 12));
    auto* create = new wxButton(this, wxID_OK, platform::ToWx("创建"), du(160, 72), dus(50, 14));
    new wxButton(this, wxID_CANCEL, platform::ToWx("取消"), du(215, 72), dus(50, 14));
    create->SetDefault();
    SetClientSize(dus(272, 94));
    platform::CentreOnOwner(*this);

    m_strParentFolder = platform::PathToWx(ReadDefaultProjectFolder());
    m_pFolder->ChangeValue(m_strParentFolder);
    m_pName->SetFocus();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, IDC_BROWSE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CreateProjectFolder(); }, wxID_OK);
}

wxString CDialogNewProject::PickFolder(const wxString& start)
{
    const fs::path folder = frame::AskForFolder(this, "选择新工程所在的文件夹", start);
    return folder.empty() ? wxString() : platform::PathToWx(folder);
}

void CDialogNewProject::OnBrowse()
{
    const wxString folder = PickFolder(m_strLastBrowsed);
    if (folder.empty())
        return;
    m_strLastBrowsed = folder;
    m_pFolder->ChangeValue(folder);
}

void CDialogNewProject::CreateProjectFolder()
{
    const wxString name = m_pName->GetValue();
    if (name.empty()) {
        platform::Inform(platform::ToWx("工程名称不能为空！"), this);
        return;
    }
    const int chosen = m_pType->GetSelection();
    const std::string type = kProjectTypes[chosen >= 0 && chosen < static_cast<int>(std::size(kProjectTypes)) ? chosen : 0];
    const std::string tag = ProjectTypeTag(type);
    const std::string refusal = FolderNameRefusal(platform::ToUtf8(name), tag.empty() ? kNewProjectFolderPrefix : tag);
    if (!refusal.empty()) {
        platform::Inform(platform::ToWx(refusal), this);
        return;
    }
    wxString parentText = m_pFolder->GetValue();
    if (parentText.empty())
        parentText = platform::PathToWx(ReadDefaultProjectFolder());
    const fs::path parent = platform::PlainFolder(platform::WxToPath(parentText));
    if (!parent.is_absolute()) {
        platform::Inform(platform::ToWx("工程路径必须是完整的路径（以“/”开头）！"), this);
        return;
    }
    fs::path folder;
    try {
        folder = MakeNewProjectFolder(parent, platform::ToUtf8(name), type);
    } catch (const ProjectFolderError& e) {
        platform::Inform(platform::ToWx(platform::FailureText(e)), this);
        return;
    } catch (const std::exception& e) {
        platform::Inform(platform::ToWx("创建工程失败：") + platform::ToWx(platform::FailureText(e)), this);
        return;
    }
    RememberProjectFolder(parent);
    m_strProjectName = name;
    m_strProjectType = type;
    m_strParentFolder = platform::PathToWx(parent);
    m_strProjectFolder = platform::PathToWx(folder);
    EndModal(wxID_OK);
}
