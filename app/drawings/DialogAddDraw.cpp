/*
 * Lets the user gather drawing files in a list, correct the names proposed for them and hand the
 * result to the caller. Files come from the file dialog or from a replacement picker, and each
 * becomes a list row whose name starts as the file name without its extension. Pressing the add
 * button checks the rows together; the dialog closes and fills its result members only when no row
 * is objected to. List row 0 is the heading, so a data row's index is also the number given in
 * messages.
 */
#include "app/drawings/DialogAddDraw.h"

#include "ui/FileDialogs.h"
#include "app/project/DialogAddProject.h"
#include "project/ProjectNames.h"
#include "Ordaline/Records.h"
#include "platform/DialogPlacement.h"
#include "platform/Message.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/statbox.h>

#include <algorithm>
#include <map>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Holds the replacement picker for the whole program. It is built empty on first use, and empty
// means that the real file dialog is shown.
DrawingFilePicker& Picker()
{
    static DrawingFilePicker picker;
    return picker;
}

// "序号为：2、5" followed by the reason.
wxString RowsMessage(const std::vector<int>& rows, const char* reason)
{
    wxString text = platform::ToWx("序号为：");
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i != 0)
            text += platform::ToWx("、");
        text += wxString::Format("%d", rows[i]);
    }
    return text + platform::ToWx(reason);
}

// An empty name counts as blank too, because all_of is true for an empty range. Only ASCII spaces
// and tabs are looked for, so a full-width space makes a name non-blank here.
bool IsBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

DrawingFilePicker SetDrawingFilePicker(DrawingFilePicker picker)
{
    // Gives back the picker that was set before, so a caller can put it back afterwards; passing
    // an empty one returns to the file dialog.
    return std::exchange(Picker(), std::move(picker));
}

std::vector<fs::path> PickDrawingFiles(wxWindow* parent, const char* title, const wxString& filter, bool multiple)
{
    // A replacement picker receives the filter and the multiple flag but not the title, and its
    // answer is returned unchanged.
    if (Picker())
        return Picker()(parent, filter, multiple);
    frame::FileRequest request;
    request.title = title;
    request.filter = filter;
    request.multiple = multiple;
    return frame::AskForFiles(parent, request);
}

std::string DrawingNameOfFile(const fs::path& file)
{
    // Only the last extension is dropped: "A.1.dwg" gives "A.1".
    return platform::ToUtf8(platform::PathToWx(file.stem()));
}

CDialogAddDraw::CDialogAddDraw(wxWindow* parent, const Project* project)
    : wxDialog(parent, IDD, platform::ToWx("添加图纸对话框"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_pProject(project)
{
    // Positions and sizes are given in dialog units, which follow the dialog's font, while the
    // column widths further down are plain pixels.
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto dus = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };

    new wxButton(this, IDC_CHOOSE_DRAWINGS, platform::ToWx("选择图纸"), du(7, 7), dus(50, 14));
    new wxButton(this, IDC_DELETE_SELECTED, platform::ToWx("删除选中"), du(62, 7), dus(50, 14));
    m_pSkipHatch = new wxCheckBox(this, IDC_SKIP_HATCH, platform::ToWx("不导入填充图案"), du(122, 9), dus(80, 10));
    m_pSkipHatch->SetValue(true);
    m_pPlace = new wxStaticBox(this, IDC_LIST_PLACE, wxString(), du(7, 27), dus(380, 150));
    m_pPlace->Hide();
    auto* add = new wxButton(this, wxID_OK, platform::ToWx("添加"), du(282, 184), dus(50, 14));
    new wxButton(this, wxID_CANCEL, platform::ToWx("取消"), du(337, 184), dus(50, 14));
    add->SetDefault();
    SetClientSize(dus(394, 205));
    platform::CentreOnOwner(*this);

    // The list lies over the hidden group box, reaching 3 pixels beyond its
    // left, top and right edges.
    wxRect place = m_pPlace->GetRect();
    place.x -= 3;
    place.y -= 3;
    place.width += 6;
    place.height += 3;
    m_list.SetColumnCount(4);
    m_list.SetRowCount(1);
    // The heading is the one fixed row, which is why OnAdd starts reading at row 1.
    m_list.SetFixedRowCount(1);
    m_list.SetColumnWidth(COL_TICK, 22);
    m_list.SetColumnWidth(COL_NUMBER, 35);
    m_list.SetColumnWidth(COL_NAME, 160);
    // The path column takes what the other three leave: they need 22 + 35 + 160 = 217 pixels, and
    // 219 are set aside. A group box 700 pixels wide gives 481; a narrow one still gives 80.
    m_list.SetColumnWidth(COL_PATH, std::max(80, m_pPlace->GetRect().width - 219));
    m_list.SetItemText(0, COL_NUMBER, platform::ToWx("序号"));
    m_list.SetItemText(0, COL_NAME, platform::ToWx("图纸名称"));
    m_list.SetItemText(0, COL_PATH, platform::ToWx("图纸路径"));
    m_list.Create(place, this, IDC_LIST, wxBORDER_SIMPLE | wxTAB_TRAVERSAL);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChooseDrawings(); }, IDC_CHOOSE_DRAWINGS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteSelected(); }, IDC_DELETE_SELECTED);
    // The handler does not skip the event, so the standard closing on OK does not happen and OnAdd
    // alone decides whether the dialog ends.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, wxID_OK);
}

