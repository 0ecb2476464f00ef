// The view's handlers that tie the control's selection and marks to the
// project's rows: a picked element's formula (1), the data-add page filled
// from the first selected element's row (160), the selection widened to a
// row's elements (165, 526), the data table narrowed to the rows of the
// drawing selection (505), the selection counts in the status bar (318),
// the control's maps of count marks (651) and the row lookups for the
// control (506, 601).
#include "drawing/ChildFrame.h"
#include "drawing/DrawingEvents.h"
#include "drawing/JisuanshiShow.h"
#include "drawing/MeasuredValues.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/VeltranoView.h"

#include "Ordaline/ElementEdit.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"

#include <array>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// The part of the text for one list: "label：n；" for every kind counted, in
// the order given.
template <std::size_t N>
wxString SelectionCountsPart(const std::map<int, int>& counts, const std::array<std::pair<int, const char*>, N>& labels)
{
    wxString part;
    for (const auto& [kind, label] : labels)
        if (const auto it = counts.find(kind); it != counts.end() && it->second > 0)
            part += wxString::Format(wxString::FromUTF8(label), it->second);
    return part;
}

// The project's row with that id, or null.
RowData* SelectionRowById(CVeltranoView& view, int id)
{
    if (!view.m_pProject || !view.m_pProject->pTable)
        return nullptr;
    return view.m_pProject->pTable->FindRow(id);
}

// The element's row when the data table shows it, else null: the handlers
// that act on "the row in the table" do nothing for a row the table hides.
RowData* SelectionShownRowOf(CVeltranoView& view, const CCeliangLine& e)
{
    CChildFrame* frame = view.GetChildFrame();
    if (!frame || !frame->m_wndOutput)
        return nullptr;
    RowData* row = view.FindRowOfElement(e);
    return frame->m_wndOutput->LineOfRow(row) >= 1 ? row : nullptr;
}

// Appends to the selection, marked, the elements of the anchor's row that it
// does not hold yet, in the row's order, then the anchor itself when asked.
// An element listed twice would reach an undo record twice and be freed
// twice, so what the list holds is looked up in a set, never appended again.
void SelectionWidenToRow(CVeltranoView& view, CCeliangLine& anchor, bool withAnchor)
{
    COrdaline& cad = *view.m_wndCad;
    const auto lock = cad.LockData();
    DissectCadFile* d = cad.Dissect();
    RowData* row = SelectionShownRowOf(view, anchor);
    if (!d || !row)
        return;
    std::vector<CCeliangLine*> widened;
    const auto append = [&](CCeliangLine* e) {
        if (e)
            widened.push_back(e);
    };
    for (const int number : row->listCL) {
        if (number == anchor.iNum)
            continue;
        if (const auto it = d->m_mapCeliang.find(number); it != d->m_mapCeliang.end())
            append(it->second);
    }
    if (withAnchor)
        append(&anchor);
    cad.SelectElements(widened, COrdaline::SelectHow::Add);
    cad.Refresh(false);
}

// The first selected element, or null (the caller holds the control's lock).
CCeliangLine* SelectionFirst(COrdaline& cad)
{
    return !cad.HasSelection() ? nullptr : cad.FirstSelected();
}

}  // namespace

void CVeltranoView::OnElementPicked(CCeliangLine* e)
{
    CChildFrame* frame = GetChildFrame();
    if (!e || !m_wndCad || !frame)
        return;
    // What was found is noted under the lock; the panes are told after it.
    int inMeasurement = -1;
    int rowId = -1;
    int linked = -1;
    {
        const auto lock = m_wndCad->LockData();
        if (m_wndCad->CurrentElement(e->iNum)) {
            inMeasurement = e->iNum;
        } else if (const CCeliangLine* stored = m_wndCad->StoredElement(e->iNum)) {
            if (const RowData* row = SelectionShownRowOf(*this, *stored)) {
                rowId = row->iCount;
                linked = stored->iNum;
            }
        }
    }
    if (inMeasurement != -1) {
        if (frame->m_wndAddPage)
            frame->m_wndAddPage->HighlightElementInFormula(inMeasurement);
        return;
    }
    if (linked == -1 || !frame->m_wndOutput)
        return;
    frame->m_wndOutput->ShowRowFormula(rowId);
    if (frame->m_wndJisuanshi)
        frame->m_wndJisuanshi->HighlightElementFormula(linked);
}

wxString CVeltranoView::SelectionCountsText()
{
    static constexpr std::array<std::pair<int, const char*>, 8> kElementLabels{{
        {0, "测量线：%d；"}, {1, "测量弧：%d；"}, {2, "立管：%d；"}, {3, "计数：%d；"},
        {9, "描述：%d；"}, {8, "水平桥架：%d；"}, {28, "桥架立管：%d；"}, {30, "面积：%d；"},
    }};
    static constexpr std::array<std::pair<int, const char*>, 11> kEntityLabels{{
        {CAD_KIND_LINE, "直线：%d；"}, {CAD_KIND_ARC, "圆弧：%d；"}, {CAD_KIND_CIRCLE, "圆：%d；"},
        {CAD_KIND_ELLIPSE, "椭圆：%d；"}, {CAD_KIND_LWPOLYLINE, "多段线：%d；"}, {CAD_KIND_DIMENSION, "标注：%d；"},
        {CAD_KIND_TEXT, "文字：%d；"}, {CAD_KIND_MTEXT, "多行文字：%d；"}, {CAD_KIND_INSERT, "图块：%d；"},
        {CAD_KIND_SOLID, "实体：%d；"}, {CAD_KIND_HATCH, "填充图案：%d；"},
    }};
    wxString text = wxString::FromUTF8("选中  ");
    if (!m_wndCad)
        return text;
    std::map<int, int> elements, entities;
    {
        const auto lock = m_wndCad->LockData();
        for (const CCeliangLine* e : m_wndCad->SelectedElements())
            ++elements[e->iFlag];
        for (const CAD_META* meta : m_wndCad->PickedEntities())
            ++entities[meta->iKind];
    }
    if (const wxString part = SelectionCountsPart(elements, kElementLabels); !part.empty())
        text += wxString::FromUTF8("测量图元 ") + part;
    if (const wxString part = SelectionCountsPart(entities, kEntityLabels); !part.empty())
        text += wxString::FromUTF8("底图 ") + part;
    return text;
}

