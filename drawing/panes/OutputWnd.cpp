#include "drawing/panes/OutputWnd.h"
#include "settings/store/ProgramState.h"
#include "ui/CommandIds.h"
#include "ui/DeferredPaintToolBar.h"
#include "ui/GridLineColours.h"
#include "ui/MainToolBar.h"
#include "ui/MenuResources.h"
#include "ui/ToolBarButtons.h"
#include "settings/store/SettingsDatabase.h"
#include "calc/Formula.h"
#include "drawing/ChildFrame.h"
#include "drawing/JisuanshiShow.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/UndoReplay.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <unordered_set>
#include <vector>

namespace {

// The toolbar's boxes.
constexpr int kRowsToAddBox = 37424;
constexpr int kFindRangeBox = 37441;
constexpr int kFindRuleBox = 37445;
constexpr int kFindTextBox = 37439;

// Toolbar 320 left to right: command (0: separator), text, image.
struct OutputTool {
    // The id is used as tool id, command and switch case at once, so it must be unique in the
    // table, apart from the 0 of separators.
    int id;
    const char* text;
    wxArtID art;
    const char* tip = nullptr;   // the tooltip and status text, when more than the text
};
// The order here is the order on the toolbar and also in the overflow menu, since CreateToolBar
// and ShowToolBarOverflow both walk this table. The boxes have no image because a control is put
// in their place.
const OutputTool kOutputTools[] = {
    {cmd::ID_TABLE_REFRESH, "刷新", wxART_REFRESH},
    {cmd::ID_TABLE_TICK_ALL, "勾选所有数据行", wxART_TICK_MARK},
    {cmd::ID_TABLE_INVERT_TICKS, "反向勾选", wxART_GO_UP},
    {cmd::ID_TABLE_UNTICK_ALL, "取消勾选", wxART_CROSS_MARK},
    {cmd::ID_TABLE_TICK_SELECTED, "选中行勾选", wxART_GO_DOWN},
    {cmd::ID_TABLE_TICKED_ONLY, "只显示勾选行", wxART_LIST_VIEW},
    {cmd::ID_TABLE_MODIFY_TICKED, "修改勾选行", wxART_REPORT_VIEW},
    {cmd::ID_TABLE_BATCH_MODIFY, "批量修改", wxART_EXECUTABLE_FILE},
    {cmd::ID_TABLE_MODIFY_SELECTED, "修改选中行", wxART_EDIT},
    {cmd::ID_TABLE_ERASE_MARKS, "擦除记号", wxART_DELETE},
    {0, "", {}},
    {cmd::ID_TABLE_ADD_ROWS, "添加数据行", wxART_PLUS},
    {kRowsToAddBox, "添加行数设置", {}},
    {0, "", {}},
    {cmd::ID_TABLE_DELETE_TICKED, "删除勾选行", wxART_MINUS},
    {cmd::ID_TABLE_DELETE_SELECTED, "删除选中行", wxART_CLOSE},
    {cmd::ID_TABLE_FILTER, "过滤", wxART_FIND},
    {cmd::ID_TABLE_GROUP_SHOW, "只显示本组关联图元", wxART_GO_FORWARD},
    {cmd::ID_TABLE_GROUP_SELECT, "关联本组测量图元", wxART_ADD_BOOKMARK},
    {cmd::ID_TABLE_EXTRACT, "提取", wxART_COPY},
    {cmd::ID_TABLE_EXPORT, "导入到Excel表中", wxART_FILE_SAVE_AS},
    {cmd::ID_TABLE_EXPORT_RISERS, "立管数据输出到Excel表中", wxART_FILE_SAVE},
    {0, "", {}},
    {cmd::ID_TABLE_FIND, "查找", wxART_FIND},
    {kFindRangeBox, "查找范围", {}},
    {kFindRuleBox, "设置查找规则", {}},
    {kFindTextBox, "查找内容", {}},
    {cmd::ID_TABLE_EDITABLE, "表格编辑状态切换", wxART_EDIT,
     "表格编辑状态切换：表格只读时单元格不能修改，切换后可以修改；表格右键菜单的“编辑状态”同样切换"},
    {cmd::ID_ROW_COLOUR, "设置数据行颜色", {}},
    {cmd::ID_FORMULA_PANE, "打开或关闭计算式显示窗口", wxART_HELP_PAGE},
};

// The data columns after the four fixed ones: header, Set_Row width, and
// whether the column exists only in review mode.
struct OutputColumn {
    const char* header;
    // Points to the SetRow member that holds the width. Columns may share one: the subtotal, the
    // total, their two originals and the change column all read iXiaoji, so a width of 0 there
    // hides all five.
    int SetRow::*width;
    bool reviewOnly;
};
// SetupColumns lays the columns out in this order and leaves out those of width 0. The headers
// double as keys for ColumnOf and StyleColumns, so a header changed here must be changed in those
// lookups too.
constexpr OutputColumn kOutputColumns[] = {
    {"楼层", &SetRow::iFenbu, false},     {"房号", &SetRow::iBuwei, false},
    {"系统", &SetRow::iXitong, false},    {"支路", &SetRow::iZhilu, false},
    {"用途", &SetRow::iYongtu, false},    {"项目特征", &SetRow::iTezheng, false},
    {"项目名称", &SetRow::iMingcheng, false}, {"项目位置", &SetRow::iGuige, false},
    {"单位", &SetRow::iDanwei, false},    {"厚度(m)", &SetRow::iH, false},
    {"D值", &SetRow::iD, false},          {"小数点", &SetRow::iDian, false},
    {"计算规则", &SetRow::iGuize, false}, {"计算式", &SetRow::iGong, false},
    {"(原)计算式", &SetRow::iGong, true}, {"增量", &SetRow::iDinge, false},
    {"扣减", &SetRow::iQingdan, false},   {"小计", &SetRow::iXiaoji, false},
    {"(原)小计", &SetRow::iXiaoji, true}, {"倍数", &SetRow::iBeishu, false},
    {"(原)倍数", &SetRow::iBeishu, true}, {"合计", &SetRow::iXiaoji, false},
    {"(原)合计", &SetRow::iXiaoji, true}, {"改动增减量", &SetRow::iXiaoji, true},
};

// The number a line shows in 序号: "n", or "n.k" for a related row
// (written for every line of a refresh, so without a formatting library).
std::string OutputNumber(long number, long place = 0)
{
    // Twenty characters hold the longest 64-bit number with its sign, and the rest of the buffer
    // takes the point and the second number. OutputNumber(12, 3) gives "12.3", OutputNumber(12)
    // gives "12". The text is not zero-terminated, so the string is built from the two ends.
    char text[48];
    char* end = std::to_chars(text, text + 20, number).ptr;
    if (place > 0) {
        *end++ = '.';
        end = std::to_chars(end, text + sizeof text, place).ptr;
    }
    return std::string(text, end);
}

}  // namespace

