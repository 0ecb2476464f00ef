/*
 * Turns clicks, typing and finished edits on property rows into work for the data-add page:
 * opening its pop-up picker on a tree or list, taking a drawing text, rebuilding the page formula
 * or writing into a related-item row. BindPageCellEvents must be called once per grid, since it is
 * what carries mouse, key and change events to the cell hooks; the editor button arrives
 * separately through CPageCell::OnEvent. Each hook finds its page through the cell's owner and
 * does nothing without one. The page's picker is shared between cells, so a tree or list that
 * depends on the project is filled just before its pop-up opens, and the rectangle is in screen
 * coordinates.
 */
#include "libraries/PropertyGridCells.h"

#include "settings/store/ProgramState.h"
#include "settings/store/RelatedItemStore.h"
#include "libraries/DataAddPage.h"
#include "libraries/XiangguanxiangDlg.h"
#include "Ordaline/Records.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "ui/ProGridButton.h"

#include <wx/listbox.h>
#include <wx/propgrid/propgrid.h>
#include <wx/treectrl.h>

namespace {

// Null for an empty hit or selection and for a property of another class, so the event handlers
// need only one test.
CPageCell* CellsPageCell(wxPGProperty* property)
{
    return dynamic_cast<CPageCell*>(property);
}

// Below the rectangle, its right edge kept.
wxRect CellsBelowRightAligned(const wxRect& cell, int width, int height)
{
    // GetRight() is the last pixel inside, hence the + 1. A cell at x 100 and 300 wide has
    // GetRight() 399; a pop-up 202 wide starts at 198 and also ends at 399.
    return wxRect(cell.GetRight() + 1 - width, cell.GetBottom() + 1, width, height);
}

// A value list of the drawing window's project into a pick list: at the top
// one by one (so newest first), or in order. False after the message of a
// failed read.
bool CellsFillValueList(CDataAddPage& page, wxListBox& list, SharedList values, bool newestFirst)
{
    // Read in full before the list is cleared, so a failed read leaves the old entries in place.
    // Without a project the list ends up empty and the result is still true, so the caller opens
    // an empty pop-up.
    std::vector<std::string> read;
    if (page.HasProject()) {
        try {
            read = page.ReadValueList(values);
        } catch (const std::exception& e) {
            platform::ShowFailure(&page, platform::ToWx("列表无法读取"), e);
            return false;
        }
    }
    list.Clear();
    for (const std::string& value : read) {
        // Each insert at 0 pushes the earlier ones down: read as a, b, c the list shows c, b, a.
        if (newestFirst)
            list.Insert(platform::ToWx(value), 0);
        else
            list.Append(platform::ToWx(value));
    }
    return true;
}

}  // namespace

wxString NormaliseRuleText(const wxString& rule)
{
    wxString text = rule;
    text.Trim(true).Trim(false);
    // Tested after trimming, so a rule of blanks alone also becomes the default.
    if (text.empty())
        return platform::ToWx("面积");
    const std::pair<const char*, const char*> signs[] = {{"＋", "+"}, {"－", "-"}, {"×", "*"}, {"÷", "//"},
                                                         {"（", "("}, {"）", ")"}, {"。", "."}};
    // " a×2。5 " comes out as "A*2.5". A second pass changes nothing, because no replacement yields
    // a sign that is itself replaced.
    for (const auto& [from, to] : signs)
        text.Replace(platform::ToWx(from), to);
    return text.Upper();
}

CPageCell::CPageCell(const wxString& caption, const wxString& name) : wxStringProperty(caption, name, wxString())
{
    SetEditor(wxPGEditor_TextCtrlAndButton);
}

bool CPageCell::OnDblClk()
{
    // The flag comes from the last left press, set by the handler in BindPageCellEvents. False
    // leaves the double click to the grid.
    if (!m_bNameClicked)
        return false;
    // Cleared so that the next emptying needs a new click on the name.
    m_bNameClicked = 0;
    SetText(wxString());
    return true;
}

bool CPageCell::OnEvent(wxPropertyGrid* grid, wxWindow* primary, wxEvent& event)
{
    if (event.GetEventType() == wxEVT_BUTTON) {
        OnClickButton();
        // The grid takes true as a changed value. The button only opens a pop-up, so nothing has
        // changed yet.
        return false;
    }
    return wxStringProperty::OnEvent(grid, primary, event);
}

CDataAddPage* CPageCell::Page() const
{
    if (auto* page = dynamic_cast<CDataAddPage*>(m_pOwner))
        return page;
    // A dialog's cells work on the page that owns the dialog, and so share that page's picker and
    // project.
    if (auto* dialog = dynamic_cast<CXiangguanxiangDlg*>(m_pOwner))
        return dialog->m_pOwnerPage;
    return nullptr;
}

