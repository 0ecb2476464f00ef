// Command ids of the main frame, its menus and its main toolbar. Each command
// has one fixed number for the whole program, so that every window that
// handles a command, shows or hides a toolbar button or checks a menu item
// uses the same id as the menu that sends it, and the settings and tests that
// name a command by number stay valid.
#pragma once

namespace cmd {

// Menus, toolbars and images that are addressed by number.
enum Resource {
    IDR_MAINFRAME = 128,         // main menu, no child window open
    IDR_DRAWING = 130,           // menu of a drawing window
    IDR_MANAGE = 314,            // menu of the project manager window
    IDR_TABLE = 105,             // menu of a quantity table window
    IDR_MAIN_TOOLBAR = 382,      // the main toolbar every child shares
    IDR_COLOR_TOOLBAR = 368,     // hidden colour toolbar: images only
    IDR_COLOR_MENU = 367,        // drop-down of the element colour button
    IDR_MENU_BASE = 403,         // 底图选择下拉菜单
    IDR_MENU_RULER = 404,        // 测量尺下拉框
    IDR_MENU_COUNT = 405,        // 计数标记下拉
    IDR_MENU_RISER = 406,        // 立管下拉
    IDR_MENU_SELECT = 407,       // 鼠标选择下拉
    IDR_MENU_FIRE = 414,         // 消防下拉
    IDR_MENU_VENT = 430,         // 通风下拉
    IDR_MENU_TRAY_RISER = 431,   // 桥架立管
    IDR_MENU_ELECTRIC = 433,     // 电气布线
    IDR_MENU_OPACITY = 451,      // 底图颜色显示透明度
    IDR_ROW_COLOR_MENU = 452,    // drop-down of the data table's row colour button
};

// Images of the main toolbar's image list beyond the buttons' own (button
// at position i shows image i until someone gives it another).
enum Image {
    IMAGE_EDIT_OFF = 20,         // position 20 (37473), columns locked
    IMAGE_LOCK_OPEN = 36,        // position 36 (32954), elements unlocked
    IMAGE_BASE_OWN = 37,         // position 37 (32960), base drawing in its colours
    IMAGE_LOCK_CLOSED = 82,
    IMAGE_BASE_GREY = 83,
    IMAGE_EDIT_ON = 84,
    IMAGE_COLOR_BUTTON = 365,    // the element colour button's image
};

enum Command {
    // Framework commands of the main frame.
    ID_CUSTOMIZE = 126,
    ID_WINDOW_MANAGER = 131,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_VIEW_COLOR_TOOLBAR = 59394,
    ID_STATUS_PANE = 9901,

    // Application looks, 应用程序外观.
    ID_VIEW_APPLOOK_WIN_2000 = 210,
    ID_VIEW_APPLOOK_OFF_XP = 211,
    ID_VIEW_APPLOOK_WIN_XP = 212,
    ID_VIEW_APPLOOK_OFF_2003 = 213,
    ID_VIEW_APPLOOK_VS_2005 = 214,
    ID_VIEW_APPLOOK_OFF_2007_BLUE = 215,
    ID_VIEW_APPLOOK_OFF_2007_BLACK = 216,
    ID_VIEW_APPLOOK_OFF_2007_SILVER = 217,
    ID_VIEW_APPLOOK_OFF_2007_AQUA = 218,

    // Commands of the main frame itself.
    ID_OPEN_TUTORIAL = 37275,         // 帮助 > 打开教程, F1 in drawing windows
    ID_OPEN_TUTORIAL_MANAGER = 32878, // the same from the project manager
    ID_VERSION_UPGRADE = 37271,
    ID_PATH_SETTINGS = 37298,
    ID_CONTACT = 37302,
    ID_MY_DOCUMENTS = 37317,
    ID_CALCULATOR = 37322,
    ID_ONLINE_SUPPORT = 37328,
    ID_CLOSE_CHILD = 33085,           // 文件 > 关闭, Ctrl+F4, Ctrl+W: the active child window
    ID_CLOSE_DRAWING = 32921,         // 文件 > 退出 of a drawing window: the same for it
    ID_NEW_PROJECT = 572,             // 文件 > 新建工程 and its toolbar button: the project tree's command

