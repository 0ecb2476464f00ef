/*
 * Runs the window that shows a finished table in a grid and lets the user save it as a workbook or
 * fill in names by code. ShowTable replaces the whole grid content, and both commands then work
 * from the grid: the export takes a snapshot of its cells, and the name lookup reads codes from
 * column 2 and writes to column 3. The norm library behind the lookup is loaded at its first use
 * and kept with the names built from it. A column resize only sets a flag, and the next click on a
 * cell fits the row heights again.
 */
#include "tables/DialogGrid.h"

#include "settings/store/ProgramState.h"
#include "ui/CommandIds.h"
#include "ui/TickList.h"
#include "ui/DialogJindu.h"
#include "export/TableExport.h"
#include "libraries/records/NormLibrary.h"
#include "libraries/records/TemplateFile.h"
#include "Ordaline/Records.h"
#include "platform/DialogPlacement.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "tables/TableView.h"
#include "tables/fill/TableFill.h"

#include <wx/grid.h>
#include <wx/sizer.h>

#include <string>

namespace {

constexpr int kGridDialogButtonWidth = 175;
// A code of exactly this length goes to the bill items and is not tried among the norm sizes when
// nothing matches there. The length is that of the UTF-8 string, so it counts bytes, which equal
// characters for plain ASCII codes.
constexpr size_t kBillCodeLength = 12;

}  // namespace

const std::string* CodeNames::Find(const std::string& code) const
{
    if (code.empty())
        return nullptr;
    if (code.size() == kBillCodeLength)
        return bill.Find(code);
    const auto found = norm.find(code);
    return found == norm.end() ? nullptr : &found->second;
}

CodeNames BuildCodeNames(const std::vector<std::unique_ptr<FENLEI>>& billVolumes, const LibraryMap& normLibrary)
{
    CodeNames names;
    names.bill = BillItemNames(billVolumes);
    // Each size overwrites an earlier entry with the same code, which makes the later one win. An
    // item "A" with size "B" is stored as "A B", and with an empty size text as "A".
    for (const auto& [key, volume] : normLibrary)
        for (const auto& chapter : volume->listLeibie)
            for (const auto& item : chapter->listMingcheng)
                for (const auto& size : item->listGuige)
                    names.norm[size->strZengjia] =
                        size->strGuige.empty() ? item->strName : item->strName + " " + size->strGuige;
    return names;
}

LibraryMap LoadNormNameFile(const Project& project)
{
    const std::filesystem::path file = NormLibraryPath(project);
    // With an error code the test does not throw: a path that cannot be examined counts as missing
    // and gives the empty library.
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return {};
    // The reader keeps what stands before a damage; names from half a
    // library would pass for a complete lookup, so the file is checked whole.
    CheckNormLibraryFile(file);
    return LoadNormLibrary(file, project.strProjectType);
}

CDialogGrid::CDialogGrid(wxWindow* parent, CTableView* view)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("导出到Excel表中"), wxDefaultPosition, wxSize(800, 500),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pTableView(view)
{
    m_wndToolBar = frame::CreateTextToolBar(this, IDR_TOOLBAR,
                                            {{cmd::ID_GRID_EXPORT, "导出到Excel表中"}, {cmd::ID_GRID_FILL_NAMES, "编号对应名称"}},
                                            kGridDialogButtonWidth);
    m_wndToolBar->SetToolShortHelp(cmd::ID_GRID_EXPORT, wxString());
    m_wndToolBar->SetToolShortHelp(cmd::ID_GRID_FILL_NAMES, wxString::FromUTF8("根据清单编号和定额编号对应相应的项目名称"));
    m_wndToolBar->SetToolLongHelp(cmd::ID_GRID_FILL_NAMES, wxString::FromUTF8("编号对应名称"));

    m_wndGrid.Create(wxRect(wxPoint(0, m_wndToolBar->GetSize().y), GetClientSize()), this, IDC_GRID);
    platform::SetUpVuRaVO(m_wndGrid);
    m_wndGrid.GridSetAllowAutoSizeRow(1);
    m_wndGrid.ColumnSetCount(3);
    m_wndGrid.RowSetCount(1);
    m_wndGrid.GridSetBackColor(0xFFFFFF);
    m_wndGrid.GridSetDrawTopLeftMost(0);
    m_wndGrid.GridSetSelBoxLineWidth(2);

    // The toolbar across the top, the grid below it in the rest, at every size.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_wndToolBar, 0, wxEXPAND);
    if (wxGrid* window = m_wndGrid.GetWindow())
        sizer->Add(window, 1, wxEXPAND);
    SetSizer(sizer);
    Layout();

    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnExportToExcel(); }, cmd::ID_GRID_EXPORT);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnFillNamesByCode(); }, cmd::ID_GRID_FILL_NAMES);
    Bind(EVT_VURAVO_LCLICK_UP, &CDialogGrid::OnGridLClickUp, this, IDC_GRID);
    Bind(EVT_VURAVO_KEY_PRESS, &CDialogGrid::OnGridKeyPress, this, IDC_GRID);
    Bind(
        EVT_VURAVO_COLUMN_RESIZE,
        [this](CVuRaVOEvent& event) {
            m_bColumnResized = 1;
            event.Skip();
        },
        IDC_GRID);
    // The window lives as long as its view.
    platform::HideOnClose(*this);
}

