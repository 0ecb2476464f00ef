/*
 * Builds the list of project folders to add and hands it to the caller as UTF-8 paths. The user
 * picks a start folder, ScanForProjectFolders fills m_listFound with the projects found from
 * there, and ListFoundFolders adds a row for each that is neither registered nor listed yet. The
 * rows of m_list are the result: deleting ticked rows takes entries out, and GetProjectFolders
 * reads what is left. Row 0 is the header, so the loops leave it out and the row index doubles as
 * the running number.
 */
#include "app/project/DialogAddProject.h"

#include "app/VeltranoApp.h"
#include "ui/FileDialogs.h"
#include "project/DefaultProjectFolder.h"
#include "project/ProjectFolders.h"
#include "ui/DialogJindu.h"
#include "Ordaline/Records.h"
#include "platform/DialogPlacement.h"
#include "platform/FailureText.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/statbox.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Folder texts compared as paths: "/a/b/", "/a/./b" and "/a/b" are one folder.
std::string SameFolderKey(const std::string& folder)
{
    return platform::PlainFolder(fs::path(folder)).string();
}

}  // namespace

void DeleteTickedListRows(CGridCtrl& list)
{
    // Runs from the bottom up, since deleting a row shifts the ones below it; going down would
    // skip the row after each deleted one. The rest are renumbered: with 2 of 1, 2, 3 deleted, row
    // 3 becomes row 2 and shows 2.
    for (int row = list.GetRowCount() - 1; row >= 1; --row) {
        const auto* tick = dynamic_cast<const CGridCellCheck*>(list.GetCell(row, 0));
        if (tick && tick->GetCheck())
            list.DeleteRow(row);
    }
    for (int row = 1; row < list.GetRowCount(); ++row)
        list.SetItemText(row, 1, wxString::Format("%d", row));
    if (wxGrid* window = list.GetWindow())
        window->Refresh();
}

CDialogAddProject::CDialogAddProject(wxWindow* parent)
    : wxDialog(parent, IDD, platform::ToWx("添加工程对话框"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto dus = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };

    new wxButton(this, IDC_CHOOSE_FOLDER, platform::ToWx("选择工程目录"), du(7, 7), dus(64, 14));
    new wxButton(this, IDC_DELETE_SELECTED, platform::ToWx("删除选中"), du(76, 7), dus(50, 14));
    m_pPlace = new wxStaticBox(this, IDC_LIST_PLACE, wxString(), du(7, 27), dus(330, 150));
    m_pPlace->Hide();
    auto* add = new wxButton(this, wxID_OK, platform::ToWx("添加"), du(232, 184), dus(50, 14));
    new wxButton(this, wxID_CANCEL, platform::ToWx("取消"), du(287, 184), dus(50, 14));
    add->SetDefault();
    SetClientSize(dus(344, 205));
    platform::CentreOnOwner(*this);

    // The list lies over the hidden group box, reaching 3 pixels beyond its
    // left, top and right edges.
    wxRect place = m_pPlace->GetRect();
    place.x -= 3;
    place.y -= 3;
    // The width grows by 3 on both sides, but the height just by the 3 that y went up, so the
    // bottom edge stays: a box at y = 40 and 200 high ends at 240, and so does 37 + 203.
    place.width += 6;
    place.height += 3;
    m_list.SetColumnCount(3);
    m_list.SetRowCount(1);
    m_list.SetFixedRowCount(1);
    m_list.SetColumnWidth(0, 22);
    m_list.SetColumnWidth(1, 35);
    // The first two columns take 22 + 35 = 57, so the three together come to the box width less 2.
    m_list.SetColumnWidth(2, m_pPlace->GetRect().width - 59);
    m_list.SetItemText(0, 1, platform::ToWx("序号"));
    m_list.SetItemText(0, 2, platform::ToWx("工程路径"));
    m_list.Create(place, this, IDC_LIST, wxBORDER_SIMPLE | wxTAB_TRAVERSAL);

    m_strCurFolder = platform::PathToWx(ReadDefaultProjectFolder());

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChooseFolder(); }, IDC_CHOOSE_FOLDER);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteTickedListRows(m_list); }, IDC_DELETE_SELECTED);
}

