/*
 * Builds the page's formula text from the selected elements and four page properties, and keeps
 * which range of the text came from which element. RebuildPageFormula fills m_listPageSpans, and
 * HighlightElementInFormula regroups that list to colour the text, so the colouring follows the
 * last rebuild. The two related-item builders return an empty string.
 */
#include "datapanes/PropertiesWnd.h"
#include "app/VeltranoApp.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/WxText.h"

#include <mutex>

std::string CPropertiesWnd::RebuildPageFormula()
{
    CVeltranoView* view = View();
    std::string formula;
    // Cleared before the guard: without a view, project or control the box is emptied too, and no
    // range outlives its text.
    m_listPageSpans.clear();
    if (view && view->m_pProject && view->m_wndCad) {
        COrdaline& cad = *view->m_wndCad;
        RowData page;
        page.strXGongshi = PropertyText(m_propRule);
        page.strDian = PropertyText(m_propDecimals);
        page.strDinge = PropertyText(m_propIncrement);
        page.strQingdan = PropertyText(m_propDeduction);
        std::scoped_lock lock(cad.m_csData);
        for (const CCeliangLine* element : cad.m_listSelected)
            page.listCL.push_back(element->iNum);
        static const calc::ElementMap kNoElements;
        const calc::ElementMap& elements = cad.m_pCadManage ? cad.m_pCadManage->Dissect().m_mapCeliang : kNoElements;
        FormulaSpans spans;
        formula = BuildFormulaWithSpans(*view->m_pProject, elements, page, spans);
        for (const auto& [element, list] : spans)
            for (const auto& [start, end] : list)
                m_listPageSpans.push_back({{element}, start, end});
    }
    // ChangeValue, unlike SetValue, sends no text event, so this refill does not pass for typing.
    m_editFormula->ChangeValue(platform::ToWx(formula));
    ResetFormulaFont(*m_editFormula);
    m_editFormula->ShowPosition(m_editFormula->GetLastPosition());
    return formula;
}

std::string CPropertiesWnd::BuildRelatedItemExpression(const std::string&, const std::string&)
{
    return {};
}

std::string CPropertiesWnd::BuildRelatedItemExpressionForRow(const RowData&, const std::string&, const std::string&)
{
    return {};
}

void CPropertiesWnd::LocateFormulaElement()
{
}

void CPropertiesWnd::HighlightElementInFormula(int element)
{
    // A stored {{7}, 3, 5} becomes spans[7] = {{3, 5}}; an entry with several numbers goes under
    // each.
    FormulaSpans spans;
    for (const JISUANSHI_WEIZHI& span : m_listPageSpans)
        for (int number : span.listNum)
            spans[number].push_back({span.iStart, span.iEnd});
    ColourFormulaSpans(*m_editFormula, spans, element);
}