// The view keeps a plain pointer to this window, so it is cleared here before it dangles, but only
// if it still points to this one. The view must outlive the window unless m_pTableView was set to
// null first.
CDialogGrid::~CDialogGrid()
{
    if (m_pTableView && m_pTableView->m_pGridDialog == this)
        m_pTableView->m_pGridDialog = nullptr;
}

void CDialogGrid::ShowNameButton(bool shown)
{
    // Needed for more than speed: hiding twice would call GetBitmapBundle on a null tool, and
    // showing twice would add a second tool with the same id.
    if (shown == IsNameButtonShown())
        return;
    if (shown) {
        m_wndToolBar->AddTool(cmd::ID_GRID_FILL_NAMES, wxString(), m_NameButtonFace,
                              wxString::FromUTF8("根据清单编号和定额编号对应相应的项目名称"));
        m_wndToolBar->SetToolLongHelp(cmd::ID_GRID_FILL_NAMES, wxString::FromUTF8("编号对应名称"));
    } else {
        // The face is copied before DeleteTool destroys the tool that holds it; the next
        // ShowNameButton(true) makes the button again from this copy.
        m_NameButtonFace = m_wndToolBar->FindTool(cmd::ID_GRID_FILL_NAMES)->GetBitmapBundle();
        m_wndToolBar->DeleteTool(cmd::ID_GRID_FILL_NAMES);
    }
    m_wndToolBar->Realize();
    m_wndToolBar->Refresh();
    Layout();
}

bool CDialogGrid::IsNameButtonShown() const
{
    return m_wndToolBar->FindTool(cmd::ID_GRID_FILL_NAMES) != nullptr;
}

void CDialogGrid::ShowTable(const std::vector<GridDialogColumn>& columns,
                            const std::vector<std::vector<std::string>>& lines, bool nameButton,
                            const std::string& what, const std::vector<char>& unevaluated)
{
    m_strWhat = what;
    SetTitle(wxString::FromUTF8(what.empty() ? "导出到Excel表中" : what.c_str()));
    ShowNameButton(nameButton);
    if (!IsShown())
        Show();
    Raise();

    CVuRaVO& grid = m_wndGrid;
    grid.GridSetAllowDraw(0);
    // Nothing stays of what the grid held before: another table, or the
    // copy a print of the table window made in it.
    grid.GridDeleteAllCells();
    grid.GridSetAllowAutoSizeRow(1);
    // Column 0 is the narrow fixed one, so column i of the table lands in grid column i + 1: three
    // columns make a grid of four.
    grid.ColumnSetCount(static_cast<long>(columns.size()) + 1);
    grid.RowSetCount(1);
    grid.ColumnSetFixedCount(1);
    grid.RowSetFixedCount(1);
    grid.GridSetBackColor(0xFFFFFF);
    grid.GridSetDrawTopLeftMost(0);
    grid.GridSetSelBoxLineWidth(2);
    grid.ColumnSetWidth(0, 10);
    for (size_t i = 0; i < columns.size(); ++i) {
        const long col = static_cast<long>(i) + 1;
        grid.CellSetText(0, col, columns[i].title);
        // The export sees nothing but the grid, so the text flag has to travel in the item data of
        // the title cell.
        grid.CellSetItemData(0, col, columns[i].textColumn ? 1 : 0);
        grid.ColumnSetWidth(col, columns[i].width);
        grid.ColumnGetObject(col).SetiTextWrap(1);
    }
    // The 1 inserts after row 0, so the title row stays on top and lines[0] becomes row 1.
    if (!lines.empty())
        grid.RowInsert(0, static_cast<long>(lines.size()), 1);
    long row = 0;
    for (const std::vector<std::string>& line : lines) {
        ++row;
        for (size_t i = 0; i < line.size() && i < columns.size(); ++i)
            grid.CellSetText(row, static_cast<long>(i) + 1, line[i]);
        // Marked as the table marks the row, so the workbook (SnapshotGrid)
        // fills it too.
        if (static_cast<size_t>(row - 1) < unevaluated.size() && unevaluated[static_cast<size_t>(row - 1)]) {
            grid.RowSetBackColor(row, kUnevaluatedBack);
            grid.CellSetItemData(row, 0, kUnevaluatedRowMark);
        }
    }
    grid.GridAutoSizeRows(0, grid.RowGetCount() - 1);
    grid.GridSetAllowDraw(1);
    Refresh();
}

