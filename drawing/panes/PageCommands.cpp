/*
 * Connects the page's tool commands to dialogs registered per command, and carries out the edits
 * of the related-item table. The hook registry is shared by the whole program, while the dialogs
 * made through it are kept in members of each page. Adding, deleting and reordering related rows
 * follow one path: hide m_pRelatedItemDlg, write to the settings database, and touch the grid only
 * if the write succeeded, then rebuild the list from the grid. The tick commands change the grid
 * alone. Grid row 0 is the header, so records start at row 1.
 */
#include "settings/store/ProgramState.h"
#include "settings/store/RelatedItemStore.h"
#include "drawing/panes/PropertiesWnd.h"
#include "libraries/records/Xgx.h"
#include "libraries/XiangguanxiangDlg.h"
#include "platform/DatabaseFile.h"
#include "platform/FailureText.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"
#include "ui/CommandIds.h"
#include "ui/GridLineColours.h"

#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/propgrid/propgrid.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::map<int, CPropertiesWnd::PageDialogHooks>& HookRegistry()
{
    // Being local to the function, the map is built on first use, so a registration made during
    // static initialisation already finds it ready.
    static std::map<int, CPropertiesWnd::PageDialogHooks> registry;
    return registry;
}

// The page member that keeps the dialog a command opens; commands that open
// the same dialog share it. Null for the modal related-item manager.
wxWindow** DialogSlot(CPropertiesWnd& page, int command)
{
    switch (command) {
    case cmd::ID_PAGE_LIBRARY_PICK:
    case cmd::ID_PAGE_NORM_LIBRARY:
        return &page.m_pDlgQingdanDinge;
    case cmd::ID_PAGE_ADDED_ITEMS:
        return &page.m_pDlgQingdanDingeAdded;
    case cmd::ID_RELATED_ADDED_ITEMS:
        return &page.m_pDlgXiangAdded;
    case cmd::ID_RELATED_TEMPLATES:
    case cmd::ID_PAGE_TEMPLATES:
        return &page.m_pDlgMoban;
    case cmd::ID_PAGE_VARIABLE_TEMPLATES:
        return &page.m_pDlgMobanZj;
    case cmd::ID_PAGE_GROUPS:
        return &page.m_pDlgChangyong;
    case cmd::ID_PAGE_CONFIG_FILES:
        return &page.m_pDlgPeizhi;
    default:
        return nullptr;
    }
}

// The commands that BindPageCommands ties to OpenPageDialog. A new dialog command needs an entry
// here and, if its dialog is to be kept, a case in DialogSlot; without the case it is run modally
// and destroyed.
constexpr int kDialogCommands[] = {cmd::ID_PAGE_LIBRARY_PICK,       cmd::ID_PAGE_NORM_LIBRARY,
                                               cmd::ID_PAGE_ADDED_ITEMS,        cmd::ID_RELATED_ADDED_ITEMS,
                                               cmd::ID_RELATED_TEMPLATES,       cmd::ID_PAGE_TEMPLATES,
                                               cmd::ID_PAGE_VARIABLE_TEMPLATES, cmd::ID_PAGE_GROUPS,
                                               cmd::ID_PAGE_CONFIG_FILES,       cmd::ID_RELATED_MANAGER};

}  // namespace

void CPropertiesWnd::RegisterPageDialog(int command, PageDialogHooks hooks)
{
    // Registering a command again replaces its earlier hooks.
    HookRegistry()[command] = std::move(hooks);
}

bool CPropertiesWnd::IsPageDialogRegistered(int command)
{
    const auto& registry = HookRegistry();
    const auto it = registry.find(command);
    // Hooks without a create function count as unregistered, which leaves the tool disabled.
    return it != registry.end() && it->second.create;
}

void CPropertiesWnd::BindPageCommands()
{
    for (int command : kDialogCommands) {
        Bind(wxEVT_TOOL, [this, command](wxCommandEvent&) { OpenPageDialog(command); }, command);
        Bind(wxEVT_UPDATE_UI, [command](wxUpdateUIEvent& event) { event.Enable(IsPageDialogRegistered(command)); },
             command);
    }
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { AddRelatedRow(); }, cmd::ID_RELATED_ADD_ROW);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { TickAllRelated(); }, cmd::ID_RELATED_TICK_ALL);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { UntickRelated(); }, cmd::ID_RELATED_UNTICK);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { InvertRelatedTicks(); }, cmd::ID_RELATED_INVERT);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { DeleteTickedRelated(); }, cmd::ID_RELATED_DELETE_TICKED);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { ClearPage(); }, cmd::ID_PAGE_CLEAR);
}