COutputWnd::COutputWnd(wxWindow* parent, int id)
    : wxPanel(parent, id),
      m_pRowColourButton(std::make_unique<CMFCToolBarMenuColorButton>(cmd::ID_ROW_COLOUR, cmd::IDR_ROW_COLOR_MENU))
{
    // Must come before the bindings and the grid: the handlers attach to the toolbar, and the
    // grid's top is the toolbar's best height. The colour button is already made in the
    // initializer list because the toolbar draws its image from it.
    CreateToolBar();
    // The button and its arrow both open the colour menu.
    m_pToolBar->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, [this](wxAuiToolBarEvent& event) {
        // A click on the button itself is passed on with Skip, so that the normal tool event
        // follows and opens the menu through the next binding. Opening it here too would show the
        // menu twice.
        if (!event.IsDropDownClicked()) {
            event.Skip();
            return;
        }
        ShowRowColourMenu();
    }, cmd::ID_ROW_COLOUR);
    m_pToolBar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { ShowRowColourMenu(); }, cmd::ID_ROW_COLOUR);
    m_pToolBar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnToggleFormulaPane(); }, cmd::ID_FORMULA_PANE);
    // The box itself sends no such command; it comes from the box's entry in the overflow menu,
    // where the text has to be asked for.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { AskFindText(); }, kFindTextBox);
    // Binding alone is not enough: a tool whose id is not marked built stays disabled on the
    // toolbar and is left out of the overflow menu.
    for (const int built : {static_cast<int>(cmd::ID_ROW_COLOUR), static_cast<int>(cmd::ID_FORMULA_PANE), kFindTextBox})
        MarkBuilt(built);
    const int top = m_pToolBar->GetBestSize().y;
    // The height is held at 0 or more, as the pane may still be lower than the toolbar while it is
    // being made.
    m_grid.Create(wxRect(0, top, GetClientSize().x, std::max(0, GetClientSize().y - top)), this, kGridId);
    platform::SetUpVuRaVO(m_grid);
    Bind(wxEVT_SIZE, &COutputWnd::OnSize, this);
    // The toolbar's buttons and the grid's context menu items.
    for (const int id : {cmd::ID_TABLE_MODIFY_SELECTED, cmd::ID_TABLE_MODIFY_MENU})
        Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnModifySelectedRow(); }, id);
    for (const int id : {cmd::ID_TABLE_EXTRACT, cmd::ID_TABLE_EXTRACT_MENU})
        Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnExtract(); }, id);
    BindEditCommands();
    BindRowCommands();
    BindRowsAndMouse();
    BindClipboardCommands();
    BindFilterCommands();
    BindModifyCommands();
    BindBatchCommands();
    BindFindCommands();
    BindExportCommands();
    for (const int built : {cmd::ID_TABLE_MODIFY_SELECTED, cmd::ID_TABLE_MODIFY_MENU, cmd::ID_TABLE_EXTRACT, cmd::ID_TABLE_EXTRACT_MENU})
        MarkBuilt(built);
}

