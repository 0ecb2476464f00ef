/*
 * Asks for the name and folder of an Excel export and closes with OK once both pass the checks. A
 * shared base class builds the two boxes and does the checking; each derived dialog adds its
 * title, the data export also a tick box, and then calls FinishLayout to place the buttons and set
 * the size. On OK the name goes through the virtual CleanName, the checks run in turn, the name
 * and folder are stored for TargetFile, and the virtual TransferDataFromWindow collects what a
 * derived dialog added.
 */
#include "drawing/DialogToExcel.h"

#include "ui/FileDialogs.h"
#include "export/TableExport.h"
#include "Ordaline/Records.h"
#include "platform/ProgramFolder.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/DialogPlacement.h"
#include "platform/Message.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <system_error>

namespace {

// Characters a file name cannot hold here or on the systems the file may go to.
const char* const kExcelBadNameCharacters = "\\/:*?\"<>|";

}  // namespace

// An empty folder from the prompt is passed on as an empty string, which OnBrowseFolder takes as
// no choice made.
CDialogExcelTarget::FolderPicker CDialogExcelTarget::PickFolder = [](wxWindow* parent, const wxString& start) {
    const std::filesystem::path folder = frame::AskForFolder(parent, "选择输出Excel表的文件夹", start);
    return folder.empty() ? wxString() : platform::PathToWx(folder);
};

// Leaves the dialog without buttons or final size: a derived constructor places its own controls
// first and must then call FinishLayout.
CDialogExcelTarget::CDialogExcelTarget(wxWindow* parent, int id, const wxString& title, bool refuseExisting,
                                       const Project* project, const std::string& part)
    : wxDialog(parent, id, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_bRefuseExisting(refuseExisting)
{
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto dus = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };
    new wxStaticText(this, wxID_ANY, platform::ToWx("名称："), du(10, 12), dus(45, 10));
    m_pName = new wxTextCtrl(this, IDC_NAME, platform::ToWx(ExportWorkbookName(project, part)), du(58, 10),
                             dus(150, 12));
    new wxStaticText(this, wxID_ANY, platform::ToWx("路径："), du(10, 30), dus(45, 10));
    m_pFolder = new wxTextCtrl(this, IDC_FOLDER, wxString(), du(58, 28), dus(130, 12));
    new wxButton(this, IDC_CHOOSE_FOLDER, "...", du(190, 28), dus(18, 12));
    // A folder the user can write: the last one used, else the project's,
    // else the home folder.
    m_strPath = platform::PathToWx(
        frame::FileDialogStartFolder(project ? platform::Utf8Path(project->strFolder) : std::filesystem::path()));
    m_pFolder->ChangeValue(m_strPath);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseFolder(); }, IDC_CHOOSE_FOLDER);
    // OnBnClickedOk does not skip the event, so wxDialog's own OK handling does not run and that
    // method alone decides whether the dialog closes.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedOk(); }, wxID_OK);
}

// The buttons start at height and are 14 units high, and the client area ends 22 units below their
// top, which leaves 8 under them. The summary export passes 48 and gets a client height of 70; the
// data export passes 62 and gets 84.
void CDialogExcelTarget::FinishLayout(int height)
{
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto dus = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };
    auto* ok = new wxButton(this, wxID_OK, platform::ToWx("确定"), du(50, height), dus(50, 14));
    new wxButton(this, wxID_CANCEL, platform::ToWx("取消"), du(120, height), dus(50, 14));
    ok->SetDefault();
    SetClientSize(dus(220, height + 22));
    // Centring depends on the final size, so it has to follow SetClientSize.
    platform::CentreOnOwner(*this);
    m_pName->SetFocus();
    // The name offered is typed over at once.
    m_pName->SelectAll();
}

// Reads the stored members and not the boxes, so it matches what was typed only after
// OnBnClickedOk has stored both.
std::filesystem::path CDialogExcelTarget::TargetFile() const
{
    return platform::WxToPath(m_strPath) / platform::WxToPath(m_strName + ".xlsx");
}

void CDialogExcelTarget::OnBrowseFolder()
{
    // The picker starts where the last pick in this dialog ended.
    const wxString chosen = PickFolder ? PickFolder(this, m_strPath) : wxString();
    // No choice leaves the stored folder and the box as they were.
    if (chosen.empty())
        return;
    m_strPath = chosen;
    m_pFolder->ChangeValue(chosen);
}

