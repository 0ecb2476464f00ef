// The data table's mouse: the context menu and its commands, double, left
// and right clicks, the column widths, the editable switch, linking the
// current measurement or the page's ticked related items to rows, the
// status-bar sum of quantity cells, and row colours.
#include "drawing/panes/OutputWnd.h"
#include "ui/AppFrame.h"
#include "settings/store/ProgramState.h"
#include "ui/CommandIds.h"
#include "ui/ToolBarButtons.h"
#include "settings/store/SettingsDatabase.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/JisuanshiShow.h"
#include "drawing/UndoReplay.h"
#include "drawing/VeltranoView.h"
#include "calc/UnitSums.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "settings/DialogVtSet.h"
#include "ui/GridLineColours.h"

#include <wx/aui/auibar.h>
#include <wx/grid.h>
#include <wx/menu.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Commands handled elsewhere: shown, but disabled until their handlers are built (MarkBuilt).
constexpr int kDataTableMouseLater[] = {cmd::ID_TABLE_FILTER_MENU, cmd::ID_TABLE_SETTINGS_MENU};

// The static is built on the first call and handed out by reference, so SetMenuPresenter writes
// the same object that OnGridRClickUp reads. It starts empty, which means the menu pops up in the
// ordinary way.
COutputWnd::MenuPresenter& DataTableMousePresenter()
{
    static COutputWnd::MenuPresenter presenter;
    return presenter;
}

// The Set_Row width of a column header.
struct DataTableMouseWidth {
    // Compared byte for byte, as UTF-8, with the text in grid row 0. A header reworded in the grid
    // but not here would stop having its width stored.
    const char* header;
    // A pointer to member, so StoreColumnWidths can write the matching width through one loop
    // instead of a branch for each column.
    int SetRow::*field;
};
// The pairs decide which width belongs to which column; the field names are no guide to the
// headers. Columns that are not listed, such as 关联 or (原)小计, do not have their widths stored.
constexpr DataTableMouseWidth kDataTableMouseWidths[] = {
    {"增量", &SetRow::iDinge},   {"扣减", &SetRow::iQingdan},     {"楼层", &SetRow::iFenbu},
    {"房号", &SetRow::iBuwei},   {"系统", &SetRow::iXitong},      {"支路", &SetRow::iZhilu},
    {"用途", &SetRow::iYongtu},  {"项目特征", &SetRow::iTezheng}, {"项目名称", &SetRow::iMingcheng},
    {"项目位置", &SetRow::iGuige}, {"单位", &SetRow::iDanwei},    {"厚度(m)", &SetRow::iH},
    {"D值", &SetRow::iD},        {"小数点", &SetRow::iDian},      {"计算规则", &SetRow::iGuize},
    {"计算式", &SetRow::iGong},  {"小计", &SetRow::iXiaoji},      {"倍数", &SetRow::iBeishu},
    {"合计", &SetRow::iHeji},
};

// Whether the element has what the rule measures; a rule that is none of
// the five takes every element.
bool DataTableMouseQualifies(const std::string& rule, const CCeliangLine& e)
{
    // Each of the five rules needs strX; the rest of the test depends on the quantity. With strX
    // and strL filled but strW empty, an element passes 长度 and fails 长度*高度.
    if (rule == "长度")
        return !e.strX.empty() && !e.strL.empty();
    if (rule == "面积")
        return !e.strX.empty() && !e.strS.empty();
    if (rule == "长度*高度")
        return !e.strX.empty() && !e.strL.empty() && !e.strW.empty();
    if (rule == "体积")
        return !e.strX.empty() && !e.strS.empty() && !e.strW.empty();
    if (rule == "个数")
        return !e.strX.empty();
    return true;
}

}  // namespace

// Installs a replacement for the popup and returns the previous one, so that a caller can put it
// back later. Passing an empty presenter brings PopupMenu back.
COutputWnd::MenuPresenter COutputWnd::SetMenuPresenter(MenuPresenter presenter)
{
    MenuPresenter previous = std::move(DataTableMousePresenter());
    DataTableMousePresenter() = std::move(presenter);
    return previous;
}

