// The single related-item dialog (580 "相关项"): one row of the data-add
// page's related-item grid as a property grid, whose edits and picks go
// straight into that grid row.
#pragma once

#include "libraries/PropertyGridCells.h"

#include <wx/dialog.h>

#include <string>

class CDataAddPage;
class wxPropertyCategory;
class wxPropertyGrid;
struct GUIGE;
struct MINGCHENG;

class CXiangguanxiangDlg : public wxDialog {
public:
    enum { IDD = 580 };
    enum ControlId { IDC_PROPERTY_GRID = 3 };

    CXiangguanxiangDlg(CDataAddPage* page);

    // The cell of that caption among the nine, or null.
    CMFCPropertyGridTongyong* Cell(const wxString& caption) const;
    // Sets the value of the cell of that caption (nothing when none).
    void SetCellText(const wxString& caption, const wxString& text);

    // A template item picked in the pop-up's related-item tree, with the
    // size picked or none.
    void ApplyPickedItem(MINGCHENG* item, GUIGE* size);
    // A location picked in the pop-up's size list.
    void ApplyPickedLocation(const wxString& text);

    wxPropertyGrid* m_wndPropList = nullptr;
    wxPropertyCategory* m_groupData = nullptr;
    wxPropertyCategory* m_groupSecond = nullptr;
    // 项目名称, 项目位置, 计算规则, 项目特征, 增量, 扣减, 单位, 倍数, 描述.
    CMFCPropertyGridTongyong* m_cells[9] = {};
    CDataAddPage* m_pOwnerPage = nullptr;
    // The page grid's row the dialog shows.
    long m_iRow = 0;
};
