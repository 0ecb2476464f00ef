// The view's handlers that tie the control's selection and marks to the
// project's rows: the selection counts in the status bar (318), the
// control's maps of count marks (651) and the row lookups for the control
// (506, 601).
#include "drawing/DrawingEvents.h"
#include "drawing/MeasuredValues.h"
#include "drawing/VeltranoView.h"

#include "Ordaline/ElementEdit.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"

#include <array>
#include <map>
#include <mutex>
#include <utility>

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

}  // namespace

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
        std::lock_guard lock(m_wndCad->m_csData);
        for (const CCeliangLine* e : m_wndCad->m_listSelected)
            ++elements[e->iFlag];
        for (const CAD_META* meta : m_wndCad->m_listPicked)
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
    std::lock_guard lock(m_wndCad->m_csData);
    // Both maps start empty: a box mark deleted since the last time must not
    // stay behind as a pointer to an element that is gone.
    m_wndCad->m_mapCountMarks.clear();
    m_wndCad->m_mapBoxMarks.clear();
    if (!d)
        return;
    const auto find = [d](int number) -> CCeliangLine* {
        const auto it = d->m_mapCeliang.find(number);
        return it == d->m_mapCeliang.end() ? nullptr : it->second;
    };
    for (const auto& row : m_pProject->pTable->listRow) {
        if (row->strDrawName != m_pDrawing->strName || row->listCL.empty())
            continue;
        const CCeliangLine* first = find(row->listCL.front());
        if (!first || first->iFlag != 3)
            continue;
        const std::string name = row->strMingcheng + row->strGuige;
        const bool box = name.find("箱") != std::string::npos || name.find("柜") != std::string::npos;
        for (int number : row->listCL)
            if (CCeliangLine* e = find(number)) {
                if (box)
                    m_wndCad->m_mapBoxMarks[number] = e;
                m_wndCad->m_mapCountMarks[number] = e;
            }
    }
}

void RegisterSelectionEvents(DrawingEventTable& table)
{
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
            view.m_wndCad->m_pCurrentRow = row;
    });
}
