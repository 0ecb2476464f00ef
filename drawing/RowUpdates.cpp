#include "drawing/RowUpdates.h"

#include "calc/Formula.h"
#include "calc/Recalc.h"
#include "calc/RowFormula.h"
#include "Ordaline/UndoPayloads.h"
#include "drawing/MeasuredValues.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/NumberFormat.h"
#include "platform/TrimBlanks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

RowData* CVeltranoView::FindRowOfElement(const CCeliangLine& e)
{
    if (e.iRowNum == -1 || !m_pProject || !m_pProject->pTable || !m_pDrawing)
        return nullptr;
    const std::string& drawName = m_pDrawing->strName;
    RowData* row = m_pProject->pTable->FindRow(e.iRowNum);
    if (!row || row->strDrawName == drawName)
        return row;
    // Files of older versions number rows per drawing: the id found is
    // another drawing's, and this drawing may have a row of its own with it.
    for (const auto& other : m_pProject->pTable->listRow)
        if (other->iCount == e.iRowNum && other->strDrawName == drawName)
            return other.get();
    return nullptr;
}

namespace {

// The element of that number the main row counts; `main` may be the
// copy `drafts` made of a table's row, which counts the row's elements.
CCeliangLine* ElementOfRow(COrdaline& cad, const RowData& main, int number, const RowDrafts* drafts = nullptr)
{
    // The row in change keeps its elements in the current measurement, out
    // of the element map: they are still what it counts, and what a change
    // of its rule worked out on its copy counts.
    const auto lock = cad.LockData();
    if (const RowData* inChange = cad.RowInChange();
        inChange && (&main == inChange || (drafts && drafts->Copies(main, *inChange))))
        if (CCeliangLine* e = cad.CurrentElement(number))
            return e;
    const DissectCadFile* d = cad.Dissect();
    if (!d)
        return nullptr;
    const auto it = d->m_mapCeliang.find(number);
    return it == d->m_mapCeliang.end() ? nullptr : it->second;
}

}  // namespace

void RecomputeRow(CVeltranoView& view, RowData& row)
{
    if (!view.m_pProject)
        return;
    static const calc::ElementMap kNoElements;
    COrdaline* cad = view.m_wndCad;
    DissectCadFile* d = cad ? cad->Dissect() : nullptr;
    if (!d) {
        UpdateRowExpression(row, *view.m_pProject, kNoElements);
        return;
    }
    const auto lock = cad->LockData();
    if (const RowData& main = row.MainRow(); &main == cad->RowInChange()) {
        calc::ElementMap own;
        for (int number : main.listCL)
            if (CCeliangLine* e = ElementOfRow(*cad, main, number))
                own.emplace(number, e);
        UpdateRowExpression(row, *view.m_pProject, own);
        return;
    }
    UpdateRowExpression(row, *view.m_pProject, d->m_mapCeliang);
}

namespace {

// The row's formula valued again at the row's decimals, its expression kept.
void RevalueFormula(const Project& project, RowData& row)
{
    const std::string expression = row.strGong.substr(0, row.strGong.find('='));
    std::string value;
    if (EvaluateExpression(&project.m_mapVariables, expression, 1.0, value, calc::DecimalsForValues(row.strDian)) !=
        kEvalOk)
        value.clear();
    row.strGong = expression + "=" + value;
}

// The formulas of a group without elements after a change of the row: see
// RecomputeAfterRuleChange. False when a formula lacks what it is built
// from (a main row without a formula, a related rule that mixes its main
// row's value with element values): that row keeps the formula it had.
bool EvaluateTypedFormulas(const Project& project, RowData& row)
{
    static const calc::ElementMap kNoElements;
    const RecalcContext context{project, kNoElements};
    bool built = true;
    const auto related = [&](RowData& child) {
        char thickness[64];
        std::snprintf(thickness, sizeof thickness, "%.3f", std::strtod(child.strHoudu.c_str(), nullptr));
        const std::string before = child.strGong;
        if (RecalcRowFormula(child, context, thickness) == -1) {
            child.strGong = before;
            built = false;
        }
    };
    if (row.pParent) {
        related(row);
        return built;
    }
    if (row.strGong.empty())
        built = false;
    else
        RevalueFormula(project, row);
    for (const auto& child : row.listChild)
        related(*child);
    return built;
}

}  // namespace

bool RowGroupHasElements(const RowData& row)
{
    return !row.MainRow().listCL.empty();
}

bool ReplayRebuildsFormulas(CVeltranoView& view, const RowData& row)
{
    return RowGroupHasElements(row) && !(view.m_wndCad && &row.MainRow() == view.m_wndCad->RowInChange());
}

