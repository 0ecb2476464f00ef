/*
 * Asks for a name, a type and a parent folder and makes the project folder on the disk before it
 * closes. The constructor fills in the defaults and sends the create button to
 * CreateProjectFolder, which checks the input in steps and shows one message for the first thing
 * wrong. The result members are filled just before EndModal, so a caller may rely on them only
 * after wxID_OK.
 */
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
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

CDialogNewProject::CDialogNewProject(wxWindow* parent)
    : wxDialog(parent, IDD, platform::ToWx("新建工程对话框"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    // Every field as tall as its text needs (a choice is taller than a
    // line of text on this toolkit), the fields as wide as the design's.
    const int fieldWidth = ConvertDialogToPixels(wxSize(190, 0)).x;
    const int gap = ConvertDialogToPixels(wxSize(4, 0)).x;
    auto* fields = new wxFlexGridSizer(2, gap, gap);
    fields->AddGrowableCol(1);
    const auto addRow = [&](const char* label, wxWindow* field) {
        fields->Add(new wxStaticText(this, wxID_ANY, platform::ToWx(label)), 0, wxALIGN_CENTER_VERTICAL);
        fields->Add(field, 1, wxEXPAND);
    };
    m_pName = new wxTextCtrl(this, IDC_NAME, wxString(), wxDefaultPosition, wxSize(fieldWidth, -1));
    addRow("工程名称(必填)：", m_pName);
    m_pType = new wxChoice(this, IDC_TYPE);
    for (const char* type : kProjectTypes)
        m_pType->Append(platform::ToWx(type));
    m_pType->SetSelection(0);
    // The wider of the two widths wins, so a type name longer than the design's field is not cut
    // off.
    m_pType->SetMinSize(wxSize(std::max(fieldWidth, m_pType->GetBestSize().x), -1));
    addRow("工程类型：", m_pType);
    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    m_pFolder = new wxTextCtrl(this, IDC_FOLDER);
    folderRow->Add(m_pFolder, 1, wxALIGN_CENTER_VERTICAL);
    folderRow->Add(new wxButton(this, IDC_BROWSE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0,
                   wxLEFT | wxALIGN_CENTER_VERTICAL, gap);
    fields->Add(new wxStaticText(this, wxID_ANY, platform::ToWx("工程路径(可忽略)：")), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(folderRow, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* create = new wxButton(this, wxID_OK, platform::ToWx("创建"));
    buttons->Add(create, 0, wxRIGHT, gap);
    buttons->Add(new wxButton(this, wxID_CANCEL, platform::ToWx("取消")));
    create->SetDefault();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const int border = ConvertDialogToPixels(wxSize(7, 0)).x;
    sizer->Add(fields, 1, wxEXPAND | wxALL, border);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, border);
    SetSizerAndFit(sizer);
    platform::CentreOnOwner(*this);

    // ChangeValue is used instead of SetValue because it sends no text event.
    m_strParentFolder = platform::PathToWx(ReadDefaultProjectFolder());
    m_pFolder->ChangeValue(m_strParentFolder);
    m_pName->SetFocus();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, IDC_BROWSE);
    // The handler does not skip the event, so wxDialog's own closing on wxID_OK does not happen;
    // the dialog ends only where CreateProjectFolder calls EndModal.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CreateProjectFolder(); }, wxID_OK);
}

wxString CDialogNewProject::PickFolder(const wxString& start)
{
    const fs::path folder = frame::AskForFolder(this, "选择新工程所在的文件夹", start);
    return folder.empty() ? wxString() : platform::PathToWx(folder);
}

void CDialogNewProject::OnBrowse()
{
    // The picker starts at the folder picked last in this dialog, not at the text in the field;
    // the first time the start is empty.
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
    // GetSelection gives wxNOT_FOUND (-1) when nothing is chosen; that and an index past the end
    // both fall back to the first type.
    const std::string type = kProjectTypes[chosen >= 0 && chosen < static_cast<int>(std::size(kProjectTypes)) ? chosen : 0];
    const std::string tag = ProjectTypeTag(type);
    // The name is checked together with its tag, or with the prefix when the type has no tag,
    // because either becomes part of the folder name.
    const std::string refusal = FolderNameRefusal(platform::ToUtf8(name), tag.empty() ? kNewProjectFolderPrefix : tag);
    if (!refusal.empty()) {
        platform::Inform(platform::ToWx(refusal), this);
        return;
    }
    wxString parentText = m_pFolder->GetValue();
    if (parentText.empty())
        parentText = platform::PathToWx(ReadDefaultProjectFolder());
    const fs::path parent = platform::PlainFolder(platform::WxToPath(parentText));
    // A relative path would depend on the process's current directory, so it is refused before
    // anything is made.
    if (!parent.is_absolute()) {
        platform::Inform(platform::ToWx("工程路径必须是完整的路径（以“/”开头）！"), this);
        return;
    }
    fs::path folder;
    // The text of a ProjectFolderError is shown as it stands, while other failures get a lead-in
    // saying that the creation failed. Both keep the dialog open.
    try {
        folder = MakeNewProjectFolder(parent, platform::ToUtf8(name), type);
    } catch (const ProjectFolderError& e) {
        platform::Inform(platform::ToWx(platform::FailureText(e)), this);
        return;
    } catch (const std::exception& e) {
        platform::Inform(platform::ToWx("创建工程失败：") + platform::ToWx(platform::FailureText(e)), this);
        return;
    }
    // Reached only once the folder exists, so a refused attempt does not change the remembered
    // default.
    RememberProjectFolder(parent);
    m_strProjectName = name;
    m_strProjectType = type;
    m_strParentFolder = platform::PathToWx(parent);
    m_strProjectFolder = platform::PathToWx(folder);
    EndModal(wxID_OK);
}
