/*
 * Builds a pane page that stacks item property cells, a formula box and a grid of related rows in
 * one scrolling column, with the add bar pinned to the pane's bottom. The constructor creates the
 * controls, fills the cells, lays the page out and then binds the events. The related rows mirror
 * the program-wide list m_listXgx: grid cells hold bare addresses, while maps in the page keep the
 * objects behind them alive. Changes made here are handed to that list as a difference against the
 * rows last read, and other changes come back through a listener. Whatever concerns the open
 * drawing or its project goes through View(), which may give null.
 */
#include "drawing/panes/PropertiesWnd.h"
#include "libraries/records/CommonGroups.h"
#include "settings/store/ProgramState.h"
#include "drawing/panes/PageBarStyle.h"
#include "calc/RuleLanguage.h"
#include "libraries/records/Xgx.h"
#include "drawing/ChildFrame.h"
#include "drawing/UndoReplay.h"
#include "drawing/ControlSettings.h"
#include "drawing/VeltranoView.h"
#include "libraries/records/LibraryRecords.h"
#include "libraries/PropertyGridCells.h"
#include "Ordaline/ListChange.h"
#include "Ordaline/ProjectReads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/ProGridButton.h"
#include "libraries/XiangguanxiangDlg.h"
#include "ui/CommandIds.h"
#include "ui/GridLineColours.h"

#include <array>
#include <initializer_list>
#include <mutex>
#include <tuple>

#include <wx/artprov.h>
#include <wx/combobox.h>
#include <wx/grid.h>

#include <algorithm>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/settings.h>
#include <wx/toolbar.h>

namespace {

// The page's parts that keep a height of their own, and the width it is
// designed for (its bars' tools fit it).
constexpr int kFormulaHeight = 55;
constexpr int kAddBarHeight = 36;
constexpr int kPageWidth = 260;
// Lines of the related-item grid a page shown whole has room for.
constexpr int kRelatedLinesShown = 6;

}  // namespace

CProEdit::CProEdit(CPropertiesWnd* pane)
    : wxTextCtrl(pane, kId, wxEmptyString, wxDefaultPosition, wxSize(-1, kFormulaHeight),
                 wxTE_MULTILINE | wxTE_RICH2 | wxVSCROLL),
      m_pPane(pane)
{
    Bind(wxEVT_LEFT_UP, &CProEdit::OnLButtonUp, this);
}

void CProEdit::OnLButtonUp(wxMouseEvent& event)
{
    // Lets the control do its own handling of the release, which the deferred call below relies
    // on.
    event.Skip();
    // The selection is final only after the control handled the release.
    CallAfter([this] { m_pPane->LocateFormulaElement(); });
}

namespace {

// The page's bars hold small icons only, so that eight tools fit the
// page's width; the code boxes have lines of their own below them.
constexpr int kPageToolIcon = 16;

wxToolBar* MakePageBar(wxWindow* parent, int id)
{
    auto* bar = new wxToolBar(parent, id, wxDefaultPosition, wxDefaultSize,
                              wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER);
    bar->SetToolBitmapSize(wxSize(kPageToolIcon, kPageToolIcon));
    NarrowToolButtons(*bar);
    // The bar is returned empty and unrealized: the caller adds the tools and then calls Realize,
    // which makes them appear.
    return bar;
}

// A tool named by its label, which the bar's overflow menu shows when the
// page is narrowed.
void AddPageTool(wxToolBar* bar, int command, const char* label, const wxArtID& art)
{
    // The label is passed twice, as the tool's name and as its tooltip, since these bars show
    // icons without text.
    bar->AddTool(command, wxString::FromUTF8(label),
                 wxArtProvider::GetBitmap(art, wxART_TOOLBAR, wxSize(kPageToolIcon, kPageToolIcon)),
                 wxString::FromUTF8(label));
}

}  // namespace

