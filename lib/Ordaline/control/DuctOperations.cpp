// Ducts and trays: the quick duct tool (two parallel base lines make a
// centreline), the extension of duct lines to the walls, and the cable lines
// generated inside cable trays.
#include "Ordaline/control/DuctTools.h"

#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/CadIndex.h"
#include "Ordaline/control/CadParts.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/ToolWindowOf.h"
#include "platform/Message.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <numbers>
#include <string>

namespace ordaline {
namespace {

double ductDistance(CadPoint a, CadPoint b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

double ductCross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// A number as the rows show sizes: whole when it is, else one decimal.
std::string ductNumberText(double v)
{
    char text[64];
    if (std::fabs(v - std::round(v)) < 0.05)
        std::snprintf(text, sizeof text, "%.0f", v);
    else
        std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// The base segment under the pointer: a line, or the polyline segment
// nearest to the point. Null when the nearest shown entity is neither.
CAD_META* ductPickSegment(COrdaline& ctl, CadPoint at, CadPoint& a, CadPoint& b)
{
    DissectCadFile* d = ctl.Dissect();
    if (!d)
        return nullptr;
    CAD_META* meta = PickEntity(*d, ctl.BaseIndex(), at, ctl.Aperture());
    if (!meta || !meta->pEntity)
        return nullptr;
    if (meta->iKind == CAD_KIND_LINE) {
        const auto& line = static_cast<const CAD_LINE&>(*meta->pEntity);
        a = line.ptBegin;
        b = line.ptEnd;
        return meta;
    }
    if (meta->iKind != CAD_KIND_LWPOLYLINE)
        return nullptr;
    const auto& poly = static_cast<const CAD_LWPOLYLINE&>(*meta->pEntity);
    const std::size_t n = poly.listPoints.size();
    if (n < 2)
        return nullptr;
    double best = std::numeric_limits<double>::infinity();
    const std::size_t segments = poly.IsClosed() ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const CadPoint p{poly.listPoints[i].x, poly.listPoints[i].y};
        const CadPoint q{poly.listPoints[(i + 1) % n].x, poly.listPoints[(i + 1) % n].y};
        const double dist = cadparts::SegmentDistance(at, p, q);
        if (dist < best) {
            best = dist;
            a = p;
            b = q;
        }
    }
    return meta;
}

// Where the ray from `from` along the unit direction `dir` first meets a
// shown base line within `len`: the distance, or infinity when it meets
// none. A ray that starts on a line gives 0 (that end already meets one).
double ductRayHit(COrdaline& ctl, CadPoint from, CadPoint dir, double len)
{
    DissectCadFile* d = ctl.Dissect();
    const CadPoint to{from.x + dir.x * len, from.y + dir.y * len};
    const WorldBox box{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x),
                       std::max(from.y, to.y)};
    // Arcs become chords this close to the curve; a pixel's fraction is
    // finer than anyone can click.
    const double chord = ctl.Aperture() * 0.1;
    const double onLine = 1e-9 * std::max(1.0, len);
    double best = std::numeric_limits<double>::infinity();
    cadparts::Shape shape;
    auto meet = [&](CadPoint a, CadPoint b) {
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double denom = ductCross(dir.x, dir.y, ex, ey);
        if (std::fabs(denom) <= 1e-12 * std::hypot(ex, ey))
            return;   // parallel: an end running along a wall meets no wall
        const double wx = a.x - from.x, wy = a.y - from.y;
        const double t = ductCross(wx, wy, ex, ey) / denom;
        const double u = ductCross(wx, wy, dir.x, dir.y) / denom;
        if (u < -1e-12 || u > 1 + 1e-12 || t < -onLine || t > len)
            return;
        best = std::min(best, std::max(t, 0.0));
    };
    ctl.BaseIndex().Query(box, [&](CAD_META& meta) {
        if (!d->IsShown(meta))
            return;
        cadparts::ForEachPart(*d, &ctl.BaseIndex(), meta, box, [&](const CAD_ENTITY& e, int kind, const Affine2& xf) {
            // Texts and fills are not walls.
            if (kind == CAD_KIND_TEXT || kind == CAD_KIND_MTEXT || kind == CAD_KIND_HATCH || kind == CAD_KIND_SOLID ||
                kind == CAD_KIND_PICTURE)
                return;
            shape.Clear();
            cadparts::PartShape(e, kind, xf, chord, shape);
            for (const auto& run : shape.runs)
                for (std::size_t i = 1; i < run.size(); ++i)
                    meet(run[i - 1], run[i]);
        });
    });
    return best < onLine ? 0 : best;
}

enum { kDuctFinish = wxID_HIGHEST + 1 };

}  // namespace

std::string DuctSizeText(double width, double height)
{
    return ductNumberText(width) + "×" + ductNumberText(height);
}

DuctPairResult DuctCentreline(CadPoint a1, CadPoint a2, CadPoint b1, CadPoint b2, double maxAngleDeg, CadPoint& c1,
                              CadPoint& c2, double& width)
{
    const double la = ductDistance(a1, a2), lb = ductDistance(b1, b2);
    if (la <= 0 || lb <= 0)
        return DuctPairResult::NoOverlap;
    const CadPoint u{(a2.x - a1.x) / la, (a2.y - a1.y) / la};
    const CadPoint v{(b2.x - b1.x) / lb, (b2.y - b1.y) / lb};
    const double sine = std::fabs(ductCross(u.x, u.y, v.x, v.y));
    // Either direction of the second line is the same duct side.
    const double angle = std::asin(std::min(1.0, sine)) * 180.0 / std::numbers::pi;
    if (angle > std::max(maxAngleDeg, 1e-9))
        return DuctPairResult::NotParallel;
    // The overlap, measured along the first line.
    const double tb1 = (b1.x - a1.x) * u.x + (b1.y - a1.y) * u.y;
    const double tb2 = (b2.x - a1.x) * u.x + (b2.y - a1.y) * u.y;
    const double lo = std::max(0.0, std::min(tb1, tb2)), hi = std::min(la, std::max(tb1, tb2));
    auto pair = [&](double t, CadPoint& mid) {
        const CadPoint p{a1.x + u.x * t, a1.y + u.y * t};
        const double s = (p.x - b1.x) * v.x + (p.y - b1.y) * v.y;
        const CadPoint q{b1.x + v.x * s, b1.y + v.y * s};
        mid = {(p.x + q.x) / 2, (p.y + q.y) / 2};
        return ductDistance(p, q);
    };
    CadPoint centre;
    width = pair((lo + hi) / 2, centre);
    if (width <= 1e-9 * std::max(la, lb))
        return DuctPairResult::SameLine;
    if (hi - lo <= 0)
        return DuctPairResult::NoOverlap;
    pair(lo, c1);
    pair(hi, c2);
    return DuctPairResult::Made;
}

// ---- the window ----------------------------------------------------------------------------

DuctWindow::DuctWindow(wxWindow* parent, COrdaline& ctl)
    : wxFrame(parent, wxID_ANY, wxString::FromUTF8("通风管道快速布线"), wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxCLOSE_BOX | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT),
      m_ctl(ctl)
{
    auto* panel = new wxPanel(this);
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->Add(new wxStaticText(panel, wxID_ANY, wxString::FromUTF8("风管高度H(mm)：")), 0, wxALIGN_CENTER_VERTICAL);
    m_height = new wxTextCtrl(panel, wxID_ANY);
    grid->Add(m_height, 1, wxEXPAND);
    grid->Add(new wxStaticText(panel, wxID_ANY, wxString::FromUTF8("项目名称：")), 0, wxALIGN_CENTER_VERTICAL);
    m_item = new wxTextCtrl(panel, wxID_ANY, wxString::FromUTF8("风管"));
    grid->Add(m_item, 1, wxEXPAND);
    grid->AddGrowableCol(1);
    m_count = new wxStaticText(panel, wxID_ANY, wxString());
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(panel, kDuctFinish, wxString::FromUTF8("完成")));
    buttons->Add(new wxButton(panel, wxID_CANCEL, wxString::FromUTF8("取消")), 0, wxLEFT, 6);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(panel, wxID_ANY, wxString::FromUTF8("在图上依次点取风管的两条平行边线。")), 0,
                wxALL, 8);
    column->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    column->Add(m_count, 0, wxALL, 8);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    panel->SetSizer(column);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(outer);
    ShowCount(0);
    // Over the drawing's top right corner, where it hides the least.
    const wxRect area = ctl.GetScreenRect();
    Move(area.GetRight() - GetSize().x - 12, area.GetTop() + 12);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFinish(); }, kDuctFinish);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    // Closing the window ends the tool without a result; the window stays
    // for the next use.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (!e.CanVeto()) {
            e.Skip();
            return;
        }
        e.Veto();
        OnCancel();
    });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE)
            OnCancel();
        else
            e.Skip();
    });
}