wxRect CPageCell::ScreenRect() const
{
    wxPropertyGrid* grid = GetGrid();
    if (!grid)
        return wxRect();
    // The rectangle covers the whole row, name column included, and is in unscrolled coordinates.
    // It must be corrected for scrolling before ClientToScreen, or the pop-up would drift away
    // from a scrolled row.
    wxRect rect = grid->GetPropertyRect(this, this);
    rect.SetPosition(grid->ClientToScreen(grid->CalcScrolledPosition(rect.GetPosition())));
    return rect;
}

int CPageCell::ValueWidth() const
{
    wxPropertyGrid* grid = GetGrid();
    // What lies right of the splitter; the floor of 0 covers a splitter beyond the client area.
    return grid ? std::max(grid->GetClientSize().x - grid->GetSplitterPosition(), 0) : 0;
}

void CPageCell::SetText(const wxString& text)
{
    // SetPropertyValue refreshes the row and any open editor but raises no wxEVT_PG_CHANGED, so
    // OnEndEdit can call this without being entered again. It also means that emptying a cell by
    // double click does not run OnEndEdit. Before the property is in a grid only the value is
    // stored.
    if (wxPropertyGrid* grid = GetGrid())
        grid->SetPropertyValue(this, text);
    else
        SetValue(text);
}

void CPageCell::ShowMainItemTree()
{
    CDataAddPage* page = Page();
    CProGridButton* picker = page ? page->Picker() : nullptr;
    if (!picker)
        return;
    page->PrepareMainItemTree();
    const wxRect rect = ScreenRect();
    // A row 150 wide gives a pop-up of 202, one 300 wide gives 302; the extra width goes to the
    // left, since the right edge is kept.
    const int width = std::max(rect.width, 200) + 2;
    picker->PopUp(0, 4, picker->Tree(CProGridButton::IDC_TREE_MAIN), CellsBelowRightAligned(rect, width, 400));
}

void CMFCPropertyGridName::OnClickButton()
{
    ShowMainItemTree();
}

void CMFCPropertyGridName::OnRClick()
{
    if (CDataAddPage* page = Page())
        page->PickDrawingTextIntoProperty(GetLabel());
}

void CMFCPropertyGridGuige::OnClickButton()
{
    ShowMainItemTree();
}

void CMFCPropertyGridGuige::OnRClick()
{
    if (CDataAddPage* page = Page())
        page->PickDrawingTextIntoProperty(GetLabel());
}

void CMFCPropertyGridGuize::OnClickButton()
{
    CDataAddPage* page = Page();
    if (!page || !page->Picker())
        return;
    CProGridButton& picker = *page->Picker();
    wxListBox* list = picker.List(CProGridButton::IDC_LIST_MAIN_RULE);
    // Refilled at every click, and before ListHeight is asked about the list.
    list->Clear();
    for (const char* rule : {"面积", "长度", "长度*高度", "体积", "个数"})
        list->Append(platform::ToWx(rule));
    picker.PopUp(0, 5, list, CellsBelowRightAligned(ScreenRect(), ValueWidth() + 2, picker.ListHeight(list, 200)));
}

void CMFCPropertyGridGuize::OnEndEdit()
{
    // The normalised text is set first, so the formula is rebuilt with it in the cell. An emptied
    // rule therefore counts as "面积".
    SetText(NormaliseRuleText(GetValueAsString()));
    if (CDataAddPage* page = Page())
        page->ShowRebuiltPageFormula();
}

void CMFCPropertyGridDine::OnClickButton()
{
    CDataAddPage* page = Page();
    CProGridButton* picker = page ? page->Picker() : nullptr;
    if (!picker)
        return;
    page->FillIncrementTree();
    if (GetLabel() != platform::ToWx("增量"))
        return;
    const wxRect rect = ScreenRect();
    picker->PopUp(12, 17, picker->Tree(CProGridButton::IDC_TREE_INCREMENT),
                  wxRect(rect.GetRight() + 1 - 500, rect.GetBottom() + 1, 502, 400));
}

