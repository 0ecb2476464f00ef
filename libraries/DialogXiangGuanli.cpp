/*
 * Edits the added related items of a project in a grid: row 0 holds the headers, column 0 a tick
 * box, column 1 the running number and columns 2 to 9 the eight texts of an item. The constructor
 * reads the items into m_loaded and the grid; after that the buttons and row drags change the grid
 * alone. AskAndSave hands the page the difference between m_loaded and the grid, so m_loaded has
 * to match what was last read or saved. AddTickedToPage sends the ticked rows to the page and
 * leaves the dialog open.
 */
#include "libraries/DialogXiangGuanli.h"

#include "libraries/DataAddPage.h"
#include "Ordaline/ListChange.h"
#include "platform/DialogPlacement.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/sizer.h>

#include <utility>

namespace {

// The page's headers of columns 2 to 9.
constexpr const char* kXiangGuanliHeaders[] = {"项目名称", "项目位置", "计算规则", "特征",
                                               "增量",     "扣减",     "单位",     "厚度(m)"};

}  // namespace

CDialogXiangGuanli::CDialogXiangGuanli(CDataAddPage* page)
    : wxDialog(page, IDD, platform::ToWx("相关项管理"), wxDefaultPosition, wxSize(760, 460),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pOwnerPage(page)
{
    m_Grid.SetColumnCount(kColumns);
    m_Grid.SetRowCount(1);
    m_Grid.SetFixedColumnCount(2);
    m_Grid.SetFixedRowCount(1);
    const struct {
        const char* header;
        int width;
    } columns[kColumns] = {{"", 22},       {"序", 25},   {"项目名称", 120}, {"项目位置", 90}, {"计算规则", 90},
                           {"特征", 80},   {"增量", 80}, {"扣减", 100},     {"单位", 35},     {"厚度(m)", 35}};
    for (int c = 0; c < kColumns; ++c) {
        m_Grid.SetItemText(0, c, platform::ToWx(columns[c].header));
        m_Grid.SetColumnWidth(c, columns[c].width);
    }
    if (page && page->HasProject()) {
        try {
            // If the read throws, m_loaded stays empty and the dialog still opens, with the header
            // row alone.
            m_loaded = page->ReadAddedRelatedItems();
            for (const auto& record : m_loaded) {
                const int row = m_Grid.InsertRow(wxString());
                for (int i = 0; i < 8; ++i)
                    m_Grid.SetItemText(row, 2 + i, platform::ToWx(record[static_cast<size_t>(i)]));
            }
        } catch (const std::exception& e) {
            platform::ShowFailure(this, platform::ToWx("相关项无法读取"), e);
        }
    }
    for (int row = 1; row < m_Grid.GetRowCount(); ++row)
        MakeTickCell(row, false);
    Renumber();

    m_Grid.Create(wxRect(0, 0, 740, 380), this, IDC_GRID);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const std::pair<int, const char*> kButtons[] = {{IDC_INVERT, "反选"},  {IDC_UNTICK, "取消勾选"},
                                                    {IDC_DELETE, "删除勾选"}, {IDC_ADD_ROW, "添加一行"},
                                                    {IDC_TO_PAGE, "添加勾选到数据添加页"}, {IDC_EXIT, "退出"}};
    for (const auto& [id, text] : kButtons)
        buttons->Add(new wxButton(this, id, platform::ToWx(text)), 0, wxALL, 3);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (wxGrid* window = m_Grid.GetWindow())
        sizer->Add(window, 1, wxEXPAND);
    sizer->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizer(sizer);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        for (int row = 1; row < m_Grid.GetRowCount(); ++row)
            MakeTickCell(row, !Ticked(row));
    }, IDC_INVERT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        for (int row = 1; row < m_Grid.GetRowCount(); ++row)
            MakeTickCell(row, false);
    }, IDC_UNTICK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Runs from the last row up, since a deletion moves the rows below it: with 2 and 3
        // ticked, going down would delete 2 and then pass over the old 3.
        for (int row = m_Grid.GetRowCount() - 1; row >= 1; --row)
            if (Ticked(row))
                m_Grid.DeleteRow(row);
        Renumber();
    }, IDC_DELETE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        MakeTickCell(m_Grid.InsertRow(wxString()), false);
        Renumber();
    }, IDC_ADD_ROW);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddTickedToPage(); }, IDC_TO_PAGE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Leave(wxID_OK); }, IDC_EXIT);
    // The event is not skipped and the window not destroyed here, so a cancelled question leaves
    // the dialog open.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Leave(wxID_CANCEL); });
    Bind(EVT_GRID_ROWDRAGGED, [this](wxCommandEvent& event) {
        MoveDraggedRow(event.GetInt(), static_cast<int>(event.GetExtraLong()));
    }, IDC_GRID);
    platform::CloseOnEscape(*this);
}

bool CDialogXiangGuanli::Ticked(int row)
{
    // A cell that is not a check cell counts as unticked.
    const auto* tick = dynamic_cast<CGridCellCheck*>(m_Grid.GetCell(row, 0));
    return tick && tick->GetCheck() == 1;
}