wxString CDialogAddProject::PickFolder(const wxString& start)
{
    const fs::path folder = frame::AskForFolder(this, "选择查找工程的文件夹", start);
    return folder.empty() ? wxString() : platform::PathToWx(folder);
}

void CDialogAddProject::OnChooseFolder()
{
    // Empty on the first choice, which then starts at the default folder. ListFoundFolders sets it
    // to the parent of the last project listed: after "/a/b/p1" the next choice starts at "/a/b".
    if (m_strParentFolder.empty())
        m_strParentFolder = m_strCurFolder;
    const wxString folder = PickFolder(m_strParentFolder);
    if (folder.empty())
        return;
    m_strCurFolder = folder;
    if (!ScanForProjectFolders(folder))
        return;
    const int rowsBefore = m_list.GetRowCount();
    ListFoundFolders();
    // Folders that hold no project are passed over by the search; a search
    // that lists nothing says why instead of leaving the list as it was.
    if (m_list.GetRowCount() > rowsBefore)
        return;
    if (m_listFound.empty())
        platform::Inform(platform::ToWx("所选文件夹及其下级文件夹中没有工程：") + folder, this);
    else
        platform::Inform(platform::ToWx("所选文件夹中找到的工程都已添加到工程管理器或列表中。"), this);
}

bool CDialogAddProject::ScanForProjectFolders(const wxString& start)
{
    // Cleared before the scan, so that after a failure nothing from an earlier search is left in
    // it.
    m_listFound.clear();
    const fs::path startFolder = platform::WxToPath(start);
    std::vector<fs::path> found;
    try {
        RunWithJindu(this, [&](JinduState& progress) {
            found = FindProjectFolders(startFolder, kMaxProjectScanDepth, [&](const fs::path& folder) {
                progress.SetCaption("正在查找工程：" + folder.string());
            });
        });
    } catch (const std::exception& e) {
        platform::ShowMessage(platform::ToWx("查找工程失败：") + platform::ToWx(platform::FailureText(e)), platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning, this);
        return false;
    }
    for (const fs::path& folder : found)
        m_listFound.push_back(platform::PathToWx(folder));
    return true;
}

bool CDialogAddProject::IsListed(const std::string& folder) const
{
    const std::string key = SameFolderKey(folder);
    for (int row = 1; row < m_list.GetRowCount(); ++row)
        if (SameFolderKey(platform::ToUtf8(m_list.GetItemText(row, 2))) == key)
            return true;
    return false;
}

void CDialogAddProject::ListFoundFolders()
{
    for (const wxString& found : m_listFound) {
        const std::string folder = platform::ToUtf8(found);
        // Rows are added within this loop, so IsListed also catches a folder that occurs twice in
        // m_listFound.
        if (wxGetApp().IsRegisteredFolder(platform::Utf8Path(folder)) || IsListed(folder))
            continue;
        m_strParentFolder = platform::PathToWx(fs::path(folder).parent_path());
        const int row = m_list.InsertRow(wxString());
        m_list.SetItemText(row, 1, wxString::Format("%d", row));
        m_list.SetItemText(row, 2, found);
        m_list.SetCellType<CGridCellCheck>(row, 0);
    }
    if (wxGrid* window = m_list.GetWindow())
        window->Refresh();
}

std::vector<std::string> CDialogAddProject::GetProjectFolders() const
{
    std::vector<std::string> folders;
    // Takes ticked and unticked rows alike; a tick matters to the delete button alone.
    for (int row = 1; row < m_list.GetRowCount(); ++row)
        folders.push_back(platform::ToUtf8(m_list.GetItemText(row, 2)));
    return folders;
}