void CPropertiesWnd::PlaceLibraryDialog(wxWindow& dialog, bool keepSize)
{
    const wxRect page = GetScreenRect();
    const wxRect own = dialog.GetScreenRect();
    const wxRect bar = m_barPage->GetScreenRect();
    // Sets the dialog's right edge against the left edge of the page bar, with its top 20 pixels
    // higher. With the bar at (900, 100) and a dialog 400 wide, it goes to (500, 80). Unless
    // keepSize is set, it takes the height of the page.
    dialog.SetSize(bar.GetLeft() - own.GetWidth(), bar.GetTop() - 20, own.GetWidth(),
                   keepSize ? own.GetHeight() : page.GetHeight());
    dialog.Refresh();
}

void CPropertiesWnd::OpenPageDialog(int command)
{
    const auto found = HookRegistry().find(command);
    if (found == HookRegistry().end() || !found->second.create)
        return;
    // A copy: a hook may register again while it runs.
    const PageDialogHooks hooks = found->second;
    if (m_pRelatedItemDlg &&
        (command == cmd::ID_PAGE_LIBRARY_PICK || command == cmd::ID_RELATED_ADDED_ITEMS ||
         command == cmd::ID_RELATED_TEMPLATES || command == cmd::ID_RELATED_MANAGER))
        m_pRelatedItemDlg->Hide();
    if (command == cmd::ID_PAGE_GROUPS) {
        // Brings the groups file up to date before the dialog is created or prepared. A failure is
        // reported, but the dialog still opens.
        const std::string failure = RefreshCommonGroupsFile(platform::Utf8Path(Program().m_strAppFolderA));
        if (!failure.empty())
            platform::Inform(platform::ToWx(failure), this);
    }
    wxWindow** slot = DialogSlot(*this, command);
    if (!slot) {
        // The related-item manager runs modally and goes when it ends.
        wxWindow* window = hooks.create(*this);
        if (!window)
            return;
        // The window is made anew each time, so prepare is told it is the first use.
        if (hooks.prepare)
            hooks.prepare(*this, *window, command, true);
        if (auto* dialog = dynamic_cast<wxDialog*>(window))
            dialog->ShowModal();
        window->Destroy();
        return;
    }
    // Noted before create fills the slot. Where two commands share a slot, the one used first
    // creates the dialog and the other finds it already there, so firstUse belongs to the dialog
    // and not to the command. If create returns null the slot stays empty, and the next command
    // tries again.
    const bool firstUse = *slot == nullptr;
    if (firstUse)
        *slot = hooks.create(*this);
    if (!*slot)
        return;
    if (hooks.prepare)
        hooks.prepare(*this, **slot, command, firstUse);
    (*slot)->Show();
    PlaceLibraryDialog(**slot, hooks.keepSize);
}

std::string RefreshCommonGroupsFile(const fs::path& programFolder)
{
    const fs::path seed = programFolder / "Changyong.cy";
    const fs::path file = programFolder / platform::Utf8Path("配置") / "Changyong.cy";
    const fs::path marker = programFolder / "ChangyongFlag.ini";
    const auto check = [](const fs::path& copy) { platform::CheckDatabaseFileWhole(copy); };
    try {
        // With an error code, a failed lookup counts as a missing file instead of throwing.
        std::error_code ec;
        if (fs::exists(file, ec)) {
            // An existing file is replaced only when the marker is present; without it the file is
            // left alone. The marker is removed after the replacement, so a replacement that
            // throws leaves it in place and the next call tries again.
            if (fs::exists(marker, ec)) {
                platform::ReplaceFileChecked(seed, file, check);
                fs::remove(marker);
            }
        } else {
            platform::ReplaceFileChecked(seed, file, check);
        }
    } catch (const platform::DamagedDatabaseError& e) {
        // Names the seed as the damaged file, while the general handler below names the file that
        // was to be updated. An empty result means success.
        return "常用组更新文件已损坏，常用组没有改变：" + platform::PathUtf8(seed) + "\n" + e.what();
    } catch (const std::exception& e) {
        return std::string("常用组文件无法更新：") + platform::PathUtf8(file) + "\n" + platform::FailureText(e);
    }
    return {};
}

bool CPropertiesWnd::StoreRelatedItems(const char* what, const std::function<void(platform::Database&)>& write)
{
    // A database that is not open is thrown as an error too, so callers have a single failure
    // path: false means the message has been shown and the grid must stay as it is.
    try {
        std::optional<platform::Database>& db = Program().m_dbSet;
        if (!db)
            throw std::runtime_error("设置数据库没有打开");
        write(*db);
        return true;
    } catch (const std::exception& e) {
        platform::ShowFailure(this, wxString::FromUTF8(what), e);
        return false;
    }
}