double DuctWindow::DuctHeight() const
{
    double v = 0;
    const wxString text = m_height->GetValue().Strip(wxString::both);
    if (!text.ToCDouble(&v) || !std::isfinite(v) || v <= 0)
        return 0;
    return v;
}

std::string DuctWindow::ItemName() const
{
    const std::string name = platform::ToUtf8(m_item->GetValue().Strip(wxString::both));
    return name.empty() ? std::string("风管") : name;
}

void DuctWindow::ShowCount(std::size_t count)
{
    m_count->SetLabel(wxString::Format(wxString::FromUTF8("已生成 %zu 段风管"), count));
}

void DuctWindow::OnFinish()
{
    if (m_ctl.m_iOperation == kOpDuct)
        if (auto* tool = dynamic_cast<DuctTool*>(m_ctl.ActiveTool())) {
            tool->Finish(m_ctl);
            return;
        }
    Hide();
}

void DuctWindow::OnCancel()
{
    if (m_ctl.m_iOperation == kOpDuct)
        m_ctl.EndOperation();   // the tool hides the window
    else
        Hide();
}


// ---- the tool ------------------------------------------------------------------------------

void DuctTool::Activate(COrdaline& ctl)
{
    m_bHasFirst = false;
    m_pieces.clear();
    ctl.Refresh(false);
}