void COutputWnd::BindRowsAndMouse()
{
    Bind(EVT_VURAVO_RCLICK_UP, &COutputWnd::OnGridRClickUp, this, kGridId);
    Bind(EVT_VURAVO_LCLICK_UP, &COutputWnd::OnGridLClickUp, this, kGridId);
    Bind(EVT_VURAVO_DBLCLICK, &COutputWnd::OnGridDblClick, this, kGridId);
    Bind(EVT_VURAVO_COLUMN_RESIZE, &COutputWnd::OnGridColumnResize, this, kGridId);
    // These ids are the plain commands. The context menu's own delete and edit items arrive under
    // aliases and reach the same methods through OnContextCommand.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnAddDataRows(); }, cmd::ID_TABLE_ADD_ROWS);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnDeleteTickedRows(); }, cmd::ID_TABLE_DELETE_TICKED);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnDeleteSelectedRows(); }, cmd::ID_TABLE_DELETE_SELECTED);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ToggleEditable(); }, cmd::ID_TABLE_EDITABLE);
    // The settings item is also in kDataTableMouseLater, but being marked here its update handler
    // enables it. The filter item is not marked here and stays disabled until MarkBuilt is called
    // for it.
    for (const int id : {cmd::ID_TABLE_ADD_ROWS, cmd::ID_TABLE_DELETE_TICKED, cmd::ID_TABLE_DELETE_SELECTED,
                         cmd::ID_TABLE_EDITABLE, cmd::ID_TABLE_SETTINGS_MENU})
        MarkBuilt(id);
    // The context menu's items carry their menu aliases.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { OnContextCommand(cmd::CommandOfMenuId(event.GetId())); },
         cmd::MenuId(cmd::ID_TABLE_GROUP_SELECT_MENU), cmd::MenuId(cmd::ID_TABLE_DELETE_MENU));
    // 按添加顺序显示 is no toolbar button; the menu reaches the table's own command.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        // A fresh event with the plain command id goes through this window's handlers, as if the
        // command had been given directly. The alias alone would not match a handler bound to the
        // plain id.
        wxCommandEvent forward(wxEVT_MENU, cmd::ID_TABLE_ADDED_ORDER);
        forward.SetEventObject(this);
        GetEventHandler()->ProcessEvent(forward);
    }, cmd::MenuId(cmd::ID_TABLE_ADDED_ORDER));
    // The command is captured by value because the handler runs long after the loop variable is
    // gone.
    for (const int command : kDataTableMouseLater)
        Bind(wxEVT_UPDATE_UI, [this, command](wxUpdateUIEvent& event) { event.Enable(IsBuilt(command)); },
             cmd::MenuId(command));
    if (AppFrame* mainFrame = GetAppFrame(); mainFrame && m_grid.GetWindow())
        mainFrame->AllowRightButtonIn(m_grid.GetWindow());
}

void COutputWnd::ShowFormulaOfLine(long line)
{
    CVeltranoView* view = View();
    auto* frame = FrameOfPane(this);
    const RowData* row = RowOfLine(line);
    if (!row || !view || !view->m_pProject || !frame || !frame->m_wndJisuanshi || !view->m_wndCad ||
        !view->m_wndCad->Dissect())
        return;
    // The formula text is built from the element map, so the data lock is held until the function
    // returns.
    const auto lock = view->m_wndCad->LockData();
    frame->m_wndJisuanshi->BuildFormulaText(*view->m_pProject, view->m_wndCad->Dissect()->m_mapCeliang, *row);
}

