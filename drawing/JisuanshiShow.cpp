/*
 * Keeps a data row's formula text and a list of character spans in step, so that a picked element
 * leads to its term and a selected piece of text leads to its elements. Building the text fills
 * the span list owned by the data table beside the pane, and both lookups read that list, so the
 * spans are valid only for the text built with them. Control data is read under the control's
 * lock, which is released before the text is restyled. Each lookup finds its window through the
 * frame and quietly does nothing when a part is absent.
 */
#include "drawing/JisuanshiShow.h"
#include "settings/store/ProgramState.h"
#include "calc/Formula.h"
#include "calc/RuleLanguage.h"
#include "drawing/ChildFrame.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/WxText.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

const wxString& JisuanshiFace()
{
    static const wxString face = wxString::FromUTF8("宋体");
    return face;
}

// Plain formula text: "宋体" 10 points, black, not bold.
wxTextAttr JisuanshiPlainStyle()
{
    // The font has normal weight and 10 points, so applying this style also undoes the bold and
    // the size of a highlight. The null colour leaves the background unset.
    return wxTextAttr(*wxBLACK, wxNullColour, wxFont(wxFontInfo(10).FaceName(JisuanshiFace())));
}

}  // namespace

long FormulaChars(const std::string& text)
{
    // UTF-8 bytes and control positions differ: "面积" is 6 bytes but 2 characters.
    return static_cast<long>(platform::ToWx(text).length());
}

// Terms carry byte offsets and must come in ascending order without overlap, because the walk only
// goes forward and `to - byte` is unsigned. In "面积+12" a term at bytes 7 to 9 becomes characters 3
// to 5.
std::vector<JISUANSHI_WEIZHI> FormulaSpans(const std::string& text, const std::vector<KeywordTerm>& terms)
{
    std::vector<JISUANSHI_WEIZHI> spans;
    spans.reserve(terms.size());
    std::size_t byte = 0;
    long position = 0;
    // Counted on from one term to the next: a long formula is walked once.
    const auto advance = [&](std::size_t to) {
        position += FormulaChars(text.substr(byte, to - byte));
        byte = to;
        return position;
    };
    for (const KeywordTerm& term : terms) {
        const long start = advance(term.begin);
        spans.push_back(JISUANSHI_WEIZHI{{term.number}, start, advance(term.end)});
    }
    return spans;
}

std::string BuildFormulaText(const Project& project, const calc::ElementMap& elements, const RowData& row,
                             bool describe, std::vector<JISUANSHI_WEIZHI>& spans)
{
    spans.clear();
    const std::vector<int>& linked = row.MainRow().listCL;
    // Without "=", find gives npos and substr returns the whole stored formula. The spans were
    // cleared above, so none from an earlier row survive this return.
    if (linked.empty())
        return row.strGong.substr(0, row.strGong.find('='));
    std::string rule = calc::FoldFullWidth(row.strXGongshi);
    // "2*{面积}" is cut to "面积". With either brace absent the rule stays whole, and an empty pair
    // leaves an empty rule, which then takes the default below.
    if (const auto open = rule.find('{'); open != std::string::npos)
        if (const auto close = rule.find('}', open + 1); close != std::string::npos)
            rule = rule.substr(open + 1, close - open - 1);
    if (rule.empty())
        rule = "面积";

    // A copy is sorted, so the row keeps its own order of links. Numbers that the map lacks, or
    // holds as null, are skipped.
    std::vector<int> numbers = linked;
    std::sort(numbers.begin(), numbers.end());
    std::vector<const CCeliangLine*> shown;
    for (const int number : numbers)
        if (const auto found = elements.find(number); found != elements.end() && found->second)
            shown.push_back(found->second);
    // The sum is wrapped by the count of linked elements, those that give no
    // term included, so the text keeps its shape as values come and go.
    KeywordExpression built = BuildKeywordExpression(rule, shown, linked.size(), calc::DecimalsForValues(row.strDian),
                                                     project.iShenji == 1, describe, false);
    // The spans are measured before the text is moved out, since they need its bytes.
    spans = FormulaSpans(built.text, built.terms);
    return std::move(built.text);
}

