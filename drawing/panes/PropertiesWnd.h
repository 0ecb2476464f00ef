// The data-add page of a drawing window (pane 150 "数据添加页"): the
// properties of the next calculation row, the formula their rule gives over
// the elements selected in the drawing, and the related items that become
// the row's child rows.
//
// The work of the page is spread over the files of drawing/panes/:
//   PropertiesWnd.cpp      the pane, its cells, layout, related-item grid, settings copies
//   PageFormula.cpp        the page formula and the ties between its text and the drawing
//   AddData.cpp            adding the page to the project, related rows of a data row
//   PageCommands.cpp       the page's toolbar commands and the related-item rows
//   RelatedGridEvents.cpp  what the related-item grid's events do
//   PagePickers.cpp        what the cells' pop-up pickers fill and write back
//   PageFromRow.cpp        a data row into the page (提取, 修改选中行)
#pragma once

#include "calc/IncrementVariables.h"
#include "drawing/JisuanshiShow.h"
#include "libraries/DataAddPage.h"
#include "libraries/PropertyGridCells.h"
#include "platform/vuravo/VuRaVO.h"

#include <wx/font.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <functional>
#include <array>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CCeliangLine;
class CProGridButton;
class CPropertiesWnd;
class CVeltranoView;
class CXiangguanxiangDlg;
class RowData;
class wxPGProperty;
class wxPropertyCategory;
class wxPropertyGrid;
class wxComboBox;
class wxToolBar;
namespace platform {
class Database;
}
struct FENLEI;
struct GUIGE;
struct LEIBIE;
struct MINGCHENG;
struct Xgx;

// The page's formula edit (child 5000): rich text whose left-button release
// locates the elements of the selected terms.
// The clean-up of a page text before it goes into a row: single quotes
// become double quotes, so that no stored text can close a quoted value of
// SQL text that other tools build from it; values are bound here anyway.
std::string PageQuoted(std::string text);

// Why `rule` gives no quantity over the measured elements (those deleted in
// review left out when `review`). A rule that suits them is told the value
// they lack and what gives it (a height missing: the toolbar's height box);
// any other is told the rule that fits them: 长度 for measured lines, 个数
// for risers (their height) and count marks, 面积 for areas. Empty when
// some element gives the rule a term, or when none is measured.
std::string RuleFitRefusal(const std::vector<const CCeliangLine*>& elements, bool review, const std::string& rule);

// One ticked row of the page's related-item grid, its texts as a child row
// takes them: quotes cleaned in the first seven, the rule's full-width signs
// folded and its letters upper-cased; a column the grid does not show gives
// the empty text.
struct RelatedItemInput {
    long row = 0;
    std::string name, location, rule, feature, increment, deduction, unit, thickness, multiple;
    std::string normCode, billCode;  // picked for the row from the libraries, not shown
};

// What a related row takes that its two paths give differently. The page's
// add takes the item's own location and falls back on the main row's
// multiple and decimals; rows made from the drawing, whose location comes
// from the drawing, take the main row's location and use and the page's
// multiple and decimals.
struct RelatedRowChoices {
    std::string location;
    std::string multiple;  // when the item gives none
    std::string decimals;
    std::string use;
};

// A related row of `parent` made from a ticked related item: the item's
// texts and codes, the main row's floor, room, system and branch. Id, order,
// drawing, formula and review state are the caller's.
std::unique_ptr<RowData> MakeRelatedRow(const RelatedItemInput& item, const RowData& parent,
                                        const RelatedRowChoices& choices);

class CProEdit : public wxTextCtrl {
public:
    static constexpr int kId = 5000;
    CProEdit(CPropertiesWnd* pane);
    CPropertiesWnd* m_pPane = nullptr;

private:
    void OnLButtonUp(wxMouseEvent& event);
};

class CPropertiesWnd : public CDataAddPage {
public:
    static constexpr int kRelatedGridId = 22222;
    static constexpr int kPageBarId = 322;
    static constexpr int kRelatedBarId = 372;
    static constexpr int kAddBarId = 381;

    CPropertiesWnd(wxWindow* parent, int id);
    ~CPropertiesWnd() override;

