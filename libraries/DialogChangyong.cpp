/*
 * Edits a project type's common groups, with the groups in the upper grid and the related items of
 * one group in the lower. The records in m_listZuhe own the data; grid rows point to them through
 * their tick cells, and the Store methods copy the cells back before anything reads the records.
 * Loading and saving go through the page, with m_read as the state the user's changes are measured
 * from. Cell buttons open lists on the page's picker, and the ApplyPicked methods bring the choice
 * back into the selected row. Rows must be dropped before the records they point to.
 */
#include "libraries/DialogChangyong.h"

#include "settings/store/ProgramState.h"
#include "ui/XPToolBar.h"
#include "libraries/BillLibraryTree.h"
#include "settings/store/RelatedItemStore.h"
#include "libraries/DataAddPage.h"
#include "libraries/records/LibraryRecords.h"
#include "libraries/XiangguanxiangDlg.h"
#include "Ordaline/Records.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/CommandIds.h"
#include "ui/GridLineColours.h"
#include "ui/ProGridButton.h"
#include "platform/DialogPlacement.h"

#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// Column 0 is the row number. The tick column also carries the row's record pointer, and in row 0
// of the related grid the pointer to the main item whose children are shown.
constexpr long kChangyongTickColumn = 1;
constexpr long kChangyongFirstText = 2;

// The text columns of the two grids and the record fields behind them.
struct MainColumn {
    const char* header;
    int width;
    // A pointer to member lets filling and storing walk the same table, so a cell and its field
    // cannot drift apart.
    std::string ZUHE_DATA::*field;
};
// The order here is the column order, starting at column 2. The last two columns show strDinge and
// strQingdan, which are separate from the codes strDingeCode and strQingdanCode that no column
// shows.
const MainColumn kMainColumns[] = {
    {"特征", 70, &ZUHE_DATA::strTezheng},   {"项目名称", 130, &ZUHE_DATA::strMingcheng},
    {"项目位置", 100, &ZUHE_DATA::strGuige}, {"计算规则", 80, &ZUHE_DATA::strGuize},
    {"单位", 50, &ZUHE_DATA::strDanwei},     {"小数点", 50, &ZUHE_DATA::strXiaoshu},
    {"增量", 60, &ZUHE_DATA::strDinge},      {"扣减", 70, &ZUHE_DATA::strQingdan},
};

struct RelatedColumn {
    const char* header;
    int width;
    std::string ZUHE_DATA_CHILD::*field;
};
// Without the decimals column of the main grid, so increment and deduction stand in columns 7 and
// 8 here but in 8 and 9 there.
const RelatedColumn kRelatedColumns[] = {
    {"特征", 80, &ZUHE_DATA_CHILD::strTezheng},   {"项目名称", 130, &ZUHE_DATA_CHILD::strMingcheng},
    {"项目位置", 100, &ZUHE_DATA_CHILD::strGuige}, {"计算规则", 80, &ZUHE_DATA_CHILD::strGuize},
    {"单位", 50, &ZUHE_DATA_CHILD::strDanwei},     {"增量", 60, &ZUHE_DATA_CHILD::strDinge},
    {"扣减", 80, &ZUHE_DATA_CHILD::strQingdan},
};

// Each is the place in the column table plus 2: the name is entry 1, hence column 3. Moving an
// entry in a table means changing these too.
constexpr long kMainName = 3, kMainLocation = 4, kMainRule = 5, kMainUnit = 6,
               kMainDecimals = 7;
constexpr long kRelatedName = 3, kRelatedLocation = 4, kRelatedRule = 5,
               kRelatedUnit = 6;

std::string ChangyongCell(const CVuRaVO& grid, long row, long column)
{
    return platform::ToUtf8(grid.CellGetValue(row, column));
}

// What a picked item (size null: its only size, when it has one) gives a
// main or related record: name, unit, the rule when the item has one, the
// size, and the codes, never a formula.
template <class Record>
void TakePick(Record& record, const MINGCHENG& item, const GUIGE* size, const std::string& rule)
{
    // A sole size is taken without asking. With two or more and none picked, size stays null and
    // the record's location and norm code are emptied below, so nothing of an earlier item
    // remains.
    if (!size && item.listGuige.size() == 1)
        size = item.listGuige.front().get();
    record.strMingcheng = item.strName;
    // An item without a rule leaves the rule already in the record.
    if (!rule.empty())
        record.strGuize = rule;
    record.strDanwei = item.strDanwei;
    record.strQingdanCode = item.strNum;
    record.strGuige = size ? size->strGuige : std::string();
    record.strDingeCode = size ? size->strZengjia : std::string();
}

// The name and location a row's cells hold now, before they go into its
// record: a name typed over a picked item's drops both its codes, a location
// typed over its size's drops the size's norm code.
template <class Record>
void DropCodesTypedOver(Record& record, const std::string& name, const std::string& location)
{
    // Must run while the record still holds the old texts, since the comparison is what reveals
    // the change. A new name clears both codes whatever the location says; a new location under
    // the same name clears just the norm code.
    if (name != record.strMingcheng) {
        record.strDingeCode.clear();
        record.strQingdanCode.clear();
    } else if (location != record.strGuige) {
        record.strDingeCode.clear();
    }
}

