// The data-add page of a drawing window as the library dialogs, the page's
// cells and the configuration list see it. The drawing window's page
// (drawing/panes/PropertiesWnd.h) implements it: a dialog hands its pick to
// the page through these calls and the page writes it into its own cells,
// related rows and records; the dialogs never know the drawing window.
#pragma once

#include "calc/IncrementVariables.h"
#include "libraries/records/CommonGroups.h"
#include "libraries/records/LibraryRecords.h"
#include "libraries/records/NormLibrary.h"
#include "project/ProjectRecords.h"

#include <wx/panel.h>
#include <wx/scrolwin.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CProGridButton;
class CVuRaVO;
class CXiangguanxiangDlg;
class wxPGProperty;
class wxPropertyGrid;
struct ZUHE_DATA;

// A page lower than its fields scrolls (a laptop's pane shows part of it).
class CDataAddPage : public wxScrolled<wxPanel> {
public:
    using wxScrolled<wxPanel>::wxScrolled;

    // ---- cells and related-item grid -------------------------------------
    virtual wxPropertyGrid* PropertyGrid() const = 0;
    virtual CVuRaVO& RelatedGrid() = 0;
    // Sets a property's text.
    virtual void SetPropertyText(wxPGProperty* property, const wxString& text) = 0;
    // The first related-item column whose header is exactly the text, or -1.
    virtual int FindColumnByHeader(const wxString& header) const = 0;
    // Stripes the related rows: odd white, even 0xFFFF96.
    virtual void StripeRelatedRows() = 0;
    // The norm and bill codes of a related row.
    virtual void SetRelatedCodes(long row, const std::string& normCode, const std::string& billCode) = 0;
    // The application's related-item list becomes the records of the grid's rows.
    virtual void RebuildXgxListFromGrid() = 0;
    virtual void AddRelatedRowFromRow(long afterRow) = 0;
    // Writes texts into a related-item row by column header, with `store`
    // into its record and settings row; false after one message when the
    // settings refused them.
    virtual bool WriteRelatedRow(long row, const std::vector<std::pair<wxString, std::string>>& texts,
                                 bool store) = 0;
    // The main item's cells the dialogs fill.
    virtual wxPGProperty* NameCell() const = 0;
    virtual wxPGProperty* LocationCell() const = 0;
    virtual wxPGProperty* UnitCell() const = 0;
    virtual wxPGProperty* RuleCell() const = 0;
    // Keeps the codes of a library pick and shows them in the main code box.
    virtual void SetPickedCodes(const std::string& normCode, const std::string& billCode) = 0;

    // ---- the pop-up's trees ----------------------------------------------
    virtual void FillRelatedItemTree() = 0;
    virtual void FillMainItemTree() = 0;
    virtual void FillIncrementTree() = 0;
    virtual void FillDeductionTree() = 0;
    virtual void PrepareMainItemTree() = 0;
    virtual void PrepareRelatedItemTree() = 0;
    virtual void MarkItemTreesStale() = 0;
    virtual void MarkIncrementTreesStale() = 0;
    virtual GUIGE* FindMainItemSpecRecord(const std::string& name, const std::string& size) const = 0;
    virtual GUIGE* FindRelatedItemSpecRecord(const std::string& name, const std::string& size) const = 0;
    virtual void PickDrawingTextIntoProperty(const wxString& caption) = 0;
    // The page formula rebuilt into the formula edit.
    virtual void ShowRebuiltPageFormula() = 0;

    // ---- the window the page works for -----------------------------------
    // The window shows a drawing of a project whose store is open.
    virtual bool HasProject() const = 0;
    // The project type of the window's project; empty without one.
    virtual std::string ProjectType() const = 0;
    // Whether a row or related row of the project holds `text` in its
    // increment or deduction.
    virtual bool RowsMention(const std::string& text) const = 0;
    // The window shows a drawing.
    virtual bool ShowsDrawing() const = 0;
    // The window's item templates (null before they are read) and its
    // project's norm library (read on first need; null without a project).
    virtual LibraryMap* TemplateLibrary() const = 0;
    virtual LibraryMap* ProjectNormLibrary() = 0;
    // The template project type "装修" of the window's item templates, or null.
    virtual FENLEI* TemplateProjectType() const = 0;

