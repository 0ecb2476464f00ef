/*
 * Shows items already added to a project as an editable list and carries the user's edits back to
 * the data-add page. The base dialog owns the grid, the row editor, the modified flag and the rows
 * last read; the two derived dialogs supply reading, writing and taking of rows. Data runs from
 * ReadRows through LoadRows into the grid, and from the grid through SaveRows into WriteRows,
 * which compares it with m_loaded. A successful save ends in another LoadRows, so the grid and
 * m_loaded start level again.
 */
#include "libraries/DialogAddedItems.h"

#include "settings/store/ProgramState.h"
#include "ui/XPToolBar.h"
#include "libraries/DataAddPage.h"
#include "Ordaline/ListChange.h"
#include "platform/DialogPlacement.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/grid.h>
#include <wx/sizer.h>

#include <array>
#include <utility>

namespace {

// Column 0 holds the row number, column 1 the tick box, and the texts start at column 2, so text i
// of a row sits in column 2 + i.
constexpr long kAddedItemsTickColumn = 1;
constexpr long kAddedItemsFirstText = 2;

}  // namespace

CDialogAddedItems::CDialogAddedItems(CDataAddPage* page, int idd, const char* caption, int gridId,
                                     const std::vector<Column>& textColumns, const char* question)
    : wxDialog(page, idd, platform::ToWx(caption), wxDefaultPosition, wxSize(420, 500),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pOwnerPage(page),
      m_question(platform::ToWx(question))
{
    m_toolBar = frame::CreateTickListToolBar(this, wxID_ANY,
                                             {frame::kTickRefresh, frame::kTickAll, frame::kTickInvert,
                                              frame::kTickClear, frame::kTickDelete, frame::kTickAdd,
                                              frame::kTickSave});
    m_Grid.Create(wxRect(0, m_toolBar->GetSize().y, 400, 400), this, gridId);
    platform::SetUpVuRaVO(m_Grid);
    std::vector<platform::VuRaVOColumn> columns{{platform::ToWx("序号"), 30}, {platform::ToWx("选"), 21}};
    for (const Column& c : textColumns)
        columns.push_back({platform::ToWx(c.header), c.width});
    platform::LayOutVuRaVO(m_Grid, columns, 1);
    // Counts the number and tick columns too: five text columns make 7. SaveRows reads up to this
    // count, hidden columns included.
    m_columnCount = static_cast<long>(columns.size());
    m_editor = std::make_unique<frame::TickListEditor>(m_Grid, kAddedItemsTickColumn, kAddedItemsFirstText,
                                                       [this](long row) { PrepareRow(row); });
    // Walks back from the last column over the texts of width 0, so the editor learns where the
    // hidden tail starts. For the main items 7 shrinks past the two hidden codes to 5; for the
    // related items 10 shrinks past the thickness to 9. Hidden columns must stand at the end of
    // the list, as a shown column behind one stops the walk.
    long kept = m_columnCount;
    while (kept > kAddedItemsFirstText && textColumns[kept - 1 - kAddedItemsFirstText].width == 0)
        --kept;
    m_editor->KeepColumnsFrom(kept);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_toolBar, 0, wxEXPAND);
    if (wxGrid* window = m_Grid.GetWindow())
        sizer->Add(window, 1, wxEXPAND);
    SetSizer(sizer);

    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { LoadRows(); }, frame::kTickRefresh);
    m_editor->BindTickCommands(*this);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) {
        // Comparing the row counts tells whether rows really went, so a delete with nothing ticked
        // does not lead to a save question later.
        const long before = m_Grid.RowGetCount();
        m_editor->DeleteTicked();
        if (m_Grid.RowGetCount() != before)
            m_bModified = 1;
    }, frame::kTickDelete);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) {
        m_editor->InsertRow();
        m_bModified = 1;
    }, frame::kTickAdd);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { SaveRows(); }, frame::kTickSave);
    Bind(EVT_VURAVO_CELL_END_EDIT, [this](CVuRaVOEvent&) { m_bModified = 1; }, gridId);
    // A tick is no edit of the data: it is repainted and m_bModified stays as it was.
    Bind(EVT_VURAVO_CELL_CHECKBOX_CHECKED, [this](CVuRaVOEvent& event) {
        if (event.nCol == kAddedItemsTickColumn)
            m_editor->PaintTick(event.nRow);
    }, gridId);
    Bind(EVT_VURAVO_KEY_PRESS, &CDialogAddedItems::OnGridKeyPress, this, gridId);
    Bind(EVT_VURAVO_DBLCLICK, &CDialogAddedItems::OnGridDblClick, this, gridId);
    // The event is handled here without destroying the window, so closing means hiding, and
    // OnCancelDialog may also refuse it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancelDialog(); });
    platform::CloseOnEscape(*this);
}