// Whether the pop-up stays open after an item was picked bare: while the
// user still has a size to choose.
bool KeepsPopUp(const MINGCHENG& item, const GUIGE* size)
{
    // A picked size ends the choice. Otherwise an item with no size, or with one whose text is
    // empty, leaves nothing to choose and the pop-up may go; one named size or several keep it
    // open.
    if (size)
        return false;
    if (item.listGuige.size() == 1)
        return !item.listGuige.front()->strGuige.empty();
    return item.listGuige.size() >= 2;
}

}  // namespace

CDialogChangyong::CDialogChangyong(CDataAddPage* page)
    : wxDialog(page, IDD, platform::ToWx("常用组选择对话框"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pOwnerPage(page)
{
    SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "MS Shell Dlg"));
    // Comes after SetFont, because dialog units are converted to pixels by the window's font.
    SetSize(ConvertDialogToPixels(wxSize(457, 314)));

    m_barMain = frame::CreateTickListToolBar(this, IDC_BAR_MAIN,
                                             {frame::kTickRefresh, frame::kTickAll, frame::kTickInvert,
                                              frame::kTickClear, frame::kTickDelete, frame::kTickAdd,
                                              frame::kTickSave});
    // The rectangle is a starting value; the sizer below sets the real place and size.
    m_gridMain.Create(wxRect(0, 0, 400, 200), this, IDC_GRID_MAIN);
    platform::SetUpVuRaVO(m_gridMain);
    std::vector<platform::VuRaVOColumn> mainColumns{{platform::ToWx("序号"), 30}, {platform::ToWx("选"), 21}};
    for (const auto& c : kMainColumns)
        mainColumns.push_back({platform::ToWx(c.header), c.width});
    platform::LayOutVuRaVO(m_gridMain, mainColumns, 1);

    m_barRelated = frame::CreateTextToolBar(this, IDC_BAR_RELATED,
                                            {{cmd::ID_GROUP_RELATED_TICK_ALL, "全选"},
                                             {cmd::ID_GROUP_RELATED_INVERT, "反选"},
                                             {cmd::ID_GROUP_RELATED_CLEAR, "取消"},
                                             {cmd::ID_GROUP_RELATED_DELETE, "删除"},
                                             {cmd::ID_GROUP_RELATED_ADD, "添加"}});
    m_gridRelated.Create(wxRect(0, 0, 400, 100), this, IDC_GRID_RELATED);
    platform::SetUpVuRaVO(m_gridRelated);
    std::vector<platform::VuRaVOColumn> relatedColumns{{platform::ToWx("序号"), 30}, {platform::ToWx("选"), 21}};
    for (const auto& c : kRelatedColumns)
        relatedColumns.push_back({platform::ToWx(c.header), c.width});
    platform::LayOutVuRaVO(m_gridRelated, relatedColumns, 1);

    // The editor calls back for the rows it makes, so they get the same tick box and buttons as
    // loaded ones.
    m_editorMain = std::make_unique<frame::TickListEditor>(m_gridMain, kChangyongTickColumn, kChangyongFirstText,
                                                           [this](long row) { PrepareMainRow(row); });
    m_editorRelated = std::make_unique<frame::TickListEditor>(
        m_gridRelated, kChangyongTickColumn, kChangyongFirstText, [this](long row) { PrepareRelatedRow(row); });

    // The main items take two thirds of what the toolbars leave.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_barMain, 0, wxEXPAND);
    sizer->Add(m_gridMain.GetWindow(), 2, wxEXPAND);
    sizer->Add(m_barRelated, 0, wxEXPAND);
    sizer->Add(m_gridRelated.GetWindow(), 1, wxEXPAND);
    SetSizer(sizer);
    Layout();

    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { LoadCommonGroups(); }, frame::kTickRefresh);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { SaveCommonGroups(); }, frame::kTickSave);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { AddMainItem(); }, frame::kTickAdd);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { AddRelatedItem(); }, cmd::ID_GROUP_RELATED_ADD);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { DeleteTickedMainItems(); }, frame::kTickDelete);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { DeleteTickedRelatedItems(); }, cmd::ID_GROUP_RELATED_DELETE);
    const std::pair<int, frame::TickChange> tickCommands[] = {
        {frame::kTickAll, frame::TickChange::TickAll},
        {frame::kTickInvert, frame::TickChange::Invert},
        {frame::kTickClear, frame::TickChange::ClearAll},
        {cmd::ID_GROUP_RELATED_TICK_ALL, frame::TickChange::TickAll},
        {cmd::ID_GROUP_RELATED_INVERT, frame::TickChange::Invert},
        {cmd::ID_GROUP_RELATED_CLEAR, frame::TickChange::ClearAll}};
    // The editor is chosen by the command's number: the toolbar's own tick commands must lie below
    // ID_GROUP_RELATED_TICK_ALL, and the related grid's commands at or above it. A command
    // numbered on the wrong side would change the ticks of the other grid.
    for (const auto& [command, change] : tickCommands) {
        frame::TickListEditor* editor =
            command < cmd::ID_GROUP_RELATED_TICK_ALL ? m_editorMain.get() : m_editorRelated.get();
        // Both captures are copies, the pointer and the change, so the handler does not depend on
        // this local table. The editor itself belongs to the dialog.
        Bind(wxEVT_TOOL, [editor, change = change](wxCommandEvent&) { editor->ChangeTicks(change); }, command);
    }

    // A click on the heading row passes 0, for which ShowRelatedItems finds no record and leaves
    // the lower grid alone.
    Bind(EVT_VURAVO_LCLICK_UP, [this](CVuRaVOEvent& event) { ShowRelatedItems(event.nRow); }, IDC_GRID_MAIN);
    Bind(EVT_VURAVO_DBLCLICK, [this](CVuRaVOEvent& event) {
        if (event.nCol == 0 && event.nRow >= 1)
            ApplyGroupToPage(event.nRow);
    }, IDC_GRID_MAIN);
    // Edits go into the records as soon as a cell is left, so switching to another group or
    // applying one finds them there.
    Bind(EVT_VURAVO_CELL_END_EDIT, [this](CVuRaVOEvent& event) {
        if (event.nRow >= 1 && event.nCol >= kChangyongFirstText)
            StoreMainRows();
    }, IDC_GRID_MAIN);
    Bind(EVT_VURAVO_CELL_END_EDIT, [this](CVuRaVOEvent& event) {
        if (event.nRow >= 1 && event.nCol >= kChangyongFirstText)
            StoreRelatedRows();
    }, IDC_GRID_RELATED);
    Bind(EVT_VURAVO_CELL_CHECKBOX_CHECKED, [this](CVuRaVOEvent& event) {
        if (event.nCol == kChangyongTickColumn && event.nRow >= 1)
            m_editorMain->PaintTick(event.nRow);
        m_gridMain.GridRefresh();
    }, IDC_GRID_MAIN);
    Bind(EVT_VURAVO_CELL_CHECKBOX_CHECKED, [this](CVuRaVOEvent& event) {
        if (event.nCol == kChangyongTickColumn && event.nRow >= 1)
            m_editorRelated->PaintTick(event.nRow);
        m_gridRelated.GridRefresh();
    }, IDC_GRID_RELATED);
    Bind(EVT_VURAVO_CELL_BTN_LCLICK_DOWN, [this](CVuRaVOEvent& event) { OpenPickList(true, event.nRow, event.nCol); },
         IDC_GRID_MAIN);
    Bind(EVT_VURAVO_CELL_BTN_LCLICK_DOWN,
         [this](CVuRaVOEvent& event) { OpenPickList(false, event.nRow, event.nCol); }, IDC_GRID_RELATED);
    Bind(EVT_VURAVO_KEY_PRESS, &CDialogChangyong::OnMainKeyPress, this, IDC_GRID_MAIN);
    Bind(EVT_VURAVO_KEY_PRESS, &CDialogChangyong::OnRelatedKeyPress, this, IDC_GRID_RELATED);
    // Taken on key up, when the selection has already moved, so the lower grid shows the group of
    // the new row.
    Bind(EVT_VURAVO_KEY_UP, [this](CVuRaVOEvent& event) {
        if (event.nChar == 38 || event.nChar == 40)
            ShowRelatedItems(SelectedRow(m_gridMain));
    }, IDC_GRID_MAIN);

    // Esc and the close box hide it; the edits stay until 刷新 or 保存.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
    platform::CloseOnEscape(*this);
}