    // ---- picks the page applies ------------------------------------------
    // A library pick into the main cells (`choiceMode` 0) or into the
    // selected related row (1); false after the message that no related
    // row is selected.
    virtual bool ApplyLibraryPick(int choiceMode, const LibraryPick& pick) = 0;
    // A common group into the main cells, its items as ticked related rows.
    virtual void ApplyCommonGroup(const ZUHE_DATA& group) = 0;

    // ---- the project's shared records --------------------------------------
    // A dialog reads them through the page, which reads what the project's
    // owner (RecordsOf, project/ProjectRecords.h) holds now; empty without a
    // project; a read the store refuses throws.
    virtual std::vector<std::string> ReadValueList(SharedList list) = 0;
    virtual std::vector<AddedMainItem> ReadAddedMainItems() = 0;
    virtual std::vector<AddedRelatedItem> ReadAddedRelatedItems() = 0;
    // A dialog changes them only through the page, as the user's change,
    // never as its whole list: the page makes the write through its
    // window's commit object (CVeltranoView::Commit), the change made on
    // what is stored then, so what another window saved stays; then every
    // window of the project is told. False after one message (`failure` and
    // why) over `parent`, or without a project.
    virtual bool ChangeAddedMainItems(const ListChange<AddedMainItem>& change, const wxString& failure,
                                      wxWindow* parent) = 0;
    virtual bool ChangeAddedRelatedItems(const ListChange<AddedRelatedItem>& change, const wxString& failure,
                                         wxWindow* parent) = 0;
    // Related items (name, 规格, rule, feature, norm item, bill item, unit, H)
    // added to the project's related items.
    virtual bool AddRelatedItems(const std::vector<std::array<std::string, 8>>& items, const wxString& failure,
                                 wxWindow* parent) = 0;
    virtual bool ChangeIncrementVariables(const std::vector<IncrementEdit>& edits, const wxString& failure,
                                          wxWindow* parent) = 0;
    virtual bool ChangeValueList(SharedList list, const ListChange<std::string>& change, const wxString& failure,
                                 wxWindow* parent) = 0;

    // ---- the program's files every window shares ------------------------
    // The window's copy of the item templates (TemplateLibrary) as the
    // user changed it, handed to their owner (Program().ItemTemplates()) as
    // the changes made since it was read; every window is then told. False
    // after one message (`failure` and why) over `parent`.
    virtual bool SaveItemTemplates(const wxString& failure, wxWindow* parent) = 0;
    // The common groups of the window's project type as their owner
    // (Program().CommonGroups()) holds them now; empty without a project
    // type or a database file (the page reported the file it could not put
    // in place); a database that cannot be read throws.
    virtual std::vector<CommonGroup> ReadCommonGroups() = 0;
    // The user's change of the groups of the window's project type made on
    // what is stored then; every window is then told. False after one
    // message (`failure` and why) over `parent`, or without a project type.
    virtual bool ChangeCommonGroups(const ListChange<CommonGroup>& change, const wxString& failure,
                                    wxWindow* parent) = 0;

    // The name a picked item gives: with the size picked, or with its only
    // size when picked bare; an empty size adds nothing.
    static std::string PickedItemName(const MINGCHENG& item, const std::string* size);

    // Increment categories with their values as the project's owner holds
    // them (LoadIncrementData; read again whenever a window saves them), the
    // increment editor's working copy while it is open with edits.
    std::vector<std::unique_ptr<LEIBIE>> m_listIncrementCategories;
    // Increment variables: "category&name" to the value text (a later
    // record with the same key wins), always as stored.
    IncrementVariables m_mapIncrementValues;

    // The page's picker pop-up, made when first asked for (it is a window
    // of some twenty controls); m_pPicker is null until then.
    virtual CProGridButton* Picker() = 0;
    CProGridButton* m_pPicker = nullptr;
    // The project's added main and related items, one per name in the
    // shape of a template item without category (FillMainItemTree,
    // FillRelatedItemTree); the trees' nodes point into them.
    std::vector<std::unique_ptr<MINGCHENG>> m_listAddedMain;
    std::vector<std::unique_ptr<MINGCHENG>> m_listAddedRelated;
    CXiangguanxiangDlg* m_pRelatedItemDlg = nullptr;

    // The norm and bill codes of the last library pick or typed code (the
    // row's codes, never its 增量 or 扣减); empty when none.
    std::string m_strDingeCode;
    std::string m_strQingdanCode;

    int m_bIncrementTreeStale = 1;
    int m_bDeductionTreeStale = 1;
};
