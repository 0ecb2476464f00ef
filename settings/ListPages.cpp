// The settings pages of ordered lists: grouping levels and sort columns.
#include "settings/SettingsPages.h"

#include "VeltranoMfc/GridCtrl.h"
#include "settings/store/SettingsPageStore.h"
#include "platform/Message.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/sizer.h>

namespace {
// Shared by AppendRow and OnGridRowMoved, so a row that was dragged keeps the height of its
// neighbours.
constexpr int kRowHeight = 25;
}

// Row 0 is the heading and each entry is one row below it: column 0 the tick, 1 the number, 2 the
// name. Rows built from entries offer loadOptions; rows added or moved later offer m_addOptions.
// maxRows limits only OnAddRow, so a longer stored list is still shown in full.
CListPage::CListPage(wxWindow* parent, int idd, int gridId, int addId, int deleteId, const char* numberHeader,
                     const char* nameHeader, std::vector<wxString> loadOptions, std::vector<wxString> addOptions,
                     const std::vector<std::string>& entries, int maxRows)
    : CSettingsPage(parent, idd), m_grid(std::make_unique<CGridCtrl>()), m_addOptions(std::move(addOptions)),
      m_maxRows(maxRows)
{
    m_grid->SetColumnCount(3);
    m_grid->SetRowCount(1);
    m_grid->SetFixedRowCount(1);
    m_grid->SetFixedColumnCount(2);
    m_grid->SetColumnWidth(0, 22);
    m_grid->SetColumnWidth(1, 50);
    m_grid->SetColumnWidth(2, 180);
    m_grid->SetItemText(0, 1, wxString::FromUTF8(numberHeader));
    m_grid->SetItemText(0, 2, wxString::FromUTF8(nameHeader));
    for (const std::string& entry : entries)
        AppendRow(loadOptions, platform::ToWx(entry));

    // Given in dialog units so that it follows the font; the sizer below then stretches the grid
    // over the page.
    const wxSize placeholder = ConvertDialogToPixels(wxSize(223, 215));
    m_grid->Create(wxRect(wxPoint(0, 0), placeholder), this, gridId);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid->GetWindow(), 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* add = new wxButton(this, addId, wxString::FromUTF8("添加一行"));
    auto* remove = new wxButton(this, deleteId, wxString::FromUTF8("删除勾选"));
    buttons->Add(add, 0, wxALL, 4);
    buttons->Add(remove, 0, wxALL, 4);
    sizer->Add(buttons);
    SetSizer(sizer);
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddRow(); });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteTicked(); });
    // The handler takes nothing from the event: OnGridRowMoved reads the dragged and the drop row
    // from the grid itself.
    Bind(EVT_GRID_ROWDRAGGED, [this](wxCommandEvent&) { OnGridRowMoved(); }, gridId);
}

// Defined here, where CGridCtrl is a complete type, because the unique_ptr has to delete it.
CListPage::~CListPage() = default;

void CListPage::AppendRow(const std::vector<wxString>& options, const wxString& text)
{
    const int row = m_grid->InsertRow(wxString());
    // With the heading at index 0, the index of an appended row is also its number.
    m_grid->SetItemText(row, 1, wxString::Format("%d", row));
    m_grid->SetCellType<CGridCellCheck>(row, 0);
    // The cell must become a combo before the cast on the next line, which does not check the
    // type.
    m_grid->SetCellType<CGridCellCombo>(row, 2);
    static_cast<CGridCellCombo*>(m_grid->GetCell(row, 2))->SetOptions(options);
    m_grid->SetItemText(row, 2, text);
    m_grid->SetRowHeight(row, kRowHeight);
}

void CListPage::OnAddRow()
{
    // GetRowCount includes the heading, so a limit of 4 admits three entries: with three present
    // the count is 4 and the fourth is refused. A limit of 0 switches the check off.
    if (m_maxRows > 0 && m_grid->GetRowCount() >= m_maxRows) {
        platform::Inform(wxString::FromUTF8("目前只支持三级明细统计"), this);
        return;
    }
    AppendRow(m_addOptions, wxString());
}