CPropertiesWnd::CPropertiesWnd(wxWindow* parent, int id) : CDataAddPage(parent, id)
{
    // Both callbacks capture this page, so the returned handles are kept for the destructor to
    // take them back.
    m_relatedListener = Program().m_relatedItemsTold.Listen([this] { RelatedItemsChanged(); });
    m_groupsListener =
        Program().CommonGroups().Listen([this](const std::string& type) { CommonGroupsChanged(type); });
    m_barPage = MakePageBar(this, kPageBarId);
    AddPageTool(m_barPage, cmd::ID_PAGE_LIBRARY_PICK, "清单、定额选择", wxART_FIND);
    AddPageTool(m_barPage, cmd::ID_PAGE_NORM_LIBRARY, "打开定额库", wxART_HARDDISK);
    AddPageTool(m_barPage, cmd::ID_PAGE_ADDED_ITEMS, "打开已添加数据", wxART_LIST_VIEW);
    AddPageTool(m_barPage, cmd::ID_PAGE_TEMPLATES, "打开模板", wxART_FOLDER_OPEN);
    AddPageTool(m_barPage, cmd::ID_PAGE_VARIABLE_TEMPLATES, "打开增减模板", wxART_FILE_OPEN);
    // No menu offers the common groups; the page's own bar does.
    AddPageTool(m_barPage, cmd::ID_PAGE_GROUPS, "打开组", wxART_NEW_DIR);
    AddPageTool(m_barPage, cmd::ID_PAGE_CONFIG_FILES, "配置文件管理器", wxART_HELP_SETTINGS);
    AddPageTool(m_barPage, cmd::ID_PAGE_CLEAR, "清除添加页数据", wxART_DELETE);
    m_barPage->Realize();
    m_comboMainCode = new wxComboBox(this, wxID_ANY);
    m_comboMainCode->SetToolTip(wxString::FromUTF8("输入定额编号或清单编号，自动提取清单定额相关数据"));

    m_gridProps = new wxPropertyGrid(this, 2, wxDefaultPosition, wxDefaultSize, wxPG_SPLITTER_AUTO_CENTER);
    m_editFormula = new CProEdit(this);

    m_barRelated = MakePageBar(this, kRelatedBarId);
    AddPageTool(m_barRelated, cmd::ID_RELATED_TEMPLATES, "打开模板数据对话框", wxART_REPORT_VIEW);
    AddPageTool(m_barRelated, cmd::ID_RELATED_ADD_ROW, "添加一行", wxART_PLUS);
    AddPageTool(m_barRelated, cmd::ID_RELATED_DELETE_TICKED, "删除勾选", wxART_DEL_BOOKMARK);
    AddPageTool(m_barRelated, cmd::ID_RELATED_INVERT, "反向勾选", wxART_REDO);
    AddPageTool(m_barRelated, cmd::ID_RELATED_UNTICK, "取消勾选", wxART_UNDO);
    // Commands that only a menu of the related rows would otherwise offer:
    // the page has no context menu, and the grid's right click is taken.
    AddPageTool(m_barRelated, cmd::ID_RELATED_TICK_ALL, "全选", wxART_TICK_MARK);
    AddPageTool(m_barRelated, cmd::ID_RELATED_ADDED_ITEMS, "选择已添加过的相关项", wxART_GO_DIR_UP);
    AddPageTool(m_barRelated, cmd::ID_RELATED_MANAGER, "相关项管理", wxART_EXECUTABLE_FILE);
    m_barRelated->Realize();
    m_comboRelatedCode = new wxComboBox(this, wxID_ANY);
    m_comboRelatedCode->SetToolTip(wxString::FromUTF8("输入定额编号或清单编号，填入选中的相关项"));

    // The one-pixel rectangle is a placeholder; AdjustLayout gives the grid its place once the
    // pane has a size.
    m_gridRelated.Create(wxRect(0, 0, 1, 1), this, kRelatedGridId);
    platform::SetUpVuRaVO(m_gridRelated);

    m_barAdd = new wxToolBar(this, kAddBarId, wxDefaultPosition, wxDefaultSize,
                             wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER | wxTB_TEXT | wxTB_HORZ_LAYOUT);
    m_barAdd->AddTool(cmd::ID_ADD_DATA, wxString::FromUTF8("添加工程量"),
                      wxArtProvider::GetBitmap(wxART_PLUS, wxART_TOOLBAR), wxString::FromUTF8("添加工程量"));
    m_barAdd->Realize();

    m_barAdd->SetToolBitmapSize(wxSize(16, 16));

    wxTextAttr plain(*wxBLACK);
    plain.SetFontFaceName(wxString::FromUTF8("宋体"));
    plain.SetFontSize(10);
    plain.SetFontWeight(wxFONTWEIGHT_NORMAL);
    m_editFormula->SetDefaultStyle(plain);

    // The order counts: filling the cells sets m_nPropGridHeight, which the layout in the next
    // line needs, and both work on controls created above.
    FillItemPropertyGrid();
    AdjustLayout(m_nPropGridHeight);
    SetupRelatedItemColumns();

    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnAddDataToProject(); }, cmd::ID_ADD_DATA);
    // The event comes for each change of the text, so the handler also sees half-typed codes, not
    // just finished ones.
    m_comboMainCode->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        OnMainCodeTyped(event.GetString());
    });
    m_comboRelatedCode->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        OnRelatedCodeTyped(event.GetString());
    });
    // Only the height scrolls: every field takes the pane's width.
    ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);
    // One vertical scroll unit is one property row, so GetViewStart().y counts rows, not pixels.
    // The zero leaves the horizontal direction without scrolling.
    SetScrollRate(0, m_gridProps->GetRowHeight());
    // The wheel over a field that has nothing to scroll of its own scrolls
    // the page (the property grid is as high as its cells).
    for (wxWindow* field : std::initializer_list<wxWindow*>{m_barPage, m_comboMainCode, m_gridProps, m_barRelated,
                                                             m_comboRelatedCode, m_barAdd})
        field->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
            int pageHeight = 0;
            GetVirtualSize(nullptr, &pageHeight);
            // When the whole page is in sight there is nothing to scroll, and the event goes on to
            // the field's normal handling.
            if (pageHeight <= GetClientSize().y) {
                event.Skip();
                return;
            }
            if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) {
                event.Skip();
                return;
            }
            // The toolkit's own wheel handling serves only the window under
            // the pointer: the page scrolls itself, by its scroll units.
            const int notches = event.GetWheelRotation() / std::max(event.GetWheelDelta(), 1);
            // A turn of less than one notch still moves the page: rotation 40 with delta 120 gives
            // 0 notches, so its sign is used instead, and with 3 lines per action the result is 3
            // units. A rotation of 240 gives 2 notches and 6 units.
            const int units = (notches != 0 ? notches : (event.GetWheelRotation() > 0 ? 1 : -1)) *
                              std::max(event.GetLinesPerAction(), 1);
            // A positive rotation means up, hence the subtraction. The limit at 0 is needed
            // because Scroll reads -1 as "leave this direction alone": going 3 units up from row 2
            // must give 0, not -1.
            Scroll(-1, std::max(GetViewStart().y - units, 0));
        });
    Bind(wxEVT_SIZE, &CPropertiesWnd::OnSize, this);
    Bind(wxEVT_SET_FOCUS, &CPropertiesWnd::OnSetFocus, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
        event.Skip();
        SetPropListFont();
    });
    BindPageCommands();
    BindRelatedGridEvents();
    CreatePagePopups();
}

// A resize does not change which cells are shown, so the height worked out earlier is used again.
// The related-item dialog is hidden before the fields move.
void CPropertiesWnd::OnSize(wxSizeEvent& event)
{
    if (m_pRelatedItemDlg)
        m_pRelatedItemDlg->Hide();
    AdjustLayout(m_nPropGridHeight);
    event.Skip();
}

// Focus that lands on the page itself is passed on to the property grid, so typing goes to the
// cells.
void CPropertiesWnd::OnSetFocus(wxFocusEvent& event)
{
    event.Skip();
    m_gridProps->SetFocus();
}