    // Main toolbar buttons with a role in the frame.
    ID_REFRESH = 32940,
    ID_HEIGHT_COMBO = 32951,
    ID_DRAWING_COMBO = 32952,
    ID_LOCK = 32954,
    ID_BASE_COLOUR = 32960,
    ID_ELEMENT_COLOUR = 32961,

    // Commands of the project manager's buttons on the main toolbar.
    ID_CONFIG_FILES = 32809,              // 配置文件管理
    ID_RECYCLE_BIN = 32855,               // 回收站
    ID_MANAGER_UPGRADE = 32867,           // 软件升级 (the manager's button)
    ID_DEFAULT_SETTINGS = 32868,          // 新建工程默认设置
    ID_REPAIR_DRAWING = 32869,            // 图纸转换修复
    ID_ADD_DRAWING = 32870,               // 添加图纸
    ID_DELETE_DRAWING = 32871,            // 删除图纸
    ID_RENAME_DRAWING = 32872,            // 修改图纸名称
    ID_COPY_DRAWING = 32873,              // 复制图纸
    ID_PASTE_DRAWING = 32874,             // 粘贴图纸
    ID_COPY_CONFIG = 32875,               // 复制配置文件
    ID_PASTE_CONFIG = 32876,              // 粘贴配置文件

    // Commands of the drawing window: menus, main toolbar and keys.
    ID_NOTEPAD = 32919,                   // 记事本
    ID_BASE_SELECT_MODE = 32922,          // 底图选择状态 (drop-down 403)
    ID_SELECT_MODE = 32924,               // 鼠标选择测量状态 (drop-down 407), F3
    ID_RULER_MODE = 32925,                // 测量尺状态 (drop-down 404), F4
    ID_DRAW_ARC = 32926,                  // 画圆弧
    ID_PLACE_RISER = 32927,               // 布置立管
    ID_COUNT_MARK = 32928,                // 计数标记, F6
    ID_TRAY_MODE = 32929,                 // 桥架线槽 (drop-down 431)
    ID_CANCEL_SELECTION = 32930,          // 取消选择: nothing pending to end
    ID_ELEMENT_PROPERTIES = 32931,        // 查看选中测量图元属性, F7
    ID_ELECTRIC_WIRING = 32932,           // 电气快速布线 (drop-down 433)
    ID_FIRE_WIRING = 32933,               // 消防快速布线 (drop-down 414)
    ID_COUNT_ALL = 32934,                 // 批量数数量 (drop-down 405)
    ID_QUICK_RISER = 32935,               // 快速布置立管 (drop-down 406)
    ID_READ_FITTINGS = 32936,             // 读取管件
    ID_FIND = 32937,                      // 查找, Ctrl+F
    ID_SET_SCALE = 32938,                 // 设置比例
    ID_SETTINGS_WINDOW = 32939,           // 设置功能
    ID_EXPORT_QUANTITIES = 32941,         // 输出工程量到Excel表
    ID_WIRE_COUNT = 32945,                // 配线数量
    ID_FULL_VIEW = 32957,                 // 全屏显示图纸
    ID_TRAY_WIRING = 32991,               // 桥架快速布线
    ID_ADD_DATA = 33023,                  // 添加数据到工程 (Enter)
    ID_EXPORT_TO_EXCEL = 37121,           // 输出到Excel表 (drawing and table windows)
    ID_SAVE_DRAWING_AS = 37238,           // 图纸另存为
    ID_SHOW_ALL_BASE = 37239,             // 显示所有底图图元
    ID_SHOW_SELECTED_BASE = 37240,        // 显示选中
    ID_HIDE_SELECTED_BASE = 37241,        // 隐藏选中
    ID_SHOW_LAYERS_OF_BASE = 37242,       // 显示图元所在图层
    ID_HIDE_LAYERS_OF_BASE = 37243,       // 隐藏图元所在图层
    ID_HIDE_SAME_BASE = 37244,            // 隐藏相同图元
    ID_KEEP_BASE_STATE = 37245,           // 永久保存现在底图状态
    ID_RESTORE_BASE = 37246,              // 恢复底图
    ID_COUNT_WITH_SELECTED_LINE = 37247,  // 根据选中测量线结合选中底图图元数
    ID_RISER_AT_CURRENT_LINE = 37248,     // 与当前测量线相交布置一根立管
    ID_CONTINUOUS_LINE = 37249,           // 连续画线
    ID_SEGMENTED_LINE = 37250,            // 分段画线
    ID_SELECT_CURRENT_ELEMENTS = 37251,   // 选中当前测量图元
    ID_SELECT_CURRENT_RISERS = 37252,     // the current risers selected (no menu item)
    ID_SELECT_CURRENT_LINES = 37253,      // 选中当前测量线
    ID_SHOW_SELECTED_ELEMENTS = 37254,    // 显示选中测量图元
    ID_HIDE_SELECTED_ELEMENTS = 37255,    // 隐藏选中测量图元
    ID_SHOW_SAME_HEIGHT_RISERS = 37256,   // 只显示相同高度的立管
    ID_SUMMARY_VIEW = 37257,              // 切换到汇总表视图
    ID_MOVE_ELEMENTS = 37269,             // 移动测量图元位置, W
    ID_CHANGE_ELEMENT = 37280,            // 变更, Ctrl+D
    ID_RECALCULATE = 37300,               // 重新计算
    ID_VENT_WIRING = 37306,               // 通风管道快速布线 (drop-down 430)
    ID_COUNT_BATCH = 37308,               // 批量数数量
    ID_WIRE_FROM_DEVICES = 37310,         // 根据选中设备布线
    ID_BREAK_LINE = 37312,                // 测量线打断
    ID_SHOW_ELEMENT_QUANTITIES = 37314,   // 显示选中测量图元工程量, Ctrl+E
    ID_WIRE_FROM_LINES = 37333,           // 根据选中测量线布线
    ID_EXTEND_DUCT = 37335,               // 通风管道延伸
    ID_DESCRIPTION_ELEMENT = 37337,       // 添加描述图元
    ID_TRAY_RISER = 37340,                // 桥架立管
    ID_WIRE_BY_SYSTEM = 37343,            // 根据系统布线
    ID_FIRE_ELECTRIC_WIRING = 37344,      // 消防电布线
    ID_EXPLODE_BLOCK = 37348,             // 炸开选中图块, Alt+X
    ID_COUNT_BY_TEXT = 37351,             // 根据输入文字数数量
    ID_MEASURE_AREA = 37357,              // 测量面积, F5
    ID_COUNT_WITH_ADDED_LINES = 37360,    // 根据已添加测量线结合底图图元数数量
    ID_SPLIT_QUANTITIES = 37364,          // 拆分工程量, Ctrl+B
    ID_FLIP_X = 37367,                    // 以X轴翻转
    ID_FLIP_Y = 37368,                    // 以Y轴翻转
    ID_TRANSPARENCY_0 = 37382,            // 不透明
    ID_TRANSPARENCY_10 = 37383,           // 透明度：10%
    ID_TRANSPARENCY_20 = 37384,           // 透明度：20%
    ID_TRANSPARENCY_30 = 37385,           // 透明度：30%
    ID_TRANSPARENCY_40 = 37386,           // 透明度：40%
    ID_TRANSPARENCY_50 = 37387,           // 透明度：50%
    ID_TRANSPARENCY_60 = 37388,           // 透明度：60%
    ID_TRANSPARENCY_70 = 37389,           // 透明度：70%
    ID_TRANSPARENCY_80 = 37390,           // 透明度：80%
    ID_TRANSPARENCY_100 = 37392,          // 透明度：100%
    ID_TRANSPARENCY_90 = 37393,           // 透明度：90%
    ID_WIRE_ALL_DRAWINGS = 37414,         // 整体布线
    ID_AREA_SELECT = 37416,               // 区域选择
    ID_FIND_DUPLICATES = 37418,           // 查找重复测量图元
    ID_UNDO = 37436,                      // 撤销
    ID_REDO = 37437,                      // 重复
    ID_COLOUR_BY_WIRE_COUNT = 37463,      // 按线根数设置测量图元颜色
    ID_WIRES_FROM_TRAY_RISERS = 37466,    // 根据选中桥架立管生成竖向电缆或电线
    ID_COUNT_SAME_DEVICES = 37468,        // 选中相同设备的计数
    ID_COUNT_CROSSINGS = 37470,           // 根据当前测量线与已添加测量线相交数数量
    ID_READ_JUNCTION_BOXES = 37491,       // 自动识别接线盒
    ID_DISTRIBUTION_BOXES = 37494,        // 生成配电箱数量（选中文字结合数据添加页生成数据行）
    ID_BACKUP = 37498,                    // 备份
    ID_LAYER_MANAGER = 37520,             // 图层选择管理器
    ID_ENLARGE_BASE = 37524,              // 放大底图及底图上的测量图元
    ID_COPY_BASE = 37535,                 // 复制
    ID_PASTE_BASE = 37536,                // 粘贴
    ID_RESTORE_PANE_POSITIONS = 37541,    // 恢复属性窗口位置