std::vector<std::shared_ptr<Xgx>> CPropertiesWnd::RelatedRowRecords() const
{
    std::vector<std::shared_ptr<Xgx>> records;
    // Entry i belongs to grid row i + 1. A row without a record adds a null entry instead of being
    // skipped, since callers depend on that alignment.
    for (long row = 1; row < m_gridRelated.RowGetCount(); ++row) {
        const auto it = m_relatedRecords.find(RelatedRecord(row));
        records.push_back(it != m_relatedRecords.end() ? it->second : nullptr);
    }
    return records;
}

bool CPropertiesWnd::ReorderRelatedRows(const std::vector<long>& lines, const char* failure)
{
    const std::vector<std::shared_ptr<Xgx>> records = RelatedRowRecords();
    std::vector<long> sorted = lines;
    std::sort(sorted.begin(), sorted.end());
    // The lines must be a permutation of 1 to n. {3, 1, 2} sorts to 1, 2, 3 and passes; {1, 1, 3}
    // fails at the second place. The size check after it refuses a list that leaves out rows at
    // the end.
    for (std::size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i] != static_cast<long>(i) + 1)
            return false;
    if (sorted.size() != records.size())
        return false;
    if (m_pRelatedItemDlg)
        m_pRelatedItemDlg->Hide();
    std::vector<int> numbers;
    // Collects the record numbers in the order given by lines. If rows 1 to 3 hold numbers 10, 11
    // and 12, lines {3, 1, 2} give 12, 10, 11. Rows without a record are passed over.
    for (long line : lines)
        if (const auto& record = records[static_cast<std::size_t>(line - 1)])
            numbers.push_back(record->iNum);
    if (!StoreRelatedItems(failure, [&](platform::Database& db) { relateditems::Renumber(db, numbers); }))
        return false;
    m_gridRelated.RowSetOrder(lines);
    RebuildXgxListFromGrid();
    return true;
}

void CPropertiesWnd::AddRelatedRow()
{
    long row = 0;
    long column = 0;
    // With no cell selected, the new row goes after the last one.
    const long after = m_gridRelated.GridGetSelectedCell(0, &row, &column) ? row : m_gridRelated.RowGetCount() - 1;
    AddRelatedRowFromRow(after);
}

void CPropertiesWnd::AddRelatedRowFromRow(long afterRow)
{
    if (m_pRelatedItemDlg)
        m_pRelatedItemDlg->Hide();
    const long last = m_gridRelated.RowGetCount() - 1;
    // Zero is valid and puts the row directly under the header; a negative or too large value
    // means the end. With a last row of 4, both -1 and 9 become 4.
    const long after = afterRow < 0 || afterRow > last ? last : afterRow;
    auto record = std::make_shared<Xgx>();
    std::vector<std::shared_ptr<Xgx>> records = RelatedRowRecords();
    // Row 1 is entry 0, so inserting at index after makes the record row after + 1. For after = 2
    // it becomes entry 2, which is row 3, matching the grid insertion below.
    records.insert(records.begin() + after, record);
    const bool stored = StoreRelatedItems("相关项无法添加", [&](platform::Database& db) {
        // The number must be set before the order is built: the list shares this record, and the
        // loop reads its number from there.
        record->iNum = relateditems::NextNumber(db);
        std::vector<int> order;
        for (const auto& each : records)
            if (each)
                order.push_back(each->iNum);
        relateditems::InsertAndRenumber(db, record->iNum, order);
    });
    if (!stored)
        return;
    m_gridRelated.GridSetAllowDraw(0);
    m_gridRelated.RowInsert(after, 1, 1);
    SetRelatedRecord(after + 1, record);
    DressRelatedRow(after + 1);
    RebuildXgxListFromGrid();
    StripeRelatedRows();
    m_gridRelated.GridSetAllowDraw(1);
}

void CPropertiesWnd::DeleteRelatedRow(long row)
{
    if (m_pRelatedItemDlg)
        m_pRelatedItemDlg->Hide();
    // Refuses the header as well as rows past the end.
    if (row < 1 || row >= m_gridRelated.RowGetCount())
        return;
    // A row without a record has nothing stored, so it is only taken out of the grid.
    if (const Xgx* record = RelatedRecord(row)) {
        const int number = record->iNum;
        if (!StoreRelatedItems("相关项无法删除", [&](platform::Database& db) { relateditems::Delete(db, {number}); }))
            return;
    }
    m_gridRelated.RowDelete(row, 1);
    m_gridRelated.GridRefresh();
    StripeRelatedRows();
    RebuildXgxListFromGrid();
}

