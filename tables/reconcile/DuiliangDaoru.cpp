/*
 * Lets the user pick one sheet of a workbook, then map its columns to the fields of submitted
 * reconciliation rows. The mapping lives only in the grid's kind row: FillGrid guesses it from the
 * sheet's titles, the drop-down list changes it, and MapsKind and MapRows read it back. Sheet
 * column c sits in grid column c + 2, behind two fixed columns, the second of which holds the tick
 * boxes. Grid rows refer to lines of a shared sheet range, so deleting rows leaves the range
 * itself unchanged. Importing merely closes the dialog with OK; MapRows then produces the records
 * while the dialog still exists.
 */
#include "tables/reconcile/DuiliangDaoru.h"

#include "platform/DialogPlacement.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {

// A choice that clears a column's kind. It is never written into the kind row, so OnHeaderButton
// never filters it out and the list always offers it.
constexpr const char* kDeleteKind = "---删除---";

// Matches substrings, so a title with extra text around a word still counts.
bool DaoruContains(const std::string& text, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return text.find(w) != std::string::npos; });
}

// The field of a submitted row that a kind's texts go to, or null for no
// kind.
std::string ReconcileRowRecord::*DaoruKindField(const std::string& kind)
{
    if (kind == "房号")
        return &ReconcileRowRecord::strFenbu;
    if (kind == "楼层")
        return &ReconcileRowRecord::strBuwei;
    if (kind == "系统")
        return &ReconcileRowRecord::strXitong;
    if (kind == "项目名称")
        return &ReconcileRowRecord::strMingcheng;
    if (kind == "规格型号")
        return &ReconcileRowRecord::strGuige;
    if (kind == "单位")
        return &ReconcileRowRecord::strDanwei;
    if (kind == "工程量")
        return &ReconcileRowRecord::strGongchengliang;
    return nullptr;
}

}  // namespace

// Rates how much a row looks like a title row. A cell equal to a listed title gives 2, and a cell
// containing a known word gives 1 more: "项目名称" scores 3, "单位" 2, "规格型号" 1, and "系统图" 1. FillGrid
// takes a score above 1 as a header, so one exact title is enough, while a single partial match is
// not.
int DuiliangHeaderScore(const std::vector<std::string>& cells)
{
    static const std::array<const char*, 10> kWhole = {"项目名称", "房号", "合计", "总计", "计算式",
                                                       "小计", "楼层", "系统", "单位", "工程量"};
    int score = 0;
    for (const std::string& text : cells) {
        if (std::find(kWhole.begin(), kWhole.end(), text) != kWhole.end())
            score += 2;
        if (text == "规格型号" ||
            DaoruContains(text, {"项目名称", "项目位置", "房号", "合计", "汇总", "计算", "小计", "楼层", "系统", "工程量"}))
            score += 1;
    }
    return score;
}

// The first match wins, so the order of the tests decides titles that hold several words: "系统工程量"
// becomes "系统", because the quantity words are tested last. An empty result leaves the column
// unmapped. The summary mode plays no part here, so a title can set a kind that DuiliangKindList
// would not offer.
std::string DuiliangKindOfHeader(const std::string& text)
{
    // The pre-review and submitted quantities a review summary shows beside
    // its 工程量 are no quantity of the sheet's own rows.
    if (DaoruContains(text, {"(原)", "（原）", "(送审)", "（送审）"}))
        return {};
    if (DaoruContains(text, {"项目名称"}))
        return "项目名称";
    if (DaoruContains(text, {"项目位置", "型号"}))
        return "规格型号";
    for (const char* kind : {"房号", "楼层", "系统", "单位"})
        if (DaoruContains(text, {kind}))
            return kind;
    if (DaoruContains(text, {"汇总", "工程量", "总计"}))
        return "工程量";
    return {};
}

// Only modes 2, 3 and 4 have a grouping kind, which comes first; any other mode gets the five
// common entries alone.
std::vector<std::string> DuiliangKindList(int summaryMode)
{
    std::vector<std::string> kinds;
    if (summaryMode == 2)
        kinds.push_back("楼层");
    else if (summaryMode == 3)
        kinds.push_back("系统");
    else if (summaryMode == 4)
        kinds.push_back("房号");
    for (const char* kind : {"项目名称", "规格型号", "单位", "工程量", kDeleteKind})
        kinds.push_back(kind);
    return kinds;
}

// ---- 选择表格 ---------------------------------------------------------------------

CDuiliangDaoruSelect::CDuiliangDaoruSelect(wxWindow* parent, std::vector<std::string> sheets)
    : wxDialog(parent, IDD, wxString::FromUTF8("选择表格")), m_listSheet(std::move(sheets))
{
    auto* box = new wxBoxSizer(wxVERTICAL);
    m_pList = new wxListBox(this, IDC_SHEETS, wxDefaultPosition, FromDIP(wxSize(220, 200)));
    // The names are appended in the order of m_listSheet, so a list position is also an index into
    // that vector. OnClickedOk relies on this; a sorted list box would return the wrong sheet.
    for (const std::string& name : m_listSheet)
        m_pList->Append(platform::ToWx(name));
    box->Add(m_pList, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, wxString::FromUTF8("确定")), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, wxString::FromUTF8("取消")));
    box->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(box);
    platform::CentreOnOwner(*this);
    // This handler does not skip the event, so the dialog's own OK handling does not close it when
    // nothing is selected.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClickedOk(); }, wxID_OK);
    m_pList->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnClickedOk(); });
}