    // The drawing window's data table (its toolbar and its right-click menu).
    ID_TABLE_REFRESH = 32787,             // 刷新
    ID_TABLE_TICK_ALL = 32788,            // 勾选所有数据行
    ID_TABLE_INVERT_TICKS = 32992,        // 反向勾选
    ID_TABLE_UNTICK_ALL = 32993,          // 取消勾选
    ID_TABLE_TICKED_ONLY = 32994,         // 只显示勾选行
    ID_TABLE_MODIFY_TICKED = 32995,       // 修改勾选行
    ID_TABLE_MODIFY_SELECTED = 32996,     // 修改选中行
    ID_TABLE_BATCH_MODIFY = 32997,        // 批量修改
    ID_TABLE_ADD_ROWS = 32998,            // 添加数据行
    ID_TABLE_DELETE_TICKED = 32999,       // 删除勾选行
    ID_TABLE_DELETE_SELECTED = 33000,     // 删除选中行
    ID_TABLE_ADDED_ORDER = 33001,         // 按添加顺序显示
    ID_TABLE_FILTER = 33003,              // 过滤
    ID_TABLE_GROUP_SHOW = 33004,          // 只显示本组关联图元
    ID_TABLE_GROUP_SELECT = 33005,        // 关联本组测量图元
    ID_TABLE_EXTRACT = 33017,             // 提取
    ID_TABLE_GROUP_SELECT_MENU = 37092,   // 标记本组关联的图元 (right-click menu)
    ID_TABLE_FILTER_MENU = 37094,         // 过滤 (right-click menu)
    ID_TABLE_REFRESH_MENU = 37095,        // 刷新 (right-click menu)
    ID_TABLE_MODIFY_MENU = 37097,         // 修改 (right-click menu)
    ID_TABLE_EXTRACT_MENU = 37098,        // 提取 (right-click menu)
    ID_TABLE_EDITABLE_MENU = 37100,       // 不可编辑 / 编辑状态 (right-click menu)
    ID_TABLE_SETTINGS_MENU = 37101,       // 表格设置 (right-click menu)
    ID_TABLE_GROUP_SHOW_MENU = 37103,     // 只显示本组关联的图元 (right-click menu)
    ID_TABLE_LINK_CURRENT = 37109,        // 当前测量图元添加到本组 (right-click menu)
    ID_TABLE_RELATED_TO_GROUP = 37110,    // 添加页上勾选的相关项添加到本组 (right-click menu)
    ID_TABLE_RELATED_TO_TICKED = 37111,   // 添加页上勾选的相关项添加到勾选组 (right-click menu)
    ID_TABLE_UNDELETE_MENU = 37112,       // 取消删除 (right-click menu)
    ID_TABLE_DELETE_MENU = 37120,         // 删除 (right-click menu)
    ID_TABLE_TICK_SELECTED = 37423,       // 选中行勾选
    ID_TABLE_EXPORT = 37429,              // 导入到Excel表中
    ID_TABLE_EXPORT_RISERS = 37434,       // 立管数据输出到Excel表中
    ID_TABLE_FIND = 37440,                // 查找
    ID_TABLE_ERASE_MARKS = 37455,         // 擦除记号
    ID_TABLE_EDITABLE = 37471,            // 表格编辑状态切换
    ID_ROW_COLOUR = 37475,                // the row colour button (drop-down 452)
    ID_FORMULA_PANE = 37492,              // the formula pane shown or hidden