// Takes size, weight and style from the system's GUI font but keeps the face of the page's own
// font. A new font can change the row height, so FillItemPropertyGrid calls this before it
// measures rows.
void CPropertiesWnd::SetPropListFont()
{
    const wxFont menu = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    wxFont font = GetFont();
    font.SetPointSize(menu.GetPointSize());
    font.SetWeight(menu.GetWeight());
    font.SetStyle(menu.GetStyle());
    m_fontPage = font;
    m_gridProps->SetFont(m_fontPage);
    m_editFormula->SetFont(m_fontPage);
}

CPropertiesWnd::~CPropertiesWnd()
{
    // The callbacks hold a bare pointer to this page; a notice told after its end would otherwise
    // call into freed memory.
    Program().m_relatedItemsTold.Forget(m_relatedListener);
    Program().CommonGroups().Forget(m_groupsListener);
    // m_records is set once LoadIncrementData has found an open project, so a page that never got
    // that far has nothing to take back here.
    if (m_records)
        m_records->Forget(m_recordsListener);
    // The grid rows point at records this page keeps alive; no row may
    // outlive them.
    m_gridRelated.GridDeleteAllCells();
}

// Creates the three groups and all cells, including those the settings switch off, so the members
// filled here can be used whatever the settings say. A setting shows its cell when it is exactly
// 1. The method appends without clearing, so it is meant for an empty grid.
void CPropertiesWnd::FillItemPropertyGrid()
{
    m_nPropGridHeight = 0;
    SetPropListFont();
    const SetZhuxiang& shown = Program().AppSettings.m_setZhuxiang;
    m_groupItem = new wxPropertyCategory(wxString::FromUTF8("项目数据"), "item");
    m_groupPlace = new wxPropertyCategory(wxString::FromUTF8("所处节点"), "node");
    m_groupOther = new wxPropertyCategory(wxString::FromUTF8("其他"), "other");
    m_gridProps->Append(m_groupItem);
    m_gridProps->Append(m_groupPlace);
    m_gridProps->Append(m_groupOther);
    int added = 0;
    // Takes the cell as auto* and returns it with its own class, so m_pOwner can be set and each
    // member keeps its exact type. The D值 cell is a plain wxStringProperty without m_pOwner, which
    // is why it is added by hand below with the same show-or-hide steps.
    auto add = [&](wxPropertyCategory* group, auto* cell, int flag) {
        cell->m_pOwner = this;
        m_gridProps->AppendIn(group, cell);
        // A cell the settings switch off is still read and written, only not shown.
        if (flag != 1)
            m_gridProps->HideProperty(cell, true);
        else
            ++added;
        return cell;
    };
    m_propFeature = add(m_groupItem, new CMFCPropertyGridTongyong(platform::ToWx("项目特征"), "feature"), shown.iTezheng);
    m_propName = add(m_groupItem, new CMFCPropertyGridName(platform::ToWx("项目名称"), "name"), shown.iMingcheng);
    m_propLocation = add(m_groupItem, new CMFCPropertyGridGuige(platform::ToWx("项目位置"), "location"), shown.iGuige);
    m_propDValue = m_gridProps->AppendIn(m_groupItem, new wxStringProperty(wxString::FromUTF8("D值"), "dvalue", wxString()));
    if (shown.iD != 1)
        m_gridProps->HideProperty(m_propDValue, true);
    else
        ++added;
    m_propUnit = add(m_groupItem, new CMFCPropertyGridTongyong(platform::ToWx("单位"), "unit"), shown.iDanwei);
    m_propFloor = add(m_groupPlace, new CMFCPropertyGridTongyong(platform::ToWx("楼层"), "floor"), shown.iFenbu);
    m_propRoom = add(m_groupPlace, new CMFCPropertyGridTongyong(platform::ToWx("房号"), "room"), shown.iBuwei);
    m_propSystem = add(m_groupPlace, new CMFCPropertyGridTongyong(platform::ToWx("系统"), "system"), shown.iXitong);
    m_propBranch = add(m_groupPlace, new CMFCPropertyGridTongyong(platform::ToWx("支路"), "branch"), shown.iZhilu);
    m_propUse = add(m_groupPlace, new CMFCPropertyGridTongyong(platform::ToWx("描述"), "use"), shown.iYongtu);
    m_propDate = add(m_groupPlace, new CMFCPropertyGridTongyong(platform::ToWx("日期"), "date"), shown.iShijian);
    m_propRule = add(m_groupOther, new CMFCPropertyGridGuize(platform::ToWx("计算规则"), "rule"), shown.iGuize);
    m_propMultiple = add(m_groupOther, new CMFCPropertyGridTongyong(platform::ToWx("倍数"), "multiple"), shown.iBeishu);
    m_propDecimals = add(m_groupOther, new CMFCPropertyGridTongyong(platform::ToWx("小数点"), "decimals"), shown.iXiaoshu);
    m_propIncrement = add(m_groupOther, new CMFCPropertyGridDine(platform::ToWx("增量"), "increment"), shown.iDinge);
    m_propDeduction = add(m_groupOther, new CMFCPropertyGridTongyong(platform::ToWx("扣减"), "deduction"), shown.iQingdan);
    // Starting values for a fresh page. They are set whether or not the cells are shown, since
    // hidden cells are read too.
    m_gridProps->SetPropertyValue(m_propRule, platform::ToWx("面积"));
    m_gridProps->SetPropertyValue(m_propMultiple, "1");
    m_gridProps->SetPropertyValue(m_propDecimals, "2");
    BindPageCellEvents(*m_gridProps);
    // The grid is made exactly as high as its lines: three group headings plus the shown cells.
    // With 12 cells shown and rows of 20 pixels this gives (3 + 12) * 20 = 300. An uncounted line
    // would be cut off, because the page scrolls and the grid is not meant to.
    m_nPropGridHeight = (3 + added) * m_gridProps->GetRowHeight();
}