void DuctTool::OnLeftDown(COrdaline& ctl, const ToolPoint& p)
{
    CadPoint a, b;
    CAD_META* meta = ductPickSegment(ctl, p.world, a, b);
    if (!meta)
        return;   // a click beside the lines picks nothing
    if (!m_bHasFirst) {
        if (m_window.DuctHeight() <= 0) {
            platform::Inform(wxString::FromUTF8("请先输入风管高度H（毫米）。"), &m_window);
            return;
        }
        m_first1 = a;
        m_first2 = b;
        m_bHasFirst = true;
        ctl.PickEntities({meta}, COrdaline::SelectHow::Replace);
        ctl.Refresh(false);
        return;
    }
    m_bHasFirst = false;
    ctl.PickEntities({}, COrdaline::SelectHow::Replace);
    ctl.Refresh(false);
    CadPoint c1, c2;
    double width = 0;
    switch (DuctCentreline(m_first1, m_first2, a, b, ctl.fDuanxianDu, c1, c2, width)) {
    case DuctPairResult::Made:
        break;
    case DuctPairResult::NotParallel:
        platform::Inform(wxString::FromUTF8("所选的两条线不平行，不能生成风管。"), &m_window);
        return;
    case DuctPairResult::NoOverlap:
        platform::Inform(wxString::FromUTF8("所选的两条线没有重叠部分，不能生成风管。"), &m_window);
        return;
    case DuctPairResult::SameLine:
        platform::Inform(wxString::FromUTF8("请点取风管的另一条边线。"), &m_window);
        return;
    }
    CCeliangLine* e = ctl.NewElement(element_kind::kLine);
    if (!e)
        return;
    e->dbBx = c1.x, e->dbBy = c1.y;
    e->dbEx = c2.x, e->dbEy = c2.y;
    e->dbPosX = (c1.x + c2.x) / 2, e->dbPosY = (c1.y + c2.y) / 2;
    e->iPointFlag = 0;
    // The width was measured on the drawing; the rows speak real millimetres.
    const double scale = ctl.m_fScaleX > 0 ? ctl.m_fScaleX : 1;
    m_pieces.push_back({e, width * scale, m_window.DuctHeight()});
    m_window.ShowCount(m_pieces.size());
}