void COutputWnd::CreateToolBar()
{
    m_pToolBar = new CDeferredPaintToolBar(this, wxID_ANY,
                                           wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORZ_LAYOUT | wxAUI_TB_OVERFLOW);
    m_pToolBar->SetToolBitmapSize(wxSize(16, 15));
    // Makes a combo box, puts it on the toolbar and gives the toolbar item the command id, so
    // FindTool finds it although the window itself has another id. The first choice is the
    // starting text; an empty list starts with an empty text.
    const auto box = [this](int id, int width, std::initializer_list<const char*> items) {
        wxArrayString choices;
        for (const char* item : items)
            choices.Add(wxString::FromUTF8(item));
        // Window ids stop below the command's number: the box's tool carries it.
        auto* combo = new wxComboBox(m_pToolBar, wxID_ANY, choices.empty() ? wxString() : choices[0],
                                     wxDefaultPosition, wxSize(width, -1), choices, wxCB_DROPDOWN);
        m_pToolBar->AddControl(combo, combo->GetValue())->SetId(id);
        return combo;
    };
    for (const OutputTool& tool : kOutputTools) {
        const wxString text = wxString::FromUTF8(tool.text);
        switch (tool.id) {
        case 0:
            m_pToolBar->AddSeparator();
            break;
        case kRowsToAddBox:
            m_pRowsToAddBox = box(tool.id, 60, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
            m_pRowsToAddBox->SetToolTip(text);
            break;
        case kFindRangeBox:
            m_pFindRangeBox = box(tool.id, 80, {"全部", "ID", "楼层", "房号", "描述", "项目名称", "项目位置", "计算规则",
                                                "单位", "扣减", "增量", "倍数"});
            m_pFindRangeBox->SetToolTip(text);
            break;
        case kFindRuleBox:
            m_pFindRuleBox = box(tool.id, 80, {"包含", "完全匹配"});
            m_pFindRuleBox->SetToolTip(text);
            break;
        case kFindTextBox:
            m_pFindTextBox = box(tool.id, 150, {});
            m_pFindTextBox->SetToolTip(text);
            break;
        case cmd::ID_ROW_COLOUR:
            // The colour is set before MakeImage, which draws the button's picture from it.
            m_pRowColourButton->SetColor(248, 91, 7);
            m_pToolBar->AddTool(tool.id, text, m_pRowColourButton->MakeImage(), text);
            m_pToolBar->SetToolDropDown(tool.id, true);
            break;
        default: {
            const wxString tip = tool.tip ? wxString::FromUTF8(tool.tip) : text;
            m_pToolBar->AddTool(tool.id, text, wxArtProvider::GetBitmapBundle(tool.art, wxART_TOOLBAR),
                                wxBitmapBundle(), wxITEM_NORMAL, tip, tip, nullptr);
            break;
        }
        }
    }
    // The arrow has its place in the layout; it shows only while some tool
    // does not fit the pane's width.
    m_pToolBar->SetOverflowVisible(true);
    m_pToolBar->Realize();
    m_pToolBar->Bind(wxEVT_AUITOOLBAR_OVERFLOW_CLICK, [this](wxAuiToolBarEvent& event) {
        ShowToolBarOverflow(wxPoint(event.GetClickPoint().x, m_pToolBar->GetClientSize().y));
    });
    m_pRowColourButton->Attach(m_pToolBar);
    // A button is enabled only once its command is handled.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        // Tools that carry a window, and ids that are no tool of this bar, are skipped so that
        // other handlers can decide on them.
        const int id = event.GetId();
        wxAuiToolBarItem* tool = m_pToolBar->FindTool(id);
        if (tool && !tool->GetWindow())
            event.Enable(IsBuilt(id));
        else
            event.Skip();
    });
}

COutputWnd::~COutputWnd()
{
    // The grid holds row pointers it does not own: it lets them go first.
    m_grid.RowSetCount(1);
    // The map's pointers are dropped together with the grid's lines, so neither leads to a row
    // that the project may free later.
    m_mapRowLine.clear();
}

void COutputWnd::OnSize(wxSizeEvent& event)
{
    // The toolbar takes its best height over the full width and is sized first, because the
    // overflow fitting works from its new client width. The grid gets what is left, never less
    // than 0.
    const wxSize size = GetClientSize();
    const int top = m_pToolBar->GetBestSize().y;
    m_pToolBar->SetSize(0, 0, size.x, top);
    frame::FitToolBarOverflow(*m_pToolBar, m_pToolBar->GetClientSize().x);
    if (wxWindow* grid = m_grid.GetWindow())
        grid->SetSize(0, top, size.x, std::max(0, size.y - top));
    // The filter and batch-modify dialogs are made when first asked for:
    // made here, they were half of a drawing window's making.
    event.Skip();
}

void COutputWnd::ShowToolBarOverflow(const wxPoint& at)
{
    // The menu lists all usable tools, not just those that do not fit. Each entry's kind follows
    // from the tool: a box with choices, the colour menu, a check mark for the editing state, or a
    // plain command.
    std::vector<frame::OverflowTool> tools;
    for (const OutputTool& tool : kOutputTools) {
        if (tool.id == 0)
            continue;
        frame::OverflowTool entry{tool.id, tool.id, wxString::FromUTF8(tool.text)};
        if (tool.id == kFindTextBox) {
            // A free text has no entries to pick: the menu asks for it.
            entry.text += wxString::FromUTF8("…");
        } else if (wxAuiToolBarItem* item = m_pToolBar->FindTool(tool.id); item && item->GetWindow()) {
            entry.kind = frame::ButtonKind::Combo;
            entry.box = dynamic_cast<wxComboBox*>(item->GetWindow());
        } else if (tool.id == cmd::ID_ROW_COLOUR) {
            entry.kind = frame::ButtonKind::ColourMenu;
        } else if (tool.id == cmd::ID_TABLE_EDITABLE) {
            entry.kind = frame::ButtonKind::Check;
            entry.checked = m_iEditable == 1;
        }
        // A button not handled yet is disabled, and its command not offered.
        if (entry.kind != frame::ButtonKind::Combo && !IsBuilt(tool.id))
            continue;
        tools.push_back(entry);
    }
    frame::ShowToolBarOverflowMenu(*m_pToolBar, tools, at);
}

