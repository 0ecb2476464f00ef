/*
 * Builds the main toolbar from one fixed table of buttons, where a button's position in the table
 * is its handle for the callers. Setters note visibility, image and tick in m_buttons;
 * AdjustLayout then rebuilds the wxAuiToolBar from those notes and tells the docking manager the
 * new size. When the bar is too narrow, FitToolBarOverflow shows the arrow, and a click on it
 * gathers the tools that do not fit into a menu. A choice there is sent on as the event the button
 * or box would have sent.
 */
#include "ui/MainToolBar.h"

#include "ui/ColourPresets.h"
#include "ui/CommandIds.h"
#include "ui/DeferredPaintToolBar.h"
#include "ui/Icons.h"
#include "ui/MenuResources.h"
#include "ui/PaneLayoutManager.h"

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/window.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace frame {

namespace {

// Shows the overflow menu and returns the id chosen, or wxID_NONE when it was dismissed. It is
// shared by every caller of ShowToolBarOverflowMenu, so replacing it affects more than one bar.
CMainToolBar::MenuPresenter& OverflowPresenter()
{
    static CMainToolBar::MenuPresenter presenter = [](wxWindow& bar, wxMenu& menu, const wxPoint& at) {
        return bar.GetPopupMenuSelectionFromUser(menu, at);
    };
    return presenter;
}

using K = ButtonKind;

// Positions 0-8 belong to the project manager, 9-20 to the table windows,
// 21-71 to the drawing windows, 72 is the tutorial and 73 the project
// manager's 新建工程, which a new user finds beside the tutorial. Positions 55-71 are
// shown by no window: they hold the last two project-manager commands and
// commands of the drawing window's drop-down menus.
const std::array<ToolbarButtonDef, kMainToolbarCount> kButtons{{
    {cmd::ID_DEFAULT_SETTINGS, "新建工程默认设置"},
    {cmd::ID_MANAGER_UPGRADE, "软件升级"},
    {cmd::ID_RECYCLE_BIN, "回收站"},
    {cmd::ID_ADD_DRAWING, "添加图纸"},
    {cmd::ID_REPAIR_DRAWING, "图纸转换修复"},
    {cmd::ID_DELETE_DRAWING, "删除图纸"},
    {cmd::ID_RENAME_DRAWING, "修改图纸名称"},
    {cmd::ID_COPY_DRAWING, "复制图纸"},
    {cmd::ID_PASTE_DRAWING, "粘贴图纸"},
    {cmd::ID_CLOSE_CHILD, "关闭当前窗口"},
    {cmd::ID_PRINT, "打印"},
    {cmd::ID_PRINT_PREVIEW, "打印预览"},
    {cmd::ID_TABLE_SETTINGS, "表格显示设置"},
    {cmd::ID_EXPORT_WITH_DETAILS, "带明细导出"},
    {cmd::ID_PRICING_EXPORT, "计价格式导出"},
    {cmd::ID_EXPORT_TO_EXCEL, "输出到Excel表"},
    {cmd::ID_FILTER_DATA, "数据原过滤"},
    {cmd::ID_SUMMARIZE_ALL, "工程中所有数据参与汇总"},
    {cmd::ID_SORT, "排序"},
    {cmd::ID_SAVE_ORDER, "保存当前顺序"},
    {cmd::ID_EDIT_STATE, "编辑状态切换"},
    {cmd::ID_CLOSE_DRAWING, "退出图形算量窗口进入工程管理器"},
    {cmd::ID_REFRESH, "刷新"},
    {cmd::ID_FULL_VIEW, "全屏显示图纸"},
    {cmd::ID_UNDO, "撤销"},
    {cmd::ID_REDO, "重复"},
    {cmd::ID_BASE_SELECT_MODE, "底图选择状态", K::DropDown, 403},
    {cmd::ID_SELECT_MODE, "鼠标选择测量状态", K::DropDown, 407},
    {cmd::ID_RULER_MODE, "测量尺状态", K::DropDown, 404},
    {cmd::ID_DRAW_ARC, "画圆弧"},
    {cmd::ID_PLACE_RISER, "布置立管"},
    {cmd::ID_COUNT_MARK, "计数标记"},
    {cmd::ID_TRAY_MODE, "桥架线槽", K::DropDown, 431},
    {cmd::ID_WIRE_COUNT, "配线数量"},
    {cmd::ID_MEASURE_AREA, "测量面积"},
    {cmd::ID_HEIGHT_COMBO, "高度选择输入框", K::Combo},
    {cmd::ID_LOCK, "锁住测量图元，锁住以后已添加测量图元不能被选中，不影响当前测量图元", K::Check},
    {cmd::ID_BASE_COLOUR, "底图颜色显示，图标高亮时底图显示原色，暗色时底图显示为灰色", K::DropDown, 451},
    {cmd::ID_ELEMENT_COLOUR, "设置测量图元颜色", K::ColourMenu, 367},
    {cmd::ID_ELECTRIC_WIRING, "电气快速布线", K::DropDown, 433},
    {cmd::ID_FIRE_WIRING, "消防快速布线", K::DropDown, 414},
    {cmd::ID_VENT_WIRING, "通风管道快速布线", K::DropDown, 430},
    {cmd::ID_TRAY_WIRING, "桥架快速布线"},
    {cmd::ID_COUNT_ALL, "批量数数量", K::DropDown, 405},
    {cmd::ID_QUICK_RISER, "快速布置立管", K::DropDown, 406},
    {cmd::ID_READ_FITTINGS, "读取管件"},
    {cmd::ID_DRAWING_COMBO, "切换图纸", K::Combo},
    {cmd::ID_FIND, "查找"},
    {cmd::ID_ELEMENT_PROPERTIES, "查看选中测量图元属性"},
    {cmd::ID_NOTEPAD, "记事本"},
    {cmd::ID_SET_SCALE, "设置比例（数码相片图纸算量前必须要设置一下比例尺），需要先画一条水平和一条垂直测量线并选中，"
            "然后运行此功能，在弹出的对话框上设置横向和竖向实际长度"},
    {cmd::ID_SETTINGS_WINDOW, "设置功能"},
    {cmd::ID_CONFIG_FILES, "配置文件管理"},
    {cmd::ID_EXPORT_QUANTITIES, "输出工程量到Excel表"},
    {cmd::ID_SUMMARY_VIEW, "切换到汇总表视图"},
    {cmd::ID_COPY_CONFIG, "复制配置文件"},
    {cmd::ID_PASTE_CONFIG, "粘贴配置文件"},
    {cmd::ID_CONTINUOUS_LINE, "连续画线"},
    {cmd::ID_SEGMENTED_LINE, "分段画线"},
    {cmd::ID_SELECT_CURRENT_ELEMENTS, "选中当前测量图元"},
    {cmd::ID_SELECT_CURRENT_LINES, "选中当前测量线"},
    {cmd::ID_SHOW_SELECTED_ELEMENTS, "显示选中测量图元"},
    {cmd::ID_HIDE_SELECTED_ELEMENTS, "隐藏选中测量图元"},
    {cmd::ID_MOVE_ELEMENTS, "移动测量图元位置"},
    {cmd::ID_CHANGE_ELEMENT, "变更"},
    {cmd::ID_RECALCULATE, "重新计算"},
    {cmd::ID_SHOW_ELEMENT_QUANTITIES, "显示选中测量图元工程量"},
    {cmd::ID_DESCRIPTION_ELEMENT, "添加描述图元"},
    {cmd::ID_SPLIT_QUANTITIES, "拆分工程量"},
    {cmd::ID_AREA_SELECT, "区域选择"},
    {cmd::ID_FIND_DUPLICATES, "查找重复测量图元"},
    {cmd::ID_BACKUP, "备份"},
    {cmd::ID_OPEN_TUTORIAL, "打开教程"},
    {572, "新建工程"},
}};

}  // namespace

const std::array<ToolbarButtonDef, kMainToolbarCount>& MainToolbarButtons()
{
    return kButtons;
}

wxBitmapBundle MainToolbarImage(int image)
{
    // Numbers inside the table are positions: image 3 is the icon named after the id of the button
    // at position 3. The switch below serves the alternative images, which stand for a state and
    // not for a button.
    if (image >= 0 && image < kMainToolbarCount)
        return CommandIcon(kButtons[static_cast<std::size_t>(image)].id);
    switch (image) {
    case cmd::IMAGE_LOCK_CLOSED:
        return IconByName("32954-locked");
    case cmd::IMAGE_BASE_GREY:
        return IconByName("32960-grey");
    case cmd::IMAGE_EDIT_ON:
        return IconByName("37473-editing");
    case cmd::IMAGE_COLOR_BUTTON:
        return ColourSwatch(wxColour(255, 0, 0));
    default:
        return IconByName("");
    }
}

// Creates the bar and its two boxes once; later layouts only take tools out and put them back. The
// handlers are bound before the first AdjustLayout, which is why the size handler has to look at
// m_bRealizing.
CMainToolBar::CMainToolBar(wxWindow* parent, int id)
    : m_pBar(new CDeferredPaintToolBar(parent, id,
                                       wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORZ_LAYOUT | wxAUI_TB_OVERFLOW)),
      m_pColorButton(std::make_unique<CMFCToolBarMenuColorButton>(cmd::ID_ELEMENT_COLOUR,
                                                                   cmd::IDR_COLOR_MENU))
{
    m_pBar->SetName(wxString::Format("%d", id));
    m_pBar->SetToolBitmapSize(kIconSize);

    m_buttons.reserve(kButtons.size());
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        Button button;
        button.def = kButtons[i];
        // A button starts with the image of its own position, until SetButtonImage gives it
        // another.
        button.image = static_cast<int>(i);
        if (button.def.id == cmd::ID_HEIGHT_COMBO) {
            // The boxes are children of the bar, which destroys them. Their window ids come from
            // cmd::MenuId and not straight from the table, so a tool holding a box has to be
            // looked up by the control's id, as ShowOverflowMenu does.
            m_pHeightCombo = new CMFCToolBarLiguan(m_pBar, cmd::MenuId(cmd::ID_HEIGHT_COMBO), 300);
            button.control = m_pHeightCombo;
        } else if (button.def.id == cmd::ID_DRAWING_COMBO) {
            m_pDrawingCombo = new wxComboBox(m_pBar, cmd::MenuId(cmd::ID_DRAWING_COMBO), wxString(),
                                             wxDefaultPosition, wxSize(200, -1), 0, nullptr,
                                             wxCB_DROPDOWN | wxCB_READONLY);
            button.control = m_pDrawingCombo;
        }
        if (button.control)
            button.control->SetToolTip(wxString::FromUTF8(button.def.tooltip));
        m_buttons.push_back(button);
    }
    // The arrow's menu is the bar's own: the framework's would list only
    // plain buttons, by ids a menu cannot carry.
    m_pBar->Bind(wxEVT_AUITOOLBAR_OVERFLOW_CLICK, [this](wxAuiToolBarEvent& event) {
        // Takes its x from the click and its y from the bar's height, so the menu opens at the
        // bar's lower edge.
        ShowOverflowMenu(wxPoint(event.GetClickPoint().x, m_pBar->GetClientSize().y));
    });
    m_pBar->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        // While the bar lays itself out it passes through sizes of its own;
        // it has its place for the arrow only when the arrow is on then.
        if (!m_bRealizing)
            FitToolBarOverflow(*m_pBar, m_pBar->GetClientSize().x);
    });
    AdjustLayout();
    m_pColorButton->Attach(m_pBar);
}