void ResetFormulaFont(wxTextCtrl& text)
{
    text.SetStyle(0, text.GetLastPosition(), JisuanshiPlainStyle());
    text.SetSelection(0, 0);
}

CJisuanshiShow::CJisuanshiShow(wxWindow* parent, int id) : wxPanel(parent, id)
{
    // The rich style lets single ranges carry their own font and colour on Windows, and the
    // selection stays visible when the focus is elsewhere.
    m_wndText = new wxTextCtrl(this, kTextId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_NOHIDESEL | wxVSCROLL);
    m_wndText->SetDefaultStyle(JisuanshiPlainStyle());
    // Bound to the release of the button, when a selection drawn with the mouse is complete.
    m_wndText->Bind(wxEVT_LEFT_UP, &CJisuanshiShow::OnTextLeftUp, this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_wndText, 1, wxEXPAND);
    SetSizer(sizer);
}

std::optional<wxString> CJisuanshiShow::RowText(const Project& project, const calc::ElementMap& elements,
                                                const RowData& row) const
{
    CChildFrame* frame = FrameOfPane(this);
    if (!frame || !frame->m_wndOutput)
        return std::nullopt;
    const bool describe = Program().AppSettings.m_setCeliang.iMiaoshu == 1;
    // The leading "::" is needed because the member function of the same name hides the free one.
    // The data table's span list is overwritten here, before the caller touches the text.
    return platform::ToWx(::BuildFormulaText(project, elements, row, describe, frame->m_wndOutput->m_listFormulaSpans));
}

wxString CJisuanshiShow::BuildFormulaText(const Project& project, const calc::ElementMap& elements,
                                          const RowData& row)
{
    const std::optional<wxString> text = RowText(project, elements, row);
    if (!text)
        return {};
    m_wndText->ChangeValue(*text);
    ResetFormulaFont(*m_wndText);
    return *text;
}

// The spans are renewed even when the text proves equal, so they name the current elements though
// the highlights are left alone.
void CJisuanshiShow::FollowRow(const Project& project, const calc::ElementMap& elements, const RowData& row)
{
    const std::optional<wxString> text = RowText(project, elements, row);
    if (!text || *text == m_wndText->GetValue())
        return;
    m_wndText->ChangeValue(*text);
    ResetFormulaFont(*m_wndText);
}

void CJisuanshiShow::ClearFormula()
{
    if (CChildFrame* frame = FrameOfPane(this); frame && frame->m_wndOutput)
        frame->m_wndOutput->m_listFormulaSpans.clear();
    m_wndText->ChangeValue(wxString());
}

void CJisuanshiShow::HighlightSpan(const JISUANSHI_WEIZHI& span, bool caretAtEnd)
{
    // Bold blue at 18 points (the text control takes whole points, so the
    // 17.5 of 350 twips rounds up); the face stays the plain one.
    const wxFont font(wxFontInfo(18).FaceName(JisuanshiFace()).Bold());
    const long last = m_wndText->GetLastPosition();
    // The ends are clamped to the text: with 10 characters, a span 8 to 14 colours 8 to 10, and
    // one from 12 on becomes empty.
    const long from = std::clamp(span.iStart, 0L, last);
    const long to = std::clamp(span.iEnd, from, last);
    m_wndText->SetStyle(from, to, wxTextAttr(wxColour(0, 0, 255), wxNullColour, font));
    m_wndText->SetInsertionPoint(caretAtEnd ? to : from);
}

