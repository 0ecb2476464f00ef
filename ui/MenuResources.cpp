#include "ui/MenuResources.h"

#include "ui/ColourPresets.h"
#include "ui/CommandIds.h"
#include "ui/Icons.h"

#include <wx/menu.h>

#include <vector>

namespace frame {

namespace {

// One entry of a menu table: a command, a separator (id 0) or a sub-menu
// (items not empty).
struct Entry {
    int id = 0;
    const char* text = "";
    const char* help = "";
    wxItemKind kind = wxITEM_NORMAL;
    std::vector<Entry> items;
};

Entry Item(int id, const char* text, const char* help = "")
{
    return Entry{id, text, help, wxITEM_NORMAL, {}};
}

Entry Check(int id, const char* text, const char* help = "")
{
    return Entry{id, text, help, wxITEM_CHECK, {}};
}

Entry Separator()
{
    return Entry{};
}

Entry Popup(const char* text, std::vector<Entry> items)
{
    return Entry{0, text, "", wxITEM_NORMAL, std::move(items)};
}

wxString Utf8(const char* text)
{
    return wxString::FromUTF8(text);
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

std::vector<Entry> MenuBarEntries(int resourceId)
{
    using namespace cmd;
    std::vector<Entry> menus;
    switch (resourceId) {
    case IDR_MAINFRAME:
    case IDR_MANAGE:
        menus.push_back(Popup("文件(&F)", {Item(ID_NEW_PROJECT, "新建工程(&N)...", "新建一个装修或安装工程"),
                                           Separator(), Item(ID_APP_EXIT, "退出(&X)")}));
        break;
    case IDR_DRAWING:
        menus.push_back(Popup("文件(&F)", {Item(37498, "备份", "对本工程做备份"),
                                           Item(37541, "恢复属性窗口位置"), Separator(),
                                           Item(32921, "退出", "退出图形算量窗口进入工程管理器")}));
        menus.push_back(Popup("功能", {Item(33023, "添加数据到工程"), Item(32940, "刷新"),
                                       Item(32919, "记事本"),
                                       Item(37121, "输出到Excel表", "数据窗口的数据输出到Excel表中"),
                                       Item(37463, "按线根数设置测量图元颜色",
                                            "显示的测量线、圆弧和立管取设置中其线根数的颜色")}));
        break;
    case IDR_TABLE:
        menus.push_back(Popup("文件(&F)", {Item(33083, "打印预览"), Item(33084, "打印"),
                                           Separator(), Item(ID_CLOSE_CHILD, "关闭")}));
        menus.push_back(Popup("操作", {Item(37259, "显示设置", "表格显示设置"),
                                       Item(37353, "数据过滤"), Item(37356, "所有数据汇总"),
                                       Item(37121, "输出到Excel表", "汇总表中的数据输出到Excel表中"),
                                       Item(37508, "恢复数据默认排列顺序"), Separator(),
                                       Item(37431, "计价格式导出", "导出格式适合计价软件格式"),
                                       Item(37488, "立管长度统计", "按管道名称和位置统计立管的长度"),
                                       Item(37489, "Y值统计", "按名称和位置统计计算规则含X+Y的Y值部分"),
                                       Item(37496, "风管规格统计", "按圆形、矩形风管和规格范围统计风管"),
                                       Separator(),
                                       Item(37449, "自动套清单定额", "按自动套用模板给汇总行套清单和定额编号"),
                                       Item(37450, "自动套用模板设置"), Item(37452, "导出自动套用模板"),
                                       Item(37454, "导入自动套用模板")}));
        menus.push_back(Popup("对量", {Item(37504, "导入送审工程", "导入送审工程文件夹与本汇总表对量"),
                                       Item(37502, "导入送审Excel汇总表", "导入Excel汇总表的一张表与本汇总表对量"),
                                       Item(37506, "被审工程未匹配项显示", "列出还没有匹配到本汇总表的被审工程量"),
                                       Separator(), Item(37525, "清除对量", "清除本工程的全部对量数据")}));
        break;
    default:
        return {};
    }
    for (auto& menu : CommonMenus())
        menus.push_back(std::move(menu));
    return menus;
}

std::vector<Entry> PopupEntries(int resourceId)
{
    using namespace cmd;
    switch (resourceId) {
    case IDR_MENU_BASE:
        return {Item(37238, "图纸另存为"),
                Separator(),
                Item(37239, "显示所有底图图元"),
                Item(37240, "显示选中"),
                Item(37241, "隐藏选中"),
                Item(37242, "显示图元所在图层"),
                Item(37243, "隐藏图元所在图层"),
                Item(37244, "隐藏相同图元"),
                Item(37245, "永久保存现在底图状态"),
                Item(37246, "恢复底图"),
                Separator(),
                Item(37348, "炸开选中图块"),
                Item(37524, "放大底图及底图上的测量图元"),
                Item(37535, "复制"),
                Item(37536, "粘贴"),
                Separator(),
                Item(37520, "图层选择管理器")};
    case IDR_MENU_RULER:
        return {Item(37249, "连续画线"), Item(37250, "分段画线")};
    case IDR_MENU_COUNT:
        return {Item(37247, "根据选中测量线结合选中底图图元数"),
                Item(37308, "批量数数量"),
                Item(37351, "根据输入文字数数量"),
                Item(37360, "根据已添加测量线结合底图图元数数量"),
                Item(37470, "根据当前测量线与已添加测量线相交数数量"),
                Item(37491, "自动识别接线盒"),
                Item(37468, "选中相同设备的计数"),
                Item(37494, "生成配电箱数量（选中文字结合数据添加页生成数据行）")};
    case IDR_MENU_RISER:
        return {Item(37248, "与当前测量线相交布置一根立管"),
                Item(37466, "根据选中桥架立管生成竖向电缆或电线")};
    case IDR_MENU_SELECT:
        return {Item(37251, "选中当前测量图元"),
                Item(37253, "选中当前测量线"),
                Item(37254, "显示选中测量图元"),
                Item(37255, "隐藏选中测量图元"),
                Item(37269, "移动测量图元位置    快捷键 W"),
                Item(37280, "变更                快捷键 Ctrl+D"),
                Item(37312, "测量线打断"),
                Item(37314, "显示选中测量图元工程量"),
                Item(37337, "添加描述图元"),
                Item(37364, "拆分工程量"),
                Item(37367, "以X轴翻转"),
                Item(37368, "以Y轴翻转"),
                Item(37416, "区域选择"),
                Item(37418, "查找重复测量图元"),
                Item(37256, "只显示相同高度的立管"),
                Separator(),
                Item(37300, "重新计算")};
    case IDR_MENU_FIRE:
        return {Item(37310, "根据选中设备布线"), Item(37333, "根据选中测量线布线"),
                Item(37414, "整体布线")};
    case IDR_MENU_VENT:
        return {Item(37335, "通风管道延伸")};
    case IDR_MENU_TRAY_RISER:
        return {Item(37340, "桥架立管")};
    case IDR_MENU_ELECTRIC:
        return {Item(37343, "根据系统布线"), Item(37344, "消防电布线")};
    case IDR_MENU_OPACITY:
        return {Item(37382, "不透明"),        Item(37383, "透明度：10%"),
                Item(37384, "透明度：20%"),   Item(37385, "透明度：30%"),
                Item(37386, "透明度：40%"),   Item(37387, "透明度：50%"),
                Item(37388, "透明度：60%"),   Item(37389, "透明度：70%"),
                Item(37390, "透明度：80%"),   Item(37393, "透明度：90%"),
                Item(37392, "透明度：100%")};
    default:
        return {};
    }
}

void AppendEntries(wxMenu* menu, const std::vector<Entry>& entries)
{
    for (const auto& entry : entries) {
        if (!entry.items.empty()) {
            auto* sub = new wxMenu;
            AppendEntries(sub, entry.items);
            menu->AppendSubMenu(sub, Utf8(entry.text));
        } else if (entry.id == 0) {
            menu->AppendSeparator();
        } else {
            menu->Append(cmd::MenuId(entry.id), Utf8(entry.text), Utf8(entry.help), entry.kind);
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
    for (const auto& entry : menus) {
        auto* menu = new wxMenu;
        AppendEntries(menu, entry.items);
        bar->Append(menu, Utf8(entry.text));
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
        for (const auto& preset : kColourPresets) {
            auto* item = new wxMenuItem(
                menu, cmd::MenuId(rows ? preset.rowCommand : preset.elementCommand), Utf8(preset.text));
            item->SetBitmap(ColourSwatch(wxColour(preset.red, preset.green, preset.blue)));
            menu->Append(item);
        }
        auto* more = new wxMenuItem(menu, cmd::MenuId(rows ? kMoreRowColour : kMoreElementColour),
                                    Utf8(kMoreColourText));
        more->SetBitmap(MoreColoursSwatch());
        menu->Append(more);
        if (rows) {
            menu->AppendSeparator();
            menu->Append(cmd::MenuId(kClearRowColour), Utf8("擦除颜色"));
        }
        return menu;
    }
    const auto entries = PopupEntries(resourceId);
    if (entries.empty())
        return nullptr;
    auto* menu = new wxMenu;
    AppendEntries(menu, entries);
    return menu;
}

}  // namespace frame
