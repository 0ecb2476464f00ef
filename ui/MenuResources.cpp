/*
 * Turns tables of commands into wxWidgets menus. CreateMenuBar and CreatePopupMenu pick a table by
 * resource id, a switch returns it as a tree of entries, and AppendEntries walks that tree and
 * creates the items. The two colour lists skip the tables and are filled straight from
 * kColourPresets, since their items need images, for which an entry has no field. An id without a
 * table gives an empty list, which both creators turn into null before they allocate any wx
 * object. Nothing is kept between calls, so each call builds a new menu.
 */
#include "ui/MenuResources.h"

#include "ui/ColourPresets.h"
#include "ui/CommandIds.h"
#include "ui/Icons.h"
#include "platform/WxText.h"

#include <wx/menu.h>

#include <vector>

namespace frame {

namespace {

// One entry of a menu table: a command, a separator (id 0) or a sub-menu
// (items not empty).
struct Entry {
    // Also 0 for a sub-menu, so the id alone does not identify a separator.
    int id = 0;
    // The entry keeps the bare pointer. The tables pass string literals; a text built at run time
    // would have to outlive the tree.
    const char* text = "";
    const char* help = "";
    wxItemKind kind = wxITEM_NORMAL;
    // A vector of the still incomplete Entry is allowed since C++17, and it lets the tree nest to
    // any depth.
    std::vector<Entry> items;
};

// Leaving out the help gives an empty string, not a null pointer, so AppendEntries can convert it
// without a test.
Entry Item(int id, const char* text, const char* help = "")
{
    return Entry{id, text, help, wxITEM_NORMAL, {}};
}

// The table holds no checked state, so the mark has to be set after the menu is built.
Entry Check(int id, const char* text, const char* help = "")
{
    return Entry{id, text, help, wxITEM_CHECK, {}};
}

// The defaults alone make the separator: id 0 and no items.
Entry Separator()
{
    return Entry{};
}

// The list must not be empty: with id 0 and no items, a nested popup would be appended as a
// separator. There is no help parameter because AppendEntries passes none on for sub-menus.
Entry Popup(const char* text, std::vector<Entry> items)
{
    return Entry{0, text, "", wxITEM_NORMAL, std::move(items)};
}

// The looks are check items, not a radio group: the four raised styles sit
// in a sub-menu of their own, and a radio group cannot span two menus. The
// frame's update handler checks exactly the item of the current look.
// Each look is named by how it looks.
Entry LookMenu()
{
    using namespace cmd;
    return Popup("应用程序外观(&A)",
                 {Check(ID_VIEW_APPLOOK_WIN_2000, "经典灰色"),
                  Check(ID_VIEW_APPLOOK_OFF_XP, "浅米色平面"),
                  Check(ID_VIEW_APPLOOK_WIN_XP, "米色蓝标题"),
                  Check(ID_VIEW_APPLOOK_OFF_2003, "蓝色渐变"),
                  Check(ID_VIEW_APPLOOK_VS_2005, "白米色渐变"),
                  Popup("立体样式", {Check(ID_VIEW_APPLOOK_OFF_2007_BLUE, "蓝色样式"),
                                     Check(ID_VIEW_APPLOOK_OFF_2007_BLACK, "黑色样式"),
                                     Check(ID_VIEW_APPLOOK_OFF_2007_SILVER, "银色样式"),
                                     Check(ID_VIEW_APPLOOK_OFF_2007_AQUA, "水绿色样式")})});
}

Entry ViewMenu()
{
    using namespace cmd;
    // Nested lists become nested menus: this menu opens the look menu, which opens the raised
    // styles, three menus deep below the bar.
    return Popup("视图(&V)",
                 {Popup("工具栏和停靠窗口(&T)", {Check(ID_VIEW_TOOLBAR, "标准"),
                                                 Check(ID_VIEW_COLOR_TOOLBAR, "颜色"), Separator(),
                                                 Item(ID_CUSTOMIZE, "自定义...")}),
                  Check(ID_VIEW_STATUS_BAR, "状态栏(&S)"), Separator(), LookMenu()});
}

// The menus every window kind shares after its own ones.
std::vector<Entry> CommonMenus()
{
    using namespace cmd;
    // The order here is the order on the bar. Returning by value lets MenuBarEntries move each
    // menu out instead of copying its tree.
    return {ViewMenu(),
            Popup("设置", {Item(ID_PATH_SETTINGS, "路径设置管理器")}),
            Popup("我的资料", {Item(ID_MY_DOCUMENTS, "打开我的资料")}),
            Popup("计算器", {Item(ID_CALCULATOR, "打开计算器")}),
            Popup("软件升级", {Item(ID_VERSION_UPGRADE, "软件版本升级")}),
            Popup("在线支持", {Item(ID_ONLINE_SUPPORT, "在线支持"), Item(ID_CONTACT, "联系我们")}),
            Popup("窗口(&W)", {Item(ID_WINDOW_MANAGER, "窗口(&W)...")}),
            Popup("帮助(&H)", {Item(ID_OPEN_TUTORIAL, "打开教程"), Separator(),
                               Item(ID_APP_ABOUT, "关于 Brevanta(&A)...")})};
}

// Collects a window kind's own menus first and then the shared ones, left to right as they stand
// on the bar. For IDR_TABLE that is 3 own menus plus 8 shared ones, 11 in all.
std::vector<Entry> MenuBarEntries(int resourceId)
{
    using namespace cmd;
    std::vector<Entry> menus;
    switch (resourceId) {
    // Both ids use one table, so a change here shows in both bars.
    case IDR_MAINFRAME:
    case IDR_MANAGE:
        menus.push_back(Popup("文件(&F)", {Item(ID_NEW_PROJECT, "新建工程(&N)...", "新建一个装修或安装工程"),
                                           Separator(), Item(ID_APP_EXIT, "退出(&X)")}));
        break;
    case IDR_DRAWING:
        menus.push_back(Popup("文件(&F)", {Item(ID_BACKUP, "备份", "对本工程做备份"),
                                           Item(ID_RESTORE_PANE_POSITIONS, "恢复属性窗口位置"), Separator(),
                                           Item(ID_CLOSE_DRAWING, "退出", "退出图形算量窗口进入工程管理器")}));
        // ID_EXPORT_TO_EXCEL is also in the IDR_TABLE bar, with a different help text. The id
        // alone therefore does not say which data is to be exported.
        menus.push_back(Popup("功能", {Item(ID_ADD_DATA, "添加数据到工程"), Item(ID_REFRESH, "刷新"),
                                       Item(ID_NOTEPAD, "记事本"),
                                       Item(ID_EXPORT_TO_EXCEL, "输出到Excel表", "数据窗口的数据输出到Excel表中"),
                                       Item(ID_COLOUR_BY_WIRE_COUNT, "按线根数设置测量图元颜色",
                                            "显示的测量线、圆弧和立管取设置中其线根数的颜色")}));
        break;
    case IDR_TABLE:
        menus.push_back(Popup("文件(&F)", {Item(ID_PRINT_PREVIEW, "打印预览"), Item(ID_PRINT, "打印"),
                                           Separator(), Item(ID_CLOSE_CHILD, "关闭")}));
        menus.push_back(Popup("操作", {Item(ID_TABLE_SETTINGS, "显示设置", "表格显示设置"),
                                       Item(ID_FILTER_DATA, "数据过滤"), Item(ID_SUMMARIZE_ALL, "所有数据汇总"),
                                       Item(ID_EXPORT_TO_EXCEL, "输出到Excel表", "汇总表中的数据输出到Excel表中"),
                                       Item(ID_RESTORE_ORDER, "恢复数据默认排列顺序"), Separator(),
                                       Item(ID_PRICING_EXPORT, "计价格式导出", "导出格式适合计价软件格式"),
                                       Item(ID_RISER_STATISTICS, "立管长度统计", "按管道名称和位置统计立管的长度"),
                                       Item(ID_Y_PART_STATISTICS, "Y值统计", "按名称和位置统计计算规则含X+Y的Y值部分"),
                                       Item(ID_DUCT_STATISTICS, "风管规格统计", "按圆形、矩形风管和规格范围统计风管"),
                                       Separator(),
                                       Item(ID_AUTO_ASSIGN, "自动套清单定额", "按自动套用模板给汇总行套清单和定额编号"),
                                       Item(ID_EDIT_ASSIGN_TEMPLATE, "自动套用模板设置"),
                                       Item(ID_EXPORT_ASSIGN_TEMPLATE, "导出自动套用模板"),
                                       Item(ID_IMPORT_ASSIGN_TEMPLATE, "导入自动套用模板")}));
        menus.push_back(Popup("对量", {Item(ID_IMPORT_REVIEW_PROJECT, "导入送审工程", "导入送审工程文件夹与本汇总表对量"),
                                       Item(ID_IMPORT_REVIEW_EXCEL, "导入送审Excel汇总表", "导入Excel汇总表的一张表与本汇总表对量"),
                                       Item(ID_SHOW_UNMATCHED, "被审工程未匹配项显示", "列出还没有匹配到本汇总表的被审工程量"),
                                       Separator(), Item(ID_CLEAR_RECONCILIATION, "清除对量", "清除本工程的全部对量数据")}));
        break;
    default:
        // Returns before the shared menus are added. With a break instead, an unknown id would
        // give a bar of the 8 shared menus and CreateMenuBar would not return null.
        return {};
    }
    // The loop keeps the returned vector alive until it ends, so its elements can be moved from.
    for (auto& menu : CommonMenus())
        menus.push_back(std::move(menu));
    return menus;
}

// Gives the flat item list of a drop-down menu. The two colour menu ids are not cases here:
// CreatePopupMenu handles them before it calls this, and here they would give an empty list.
std::vector<Entry> PopupEntries(int resourceId)
{
    using namespace cmd;
    switch (resourceId) {
    case IDR_MENU_BASE:
        return {Item(ID_SAVE_DRAWING_AS, "图纸另存为"),
                Separator(),
                Item(ID_SHOW_ALL_BASE, "显示所有底图图元"),
                Item(ID_SHOW_SELECTED_BASE, "显示选中"),
                Item(ID_HIDE_SELECTED_BASE, "隐藏选中"),
                Item(ID_SHOW_LAYERS_OF_BASE, "显示图元所在图层"),
                Item(ID_HIDE_LAYERS_OF_BASE, "隐藏图元所在图层"),
                Item(ID_HIDE_SAME_BASE, "隐藏相同图元"),
                Item(ID_KEEP_BASE_STATE, "永久保存现在底图状态"),
                Item(ID_RESTORE_BASE, "恢复底图"),
                Separator(),
                Item(ID_EXPLODE_BLOCK, "炸开选中图块"),
                Item(ID_ENLARGE_BASE, "放大底图及底图上的测量图元"),
                Item(ID_COPY_BASE, "复制"),
                Item(ID_PASTE_BASE, "粘贴"),
                Separator(),
                Item(ID_LAYER_MANAGER, "图层选择管理器")};
    case IDR_MENU_RULER:
        return {Item(ID_CONTINUOUS_LINE, "连续画线"), Item(ID_SEGMENTED_LINE, "分段画线")};
    case IDR_MENU_COUNT:
        return {Item(ID_COUNT_WITH_SELECTED_LINE, "根据选中测量线结合选中底图图元数"),
                Item(ID_COUNT_BATCH, "批量数数量"),
                Item(ID_COUNT_BY_TEXT, "根据输入文字数数量"),
                Item(ID_COUNT_WITH_ADDED_LINES, "根据已添加测量线结合底图图元数数量"),
                Item(ID_COUNT_CROSSINGS, "根据当前测量线与已添加测量线相交数数量"),
                Item(ID_READ_JUNCTION_BOXES, "自动识别接线盒"),
                Item(ID_COUNT_SAME_DEVICES, "选中相同设备的计数"),
                Item(ID_DISTRIBUTION_BOXES, "生成配电箱数量（选中文字结合数据添加页生成数据行）")};
    case IDR_MENU_RISER:
        return {Item(ID_RISER_AT_CURRENT_LINE, "与当前测量线相交布置一根立管"),
                Item(ID_WIRES_FROM_TRAY_RISERS, "根据选中桥架立管生成竖向电缆或电线")};
    case IDR_MENU_SELECT:
        // The key names in two of these labels are set off by spaces, not by a tab, so wxWidgets
        // shows them as plain text and makes no accelerator from them. The keys need handling
        // elsewhere, and a changed key must be changed here too.
        return {Item(ID_SELECT_CURRENT_ELEMENTS, "选中当前测量图元"),
                Item(ID_SELECT_CURRENT_LINES, "选中当前测量线"),
                Item(ID_SHOW_SELECTED_ELEMENTS, "显示选中测量图元"),
                Item(ID_HIDE_SELECTED_ELEMENTS, "隐藏选中测量图元"),
                Item(ID_MOVE_ELEMENTS, "移动测量图元位置    快捷键 W"),
                Item(ID_CHANGE_ELEMENT, "变更                快捷键 Ctrl+D"),
                Item(ID_BREAK_LINE, "测量线打断"),
                Item(ID_SHOW_ELEMENT_QUANTITIES, "显示选中测量图元工程量"),
                Item(ID_DESCRIPTION_ELEMENT, "添加描述图元"),
                Item(ID_SPLIT_QUANTITIES, "拆分工程量"),
                Item(ID_FLIP_X, "以X轴翻转"),
                Item(ID_FLIP_Y, "以Y轴翻转"),
                Item(ID_AREA_SELECT, "区域选择"),
                Item(ID_FIND_DUPLICATES, "查找重复测量图元"),
                Item(ID_SHOW_SAME_HEIGHT_RISERS, "只显示相同高度的立管"),
                Separator(),
                Item(ID_RECALCULATE, "重新计算")};
    case IDR_MENU_FIRE:
        return {Item(ID_WIRE_FROM_DEVICES, "根据选中设备布线"), Item(ID_WIRE_FROM_LINES, "根据选中测量线布线"),
                Item(ID_WIRE_ALL_DRAWINGS, "整体布线")};
    case IDR_MENU_VENT:
        return {Item(ID_EXTEND_DUCT, "通风管道延伸")};
    case IDR_MENU_TRAY_RISER:
        return {Item(ID_TRAY_RISER, "桥架立管")};
    case IDR_MENU_ELECTRIC:
        return {Item(ID_WIRE_BY_SYSTEM, "根据系统布线"), Item(ID_FIRE_ELECTRIC_WIRING, "消防电布线")};
    case IDR_MENU_OPACITY:
        // Each step is a command of its own, 11 from 0 to 100 percent, because a menu click
        // delivers an id and no value.
        return {Item(ID_TRANSPARENCY_0, "不透明"),        Item(ID_TRANSPARENCY_10, "透明度：10%"),
                Item(ID_TRANSPARENCY_20, "透明度：20%"),   Item(ID_TRANSPARENCY_30, "透明度：30%"),
                Item(ID_TRANSPARENCY_40, "透明度：40%"),   Item(ID_TRANSPARENCY_50, "透明度：50%"),
                Item(ID_TRANSPARENCY_60, "透明度：60%"),   Item(ID_TRANSPARENCY_70, "透明度：70%"),
                Item(ID_TRANSPARENCY_80, "透明度：80%"),   Item(ID_TRANSPARENCY_90, "透明度：90%"),
                Item(ID_TRANSPARENCY_100, "透明度：100%")};
    default:
        return {};
    }
}

// Appends the entries in order and calls itself for each sub-menu, so the depth of the recursion
// is the depth of the table. The menu must not be null; the entries are only read.
void AppendEntries(wxMenu* menu, const std::vector<Entry>& entries)
{
    for (const auto& entry : entries) {
        // This test has to come first, because a sub-menu has id 0 as well. Id 0 with one item
        // becomes a sub-menu, id 0 with none a separator, and ID_PRINT with none a command.
        if (!entry.items.empty()) {
            auto* sub = new wxMenu;
            AppendEntries(sub, entry.items);
            // The parent menu takes ownership of the sub-menu, so deleting the outermost menu
            // frees the whole tree.
            menu->AppendSubMenu(sub, platform::ToWx(entry.text));
        } else if (entry.id == 0) {
            menu->AppendSeparator();
        } else {
            menu->Append(cmd::MenuId(entry.id), platform::ToWx(entry.text), platform::ToWx(entry.help), entry.kind);
        }
    }
}

}  // namespace

wxMenuBar* CreateMenuBar(int resourceId)
{
    const auto menus = MenuBarEntries(resourceId);
    if (menus.empty())
        return nullptr;
    auto* bar = new wxMenuBar;
    // A bar holds only menus, so just the text and items of a top-level entry are used. A plain
    // item or separator at this level would turn into a menu with nothing in it.
    for (const auto& entry : menus) {
        auto* menu = new wxMenu;
        AppendEntries(menu, entry.items);
        bar->Append(menu, platform::ToWx(entry.text));
    }
    return bar;
}

wxMenu* CreatePopupMenu(int resourceId)
{
    if (resourceId == cmd::IDR_COLOR_MENU || resourceId == cmd::IDR_ROW_COLOR_MENU) {
        // The colour lists show each colour beside its name: the images of
        // the hidden colour toolbar.
        const bool rows = resourceId == cmd::IDR_ROW_COLOR_MENU;
        auto* menu = new wxMenu;
        // Each preset carries two commands, and rows picks the one to use. A preset added to
        // kColourPresets thus appears in both lists and needs both commands.
        for (const auto& preset : kColourPresets) {
            auto* item = new wxMenuItem(
                menu, cmd::MenuId(rows ? preset.rowCommand : preset.elementCommand), platform::ToWx(preset.text));
            // Set before Append, so that the item already has its image when the native entry is
            // created.
            item->SetBitmap(ColourSwatch(wxColour(preset.red, preset.green, preset.blue)));
            menu->Append(item);
        }
        // This entry is no preset, so it is added after the loop with its own pair of commands,
        // chosen by rows in the same way.
        auto* more = new wxMenuItem(menu, cmd::MenuId(rows ? cmd::ID_ROW_COLOUR_MORE : cmd::ID_ELEMENT_COLOUR_MORE),
                                    platform::ToWx(kMoreColourText));
        more->SetBitmap(MoreColoursSwatch());
        menu->Append(more);
        // Only the row list offers clearing; the element list ends with the entry above.
        if (rows) {
            menu->AppendSeparator();
            menu->Append(cmd::MenuId(cmd::ID_ROW_COLOUR_CLEAR), platform::ToWx("擦除颜色"));
        }
        return menu;
    }
    const auto entries = PopupEntries(resourceId);
    if (entries.empty())
        return nullptr;
    // No wx object takes this menu over here, unlike the menus of a bar, so it leaks unless the
    // caller deletes it.
    auto* menu = new wxMenu;
    AppendEntries(menu, entries);
    return menu;
}

}  // namespace frame