    // ---- the pane (PropertiesWnd.cpp) ----------------------------------
    wxPropertyGrid* PropertyGrid() const override { return m_gridProps; }
    CProGridButton* Picker() override;
    wxToolBar* ToolBar() const { return m_barPage; }
    wxTextCtrl* FormulaText() const { return m_editFormula; }
    CVuRaVO& RelatedGrid() override { return m_gridRelated; }

    // Sets a property's text.
    void SetPropertyText(wxPGProperty* property, const wxString& text) override;
    // A property's text, UTF-8.
    std::string PropertyText(const wxPGProperty* property) const;
    // The property of that caption among the sixteen (the hidden ones
    // included), or null.
    wxPGProperty* PropertyByCaption(const wxString& caption) const;
    // The sixteen cells in their table order.
    std::array<wxPGProperty*, 16> AllCells() const;

    void AdjustLayout(int propGridHeight);
    // The add bar at the bottom of what the pane shows.
    void PinAddBar();
    // The size that shows every field of the page (a floating page's frame
    // opens at it).
    wxSize DoGetBestSize() const override;
    bool ShouldScrollToChildOnFocus(wxWindow* child) override;
    // The page's fields scroll, its add bar stays (PinAddBar).
    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;
    void SetPropListFont();
    void FillItemPropertyGrid();
    // After the settings saved 主项数据显示: the cells whose flags are 1 back
    // into their groups in the settings' order.
    void RebuildPropertyGroups();
    void SetupRelatedItemColumns();
    // Fills the related-item grid from the application's m_listXgx.
    void FillRelatedItemGrid();
    void RebuildRelatedItemGrid();
    // The first column whose header is exactly the text, or -1.
    int FindColumnByHeader(const wxString& header) const override;
    // The ticked rows of the related-item grid, top to bottom.
    std::vector<RelatedItemInput> TickedRelatedItems();
    // Stripes data rows: odd white, even 0xFFFF96.
    void StripeRelatedRows() override;
    // The record behind a related-item grid row (item data of column 0), or null.
    Xgx* RelatedRecord(long row) const;
    // Puts a record behind a grid row; the page keeps it alive while a row shows it.
    void SetRelatedRecord(long row, std::shared_ptr<Xgx> record);
    // The norm and bill codes of a related row: a row with a record keeps
    // them there; a row without one (a common group brought it) keeps them on
    // this page only, never in the settings table.
    std::pair<std::string, std::string> RelatedCodes(long row) const;
    void SetRelatedCodes(long row, const std::string& normCode, const std::string& billCode) override;
    // The grid's change since the page last read m_listXgx (records added,
    // deleted, moved) made on m_listXgx as it is now, so the records another
    // page added stay; then every page told.
    void RebuildXgxListFromGrid() override;
    // A page changed m_listXgx: the rows of records it deleted go, records
    // it added come at the end; the other rows keep what they show (提取
    // and 修改选中行 show a row's own texts on them).
    void RelatedItemsChanged();

    // ---- page settings, element sizes, increment data --------------------
    void ReadElementSizes(float& s1, float& s2, float& s3, float& s4, float& s5, float& s6);
    void WriteElementSizes(float s1, float s2, float s3, float s4, float s5, float s6);
    void ApplySyncSettings();
    void ApplyPrecisionSettings();
    void ApplyWiringSettings();
    void ApplyBaseDrawingColour();
    void ApplyElementDefaults();
    // The largest order number of the rows plus 1; 1 without a drawing.
    int NextRowOrder() const;
    // Reads the project's increment categories and variables from the
    // project's owner and, the first time, listens to it for the changes
    // other windows make.
    void LoadIncrementData();

    // ---- page formula (PageFormula.cpp) ----------------------------------
    // The formula of the page's rule over the current measurement, "=" and
    // its value; the spans into m_listPageSpans; the counted elements turn
    // green. Empty without a term. It does not touch the edit:
    // CVeltranoView::RefreshAddPageFormula shows it.
    std::string RebuildPageFormula();
    // The expression of a related item over the current measurement, or
    // over the row's elements; empty after the keyword message.
    std::string BuildRelatedItemExpression(const std::string& rule, const std::string& decimals);
    std::string BuildRelatedItemExpressionForRow(const RowData& row, const std::string& rule,
                                                 const std::string& decimals);
    // The elements of the selected terms of the formula edit become pending.
    void LocateFormulaElement();
    // Highlights the spans of the pending elements of the element's row.
    void HighlightElementInFormula(int element);