// One class serves several rows, and the label alone decides what the button opens; a changed
// label must be changed in these comparisons too. A label that matches none opens nothing.
void CMFCPropertyGridTongyong::OnClickButton()
{
    CDataAddPage* page = Page();
    if (!page || !page->Picker())
        return;
    // Must stay after the page and picker test, because OnClickButtonInDialog uses both without
    // testing them.
    if (m_bInRelatedItemDialog) {
        OnClickButtonInDialog();
        return;
    }
    CProGridButton& picker = *page->Picker();
    const wxString caption = GetLabel();
    const wxRect rect = ScreenRect();
    if (caption == platform::ToWx("扣减")) {
        page->FillDeductionTree();
        picker.PopUp(12, 18, picker.Tree(CProGridButton::IDC_TREE_DEDUCTION),
                     wxRect(rect.GetRight() + 1 - 350, rect.GetBottom() + 1, 352, 400));
        return;
    }
    struct ListCell {
        const char* caption;
        int ownerKind;
        int code;
        int list;
        int values;  // the project's value list, or -1 for a list the pop-up holds
        bool newestFirst;
    };
    static const ListCell kLists[] = {
        {"单位", 4, 3, CProGridButton::IDC_LIST_UNIT, -1, false},
        {"楼层", 0, 8, CProGridButton::IDC_LIST_FLOOR, static_cast<int>(SharedList::Fenbu), true},
        {"房号", 0, 9, CProGridButton::IDC_LIST_ROOM, static_cast<int>(SharedList::Buwei), true},
        {"描述", 0, 15, CProGridButton::IDC_LIST_USE, static_cast<int>(SharedList::Yongtu), true},
        {"倍数", 0, 13, CProGridButton::IDC_LIST_MULTIPLE, static_cast<int>(SharedList::Beishu), false},
        {"小数点", 0, 7, CProGridButton::IDC_LIST_DECIMALS, -1, false},
    };
    for (const ListCell& cell : kLists) {
        if (caption != platform::ToWx(cell.caption))
            continue;
        wxListBox* list = picker.List(cell.list);
        // The test for -1 relies on the SharedList values not being negative. A failed read has
        // shown its message already, so no pop-up follows.
        if (cell.values >= 0 &&
            !CellsFillValueList(*page, *list, static_cast<SharedList>(cell.values), cell.newestFirst))
            return;
        picker.PopUp(cell.ownerKind, cell.code, list,
                     CellsBelowRightAligned(rect, ValueWidth() + 2, picker.ListHeight(list, 200)));
        return;
    }
}

// Reached only from OnClickButton, which has checked page and picker. Pop-ups here pass 13 as
// their first number, where the page's own cells pass other values, even for the same list or
// tree.
void CMFCPropertyGridTongyong::OnClickButtonInDialog()
{
    CDataAddPage* page = Page();
    CProGridButton& picker = *page->Picker();
    const wxString caption = GetLabel();
    const wxRect rect = ScreenRect();
    const int valueLeft = rect.x + (GetGrid() ? GetGrid()->GetSplitterPosition() : 0);
    const int valueWidth = ValueWidth() + 2;
    // The bottom edge meets the top of the row: for a row at y 600 and a height of 120 the list
    // covers 480 up to 600.
    auto above = [&](int height) { return wxRect(valueLeft, rect.y - height, valueWidth, height); };
    if (caption == platform::ToWx("项目名称") || caption == platform::ToWx("项目位置")) {
        page->PrepareRelatedItemTree();
        picker.PopUp(13, 0, picker.Tree(CProGridButton::IDC_TREE_RELATED),
                     wxRect(rect.GetRight() + 1 - 200, rect.y - 300, 202, 300));
    } else if (caption == platform::ToWx("计算规则")) {
        wxListBox* list = picker.List(CProGridButton::IDC_LIST_RELATED_RULE);
        const std::string type = page->ProjectType();
        std::vector<std::string> rules;
        try {
            // Without a settings database or a project type no rules are read and the list opens
            // empty. A failed read returns before Clear, so the former entries stay.
            if (Program().m_dbSet && !type.empty())
                rules = relateditems::ReadRules(*Program().m_dbSet, type);
        } catch (const std::exception& e) {
            platform::ShowFailure(page, platform::ToWx("计算规则无法读取"), e);
            return;
        }
        list->Clear();
        for (const std::string& rule : rules)
            list->Append(platform::ToWx(rule));
        const int height = picker.ListHeight(list, 200);
        picker.PopUp(13, 2, list, wxRect(valueLeft, rect.GetBottom() + 1, valueWidth, height));
    } else if (caption == platform::ToWx("单位")) {
        wxListBox* list = picker.List(CProGridButton::IDC_LIST_UNIT);
        picker.PopUp(13, 3, list, above(picker.ListHeight(list, 200)));
    } else if (caption == platform::ToWx("倍数")) {
        wxListBox* list = picker.List(CProGridButton::IDC_LIST_MULTIPLE);
        if (!CellsFillValueList(*page, *list, SharedList::Beishu, false))
            return;
        picker.PopUp(13, 13, list, above(picker.ListHeight(list, 200)));
    } else if (caption == platform::ToWx("增量")) {
        page->FillIncrementTree();
        picker.PopUp(13, 17, picker.Tree(CProGridButton::IDC_TREE_INCREMENT),
                     wxRect(rect.GetRight() + 1 - 500, rect.y - 350, 502, 350));
    } else if (caption == platform::ToWx("扣减")) {
        page->FillDeductionTree();
        picker.PopUp(13, 18, picker.Tree(CProGridButton::IDC_TREE_DEDUCTION),
                     wxRect(rect.GetRight() + 1 - 350, rect.y - 300, 350, 300));
    }
}