void CDialogExcelTarget::OnBnClickedOk()
{
    // Cleaning comes before the checks, so they judge the name that will be used: in the data
    // export a lone "_" is cleaned to nothing and refused as empty.
    const wxString name = CleanName(wxString(m_pName->GetValue()).Trim(true).Trim(false));
    const wxString folder = wxString(m_pFolder->GetValue()).Trim(true).Trim(false);
    // Each refusal returns before EndModal, so the dialog stays open with the focus in the box to
    // correct.
    const auto refuse = [this](const char* text, wxTextCtrl* box) {
        platform::ShowMessage(platform::ToWx(text), platform::MessageButtons::Ok, platform::MessageIcon::Warning,
                              this);
        box->SetFocus();
    };
    if (name.empty() || folder.empty())
        return refuse("路径和名称不能为空！", name.empty() ? m_pName : m_pFolder);
    // In the data export the cleaning has already dealt with : * and the double quote and turned
    // dots into "·", so the tests for "." and ".." matter to the summary export.
    if (name.find_first_of(wxString(kExcelBadNameCharacters)) != wxString::npos || name == "." || name == "..")
        return refuse("文件名称中不能有 \\ / : * ? \" < > | 等字符！", m_pName);
    // With an error code, is_directory answers false for a path it cannot examine instead of
    // throwing.
    std::error_code ec;
    if (!std::filesystem::is_directory(platform::WxToPath(folder), ec))
        return refuse("输出位置的文件夹不存在！", m_pFolder);
    // Stored before the last check because TargetFile builds its path from these two members.
    m_strName = name;
    m_strPath = folder;
    if (m_bRefuseExisting && platform::PathExists(TargetFile()))
        return refuse("文件已经存在，请重新设置文件名！", m_pName);
    // Has to be called here, since this handler takes the place of wxDialog's; the data export
    // reads its tick box in it.
    if (!TransferDataFromWindow())
        return;
    frame::RememberFileDialogFolder(platform::WxToPath(m_strPath));
    EndModal(wxID_OK);
}

CDialogToExcel::CDialogToExcel(wxWindow* parent, const Project* project, const std::string& part)
    : CDialogExcelTarget(parent, IDD, platform::ToWx("工程量输出到Excel表"), true, project, part)
{
    FinishLayout(kBelowBoxes + 4);
}

CDialogToExcelView::CDialogToExcelView(wxWindow* parent, const Project* project, const std::string& part)
    : CDialogExcelTarget(parent, IDD, platform::ToWx("数据输出到excel表中"), true, project, part)
{
    m_pRiser = new wxCheckBox(this, IDC_RISER, platform::ToWx("立管计算式单独列出"),
                               ConvertDialogToPixels(wxPoint(58, kBelowBoxes)),
                               ConvertDialogToPixels(wxSize(120, 10)));
    FinishLayout(kBelowBoxes + 18);
}

bool CDialogToExcelView::TransferDataFromWindow()
{
    m_iRiser = m_pRiser->GetValue() ? 1 : 0;
    return true;
}

wxString CDialogToExcelView::CleanName(const wxString& typed) const
{
    // No replacement is itself replaced by another rule, so their order does not matter. "A-1#(2)"
    // becomes "A－1＃（2）".
    static const std::pair<const char*, const char*> kRules[] = {
        {"_", ""},   {"#", "＃"}, {"(", "（"}, {")", "）"}, {"=", "＝"}, {"+", "＋"}, {"-", "－"},
        {"'", ""},   {"\"", ""}, {":", ""},   {"*", "×"},  {"&", "＆"}, {".", "·"},
    };
    wxString name;
    for (const wxUniChar c : typed) {
        const std::string one = platform::ToUtf8(wxString(c));
        try {
            // Converted one character at a time, so a failure costs that character and not the
            // whole name; the converted bytes are not used.
            platform::Utf8ToGbk(one);
            name += wxString(c);
        } catch (const platform::CodePageError&) {
            // a character the system code page cannot hold is dropped
        }
    }
    for (const auto& [from, to] : kRules)
        name.Replace(platform::ToWx(from), platform::ToWx(to));
    return name;
}