// Stacks the fields from top to bottom in page coordinates. With bars of 26, code boxes of 24 and
// cells of 300 pixels, top is 50 and related is 2 * 50 + 300 + 55 = 455. Six related rows of 20
// and the add bar of 36 make fields 611. A pane 500 high then scrolls over 611 pixels; one 900
// high gives the related grid 900 - 455 - 36 = 409.
void CPropertiesWnd::AdjustLayout(int propGridHeight)
{
    if (!m_barPage || !m_gridProps || !m_gridRelated.GetWindow() || !m_comboMainCode || !m_comboRelatedCode)
        return;
    const wxSize client = GetClientSize();
    // Before the frame gives the pane its size there is nothing to lay out
    // (the toolkit refuses children of no size).
    if (client.x <= 1 || client.y <= 1)
        return;
    const int width = client.x;
    const int bar = m_barPage->GetBestSize().y;
    const int code = m_comboMainCode->GetBestSize().y;
    const int h = propGridHeight;
    const int top = bar + code;
    const int related = 2 * top + h + kFormulaHeight;
    // A pane lower than its fields scrolls: the page is as high as every
    // field with a few related rows needs, and the pane shows part of it.
    const int fields = related + kRelatedLinesShown * m_gridProps->GetRowHeight() + kAddBarHeight;
    const int height = std::max(client.y, fields);
    SetVirtualSize(width, height);
    // Child windows are placed relative to the visible area, so the scrolled distance is taken off
    // each position: with the page scrolled by 40, a field at 50 goes to 10. Without this a layout
    // of a scrolled page would shift every field. It is read after SetVirtualSize, which can
    // itself move the scroll position.
    const int offset = CalcUnscrolledPosition(wxPoint(0, 0)).y;
    const auto place = [&](wxWindow* child, int y, int high) { child->SetSize(0, y - offset, width, high); };
    place(m_barPage, 0, bar);
    place(m_comboMainCode, bar, code);
    // The grid within the page: the buttons of its cells sit at its right
    // edge, which must be the page's, not beyond it.
    place(m_gridProps, top, h);
    place(m_editFormula, top + h, kFormulaHeight);
    place(m_barRelated, top + h + kFormulaHeight, bar);
    place(m_comboRelatedCode, top + h + kFormulaHeight + bar, code);
    // Since height is at least fields, the grid gets room for the six related lines or more. The
    // strip of kAddBarHeight left free below it lets the last rows scroll clear of the add bar.
    place(m_gridRelated.GetWindow(), related, std::max(height - related - kAddBarHeight, 0));
    PinAddBar();
    // Each layout puts the splitter back to 95 pixels, so a width dragged by hand lasts until the
    // next one.
    m_gridProps->SetSplitterPosition(95);
}

void CPropertiesWnd::PinAddBar()
{
    // 添加 stays in sight at the pane's bottom however far the page
    // scrolls; the page's last related rows scroll up from under it.
    const wxSize client = GetClientSize();
    // These are coordinates of the visible pane, not of the page, so no scroll offset is taken off
    // here, unlike in AdjustLayout.
    m_barAdd->SetSize(0, client.y - kAddBarHeight, client.x, kAddBarHeight);
    // The bar overlaps whichever field is scrolled behind it, so it has to be in front of its
    // siblings.
    m_barAdd->Raise();
}

// The base class moves the child windows along with the contents, the add bar included; it is put
// back after each scroll. The check covers scrolling before the bar is created.
void CPropertiesWnd::ScrollWindow(int dx, int dy, const wxRect* rect)
{
    CDataAddPage::ScrollWindow(dx, dy, rect);
    if (m_barAdd)
        PinAddBar();
}

bool CPropertiesWnd::ShouldScrollToChildOnFocus(wxWindow* child)
{
    // The grids are taller than a laptop's pane: a click into a cell gives
    // its grid the focus, and the page stays where the click found it.
    return child != m_gridProps && child != m_gridRelated.GetWindow() &&
           CDataAddPage::ShouldScrollToChildOnFocus(child);
}

// This sum has to stay in step with fields in AdjustLayout: at this height the page fits without
// scrolling. With the same numbers, 2 * (26 + 24) + 300 + 55 + 120 + 36 is again 611.
wxSize CPropertiesWnd::DoGetBestSize() const
{
    // The size can be asked for before the constructor has made the controls; the base class
    // answers then.
    if (!m_barPage || !m_barRelated || !m_gridProps || !m_comboMainCode)
        return CDataAddPage::DoGetBestSize();
    // Every field in sight: both bars and code boxes, each cell of the
    // grid, the formula, a few related rows and the add button.
    const int bar = m_barPage->GetBestSize().y;
    const int code = m_comboMainCode->GetBestSize().y;
    const int related = kRelatedLinesShown * m_gridProps->GetRowHeight();
    const int width = std::max({kPageWidth, m_barPage->GetBestSize().x, m_barRelated->GetBestSize().x});
    return {width, 2 * (bar + code) + m_nPropGridHeight + kFormulaHeight + related + kAddBarHeight};
}

// Applies changed settings to the existing cells: hides all of them, then moves the switched-on
// ones to the end of their groups one by one. The order of the table therefore becomes the order
// on screen. In the last group, increment and deduction come before rule, multiple and decimals,
// while FillItemPropertyGrid puts them after.
void CPropertiesWnd::RebuildPropertyGroups()
{
    const SetZhuxiang& shown = Program().AppSettings.m_setZhuxiang;
    // Removing a cell from its group keeps it: every cell stays in the grid,
    // hidden unless its group lists it below.
    for (wxPGProperty* cell : AllCells())
        m_gridProps->HideProperty(cell, true);
    const struct {
        wxPGProperty* cell;
        wxPropertyCategory* group;
        int flag;
    } order[] = {{m_propName, m_groupItem, shown.iMingcheng},   {m_propLocation, m_groupItem, shown.iGuige},
                 {m_propIncrement, m_groupOther, shown.iDinge},  {m_propDeduction, m_groupOther, shown.iQingdan},
                 {m_propUnit, m_groupItem, shown.iDanwei},       {m_propFloor, m_groupPlace, shown.iFenbu},
                 {m_propRoom, m_groupPlace, shown.iBuwei},       {m_propUse, m_groupPlace, shown.iYongtu},
                 {m_propDate, m_groupPlace, shown.iShijian},     {m_propRule, m_groupOther, shown.iGuize},
                 {m_propMultiple, m_groupOther, shown.iBeishu},  {m_propDecimals, m_groupOther, shown.iXiaoshu}};
    int added = 0;
    m_gridProps->Freeze();
    for (const auto& entry : order) {
        if (entry.flag != 1)
            continue;
        // Moving a cell to the end of its group: out of the grid's hands
        // without deleting it, then appended again.
        const wxVariant value = entry.cell->GetValue();
        m_gridProps->RemoveProperty(entry.cell);
        m_gridProps->AppendIn(entry.group, entry.cell);
        // Puts back the value read before the cell was taken out, so what was entered survives the
        // move.
        entry.cell->SetValue(value);
        m_gridProps->HideProperty(entry.cell, false);
        ++added;
    }
    // The height below counts every shown cell, which holds only while no group is collapsed.
    m_gridProps->ExpandAll();
    m_gridProps->Thaw();
    m_nPropGridHeight = (3 + added) * m_gridProps->GetRowHeight();
    AdjustLayout(m_nPropGridHeight);
}

