#include "drawing/JisuanshiShow.h"
#include "platform/WxText.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

// Byte offset in UTF-8 text to a character position of the text control.
long JisuanshiCharPos(const std::string& text, std::size_t bytes)
{
    return static_cast<long>(platform::ToWx(text.substr(0, bytes)).length());
}

}  // namespace

std::string BuildFormulaWithSpans(const Project& project, const calc::ElementMap& elements, const RowData& row,
                                  FormulaSpans& spans)
{
    spans.clear();
    std::string formula;
    // A row without linked elements keeps the formula it was given.
    if (row.listCL.empty() || BuildRowExpression(project, elements, row, formula) != 0) {
        const std::string& stored = row.strGong;
        return stored.substr(0, stored.find('='));
    }
    // The rule around its keyword is the same in every build: what a
    // one-element build adds to the build without elements is that element's term.
    RowData probe;
    probe.strXGongshi = row.strXGongshi;
    probe.strDian = row.strDian;
    std::string bare;
    BuildRowExpression(project, elements, probe, bare);
    std::vector<int> numbers = row.listCL;
    std::sort(numbers.begin(), numbers.end());
    std::size_t cursor = 0;
    for (const int number : numbers) {
        probe.listCL = {number};
        std::string single;
        BuildRowExpression(project, elements, probe, single);
        std::size_t head = 0;
        while (head < bare.size() && head < single.size() && bare[head] == single[head])
            ++head;
        const std::size_t tail = bare.size() - head;
        if (single.size() <= head + tail)
            continue;  // the element adds nothing (no value)
        const std::string term = single.substr(head, single.size() - head - tail);
        const std::size_t at = formula.find(term, cursor);
        if (at == std::string::npos)
            continue;
        spans[number].emplace_back(JisuanshiCharPos(formula, at), JisuanshiCharPos(formula, at + term.size()));
        cursor = at + term.size();
    }
    return formula;
}

void ResetFormulaFont(wxTextCtrl& text)
{
    const wxFont font(wxFontInfo(10).FaceName(wxString::FromUTF8("宋体")));
    text.SetStyle(0, text.GetLastPosition(), wxTextAttr(*wxBLACK, wxNullColour, font));
    text.SetSelection(0, 0);
}

void ColourFormulaSpans(wxTextCtrl& text, const FormulaSpans& spans, int element)
{
    ResetFormulaFont(text);
    const auto found = spans.find(element);
    if (found == spans.end())
        return;
    for (const auto& [from, to] : found->second)
        text.SetStyle(from, to, wxTextAttr(*wxRED));
}

CJisuanshiShow::CJisuanshiShow(wxWindow* parent, int id) : wxPanel(parent, id)
{
    m_wndText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_wndText, 1, wxEXPAND);
    SetSizer(sizer);
}

wxString CJisuanshiShow::BuildFormulaText(const Project& project, const calc::ElementMap& elements,
                                          const RowData& row)
{
    const wxString text = platform::ToWx(BuildFormulaWithSpans(project, elements, row, m_spans));
    m_wndText->ChangeValue(text);
    ResetFormulaFont(*m_wndText);
    return text;
}

void CJisuanshiShow::HighlightElementFormula(int element)
{
    ColourFormulaSpans(*m_wndText, m_spans, element);
}
