// The data-add page of a drawing window (pane 150 "数据添加页"): the
// properties of the next calculation row and the formula their rule gives
// over the elements selected in the drawing.
#pragma once

#include "drawing/JisuanshiShow.h"

#include <wx/panel.h>

#include <map>
#include <string>

class CVeltranoView;
class RowData;
class wxPGProperty;
class wxPropertyGrid;
class wxTextCtrl;
class wxToolBar;

class CPropertiesWnd : public wxPanel {
public:
    CPropertiesWnd(wxWindow* parent, int id);
    ~CPropertiesWnd() override;

    // The row that 修改选中行 took out of the table into the page; null when none.
    RowData* m_pModifyRow = nullptr;

    // The page's properties. The feature (项目数据) and the system (所处节点)
    // cells share the caption "XXXXXXX"; each has a name of its own.
    wxPGProperty* m_propFeature = nullptr;
    wxPGProperty* m_propName = nullptr;
    wxPGProperty* m_propLocation = nullptr;
    wxPGProperty* m_propDValue = nullptr;
    wxPGProperty* m_propUnit = nullptr;
    wxPGProperty* m_propFloor = nullptr;
    wxPGProperty* m_propRoom = nullptr;
    wxPGProperty* m_propSystem = nullptr;
    wxPGProperty* m_propBranch = nullptr;
    wxPGProperty* m_propUse = nullptr;
    wxPGProperty* m_propDate = nullptr;
    wxPGProperty* m_propRule = nullptr;
    wxPGProperty* m_propMultiple = nullptr;
    wxPGProperty* m_propDecimals = nullptr;
    wxPGProperty* m_propIncrement = nullptr;
    wxPGProperty* m_propDeduction = nullptr;

    wxPropertyGrid* PropertyGrid() const { return m_wndPropList; }
    wxToolBar* ToolBar() const { return m_wndToolBar; }
    wxTextCtrl* FormulaText() const { return m_wndFormula; }

    // Sets a property's text (the drawing events 175 to 180 do).
    void SetPropertyText(wxPGProperty* property, const wxString& text);
    // A property's text, UTF-8.
    std::string PropertyText(const wxPGProperty* property) const;

    // The formula from the page's rule, decimals, increment and deduction
    // over the elements selected in the drawing, with each element's span
    // recorded; shown in the formula edit, scrolled to its end, and returned.
    std::string RebuildPageFormula();
    // Resets the formula's font and colours the element's spans.
    void HighlightElementInFormula(int element);
    // The largest order number of the rows plus 1; 1 without a drawing.
    int NextRowOrder() const;

    // Reads the project's increment variables into m_mapIncrementValues.
    void LoadIncrementData();
    // Increment variables: "category&name" to the value text (a later
    // record with the same key wins).
    std::map<std::string, std::string> m_mapIncrementValues;

private:
    CVeltranoView* View() const;
    wxPGProperty* AddText(wxPGProperty* group, const wxString& caption, const wxString& name,
                          const wxString& value, int shown);

    wxToolBar* m_wndToolBar = nullptr;
    wxPropertyGrid* m_wndPropList = nullptr;
    wxTextCtrl* m_wndFormula = nullptr;
    FormulaSpans m_spans;
};