// Null is accepted and ignored, so a result of PropertyByCaption can be passed on without a check.
// PropertyText likewise answers null with an empty string.
void CPropertiesWnd::SetPropertyText(wxPGProperty* property, const wxString& text)
{
    if (property)
        m_gridProps->SetPropertyValue(property, text);
}

std::string CPropertiesWnd::PropertyText(const wxPGProperty* property) const
{
    return property ? platform::ToUtf8(property->GetValueAsString()) : std::string();
}

// Lists the cells without the three group headings. A cell missing here would be neither hidden by
// RebuildPropertyGroups nor found by PropertyByCaption, and the array's size has to follow the
// list.
std::array<wxPGProperty*, 16> CPropertiesWnd::AllCells() const
{
    return {m_propFeature, m_propName,   m_propLocation,  m_propDValue, m_propUnit,     m_propFloor,
            m_propRoom,    m_propSystem, m_propBranch,    m_propUse,    m_propDate,     m_propRule,
            m_propMultiple, m_propDecimals, m_propIncrement, m_propDeduction};
}

// Compares the label on screen, not the internal name such as "feature". The first match wins, and
// null means that no cell carries the caption.
wxPGProperty* CPropertiesWnd::PropertyByCaption(const wxString& caption) const
{
    for (wxPGProperty* p : AllCells())
        if (p && p->GetLabel() == caption)
            return p;
    return nullptr;
}

// Only the first two columns are fixed; the others exist when their setting is 1. Their numbers
// therefore move: with 项目名称 switched off, 项目位置 becomes column 2 instead of 3. Code that wants one
// of them has to look it up with FindColumnByHeader.
void CPropertiesWnd::SetupRelatedItemColumns()
{
    const SetXiangguanxiang& shown = Program().AppSettings.m_setXiangguanxiang;
    std::vector<platform::VuRaVOColumn> columns{{L"序", 25}, {L"选", 21}};
    const struct {
        const wchar_t* header;
        int width;
        int flag;
    } optional[] = {{L"项目名称", 85, shown.iMingcheng}, {L"项目位置", 55, shown.iGuige},
                    {L"计算规则", 80, shown.iGuize},     {L"增量", 70, shown.iDinge},
                    {L"扣减", 100, shown.iQingdan},      {L"单位", 80, shown.iDanwei},
                    {L"倍数", 70, shown.iBeishu},        {L"描述", 70, shown.iHoudu}};
    for (const auto& column : optional)
        if (column.flag == 1)
            columns.push_back({column.header, column.width});
    platform::LayOutVuRaVO(m_gridRelated, columns, 1);
    m_gridRelated.GridSetFreezeLeftCols(1);
    m_gridRelated.GridSetDrawFreezeLine(0);
}

// The result is negative when the settings leave the column out, so callers test it before
// touching a cell.
int CPropertiesWnd::FindColumnByHeader(const wxString& header) const
{
    return static_cast<int>(platform::FindVuRaVOColumn(m_gridRelated, header, 0));
}

// Column 0 carries the record's bare address, and null means the row has no record. The address
// stays good as long as m_relatedRecords holds the entry for it.
Xgx* CPropertiesWnd::RelatedRecord(long row) const
{
    return m_gridRelated.CellGetItemPtr<Xgx>(row, 0);
}

// Ties a row to a record in two places: the address in the cell, the ownership in
// m_relatedRecords. Both have to change together. A null record clears the cell and leaves no
// entry.
void CPropertiesWnd::SetRelatedRecord(long row, std::shared_ptr<Xgx> record)
{
    // Gives up the former record. If the same record is set again, the parameter keeps it alive
    // until it is entered anew below.
    if (Xgx* old = RelatedRecord(row))
        m_relatedRecords.erase(old);
    m_gridRelated.CellSetItemPtr(row, 0, record.get());
    // The key is read before the pointer is moved: std::move is only a cast, and the move happens
    // in the assignment, after both sides are evaluated.
    if (record)
        m_relatedRecords[record.get()] = std::move(record);
}

// A row's codes live in its record if it has one, otherwise in a RowCodes object attached to
// column 1. A row with neither gives two empty strings.
std::pair<std::string, std::string> CPropertiesWnd::RelatedCodes(long row) const
{
    if (const Xgx* record = RelatedRecord(row))
        return {record->strDingeCode, record->strQingdanCode};
    if (const RowCodes* codes = m_gridRelated.CellGetItemPtr<RowCodes>(row, 1))
        return {codes->normCode, codes->billCode};
    return {};
}

// With a record the codes are written into it, and so are seen by every holder of that shared
// record. Other rows get a RowCodes object of their own, made on first need.
void CPropertiesWnd::SetRelatedCodes(long row, const std::string& normCode, const std::string& billCode)
{
    if (Xgx* record = RelatedRecord(row)) {
        record->strDingeCode = normCode;
        record->strQingdanCode = billCode;
        return;
    }
    RowCodes* codes = m_gridRelated.CellGetItemPtr<RowCodes>(row, 1);
    if (!codes) {
        // A row without codes already reads as empty, so no object is made to store two empty
        // strings.
        if (normCode.empty() && billCode.empty())
            return;
        auto made = std::make_unique<RowCodes>();
        // The address is taken before the ownership moves into m_rowCodes; it serves as the map's
        // key and as the cell's content.
        codes = made.get();
        m_rowCodes.emplace(codes, std::move(made));
        m_gridRelated.CellSetItemPtr(row, 1, codes);
    }
    codes->normCode = normCode;
    codes->billCode = billCode;
}