CDialogChangyong::~CDialogChangyong()
{
    // The rows point into the records: they go first.
    m_gridRelated.RowSetCount(1);
    m_gridMain.RowSetCount(1);
}

// Gives a row an editable, empty tick box and a drop-down button in each text cell. It sets
// neither texts nor the record pointer; callers add those where needed.
void CDialogChangyong::PrepareMainRow(long row)
{
    m_gridMain.CellSetControl(row, kChangyongTickColumn, platform::kVuRaVOTickBox);
    m_gridMain.CellSetReadOnly(row, kChangyongTickColumn, 0);
    m_gridMain.CellSetValue(row, kChangyongTickColumn, wxString());
    for (long column = kChangyongFirstText; column < m_gridMain.ColumnGetCount(); ++column)
        m_gridMain.CellSetControl(row, column, platform::kVuRaVODropDownButton);
}

void CDialogChangyong::PrepareRelatedRow(long row)
{
    m_gridRelated.CellSetControl(row, kChangyongTickColumn, platform::kVuRaVOTickBox);
    m_gridRelated.CellSetReadOnly(row, kChangyongTickColumn, 0);
    m_gridRelated.CellSetValue(row, kChangyongTickColumn, wxString());
    for (long column = kChangyongFirstText; column < m_gridRelated.ColumnGetCount(); ++column)
        m_gridRelated.CellSetControl(row, column, platform::kVuRaVODropDownButton);
}

// Writes the record's fields into the cells in table order; StoreMainRows is the way back.
void CDialogChangyong::FillMainRow(long row, const ZUHE_DATA& group)
{
    long column = kChangyongFirstText;
    for (const auto& c : kMainColumns)
        m_gridMain.CellSetText(row, column++, group.*c.field);
}

void CDialogChangyong::FillRelatedRow(long row, const ZUHE_DATA_CHILD& item)
{
    long column = kChangyongFirstText;
    for (const auto& c : kRelatedColumns)
        m_gridRelated.CellSetText(row, column++, item.*c.field);
}