void COutputWnd::OnGridRClickUp(CVuRaVOEvent& event)
{
    // Other handlers of the grid's mouse (editing, ticks) hear the event too.
    event.Skip();
    const long r = event.nRow;
    CVeltranoView* view = View();
    COrdaline* cad = view ? view->m_wndCad : nullptr;
    auto* frame = FrameOfPane(this);
    CPropertiesWnd* page = frame ? frame->m_wndAddPage : nullptr;
    // Stored before the menu opens, so that a command chosen from it finds the cell of this click
    // and not of an earlier one.
    m_iRClickRow = r;
    m_iRClickColumn = event.nCol;

    // Items are entered under their menu alias, which the handler turns back with CommandOfMenuId.
    // Append has to come before Enable, which looks the item up by its id.
    const auto item = [](wxMenu& menu, int command, const char* text, bool enabled) {
        menu.Append(cmd::MenuId(command), wxString::FromUTF8(text));
        menu.Enable(cmd::MenuId(command), enabled);
    };
    const bool onRow = r > 0;
    const bool current = cad && cad->HoldsCurrentElements();
    const bool pageTicked = page && !page->TickedRelatedItems().empty();
    bool tableTicked = false;
    for (long line = 1; line < m_grid.RowGetCount() && !tableTicked; ++line)
        tableTicked = RowOfLine(line) && m_grid.CellGetChecked(line, 1) == 1;
    const RowData* row = RowOfLine(r);
    const bool review = view && view->m_pProject && view->m_pProject->iShenji == 1;

    wxMenu menu;
    if (onRow) {
        item(menu, cmd::ID_TABLE_GROUP_SELECT_MENU, "标记本组关联的图元", true);
        item(menu, cmd::ID_TABLE_GROUP_SHOW_MENU, "只显示本组关联的图元", true);
        menu.AppendSeparator();
    }
    // The label names the state a click leads to, not the present one: while m_iEditable is 1 it
    // offers 不可编辑.
    item(menu, cmd::ID_TABLE_EDITABLE_MENU, m_iEditable == 1 ? "不可编辑" : "编辑状态", true);
    item(menu, cmd::ID_TABLE_REFRESH_MENU, "刷新", true);
    item(menu, cmd::ID_TABLE_ADDED_ORDER, "按添加顺序显示", true);
    item(menu, cmd::ID_TABLE_FILTER_MENU, "过滤", true);
    menu.AppendSeparator();
    item(menu, cmd::ID_TABLE_MODIFY_MENU, "修改", onRow);
    item(menu, cmd::ID_TABLE_DELETE_MENU, "删除", onRow);
    // In review mode iDelFlag is 0 for a live row, 1 for one flagged as deleted and 2 for one the
    // review added. Just the flagged kind can be restored, so the item is left out for the others.
    if (review && row && row->iDelFlag == 1)
        item(menu, cmd::ID_TABLE_UNDELETE_MENU, "取消删除", onRow);
    item(menu, cmd::ID_TABLE_EXTRACT_MENU, "提取", onRow);
    item(menu, cmd::ID_TABLE_LINK_CURRENT, "当前测量图元添加到本组 快捷键：双击关联单元格", current && onRow);
    // Enabled by the page's ticks alone, even when the click missed the rows.
    // AddTickedRelatedItemsToRow looks up the selected row itself and returns without a change if
    // there is none.
    item(menu, cmd::ID_TABLE_RELATED_TO_GROUP, "添加页上勾选的相关项添加到本组", pageTicked);
    item(menu, cmd::ID_TABLE_RELATED_TO_TICKED, "添加页上勾选的相关项添加到勾选组", pageTicked && tableTicked);
    menu.AppendSeparator();
    item(menu, cmd::ID_TABLE_SETTINGS_MENU, "表格设置", true);
    // The commands whose windows are not there yet answer their update events.
    menu.UpdateUI(this);

    // The mouse position comes in screen coordinates, while the menu is placed in the client
    // coordinates of this pane.
    const wxPoint point = ScreenToClient(wxGetMousePosition());
    // The menu lives on this function's stack, so a presenter may use it during the call but must
    // not keep the reference.
    if (DataTableMousePresenter())
        DataTableMousePresenter()(*this, menu, point);
    else
        PopupMenu(&menu, point);
    // The line number is passed rather than the row found above: a command from the menu may have
    // laid the table out anew, and ShowFormulaOfLine looks the row up again.
    if (onRow)
        ShowFormulaOfLine(r);
}

