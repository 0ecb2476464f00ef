// The data-add page of a drawing window as the library dialogs, the page's
// cells and the configuration list see it. The drawing window's page
// (drawing/panes/PropertiesWnd.h) implements it: a dialog hands its pick to
// the page through these calls and the page writes it into its own cells,
// related rows and records; the dialogs never know the drawing window.
#pragma once

#include "calc/IncrementVariables.h"
#include "libraries/records/LibraryRecords.h"
#include "libraries/records/NormLibrary.h"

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
class Project;
class wxPGProperty;
class wxPropertyGrid;
struct ZJ_Val;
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
    // The project of the page's drawing window; null without one.
    virtual Project* PageProject() const = 0;
    // The window shows a drawing.
    virtual bool ShowsDrawing() const = 0;
    // The program folder the window's stores are opened with (UTF-8);
    // empty without a project.
    virtual std::string StoreFolder() const = 0;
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

    // ---- the project's item records the dialogs change --------------------
    // The dialogs write the project only through the page, which makes each
    // write through its window's commit object (CVeltranoView::Commit),
    // stored whole or not at all: false after one message (`failure` and
    // why) over `parent`, or without a project.
    // 已添加数据 and 已添加相关项 saved: the records the dialog read as
    // `loaded` become its `rows`, and those added since it read them (the
    // page's 添加) stay (ManageFile::Access_SaveQingdanDingeAdded).
    virtual bool SaveAddedMainItems(const std::vector<std::array<std::string, 5>>& loaded,
                                    const std::vector<std::array<std::string, 5>>& rows, const wxString& failure,
                                    wxWindow* parent) = 0;
    virtual bool SaveAddedRelatedItems(const std::vector<std::array<std::string, 8>>& loaded,
                                       const std::vector<std::array<std::string, 8>>& rows,
                                       const wxString& failure, wxWindow* parent) = 0;
    // Related items (name, 规格, rule, feature, norm item, bill item, unit, H)
    // added to the project's related items.
    virtual bool AddRelatedItems(const std::vector<std::array<std::string, 8>>& items, const wxString& failure,
                                 wxWindow* parent) = 0;
    // The increment templates replaced whole (ManageFile::Access_WriteZJ).
    virtual bool SaveIncrementTemplates(const std::vector<std::string>& categories, const std::vector<ZJ_Val>& values,
                                        const wxString& failure, wxWindow* parent) = 0;

    // The name a picked item gives: with the size picked, or with its only
    // size when picked bare; an empty size adds nothing.
    static std::string PickedItemName(const MINGCHENG& item, const std::string* size);

    // Increment categories with their values (LoadIncrementData).
    std::vector<std::unique_ptr<LEIBIE>> m_listIncrementCategories;
    // Increment variables: "category&name" to the value text (a later
    // record with the same key wins).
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