// Takes the cells of all rows into their records; a row without a record is skipped. Running it
// twice does no harm, since the second time names and locations match and no code is dropped.
void CDialogChangyong::StoreMainRows()
{
    for (long row = 1; row < m_gridMain.RowGetCount(); ++row)
        if (ZUHE_DATA* group = MainRecord(row)) {
            // Before the fields are overwritten: once the record holds the new name, a typed-over
            // item could no longer be told from a picked one and would keep the old item's codes.
            DropCodesTypedOver(*group, ChangyongCell(m_gridMain, row, kMainName),
                                        ChangyongCell(m_gridMain, row, kMainLocation));
            long column = kChangyongFirstText;
            for (const auto& c : kMainColumns)
                group->*c.field = ChangyongCell(m_gridMain, row, column++);
        }
}

void CDialogChangyong::StoreRelatedRows()
{
    for (long row = 1; row < m_gridRelated.RowGetCount(); ++row)
        if (ZUHE_DATA_CHILD* item = RelatedRecord(row)) {
            // The same order as for the main rows: first compare with the old name and location,
            // then overwrite them.
            DropCodesTypedOver(*item, ChangyongCell(m_gridRelated, row, kRelatedName),
                                        ChangyongCell(m_gridRelated, row, kRelatedLocation));
            long column = kChangyongFirstText;
            for (const auto& c : kRelatedColumns)
                item->*c.field = ChangyongCell(m_gridRelated, row, column++);
        }
}

// Gives null for the heading row, for a row outside the grid, such as the -1 of an empty
// selection, and for a row that carries no record. Callers use this as their range check.
ZUHE_DATA* CDialogChangyong::MainRecord(long row) const
{
    if (row < 1 || row >= m_gridMain.RowGetCount())
        return nullptr;
    return m_gridMain.CellGetItemPtr<ZUHE_DATA>(row, kChangyongTickColumn);
}

ZUHE_DATA_CHILD* CDialogChangyong::RelatedRecord(long row) const
{
    if (row < 1 || row >= m_gridRelated.RowGetCount())
        return nullptr;
    return m_gridRelated.CellGetItemPtr<ZUHE_DATA_CHILD>(row, kChangyongTickColumn);
}

// Row 0 survives RowSetCount(1), so its tick cell can remember the group. ShowRelatedItems sets it
// and ShowGroups clears it; null means that no group is shown below.
ZUHE_DATA* CDialogChangyong::ShownMainItem() const
{
    return m_gridRelated.CellGetItemPtr<ZUHE_DATA>(0, kChangyongTickColumn);
}

long CDialogChangyong::SelectedRow(const CVuRaVO& grid) const
{
    // The -1 stands if the grid reports no selection, and the record lookups then answer null.
    long row = -1, col = -1, endRow = -1, endCol = -1;
    grid.GridGetSelectRange(&row, &col, &endRow, &endCol);
    return row;
}

// An empty text stands for no page; SaveCommonGroups refuses to save with it.
std::string CDialogChangyong::ProjectType() const
{
    return m_pOwnerPage ? m_pOwnerPage->ProjectType() : std::string();
}

// Replaces the records and both grids by the given groups. Unsaved edits not contained in them are
// lost, and the lower grid stays empty until a group is chosen again.
void CDialogChangyong::ShowGroups(const std::vector<CommonGroup>& groups)
{
    m_editorMain->m_bCutPending = false;
    m_editorRelated->m_bCutPending = false;
    // The rows point into the records: they go before the records do.
    m_gridRelated.RowSetCount(1);
    m_gridRelated.CellSetItemPtr<ZUHE_DATA>(0, kChangyongTickColumn, nullptr);
    m_gridMain.RowSetCount(1);
    m_listZuhe.clear();
    // The number is the count so far plus one, so the first group gets 1.
    for (const CommonGroup& group : groups)
        m_listZuhe.push_back(CommonGroupRecord(group, static_cast<int>(m_listZuhe.size()) + 1));
    m_gridMain.GridSetAllowDraw(0);
    for (const auto& group : m_listZuhe) {
        const long row = platform::AppendVuRaVORow(m_gridMain);
        PrepareMainRow(row);
        FillMainRow(row, *group);
        // The row holds a plain pointer while m_listZuhe owns the record; the record's address
        // stays the same when the list grows.
        m_gridMain.CellSetItemPtr(row, kChangyongTickColumn, group.get());
    }
    m_gridMain.GridSetAllowDraw(1);
    m_gridMain.GridRefresh();
    m_gridRelated.GridRefresh();
}

// Stores both grids first, then reads the groups row by row. The order is therefore the one on
// screen, not that of m_listZuhe, and a record whose row was deleted is left out although it still
// exists.
std::vector<CommonGroup> CDialogChangyong::ShownGroups()
{
    StoreMainRows();
    StoreRelatedRows();
    std::vector<CommonGroup> groups;
    for (long row = 1; row < m_gridMain.RowGetCount(); ++row)
        if (const ZUHE_DATA* group = MainRecord(row))
            groups.push_back(CommonGroupValue(*group));
    return groups;
}