void COutputWnd::AskFindText()
{
    // The free-text box lies behind the arrow: its text is asked for here,
    // goes into the box as if typed there, and the find runs with it.
    wxTextEntryDialog dialog(this, wxString::FromUTF8("查找内容："), wxString::FromUTF8("查找"),
                             m_pFindTextBox->GetValue());
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_pFindTextBox->SetValue(dialog.GetValue());
    OnFind();
}

void COutputWnd::ShowRowColourMenu()
{
    std::unique_ptr<wxMenu> menu(frame::CreatePopupMenu(cmd::IDR_ROW_COLOR_MENU));
    if (!menu)
        return;
    // The colours open under the button, at the lower left corner of its rectangle.
    const wxRect rect = m_pToolBar->GetToolRect(cmd::ID_ROW_COLOUR);
    const int chosen = m_pToolBar->GetPopupMenuSelectionFromUser(*menu, rect.GetBottomLeft());
    if (chosen == wxID_NONE)
        return;
    // The menu uses ids of its own, which are turned back into the command number. The command is
    // then processed by the frame, not by this pane, with the pane as its source.
    wxCommandEvent command(wxEVT_MENU, cmd::CommandOfMenuId(chosen));
    command.SetEventObject(this);
    if (CChildFrame* frame = FrameOfPane(this))
        frame->GetEventHandler()->ProcessEvent(command);
}

std::vector<RowData*> COutputWnd::SelectedRows() const
{
    std::set<long> lines;
    for (long i = 0; i < m_grid.GridGetSelectedCount(); ++i) {
        long line = -1, column = -1;
        if (m_grid.GridGetSelectedCell(i, &line, &column) && line >= 1)
            lines.insert(line);
    }
    std::vector<RowData*> rows;
    for (long line : lines)
        if (RowData* row = RowOfLine(line))
            rows.push_back(row);
    return rows;
}

CVeltranoView* COutputWnd::ViewOfFrame(CChildFrame* frame)
{
    return frame ? dynamic_cast<CVeltranoView*>(frame->GetView()) : nullptr;
}

CVeltranoView* COutputWnd::View() const
{
    return ViewOfFrame(FrameOfPane(this));
}

void COutputWnd::SetupColumns()
{
    CVeltranoView* view = View();
    const bool review = view && view->m_pProject && view->m_pProject->iShenji == 1;
    const SetRow& widths = Program().AppSettings.m_setRow;
    // These four columns are present at any setting, and other code addresses them by position.
    // Column 1, the tick box, also carries the row pointer, so their order must not change.
    std::vector<platform::VuRaVOColumn> columns = {
        {wxString::FromUTF8("序号"), 50}, {wxString::FromUTF8("选"), 21},
        {wxString::FromUTF8("标记"), 33}, {wxString::FromUTF8("关联"), 33}};
    for (const OutputColumn& column : kOutputColumns) {
        const int width = widths.*column.width;
        if (width > 0 && (review || !column.reviewOnly))
            columns.push_back({wxString::FromUTF8(column.header), width});
    }
    platform::LayOutVuRaVO(m_grid, columns, 1);
    // Both column caches describe the old layout and are emptied before RefreshDataTable writes
    // the cells, or texts would land in former column positions. The line map goes as well, since
    // the lines are filled anew.
    m_columnOf.clear();
    m_renderColumns.clear();
    m_grid.GridSetFreezeLeftCols(3);
    m_grid.GridSetDrawFreezeLine(0);
    m_mapRowLine.clear();
    RefreshDataTable();
}

long COutputWnd::ColumnOf(const char* header) const
{
    // Every cell of every line asks for its column: found once per layout,
    // not by reading the header row for each cell.
    if (m_columnOf.empty()) {
        for (const OutputColumn& column : kOutputColumns)
            m_columnOf[column.header] =
                platform::FindVuRaVOColumn(m_grid, wxString::FromUTF8(column.header), kFirstFieldColumn);
    }
    // A header that is not in the cache, such as one of the fixed columns, is searched for at each
    // call, starting from the first field column.
    const auto it = m_columnOf.find(header);
    return it == m_columnOf.end() ? platform::FindVuRaVOColumn(m_grid, wxString::FromUTF8(header), kFirstFieldColumn)
                                  : it->second;
}

long COutputWnd::LineOfRow(const RowData* row) const
{
    // Gives -1 for a row without a line, for example one of another drawing or one left out by the
    // current view. Callers use this as the test for "not shown".
    const auto found = m_mapRowLine.find(row);
    return found == m_mapRowLine.end() ? -1 : found->second;
}

RowData* COutputWnd::RowOfLine(long line) const
{
    // The header and lines past the end give null, so callers may pass a line straight from a
    // selection or from a search that found nothing.
    if (line < 1 || line >= m_grid.RowGetCount())
        return nullptr;
    return m_grid.CellGetItemPtr<RowData>(line, 1);
}

RowData* COutputWnd::MainRowOfLine(long line) const
{
    RowData* row = RowOfLine(line);
    return row ? &row->MainRow() : nullptr;
}

void COutputWnd::AnnounceRowChange()
{
    if (CChildFrame* frame = FrameOfPane(this))
        frame->RowsChanged();
}

void COutputWnd::IndexLines()
{
    // The frame is told of the change whenever the index is rebuilt, so callers that end in
    // IndexLines need not announce it themselves.
    AnnounceRowChange();
    // Rebuilt from the pointers in the grid and not adjusted entry by entry: after lines were
    // inserted or deleted, every line below has another number.
    m_mapRowLine.clear();
    for (long line = 1; line < m_grid.RowGetCount(); ++line)
        if (const RowData* row = m_grid.CellGetItemPtr<RowData>(line, 1))
            m_mapRowLine[row] = line;
}

