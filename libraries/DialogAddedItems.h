// The items already added to a project, tidied in an editable tick-list grid;
// a save hands the page what the user changed (rows taken out, rows put in,
// the order left), never the grid as the project's list: main items (dialog 383 "主项已添加数据", table
// QingdandingeAdded; a double-click on a row number fills the page's main
// item) and related items (dialog 387 "已添加相关项", table
// XiangguanxiangAdded; a double-click fills the page's selected related
// row). The data-add page makes each once (32790, 33008) and reloads it at
// every opening.
//
// What a table keeps that the grid does not show (the codes of a main item,
// the thickness of a related one) rides in hidden columns at the grid's
// end, so it moves, sorts and saves with its row; a paste or Delete over a
// whole row never reaches them.
#pragma once

#include "ui/TickList.h"
#include "platform/vuravo/VuRaVO.h"

#include <wx/dialog.h>

#include <memory>
#include <string>
#include <vector>

class CDataAddPage;
class CXPToolBar;

class CDialogAddedItems : public wxDialog {
public:
    // Fills the grid from the project's table; unsaved edits go.
    void LoadRows();
    // Writes every data row back through the page (its window's commit
    // object), keeping the items added to the table since it was read; false
    // after one message when the store failed (the edits then stay, still
    // unsaved).
    bool SaveRows();
    // Esc or the close box: asks to save unsaved edits, then hides.
    void OnCancelDialog();

    CVuRaVO m_Grid;
    CDataAddPage* m_pOwnerPage = nullptr;
    int m_bModified = 0;
    std::unique_ptr<frame::TickListEditor> m_editor;

protected:
    struct Column {
        const char* header;
        int width;  // 0: kept, never shown
    };
    CDialogAddedItems(CDataAddPage* page, int idd, const char* caption, int gridId,
                      const std::vector<Column>& textColumns, const char* question);

    // The table's rows as texts of the grid's columns from 2 on.
    virtual std::vector<std::vector<std::string>> ReadRows() = 0;
    // The rows read as `loaded` become `rows` through the page (one of its
    // Save…Items); false after its message.
    virtual bool WriteRows(const std::vector<std::vector<std::string>>& loaded,
                           const std::vector<std::vector<std::string>>& rows, const wxString& failure) = 0;
    // A double-click on a row's number.
    virtual void TakeRow(long row) = 0;
    virtual void AfterSave() {}

    std::string CellText(long row, long column) const;

private:
    void PrepareRow(long row);
    void OnGridDblClick(CVuRaVOEvent& event);
    void OnGridKeyPress(CVuRaVOEvent& event);

    CXPToolBar* m_toolBar = nullptr;
    long m_columnCount = 0;
    // The rows as last read or saved: what a save replaces.
    std::vector<std::vector<std::string>> m_loaded;
    wxString m_question;
};

class CDialogQingdanDingeAdded : public CDialogAddedItems {
public:
    enum { IDD = 383, IDC_GRID = 1076 };
    explicit CDialogQingdanDingeAdded(CDataAddPage* page);

private:
    std::vector<std::vector<std::string>> ReadRows() override;
    bool WriteRows(const std::vector<std::vector<std::string>>& loaded,
                   const std::vector<std::vector<std::string>>& rows, const wxString& failure) override;
    void TakeRow(long row) override;
    void AfterSave() override;
};

class CDialogXiangAdded : public CDialogAddedItems {
public:
    enum { IDD = 387, IDC_GRID = 1094 };
    explicit CDialogXiangAdded(CDataAddPage* page);

private:
    std::vector<std::vector<std::string>> ReadRows() override;
    bool WriteRows(const std::vector<std::vector<std::string>>& loaded,
                   const std::vector<std::vector<std::string>>& rows, const wxString& failure) override;
    void TakeRow(long row) override;
};