// Reads the stored groups afresh and drops unsaved edits. After a failed read both m_read and the
// grid are empty, so the next comparison does not start from older groups.
void CDialogChangyong::LoadCommonGroups()
{
    m_read.clear();
    if (m_pOwnerPage)
        try {
            m_read = m_pOwnerPage->ReadCommonGroups();
        } catch (const std::exception& e) {
            m_read.clear();
            platform::ShowFailure(this, platform::ToWx("常用组数据无法读取"), e);
        }
    ShowGroups(m_read);
}

// Sends the page the difference between the groups last read and those shown. Without a page or a
// project type it returns false and shows no message.
bool CDialogChangyong::SaveCommonGroups()
{
    m_editorMain->m_bCutPending = false;
    if (!m_pOwnerPage || ProjectType().empty())
        return false;
    const std::vector<CommonGroup> shown = ShownGroups();
    // Told of its own save, the dialog finds nothing of its own left to
    // make on what is stored.
    std::vector<CommonGroup> read = std::exchange(m_read, shown);
    if (!m_pOwnerPage->ChangeCommonGroups(ListChangeBetween(read, shown), platform::ToWx("常用组无法保存"), this)) {
        // Nothing was stored, so the old starting point returns and the next save again finds the
        // same edits.
        m_read = std::move(read);
        return false;
    }
    // Numbers the records by their rows, closing gaps: when the second of three groups was
    // deleted, the remaining two become 1 and 2.
    int number = 0;
    for (long row = 1; row < m_gridMain.RowGetCount(); ++row)
        if (ZUHE_DATA* group = MainRecord(row)) {
            ++number;
            group->iCount = group->iShunxu = number;
        }
    return true;
}

// Brings in groups stored elsewhere without losing the edits made here. The change from m_read to
// what is shown is the user's own work, and it is applied to the newly stored groups. When the
// store cannot be read, grid and m_read stay as they are.
void CDialogChangyong::GroupsChanged()
{
    std::vector<CommonGroup> stored;
    try {
        stored = m_pOwnerPage->ReadCommonGroups();
    } catch (const std::exception&) {
        return;   // the saving window reported what went wrong
    }
    const std::vector<CommonGroup> shown = ShownGroups();
    std::vector<CommonGroup> mine = ApplyListChange(stored, ListChangeBetween(m_read, shown));
    // Follows the comparison above, which still needs the old m_read. From here on the difference
    // between the stored groups and the shown ones is what remains unsaved.
    m_read = std::move(stored);
    // Rows that read as before keep their records and the user's place.
    if (mine != shown)
        ShowGroups(mine);
}

// Fills the lower grid with the children of the group in the given row and does nothing when that
// row has no record.
void CDialogChangyong::ShowRelatedItems(long row)
{
    ZUHE_DATA* group = MainRecord(row);
    if (!group)
        return;
    // Keeps the edits of the group shown so far, whose rows are removed next.
    StoreRelatedRows();
    m_editorRelated->m_bCutPending = false;
    m_gridRelated.GridSetAllowDraw(0);
    m_gridRelated.RowSetCount(1);
    m_gridRelated.CellSetItemPtr(0, kChangyongTickColumn, group);
    // Each next item goes on top: the grid reads the list backwards.
    for (const auto& item : group->listChildren) {
        // Each item enters at row 1 and pushes the earlier ones down: a list of a, b, c appears as
        // c, b, a.
        m_gridRelated.RowInsert(0, 1, 1);
        PrepareRelatedRow(1);
        m_gridRelated.RowSetBackColor(1, frame::kPlainLineColour);
        FillRelatedRow(1, *item);
        m_gridRelated.CellSetItemPtr(1, kChangyongTickColumn, item.get());
    }
    m_gridRelated.GridSetAllowDraw(1);
    m_gridRelated.GridRefresh();
}

// Puts the shown group's children into the order of the rows after a row was added or moved. It
// reads from the bottom row up, because the grid shows the list backwards: rows c, b, a give the
// list a, b, c.
void CDialogChangyong::RebuildRelatedList()
{
    ZUHE_DATA* group = ShownMainItem();
    if (!group)
        return;
    // The owning pointers are moved and the records stay where they are, so the pointers in the
    // grid rows remain valid.
    std::vector<std::unique_ptr<ZUHE_DATA_CHILD>> old = std::move(group->listChildren);
    group->listChildren.clear();
    for (long row = m_gridRelated.RowGetCount() - 1; row >= 1; --row) {
        ZUHE_DATA_CHILD* item = RelatedRecord(row);
        const auto it = std::find_if(old.begin(), old.end(), [item](const auto& each) { return each.get() == item; });
        if (it != old.end())
            group->listChildren.push_back(std::move(*it));
    }
    // Records the grid does not show (none, as the grid shows the whole
    // list) keep their place at the end rather than being lost.
    for (auto& rest : old)
        if (rest)
            group->listChildren.push_back(std::move(rest));
}