    // ---- adding (AddData.cpp) -------------------------------------------
    // 33023 添加工程量.
    void OnAddDataToProject();
    // The ticked related items as related rows under each of `parents` (main
    // rows of the table; none under a row deleted in review), all made by one
    // undo step (kind 1, variant 6) whose redo stores them. The settings'
    // remembered rules are stored first and stand whatever becomes of the
    // rows. False when nothing was added; after the one message when the
    // store refused, nothing changed then.
    bool AddRelatedItemRows(std::span<RowData* const> parents);
    // The D value of an item's size with an increment: from the project's
    // norm library (read on first need), else from the item templates;
    // empty when neither knows it.
    std::string FindLibraryCode(const std::string& name, const std::string& location,
                                const std::string& increment) const;

    // ---- commands (PageCommands.cpp) -------------------------------------
    void AddRelatedRowFromRow(long afterRow) override;
    void DeleteRelatedRow(long row);

    // The library dialogs the page opens (310 for 33007 and 32789, 383 for
    // 32790, 387 for 33008, 384 for 33019 and 33006, 602 for 37537, 443 for
    // 37349, 392 for 37422, 385 for 33018) are made by the subsystem that
    // owns them: it registers, per command, how to make one (parent the
    // page; first use only) and what to do before every showing (reload its
    // rows, set its pick mode; `firstUse` true right after making it). Until
    // its dialog is registered a command is disabled. 33018's dialog is run
    // modally and destroyed; the others stay, placed beside the page.
    struct PageDialogHooks {
        std::function<wxWindow*(CPropertiesWnd& page)> create;
        std::function<void(CPropertiesWnd& page, wxWindow& dialog, int command, bool firstUse)> prepare;
        // Placed beside the page keeping its own height (the template editors).
        bool keepSize = false;
    };
    static void RegisterPageDialog(int command, PageDialogHooks hooks);
    static bool IsPageDialogRegistered(int command);
    // Puts a library dialog left of the page's first toolbar, as high as the
    // page unless it keeps its size.
    void PlaceLibraryDialog(wxWindow& dialog, bool keepSize = false);
    // 33012, 33021, 33015: ticks of the related rows and their colours.
    void TickAllRelated();
    void UntickRelated();
    void InvertRelatedTicks();
    // 33013: the ticked rows out of the grid, the list and the settings table.
    void DeleteTickedRelated();
    // 37474: the cells back to their first values, the related rows unticked and white.
    void ClearPage();

    // ---- related-item grid events (RelatedGridEvents.cpp) ----------------
    // Stores one cell of a related row into its record and, for name,
    // location, rule and unit, into the settings table.
    void StoreRelatedRowCells(long row, long column);
    // Lays out and fills the related-item editor from a grid row.
    void ShowRelatedRowInEditor(long row, long column);
    // Cut marks the selected rows grey; a paste after it moves them (with
    // their records) below the selection's first row; otherwise a paste
    // puts clipboard text into the cells from the selection on. Delete
    // empties the selected text cells. Pasted and emptied texts are not stored.
    void CutRelatedRows();
    void CopyRelatedCells();
    void PasteRelatedCells();
    void ClearRelatedCells();
    // The drawing text a right click puts into a cell: the wiring window's
    // circuit text, else the last picked base-drawing text; empty when none.
    std::string PickedDrawingText() const;