void CDialogGrid::OnExportToExcel()
{
    if (IsJinduRunning())
        return;
    const TableClass* rows = m_pTableView ? m_pTableView->GetTable() : nullptr;
    const std::filesystem::path target = ChooseExportWorkbook(this, rows ? rows->pProject : nullptr,
                                                              !m_strWhat.empty() ? m_strWhat
                                                              : m_pTableView    ? m_pTableView->TableKind()
                                                                                : std::string());
    if (target.empty())
        return;
    m_strExportPath = target;
    // The job below works on this copy and does not touch the grid. It captures the copy and the
    // path by reference, so RunWorkbookExport has to finish the job before it returns.
    const TableSnapshot table = SnapshotGrid(m_wndGrid);
    RunWorkbookExport(this, target, [&](JinduState& progress) {
        ExportGridToExcelThread(progress, table, target, GridSheetPart::Plain);
        return true;
    });
}

void CDialogGrid::OnFillNamesByCode()
{
    if (!m_pNormLibrary) {
        const TableClass* table = m_pTableView ? m_pTableView->GetTable() : nullptr;
        const Project* project = table ? table->pProject : nullptr;
        if (!project)
            return;
        try {
            // The member is assigned only when loading succeeded. A missing file succeeds too, and
            // its empty library is kept like a full one.
            m_pNormLibrary = std::make_unique<LibraryMap>(LoadNormNameFile(*project));
        } catch (const std::exception& e) {
            // Nothing is kept: the next use reads the file again.
            platform::ShowFailure(this, wxString::FromUTF8("工程的定额库无法读取，名称没有对应：") +
                                            platform::PathToWx(NormLibraryPath(*project)),
                                  e);
            return;
        }
        // The names are built once per library load, so changes to the program's bill volumes
        // after this do not show in the lookup.
        m_CodeNames = BuildCodeNames(Program().m_listFenlei, *m_pNormLibrary);
    }
    CVuRaVO& grid = m_wndGrid;
    // Column 3 exists only from four columns on; the three-column grid the constructor makes is
    // left alone.
    if (grid.ColumnGetCount() < 4)
        return;
    grid.GridSetAllowDraw(0);
    for (long row = 1; row < grid.RowGetCount(); ++row)
        if (const std::string* name = m_CodeNames.Find(platform::ToUtf8(grid.CellGetValue(row, 2))))
            grid.CellSetText(row, 3, *name);
    grid.GridSetAllowDraw(1);
}

void CDialogGrid::CopySelectionToClipboard()
{
    platform::CopyVuRaVOSelection(m_wndGrid);
}

void CDialogGrid::OnGridKeyPress(CVuRaVOEvent& event)
{
    // Ctrl is read from this key's own flags: a state kept since Ctrl's press
    // would stick when Ctrl was let go outside the grid.
    if ((event.nFlags & CVuRaVOEvent::kKeyControl) && event.nChar == 'C') {
        CopySelectionToClipboard();
        event.nChar = 0;
    }
}

void CDialogGrid::OnGridLClickUp(CVuRaVOEvent& event)
{
    event.Skip();
    // A click outside the cells returns before the flag is cleared, so a pending resize waits for
    // the next click on a cell.
    if (event.nRow < 0 || event.nCol < 0)
        return;
    if (m_bColumnResized == 1) {
        // A narrower column wraps its texts onto more lines: the rows, the
        // title row too, fit them again.
        CVuRaVO& grid = m_wndGrid;
        grid.GridSetAllowDraw(0);
        // Column 0 is emptied first so that its texts have no part in the fitted heights.
        for (long row = 1; row < grid.RowGetCount(); ++row)
            grid.CellSetValue(row, 0, wxString());
        grid.GridAutoSizeRows(0, grid.RowGetCount() - 1);
        grid.GridSetAllowDraw(1);
    }
    m_bColumnResized = 0;
}