void DuctTool::PaintOverlay(COrdaline& ctl, cairo_t* cr)
{
    for (const DuctPiece& piece : m_pieces)
        ctl.Renderer().DrawElement(cr, *piece.element, ctl.m_view, ctl.ElementStyleNow(), ElementRole::Preview);
}

void DuctTool::Cancel(COrdaline& ctl)
{
    // The centrelines not handed over stay unused in the pool, in no map.
    m_pieces.clear();
    if (m_bHasFirst)
        ctl.PickEntities({}, COrdaline::SelectHow::Replace);
    m_bHasFirst = false;
    m_window.Hide();
    ctl.Refresh(false);
}

void DuctTool::Finish(COrdaline& ctl)
{
    const std::vector<DuctPiece> pieces = std::move(m_pieces);
    m_pieces.clear();
    if (pieces.empty()) {
        ctl.EndOperation();
        return;
    }
    const auto lock = ctl.LockData();
    const std::string item = m_window.ItemName();
    // One row per size, in the order the sizes were first met.
    std::vector<std::pair<std::string, RowData*>> rows;
    std::vector<CCeliangLine*> elements;
    for (const DuctPiece& piece : pieces) {
        const std::string size = DuctSizeText(piece.width, piece.height);
        auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.first == size; });
        if (it == rows.end()) {
            auto* row = new RowData;
            row->strMingcheng = item;
            row->strGuige = size;
            row->strDanwei = "m2";
            // Sheet area: length times the element's girth.
            row->strXGongshi = "长度*高度";
            row->strXishu = "1";
            row->strDian = "2";
            rows.emplace_back(size, row);
            it = rows.end() - 1;
        }
        it->second->listCL.push_back(piece.element->iNum);
        elements.push_back(piece.element);
    }
    ctl.SendNewElements(33, elements);
    // The view gave the new elements the toolbar height; a duct's factor
    // for 长度*高度 is its girth 2(W+H) in metres.
    for (const DuctPiece& piece : pieces) {
        char girth[64];
        std::snprintf(girth, sizeof girth, "%g", 2 * (piece.width + piece.height) / 1000.0);
        piece.element->strW = girth;
    }
    for (auto& [size, row] : rows)
        ctl.m_listPendingRows.push_back(row);
    ctl.SendPendingRows(elements);
    ctl.Send(313);
    ctl.EndOperation();   // this tool is retired: nothing of it is used after this
}

}  // namespace ordaline

// ---- the operations ----------------------------------------------------------------------

void COrdaline::Tongfeng_BuxianDlg()
{
    if (!Dissect())
        return;
    ordaline::DuctWindow& window = ordaline::ToolWindowOf<ordaline::DuctWindow>(*this);
    BeginOperation(kOpDuct, std::make_unique<ordaline::DuctTool>(window));
    window.ShowCount(0);
    ShowToolWindow(window);
}