    // ---- pickers (PagePickers.cpp) ---------------------------------------
    // Makes m_pRelatedItemDlg (the constructor calls it); the picker
    // pop-up waits for Picker().
    void CreatePagePopups();
    // Event 13 of the related-item grid: the pop-up for the cell's column.
    void OnRelatedCellButton(long row, long column);
    void FillRelatedItemTree() override;
    void FillMainItemTree() override;
    void FillIncrementTree() override;
    void ApplyPickedMainItem(MINGCHENG* item, const std::string* size);
    void ApplyPickedSpecification(const std::string& text);
    void ApplyPickedRelatedItem(MINGCHENG* item, const std::string* size);
    void ApplyPickedRelatedSpecification(const std::string& text);
    GUIGE* FindMainItemSpecRecord(const std::string& name, const std::string& size) const override;
    GUIGE* FindRelatedItemSpecRecord(const std::string& name, const std::string& size) const override;
    void PickDrawingTextIntoProperty(const wxString& caption) override;
    // The item trees ready to show: filled on first use; the main-item tree
    // again when it shows added items and adding data marked them stale,
    // the related-item tree whenever it shows added items (adding data may
    // have added some).
    void PrepareMainItemTree() override;
    void PrepareRelatedItemTree() override;
    // Rebuilds tree 1308 from the increment categories when its mark is set.
    void FillDeductionTree() override;
    // The page formula rebuilt into the formula edit, scrolled to its end,
    // after the measurement followed the page's rule
    // (CVeltranoView::FollowPageRule).
    void ShowRebuiltPageFormula() override;
    // A step's replay gives the rule its values follow: shown, and not
    // followed again (CVeltranoView::FollowPageRule).
    void ShowFollowedRule(const std::string& rule);
    // Writes texts into a related-item row by column header (a missing
    // column is skipped), into the single related-item dialog's cells when
    // it shows that row and, with store, into the row's record and its
    // settings row (name, location, rule, unit). The settings go first: when
    // they fail, one message and nothing changes (false).
    bool WriteRelatedRow(long row, const std::vector<std::pair<wxString, std::string>>& texts, bool store) override;
    // The template project type "装修" of the drawing window, or null.
    FENLEI* TemplateProjectType() const override;
    // The template editors changed or freed records the pop-up's trees
    // show: the trees are emptied at once (no node outlives its record) and
    // filled again before they next show (the item trees when found empty,
    // the increment and deduction trees by their refill marks).
    void MarkItemTreesStale() override;
    void MarkIncrementTreesStale() override;

    // ---- a data row into the page (PageFromRow.cpp) -----------------------
    // The page's properties from the row (every one when `all`, else those
    // the extraction settings take); the D value only by extraction.
    void SetPropertiesFromRow(const RowData& row, bool all);
    // The row's child rows as ticked related-item rows 1, 2, … of the page;
    // `extraction` chooses the extraction's columns and flags, else every
    // column. An unticked item the grid already shows (same name and
    // location) is taken up to its place instead of being added again; any
    // other gets a row without record. The page changes, never the stored
    // related-item template nor `m_listXgx`.
    void PutChildRowsAsRelatedItems(const RowData& row, bool extraction);
    // Unticks every related-item row.
    void UntickRelatedRows();

    // ---- members ---------------------------------------------------------
    // The row that 修改选中行 took out of the table into the page; null when none.
    // Set through SetRowBeingModified, which tells the drawing control too.
    RowData* m_pRowBeingModified = nullptr;
    void SetRowBeingModified(RowData* row);
    // The row taken out for change as a question or message names it:
    // "“灯具”（1+1=2.00）".
    static std::string NameOfRowInChange(const RowData& row);
    // The rule the current measurement last followed: what a rule typed or
    // picked replaces, which the step of the lengths it moves out of X
    // holds for its undo.
    std::string m_followedRule = "面积";

    // The sixteen cells, captioned as the data table heads their fields.
    CMFCPropertyGridTongyong* m_propFeature = nullptr;
    CMFCPropertyGridName* m_propName = nullptr;
    CMFCPropertyGridGuige* m_propLocation = nullptr;
    wxPGProperty* m_propDValue = nullptr;
    CMFCPropertyGridTongyong* m_propUnit = nullptr;
    CMFCPropertyGridTongyong* m_propFloor = nullptr;
    CMFCPropertyGridTongyong* m_propRoom = nullptr;
    CMFCPropertyGridTongyong* m_propSystem = nullptr;
    CMFCPropertyGridTongyong* m_propBranch = nullptr;
    CMFCPropertyGridTongyong* m_propUse = nullptr;
    CMFCPropertyGridTongyong* m_propDate = nullptr;
    CMFCPropertyGridGuize* m_propRule = nullptr;
    CMFCPropertyGridTongyong* m_propMultiple = nullptr;
    CMFCPropertyGridTongyong* m_propDecimals = nullptr;
    CMFCPropertyGridDine* m_propIncrement = nullptr;
    CMFCPropertyGridTongyong* m_propDeduction = nullptr;
    wxPGProperty* NameCell() const override { return m_propName; }
    wxPGProperty* LocationCell() const override { return m_propLocation; }
    wxPGProperty* UnitCell() const override { return m_propUnit; }
    wxPGProperty* RuleCell() const override { return m_propRule; }
    // The increment data, the picker, the added items, the related-item
    // editor and the picked codes: CDataAddPage.
    wxPropertyCategory* m_groupItem = nullptr;
    wxPropertyCategory* m_groupPlace = nullptr;
    wxPropertyCategory* m_groupOther = nullptr;