CMainToolBar::MenuPresenter CMainToolBar::SetOverflowPresenter(MenuPresenter presenter)
{
    return std::exchange(OverflowPresenter(), std::move(presenter));
}

// Finds the right edge of the rightmost tool and shows the arrow when that edge reaches `width`.
// It needs the tools' places from the last Realize, so it must run after the layout and not
// before.
void FitToolBarOverflow(wxAuiToolBar& bar, int width)
{
    int right = 0;
    // GetRight is the last pixel inside the rectangle, hence the + 1: a tool at x = 100 that is 24
    // wide ends at 123 and gives 124. With a width of 124 the arrow shows, with 125 it does not. A
    // tool without a sizer item has no place yet and is passed over.
    for (size_t i = 0; i < bar.GetToolCount(); ++i)
        if (wxSizerItem* item = bar.FindToolByIndex(static_cast<int>(i))->GetSizerItem())
            right = std::max(right, item->GetRect().GetRight() + 1);
    const bool fits = right < width;
    // The two are equal only when the arrow is in the wrong state: shown though the tools fit, or
    // off though they do not. Otherwise nothing changes and no repaint is asked for.
    if (bar.GetOverflowVisible() == fits) {
        bar.SetOverflowVisible(!fits);
        bar.Refresh(false);
    }
    KeepToolBarBoxesOffArrow(bar);
}