std::vector<RowData*> COutputWnd::DrawingRows() const
{
    std::vector<RowData*> rows;
    CVeltranoView* view = View();
    if (!view || !view->m_pProject || !view->m_pDrawing || !view->m_pProject->pTable)
        return rows;
    // Rows belong to a drawing by its name, so the whole project's list is searched.
    for (const auto& row : view->m_pProject->pTable->listRow)
        if (row->strDrawName == view->m_pDrawing->strName)
            rows.push_back(row.get());
    // The sort is stable, so rows with the same order number keep their place in the project's
    // list and do not swap from one refresh to the next.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RowData* a, const RowData* b) { return a->iShunxu < b->iShunxu; });
    return rows;
}

std::vector<int> COutputWnd::OrdersInNewOrder(const std::vector<RowData*>& rows) const
{
    // Gives as many order numbers as there are rows, ascending and free of numbers held by other
    // rows. The moving rows' own numbers are used first. Example: others hold 1, 3 and 9, the
    // moving rows 5, 2 and 2; own becomes 2 and 5, the highest is 9, and the result is 2, 5, 10.
    CVeltranoView* view = View();
    const std::unordered_set<const RowData*> moving(rows.begin(), rows.end());
    std::unordered_set<int> taken;
    int top = 0;
    const auto hold = [&](int order) {
        taken.insert(order);
        top = std::max(top, order);
    };
    if (view && view->m_pProject && view->m_pProject->pTable)
        for (const auto& row : view->m_pProject->pTable->listRow)
            if (!moving.count(row.get()))
                hold(row->iShunxu);
    std::set<int> own;
    for (const RowData* row : rows) {
        // The highest number also counts the moving rows, so a number added at the end cannot
        // equal one of theirs. Numbers below 1 and those taken by other rows are not used again.
        top = std::max(top, row->iShunxu);
        if (row->iShunxu >= 1 && !taken.count(row->iShunxu))
            own.insert(row->iShunxu);
    }
    std::vector<int> orders(own.begin(), own.end());
    while (orders.size() < rows.size())
        orders.push_back(++top);
    return orders;
}

void COutputWnd::FillLines(const std::vector<RowData*>& rows, bool reuse)
{
    // The marked lines of a waiting move are about to be written over.
    CancelMove();
    // One line for each main row and one for each of its children: two rows with 3 and 0 children
    // need 5 lines, and the grid gets 6 with the header.
    std::size_t lines = 0;
    for (const RowData* row : rows)
        lines += 1 + row->listChild.size();
    m_grid.GridSetAllowDraw(0);
    // Lines kept from before are written over (their tick boxes stay);
    // only the difference is added or deleted.
    const long kept = reuse ? std::min(m_grid.RowGetCount() - 1, static_cast<long>(lines)) : 0;
    // Cutting the grid down to its header first makes every line new, so no tick box carries over
    // to a different row.
    if (!reuse)
        m_grid.RowSetCount(1);
    m_grid.RowSetCount(static_cast<long>(lines) + 1);
    // Thousands of lines: the frame is looked up once, not for each.
    CChildFrame* frame = FrameOfPane(this);
    long line = 1;
    for (RowData* row : rows)
        ForEachRowPart(*row, [&](RowData& part) {
            // Lines past the kept ones are new and are rendered as such; those before them only
            // get new contents.
            RenderDataRow(line, &part, line > kept, frame);
            ++line;
        });
    // Rows now stand in other lines than before, so the map is rebuilt before anything asks for a
    // row's line.
    IndexLines();
    RenumberRows(0);
    m_grid.GridSetAllowDraw(1);
}

void COutputWnd::RenumberRows(int skip, long from)
{
    // The editing state is set again on every renumbering, so a fill or an insertion cannot leave
    // the grid in another state.
    m_grid.GridSetReadOnly(m_iEditable == 1 ? 0 : 1);
    CVeltranoView* view = View();
    const bool review = view && view->m_pProject && view->m_pProject->iShenji == 1;
    // A nonzero skip leaves out the column styles, for callers that need just numbers and colours.
    if (!skip)
        StyleColumns();
    int mainNumber = 0;
    int childNumber = 0;
    unsigned band = frame::kPlainLineColour;
    from = std::max(from, 1L);
    if (m_iShowAll == 1) {
        for (long line = 1; line < from && line < m_grid.RowGetCount(); ++line)
            if (const RowData* row = m_grid.CellGetItemPtr<RowData>(line, 1); row && !row->IsChild())
                ++mainNumber, childNumber = 0;
            else if (row)
                ++childNumber;
        // Worked out from the count because line from may be a child, which takes the band of the
        // main row above it.
        band = mainNumber % 2 == 1 ? frame::kPlainLineColour : frame::kStripeLineColour;
    }
    for (long line = from; line < m_grid.RowGetCount(); ++line) {
        const RowData* row = m_grid.CellGetItemPtr<RowData>(line, 1);
        if (!row)
            continue;
        // In a selection the lines are numbered straight through and striped line by line. In the
        // full table the stripe changes with each main row, so a main row and its children share
        // one band.
        if (m_iShowAll != 1) {
            band = line % 2 == 1 ? frame::kPlainLineColour : frame::kStripeLineColour;
            m_grid.CellSetText(line, 0, OutputNumber(line));
        } else if (!row->IsChild()) {
            ++mainNumber;
            childNumber = 0;
            band = mainNumber % 2 == 1 ? frame::kPlainLineColour : frame::kStripeLineColour;
            m_grid.CellSetText(line, 0, OutputNumber(mainNumber));
        } else {
            m_grid.CellSetText(line, 0, OutputNumber(mainNumber, ++childNumber));
        }
        // Later choices win over earlier ones: the stripe, then the row's own colour unless it is
        // 0, then in review mode the colour for a deleted (1) or added (2) row.
        unsigned colour = band;
        if (row->iRowColor != 0)
            colour = static_cast<unsigned>(row->iRowColor);
        if (review && row->iDelFlag == 1)
            colour = frame::kDeletedLineColour;
        else if (review && row->iDelFlag == 2)
            colour = frame::kAddedLineColour;
        m_grid.RowSetBackColor(line, colour);
        // Single changed cells are marked just for rows that are neither added nor deleted, and
        // after the line's colour has been set.
        if (review && row->iDelFlag == 0)
            MarkChangedCells(*row, line);
    }
}