    // The element spans of the page formula, in text order.
    std::vector<JISUANSHI_WEIZHI> m_listPageSpans;

    // The library dialogs the page commands make on first use.
    wxWindow* m_pDlgQingdanDinge = nullptr;
    wxWindow* m_pDlgQingdanDingeAdded = nullptr;
    wxWindow* m_pDlgXiangAdded = nullptr;
    wxWindow* m_pDlgMoban = nullptr;
    wxWindow* m_pDlgMobanZj = nullptr;
    wxWindow* m_pDlgChangyong = nullptr;
    wxWindow* m_pDlgPeizhi = nullptr;

    // Keeps the codes of a browser pick and shows the norm code (else the
    // bill code) in the main code box without looking it up again.
    void SetPickedCodes(const std::string& normCode, const std::string& billCode) override;
    // The code boxes, each on a line of its own below its toolbar: main
    // items below 322, the selected related row below 372 (window ids are
    // below 32767, so the boxes take ids of their own).
    wxComboBox* m_comboMainCode = nullptr;
    wxComboBox* m_comboRelatedCode = nullptr;

    // The cells' font, from the system's menu font.
    wxFont m_fontPage;
    int m_nPropGridHeight = 0;
    int m_bAddedItemsStale = 0;

    CVeltranoView* View() const;

    // ---- the window the page works for, picks (PagePickers.cpp) -----------
    bool HasProject() const override;
    std::string ProjectType() const override;
    bool RowsMention(const std::string& text) const override;
    bool ShowsDrawing() const override;
    LibraryMap* TemplateLibrary() const override;
    LibraryMap* ProjectNormLibrary() override;
    bool ApplyLibraryPick(int choiceMode, const LibraryPick& pick) override;
    void ApplyCommonGroup(const ZUHE_DATA& group) override;
    // The project's shared records for the library dialogs: reads from the
    // project's owner, changes through the window's commit object, then
    // every window of the project told (LibraryDialogs.cpp).
    std::vector<std::string> ReadValueList(SharedList list) override;
    std::vector<AddedMainItem> ReadAddedMainItems() override;
    std::vector<AddedRelatedItem> ReadAddedRelatedItems() override;
    bool ChangeAddedMainItems(const ListChange<AddedMainItem>& change, const wxString& failure,
                              wxWindow* parent) override;
    bool ChangeAddedRelatedItems(const ListChange<AddedRelatedItem>& change, const wxString& failure,
                                 wxWindow* parent) override;
    bool AddRelatedItems(const std::vector<std::array<std::string, 8>>& items, const wxString& failure,
                         wxWindow* parent) override;
    bool ChangeIncrementVariables(const std::vector<IncrementEdit>& edits, const wxString& failure,
                                  wxWindow* parent) override;
    bool ChangeValueList(SharedList list, const ListChange<std::string>& change, const wxString& failure,
                         wxWindow* parent) override;
    // Another window (or this one) changed a shared record of the project:
    // what this page and its dialogs show of it is read again, but for an
    // editor the user has edits in, which keeps them for its own save.
    void SharedRecordChanged(SharedRecord what);
    bool SaveItemTemplates(const wxString& failure, wxWindow* parent) override;
    std::vector<CommonGroup> ReadCommonGroups() override;
    bool ChangeCommonGroups(const ListChange<CommonGroup>& change, const wxString& failure,
                            wxWindow* parent) override;
    // The window's copy of the item templates was made anew (another
    // window saved them): the pop-up's item trees and the template editor
    // show the new one.
    void ItemTemplatesReplaced();
    // Some window saved the common groups of a project type: the groups
    // dialog of a window of that type shows them.
    void CommonGroupsChanged(const std::string& projectType);
    // A code typed into the main code box: a hit fills the main cells and
    // keeps its codes; a miss drops the codes of an earlier hit and leaves
    // what the user typed.
    void OnMainCodeTyped(const wxString& text);
    // A code typed into the related code box, into the selected related row.
    void OnRelatedCodeTyped(const wxString& text);

private:
    // The project's owner this page listens to, and its listener's number.
    std::shared_ptr<ProjectRecords> m_records;
    int m_recordsListener = 0;
    wxToolBar* m_barPage = nullptr;
    wxPropertyGrid* m_gridProps = nullptr;
    CProEdit* m_editFormula = nullptr;
    wxToolBar* m_barRelated = nullptr;
    wxToolBar* m_barAdd = nullptr;
    CVuRaVO m_gridRelated;
    // The records the related-item grid shows, kept alive while shown even
    // when another page rebuilt the application's list without them.
    std::unordered_map<const Xgx*, std::shared_ptr<Xgx>> m_relatedRecords;
    // The records of m_listXgx as the grid shows them since the page last
    // read or changed the list, top to bottom.
    std::vector<std::shared_ptr<Xgx>> m_relatedRead;
    int m_relatedListener = 0;
    int m_groupsListener = 0;
    // One row for the record at the grid's end, its stored texts shown.
    void AppendRelatedRow(const std::shared_ptr<Xgx>& record);
    // m_relatedRead from the grid's rows.
    void TakeRelatedRead();
    // Codes of rows without a record, behind column 1 of their row (item data)
    // so that they move and go with it.
    struct RowCodes {
        std::string normCode, billCode;
    };
    std::unordered_map<const RowCodes*, std::unique_ptr<RowCodes>> m_rowCodes;