void CListPage::OnDeleteTicked()
{
    // Goes from the bottom up, because deleting a row shifts only those below it, which have been
    // visited already. Stopping at 1 keeps the heading.
    for (int row = m_grid->GetRowCount() - 1; row >= 1; --row) {
        auto* tick = dynamic_cast<CGridCellCheck*>(m_grid->GetCell(row, 0));
        if (tick && tick->GetCheck())
            m_grid->DeleteRow(row);
    }
    Renumber();
}

void CListPage::Renumber()
{
    for (int row = 1; row < m_grid->GetRowCount(); ++row)
        m_grid->SetItemText(row, 1, wxString::Format("%d", row));
}

// The target's column 0 must already be a check cell, since the tick is set through an unchecked
// cast. Column 1 is not copied; Renumber fills it afterwards.
void CListPage::CopyRowCells(int from, int to)
{
    m_grid->SetCellType<CGridCellCombo>(to, 2);
    static_cast<CGridCellCombo*>(m_grid->GetCell(to, 2))->SetOptions(m_addOptions);
    auto* source = dynamic_cast<CGridCellCheck*>(m_grid->GetCell(from, 0));
    if (source && source->GetCheck())
        static_cast<CGridCellCheck*>(m_grid->GetCell(to, 0))->SetCheck(1);
    for (int col = 2; col < m_grid->GetColumnCount(); ++col)
        m_grid->SetItemText(to, col, m_grid->GetItemText(from, col));
}

// Moves a row by inserting a new one, copying into it and deleting the source. A drop row of -1
// means the end of the list; otherwise the row lands directly below the drop row. A drop on the
// row itself or on the heading moves nothing.
void CListPage::OnGridRowMoved()
{
    const int s = m_grid->m_iDragRow;
    const int d = m_grid->m_iDropRow;
    const int count = m_grid->GetRowCount();
    if (s >= 1 && s < count && s != d && (d == -1 || (d >= 1 && d < count))) {
        const bool down = d == -1 || s < d;
        const int before = (d == -1 || d + 1 == count) ? -1 : d + 1;
        const int t = m_grid->InsertRow(wxString(), before);
        m_grid->SetCellType<CGridCellCheck>(t, 0);
        m_grid->SetRowHeight(t, kRowHeight);
        // An insertion above the source pushes it down by one. Dragging 3 onto 1 inserts at 2, so
        // the source is now 4; dragging 1 onto 3 inserts at 4 and the source stays 1.
        const int source = down ? s : s + 1;
        CopyRowCells(source, t);
        m_grid->DeleteRow(source);
    }
    Renumber();
}

// The order of the rows is the order handed to the store; a row whose name was left blank yields
// an empty string.
std::vector<std::string> CListPage::Entries() const
{
    std::vector<std::string> entries;
    for (int row = 1; row < m_grid->GetRowCount(); ++row)
        entries.push_back(platform::ToUtf8(m_grid->GetItemText(row, 2)));
    return entries;
}

CCtrlFenzu::CCtrlFenzu(wxWindow* parent)
    : CListPage(parent, IDD, IDC_GRID, 1373, 1374, "优先", "项目名称",
                {wxString::FromUTF8("房号"), wxString::FromUTF8("楼层"), wxString::FromUTF8("系统")},
                {wxString::FromUTF8("房号"), wxString::FromUTF8("楼层"), wxString::FromUTF8("项目位置")},
                Settings().m_listFenzu, 4)
{
}

void CCtrlFenzu::SavePage()
{
    settingsdb::StoreFenzu(SettingsDb(), Settings(), Entries());
}

namespace {
std::vector<wxString> SortColumns()
{
    std::vector<wxString> columns;
    for (const char* text : {"楼层", "房号", "项目名称", "项目位置", "单位"})
        columns.push_back(wxString::FromUTF8(text));
    return columns;
}
}  // namespace

// Loaded and added rows offer the same columns here, and the 0 leaves the number of rows
// unlimited.
CCtrlPaixu::CCtrlPaixu(wxWindow* parent)
    : CListPage(parent, IDD, IDC_GRID, 1083, 1091, "顺序", "列名称", SortColumns(), SortColumns(),
                Settings().m_listPaixu, 0)
{
}

void CCtrlPaixu::SavePage()
{
    settingsdb::StorePaixu(SettingsDb(), Settings(), Entries());
}