void COutputWnd::StyleColumns()
{
    m_grid.ColumnSetTextColor(2, 0xF0B000);
    m_grid.ColumnSetTextColor(1, 0x0000FF);
    m_grid.ColumnGetObject(0).SetnAlign(4);
    struct Style {
        const char* header;
        long align;       // -1: left as it is
        long textColour;  // -1: left as it is
        const char* font;
    };
    static const Style kStyles[] = {
        {"标记", 5, 0x0000FF, "<font charset=\"1\" fontname = \"华文新魏\"   fontsize = \"10\"></font>"},
        {"关联", 5, 0xFF0000, "<font charset=\"1\" fontname = \"幼圆\"   fontsize = \"10\"></font>"},
        {"小计", 6, 0xFF0000, nullptr},
        {"合计", 6, 0xFF0000, nullptr},
        {"倍数", 6, -1, nullptr},
        {"(原)小计", 6, 0x808000, nullptr},
        {"(原)倍数", 6, 0x808000, nullptr},
        {"(原)合计", 6, 0x808000, nullptr},
        {"(原)计算式", -1, 0x808000, nullptr},
        {"改动增减量", 6, 0x0000FF, nullptr},
    };
    // Headers that the settings or the mode left out have no column and are skipped. The fields
    // with -1 and the null font leave that property as it is.
    for (const Style& style : kStyles) {
        const long column = FindColumnByHeader(wxString::FromUTF8(style.header));
        if (column < 0)
            continue;
        CDiDaColumn object = m_grid.ColumnGetObject(column);
        if (style.align >= 0)
            object.SetnAlign(style.align);
        if (style.textColour >= 0)
            object.SetcrTextColor(static_cast<unsigned>(style.textColour));
        if (style.font)
            object.SetFont(wxString::FromUTF8(style.font));
        // "倍数" is typed into; the computed columns never are.
        if (std::string_view(style.header) != "倍数")
            object.SetiReadOnly(1);
    }
}

long COutputWnd::FindColumnByHeader(const wxString& header) const
{
    // Searches from column 1, so the fixed columns for marks and relations are found too, unlike
    // in ColumnOf, which starts at the first field column.
    return platform::FindVuRaVOColumn(m_grid, header, 1);
}

void COutputWnd::AddRowToTable(RowData* row)
{
    if (!row)
        return;
    // A row shown already is shown again where it is, never twice.
    if (const long shown = LineOfRow(row); shown >= 0) {
        UpdateRowInTable(row, shown);
        return;
    }
    // If the row is a child or of another drawing, no line is added; ShowNewLines then finds none
    // and leaves the view alone.
    AddRowsToTable({row});
    ShowNewLines(row);
}

void COutputWnd::ShowNewLines(const RowData* row)
{
    const long first = LineOfRow(row);
    if (first < 0)
        return;
    // The new lines to the bottom of the grid's view, with as many lines
    // above them as fit.
    const wxWindow* window = m_grid.GetWindow();
    // Some 50 pixels are kept free of the window's height. In a lower window the room is 0, no
    // line above fits, and the new line goes to the top.
    const long room = window && window->GetClientSize().y > 50 ? window->GetClientSize().y - 50 : 0;
    long height = 0;
    // Adds up everything from the new line to the end, as that part must be visible first.
    for (long line = first; line < m_grid.RowGetCount(); ++line)
        height += m_grid.RowGetHeight(line);
    long top = first;
    // Goes up while one more line still fits. With a room of 200, new lines of 40 in all and lines
    // of 20 above them, eight more fit, so the view starts eight lines above the new one.
    while (top > 1 && height + m_grid.RowGetHeight(top - 1) <= room)
        height += m_grid.RowGetHeight(--top);
    m_grid.RowSetTop(top);
    m_grid.GridSelectRow(first);
}