    // The drawing window's data-add page (its two toolbars).
    ID_PAGE_LIBRARY_PICK = 33007,         // 清单、定额选择
    ID_PAGE_NORM_LIBRARY = 32789,         // 打开定额库
    ID_PAGE_ADDED_ITEMS = 32790,          // 打开已添加数据
    ID_PAGE_TEMPLATES = 33006,            // 打开模板
    ID_PAGE_VARIABLE_TEMPLATES = 37537,   // 打开增减模板
    ID_PAGE_GROUPS = 37349,               // 打开组
    ID_PAGE_CONFIG_FILES = 37422,         // 配置文件管理器
    ID_PAGE_CLEAR = 37474,                // 清除添加页数据
    ID_RELATED_TEMPLATES = 33019,         // 打开模板数据对话框
    ID_RELATED_ADD_ROW = 33020,           // 添加一行
    ID_RELATED_DELETE_TICKED = 33013,     // 删除勾选
    ID_RELATED_INVERT = 33015,            // 反向勾选
    ID_RELATED_UNTICK = 33021,            // 取消勾选
    ID_RELATED_TICK_ALL = 33012,          // 全选
    ID_RELATED_ADDED_ITEMS = 33008,       // 选择已添加过的相关项
    ID_RELATED_MANAGER = 33018,           // 相关项管理