void CPropertiesWnd::DeleteTickedRelated()
{
    if (m_pRelatedItemDlg)
        m_pRelatedItemDlg->Hide();
    std::vector<long> ticked;
    std::vector<int> numbers;
    // Runs from the bottom up, so the rows are later deleted in descending order. Removing row 5
    // before row 2 leaves row 2 in its place; the other way round, row 5 would have moved up.
    for (long row = m_gridRelated.RowGetCount() - 1; row >= 1; --row)
        if (m_gridRelated.CellGetChecked(row, 1) == 1) {
            ticked.push_back(row);
            if (const Xgx* record = RelatedRecord(row))
                numbers.push_back(record->iNum);
        }
    if (ticked.empty())
        return;
    // All the numbers go to the database in one call, before a row leaves the grid. If no ticked
    // row has a record, the write is skipped.
    if (!numbers.empty() &&
        !StoreRelatedItems("勾选的相关项无法删除", [&](platform::Database& db) { relateditems::Delete(db, numbers); }))
        return;
    m_gridRelated.GridSetAllowDraw(0);
    for (long row : ticked)
        m_gridRelated.RowDelete(row, 1);
    StripeRelatedRows();
    m_gridRelated.GridSetAllowDraw(1);
    RebuildXgxListFromGrid();
}

void CPropertiesWnd::TickAllRelated()
{
    if (m_pRelatedItemDlg)
        m_pRelatedItemDlg->Hide();
    for (long row = 1; row < m_gridRelated.RowGetCount(); ++row) {
        m_gridRelated.CellSetChecked(row, 1, 1);
        m_gridRelated.RowSetBackColor(row, frame::kTickedLineColour);
    }
    m_gridRelated.GridRefresh();
}

void CPropertiesWnd::UntickRelated()
{
    if (m_pRelatedItemDlg)
        m_pRelatedItemDlg->Hide();
    for (long row = 1; row < m_gridRelated.RowGetCount(); ++row)
        m_gridRelated.CellSetChecked(row, 1, 0);
    StripeRelatedRows();
    m_gridRelated.GridRefresh();
}

void CPropertiesWnd::InvertRelatedTicks()
{
    if (m_pRelatedItemDlg)
        m_pRelatedItemDlg->Hide();
    // Striping comes first because the loop paints only the rows it ticks; a row it unticks
    // depends on the colour set here.
    StripeRelatedRows();
    for (long row = 1; row < m_gridRelated.RowGetCount(); ++row) {
        if (m_gridRelated.CellGetChecked(row, 1) == 1) {
            m_gridRelated.CellSetChecked(row, 1, 0);
        } else {
            m_gridRelated.CellSetChecked(row, 1, 1);
            m_gridRelated.RowSetBackColor(row, frame::kTickedLineColour);
        }
    }
    m_gridRelated.GridRefresh();
}

void CPropertiesWnd::SetPickedCodes(const std::string& normCode, const std::string& billCode)
{
    m_strDingeCode = normCode;
    m_strQingdanCode = billCode;
    // The box shows the norm code, or the bill code when there is no norm code. ChangeValue sends
    // no text event, so handlers for typed codes do not run.
    if (m_comboMainCode)
        m_comboMainCode->ChangeValue(platform::ToWx(normCode.empty() ? billCode : normCode));
}

void CPropertiesWnd::ClearPage()
{
    // The members have different property types, so the casts give the list the single element
    // type it needs.
    for (wxPGProperty* cell : {static_cast<wxPGProperty*>(m_propFeature), static_cast<wxPGProperty*>(m_propName),
                               static_cast<wxPGProperty*>(m_propLocation), m_propDValue,
                               static_cast<wxPGProperty*>(m_propIncrement),
                               static_cast<wxPGProperty*>(m_propDeduction), static_cast<wxPGProperty*>(m_propUnit),
                               static_cast<wxPGProperty*>(m_propFloor), static_cast<wxPGProperty*>(m_propRoom),
                               static_cast<wxPGProperty*>(m_propSystem), static_cast<wxPGProperty*>(m_propBranch),
                               static_cast<wxPGProperty*>(m_propUse)})
        SetPropertyText(cell, wxString());
    // These three go back to default values instead of being emptied.
    SetPropertyText(m_propRule, wxString::FromUTF8("面积"));
    SetPropertyText(m_propMultiple, "1");
    SetPropertyText(m_propDecimals, "2");
    SetPickedCodes({}, {});
    // Unticks the related rows in the grid only; their stored records stay.
    for (long row = 1; row < m_gridRelated.RowGetCount(); ++row) {
        m_gridRelated.CellSetChecked(row, 1, 0);
        m_gridRelated.RowSetBackColor(row, frame::kPlainLineColour);
    }
    m_gridRelated.GridRefresh();
    // 面积 is the page's rule as a typed one is.
    ShowRebuiltPageFormula();
}