void CVeltranoView::CollectCountMarks()
{
    if (!m_wndCad || !m_pDrawing || !m_pProject || !m_pProject->pTable)
        return;
    DissectCadFile* d = m_wndCad->Dissect();
    const auto lock = m_wndCad->LockData();
    // Both maps start empty: a box mark deleted since the last time must not
    // stay behind as a pointer to an element that is gone.
    std::map<int, CCeliangLine*> counts, boxes;
    if (!d) {
        m_wndCad->SetCountMarks({}, {});
        return;
    }
    const auto find = [d](int number) -> CCeliangLine* {
        const auto it = d->m_mapCeliang.find(number);
        return it == d->m_mapCeliang.end() ? nullptr : it->second;
    };
    for (const auto& row : m_pProject->pTable->listRow) {
        if (row->strDrawName != m_pDrawing->strName || row->listCL.empty())
            continue;
        const CCeliangLine* first = find(row->listCL.front());
        if (!first || first->iFlag != element_kind::kCount)
            continue;
        const std::string name = row->strMingcheng + row->strGuige;
        const bool box = name.find("箱") != std::string::npos || name.find("柜") != std::string::npos;
        for (int number : row->listCL)
            if (CCeliangLine* e = find(number)) {
                if (box)
                    boxes[number] = e;
                counts[number] = e;
            }
    }
    m_wndCad->SetCountMarks(std::move(counts), std::move(boxes));
}

void RegisterSelectionEvents(DrawingEventTable& table)
{
    table.Add(1, [](CVeltranoView& view, std::intptr_t lParam) {
        view.OnElementPicked(reinterpret_cast<CCeliangLine*>(lParam));
    });
    table.Add(160, [](CVeltranoView& view, std::intptr_t) {
        CChildFrame* frame = view.GetChildFrame();
        if (!view.m_wndCad || !frame || !frame->m_wndOutput)
            return;
        const RowData* row = nullptr;
        {
            const auto lock = view.m_wndCad->LockData();
            if (const CCeliangLine* first = SelectionFirst(*view.m_wndCad))
                row = SelectionShownRowOf(view, *first);
        }
        if (row)
            frame->m_wndOutput->FillAddPageFromRow(row);
    });
    table.Add(165, [](CVeltranoView& view, std::intptr_t) {
        if (!view.m_wndCad)
            return;
        const auto lock = view.m_wndCad->LockData();
        if (CCeliangLine* first = SelectionFirst(*view.m_wndCad))
            SelectionWidenToRow(view, *first, false);
    });
    table.Add(526, [](CVeltranoView& view, std::intptr_t lParam) {
        if (auto* element = reinterpret_cast<CCeliangLine*>(lParam); element && view.m_wndCad)
            SelectionWidenToRow(view, *element, true);
    });
    table.Add(505, [](CVeltranoView& view, std::intptr_t) {
        CChildFrame* frame = view.GetChildFrame();
        if (!view.m_wndCad || !frame || !frame->m_wndOutput)
            return;
        COutputWnd& output = *frame->m_wndOutput;
        output.m_mapSelectionRows.clear();
        {
            const auto lock = view.m_wndCad->LockData();
            if (DissectCadFile* d = view.m_wndCad->Dissect())
                for (const auto& [number, e] : d->m_mapCeliang)
                    if (e->m_bDrawSelected == 1 && e->iFlag != element_kind::kDescription)
                        if (RowData* row = view.FindRowOfElement(*e))
                            output.m_mapSelectionRows[row->iCount] = row;
        }
        output.ShowSelectionRows();
    });
    table.Add(318, [](CVeltranoView& view, std::intptr_t) { ShowDrawingStatus(view.SelectionCountsText()); });
    table.Add(651, [](CVeltranoView& view, std::intptr_t) { view.CollectCountMarks(); });
    table.Add(506, [](CVeltranoView& view, std::intptr_t lParam) {
        if (auto* query = reinterpret_cast<RowQuery*>(lParam))
            if (RowData* row = SelectionRowById(view, query->iCount))
                query->pRow = row;
    });
    table.Add(601, [](CVeltranoView& view, std::intptr_t lParam) {
        const auto* element = reinterpret_cast<const CCeliangLine*>(lParam);
        if (!element || !view.m_wndCad)
            return;
        if (RowData* row = SelectionRowById(view, element->iRowNum))
            view.m_wndCad->SetCurrentRow(row);
    });
}