// Inserts an empty group below the selected row, or at the end without a valid selection. With a
// heading and three rows, no selection gives after = 3 and the new row 4; a selected heading gives
// row 1.
void CDialogChangyong::AddMainItem()
{
    auto group = std::make_unique<ZUHE_DATA>();
    long selected = -1, col = -1;
    const long after = m_gridMain.GridGetSelectedCell(0, &selected, &col) && selected >= 0 &&
                               selected < m_gridMain.RowGetCount()
                           ? selected
                           : m_gridMain.RowGetCount() - 1;
    m_gridMain.RowInsert(after, 1, 1);
    const long row = after + 1;
    m_gridMain.RowSetBackColor(row, frame::kPlainLineColour);
    PrepareMainRow(row);
    m_gridMain.CellSetItemPtr(row, kChangyongTickColumn, group.get());
    // Goes to the end of the list wherever its row stands, which is enough because saving follows
    // the rows. The pointer set above stays good, as the move changes the owner and not the
    // record.
    m_listZuhe.push_back(std::move(group));
    m_editorMain->m_bCutPending = false;
    m_gridMain.GridRefresh();
}

// Needs a group shown below and a selected row above; otherwise it does nothing.
void CDialogChangyong::AddRelatedItem()
{
    ZUHE_DATA* group = ShownMainItem();
    if (!group || SelectedRow(m_gridMain) < 1)
        return;
    StoreRelatedRows();
    long selected = -1, col = -1;
    const long after = m_gridRelated.GridGetSelectedCell(0, &selected, &col) && selected >= 0 &&
                               selected < m_gridRelated.RowGetCount()
                           ? selected
                           : m_gridRelated.RowGetCount() - 1;
    auto item = std::make_unique<ZUHE_DATA_CHILD>();
    // Links the new child to its group, to which the record is handed further down.
    item->pZhuxiang = group;
    m_gridRelated.RowInsert(after, 1, 1);
    const long row = after + 1;
    m_gridRelated.RowSetBackColor(row, frame::kPlainLineColour);
    PrepareRelatedRow(row);
    m_gridRelated.CellSetItemPtr(row, kChangyongTickColumn, item.get());
    group->listChildren.push_back(std::move(item));
    m_editorRelated->m_bCutPending = false;
    // The child was appended to the list, while its row may stand anywhere, so the list is put
    // into row order at once.
    RebuildRelatedList();
    m_gridRelated.GridRefresh();
}

void CDialogChangyong::DeleteTickedMainItems()
{
    // The records stay until the next load: the related grid may show one.
    m_editorMain->DeleteTicked();
    // The rows have shifted, so a cut begun before the deletion is not carried on by a later
    // paste.
    m_editorMain->m_bCutPending = false;
}

void CDialogChangyong::DeleteTickedRelatedItems()
{
    ZUHE_DATA* group = ShownMainItem();
    m_gridRelated.GridSetAllowDraw(0);
    // From the bottom up, so that deleting a row does not shift those still to be looked at.
    for (long row = m_gridRelated.RowGetCount() - 1; row >= 1; --row) {
        if (!m_gridRelated.CellGetChecked(row, kChangyongTickColumn))
            continue;
        // The record is fetched while its row exists and erased after the row is gone, so no row
        // points to a destroyed record. Unlike a deleted main item, it does not wait for the next
        // load.
        ZUHE_DATA_CHILD* item = RelatedRecord(row);
        m_gridRelated.RowDelete(row, 1);
        if (group && item)
            std::erase_if(group->listChildren, [item](const auto& each) { return each.get() == item; });
    }
    m_gridRelated.GridSetAllowDraw(1);
    m_editorRelated->m_bCutPending = false;
    m_gridRelated.GridRefresh();
}

// The editor's keys can change cells without a cell edit ending, so the records are brought level
// after each key it handled. A moved row needs no more than that, as ShownGroups reads the rows in
// order.
void CDialogChangyong::OnMainKeyPress(CVuRaVOEvent& event)
{
    if (m_editorMain->OnKeyPress(event.nChar, event.nFlags))
        StoreMainRows();
}

void CDialogChangyong::OnRelatedKeyPress(CVuRaVOEvent& event)
{
    // Asked before the editor sees the key, since handling the paste may end the pending cut.
    const bool moving = m_editorRelated->m_bCutPending && event.nChar == 'V' &&
                        (event.nFlags & CVuRaVOEvent::kKeyControl);
    if (!m_editorRelated->OnKeyPress(event.nChar, event.nFlags))
        return;
    StoreRelatedRows();
    // A moved row changes the order of the children, which the list has to follow; other keys
    // leave the order alone.
    if (moving)
        RebuildRelatedList();
}

// Stores the cells first, so the page receives the group as it reads on screen, with its related
// items, and then hides the dialog.
void CDialogChangyong::ApplyGroupToPage(long row)
{
    CDataAddPage* page = m_pOwnerPage;
    ZUHE_DATA* group = MainRecord(row);
    if (!page || !group)
        return;
    StoreMainRows();
    StoreRelatedRows();
    page->ApplyCommonGroup(*group);
    Hide();
}

void CDialogChangyong::ApplyPickedMainItem(MINGCHENG* item, GUIGE* size)
{
    const long row = SelectedRow(m_gridMain);
    ZUHE_DATA* group = MainRecord(row);
    if (!item || !group)
        return;
    // Saves typed edits of the grid before the pick overwrites this one record. Storing after
    // TakePick instead would find the old name in the cells, take it for one typed over, and drop
    // the new codes.
    StoreMainRows();
    TakePick(*group, *item, size, item->strZhuGuize);
    group->strXiaoshu = item->strXiaoshu;
    // Cells and record must agree again here, or the next StoreMainRows would undo the pick.
    FillMainRow(row, *group);
    m_gridMain.GridRefresh();
    HidePickerUnlessSizeLeft(*item, size);
}