void CDuiliangDaoruSelect::OnClickedOk()
{
    const int selected = m_pList->GetSelection();
    if (selected == wxNOT_FOUND) {
        platform::Inform(wxString::FromUTF8("请选中您要导入的表格名称"), this);
        return;
    }
    m_strSheet = m_listSheet[static_cast<size_t>(selected)];
    EndModal(wxID_OK);
}

// ---- 汇总数据导入 ---------------------------------------------------------------

CDuiliangDaoru::CDuiliangDaoru(wxWindow* parent, reconcile::SheetRange sheet, int summaryMode)
    : wxDialog(parent, IDD, wxString::FromUTF8("汇总数据导入"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_iSummaryMode(summaryMode)
{
    const wxSize size = FromDIP(wxSize(760, 480));
    SetClientSize(size);
    const int buttonHeight = FromDIP(28);
    m_Grid.Create(wxRect(0, 0, size.x, size.y - buttonHeight - 12), this, IDC_GRID);
    platform::SetUpVuRaVO(m_Grid);
    const struct {
        int id;
        const char* text;
    } buttons[] = {{IDC_IMPORT, "导入数据"}, {IDC_DELETE_CHECKED, "删除勾选行"}, {IDC_CANCEL, "取消"}};
    int x = size.x;
    // Places the buttons from the right edge leftwards, walking the array backwards so that they
    // read in array order. With no DPI scaling, the left edges are 662, 564 and 466 for a width of
    // 760.
    for (auto it = std::rbegin(buttons); it != std::rend(buttons); ++it) {
        const wxSize bs(FromDIP(90), buttonHeight);
        x -= bs.x + 8;
        new wxButton(this, it->id, wxString::FromUTF8(it->text), wxPoint(x, size.y - buttonHeight - 6), bs);
    }
    // The kinds' own drop-down list, shown under a pressed kind cell.
    m_pKinds = new wxListBox(this, IDC_KINDS);
    m_pKinds->Hide();
    m_pKinds->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
        OnKindPicked(platform::ToUtf8(event.GetString()));
    });
    // Clicking elsewhere closes the list without a choice. Skipping the event lets the list box do
    // its own focus handling as well.
    m_pKinds->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        m_pKinds->Hide();
        event.Skip();
    });
    Bind(EVT_VURAVO_CELL_BTN_LCLICK_DOWN, [this](CVuRaVOEvent& event) { OnHeaderButton(event.nRow, event.nCol); },
         IDC_GRID);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnImportRows(); }, IDC_IMPORT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteCheckedRows(); }, IDC_DELETE_CHECKED);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, IDC_CANCEL);
    SetEscapeId(IDC_CANCEL);
    FillGrid(std::make_shared<const reconcile::SheetRange>(std::move(sheet)));
    platform::CentreOnOwner(*this);
}

// Builds the kind row and appends the sheet's rows below it. A sheet without rows has no header
// and leaves the kind row alone. If the first row is a header, its titles become kinds and it is
// not listed as data.
void CDuiliangDaoru::FillGrid(std::shared_ptr<const reconcile::SheetRange> kept)
{
    const reconcile::SheetRange& sheet = *kept;
    const int columns = sheet.Columns();
    std::vector<std::string> first;
    for (int c = 0; c < columns && sheet.Rows() > 0; ++c)
        first.emplace_back(sheet.Text(0, c));
    const bool header = sheet.Rows() > 0 && DuiliangHeaderScore(first) > 1;
    m_Grid.GridSetAllowDraw(0);
    m_Grid.ColumnSetCount(columns + 2);
    m_Grid.RowSetCount(1);
    // The grid shows the sheet's rows from the range itself, which it keeps:
    // a sheet of a hundred thousand rows is copied nowhere, and each row is
    // its sheet row's line.
    const int firstRow = header ? 1 : 0;
    // The callback returns views instead of copies, so it captures the shared pointer by value to
    // keep the range alive after this method returns. The two leading grid columns have no sheet
    // text and get an empty view.
    m_Grid.RowAppendLines(firstRow, sheet.Rows() - firstRow, [kept, columns](long line, long col) {
        return col >= 2 && col < columns + 2 ? kept->Text(static_cast<int>(line), static_cast<int>(col - 2))
                                             : std::string_view();
    });
    m_Grid.RowSetFixedCount(1);
    m_Grid.ColumnSetFixedCount(2);
    m_Grid.ColumnSetWidth(1, 22);
    if (header)
        for (int c = 0; c < columns; ++c)
            m_Grid.CellSetText(kKindRow, c + 2, DuiliangKindOfHeader(first[static_cast<size_t>(c)]));
    const wxString tickBox(platform::kVuRaVOTickBox);
    for (long gridRow = 1; gridRow < m_Grid.RowGetCount(); ++gridRow)
        m_Grid.CellSetControl(gridRow, 1, tickBox);
    for (long col = 2; col < m_Grid.ColumnGetCount(); ++col) {
        m_Grid.CellSetControl(kKindRow, col, platform::kVuRaVODropDownButton);
        // Typing is blocked here, so a kind cell holds either nothing or one of the kind names
        // that DaoruKindField compares exactly.
        m_Grid.CellSetReadOnly(kKindRow, col, 1);
    }
    m_Grid.GridSetAllowDraw(1);
}