// Works in two passes: the first collects the hidden tools and counts their boxes' entries, so
// that one block of ids can be reserved; the second builds the menu from them. The popup only
// returns an id, so the matching event is sent from here.
void ShowToolBarOverflowMenu(wxAuiToolBar& bar, const std::vector<OverflowTool>& tools, const wxPoint& at)
{
    // The tools the bar has no room for, in their order.
    std::vector<const OverflowTool*> hidden;
    unsigned entryCount = 0;
    for (const OverflowTool& tool : tools) {
        const int index = bar.GetToolIndex(tool.tool);
        // A tool that is not on the bar at present is left out as well, not just one that fits.
        if (index == wxNOT_FOUND || bar.GetToolFitsByIndex(index))
            continue;
        hidden.push_back(&tool);
        if (tool.kind == ButtonKind::Combo && tool.box)
            entryCount += tool.box->GetCount();
    }
    // The boxes' entries take ids of their own for as long as the menu shows.
    const int firstEntry = entryCount > 0 ? wxWindow::NewControlId(static_cast<int>(entryCount)) : wxID_NONE;
    // Gives the reserved ids back on whichever return is taken. It is declared before the menu, so
    // it is destroyed after it, when no item uses the ids any more. With no entries nothing was
    // reserved, hence the check of count.
    struct Release {
        int first, count;
        ~Release()
        {
            if (count > 0)
                wxWindow::UnreserveControlId(first, count);
        }
    } release{firstEntry, static_cast<int>(entryCount)};
    // Leads from a menu id back to the box and the row it stands for.
    std::map<int, std::pair<wxComboBox*, unsigned>> entries;
    int nextEntry = firstEntry;

    wxMenu menu;
    for (const OverflowTool* tool : hidden) {
        // A menu item cannot carry every command id, so it gets a mapped one; CommandOfMenuId
        // turns the choice back before the command is sent.
        const int item = cmd::MenuId(tool->command);
        switch (tool->kind) {
        case ButtonKind::Combo: {
            wxComboBox* box = tool->box;
            // An empty box would give an empty submenu, so it gets no item.
            if (!box || box->GetCount() == 0)
                break;
            auto* list = new wxMenu;
            for (unsigned i = 0; i < box->GetCount(); ++i) {
                // Ids run on from one box to the next: if the first has 3 entries it takes
                // firstEntry to firstEntry + 2, and the second begins at firstEntry + 3. This must
                // use up exactly the count made in the first pass.
                entries[nextEntry] = {box, i};
                list->AppendRadioItem(nextEntry++, box->GetString(i))->Check(box->GetValue() == box->GetString(i));
            }
            menu.AppendSubMenu(list, tool->text);
            break;
        }
        case ButtonKind::DropDown:
            // The button's own command goes on top, above a separator, because opening a submenu
            // does not run anything by itself. If the menu cannot be made, the command still gets
            // a plain item.
            if (wxMenu* dropDown = CreatePopupMenu(tool->menu)) {
                dropDown->Prepend(item, tool->text);
                dropDown->InsertSeparator(1);
                menu.AppendSubMenu(dropDown, tool->text);
                break;
            }
            menu.Append(item, tool->text);
            break;
        case ButtonKind::Check:
            menu.AppendCheckItem(item, tool->text)->Check(tool->checked);
            break;
        case ButtonKind::Normal:
        case ButtonKind::ColourMenu:
            menu.Append(item, tool->text);
            break;
        }
    }
    // Happens when every tool fits, or when the hidden ones are only empty boxes.
    if (menu.GetMenuItemCount() == 0)
        return;
    const int chosen = OverflowPresenter()(bar, menu, at);
    if (chosen == wxID_NONE)
        return;
    // Box entries are looked up first, since their ids are reserved window ids and not mapped
    // commands.
    if (const auto entry = entries.find(chosen); entry != entries.end()) {
        // As if picked in the box itself.
        auto [box, index] = entry->second;
        // SetSelection sends no event of its own, so without the one built here the box would show
        // the new text and its handlers would not hear of it.
        box->SetSelection(static_cast<int>(index));
        wxCommandEvent pick(wxEVT_COMBOBOX, box->GetId());
        pick.SetEventObject(box);
        pick.SetInt(static_cast<int>(index));
        pick.SetString(box->GetString(index));
        box->GetEventHandler()->ProcessEvent(pick);
        return;
    }
    // As the button's click, under the command's own id.
    wxCommandEvent command(wxEVT_MENU, cmd::CommandOfMenuId(chosen));
    command.SetEventObject(&bar);
    // Sent from the bar, the command event climbs to the parent windows if the bar does not handle
    // it, as a menu command does.
    bar.GetEventHandler()->ProcessEvent(command);
}