// Works like the main pick but uses the item's rule for related items and sets no decimals, which
// a related record's columns lack.
void CDialogChangyong::ApplyPickedRelatedItem(MINGCHENG* item, GUIGE* size)
{
    const long row = SelectedRow(m_gridRelated);
    ZUHE_DATA_CHILD* child = RelatedRecord(row);
    if (!item || !child)
        return;
    StoreRelatedRows();
    TakePick(*child, *item, size, item->strXiangGuize);
    FillRelatedRow(row, *child);
    m_gridRelated.GridRefresh();
    HidePickerUnlessSizeLeft(*item, size);
}

void CDialogChangyong::HidePickerUnlessSizeLeft(const MINGCHENG& item, const GUIGE* size)
{
    if (m_pOwnerPage && m_pOwnerPage->m_pPicker && !KeepsPopUp(item, size))
        m_pOwnerPage->m_pPicker->HideAllControls();
}

// Puts a text chosen from a list into the selected cell of the main grid and stores it. A text in
// columns 0 or 1 is refused, as they hold the number and the tick.
void CDialogChangyong::ApplyPickedListValue(const std::string& text)
{
    long row = -1, col = -1, endRow = -1, endCol = -1;
    m_gridMain.GridGetSelectRange(&row, &col, &endRow, &endCol);
    ZUHE_DATA* group = MainRecord(row);
    if (!group || col < kChangyongFirstText)
        return;
    m_gridMain.CellSetValue(row, col, platform::ToWx(text));
    StoreMainRows();
    // After the store, which drops the norm code when the location changed; the code of the size
    // now chosen is then put in. If the page knows no such size for the item, the code stays as
    // the store left it.
    if (m_pOwnerPage)
        if (const GUIGE* size = m_pOwnerPage->FindMainItemSpecRecord(group->strMingcheng, text))
            group->strDingeCode = size->strZengjia;
    m_gridMain.GridRefresh();
}

// The counterpart for the related grid, with the same order: set the cell, store the rows, then
// look up the code.
void CDialogChangyong::ApplyPickedLocation(const std::string& text)
{
    long row = -1, col = -1, endRow = -1, endCol = -1;
    m_gridRelated.GridGetSelectRange(&row, &col, &endRow, &endCol);
    ZUHE_DATA_CHILD* item = RelatedRecord(row);
    if (!item || col < kChangyongFirstText)
        return;
    m_gridRelated.CellSetValue(row, col, platform::ToWx(text));
    StoreRelatedRows();
    if (m_pOwnerPage)
        if (const GUIGE* size = m_pOwnerPage->FindRelatedItemSpecRecord(item->strMingcheng, text))
            item->strDingeCode = size->strZengjia;
    m_gridRelated.GridRefresh();
}

void CDialogChangyong::ApplyPickedCellText(int ownerKind, const std::string& text)
{
    // The same number that OpenPickList passes to the picker as kind: 1 for the main grid, while
    // any other value means the related one.
    const bool main = ownerKind == 1;
    CVuRaVO& grid = main ? m_gridMain : m_gridRelated;
    long row = -1, col = -1, endRow = -1, endCol = -1;
    grid.GridGetSelectRange(&row, &col, &endRow, &endCol);
    if (row < 1 || row >= grid.RowGetCount() || col < kChangyongFirstText)
        return;
    grid.CellSetValue(row, col, platform::ToWx(text));
    if (main)
        StoreMainRows();
    else
        StoreRelatedRows();
    grid.GridRefresh();
}