// Reads the grid from top to bottom, skipping header row 0, and makes m_listXgx follow it. Along
// the way it gathers the records and codes that rows still use; the rest is released when the two
// maps are replaced. Rows without a record add nothing to the list.
void CPropertiesWnd::RebuildXgxListFromGrid()
{
    std::vector<std::shared_ptr<Xgx>> list;
    std::unordered_map<const Xgx*, std::shared_ptr<Xgx>> shown;
    std::unordered_map<const RowCodes*, std::unique_ptr<RowCodes>> codes;
    for (long row = 1; row < m_gridRelated.RowGetCount(); ++row) {
        if (Xgx* record = RelatedRecord(row))
            if (auto it = m_relatedRecords.find(record); it != m_relatedRecords.end()) {
                list.push_back(it->second);
                shown.emplace(record, it->second);
            }
        // The entry moves from the old map to the new one while the RowCodes object stays at its
        // address, so the cell's pointer remains good. A row without codes looks up null, which is
        // not a key in the map.
        if (auto it = m_rowCodes.find(m_gridRelated.CellGetItemPtr<RowCodes>(row, 1)); it != m_rowCodes.end())
            codes.insert(m_rowCodes.extract(it));
    }
    // Records and codes of rows that are gone are no longer kept by this page.
    m_relatedRecords = std::move(shown);
    m_rowCodes = std::move(codes);
    // Passes on the difference between the rows last read and the rows now, not the whole grid, so
    // that records which others put into the list meanwhile are not taken for deletions made here.
    Program().m_listXgx = ApplyListChange(Program().m_listXgx, ListChangeBetween(m_relatedRead, list));
    m_relatedRead = std::move(list);
    // This page is among the listeners, so m_relatedRead is brought up to date before the news
    // goes out.
    Program().m_relatedItemsTold.Tell();
}

// Remembers the records now in the rows as the base for the next difference in
// RebuildXgxListFromGrid. It belongs after the rows have been matched to the list; with an older
// base, changes already taken over would count again as this page's own.
void CPropertiesWnd::TakeRelatedRead()
{
    m_relatedRead.clear();
    for (long row = 1; row < m_gridRelated.RowGetCount(); ++row)
        if (Xgx* record = RelatedRecord(row))
            if (auto it = m_relatedRecords.find(record); it != m_relatedRecords.end())
                m_relatedRead.push_back(it->second);
}

// Brings the rows in line with the shared list by comparing record addresses. Rows whose record
// has left the list are deleted, and records without a row are appended at the end. Rows without a
// record stay, as do the order and the typed cells of the rows that remain.
void CPropertiesWnd::RelatedItemsChanged()
{
    std::unordered_map<const Xgx*, const std::shared_ptr<Xgx>*> live;
    for (const std::shared_ptr<Xgx>& record : Program().m_listXgx)
        live.emplace(record.get(), &record);
    bool changed = false;
    m_gridRelated.GridSetAllowDraw(0);
    // Goes from the bottom up because deleting a row renumbers those below it; the rows still to
    // be visited keep their numbers.
    for (long row = m_gridRelated.RowGetCount() - 1; row >= 1; --row)
        if (Xgx* record = RelatedRecord(row); record && !live.count(record)) {
            // The dialog is hidden once, before the first row goes.
            if (!changed && m_pRelatedItemDlg)
                m_pRelatedItemDlg->Hide();
            changed = true;
            // The row goes before its record is released, so no cell is left holding the address
            // of a freed object.
            m_gridRelated.RowDelete(row, 1);
            m_relatedRecords.erase(record);
        }
    for (const std::shared_ptr<Xgx>& record : Program().m_listXgx)
        if (!m_relatedRecords.count(record.get())) {
            changed = true;
            AppendRelatedRow(record);
        }
    if (changed)
        StripeRelatedRows();
    m_gridRelated.GridSetAllowDraw(1);
    if (changed)
        m_gridRelated.GridRefresh();
    TakeRelatedRead();
}

// Row 1, the first below the header, is plain and row 2 striped. All rows are coloured again after
// a deletion, since those that moved up by one change from odd to even or back.
void CPropertiesWnd::StripeRelatedRows()
{
    for (long row = 1; row < m_gridRelated.RowGetCount(); ++row)
        m_gridRelated.RowSetBackColor(row, row % 2 == 1 ? frame::kPlainLineColour : frame::kStripeLineColour);
}

// Prepares the cells of one row: a cleared, editable tick box in column 1, then drop-down buttons
// and text wrapping by header. Columns switched off in the settings are passed over.
void CPropertiesWnd::DressRelatedRow(long row)
{
    m_gridRelated.CellSetControl(row, 1, platform::kVuRaVOTickBox);
    m_gridRelated.CellSetReadOnly(row, 1, 0);
    m_gridRelated.CellSetValue(row, 1, wxString());
    const struct {
        const wchar_t* header;
        bool button;
        bool wrap;
    } cells[] = {{L"项目名称", true, true}, {L"项目位置", true, false}, {L"计算规则", true, false},
                 {L"单位", true, false},    {L"增量", true, true},      {L"扣减", true, true},
                 {L"倍数", true, false},    {L"描述", false, true}};
    for (const auto& cell : cells) {
        const int column = FindColumnByHeader(cell.header);
        if (column < 0)
            continue;
        if (cell.button)
            m_gridRelated.CellSetControl(row, column, platform::kVuRaVODropDownButton);
        if (cell.wrap)
            m_gridRelated.CellSetTextWrap(row, column, 1);
    }
}