bool RecomputeAfterRuleChange(CVeltranoView& view, RowDrafts& drafts, RowData& row)
{
    if (!view.m_pProject)
        return true;
    if (!RowGroupHasElements(row))
        return EvaluateTypedFormulas(*view.m_pProject, row);
    RowData& main = row.MainRow();
    COrdaline* cad = view.m_wndCad;
    DissectCadFile* d = cad ? cad->Dissect() : nullptr;
    if (!d) {
        ForEachRowPart(main, [&view](RowData& part) { RecomputeRow(view, part); });
        return true;
    }
    const auto lock = cad->LockData();
    const bool keyword = !FormulaKeyword(DrawingWindowRule(main.strXGongshi)).empty();
    // The group's elements as the change leaves them.
    calc::ElementMap elements;
    for (const int number : main.listCL) {
        CCeliangLine* const found = ElementOfRow(*cad, main, number, &drafts);
        if (!found)
            continue;
        CCeliangLine* e = drafts.Current(found);
        if (keyword && view.LengthHeldInX(*e)) {
            e = &drafts.OfElement(*found);
            TakeLengthOutOfX(*e);
        } else if (!keyword) {
            // A rule without a keyword reads a line's length from X, where
            // 重新计算 measures it: the row counts what was measured now,
            // not the factor X held under a keyword rule.
            if (const std::optional<std::string> length = view.LengthTextForX(*e); length && *length != e->strX) {
                e = &drafts.OfElement(*found);
                e->strX = *length;
            }
        }
        elements[number] = e;
    }
    // None of the group's elements is at hand: the page deleted the lines
    // of the row in change, which stays stored as it was until its change
    // is added. Each formula keeps what it counts, valued at its decimals.
    if (elements.empty()) {
        ForEachRowPart(main, [&view](RowData& part) {
            if (!part.strGong.empty())
                RevalueFormula(*view.m_pProject, part);
        });
        return true;
    }
    // The related rows follow their main row, as they do when stored.
    ForEachRowPart(main, [&](RowData& part) { UpdateRowExpression(part, *view.m_pProject, elements); });
    return true;
}

bool RowGivesQuantity(CVeltranoView& view, const RowData& row, const RowDrafts* drafts)
{
    if (!view.m_pProject)
        return false;
    const Project& project = *view.m_pProject;
    const RowData& main = row.MainRow();
    COrdaline* cad = view.m_wndCad;
    DissectCadFile* d = cad ? cad->Dissect() : nullptr;
    std::optional<double> quantity;
    if (!RowGroupHasElements(row) || !d) {
        const std::string expression = row.strGong.substr(0, row.strGong.find('='));
        const int decimals = calc::DecimalsForValues(row.strDian);
        double value = 0;
        if (!platform::TrimBlanks(expression).empty() && decimals >= 0 &&
            EvaluateValue(&project.m_mapVariables, expression, 1.0, value) == kEvalOk)
            quantity = calc::RowFigure(value, decimals);
    } else {
        const auto lock = cad->LockData();
        calc::ElementMap elements;
        for (const int number : main.listCL)
            if (CCeliangLine* const found = ElementOfRow(*cad, main, number, drafts))
                elements[number] = drafts ? drafts->Current(found) : found;
        quantity = RecalcValue(row, RecalcContext{project, elements, true}, HandedDownThickness(row));
    }
    // A rule reading a value the elements lack (a factor X of marks that
    // have none) counts them as nothing.
    return quantity && *quantity != 0.0;
}

RowDrafts::RowDrafts() = default;
RowDrafts::~RowDrafts() = default;

RowData& RowDrafts::Of(RowData& row)
{
    if (const auto it = m_draftOf.find(&row); it != m_draftOf.end())
        return *it->second;
    const auto copy = [this](RowData& from) {
        auto draft = std::make_unique<RowData>();
        draft->iID = from.iID;
        draft->iCount = from.iCount;
        CopyRowFields(*draft, from, row_fields::kAll);
        m_draftOf[&from] = draft.get();
        m_realOf[draft.get()] = &from;
        return draft;
    };
    RowData& main = row.MainRow();
    std::unique_ptr<RowData> group = copy(main);
    for (const auto& child : main.listChild)
        group->AddChild(copy(*child));
    m_groups.push_back(std::move(group));
    return *m_draftOf.at(&row);
}

RowData& RowDrafts::Real(const RowData& draft) const
{
    return *m_realOf.at(&draft);
}

bool RowDrafts::Copies(const RowData& draft, const RowData& row) const
{
    const auto it = m_realOf.find(&draft);
    return it != m_realOf.end() && it->second == &row;
}

CCeliangLine& RowDrafts::OfElement(CCeliangLine& element)
{
    if (const auto it = m_elementDraftOf.find(&element); it != m_elementDraftOf.end())
        return *it->second;
    auto& made = m_elements.emplace_back(&element, std::make_unique<CCeliangLine>(element));
    m_elementDraftOf[&element] = made.second.get();
    return *made.second;
}