// Describes the visible buttons to ShowToolBarOverflowMenu, which itself decides which of them are
// hidden by lack of room.
void CMainToolBar::ShowOverflowMenu(const wxPoint& at)
{
    std::vector<OverflowTool> tools;
    for (int position = 0; position < GetCount(); ++position) {
        const Button& button = m_buttons[static_cast<std::size_t>(position)];
        if (!button.visible)
            continue;
        // The first id finds the tool on the bar and the second is the command to send. They
        // differ for a box, whose tool goes by the control's window id.
        tools.push_back({button.control ? button.control->GetId() : button.def.id, button.def.id,
                         wxString::FromUTF8(button.def.tooltip), button.def.kind, button.def.menu,
                         button.def.kind == ButtonKind::Combo ? static_cast<wxComboBox*>(button.control) : nullptr,
                         IsButtonChecked(position)});
    }
    ShowToolBarOverflowMenu(*m_pBar, tools, at);
}

CMainToolBar::~CMainToolBar() = default;

// Gives 0 for a position outside the table, where CommandToIndex gives -1 for an unknown id.
int CMainToolBar::GetItemID(int position) const
{
    return Valid(position) ? m_buttons[static_cast<std::size_t>(position)].def.id : 0;
}

int CMainToolBar::CommandToIndex(int id) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_buttons[static_cast<std::size_t>(i)].def.id == id)
            return i;
    return -1;
}

