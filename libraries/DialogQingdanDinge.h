// The library browser (dialog 310 "清单定额选择窗口"): the drawing window's
// norm library as a tree of project type > volume > chapter > item > size,
// narrowed to one type, searched by code digits, pinyin initials or Chinese
// text; a pick fills the data-add page's main item (mode 0) or the selected
// row of its related-item grid (mode 1). The page makes it once (commands
// 33007 and 32789) and hides it after a double-click pick.
//
// The tree is filled as it is opened: a norm library has tens of thousands
// of nodes, and only the volumes are made until one is expanded.
//
// Mode 0 fills the main item as the selection moves; mode 1 writes only on
// a pick (double click or Enter) of an item or size, since the related row
// it writes is stored in the settings every project shares.
#pragma once

#include "libraries/records/LibraryRecords.h"

#include <wx/dialog.h>

#include <string>

class CDataAddPage;
class wxButton;
class wxComboBox;
class wxSizeEvent;
class wxTreeCtrl;
class wxTreeEvent;
class wxTreeItemId;
struct LibraryPick;

class CDialogQingdanDinge : public wxDialog {
public:
    enum { IDD = 310, IDC_TREE = 1086, IDC_FILTER = 1087, IDC_SEARCH = 1088, IDC_SHOW_ALL = 1089 };

    explicit CDialogQingdanDinge(CDataAddPage* page);

    // The filter box's types and the tree of the open project's type (the
    // library of the page's drawing window, read on first need).
    void FillLibraryTree();
    // The library and project type the dialog shows until the next fill.
    void UseLibrary(const LibraryMap* library, const std::string& projectType);
    // The whole library of one type (the filter box untouched).
    void ShowLibraryOfType(const std::string& type);
    // The part of the current type's library the text finds; nothing for
    // an empty text.
    void SearchLibrary(const std::string& typed);

    CDataAddPage* m_pOwnerPage = nullptr;
    // 0: a pick fills the page's main item; 1: the selected related row.
    int m_iChoiceMode = 0;

    wxTreeCtrl* m_treeLibrary = nullptr;
    wxComboBox* m_comboFilter = nullptr;
    wxComboBox* m_comboSearch = nullptr;
    wxButton* m_btnShowAll = nullptr;

private:
    // The filter box's type, or the project's when the box is empty.
    std::string ChosenType() const;
    wxTreeItemId NewRoot(const std::string& type);
    void FinishTree(const wxTreeItemId& root);
    // Children made when a node is first opened.
    void OnTreeExpanding(wxTreeEvent& event);
    // Hands the pick of the selected node to the page; false when mode 1
    // has no data row to write (after the page's message) or the node is a
    // volume or chapter.
    bool ApplySelectedPick();

    void OnSearchTextChanged(wxCommandEvent& event);
    void OnSearchSelEndCancel(wxCommandEvent& event);
    void OnFilterSelChanged(wxCommandEvent& event);
    void OnShowAllNorms(wxCommandEvent& event);
    void OnTreeSelChanged(wxTreeEvent& event);
    void OnTreeDblClk(wxTreeEvent& event);
    void OnSize(wxSizeEvent& event);

    // Set while the dialog rebuilds the tree: selections then are not picks.
    bool m_bFilling = false;
    const LibraryMap* m_pLibrary = nullptr;
    std::string m_strProjectType;
};