void CDialogAddedItems::PrepareRow(long row)
{
    m_Grid.CellSetControl(row, kAddedItemsTickColumn, platform::kVuRaVOTickBox);
    m_Grid.CellSetReadOnly(row, kAddedItemsTickColumn, 0);
    m_Grid.CellSetValue(row, kAddedItemsTickColumn, wxString());
}

std::string CDialogAddedItems::CellText(long row, long column) const
{
    return platform::ToUtf8(m_Grid.CellGetValue(row, column));
}

// Flags, grid and m_loaded are reset before the read, so a failed read or a page without a project
// leaves just the heading row 0 and nothing marked as modified.
void CDialogAddedItems::LoadRows()
{
    m_bModified = 0;
    m_editor->m_bCutPending = false;
    m_Grid.RowSetCount(1);
    m_loaded.clear();
    if (m_pOwnerPage && m_pOwnerPage->HasProject()) {
        try {
            m_loaded = ReadRows();
            for (const auto& texts : m_loaded) {
                const long row = platform::AppendVuRaVORow(m_Grid);
                PrepareRow(row);
                // The texts must come in the order of the constructor's columns, since they are
                // placed by position alone.
                for (size_t i = 0; i < texts.size(); ++i)
                    m_Grid.CellSetValue(row, kAddedItemsFirstText + static_cast<long>(i), platform::ToWx(texts[i]));
            }
        } catch (const std::exception& e) {
            platform::ShowFailure(this, platform::ToWx("已添加数据无法读取"), e);
        }
    }
    m_Grid.GridRefresh();
}

// Collects the rows from row 1 in their present order and hands them to WriteRows together with
// m_loaded. Without a project it returns false and shows no message. When WriteRows fails, the
// grid, m_loaded and m_bModified stay untouched, so the save can be tried again.
bool CDialogAddedItems::SaveRows()
{
    if (!m_pOwnerPage || !m_pOwnerPage->HasProject())
        return false;
    std::vector<std::vector<std::string>> rows;
    for (long row = 1; row < m_Grid.RowGetCount(); ++row) {
        std::vector<std::string>& texts = rows.emplace_back();
        for (long column = kAddedItemsFirstText; column < m_columnCount; ++column)
            texts.push_back(CellText(row, column));
    }
    if (!WriteRows(m_loaded, rows, platform::ToWx("已添加数据无法保存")))
        return false;
    // What is stored now: the user's rows with those another window or the
    // page added meanwhile.
    LoadRows();
    AfterSave();
    return true;
}

void CDialogAddedItems::OnCancelDialog()
{
    if (m_bModified) {
        const platform::MessageAnswer answer = platform::AskSaveOnLeaving(m_question, this);
        if (answer == platform::MessageAnswer::Cancel || (answer == platform::MessageAnswer::Yes && !SaveRows()))
            return;  // the edits stay in the open dialog
    }
    // Reached with nothing modified, after a good save, or when the user declined to save. In the
    // last case the edited cells stay in the hidden grid until the next LoadRows replaces them.
    m_bModified = 0;
    m_editor->m_bCutPending = false;
    Hide();
}

void CDialogAddedItems::OnGridKeyPress(CVuRaVOEvent& event)
{
    const bool ctrl = (event.nFlags & CVuRaVOEvent::kKeyControl) != 0;
    // The key goes to the editor first; of the keys it reports as handled, just 46 and Ctrl+V
    // count as edits.
    if (m_editor->OnKeyPress(event.nChar, event.nFlags) && (event.nChar == 46 || (ctrl && event.nChar == 'V')))
        m_bModified = 1;
}

// A row's number cell takes that row over to the page and hides the dialog; the heading of a text
// column sorts by that column.
void CDialogAddedItems::OnGridDblClick(CVuRaVOEvent& event)
{
    if (event.nRow >= 1 && event.nCol == 0 && event.nRow < m_Grid.RowGetCount()) {
        TakeRow(event.nRow);
        Hide();
    } else if (event.nRow == 0 && event.nCol >= kAddedItemsFirstText) {
        m_Grid.GridSortColumn(event.nCol, 1);
        // Numbers the rows from 1 again, so column 0 follows the new order.
        for (long row = 1; row < m_Grid.RowGetCount(); ++row)
            m_Grid.CellSetValue(row, 0, wxString::Format("%ld", row));
        m_Grid.GridRefresh();
    }
}

// ---- main items ------------------------------------------------------------

CDialogQingdanDingeAdded::CDialogQingdanDingeAdded(CDataAddPage* page)
    : CDialogAddedItems(page, IDD, "主项已添加数据", IDC_GRID,
                        {{"项目名称", 150}, {"项目位置", 100}, {"单位", 30}, {"清单", 0}, {"定额", 0}},
                        "主项已添加数据已经被更改过，是否保存？")
{
}

