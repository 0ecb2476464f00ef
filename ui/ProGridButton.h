// The cell pop-up (dialog 456): a borderless window holding the pick trees,
// lists, the calendar and the two feature tick grids that cells of the
// data-add page, its dialogs and the table view open under a cell. It shows
// one control at a time and hides when that control loses the focus. It
// knows none of the windows it serves: the window that makes it fills its
// controls and says through the slots below what a pick does.
#pragma once

#include "platform/vuravo/VuRaVO.h"

#include <wx/calctrl.h>
#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/treebase.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class wxButton;
class wxCheckBox;
class wxListBox;
class wxTreeCtrl;

// What a node of a pick tree stands for. Trees 1302 and 1305: kind 0 the
// template project type (FENLEI), 1 a category (LEIBIE), 3 an item
// (MINGCHENG, or an added entry in the same shape), 4 a size (GUIGE; its
// item through pMingcheng). Trees 1307 and 1308: kind 3, the value record.
struct PickerNode : wxTreeItemData {
    PickerNode(int kind, void* record) : iKind(kind), pRecord(record) {}
    int iKind;
    void* pRecord;
};

class CProGridButton : public wxDialog {
public:
    enum { IDD = 456 };
    static constexpr int kMinWidth = 80;
    enum ControlId {
        IDC_TREE_RELATED = 1302,
        IDC_LIST_RELATED_RULE = 1303,
        IDC_LIST_UNIT = 1304,
        IDC_TREE_MAIN = 1305,
        IDC_LIST_RELATED_LOCATION = 1306,
        IDC_TREE_INCREMENT = 1307,
        IDC_TREE_DEDUCTION = 1308,
        IDC_LIST_MAIN_LOCATION = 1309,
        IDC_LIST_UNUSED = 1310,
        IDC_TREE_MATCH = 1311,
        IDC_LIST_MAIN_RULE = 1029,
        IDC_LIST_FEATURE = 1318,
        IDC_LIST_FLOOR = 1287,
        IDC_LIST_ROOM = 1027,
        IDC_LIST_SYSTEM = 1028,
        IDC_LIST_BRANCH = 1314,
        IDC_LIST_USE = 1315,
        IDC_LIST_DECIMALS = 1316,
        IDC_LIST_MULTIPLE = 1317,
        IDC_LIST_COLUMN = 1319,
        IDC_CALENDAR = 1350,
        IDC_GRID_CONTENT = 1031,
        IDC_GRID_FEATURE = 1358,
        IDC_CHECK_CONTENT = 1360,
        IDC_CHECK_FEATURE = 1185,
        IDC_BUTTON_SET = 1361,
        IDC_BUTTON_CLOSE = 1265,
    };

    explicit CProGridButton(wxWindow* parent);
    ~CProGridButton() override;

    // Who opened the pop-up (0: the data-add page, 4 and 12: the page's
    // unit and increment or deduction properties, 13: the single
    // related-item dialog, ...), and the code of the control shown.
    int m_iOwnerKind = 0;
    int m_iShownControl = -1;
    // Where the pick of an owner outside the data-add page goes, which
    // writes it into its own selected cell or edit: list 1029 for kind 5 (a
    // list page of the settings window), lists 1303, 1304, 1029 and 1316 for
    // kind 3 (the item-template editor, which sets it before each use).
    std::function<void(const wxString&)> m_onOwnerPick;
    // The picks of the window that made the pop-up, which m_onOwnerPick
    // does not take: a list's line (controlId the list) or the calendar's
    // date (IDC_CALENDAR). True when the pick was taken; the pop-up then
    // hides.
    std::function<bool(int controlId, const wxString& text)> m_onPick;
    // A click (or a double click) on a node of a pick tree other than 1311.
    std::function<void(int treeId, const PickerNode& node, bool doubleClick)> m_onTreePick;
    // A click on a node of tree 1311 that carries data; the pop-up hides
    // after it.
    std::function<void(wxTreeItemData& data)> m_onMatchPick;
    // The "设置" button's text; the slot hides the pop-up when it takes the
    // text (first, when applying it may refill the window).
    std::function<void(const wxString& text)> m_onSettingsText;
    // The cell the settings text goes to.
    long m_iEditRow = 0;
    long m_iEditCol = 0;
    // The table-view cell that opened list 1319 or tree 1311.
    long m_iCellRow = 0;
    long m_iCellCol = 0;

    wxTreeCtrl* Tree(int id) const;
    wxListBox* List(int id) const;
    wxCalendarCtrl* Calendar() const { return m_calendar; }
    CVuRaVO& ContentGrid() { return m_gridContent; }
    CVuRaVO& FeatureGrid() { return m_gridFeature; }
    wxCheckBox* ContentCheck() const { return m_checkContent; }
    wxCheckBox* FeatureCheck() const { return m_checkFeature; }

    // Hides every control and the pop-up.
    void HideAllControls();
    // Fills the unit and decimals lists, which hold the same texts always.
    void FillFixedLists();
    // Shows one control, filled already, over the screen rectangle: the
    // owner kind and control code are set, the other controls hidden, the
    // control gets the focus.
    void PopUp(int ownerKind, int shownControl, wxWindow* control, const wxRect& screenRect);
    // Shows the feature panel (grids, check boxes and buttons) over the
    // screen rectangle.
    void PopUpSettingsPanel(int ownerKind, const wxRect& screenRect);
    // The height a list of this many items takes: its item height per item
    // and 2, at most 200; emptyHeight when empty.
    int ListHeight(const wxListBox* list, int emptyHeight) const;

    // A click at a point of a tree's client area: acts on the node there.
    void ClickTreeAt(int treeId, const wxPoint& point, bool doubleClick = false);
    // A list's selection became index (keyboard or mouse).
    void PickListItem(int listId, int index);
    // The text the "设置" button writes: the ticked content and feature lines.
    wxString BuildSettingsText() const;

private:
    // The grids, check boxes and buttons of the feature settings panel.
    std::vector<wxWindow*> SettingsPanel() const;
    void OnSize(wxSizeEvent& event);
    void OnControlLostFocus(wxFocusEvent& event);
    // A transient pop-up's dismissal: while shown, a mouse press in any
    // other window, or the program losing the active window, hides it (a
    // control's loss of focus is not reported reliably between top-level
    // windows).
    class OutsideClickFilter : public wxEventFilter {
    public:
        explicit OutsideClickFilter(CProGridButton& popup) : m_popup(popup) {}
        int FilterEvent(wxEvent& event) override;

    private:
        CProGridButton& m_popup;
    };
    bool Show(bool show = true) override;
    void PickDate();
    void ApplySettingsText();
    void SetUpTickGrid(CVuRaVO& grid, int id, const wxRect& rect,
                       const std::initializer_list<std::pair<const wchar_t*, int>>& columns);

    std::map<int, wxTreeCtrl*> m_trees;
    std::map<int, wxListBox*> m_lists;
    wxCalendarCtrl* m_calendar = nullptr;
    wxDateTime m_shownMonth;
    bool m_bOpening = false;
    OutsideClickFilter m_outsideClickFilter{*this};
    bool m_bFiltering = false;
    CVuRaVO m_gridContent;
    CVuRaVO m_gridFeature;
    wxCheckBox* m_checkContent = nullptr;
    wxCheckBox* m_checkFeature = nullptr;
    wxButton* m_btnSet = nullptr;
    wxButton* m_btnClose = nullptr;
};