void COutputWnd::AddRowsToTable(const std::vector<RowData*>& rows)
{
    CVeltranoView* view = View();
    // Without a view or drawing the name is empty, and rows that carry a drawing's name are then
    // passed over.
    const std::string drawing = view && view->m_pDrawing ? view->m_pDrawing->strName : std::string();
    m_grid.GridSetAllowDraw(0);
    // The lines are appended in one insertion, then filled.
    const long first = m_grid.RowGetCount();
    std::vector<RowData*> parts;
    for (RowData* row : rows) {
        // Only main rows of the drawing shown have lines of their own.
        if (!row || row->IsChild() || row->strDrawName != drawing || LineOfRow(row) >= 0)
            continue;
        ForEachRowPart(*row, [&](RowData& part) {
            m_mapRowLine[&part] = first + static_cast<long>(parts.size());
            parts.push_back(&part);
        });
    }
    CChildFrame* frame = FrameOfPane(this);
    // The insertion goes behind the last line, matching the numbers just entered in the map; the
    // lines are written only if the grid accepted it.
    if (!parts.empty() && m_grid.RowInsert(first - 1, static_cast<long>(parts.size()), 1))
        for (std::size_t k = 0; k < parts.size(); ++k)
            RenderDataRow(first + static_cast<long>(k), parts[k], true, frame);
    // Numbers and stripes above the new lines do not change, so the work starts at the first new
    // line.
    RenumberRows(0, first);
    m_grid.GridSetAllowDraw(1);
}

void COutputWnd::RenderRowLines(RowData* row, long line)
{
    // The line moves down only where the next one really holds the child. A child without a line
    // is passed over and cannot write over the main row that follows.
    RenderDataRow(line, row, false);
    for (const auto& child : row->listChild)
        if (RowOfLine(line + 1) == child.get())
            RenderDataRow(++line, child.get(), false);
}

void COutputWnd::UpdateRowsInTable(const std::vector<RowData*>& rows)
{
    // Drawn once after all the lines: cell by cell, a change of thousands
    // of rows spends most of its time invalidating single cells.
    m_grid.GridSetAllowDraw(0);
    // Rows without a line are ignored, so a caller may pass rows of any drawing or rows hidden at
    // the moment.
    for (RowData* row : rows)
        if (const long line = LineOfRow(row); line >= 0)
            RenderRowLines(row, line);
    m_grid.GridSetAllowDraw(1);
    m_grid.GridRefresh();
}

void COutputWnd::UpdateRowInTable(RowData* row, long line)
{
    // The caller's line number may be out of date; unless the line still holds this very row,
    // nothing is written.
    if (!row || RowOfLine(line) != row)
        return;
    RenderRowLines(row, line);
    CVeltranoView* view = View();
    // In review mode the line colours and marks of changed cells depend on the row's values, and
    // they are set by RenumberRows.
    if (view && view->m_pProject && view->m_pProject->iShenji == 1)
        RenumberRows(0);
    m_grid.GridRefresh();
}

void COutputWnd::RemoveRowFromTable(RowData* row)
{
    if (LineOfRow(row) < 0)
        return;
    // RemoveRowsFromTable only deletes and indexes; the numbers and stripes are left to its
    // caller, so that several removals need just one renumbering.
    RemoveRowsFromTable({row});
    RenumberRows(0);
}

void COutputWnd::RemoveRowsFromTable(const std::vector<RowData*>& rows)
{
    // Rows the table does not show (a filter hides them) leave the drawing too.
    AnnounceRowChange();
    // The lines are gathered before any is deleted, while the map is still right. The rows must
    // still exist at this point, as their pParent is read through the grid's pointers.
    std::vector<long> lines;
    for (const RowData* row : rows) {
        const long line = LineOfRow(row);
        if (line < 0)
            continue;
        lines.push_back(line);
        // A main row takes the lines of its children along. They stand directly below it, so the
        // search ends at the first line with another parent.
        if (!row->IsChild())
            for (long below = line + 1; below < m_grid.RowGetCount() && RowOfLine(below) &&
                                        RowOfLine(below)->pParent == row;
                 ++below)
                lines.push_back(below);
    }
    if (lines.empty())
        return;
    std::sort(lines.begin(), lines.end());
    // A child given together with its main row is in the list twice; without this step the runs
    // below would be counted wrongly.
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    // From the bottom up, neighbouring lines as one deletion: a line is
    // never moved by a deletion below it, and the grid shifts its tail once
    // per run instead of once per row.
    auto end = lines.end();
    while (end != lines.begin()) {
        auto first = std::prev(end);
        while (first != lines.begin() && *std::prev(first) + 1 == *first)
            --first;
        m_grid.RowDelete(*first, static_cast<long>(end - first));
        end = first;
    }
    IndexLines();
}

void COutputWnd::RefreshDataTable()
{
    CVeltranoView* view = View();
    std::vector<RowData*> rows = DrawingRows();
    if (view && view->m_pProject && view->m_pProject->database) {
        // A repeated order number takes the next number above every row's
        // (of all drawings), so no two rows of the project share one again.
        int next = 0;
        // Taken over the rows of all drawings, so a new number is free in the whole project and
        // not just in the drawing shown.
        for (const auto& row : view->m_pProject->pTable->listRow)
            next = std::max(next, row->iShunxu);
        std::set<int> seen;
        std::vector<std::pair<RowData*, int>> repairs;
        // The first row with a number keeps it, a later one is changed. With orders 1, 2, 2, 4
        // here and 9 the highest in the project, the second 2 becomes 10 and moves to the end.
        for (RowData* row : rows)
            if (!seen.insert(row->iShunxu).second)
                repairs.emplace_back(row, ++next);
        const auto renumber = [&repairs](ReplayContext& ctx) {
            for (const auto& [row, order] : repairs)
                ctx.SetRowColumn(*row, "iShunxu", std::to_string(order));
        };
        // On a failure the rows keep their stored numbers; the table shows
        // them as they are.
        if (!repairs.empty() && view->Commit(renumber, wxString::FromUTF8("数据行的顺序号无法保存"), this))
            // Shown in the order stored, as the next reload shows them.
            std::stable_sort(rows.begin(), rows.end(),
                             [](const RowData* x, const RowData* y) { return x->iShunxu < y->iShunxu; });
    }
    // Set before FillLines, whose renumbering reads it to choose between main and child numbers
    // and plain line numbers.
    m_iShowAll = 1;
    FillLines(rows, true);
}