// Expects the plain command, already turned back from its menu alias. An unknown command changes
// nothing but still repaints the pane.
void COutputWnd::OnContextCommand(int command)
{
    switch (command) {
    case cmd::ID_TABLE_GROUP_SELECT_MENU:
    case cmd::ID_TABLE_GROUP_SHOW_MENU: {
        // The group's elements, as the toolbar's commands select or show them.
        wxCommandEvent forward(wxEVT_MENU, command == cmd::ID_TABLE_GROUP_SELECT_MENU
                                               ? cmd::ID_TABLE_GROUP_SELECT
                                               : cmd::ID_TABLE_GROUP_SHOW);
        forward.SetEventObject(this);
        GetEventHandler()->ProcessEvent(forward);
        break;
    }
    case cmd::ID_TABLE_FILTER_MENU:
        OnFilterCommand();
        break;
    case cmd::ID_TABLE_REFRESH_MENU:
        OnRefresh();
        break;
    case cmd::ID_TABLE_MODIFY_MENU:
        OnModifySelectedRow();
        break;
    case cmd::ID_TABLE_EXTRACT_MENU:
        OnExtract();
        break;
    case cmd::ID_TABLE_EDITABLE_MENU:
        ToggleEditable();
        break;
    case cmd::ID_TABLE_LINK_CURRENT: {
        CVeltranoView* view = View();
        // AddCurrentElementToRow does not test AddBlocked itself, so both of its callers here,
        // this one and the double click, test it first.
        if (view && view->m_wndCad && view->m_wndCad->AddBlocked() == 0)
            AddCurrentElementToRow();
        break;
    }
    case cmd::ID_TABLE_RELATED_TO_GROUP:
        AddTickedRelatedItemsToRow();
        break;
    case cmd::ID_TABLE_RELATED_TO_TICKED:
        AddTickedRelatedItemsToTickedGroups();
        break;
    case cmd::ID_TABLE_UNDELETE_MENU:
        RestoreRelatedRow();
        break;
    case cmd::ID_TABLE_DELETE_MENU:
        OnDeleteSelectedRows();
        break;
    case cmd::ID_TABLE_SETTINGS_MENU:
        OpenTableSettings();
        break;
    default:
        break;
    }
    Refresh(false);
}

void COutputWnd::ToggleEditable()
{
    // The two flags run opposite ways: m_iEditable 1 means read-only 0. Going from 0 to 1 opens
    // the grid for typing, and going back closes it.
    m_iEditable = m_iEditable == 0 ? 1 : 0;
    m_grid.GridSetReadOnly(m_iEditable == 1 ? 0 : 1);
    if (m_pToolBar->FindTool(cmd::ID_TABLE_EDITABLE)) {
        // The button is set to the state and not flipped, because the change can come from the
        // button, which has moved already, or from the context menu, which leaves it alone.
        m_pToolBar->ToggleTool(cmd::ID_TABLE_EDITABLE, m_iEditable == 1);
        m_pToolBar->Refresh(true);
    }
}

void COutputWnd::AddTickedRelatedItemsToRow()
{
    auto* frame = FrameOfPane(this);
    RowData* row = RowOfLine(SelectedLine());
    if (!row || !frame || !frame->m_wndAddPage)
        return;
    // A line may show a related row, so the items go to the main row of its group. The array of
    // one lets this use the same call as the several ticked groups.
    RowData* const main[] = {&row->MainRow()};
    // Laid out anew: the ticks go, and the group's line is selected at the top.
    if (frame->m_wndAddPage->AddRelatedItemRows(main))
        RebuildDataTable(main[0]);
}

void COutputWnd::AddTickedRelatedItemsToTickedGroups()
{
    auto* frame = FrameOfPane(this);
    if (!frame || !frame->m_wndAddPage)
        return;
    // Keyed by iCount, so a group with several ticked lines is taken once. Ticks on main row 7, on
    // a related row of 7 and on main row 3 give the groups 3 and 7, in number order and not in
    // grid order.
    std::map<int, RowData*> mains;
    for (long line = 1; line < m_grid.RowGetCount(); ++line)
        if (RowData* row = RowOfLine(line); row && m_grid.CellGetChecked(line, 1) == 1) {
            RowData* main = &row->MainRow();
            mains.emplace(main->iCount, main);
        }
    std::vector<RowData*> groups;
    for (const auto& [id, main] : mains)
        groups.push_back(main);
    // Laid out anew: the ticks that chose the groups go.
    if (frame->m_wndAddPage->AddRelatedItemRows(groups))
        RebuildDataTable(nullptr);
}