// Adds a row for each record of the list without looking for existing ones, so the grid should
// hold none of these records yet; otherwise a record would get two rows. Drawing is off meanwhile,
// so the grid is painted once at the end.
void CPropertiesWnd::AppendRelatedRows()
{
    m_gridRelated.GridSetAllowDraw(0);
    for (const std::shared_ptr<Xgx>& record : Program().m_listXgx)
        AppendRelatedRow(record);
    StripeRelatedRows();
    m_gridRelated.GridSetAllowDraw(1);
    TakeRelatedRead();
}

void CPropertiesWnd::AppendRelatedRow(const std::shared_ptr<Xgx>& record)
{
    const long row = platform::AppendVuRaVORow(m_gridRelated);
    // The record is attached first, so the row owns its data before any cell is filled.
    SetRelatedRecord(row, record);
    DressRelatedRow(row);
    // Increment, deduction, multiple and description start empty: they
    // belong to the rows typed in this run.
    const struct {
        const wchar_t* header;
        const std::string& text;
    } stored[] = {{L"项目名称", record->strName},
                  {L"项目位置", record->strWeizhi},
                  {L"计算规则", record->strGuize},
                  {L"单位", record->strDanwei}};
    for (const auto& cell : stored)
        if (const int column = FindColumnByHeader(cell.header); column >= 0)
            m_gridRelated.CellSetValue(row, column, platform::ToWx(cell.text));
}

// The picker's trees and lists are filled only if the picker has been created; the rows do not
// depend on it.
void CPropertiesWnd::FillRelatedItemGrid()
{
    AppendRelatedRows();
    if (m_pPicker) {
        FillMainItemTree();
        FillRelatedItemTree();
        m_pPicker->FillFixedLists();
    }
}

// Starts the grid afresh after the columns change and fills it from m_listXgx. Rows without a
// record are not in that list, so they and their codes are gone afterwards, as are ticks and typed
// increments.
void CPropertiesWnd::RebuildRelatedItemGrid()
{
    if (m_pRelatedItemDlg)
        m_pRelatedItemDlg->Hide();
    // The cells are emptied before the maps, as their bare pointers refer to objects the maps own.
    m_gridRelated.GridDeleteAllCells();
    m_relatedRecords.clear();
    m_rowCodes.clear();
    m_gridRelated.RowResetFixed();
    SetupRelatedItemColumns();
    AppendRelatedRows();
}

// Asks for GetXitongEndText first and falls back to the last picked text when that is empty.
// Without an open drawing the result is empty too.
std::string CPropertiesWnd::PickedDrawingText() const
{
    CVeltranoView* view = View();
    if (!view || !view->m_wndCad)
        return {};
    COrdaline& cad = *view->m_wndCad;
    std::string text = cad.GetXitongEndText();
    if (!text.empty())
        return text;
    return cad.LastPickedText();
}

// The six arguments stay as they were if no project is open or the read fails, so the caller has
// to give them usable values beforehand.
void CPropertiesWnd::ReadElementSizes(float& s1, float& s2, float& s3, float& s4, float& s5, float& s6)
{
    CVeltranoView* view = View();
    if (!view || !view->m_pDrawing || !view->m_pProject || !view->m_pProject->database)
        return;
    // Reading into a local array keeps a read that breaks off halfway from leaving some arguments
    // new and others old.
    float stored[6] = {};
    try {
        ProjectReads()
            .Access_ReadCeliangChicun(view->m_pProject->Db(), view->m_pDrawing->strName, stored[0], stored[1],
                                      stored[2], stored[3], stored[4], stored[5]);
    } catch (const std::exception& e) {
        platform::ShowFailure(this, wxString::FromUTF8("图元尺寸无法读取"), e);
        return;
    }
    // The store keeps them as s4, s3, s5, s2, s1, s6.
    s4 = stored[0];
    s3 = stored[1];
    s5 = stored[2];
    s2 = stored[3];
    s1 = stored[4];
    s6 = stored[5];
}

// Saves through the view's Commit and updates the drawing control only if that succeeds, so the
// control does not show sizes the project lacks.
void CPropertiesWnd::WriteElementSizes(float s1, float s2, float s3, float s4, float s5, float s6)
{
    CVeltranoView* view = View();
    if (!view || !view->m_pDrawing || !view->m_pProject || !view->m_pProject->database)
        return;
    // The same order as ReadElementSizes expects; the two have to change together, or sizes would
    // come back swapped.
    const std::array<float, 6> stored{s4, s3, s5, s2, s1, s6};
    if (!view->Commit([&stored](ReplayContext& ctx) { ctx.SetElementSizes(stored); },
                      wxString::FromUTF8("图元尺寸无法保存"), this))
        return;
    // The control takes the sizes in yet another order. For s1 to s6 equal to 1 to 6, the store
    // gets 4, 3, 5, 2, 1, 6 and the control 3, 4, 5, 1, 2, 6.
    if (COrdaline* cad = view->m_wndCad)
        cad->SetElementSizes({s3, s4, s5, s1, s2, s6});
}

namespace {

// Gives the drawing window's control one group of the settings.
void PropertiesWndCopyToControl(CVeltranoView* view, void (*give)(COrdaline&, const SettingsBlock&))
{
    // The function passed in chooses the group of settings, so the Apply methods below share this
    // one check for an open drawing.
    if (view && view->m_wndCad)
        give(*view->m_wndCad, Program().AppSettings);
}

}  // namespace

void CPropertiesWnd::ApplySyncSettings()
{
    PropertiesWndCopyToControl(View(), GiveSyncSettings);
}

void CPropertiesWnd::ApplyPrecisionSettings()
{
    PropertiesWndCopyToControl(View(), GivePrecisionSettings);
}

void CPropertiesWnd::ApplyWiringSettings()
{
    PropertiesWndCopyToControl(View(), GiveWiringSettings);
}

// Unlike the other Apply methods here, this one also asks for a repaint, so the new colour shows
// at once.
void CPropertiesWnd::ApplyBaseDrawingColour()
{
    PropertiesWndCopyToControl(View(), GiveBaseColour);
    if (CVeltranoView* view = View(); view && view->m_wndCad)
        view->m_wndCad->Refresh(true);
}