void COutputWnd::RebuildDataTable(const RowData* row)
{
    m_iShowAll = 1;
    // Filled without reuse, so all lines are new and earlier ticks are gone, unlike in
    // RefreshDataTable.
    FillLines(DrawingRows(), false);
    if (!row)
        return;
    // The row is matched by its iCount and not by its address, so it is found even if the rows
    // were made again since the caller took its pointer. Children are passed over.
    for (const auto& [shown, line] : m_mapRowLine)
        if (!shown->IsChild() && shown->iCount == row->iCount) {
            m_grid.GridSelectRow(line);
            m_grid.RowSetTop(line);
            break;
        }
}

void COutputWnd::ShowRowFormula(int rowId)
{
    CVeltranoView* view = View();
    if (!view || !view->m_pProject || !view->m_pProject->pTable)
        return;
    RowData* row = view->m_pProject->pTable->FindRow(rowId);
    // A null row is in no line of the map, so an id without a row ends here in the same way as a
    // row that is not shown.
    const long line = LineOfRow(row);
    if (line < 0)
        return;
    m_grid.GridSelectRow(line);
    m_grid.RowSetTop(line);
    auto* frame = FrameOfPane(this);
    if (!frame || !frame->m_wndJisuanshi)
        return;
    // The row is selected even when there is no measurement data to build from; the pane is then
    // emptied so it does not go on showing another row's formula.
    COrdaline* cad = view->m_wndCad;
    if (!cad || !cad->Dissect()) {
        frame->m_wndJisuanshi->ClearFormula();
        return;
    }
    // Held until the function returns, because the formula is built from a map inside the drawing
    // control's data.
    const auto lock = cad->LockData();
    frame->m_wndJisuanshi->BuildFormulaText(*view->m_pProject, cad->Dissect()->m_mapCeliang, *row);
}

void COutputWnd::FollowSelectedRowFormula()
{
    auto* frame = FrameOfPane(this);
    if (!frame || !frame->m_wndJisuanshi)
        return;
    long top = -1, left = -1, bottom = -1, right = -1;
    m_grid.GridGetSelectRange(&top, &left, &bottom, &right);
    // Of a selection over several lines the top one counts. The header, or no selection, gives no
    // row and empties the pane.
    const RowData* row = top > 0 ? RowOfLine(top) : nullptr;
    CVeltranoView* view = View();
    COrdaline* cad = view ? view->m_wndCad : nullptr;
    if (!row || !view || !view->m_pProject || !cad || !cad->Dissect()) {
        frame->m_wndJisuanshi->ClearFormula();
        return;
    }
    const auto lock = cad->LockData();
    frame->m_wndJisuanshi->FollowRow(*view->m_pProject, cad->Dissect()->m_mapCeliang, *row);
}

void COutputWnd::OnToggleFormulaPane()
{
    auto* frame = FrameOfPane(this);
    if (!frame || !frame->m_wndJisuanshi)
        return;
    wxAuiPaneInfo& pane = frame->GetAuiManager().GetPane(frame->m_wndJisuanshi);
    const bool show = !pane.IsShown();
    ProgramState& app = Program();
    // The new state is stored before the pane changes, so if saving fails, the pane stays as it
    // was and agrees with the stored setting. With no settings database the pane is switched
    // without storing.
    if (app.m_dbSet) {
        try {
            StoreJisuanshiShow(*app.m_dbSet, app.AppSettings, show);
        } catch (const platform::DbError& e) {
            platform::ShowFailure(this, wxString::FromUTF8("计算式显示窗口的设置未能保存。"), e);
            return;
        }
    }
    pane.Show(show);
    // The pane's new state takes effect on the screen only when the manager lays the frame out
    // again.
    frame->GetAuiManager().LayOut();
}

void COutputWnd::ShowSelectionRows()
{
    CVeltranoView* view = View();
    const std::string drawing = view && view->m_pDrawing ? view->m_pDrawing->strName : std::string();
    std::vector<RowData*> rows;
    // Children are left out because FillLines adds them below their main row; listed here as well
    // they would appear twice.
    for (const auto& [id, row] : m_mapSelectionRows)
        if (row && !row->IsChild() && row->strDrawName == drawing)
            rows.push_back(row);
    // Switches RenumberRows to plain line numbers, and must be set before FillLines calls it.
    m_iShowAll = 0;
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RowData* a, const RowData* b) { return a->iShunxu < b->iShunxu; });
    FillLines(rows, false);
}

void COutputWnd::OnRefresh()
{
    // The table is refreshed even without a drawing control; the rest needs one. The selection is
    // cleared before the elements are shown, as what is shown depends on it.
    RefreshDataTable();
    CVeltranoView* view = View();
    if (!view || !view->m_wndCad)
        return;
    view->m_wndCad->QuXiaoXuanZe();
    // With nothing selected, every measurement element is shown again.
    view->m_wndCad->ShowCeliangTuyuan();
    view->m_wndCad->Refresh();
}
