// The related-item manager (dialog 385 "相关项管理"): the project's added
// related items (table XiangguanxiangAdded, thickness included) in a grid
// whose rows are reordered by dragging; ticked rows go to the data-add
// page's related items (1082), and leaving asks whether the table is to be
// rewritten from the grid. Modal, made for each opening of 33018.
#pragma once

#include "VeltranoMfc/GridCtrl.h"

#include <wx/dialog.h>

#include <array>
#include <vector>
#include <string>

class CDataAddPage;

class CDialogXiangGuanli : public wxDialog {
public:
    enum {
        IDD = 385,
        IDC_GRID = 1092,
        IDC_INVERT = 1090,
        IDC_UNTICK = 1081,
        IDC_DELETE = 1091,
        IDC_ADD_ROW = 1083,
        IDC_TO_PAGE = 1082,
        IDC_EXIT = 1075
    };
    static constexpr int kColumns = 10;

    // Reads the table of the page's project into the grid.
    explicit CDialogXiangGuanli(CDataAddPage* page);

    // Moves the dragged row to just after the drop row (-1: to the end).
    void MoveDraggedRow(int source, int target);
    // The ticked rows into the project's related items and, ticked, at the
    // end of the page's related-item grid.
    void AddTickedToPage();
    // The question on leaving; false when the user cancelled it or a save
    // failed (the dialog stays).
    bool AskAndSave();

    CDataAddPage* m_pOwnerPage = nullptr;
    CGridCtrl m_Grid;

private:
    bool Ticked(int row);
    void MakeTickCell(int row, bool ticked);
    void Renumber();
    // Columns 2 to 9 of a row: name, location, rule, feature, increment,
    // deduction, unit, thickness.
    std::array<std::string, 8> RowTexts(int row) const;
    void Leave(int code);

    // The table as read: what a save replaces (the page's 添加 may add
    // items meanwhile, which stay).
    std::vector<std::array<std::string, 8>> m_loaded;
};