void CMFCPropertyGridTongyong::OnEndEdit()
{
    CDataAddPage* page = Page();
    if (!page)
        return;
    const wxString caption = GetLabel();
    if (m_bInRelatedItemDialog) {
        // The dialog edits the page's grid row; the record and the settings
        // table change only by picks.
        static const char* kWrittenThrough[] = {"扣减",     "单位",     "倍数",     "增量",
                                                "项目名称", "项目位置", "计算规则", "描述"};
        auto* dialog = dynamic_cast<CXiangguanxiangDlg*>(m_pOwner);
        // A caption outside the table is not written to the row, and neither is anything when the
        // owner is not the dialog.
        for (const char* written : kWrittenThrough)
            if (dialog && caption == platform::ToWx(written)) {
                page->WriteRelatedRow(dialog->m_iRow, {{caption, platform::ToUtf8(GetValueAsString())}}, false);
                break;
            }
        return;
    }
    if (caption != platform::ToWx("小数点"))
        return;
    const wxString value = GetValueAsString();
    // One digit from 0 to 5 is kept; "", "7" and "12" all become "2". The length is tested first,
    // so value[0] is not read from an empty text.
    if (value.length() != 1 || value[0] < '0' || value[0] > '5')
        SetText("2");
    page->ShowRebuiltPageFormula();
}

void CMFCPropertyGridTongyong::OnRClick()
{
    // The cells of the dialog take no drawing text.
    if (m_bInRelatedItemDialog)
        return;
    if (CDataAddPage* page = Page())
        page->PickDrawingTextIntoProperty(GetLabel());
}

void BindPageCellEvents(wxPropertyGrid& grid)
{
    // Whether the name or the value was clicked decides what a double click does.
    grid.Bind(wxEVT_LEFT_DOWN, [&grid](wxMouseEvent& event) {
        // Skipped first so the grid still selects the row and starts its editor; this handler only
        // notes which column was hit, before a double click can follow.
        event.Skip();
        const wxPropertyGridHitTestResult hit = grid.HitTest(event.GetPosition());
        if (CPageCell* cell = CellsPageCell(hit.GetProperty())) {
            if (hit.GetColumn() == 0)
                cell->OnClickName();
            else
                cell->OnClickValue();
        }
    });
    grid.Bind(wxEVT_PG_DOUBLE_CLICK, [](wxPropertyGridEvent& event) {
        CPageCell* cell = CellsPageCell(event.GetProperty());
        // Consumed only when the cell was emptied; otherwise the grid gives the double click its
        // usual treatment.
        if (!cell || !cell->OnDblClk())
            event.Skip();
    });
    grid.Bind(wxEVT_PG_RIGHT_CLICK, [](wxPropertyGridEvent& event) {
        event.Skip();
        if (CPageCell* cell = CellsPageCell(event.GetProperty()))
            cell->OnRClick();
    });
    grid.Bind(wxEVT_PG_CHANGED, [](wxPropertyGridEvent& event) {
        event.Skip();
        if (CPageCell* cell = CellsPageCell(event.GetProperty()))
            cell->OnEndEdit();
    });
    // Typing reaches the grid itself only while no editor has the focus.
    auto typed = [&grid](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        // Characters from space upwards count, without Delete and the special keys from WXK_START
        // on, as do keys known only by their Unicode value. "A" (65) is offered to the cell; Enter
        // (13), Tab, Esc and the arrows go on to the grid.
        const bool character =
            !event.HasAnyModifiers() && ((key >= WXK_SPACE && key != WXK_DELETE && key < WXK_START) ||
                                         (key == WXK_NONE && event.GetUnicodeKey() != WXK_NONE));
        CPageCell* cell = CellsPageCell(grid.GetSelection());
        // Not skipping is what swallows the key, so the grid does not open the editor with it.
        // Cells that keep the default PushChar let typing through.
        if (character && cell && cell->PushChar())
            return;
        event.Skip();
    };
    // Bound to both events, because a key can reach the grid as a key press and as a character.
    grid.Bind(wxEVT_KEY_DOWN, typed);
    grid.Bind(wxEVT_CHAR, typed);
}