void CDuiliangDaoru::OnHeaderButton(long row, long col)
{
    if (row != kKindRow || col < 2)
        return;
    std::vector<std::string> kinds = DuiliangKindList(m_iSummaryMode);
    // Removes every kind already in use, including the pressed column's own, so a pick cannot give
    // two columns the same kind. In mode 4 with only "工程量" mapped, five entries remain: "房号",
    // "项目名称", "规格型号", "单位" and the delete entry.
    for (long c = 2; c < m_Grid.ColumnGetCount(); ++c) {
        const std::string set = platform::ToUtf8(m_Grid.CellGetValue(kKindRow, c));
        kinds.erase(std::remove(kinds.begin(), kinds.end(), set), kinds.end());
    }
    // OnKindPicked runs later from the list's event, which carries no grid column, so the target
    // is remembered here.
    m_iKindCol = col;
    m_pKinds->Clear();
    for (const std::string& kind : kinds)
        m_pKinds->Append(platform::ToWx(kind));
    long left = 0, top = 0, right = 0, bottom = 0;
    m_Grid.CellGetRect(row, col, &left, &top, &right, &bottom);
    wxPoint at(left, bottom + 2);
    // The cell rectangle is relative to the grid window, but the list is a child of the dialog, so
    // the point is converted through screen coordinates.
    if (wxWindow* grid = m_Grid.GetWindow())
        at = ScreenToClient(grid->ClientToScreen(at));
    const int itemHeight = m_pKinds->GetCharHeight() + 4;
    const int height = kinds.empty() ? 135 : std::min(200, itemHeight * static_cast<int>(kinds.size()) + 2);
    m_pKinds->SetSize(at.x, at.y, right - left + 2, height);
    m_pKinds->Show();
    m_pKinds->Raise();
    // The list needs the focus for its kill-focus handler to hide it later.
    m_pKinds->SetFocus();
}

void CDuiliangDaoru::OnKindPicked(const std::string& kind)
{
    if (m_iKindCol >= 2)
        m_Grid.CellSetValue(kKindRow, m_iKindCol, kind == kDeleteKind ? wxString() : platform::ToWx(kind));
    m_pKinds->Hide();
}

void CDuiliangDaoru::OnDeleteCheckedRows()
{
    m_Grid.GridSetAllowDraw(0);
    // Runs from the bottom up because a deletion shifts the rows below it. Going down with rows 3
    // and 4 ticked, deleting 3 would move 4 into its place and the loop would step over it.
    for (long row = m_Grid.RowGetCount() - 1; row > kKindRow; --row)
        if (m_Grid.CellGetChecked(row, 1) == 1)
            m_Grid.RowDelete(row, 1);
    m_Grid.GridSetAllowDraw(1);
}

void CDuiliangDaoru::OnImportRows()
{
    EndModal(wxID_OK);
}

// Compares the exact text of the kind cells; an empty kind therefore matches any unmapped column.
bool CDuiliangDaoru::MapsKind(const std::string& kind) const
{
    for (long col = 2; col < m_Grid.ColumnGetCount(); ++col)
        if (std::string_view(m_Grid.CellGetText(kKindRow, col)) == kind)
            return true;
    return false;
}

// Calls `add` once for each remaining row that has a sheet line and fills the record it returns
// before asking for the next. Fields without a mapped column are left as `add` supplied them.
void CDuiliangDaoru::MapRows(const std::function<ReconcileRowRecord&()>& add) const
{
    // The kind of each column once, then the rows one by one, each text
    // read from the grid as it is kept.
    std::vector<std::pair<long, std::string ReconcileRowRecord::*>> fields;
    for (long col = 2; col < m_Grid.ColumnGetCount(); ++col)
        if (const auto field = DaoruKindField(std::string(m_Grid.CellGetText(kKindRow, col))))
            fields.emplace_back(col, field);
    for (long row = kKindRow + 1; row < m_Grid.RowGetCount(); ++row) {
        const long line = m_Grid.RowGetLine(row);
        // Tested before `add` is called, so a row without a sheet line leaves no empty record
        // behind.
        if (line < 0)
            continue;
        ReconcileRowRecord& mapped = add();
        mapped.iNum = static_cast<int>(line) + 1;
        // Assignment replaces the text, so if two titles gave the same kind, the rightmost
        // column's text remains.
        for (const auto& [col, field] : fields)
            (mapped.*field).assign(m_Grid.CellGetText(row, col));
    }
}