    // Related-item grid events (RelatedGridEvents.cpp).
    void OnRelatedLClickUp(CVuRaVOEvent& event);
    void OnRelatedDblClick(CVuRaVOEvent& event);
    void OnRelatedKeyPress(CVuRaVOEvent& event);
    void OnRelatedKeyUp(CVuRaVOEvent& event);
    void OnRelatedRClickUp(CVuRaVOEvent& event);
    void OnRelatedCellEndEdit(CVuRaVOEvent& event);
    void OnRelatedCheckBox(CVuRaVOEvent& event);
    void BindRelatedGridEvents();
    // Page commands (PageCommands.cpp).
    void BindPageCommands();
    // Runs a write of the settings database; false after one message when
    // it failed (or the database is not open), nothing of it then stored.
    bool StoreRelatedItems(const char* what, const std::function<void(platform::Database&)>& write);
    // The records of the related rows, top to bottom (null for a row without one).
    std::vector<std::shared_ptr<Xgx>> RelatedRowRecords() const;
    // The related rows in a new order (`lines` names each row 1, 2, … once,
    // top to bottom): the settings' order is stored first, then the rows
    // move whole. False after one message (`failure`) when the store
    // refused, or for a list that is not such an order; nothing moved then.
    bool ReorderRelatedRows(const std::vector<long>& lines, const char* failure);
    void OpenPageDialog(int command);
    void OpenCommonGroups();
    void AddRelatedRow();
    void OnSize(wxSizeEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    // Tick box, buttons and wrapping of a new related row.
    void DressRelatedRow(long row);
    void AppendRelatedRows();
    // The steps of OnAddDataToProject (AddData.cpp); a step that returns
    // false has shown its message and the add stops there.
    struct AddDataRun;
    void FollowPageRuleOnAdd(CVeltranoView& view, AddDataRun& run);
    void ReadAddedRow(const CVeltranoView& view, AddDataRun& run);
    bool AddedRowAccepted(AddDataRun& run);
    void TakeAddedRowSize(AddDataRun& run);
    bool RememberAddedRowValues(AddDataRun& run);
    bool AddedFormulaAccepted(AddDataRun& run);
    bool BuildAddedChildren(AddDataRun& run);
    bool StoreAddedRow(AddDataRun& run);
    void ShowAddedRow(CVeltranoView& view, AddDataRun& run);

    bool m_bRelatedCut = false;

    friend class CProEdit;
};

// The common-groups file of the program folder `programFolder`
// ("配置/Changyong.cy"): made from the seed "Changyong.cy" when missing, and
// replaced by the seed when the marker "ChangyongFlag.ini" asks for it (the
// marker goes only once the copy is whole). A copy goes to a scratch file
// first and is read whole there, so the file is either as it was or a whole
// copy of a seed without damage. Returns the message of a failed copy,
// empty otherwise.
std::string RefreshCommonGroupsFile(const std::filesystem::path& programFolder);