    // Commands of the table window: menus and main toolbar.
    ID_PRINT_PREVIEW = 33083,             // 打印预览
    ID_PRINT = 33084,                     // 打印
    ID_TABLE_SETTINGS = 37259,            // 显示设置 (表格显示设置)
    ID_FILTER_DATA = 37353,               // 数据过滤
    ID_SUMMARIZE_ALL = 37356,             // 所有数据汇总
    ID_PRICING_EXPORT = 37431,            // 计价格式导出
    ID_EXPORT_WITH_DETAILS = 37432,       // 带明细导出
    ID_SAVE_ORDER = 37433,                // 保存当前顺序
    ID_SORT = 37446,                      // 排序
    ID_AUTO_ASSIGN = 37449,               // 自动套清单定额
    ID_EDIT_ASSIGN_TEMPLATE = 37450,      // 自动套用模板设置
    ID_EXPORT_ASSIGN_TEMPLATE = 37452,    // 导出自动套用模板
    ID_IMPORT_ASSIGN_TEMPLATE = 37454,    // 导入自动套用模板
    ID_EDIT_STATE = 37473,                // 编辑状态切换
    ID_RISER_STATISTICS = 37488,          // 立管长度统计
    ID_Y_PART_STATISTICS = 37489,         // Y值统计
    ID_DUCT_STATISTICS = 37496,           // 风管规格统计
    ID_IMPORT_REVIEW_EXCEL = 37502,       // 导入送审Excel汇总表
    ID_IMPORT_REVIEW_PROJECT = 37504,     // 导入送审工程
    ID_UNLINK = 37505,                    // 删除选中行对应关系: the summary grid's right-click item
    ID_UNLINK_LAST = 37515,               // the last id that unlinks (37506 and 37508 are others)
    ID_SHOW_UNMATCHED = 37506,            // 被审工程未匹配项显示
    ID_RESTORE_ORDER = 37508,             // 恢复数据默认排列顺序
    ID_CLEAR_RECONCILIATION = 37525,      // 清除对量
    ID_TABLE_KIND_FIRST = 37600,          // 表格 menu: one command per table kind from here, in kind order
    ID_RESUMMARIZE = 37427,               // 重新汇总, the button of the filter pane 过滤设置
    ID_GRID_EXPORT = 37430,               // 导出到Excel表中 of the statistics grid dialog
    ID_GRID_FILL_NAMES = 37438,           // 编号对应名称 of the statistics grid dialog
    // The detail pane's right-click menu (明细窗口) owns 33045-33070.
    ID_DETAIL_COMMAND_FIRST = 33045,
    ID_DETAIL_LOCATE_ROW = 33047,         // 查找本行数据来源
    ID_DETAIL_COLOUR_FIRST = 33048,       // 橙色, then 红色, 黄色, 绿色, 蓝色, 紫色 up to 33053
    ID_DETAIL_COLOUR_CLEAR = 33054,       // 擦除颜色 (both detail panes' menus)
    ID_DETAIL_LOCATE_DRAWING = 33068,     // the row's source shown in its drawing
    ID_DETAIL_COMMAND_LAST = 33070,

