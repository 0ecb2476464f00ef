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