void CDialogXiangGuanli::MakeTickCell(int row, bool ticked)
{
    // A row fresh from InsertRow may have no check cell in column 0 yet. The cell is fetched again
    // after SetCellType, since the old pointer no longer stands for it.
    if (!dynamic_cast<CGridCellCheck*>(m_Grid.GetCell(row, 0)))
        m_Grid.SetCellType<CGridCellCheck>(row, 0);
    if (auto* tick = dynamic_cast<CGridCellCheck*>(m_Grid.GetCell(row, 0)))
        tick->SetCheck(ticked ? 1 : 0);
}

void CDialogXiangGuanli::Renumber()
{
    for (int row = 1; row < m_Grid.GetRowCount(); ++row)
        m_Grid.SetItemText(row, 1, wxString::Format("%d", row));
    // The constructor renumbers before it calls Create, so there may be no window yet.
    if (wxGrid* window = m_Grid.GetWindow())
        window->ForceRefresh();
}

std::array<std::string, 8> CDialogXiangGuanli::RowTexts(int row) const
{
    std::array<std::string, 8> texts;
    for (int i = 0; i < 8; ++i)
        texts[static_cast<size_t>(i)] = platform::ToUtf8(m_Grid.GetItemText(row, 2 + i));
    return texts;
}

void CDialogXiangGuanli::MoveDraggedRow(int source, int target)
{
    const int last = m_Grid.GetRowCount() - 1;
    // A source or target out of range, or a drop on the row itself, moves nothing. Target 0, the
    // header, is allowed and makes the row the first.
    if (source < 1 || source > last || source == target || target < -1 || target > last) {
        Renumber();
        return;
    }
    const bool toEnd = target == -1 || target + 1 > last;
    const int inserted = m_Grid.InsertRow(wxString(), toEnd ? -1 : target + 1);
    // An insertion at or above the source pushes it down by one. With five rows, dragging 4 onto 1
    // inserts at 2 and copies from 5; dragging 2 onto 4 inserts at 5, copies from 2, and the row
    // ends up as 4 once 2 is deleted.
    const int from = !toEnd && inserted <= source ? source + 1 : source;
    MakeTickCell(inserted, Ticked(from));
    for (int c = 2; c < kColumns; ++c)
        m_Grid.SetItemText(inserted, c, m_Grid.GetItemText(from, c));
    m_Grid.DeleteRow(from);
    Renumber();
}

void CDialogXiangGuanli::AddTickedToPage()
{
    if (!m_pOwnerPage || !m_pOwnerPage->HasProject())
        return;
    std::vector<std::array<std::string, 8>> ticked;
    for (int row = 1; row < m_Grid.GetRowCount(); ++row)
        if (Ticked(row))
            ticked.push_back(RowTexts(row));
    if (ticked.empty())
        return;
    // The project's stored items come first: if that step fails, the page's grid gets no rows.
    if (!m_pOwnerPage->AddRelatedItems(ticked, platform::ToWx("相关项无法添加"), this))
        return;
    CVuRaVO& grid = m_pOwnerPage->RelatedGrid();
    for (const auto& t : ticked) {
        // Whether the page added a row is read from the row count; the new row is then taken to be
        // the last one.
        const long before = grid.RowGetCount();
        m_pOwnerPage->AddRelatedRowFromRow(before - 1);
        if (grid.RowGetCount() == before)
            return;  // the page said why
        const long row = grid.RowGetCount() - 1;
        std::vector<std::pair<wxString, std::string>> texts;
        for (size_t i = 0; i < t.size(); ++i)
            texts.emplace_back(platform::ToWx(kXiangGuanliHeaders[i]), t[i]);
        m_pOwnerPage->WriteRelatedRow(row, texts, true);
        grid.CellSetChecked(row, 1, 1);
        grid.RowSetBackColor(row, 0x00FFFF);
    }
    grid.GridRefresh();
}

bool CDialogXiangGuanli::AskAndSave()
{
    const platform::MessageAnswer answer = platform::AskSaveOnLeaving(platform::ToWx("是否要保存相关项？"), this);
    if (answer == platform::MessageAnswer::Cancel)
        return false;
    if (answer != platform::MessageAnswer::Yes)
        return true;
    if (!m_pOwnerPage || !m_pOwnerPage->HasProject())
        return true;
    std::vector<std::array<std::string, 8>> rows;
    for (int row = 1; row < m_Grid.GetRowCount(); ++row)
        rows.push_back(RowTexts(row));
    if (!m_pOwnerPage->ChangeAddedRelatedItems(ListChangeBetween(m_loaded, rows), platform::ToWx("相关项无法保存"),
                                               this))
        return false;
    // The saved rows become the base of the next comparison; with the old base a second save would
    // report the same changes again.
    m_loaded = std::move(rows);
    return true;
}

void CDialogXiangGuanli::Leave(int code)
{
    if (!AskAndSave())
        return;
    if (IsModal())
        EndModal(code);
    else
        Hide();
}