    // The colour drop-downs: the element colour button (menu 367) and the
    // data table's row colour button (menu 452), in the order of frame::kColourPresets.
    ID_ELEMENT_COLOUR_RED = 32963,        // 红色
    ID_ELEMENT_COLOUR_YELLOW = 32972,     // 黄色
    ID_ELEMENT_COLOUR_PURPLE = 32973,     // 紫色
    ID_ELEMENT_COLOUR_WHITE = 32974,      // 白色
    ID_ELEMENT_COLOUR_LIGHT_BLUE = 32975, // 淡蓝
    ID_ELEMENT_COLOUR_BROWN = 32976,      // 褐色
    ID_ELEMENT_COLOUR_ORANGE = 32977,     // 桔黄
    ID_ELEMENT_COLOUR_PINK = 32978,       // 粉色
    ID_ELEMENT_COLOUR_MORE = 32979,       // ·····更多·····
    ID_ROW_COLOUR_RED = 37476,            // 红色
    ID_ROW_COLOUR_YELLOW = 37477,         // 黄色
    ID_ROW_COLOUR_PURPLE = 37478,         // 紫色
    ID_ROW_COLOUR_WHITE = 37479,          // 白色
    ID_ROW_COLOUR_LIGHT_BLUE = 37480,     // 淡蓝
    ID_ROW_COLOUR_BROWN = 37481,          // 褐色
    ID_ROW_COLOUR_ORANGE = 37482,         // 桔黄
    ID_ROW_COLOUR_PINK = 37483,           // 粉色
    ID_ROW_COLOUR_MORE = 37484,           // ·····更多·····
    ID_ROW_COLOUR_CLEAR = 37485,          // 擦除颜色

    // The tick-list toolbar (toolbar 457) that the dialogs with a tick grid share.
    ID_TICK_ALL = 37398,                  // 全选
    ID_TICK_INVERT = 37399,               // 反选
    ID_TICK_REFRESH = 37400,              // 刷新
    ID_TICK_CLEAR = 37401,                // 取消 (untick all)
    ID_TICK_ADD = 37402,                  // 添加
    ID_TICK_DELETE = 37403,               // 删除
    ID_TICK_SAVE = 37404,                 // 保存
    // The common groups' second tick toolbar (toolbar 463), over the related items.
    ID_GROUP_RELATED_TICK_ALL = 37407,    // 全选
    ID_GROUP_RELATED_INVERT = 37408,      // 反选
    ID_GROUP_RELATED_CLEAR = 37409,       // 取消
    ID_GROUP_RELATED_DELETE = 37410,      // 删除
    ID_GROUP_RELATED_ADD = 37411,         // 添加
};

// Menu items cannot carry ids from 0x7FFF on, and most commands have such
// ids. A menu item therefore carries an alias of its command (the command
// less kMenuAliasOffset, which lands between 0x1000 and 0x7FFE and misses the
// framework's stock ids), and the main frame hands every menu event and menu
// update on under the command's own id. Handlers, toolbars and tests use the
// command ids; only code that builds a menu item or reads one uses these.
inline constexpr int kMenuAliasOffset = 0x7000;

constexpr int MenuId(int command)
{
    return command >= 0x7FFF && command < 0x7FFF + kMenuAliasOffset ? command - kMenuAliasOffset
                                                                     : command;
}

constexpr bool IsMenuAlias(int menuId)
{
    // Between the aliases lie the framework's stock ids, which stay themselves.
    return menuId >= 0x7FFF - kMenuAliasOffset && menuId < 0x7FFF &&
           !(menuId >= 4999 && menuId <= 5999);
}

constexpr int CommandOfMenuId(int menuId)
{
    return IsMenuAlias(menuId) ? menuId + kMenuAliasOffset : menuId;
}

// The lowest and highest look ids.
inline constexpr int kFirstLook = ID_VIEW_APPLOOK_WIN_2000;
inline constexpr int kLastLook = ID_VIEW_APPLOOK_OFF_2007_AQUA;
inline constexpr int kDefaultLook = ID_VIEW_APPLOOK_OFF_2007_BLACK;

}  // namespace cmd