void CDialogAddDraw::OnChooseDrawings()
{
    for (const fs::path& file : PickDrawingFiles(this, "选择要添加的图纸", platform::ToWx("图纸文件|*.dwg;*.dxf;*.jpg;*.bmp"), true))
        AppendFile(file);
    if (wxGrid* window = m_list.GetWindow())
        window->Refresh();
}

void CDialogAddDraw::AppendFile(const fs::path& file)
{
    // Files are not compared with the rows already there: picking one twice makes two rows of the
    // same name, which OnAdd then reports.
    const int row = m_list.InsertRow(wxString());
    m_list.SetCellType<CGridCellCheck>(row, COL_TICK);
    m_list.SetItemText(row, COL_NUMBER, wxString::Format("%d", row));
    m_list.SetItemText(row, COL_NAME, platform::ToWx(DrawingNameOfFile(file)));
    m_list.SetItemText(row, COL_PATH, platform::PathToWx(file));
}

void CDialogAddDraw::OnDeleteSelected()
{
    DeleteTickedListRows(m_list);
}

bool CDialogAddDraw::OnAdd()
{
    // A name being typed counts as typed.
    if (wxGrid* window = m_list.GetWindow(); window && window->IsCellEditControlEnabled())
        window->SaveEditControlValue();

    std::vector<DrawingFile> drawings;
    std::vector<int> empty;
    std::vector<int> inProject;
    std::vector<int> repeated;
    // The rows whose names no drawing may have for the first such row's reason.
    std::vector<int> refused;
    std::string refusal;
    std::map<std::string, int> firstRow;
    for (int row = 1; row < m_list.GetRowCount(); ++row) {
        DrawingFile drawing{platform::ToUtf8(m_list.GetItemText(row, COL_NAME)),
                            platform::WxToPath(m_list.GetItemText(row, COL_PATH))};
        // Worked out for blank names as well, but the blank test comes first, so such a row is
        // reported as empty whatever the reason says.
        const std::string why = DrawingNameRefusal(drawing.strName);
        if (IsBlank(drawing.strName)) {
            empty.push_back(row);
        } else if (!why.empty()) {
            if (refused.empty())
                refusal = why;
            // One message can carry one reason, so only rows sharing the first reason are listed.
            // If rows 2 and 4 fail for one reason and row 3 for another, 2 and 4 are named, and
            // row 3 comes up at a later attempt.
            if (why == refusal)
                refused.push_back(row);
        } else if (m_pProject && m_pProject->FindDrawing(drawing.strName)) {
            inProject.push_back(row);
        } else if (!firstRow.emplace(drawing.strName, row).second) {
            // The first row of a name is accepted and only later ones are listed: names A, B, A in
            // rows 1 to 3 report row 3.
            repeated.push_back(row);
        }
        // Moved only now, after the checks have read the name; the map keeps its own copy. Rows
        // with a fault are collected too, but the list is then discarded.
        drawings.push_back(std::move(drawing));
    }
    // Every name becomes a drawing of its own: two rows of one name would
    // silently drop a file, so they are refused like a name already there.
    wxString message;
    // One kind of fault is shown at a time, in this order; the others appear when the user presses
    // the button again.
    if (!empty.empty())
        message = RowsMessage(empty, "图纸名称为空，请填写！");
    else if (!refused.empty())
        message = RowsMessage(refused, refusal.c_str());
    else if (!inProject.empty())
        message = RowsMessage(inProject, "名称项与工程中图纸名称相同请修改！");
    else if (!repeated.empty())
        message = RowsMessage(repeated, "名称项与列表中其他图纸名称相同请修改！");
    if (!message.empty()) {
        platform::ShowMessage(message, platform::MessageButtons::Ok, platform::MessageIcon::Warning, this);
        return false;
    }
    // The result members change only past this point, so a refused attempt leaves them as they
    // were and the dialog open with its rows.
    m_bSkipHatch = m_pSkipHatch->GetValue() ? 1 : 0;
    m_mapAddDrawings = std::move(drawings);
    EndModal(wxID_OK);
    return true;
}