void COrdaline::TF_Yanchang(float len)
{
    DissectCadFile* d = Dissect();
    if (!d || !(len > 0))
        return;
    std::unique_lock lock(m_csData);
    // Ends closer than the join distance are joined: such an end is not free.
    const double joinTol = std::max(0.0, static_cast<double>(fDianDian));
    std::vector<CCeliangLine*> ducts;
    for (CCeliangLine* e : m_listSelected) {
        if (e->iFlag == element_kind::kLine && InCurrentMeasurement(*e))
            ducts.push_back(e);
    }
    auto isFree = [&](const CCeliangLine* self, CadPoint end) {
        for (const auto& [num, other] : *m_pCurrentMap) {
            if (other == self || other->iFlag != element_kind::kLine)
                continue;
            if (std::hypot(other->dbBx - end.x, other->dbBy - end.y) <= joinTol ||
                std::hypot(other->dbEx - end.x, other->dbEy - end.y) <= joinTol)
                return false;
        }
        return true;
    };
    std::vector<CCeliangLine*> before, after;
    for (CCeliangLine* e : ducts) {
        const CadPoint b{e->dbBx, e->dbBy}, end{e->dbEx, e->dbEy};
        const double length = std::hypot(end.x - b.x, end.y - b.y);
        if (length <= 0)
            continue;
        const CadPoint dir{(end.x - b.x) / length, (end.y - b.y) / length};
        CadPoint newB = b, newE = end;
        bool changed = false;
        if (isFree(e, b)) {
            const double t = ordaline::ductRayHit(*this, b, {-dir.x, -dir.y}, len);
            if (std::isfinite(t) && t > 0) {
                newB = {b.x - dir.x * t, b.y - dir.y * t};
                changed = true;
            }
        }
        if (isFree(e, end)) {
            const double t = ordaline::ductRayHit(*this, end, dir, len);
            if (std::isfinite(t) && t > 0) {
                newE = {end.x + dir.x * t, end.y + dir.y * t};
                changed = true;
            }
        }
        if (!changed)
            continue;
        CCeliangLine* n = NewElement(element_kind::kLine);
        if (!n)
            return;
        const int num = n->iNum;
        *n = *e;
        n->iNum = num;
        n->iID = 0;
        n->m_bSelected = 0;
        n->dbBx = newB.x, n->dbBy = newB.y;
        n->dbEx = newE.x, n->dbEy = newE.y;
        n->dbPosX = (newB.x + newE.x) / 2, n->dbPosY = (newB.y + newE.y) / 2;
        before.push_back(e);
        after.push_back(n);
    }
    if (before.empty())
        return;
    // The copies are only made: the view makes the replace as its step (the
    // copies take their lines' places in the current measurement and the
    // selection) under the lock it takes itself, or, failing, says so and
    // leaves them in the pool, outside the drawing.
    lock.unlock();
    auto* payload = new UndoReplacePayload;
    payload->before = before;
    payload->after = after;
    SendHandOver(515, reinterpret_cast<std::intptr_t>(payload), DisposePayload<UndoReplacePayload>);
    Send(318);
    Refresh(false);
}

