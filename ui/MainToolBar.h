// The main toolbar (382) that every child window shares: 74 buttons at fixed
// positions, which the active child shows, hides and re-images by position.
//
// The framework's toolbar cannot hide a tool, so this class keeps the full
// list of buttons with their state and lays the visible ones out on its
// wxAuiToolBar whenever AdjustLayout() is called: a child window changes
// several buttons at once, and laying out once after the last change keeps
// the bar from flickering.
#pragma once

#include "ui/ToolBarButtons.h"

#include <wx/string.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class wxAuiToolBar;
class wxComboBox;
class wxMenu;
class wxPoint;
class wxWindow;

namespace frame {

enum class ButtonKind {
    Normal,
    Check,        // stays pressed while checked (the lock)
    DropDown,     // the command on the button, a menu on its arrow
    Combo,        // a combo box in the bar
    ColourMenu,   // CMFCToolBarMenuColorButton
};

struct ToolbarButtonDef {
    int id;
    const char* tooltip;  // UTF-8; empty for none
    ButtonKind kind = ButtonKind::Normal;
    int menu = 0;         // drop-down menu resource
};

inline constexpr int kMainToolbarCount = 74;

// A tool of a bar as the bar's overflow menu offers it: `tool` is the bar's
// item id (a box's own), `command` what its click runs.
struct OverflowTool {
    int tool;
    int command;
    wxString text;
    ButtonKind kind = ButtonKind::Normal;
    int menu = 0;                 // a drop-down's menu resource
    wxComboBox* box = nullptr;    // a Combo's box
    bool checked = false;         // a Check's state
};

// Every bar with an arrow (the bar made with wxAUI_TB_OVERFLOW and its
// arrow on while it realizes, so that the arrow has its place) shows the
// arrow exactly when its last tool does not reach past `width`; a box it
// then has no room for goes out of sight behind the arrow.
void FitToolBarOverflow(wxAuiToolBar& bar, int width);
// The menu of those `tools` the bar has no room for, in their order, shown
// at `at` (the bar's pixels) through the overflow presenter; the one chosen
// runs as its click would, a box's entry as if picked in the box.
void ShowToolBarOverflowMenu(wxAuiToolBar& bar, const std::vector<OverflowTool>& tools, const wxPoint& at);

// The buttons of toolbar 382 in position order.
const std::array<ToolbarButtonDef, kMainToolbarCount>& MainToolbarButtons();

// The main toolbar's image list: image i < 74 is the icon of the button at
// position i; 82 (lock closed), 83 (base drawing grey), 84 (columns
// editable) and 365 (colour button) follow. Unknown indexes give the missing
// icon tile.
wxBitmapBundle MainToolbarImage(int image);

class CMainToolBar {
public:
    // Creates the bar as a child of parent with every button visible.
    CMainToolBar(wxWindow* parent, int id);
    ~CMainToolBar();
    CMainToolBar(const CMainToolBar&) = delete;
    CMainToolBar& operator=(const CMainToolBar&) = delete;

    wxAuiToolBar* GetBar() const { return m_pBar; }

    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    int GetItemID(int position) const;
    // The position of the button with the command, -1 when none.
    int CommandToIndex(int id) const;

    void SetButtonVisible(int position, bool visible);
    bool IsButtonVisible(int position) const;

    void SetButtonImage(int position, int image);
    int GetButtonImage(int position) const;

    // Pressed state of a check button.
    void SetButtonChecked(int position, bool checked);
    bool IsButtonChecked(int position) const;

    // The indeterminate state is kept for its readers; the bar draws such a
    // button as any other.
    void SetButtonIndeterminate(int position, bool indeterminate);
    bool IsButtonIndeterminate(int position) const;

    // Lays the visible buttons out again after changes of visibility or
    // images.
    void AdjustLayout();

    // The bar's overflow arrow shows only while some buttons do not fit;
    // its menu holds those buttons (a drop-down button with its menu, a box
    // with its entries) and runs the one chosen as its click would.
    // Showing the menu goes through a presenter that returns the chosen
    // item's id (wxID_NONE for none); tests set their own. Every bar's
    // arrow menu (ShowToolBarOverflowMenu) shows through it.
    using MenuPresenter = std::function<int(wxWindow& bar, wxMenu& menu, const wxPoint& at)>;
    static MenuPresenter SetOverflowPresenter(MenuPresenter presenter);

    // The two combo boxes (32951, 32952); as windows they carry their
    // commands' aliases, cmd::MenuId(32951) and cmd::MenuId(32952).
    CMFCToolBarLiguan* GetHeightCombo() const { return m_pHeightCombo; }
    wxComboBox* GetDrawingCombo() const { return m_pDrawingCombo; }
    CMFCToolBarMenuColorButton& GetColorButton() { return *m_pColorButton; }

private:
    struct Button {
        ToolbarButtonDef def;
        bool visible = true;
        int image = 0;
        bool checked = false;
        bool indeterminate = false;
        wxWindow* control = nullptr;
    };

    bool Valid(int position) const { return position >= 0 && position < GetCount(); }
    // The menu of the buttons that do not fit, shown at `at` (the bar's pixels).
    void ShowOverflowMenu(const wxPoint& at);

    wxAuiToolBar* m_pBar;
    std::vector<Button> m_buttons;
    CMFCToolBarLiguan* m_pHeightCombo = nullptr;
    wxComboBox* m_pDrawingCombo = nullptr;
    std::unique_ptr<CMFCToolBarMenuColorButton> m_pColorButton;
    bool m_bRealizing = false;
};

}  // namespace frame