// Only notes the wish: the bar keeps its tools until AdjustLayout runs, so several buttons can be
// switched for one rebuild.
void CMainToolBar::SetButtonVisible(int position, bool visible)
{
    if (Valid(position))
        m_buttons[static_cast<std::size_t>(position)].visible = visible;
}

bool CMainToolBar::IsButtonVisible(int position) const
{
    return Valid(position) && m_buttons[static_cast<std::size_t>(position)].visible;
}

// The image is noted even for a hidden button, and AdjustLayout uses it when the button comes
// back.
void CMainToolBar::SetButtonImage(int position, int image)
{
    if (!Valid(position))
        return;
    auto& button = m_buttons[static_cast<std::size_t>(position)];
    button.image = image;
    // Boxes have no bitmap, and the colour button draws its own through m_pColorButton, so neither
    // may be given a table image here. FindTool covers a button made visible but not yet laid out.
    if (button.visible && !button.control && button.def.kind != ButtonKind::ColourMenu &&
        m_pBar->FindTool(button.def.id)) {
        m_pBar->SetToolBitmap(button.def.id, MainToolbarImage(image));
        m_pBar->Refresh(false);
    }
}

int CMainToolBar::GetButtonImage(int position) const
{
    return Valid(position) ? m_buttons[static_cast<std::size_t>(position)].image : -1;
}

// Writes the tick to the field and, for a check button on the bar, to the tool too, since
// IsButtonChecked trusts the tool as long as there is one.
void CMainToolBar::SetButtonChecked(int position, bool checked)
{
    if (!Valid(position))
        return;
    auto& button = m_buttons[static_cast<std::size_t>(position)];
    button.checked = checked;
    if (button.def.kind == ButtonKind::Check && m_pBar->FindTool(button.def.id)) {
        m_pBar->ToggleTool(button.def.id, checked);
        m_pBar->Refresh(false);
    }
}