void COrdaline::ShengchengCLWithQjQjlg()
{
    DissectCadFile* d = Dissect();
    if (!d)
        return;
    std::lock_guard lock(m_csData);
    // A cable runs in a tray when one of its ends lies on the tray within the
    // join distance (the picking aperture when none is set).
    const double tol = fDianDian > 0 ? static_cast<double>(fDianDian) : Aperture();
    TableClass* table = m_pCurrentProject ? m_pCurrentProject->pTable.get() : nullptr;
    std::vector<CCeliangLine*> trays, trayRisers;
    for (const auto* map : {&d->m_mapCeliang, m_pCurrentMap})
        for (const auto& [num, e] : *map) {
            if (!e->m_bShown || e->iDelFlag == 1)
                continue;
            if (e->iFlag == element_kind::kTray && std::find(trays.begin(), trays.end(), e) == trays.end())
                trays.push_back(e);
            if (e->iFlag == element_kind::kTrayRiser &&
                std::find(trayRisers.begin(), trayRisers.end(), e) == trayRisers.end())
                trayRisers.push_back(e);
        }
    // The cable rows of each tray, in the order their cables are met.
    const ordaline::ElementIndex& index = Elements();
    std::map<const CCeliangLine*, std::vector<RowData*>> rowsOfTray;
    for (const CCeliangLine* tray : trays) {
        const CadPoint a{tray->dbBx, tray->dbBy}, b{tray->dbEx, tray->dbEy};
        const ordaline::WorldBox near{std::min(a.x, b.x) - tol, std::min(a.y, b.y) - tol, std::max(a.x, b.x) + tol,
                                      std::max(a.y, b.y) + tol};
        std::vector<RowData*>& rows = rowsOfTray[tray];
        std::vector<CCeliangLine*> cables;
        index.Query(near, [&](CCeliangLine& e) {
            if (e.iFlag != element_kind::kLine || e.iRowNum == -1 || !e.m_bShown || e.iDelFlag == 1)
                return;
            if (ordaline::cadparts::SegmentDistance({e.dbBx, e.dbBy}, a, b) <= tol ||
                ordaline::cadparts::SegmentDistance({e.dbEx, e.dbEy}, a, b) <= tol)
                cables.push_back(&e);
        });
        std::sort(cables.begin(), cables.end(), [](auto* x, auto* y) { return x->iNum < y->iNum; });
        for (const CCeliangLine* cable : cables) {
            RowData* row = table ? table->FindRow(cable->iRowNum) : nullptr;
            if (row && std::find(rows.begin(), rows.end(), row) == rows.end())
                rows.push_back(row);
        }
    }
    // Each cable row gets a line along every tray it runs in and a riser in
    // every tray riser standing on one of those trays.
    std::vector<std::pair<RowData*, RowData*>> made;   // cable row → pending row
    std::vector<CCeliangLine*> elements;
    auto pendingFor = [&](RowData* cableRow) {
        for (auto& [from, row] : made)
            if (from == cableRow)
                return row;
        auto* row = new RowData;
        row->strMingcheng = cableRow->strMingcheng;
        row->strGuige = cableRow->strGuige;
        row->strNeirong = cableRow->strNeirong;
        row->strFenbu = cableRow->strFenbu;
        row->strBuwei = cableRow->strBuwei;
        row->strXitong = cableRow->strXitong;
        row->strZhilu = cableRow->strZhilu;
        row->strBeizhu = cableRow->strBeizhu;
        row->strDanwei = cableRow->strDanwei;
        row->strXGongshi = cableRow->strXGongshi;
        row->strXishu = cableRow->strXishu;
        row->strDian = cableRow->strDian;
        made.emplace_back(cableRow, row);
        return row;
    };
    for (const CCeliangLine* tray : trays)
        for (RowData* cableRow : rowsOfTray[tray]) {
            CCeliangLine* line = NewElement(element_kind::kLine, true);
            line->dbBx = tray->dbBx, line->dbBy = tray->dbBy;
            line->dbEx = tray->dbEx, line->dbEy = tray->dbEy;
            line->dbPosX = (tray->dbBx + tray->dbEx) / 2, line->dbPosY = (tray->dbBy + tray->dbEy) / 2;
            line->iLineCount = tray->iLineCount;
            pendingFor(cableRow)->listCL.push_back(line->iNum);
            elements.push_back(line);
        }
    for (const CCeliangLine* riser : trayRisers) {
        std::vector<RowData*> rows;
        for (const CCeliangLine* tray : trays)
            if (ordaline::cadparts::SegmentDistance({riser->dbPosX, riser->dbPosY}, {tray->dbBx, tray->dbBy},
                                                    {tray->dbEx, tray->dbEy}) <= tol)
                for (RowData* row : rowsOfTray[tray])
                    if (std::find(rows.begin(), rows.end(), row) == rows.end())
                        rows.push_back(row);
        for (RowData* cableRow : rows) {
            CCeliangLine* e = NewElement(element_kind::kRiser, true);
            e->dbBx = e->dbEx = e->dbPosX = riser->dbPosX;
            e->dbBy = e->dbEy = e->dbPosY = riser->dbPosY;
            e->strX = riser->strX;   // the riser runs the tray riser's height
            e->strBeizhu = riser->strBeizhu;
            pendingFor(cableRow)->listCL.push_back(e->iNum);
            elements.push_back(e);
        }
    }
    if (elements.empty()) {
        platform::Inform(wxString::FromUTF8("没有找到敷设在桥架中的电缆。"), this);
        return;
    }
    const auto risers =
        static_cast<std::size_t>(std::count_if(elements.begin(), elements.end(), [](const CCeliangLine* e) {
            return e->iFlag == element_kind::kRiser;
        }));
    const std::string report = "桥架快速布线：沿桥架生成测量线" + std::to_string(elements.size() - risers) + "条、立管" +
                               std::to_string(risers) + "个，数据行" + std::to_string(made.size()) + "行";
    SendNewElements(33, elements);
    for (auto& [cableRow, row] : made)
        m_listPendingRows.push_back(row);
    SendPendingRows(elements);
    Send(313);
    ShowReport(report);
    Refresh(false);
}