void COutputWnd::AddCurrentElementToRow()
{
    CVeltranoView* view = View();
    COrdaline* cad = view ? view->m_wndCad : nullptr;
    DissectCadFile* plan = cad ? cad->Dissect() : nullptr;
    if (!plan || !view->m_pProject || !view->m_pDrawing)
        return;
    const long line = SelectedLine();
    if (line < 0) {
        platform::Inform(wxString::FromUTF8("请选中要查找的数据行！"), this);
        return;
    }
    // The lock is released before each message box, which runs its own event loop while open, and
    // again before the step is made.
    auto lock = cad->LockData();
    if (!cad->HoldsCurrentElements()) {
        lock.unlock();
        platform::Inform(wxString::FromUTF8("没有当前测量图元！"), this);
        return;
    }
    lock.unlock();
    RowData* row = RowOfLine(line);
    if (!row)
        return;
    RowData& main = row->MainRow();
    // The flag of the main row counts, whichever line of the group is selected, because the
    // elements are linked to the main row.
    if (view->m_pProject->iShenji == 1 && main.iDelFlag == 1) {
        platform::Inform(wxString::FromUTF8("本行数据是被删除的数据，不允许添加图元！"), this);
        return;
    }
    lock.lock();
    // A list of its own, so that the elements to link are still known when the redo lets the
    // current selection go.
    std::vector<CCeliangLine*> elements;
    for (CCeliangLine* e : cad->CurrentElements())
        elements.push_back(e);
    // The first element stands for the whole group, for its kind and for its colour. It stays null
    // for a group without elements, which then accepts either kind.
    const CCeliangLine* first = nullptr;
    if (!main.listCL.empty()) {
        const auto it = plan->m_mapCeliang.find(main.listCL.front());
        if (it == plan->m_mapCeliang.end()) {
            lock.unlock();
            platform::Inform(wxString::FromUTF8("没有找到测量图元，无法添加！"), this);
            return;
        }
        first = it->second;
        // Just counted against not counted is compared. A length element is refused by a group of
        // count elements, while a length and an area element count as alike here, since neither is
        // kCount.
        if ((first->iFlag == element_kind::kCount) != (elements.front()->iFlag == element_kind::kCount)) {
            lock.unlock();
            platform::Inform(wxString::FromUTF8("测量图元属性不同，无法添加！"), this);
            return;
        }
    }
    // In review the linked elements turn yellow (255, 255, 0). Otherwise they take the colour of
    // the group's first element, so a red group stays red, and an empty group takes the control's
    // current colour.
    CeliangColor colour{};
    if (view->m_pProject->iShenji == 1)
        colour = CeliangColor{255, 255, 0};
    else if (first)
        colour = first->color;
    else {
        const CAD_COLOR now = cad->CurrentColour();
        colour = CeliangColor{now.red, now.green, now.blue};
    }
    lock.unlock();

    // The step's redo lets the selection go and links, stores and shows the
    // elements: the first doing and every redo are one piece of code.
    std::unique_ptr<CBu> step = view->NewUndoStep();
    step->m_iKind = undo_kind::kAdd;
    step->m_payload = UndoAddPayload::Linking(add_variant::kLinkCurrent, &main, std::move(elements), colour);
    view->MakeStep(std::move(step), wxString::FromUTF8("测量图元没有添加到数据行，数据没有改变。"));
}