// Turns the table order into the grid order, moving the unit ahead of the two hidden codes: {A, B,
// C, D, E} becomes {A, B, E, C, D}.
std::vector<std::vector<std::string>> CDialogQingdanDingeAdded::ReadRows()
{
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : m_pOwnerPage->ReadAddedMainItems())  // name, 规格, bill, norm, unit
        rows.push_back({r[0], r[1], r[4], r[2], r[3]});
    return rows;
}

bool CDialogQingdanDingeAdded::WriteRows(const std::vector<std::vector<std::string>>& loaded,
                                         const std::vector<std::vector<std::string>>& rows, const wxString& failure)
{
    // Undoes the reordering of ReadRows: {A, B, E, C, D} becomes {A, B, C, D, E} again. Both lists
    // pass through it, so they are compared in the table's order; a change in one of the two
    // mappings needs the same change in the other.
    const auto records = [](const std::vector<std::vector<std::string>>& texts) {
        std::vector<std::array<std::string, 5>> table;
        for (const auto& r : texts)
            table.push_back({r[0], r[1], r[3], r[4], r[2]});
        return table;
    };
    return m_pOwnerPage->ChangeAddedMainItems(ListChangeBetween(records(loaded), records(rows)), failure, this);
}

// Columns 2, 3 and 4 are name, location and unit; the codes in columns 5 and 6 are not handed
// over.
void CDialogQingdanDingeAdded::TakeRow(long row)
{
    m_pOwnerPage->SetPropertyText(m_pOwnerPage->NameCell(), m_Grid.CellGetValue(row, 2));
    m_pOwnerPage->SetPropertyText(m_pOwnerPage->LocationCell(), m_Grid.CellGetValue(row, 3));
    m_pOwnerPage->SetPropertyText(m_pOwnerPage->UnitCell(), m_Grid.CellGetValue(row, 4));
}

// Refills the page's two item trees after a save, except when iZhuMoban is 1, the setting under
// which the group dialog looks sizes up in the template instead of the added items.
void CDialogQingdanDingeAdded::AfterSave()
{
    if (Program().AppSettings.m_setXiala.iZhuMoban != 1) {
        m_pOwnerPage->FillMainItemTree();
        m_pOwnerPage->FillRelatedItemTree();
    }
}

// ---- related items ---------------------------------------------------------

CDialogXiangAdded::CDialogXiangAdded(CDataAddPage* page)
    : CDialogAddedItems(page, IDD, "已添加相关项", IDC_GRID,
                        {{"特征", 150},
                         {"项目名称", 150},
                         {"项目位置", 100},
                         {"计算规则", 100},
                         {"单位", 30},
                         {"增量", 80},
                         {"扣减", 120},
                         {"厚度", 0}},
                        "相关项已添加数据已经被更改过，是否保存？")
{
}

// The table keeps the feature fourth and the unit seventh, the grid shows them first and fifth;
// the thickness stays last in both.
std::vector<std::vector<std::string>> CDialogXiangAdded::ReadRows()
{
    std::vector<std::vector<std::string>> rows;
    // name, 规格, rule, feature, increment, deduction, unit, thickness
    for (const auto& r : m_pOwnerPage->ReadAddedRelatedItems())
        rows.push_back({r[3], r[0], r[1], r[2], r[6], r[4], r[5], r[7]});
    return rows;
}

bool CDialogXiangAdded::WriteRows(const std::vector<std::vector<std::string>>& loaded,
                                  const std::vector<std::vector<std::string>>& rows, const wxString& failure)
{
    // The inverse of ReadRows: grid text 0, the feature, goes back to place 3, and grid text 4,
    // the unit, to place 6.
    const auto records = [](const std::vector<std::vector<std::string>>& texts) {
        std::vector<std::array<std::string, 8>> table;
        for (const auto& r : texts)
            table.push_back({r[1], r[2], r[3], r[0], r[5], r[6], r[4], r[7]});
        return table;
    };
    return m_pOwnerPage->ChangeAddedRelatedItems(ListChangeBetween(records(loaded), records(rows)), failure, this);
}

void CDialogXiangAdded::TakeRow(long row)
{
    long target = -1, col = -1, endRow = -1, endCol = -1;
    m_pOwnerPage->RelatedGrid().GridGetSelectRange(&target, &col, &endRow, &endCol);
    // Without a selected data row on the page nothing is written; the calling double-click handler
    // hides the dialog all the same.
    if (target < 1)
        return;
    std::vector<std::pair<wxString, std::string>> texts;
    const char* headers[] = {"特征", "项目名称", "项目位置", "计算规则", "单位", "增量", "扣减"};
    // Each text travels with its column heading, for columns 2 to 8. The thickness in column 9 is
    // left out.
    for (long i = 0; i < 7; ++i)
        texts.emplace_back(platform::ToWx(headers[i]), CellText(row, kAddedItemsFirstText + i));
    m_pOwnerPage->WriteRelatedRow(target, texts, true);
}