bool CMainToolBar::IsButtonChecked(int position) const
{
    if (!Valid(position))
        return false;
    const auto& button = m_buttons[static_cast<std::size_t>(position)];
    // A click by the user toggles the tool without passing through SetButtonChecked, so the field
    // may be behind; it counts only while the tool is absent.
    if (button.def.kind == ButtonKind::Check && m_pBar->FindTool(button.def.id))
        return m_pBar->GetToolToggled(button.def.id);
    return button.checked;
}

// Kept as a flag beside the tick; setting it does not touch the tool or repaint the bar.
void CMainToolBar::SetButtonIndeterminate(int position, bool indeterminate)
{
    if (Valid(position))
        m_buttons[static_cast<std::size_t>(position)].indeterminate = indeterminate;
}

bool CMainToolBar::IsButtonIndeterminate(int position) const
{
    return Valid(position) && m_buttons[static_cast<std::size_t>(position)].indeterminate;
}

// Rebuilds the bar from m_buttons. The order matters: save the ticks, clear, add the visible
// tools, Realize, restore the ticks, fit the arrow, and last report the new size to the docking
// manager.
void CMainToolBar::AdjustLayout()
{
    // A check button's state lives in the tool while it is shown; keep it
    // across the rebuild.
    for (auto& button : m_buttons)
        if (button.def.kind == ButtonKind::Check && m_pBar->FindTool(button.def.id))
            button.checked = m_pBar->GetToolToggled(button.def.id);

    // Takes the tools with their ticks off the bar, but the box controls live on and are added
    // again below.
    m_pBar->Clear();
    // The arrow has its place in the layout; it shows only when needed.
    m_pBar->SetOverflowVisible(true);
    for (auto& button : m_buttons) {
        // A box is a window of its own: leaving its tool out would not make it disappear, so it is
        // hidden or shown directly.
        if (button.control)
            button.control->Show(button.visible);
        if (!button.visible)
            continue;
        const wxString tip = wxString::FromUTF8(button.def.tooltip);
        switch (button.def.kind) {
        case ButtonKind::Combo:
            m_pBar->AddControl(static_cast<wxControl*>(button.control), tip);
            break;
        case ButtonKind::Check:
            m_pBar->AddTool(button.def.id, tip, MainToolbarImage(button.image), tip, wxITEM_CHECK);
            break;
        case ButtonKind::ColourMenu:
            // The image comes from the colour button and not from the table, so a rebuild does not
            // lose the swatch it shows.
            m_pBar->AddTool(button.def.id, tip, m_pColorButton->MakeImage(), tip, wxITEM_NORMAL);
            m_pBar->SetToolDropDown(button.def.id, true);
            break;
        case ButtonKind::DropDown:
            m_pBar->AddTool(button.def.id, tip, MainToolbarImage(button.image), tip,
                            wxITEM_NORMAL);
            m_pBar->SetToolDropDown(button.def.id, true);
            break;
        case ButtonKind::Normal:
            m_pBar->AddTool(button.def.id, tip, MainToolbarImage(button.image), tip,
                            wxITEM_NORMAL);
            break;
        }
    }
    // Realize may resize the bar before the tools have their final places; the flag holds the size
    // handler back, and the call to FitToolBarOverflow further down does its work once.
    m_bRealizing = true;
    m_pBar->Realize();
    m_bRealizing = false;
    // Freshly added check tools start unticked, so the ticks saved at the top go back in here.
    for (const auto& button : m_buttons)
        if (button.visible && button.def.kind == ButtonKind::Check)
            m_pBar->ToggleTool(button.def.id, button.checked);
    FitToolBarOverflow(*m_pBar, m_pBar->GetClientSize().x);
    m_pBar->Refresh(false);

    // A bar docked by a manager keeps the size it was given; tell it the new
    // one. The frame's next paint shows it: a stock update would paint the
    // whole main window at once, its tree and the window being opened too.
    if (auto* manager = wxAuiManager::GetManager(m_pBar)) {
        wxAuiPaneInfo& pane = manager->GetPane(m_pBar);
        // GetPane answers with a null pane, not OK, when the manager does not know this bar;
        // changing that shared object would be wrong.
        if (pane.IsOk()) {
            // Must come before the layout, which gives the pane its room from this size.
            pane.BestSize(m_pBar->GetBestSize());
            if (auto* layout = dynamic_cast<CPaneLayoutManager*>(manager))
                layout->LayOut();
            else
                manager->Update();
        }
    }
}

}  // namespace frame