CCeliangLine* RowDrafts::Current(CCeliangLine* element) const
{
    const auto it = m_elementDraftOf.find(element);
    return it == m_elementDraftOf.end() ? element : it->second;
}

void RowDrafts::RecordElementChanges(UndoModifyPayload& payload) const
{
    for (const auto& [real, draft] : m_elements)
        for (const auto& [column, value] : {std::pair{"strL", &CCeliangLine::strL},
                                            {"strX", &CCeliangLine::strX},
                                            {"strBeizhu", &CCeliangLine::strBeizhu}})
            if ((*draft).*value != (*real).*value) {
                auto change = std::make_unique<CHEXIAO_XIUGAI_TUYUAN>();
                change->strColumn = column;
                change->strOld = (*real).*value;
                change->strNew = (*draft).*value;
                change->pElement = real;
                payload.elementRecords.push_back(std::move(change));
            }
}

void RowDrafts::Forget(const RowData& row)
{
    const RowData& main = row.MainRow();
    const auto found = m_draftOf.find(&main);
    if (found == m_draftOf.end())
        return;
    RowData* const draft = found->second;
    ForEachRowPart(*draft, [this](RowData& part) {
        m_draftOf.erase(&Real(part));
        m_realOf.erase(&part);
    });
    std::erase_if(m_elements, [&](const auto& element) {
        if (std::find(main.listCL.begin(), main.listCL.end(), element.first->iNum) == main.listCL.end())
            return false;
        m_elementDraftOf.erase(element.first);
        return true;
    });
    std::erase_if(m_groups, [draft](const std::unique_ptr<RowData>& group) { return group.get() == draft; });
}

std::string ResetRowText(const std::string& old, const std::string& value, int how)
{
    switch (how) {
    case 1:
        return value + old;
    case 2:
        return old + value;
    default:
        return value;
    }
}

std::string ResetRowMultiple(const std::string& old, const std::string& value, int how, const std::string& emptyAs)
{
    const std::string& by = value.empty() ? emptyAs : value;
    switch (how) {
    case 1:
        return old + "+" + by;
    case 2:
        if (old.find_first_of("/+-") != std::string::npos)
            return "(" + old + ")*" + by;
        return old + "*" + by;
    default:
        return by;
    }
}

struct RowRollback::Saved {
    RowData* row = nullptr;
    std::vector<int> listCL;
    std::string strGong;
    int iDelFlag = 0, iShunxu = 0, iCount = 0;
    std::string strDrawName;
    CCeliangLine* element = nullptr;
    std::unique_ptr<CCeliangLine> copy;
};

RowRollback::RowRollback() = default;
RowRollback::~RowRollback() = default;

bool RowRollback::Holds(std::string_view column)
{
    return column == "strGong" || column == "iShunxu";
}

void RowRollback::Keep(RowData& row)
{
    if (!m_keptRows.insert(&row).second)
        return;
    auto saved = std::make_unique<Saved>();
    saved->row = &row;
    saved->listCL = row.listCL;
    saved->strGong = row.strGong;
    saved->iDelFlag = row.iDelFlag;
    saved->iShunxu = row.iShunxu;
    saved->iCount = row.iCount;
    saved->strDrawName = row.strDrawName;
    m_saved.push_back(std::move(saved));
    for (const auto& child : row.listChild)
        Keep(*child);
}

void RowRollback::Keep(CCeliangLine& element)
{
    auto saved = std::make_unique<Saved>();
    saved->element = &element;
    saved->copy = std::make_unique<CCeliangLine>(element);
    m_saved.push_back(std::move(saved));
}

void RowRollback::KeepSelectionMark(CCeliangLine& element)
{
    m_marks.push_back({&element, element.m_bSelected, element.m_bDrawSelected, m_saved.size()});
}

void RowRollback::Restore()
{
    // Newest first, marks and copies in the order they were kept, so that
    // what was kept first is what stays.
    auto mark = m_marks.rbegin();
    for (std::size_t i = m_saved.size(); i-- > 0;) {
        for (; mark != m_marks.rend() && mark->after > i; ++mark)
            mark->Put();
        Saved& s = *m_saved[i];
        if (s.row) {
            s.row->listCL = std::move(s.listCL);
            s.row->strGong = std::move(s.strGong);
            s.row->iDelFlag = s.iDelFlag;
            s.row->iShunxu = s.iShunxu;
            s.row->iCount = s.iCount;
            s.row->strDrawName = std::move(s.strDrawName);
        } else if (s.element) {
            *s.element = *s.copy;
        }
    }
    for (; mark != m_marks.rend(); ++mark)
        mark->Put();
    m_saved.clear();
    m_marks.clear();
    m_keptRows.clear();
}
