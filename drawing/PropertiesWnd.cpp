/*
 * Fills the side panel of a drawing window with a toolbar, a grid of text properties and a formula
 * box. The grid's cells and the drawing's selected elements are combined into one formula text,
 * whose spans are kept in m_spans so that a single element's part can be coloured later. Project,
 * database and drawing control are not stored here: they are reached through the parent frame's
 * view on each call, and without them the methods fall back to an empty result or to 1.
 * Highlighting relies on the spans of the last formula rebuild, so the rebuild has to come first.
 */
#include "drawing/PropertiesWnd.h"
#include "app/VeltranoApp.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/WxText.h"

#include <wx/artprov.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <mutex>

// The child controls are created with this panel as parent, so wxWidgets deletes them along with
// it. The display settings are read once, here; a later change to them does not show or hide cells
// of an existing panel.
CPropertiesWnd::CPropertiesWnd(wxWindow* parent, int id) : wxPanel(parent, id)
{
    m_wndToolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_TEXT);
    m_wndToolBar->AddTool(33023, wxString::FromUTF8("添加工程量"), wxArtProvider::GetBitmap(wxART_PLUS, wxART_TOOLBAR));
    m_wndToolBar->Realize();
    m_wndPropList = new wxPropertyGrid(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxPG_SPLITTER_AUTO_CENTER);
    m_wndFormula = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, 60),
                                  wxTE_MULTILINE | wxTE_RICH2);

    const SetZhuxiang& shown = wxGetApp().AppSettings.m_setZhuxiang;
    wxPGProperty* item = m_wndPropList->Append(new wxPropertyCategory(wxString::FromUTF8("项目数据"), "item"));
    m_propFeature = AddText(item, "XXXXXXX", "feature", {}, shown.iTezheng);
    m_propName = AddText(item, wxString::FromUTF8("项目名称"), "name", {}, shown.iMingcheng);
    m_propLocation = AddText(item, wxString::FromUTF8("项目位置"), "location", {}, shown.iGuige);
    m_propDValue = AddText(item, "XXXXXXXXXXXXXX", "dvalue", {}, shown.iD);
    m_propUnit = AddText(item, wxString::FromUTF8("单位"), "unit", {}, shown.iDanwei);
    wxPGProperty* node = m_wndPropList->Append(new wxPropertyCategory(wxString::FromUTF8("所处节点"), "node"));
    m_propFloor = AddText(node, wxString::FromUTF8("楼层"), "floor", {}, shown.iFenbu);
    m_propRoom = AddText(node, wxString::FromUTF8("房号"), "room", {}, shown.iBuwei);
    m_propSystem = AddText(node, "XXXXXXX", "system", {}, shown.iXitong);
    m_propBranch = AddText(node, "XXXXXXXXX", "branch", {}, shown.iZhilu);
    m_propUse = AddText(node, wxString::FromUTF8("描述"), "use", {}, shown.iYongtu);
    m_propDate = AddText(node, "XXXXXXXXXXX", "date", {}, shown.iShijian);
    wxPGProperty* other = m_wndPropList->Append(new wxPropertyCategory(wxString::FromUTF8("其他"), "other"));
    // Rule, multiple and decimals are the cells that start with a value; the others start empty.
    m_propRule = AddText(other, wxString::FromUTF8("计算规则"), "rule", wxString::FromUTF8("面积"), shown.iGuize);
    m_propMultiple = AddText(other, wxString::FromUTF8("倍数"), "multiple", "1", shown.iBeishu);
    m_propDecimals = AddText(other, wxString::FromUTF8("小数点"), "decimals", "2", shown.iXiaoshu);
    m_propIncrement = AddText(other, wxString::FromUTF8("增量"), "increment", {}, shown.iDinge);
    m_propDeduction = AddText(other, wxString::FromUTF8("扣减"), "deduction", {}, shown.iQingdan);

    // Only the grid has proportion 1, so it takes the spare height while toolbar and formula box
    // keep their own.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_wndToolBar, 0, wxEXPAND);
    sizer->Add(m_wndPropList, 1, wxEXPAND);
    sizer->Add(m_wndFormula, 0, wxEXPAND);
    SetSizer(sizer);
}

CPropertiesWnd::~CPropertiesWnd() = default;