void CPropertiesWnd::ApplyElementDefaults()
{
    PropertiesWndCopyToControl(View(), GiveElementDefaults);
}

// Looked up anew on each call instead of being stored, so no pointer to a closed view is kept. The
// result is null when the page has no frame or the frame's view is of another kind, and callers
// check for that.
CVeltranoView* CPropertiesWnd::View() const
{
    auto* frame = FrameOfPane(this);
    return frame ? dynamic_cast<CVeltranoView*>(frame->GetView()) : nullptr;
}

// One more than the highest order in the project, so 41 gives 42; without an open project it is 1.
// The number is not reserved: a second call before anything is saved gives the same one.
int CPropertiesWnd::NextRowOrder() const
{
    CVeltranoView* view = View();
    if (!view || !view->m_pDrawing || !view->m_pProject || !view->m_pProject->database)
        return 1;
    return ProjectReads().Access_ReadMaxShunxu(view->m_pProject->Db()) + 1;
}

// Fills two views of the same table: a flat map for looking up a value by its key, and a tree of
// categories with their items. Both are cleared first, so without an open project they stay empty.
void CPropertiesWnd::LoadIncrementData()
{
    m_mapIncrementValues.values.clear();
    m_listIncrementCategories.clear();
    CVeltranoView* view = View();
    if (!view || !view->m_pProject || !view->m_pProject->database)
        return;
    ProjectRecords& records = RecordsOf(*view->m_pProject);
    // The listener moves along when another project's records come into play. Loading again for
    // the same project skips this, so the page is not registered twice.
    if (m_records != view->m_pProject->records) {
        // The handle belongs to the old records, so it is given back before m_records is replaced.
        if (m_records)
            m_records->Forget(m_recordsListener);
        m_records = view->m_pProject->records;
        m_recordsListener = records.Listen([this](SharedRecord what) { SharedRecordChanged(what); });
    }
    try {
        // A name stored twice (earlier saves doubled categories and their
        // variables) is one category, and one variable of a name within
        // it, whose value is the one stored last, as the variable map has it.
        const IncrementTable table = records.Increments();
        for (const std::string& name : table.categories) {
            if (FindTemplateCategory(m_listIncrementCategories, name))
                continue;
            auto category = std::make_unique<LEIBIE>();
            category->strName = name;
            m_listIncrementCategories.push_back(std::move(category));
        }
        for (const ZJ_Val& value : table.values) {
            // The key joins category and name, so name H in category A is stored as "A&H"; a later
            // row with the same key overwrites the value. Values whose category is not in the
            // table's list still enter this map, though they get no place in the tree.
            m_mapIncrementValues.values[value.strLeibie + "&" + value.strName] = value.strVal;
            for (auto& category : m_listIncrementCategories)
                if (category->strName == value.strLeibie) {
                    // Nameless values are not merged; each becomes an item of its own. For a known
                    // name the later row wins: H stored as 3 and then as 4 leaves one item with 4,
                    // which agrees with the map.
                    if (MINGCHENG* known = value.strName.empty() ? nullptr
                                                                  : FindTemplateItem(category.get(), value.strName)) {
                        known->strVal = value.strVal;
                        known->strBeizhu = value.strBeizhu;
                        continue;
                    }
                    auto record = std::make_unique<MINGCHENG>();
                    record->strName = value.strName;
                    record->strVal = value.strVal;
                    record->strBeizhu = value.strBeizhu;
                    // A bare pointer back to the category. It stays good when the list grows,
                    // because the list holds its categories through unique_ptr and they do not
                    // move.
                    record->pLeibie = category.get();
                    category->listMingcheng.push_back(std::move(record));
                }
        }
    } catch (const std::exception& e) {
        // A read that fails partway leaves nothing behind, so the map and the tree do not show
        // half a table.
        m_mapIncrementValues.values.clear();
        m_listIncrementCategories.clear();
        platform::ShowFailure(this, wxString::FromUTF8("增量数据无法读取"), e);
    }
}

// Turns each apostrophe into a double quote, so 5'6 becomes 5"6. Working byte by byte is sound for
// UTF-8, where an ASCII byte does not occur inside a longer character.
std::string PageQuoted(std::string text)
{
    std::replace(text.begin(), text.end(), '\'', '"');
    return text;
}

// Collects the ticked rows from top to bottom as plain copies of their text, so the result does
// not depend on the grid afterwards, apart from item.row. That number fits its row only until rows
// are added above it or deleted.
std::vector<RelatedItemInput> CPropertiesWnd::TickedRelatedItems()
{
    const auto cell = [this](long row, const char* header) {
        const int column = FindColumnByHeader(wxString::FromUTF8(header));
        // A column that is not in the grid reads as empty text, the same as a cell left blank.
        return column < 0 ? std::string() : platform::ToUtf8(m_gridRelated.CellGetValue(row, column));
    };
    std::vector<RelatedItemInput> items;
    for (long row = 1; row < m_gridRelated.RowGetCount(); ++row) {
        if (m_gridRelated.CellGetChecked(row, 1) != 1)
            continue;
        RelatedItemInput item;
        item.row = row;
        item.name = PageQuoted(cell(row, "项目名称"));
        item.location = PageQuoted(cell(row, "项目位置"));
        // Folding comes before quoting, so an apostrophe that folding might produce is replaced as
        // well.
        item.rule = PageQuoted(calc::FoldFullWidth(cell(row, "计算规则"), false));
        item.feature = PageQuoted(cell(row, "特征"));
        item.increment = PageQuoted(cell(row, "增量"));
        item.deduction = PageQuoted(cell(row, "扣减"));
        item.unit = PageQuoted(cell(row, "单位"));
        item.thickness = cell(row, "厚度(m)");
        item.multiple = cell(row, "倍数");
        // The codes have no column of their own; they come from the row's record or its RowCodes
        // object.
        std::tie(item.normCode, item.billCode) = RelatedCodes(row);
        items.push_back(std::move(item));
    }
    return items;
}