void COutputWnd::OnGridDblClick(CVuRaVOEvent& event)
{
    event.Skip();
    const long r = event.nRow;
    const long k = event.nCol;
    // In edit state a cell the user may type into opens for editing, as F2
    // opens it. Number, tick, mark and link are never typed into, and a
    // read-only table has no such cell: their double clicks keep the
    // meanings below.
    if (m_grid.CellStartEdit(r, k))
        return;
    CVeltranoView* view = View();
    COrdaline* cad = view ? view->m_wndCad : nullptr;
    DissectCadFile* plan = cad ? cad->Dissect() : nullptr;
    if (!plan || !view->m_pProject)
        return;
    const bool current = cad->HoldsCurrentElements();
    // The link column is found by its header text, after k is known not to be negative. Without
    // current elements the test fails, and the double click goes on to the meanings below.
    if (k >= 0 && m_grid.CellGetValue(0, k) == wxString::FromUTF8("关联") && current) {
        if (r > 0 && cad->AddBlocked() == 0) {
            // AddCurrentElementToRow works on the selected line, not on the event's, so the
            // clicked row has to be selected first.
            m_grid.GridSelectRow(r);
            AddCurrentElementToRow();
        }
        return;
    }
    // In edit state just columns 0 to 3 keep a double-click meaning; a read-only table keeps it
    // for the whole line.
    if (m_iEditable == 1) {
        if (k < 0 || k > 3)
            return;
        if (r == -1) {
            platform::Inform(wxString::FromUTF8("请选中要查找的数据行！"), this);
            return;
        }
    }
    RowData* row = r > 0 ? RowOfLine(r) : nullptr;
    if (!row)
        return;
    if (k == 2) {
        // Any value other than "1", an empty one included, counts as unmarked and becomes "1".
        const std::string flag = row->strFlag == "1" ? "0" : "1";
        if (!view->Commit([row, &flag](ReplayContext& ctx) { ctx.SetRowFlag(*row, flag); },
                          wxString::FromUTF8("数据行的标记没有保存。"), this))
            return;
        // The mark is drawn from the row after the commit has succeeded, so a failed store leaves
        // the cell as it was.
        m_grid.CellSetValue(r, 2, row->strFlag == "1" ? wxString::FromUTF8("√") : wxString());
        m_grid.CellSetAlign(r, 2, 5);
        m_grid.GridRefresh();
        return;
    }
    // The group's elements that have what its rule measures become the
    // selection, made by the step's redo as every redo makes it again.
    const std::string rule = row->strXGongshi.empty() ? std::string("面积") : row->strXGongshi;
    // The rule comes from the clicked row but the elements from its main row. Double-clicking a
    // related row with the rule 长度 thus selects those of the group's elements that have a length.
    const RowData& main = row->MainRow();
    auto payload = std::make_unique<UndoCurrentPayload>();
    {
        // The block ends the lock before the drawing event, the step and the message box. The
        // selection and picked entities of this moment are kept so that an undo can bring them
        // back.
        const auto lock = cad->LockData();
        payload->selectedBefore = cad->SelectedElements();
        payload->pickedBefore = UndoEntitiesOf(cad->PickedEntities());
        for (int number : main.listCL)
            if (const auto it = plan->m_mapCeliang.find(number);
                it != plan->m_mapCeliang.end() && DataTableMouseQualifies(rule, *it->second))
                payload->selected.push_back(it->second);
    }
    // The attribute box goes with the selection it showed.
    view->OnDrawingEvent(151, 0);
    // Noted now because the payload is moved into the step below and cannot be asked afterwards.
    const bool found = !payload->selected.empty();
    // With nothing found, a step is still made if there was a selection to let go. If there was
    // none either, the history gets no empty entry.
    if (found || !payload->selectedBefore.empty() || !payload->pickedBefore.empty()) {
        std::unique_ptr<CBu> step = view->NewUndoStep();
        step->m_iKind = undo_kind::kCurrent;
        step->m_payload = std::move(payload);
        if (!view->MakeStep(std::move(step), wxString::FromUTF8("图元没有选中，选择没有改变。")))
            return;
    }
    if (found) {
        auto* frame = FrameOfPane(this);
        const float pageWidth =
            frame && frame->m_wndAddPage ? static_cast<float>(frame->m_wndAddPage->GetClientSize().x) : 0.0f;
        cad->ShowFanwei(pageWidth, static_cast<float>(GetClientSize().y));
        cad->Refresh(false);
    } else {
        platform::Inform(wxString::FromUTF8("没有图元与这行数据相关连！"), this);
    }
}

void COutputWnd::StoreColumnWidths()
{
    ProgramState& app = Program();
    // A working copy of the stored widths: a column that is hidden or has no entry in the table
    // keeps its old value.
    SetRow widths = app.AppSettings.m_setRow;
    for (long column = 0; column < m_grid.ColumnGetCount(); ++column) {
        const std::string header = platform::ToUtf8(m_grid.CellGetValue(0, column));
        for (const DataTableMouseWidth& entry : kDataTableMouseWidths)
            if (header == entry.header)
                widths.*entry.field = static_cast<int>(m_grid.ColumnGetWidth(column));
    }
    // Without a settings database the widths read above are dropped.
    if (!app.m_dbSet)
        return;
    try {
        StoreRowWidths(*app.m_dbSet, app.AppSettings, widths);
    } catch (const std::exception& e) {
        platform::ShowFailure(this, wxString::FromUTF8("数据表的列宽没有保存。"), e);
    }
}