// The property is appended before it is hidden because the grid can only hide what it already
// holds. Only the value 1 shows a cell; 0 or 2 would both hide it.
wxPGProperty* CPropertiesWnd::AddText(wxPGProperty* group, const wxString& caption, const wxString& name,
                                      const wxString& value, int shown)
{
    wxPGProperty* property = m_wndPropList->AppendIn(group, new wxStringProperty(caption, name, value));
    // A cell the settings switch off is still read and written, only not shown.
    if (shown != 1)
        m_wndPropList->HideProperty(property, true);
    return property;
}

void CPropertiesWnd::SetPropertyText(wxPGProperty* property, const wxString& text)
{
    if (property)
        m_wndPropList->SetPropertyValue(property, text);
}

// A null property reads as an empty string, so callers cannot tell it from an empty cell.
std::string CPropertiesWnd::PropertyText(const wxPGProperty* property) const
{
    return property ? platform::ToUtf8(property->GetValueAsString()) : std::string();
}

// Works only while the panel is a direct child of a CChildFrame; with another parent, or a view of
// another type, the result is null and callers must check for it.
CVeltranoView* CPropertiesWnd::View() const
{
    auto* frame = dynamic_cast<CChildFrame*>(GetParent());
    return frame ? dynamic_cast<CVeltranoView*>(frame->GetView()) : nullptr;
}

// Puts four grid cells and the numbers of the selected elements into a temporary row and has the
// formula built from that; the multiple cell is not passed on. The spans are cleared first, so
// without a project or drawing control both text and spans end up empty.
std::string CPropertiesWnd::RebuildPageFormula()
{
    CVeltranoView* view = View();
    std::string formula;
    m_spans.clear();
    if (view && view->m_pProject && view->m_wndCad) {
        COrdaline& cad = *view->m_wndCad;
        RowData page;
        page.strXGongshi = PropertyText(m_propRule);
        page.strDian = PropertyText(m_propDecimals);
        page.strDinge = PropertyText(m_propIncrement);
        page.strQingdan = PropertyText(m_propDeduction);
        // Held until the formula is built, because both the selection and the element map belong
        // to the control; it is released before the text box is touched.
        std::scoped_lock lock(cad.m_csData);
        for (const CCeliangLine* element : cad.m_listSelected)
            page.listCL.push_back(element->iNum);
        // Static, so the reference below stays valid when the control has no manager and the
        // formula is built without element data.
        static const calc::ElementMap kNoElements;
        const calc::ElementMap& elements = cad.m_pCadManage ? cad.m_pCadManage->Dissect().m_mapCeliang : kNoElements;
        formula = BuildFormulaWithSpans(*view->m_pProject, elements, page, m_spans);
    }
    // ChangeValue, unlike SetValue, sends no text event, so a rebuild does not look like typing by
    // the user.
    m_wndFormula->ChangeValue(platform::ToWx(formula));
    ResetFormulaFont(*m_wndFormula);
    m_wndFormula->ShowPosition(m_wndFormula->GetLastPosition());
    return formula;
}

void CPropertiesWnd::HighlightElementInFormula(int element)
{
    ColourFormulaSpans(*m_wndFormula, m_spans, element);
}

// One above the highest order number in the database, e.g. 42 after 41, or 1 without an open
// drawing and database. Nothing is reserved: two calls with no row written between them give the
// same number.
int CPropertiesWnd::NextRowOrder() const
{
    CVeltranoView* view = View();
    if (!view || !view->m_pDrawing || !view->m_pProject || !view->m_pProject->database)
        return 1;
    return ManageFile(view->m_strAppFolderA).Access_ReadMaxShunxu(view->m_pProject->Db()) + 1;
}

// Reloads the map from scratch, so values of a previously read project do not linger when no
// database is open.
void CPropertiesWnd::LoadIncrementData()
{
    m_mapIncrementValues.clear();
    CVeltranoView* view = View();
    if (!view || !view->m_pProject || !view->m_pProject->database)
        return;
    // Keys join category and name with "&", so "A" and "B" are found under "A&B"; a repeated pair
    // keeps the value read last. On an exception the map is emptied again, so it never stays half
    // filled, and the user is told.
    try {
        for (const ZJ_Val& value : ManageFile(view->m_strAppFolderA).Access_ReadZJVal(view->m_pProject->Db()))
            m_mapIncrementValues[value.strLeibie + "&" + value.strName] = value.strVal;
    } catch (const std::exception& e) {
        m_mapIncrementValues.clear();
        platform::ShowFailure(this, wxString::FromUTF8("增量数据无法读取"), e);
    }
}