// Opens the list or tree that fits the clicked column, placed beside the cell in screen
// coordinates. The choice returns later through one of the ApplyPicked methods, which go by the
// grid's selection.
void CDialogChangyong::OpenPickList(bool main, long row, long column)
{
    CDataAddPage* page = m_pOwnerPage;
    CVuRaVO& grid = main ? m_gridMain : m_gridRelated;
    if (!page || !page->Picker() || row < 1 || row >= grid.RowGetCount() || column < kChangyongFirstText)
        return;
    CProGridButton& picker = *page->Picker();
    wxGrid* window = grid.GetWindow();
    if (!window)
        return;
    // The column is recognised by its heading, which serves both grids although their column
    // numbers differ.
    const wxString header = grid.CellGetValue(0, column);
    long l = 0, t = 0, r = 0, b = 0;
    grid.CellGetRect(row, column, &l, &t, &r, &b);
    const wxPoint topLeft = window->ClientToScreen(wxPoint(l, t));
    const wxPoint bottomRight = window->ClientToScreen(wxPoint(r, b));
    l = topLeft.x, t = topLeft.y, r = bottomRight.x, b = bottomRight.y;
    const int kind = main ? 1 : 2;
    // Below the cell for the main items, above it for the related ones.
    auto top = [&](long height) { return main ? b + 2 : t - height; };
    auto showList = [&](int listId, int code, const std::vector<std::string>& texts, int emptyHeight, bool right) {
        wxListBox* list = picker.List(listId);
        if (!list)
            return;
        int width = static_cast<int>(r - l);
        // Rule and location lists are refilled even with no texts, so entries of another row do
        // not linger. The unit and decimals lists come with no texts and keep the entries they
        // have.
        if (!texts.empty() || listId == CProGridButton::IDC_LIST_MAIN_RULE ||
            listId == CProGridButton::IDC_LIST_RELATED_RULE || listId == CProGridButton::IDC_LIST_MAIN_LOCATION ||
            listId == CProGridButton::IDC_LIST_RELATED_LOCATION) {
            list->Clear();
            for (const std::string& text : texts) {
                list->Append(platform::ToWx(text));
                width = std::max(width, list->GetTextExtent(platform::ToWx(text)).x + 2);
            }
        }
        // At least the cell's width: a cell 80 wide with a longest text of 117 gives 119, then
        // 121. Right-aligned lists begin at r - width and so end at the cell's right edge.
        width += 2;
        const int height = picker.ListHeight(list, emptyHeight);
        picker.PopUp(kind, code, list, wxRect(right ? r - width : l, top(height), width, height));
    };
    // The sizes of the row's item: the template's first item of that name,
    // or the project's added items of that name.
    auto sizesOf = [&](const std::string& name) {
        std::vector<std::string> texts;
        // With this setting the search stops at the first category that has the item, and empty
        // size texts are kept. Otherwise the sizes of every added entry with that name are
        // gathered and empty ones left out.
        if (Program().AppSettings.m_setXiala.iZhuMoban == 1) {
            if (FENLEI* type = page->TemplateProjectType())
                for (const auto& category : type->listLeibie)
                    if (const MINGCHENG* item = FindTemplateItem(category.get(), name)) {
                        for (const auto& size : item->listGuige)
                            texts.push_back(size->strGuige);
                        return texts;
                    }
            return texts;
        }
        // The page prepares its tree before its list of added items is read below.
        if (main)
            page->PrepareMainItemTree();
        else
            page->PrepareRelatedItemTree();
        for (const auto& entry : main ? page->m_listAddedMain : page->m_listAddedRelated)
            if (entry->strName == name)
                for (const auto& size : entry->listGuige)
                    if (!size->strGuige.empty())
                        texts.push_back(size->strGuige);
        return texts;
    };
    auto rules = [&](const char* use) {
        std::vector<std::string> texts;
        // A failed read is reported and gives no rules; the list then opens empty instead of
        // showing those of an earlier call.
        try {
            if (Program().m_dbSet)
                texts = relateditems::ReadRules(*Program().m_dbSet, ProjectType(), use);
        } catch (const std::exception& e) {
            platform::ShowFailure(this, platform::ToWx("计算规则无法读取"), e);
        }
        return texts;
    };
    const std::string name = ChangyongCell(grid, row, main ? kMainName : kRelatedName);
    if (header == platform::ToWx("项目名称")) {
        const int treeId = main ? CProGridButton::IDC_TREE_MAIN : CProGridButton::IDC_TREE_RELATED;
        if (main)
            page->PrepareMainItemTree();
        else
            page->PrepareRelatedItemTree();
        // The tree is 202 wide and starts 200 left of the cell's right edge, so it ends 2 beyond
        // it; the two wider trees below are placed in the same way.
        picker.PopUp(kind, main ? 4 : 0, picker.Tree(treeId), wxRect(r - 200, top(400), 202, 400));
    } else if (header == platform::ToWx("项目位置")) {
        showList(main ? CProGridButton::IDC_LIST_MAIN_LOCATION : CProGridButton::IDC_LIST_RELATED_LOCATION,
                 main ? 6 : 1, sizesOf(name), 200, true);
    } else if (header == platform::ToWx("计算规则")) {
        showList(main ? CProGridButton::IDC_LIST_MAIN_RULE : CProGridButton::IDC_LIST_RELATED_RULE, main ? 5 : 2,
                 rules(main ? "主项" : "相关项"), 130, true);
    } else if (header == platform::ToWx("单位")) {
        showList(CProGridButton::IDC_LIST_UNIT, 3, {}, 135, false);
    } else if (header == platform::ToWx("小数点") && main) {
        // Asks for the main grid as well, since the related grid has no decimals column.
        showList(CProGridButton::IDC_LIST_DECIMALS, 7, {}, 135, false);
    } else if (header == platform::ToWx("增量")) {
        page->m_bIncrementTreeStale = 1;
        page->FillIncrementTree();
        picker.PopUp(kind, 17, picker.Tree(CProGridButton::IDC_TREE_INCREMENT), wxRect(r - 500, top(400), 502, 400));
    } else if (header == platform::ToWx("扣减")) {
        wxTreeCtrl* tree = picker.Tree(CProGridButton::IDC_TREE_DEDUCTION);
        if (main) {
            // The bill library to look codes up in; the page refills its
            // deduction tree before it shows it next.
            tree->DeleteAllItems();
            FillBillLibraryTree(*tree, Program().m_listFenlei,
                                [](MINGCHENG& item) { return new PickerNode(3, &item); });
        } else {
            page->m_bDeductionTreeStale = 1;
            page->FillDeductionTree();
        }
        // Set after both branches: for a main item the tree now holds the bill library instead of
        // deductions, and for a related one the next use is to fill it anew.
        page->m_bDeductionTreeStale = 1;
        picker.PopUp(kind, 18, tree, wxRect(r - 350, top(400), 352, 400));
    }
}