void COutputWnd::ShowSelectedSum()
{
    const long count = m_grid.GridGetSelectedCount();
    if (count <= 0)
        return;
    long column = -1;
    std::vector<long> lines;
    for (long i = 0; i < count; ++i) {
        long line = -1, at = -1;
        if (!m_grid.GridGetSelectedCell(i, &line, &at))
            continue;
        // A selection across two columns has no single sum. The function then leaves the status
        // bar as it stands, so an earlier sum is not cleared.
        if (column >= 0 && at != column)
            return;
        column = at;
        lines.push_back(line);
    }
    if (column < 0)
        return;
    const wxString header = m_grid.CellGetValue(0, column);
    if (header != wxString::FromUTF8("小计") && header != wxString::FromUTF8("合计") &&
        header != wxString::FromUTF8("(原)小计") && header != wxString::FromUTF8("(原)合计"))
        return;
    // The lines hold rows of every unit: metres and square metres are
    // summed apart. A line's unit is its row's (the 单位 column may be hidden).
    calc::UnitSums sums;
    // Cells of 2 m, 3 m and 4 m² give 5 and 4 as separate sums. An empty cell, or one that does
    // not begin with a number, adds 0, since strtod finds nothing to convert.
    for (long line : lines) {
        const RowData* row = RowOfLine(line);
        sums.Add(row ? row->strDanwei : std::string(),
                 std::strtod(platform::ToUtf8(m_grid.CellGetValue(line, column)).c_str(), nullptr));
    }
    if (AppFrame* mainFrame = GetAppFrame())
        mainFrame->SetStatusPaneText(wxString::FromUTF8("选中单元格合计：") + platform::ToWx(sums.Text()), this);
}

void COutputWnd::OnGridLClickUp(CVuRaVOEvent& event)
{
    event.Skip();
    const long r = event.nRow;
    // The grid flipped the tick itself; a read-only table shows it on the whole line.
    if (m_iEditable != 1 && r >= 1 && event.nCol == 1 && RowOfLine(r)) {
        m_grid.RowSetBackColor(r,
                               m_grid.CellGetChecked(r, 1) == 1 ? frame::kTickedLineColour : frame::kPlainLineColour);
        m_grid.GridRefresh();
    }
    // The resize event just raises the flag, and the widths are stored when the button comes up. A
    // drag that sends many resize events so costs one store.
    if (m_iColumnsResized == 1)
        StoreColumnWidths();
    // Cleared even after a failed store, so that the failure is not reported again on each later
    // click.
    m_iColumnsResized = 0;
    if (r >= 1)
        ShowFormulaOfLine(r);
    ShowSelectedSum();
}

void COutputWnd::OnGridColumnResize(CVuRaVOEvent& event)
{
    m_iColumnsResized = 1;
    event.Skip();
}

void COutputWnd::StoreSelectedRowColour(int colour)
{
    CVeltranoView* view = View();
    if (!view || !view->m_pProject)
        return;
    const std::vector<RowData*> rows = SelectedRows();
    if (rows.empty())
        return;
    // A row's colour is no change the history takes back: no step.
    if (!view->Commit(
            [&rows, colour](ReplayContext& ctx) {
                for (RowData* row : rows)
                    ctx.SetRowColumn(*row, "iRowColor", std::to_string(colour));
            },
            wxString::FromUTF8("数据行的颜色没有保存。"), this))
        return;
    // The new colours hide the lines marked for a move: no paste moves them.
    m_iCutPending = 0;
    // The lines take their rows' colours, or their band where a row has none.
    RenumberRows(1);
    m_grid.GridRefresh();
}

// Packs red into the lowest byte, then green, then blue: red 255, green 128 and blue 0 give 255 +
// 32768 = 33023. Black packs to 0, the value ClearSelectedRowColour stores.
void COutputWnd::SetSelectedRowColour()
{
    const CMFCToolBarMenuColorButton& button = RowColourButton();
    // Black is no colour of the row's own.
    StoreSelectedRowColour(button.red | (button.green << 8) | (button.blue << 16));
}

void COutputWnd::ClearSelectedRowColour()
{
    StoreSelectedRowColour(0);
}

// ---- 表格设置 -------------------------------------------------------------------

void COutputWnd::OpenTableSettings()
{
    // The frame is the settings window's parent when there is one, otherwise this pane. The cast
    // gives both branches of the conditional the same pointer type.
    auto* frame = FrameOfPane(this);
    OpenSettingsWindow(frame ? static_cast<wxWindow*>(frame) : this, frame, 1, 1);
    Refresh(false);
}

void COutputWnd::ResetColumns()
{
    // Every cell goes; SetupColumns lays out the header row and refills.
    m_grid.GridDeleteAllCells();
    m_grid.RowResetFixed();
    SetupColumns();
}