// Adds to the highlights already shown, as nothing here resets the font. The shown row is not
// compared with the element's row: numbers without a span in the shown text are simply passed
// over.
void CJisuanshiShow::HighlightElementFormula(int element)
{
    CChildFrame* frame = FrameOfPane(this);
    auto* view = frame ? dynamic_cast<CVeltranoView*>(frame->GetView()) : nullptr;
    COrdaline* cad = view ? view->m_wndCad : nullptr;
    if (!cad || !frame->m_wndOutput)
        return;
    const std::vector<JISUANSHI_WEIZHI>& spans = frame->m_wndOutput->m_listFormulaSpans;
    // These point into the data table's span list, not into the control's data, so they may be
    // used after the lock is released, as long as that list is not rebuilt.
    std::vector<const JISUANSHI_WEIZHI*> lit;
    {
        const auto lock = cad->LockData();
        const CCeliangLine* picked = cad->StoredElement(element);
        if (!picked)
            return;
        const int rowId = picked->iRowNum;
        // The picked element is selected when the control reports it; it
        // leads even when it is not.
        std::vector<int> numbers{element};
        for (const CCeliangLine* e : cad->SelectedElements())
            if (e && e->iRowNum == rowId && e->iNum != element)
                numbers.push_back(e->iNum);
        for (const int number : numbers) {
            const auto span = std::find_if(spans.begin(), spans.end(), [number](const JISUANSHI_WEIZHI& s) {
                return std::find(s.listNum.begin(), s.listNum.end(), number) != s.listNum.end();
            });
            if (span != spans.end())
                lit.push_back(&*span);
        }
    }
    // The caret ends behind the last highlighted term, because each call moves it.
    for (const JISUANSHI_WEIZHI* span : lit)
        HighlightSpan(*span, true);
}

void CJisuanshiShow::LocateElementFromFormula()
{
    long start = -1, end = -1;
    // The selection must be read before ResetFormulaFont, which collapses it to position 0.
    m_wndText->GetSelection(&start, &end);
    if (start < 0 || end < 0 || start == end)
        return;
    CChildFrame* frame = FrameOfPane(this);
    auto* view = frame ? dynamic_cast<CVeltranoView*>(frame->GetView()) : nullptr;
    COrdaline* cad = view ? view->m_wndCad : nullptr;
    if (!cad || !frame->m_wndOutput)
        return;
    cad->QuXiaoXuanZe();
    ResetFormulaFont(*m_wndText);
    std::vector<const JISUANSHI_WEIZHI*> met;
    std::vector<CCeliangLine*> found;
    {
        const auto lock = cad->LockData();
        for (const JISUANSHI_WEIZHI& span : frame->m_wndOutput->m_listFormulaSpans) {
            const long b = span.iStart, e = span.iEnd;
            // Hit when the selection starts inside the span, ends inside it or encloses it. Ends
            // are exclusive: for the span 3 to 5, a selection 4 to 8 hits, while 5 to 8 only
            // touches it and is skipped.
            if (!((b <= start && start < e) || (b < end && end <= e) || (start <= b && e <= end)))
                continue;
            met.push_back(&span);
            for (CCeliangLine* element : cad->StoredElements(span.listNum))
                found.push_back(element);
        }
        // Still under the lock, as the collected pointers refer to elements the control stores.
        cad->SelectElements(found, COrdaline::SelectHow::Add);
    }
    for (const JISUANSHI_WEIZHI* span : met)
        HighlightSpan(*span, false);
    // Terms whose elements are no longer stored are highlighted all the same, but the drawing's
    // view is not moved.
    if (found.empty())
        return;
    // The drawing shows them clear of the data-add page and the data table.
    const float width = frame->m_wndAddPage ? static_cast<float>(frame->m_wndAddPage->GetClientSize().x) : 0.0f;
    const float height = static_cast<float>(frame->m_wndOutput->GetClientSize().y);
    cad->ShowFanwei(width, height);
    cad->Refresh(false);
}

void CJisuanshiShow::OnTextLeftUp(wxMouseEvent& event)
{
    LocateElementFromFormula();
    // Skipping passes the release on to the text control's own mouse handling.
    event.Skip();
}
