// COrdaline: the window side of the drawing control. It keeps the view,
// paints (cached base picture, elements, picks, the tool's feedback),
// navigates (wheel, middle button), owns the selection lists and routes
// mouse and keys to the active tool. What the tools of each mode do lives
// in their own files (CadTools.cpp has the table); the operations on the
// base drawing's visibility and on elements live in OrdalineOperations.cpp.
//
// Before changing: every list change holds m_csData, painting only tries
// it (the import worker shifts coordinates while it holds the lock), and
// Send never posts: the view's handlers read the control as it is when the
// event is sent.
#include "Ordaline/control/Ordaline.h"

#include "Ordaline/CadEntities.h"
#include "Ordaline/DrawingEvent.h"
#include "Ordaline/EntityFile.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/PasteTools.h"
#include "platform/DialogPlacement.h"
#include "platform/JinduState.h"
#include "platform/Message.h"
#include "platform/PhaseTimes.h"
#include "platform/ProgramFolder.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"

#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/settings.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <algorithm>
#include <unordered_set>
#include <cmath>
#include <cstdint>
#include <new>

using ordaline::WorldBox;

namespace {

// Modes where the pointer places points: they get the cross cursor and the crosshair.
bool IsPointPlacingMode(int mode)
{
    return mode != 0 && mode != 8 && mode != 31 && mode != 20;
}

constexpr long kWindowBorderStyle = 0x00800000;
// The window's command 变更 (Ctrl+D), cmd::ID_CHANGE_ELEMENT of ui/CommandIds.h,
// which the control, below the windows, does not include.
constexpr int kChangeElementCommand = 37280;
constexpr double kWheelZoomFactor = 1.2;
constexpr int kPickAperturePixels = 5;
// How long the view must rest before the base picture is drawn again.
constexpr std::chrono::milliseconds kRedrawAfterRest{80};
// How much of the drawing a pan or a zoom must leave in the window.
constexpr double kKeepVisiblePixels = 32;
// What a whole-plan view leaves on every side, as a part of its width and
// height; and its distance from a tool window shown over the canvas.
constexpr double kFitMargin = 0.05;
constexpr int kToolWindowGap = 8;

// The cairo context of a paint DC (GTK 3 paints through cairo).
cairo_t* PaintContextOf(wxPaintDC& dc)
{
    if (wxGraphicsContext* gc = dc.GetGraphicsContext())
        return static_cast<cairo_t*>(gc->GetNativeContext());
    return static_cast<cairo_t*>(dc.GetImpl()->GetCairoContext());
}

void MarkPicked(CAD_META& meta, unsigned char value)
{
    if (!meta.pEntity)
        return;
    meta.pEntity->m_bPicked = value;
    // A dimension is drawn through its block: its parts light up with it.
    if (meta.iKind == CAD_KIND_DIMENSION)
        if (auto* dim = dynamic_cast<CAD_DIMENSION*>(meta.pEntity.get()); dim && dim->pBlock)
            for (CAD_META& part : dim->pBlock->listEntities)
                if (part.pEntity)
                    part.pEntity->m_bPicked = value;
}

}  // namespace

wxBEGIN_EVENT_TABLE(COrdaline, wxWindow)
    EVT_PAINT(COrdaline::OnPaint)
    EVT_SIZE(COrdaline::OnSize)
    EVT_MOUSE_EVENTS(COrdaline::OnMouse)
    EVT_KEY_DOWN(COrdaline::OnKey)
    EVT_IDLE(COrdaline::OnIdle)
    EVT_MOUSE_CAPTURE_LOST(COrdaline::OnCaptureLost)
wxEND_EVENT_TABLE()

COrdaline::COrdaline() = default;

COrdaline::~COrdaline()
{
    // The sinks write into the main frame, which may be going too.
    m_statusSink = nullptr;
    m_promptSink = nullptr;
    // The tool windows point at the control: they go before it (and their
    // hiding fits nothing any more).
    m_bFitOnSize = false;
    for (wxWindow* window : m_arrToolWindows)
        window->Destroy();
    m_arrToolWindows.clear();
    DropTempObjects();
    if (m_pBaseSurface)
        cairo_surface_destroy(m_pBaseSurface);
}

bool COrdaline::Create(const wxRect& rect, wxWindow* parent, wxWindowID id, long style)
{
    long wxStyle = wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE;
    wxStyle |= (style & kWindowBorderStyle) ? wxBORDER_SIMPLE : wxBORDER_NONE;
    if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(), wxStyle))
        return false;
    // Everything is painted by us, from the cached picture.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const wxSize size = GetClientSize();
    m_view.SetClientSize(size.x, size.y);
    EnsureTool();
    ResetCursor();
    return true;
}

void COrdaline::Send(int code, std::intptr_t payload)
{
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    DrawingEvent event(code, payload);
    event.SetEventObject(this);
    parent->GetEventHandler()->ProcessEvent(event);
}

void COrdaline::SendHandOver(int code, std::intptr_t payload, void (*dispose)(std::intptr_t))
{
    wxWindow* parent = GetParent();
    DrawingEvent event(code, payload);
    event.SetEventObject(this);
    if (!parent || !parent->GetEventHandler()->ProcessEvent(event))
        dispose(payload);
}

CCeliangLine* COrdaline::NewElement(int kind, bool inTray)
{
    DissectCadFile* d = Dissect();
    if (!d)
        return nullptr;
    CCeliangLine* element = d->NewCeliang();
    element->iFlag = kind;
    element->iRowNum = -1;
    element->strDrawName = m_strDrawingName;
    element->color = {m_pCurrentColour->red, m_pCurrentColour->green, m_pCurrentColour->blue};
    const bool tray = inTray || kind == 8 || kind == 28;
    if (tray || kind == 0 || kind == 1 || kind == 2) {
        const std::string* group = &m_arrTuyuanMoren[tray ? 6 : 0];
        element->strL = group[0];
        element->strW = group[1];
        element->strR = group[2];
        element->strC = group[3];
        element->strS = group[4];
        element->strV = group[5];
    }
    if (kind == 2 || kind == 28)
        element->strBeizhu = m_arrTuyuanMoren[tray ? 13 : 12];
    return element;
}

void COrdaline::SendNewElements(int code, std::vector<CCeliangLine*> elements)
{
    auto* list = new std::vector<CCeliangLine*>(std::move(elements));
    // The elements stay in the pool whoever frees the list.
    SendHandOver(code, reinterpret_cast<std::intptr_t>(list),
                 [](std::intptr_t p) { delete reinterpret_cast<std::vector<CCeliangLine*>*>(p); });
    ElementsChanged();
}

void COrdaline::SendWithOnly(const std::vector<CCeliangLine*>& elements, const std::function<void()>& send)
{
    std::lock_guard lock(m_csData);
    std::map<int, CCeliangLine*>& current = *m_pCurrentMap;
    const std::map<int, CCeliangLine*> before = current;
    std::map<int, CCeliangLine*> others = current;
    for (CCeliangLine* e : elements)
        others.erase(e->iNum);
    current.clear();
    for (CCeliangLine* e : elements)
        current[e->iNum] = e;
    send();
    // The handler's step took out what it stored. What it left (a step the
    // store refused, no handler) is as it was before: in the measurement
    // only if it was there already, so that the step that put it there can
    // still be taken back.
    for (CCeliangLine* e : elements) {
        const auto at = current.find(e->iNum);
        const auto was = before.find(e->iNum);
        if (at != current.end() && at->second == e && (was == before.end() || was->second != e))
            current.erase(at);
    }
    current.insert(others.begin(), others.end());
    ElementsChanged();
    // The view's page followed the measurement the handler saw; it shows
    // what came back as well.
    if (!others.empty())
        Send(603);
}

void COrdaline::SendPendingRows(const std::vector<CCeliangLine*>& elements)
{
    SendWithOnly(elements, [this] {
        // The view's handler puts the rows into the project's table, which
        // then owns them; unhandled, they are freed here.
        SendHandOver(316, reinterpret_cast<std::intptr_t>(&m_listPendingRows), [](std::intptr_t payload) {
            auto* rows = reinterpret_cast<std::list<RowData*>*>(payload);
            for (RowData* row : *rows)
                delete row;
            rows->clear();
        });
    });
    std::lock_guard lock(m_csData);
    m_listPendingRows.clear();
}

void COrdaline::FillItemLists(int code)
{
    EmptyItemLists();
    Send(code);
}

void COrdaline::SendLength(double dx, double dy)
{
    const double f = m_fUnitFactor > 0 ? m_fUnitFactor : 1000;
    const double length = std::hypot(dx, dy) * f;
    if (!std::isfinite(length))
        return;
    Send(4, SegmentLengthPayload(length, std::fabs(dy) > std::fabs(dx)));
}

DissectCadFile* COrdaline::Dissect()
{
    return m_pCadManage ? &m_pCadManage->Dissect() : nullptr;
}

// ---- the drawing ---------------------------------------------------------------

namespace {

COrdaline::ReimportHandler& Reimporter()
{
    static COrdaline::ReimportHandler handler;
    return handler;
}

// Reads the drawing from its project when it has no model yet and indexes
// its base entities into `index`, both through `run` (beside the window); the
// model read is given to the drawing only here, on the UI thread. A damaged
// entity file is offered to be read again from a drawing file, once. False
// after its message, the drawing as it was.
bool PrepareDrawing(wxWindow* parent, Drawing& drawing, const std::string& programFolder,
                    const std::string& projectFolder, const std::function<void(const COrdaline::LongWork&)>& run,
                    ordaline::BaseEntityIndex& index)
{
    const wxString cannot =
        wxString::FromUTF8("图纸“") + platform::ToWx(drawing.strName) + wxString::FromUTF8("”无法打开。");
    for (bool offered = false;;) {
        try {
            CCadManage* const loaded = drawing.pCadManage.get();
            Project* const project = drawing.pProject;
            std::unique_ptr<CCadManage> model;
            run([&](JinduState& progress) {
                CCadManage* shown = loaded;
                if (!shown) {
                    if (!project)
                        throw CadReadError("图纸不属于任何工程。");
                    progress.SetCaption("正在读取图元信息");
                    model = ManageFile(programFolder).ReadModel(project->Db(), platform::Utf8Path(projectFolder), drawing);
                    shown = model.get();
                    platform::PhaseMark("model read");
                }
                progress.SetCaption("正在分析图元数据");
                index.Build(shown->Dissect());
                platform::PhaseMark("base index built");
            });
            if (model)
                drawing.pCadManage = std::move(model);
            return true;
        } catch (const ordaline::DamagedEntityFile& e) {
            if (offered || !Reimporter()) {
                platform::ShowFailure(parent, cannot, e);
                return false;
            }
            offered = true;
            if (!platform::AskYesNo(cannot + wxString::FromUTF8("\n") + wxString::FromUTF8(e.what()) +
                                        wxString::FromUTF8("\n\n是否从原来的图纸文件（DWG、DXF或图片）重新导入此图纸？"
                                                           "图纸的名称、比例和测量图元保持不变。"),
                                    parent) ||
                !Reimporter()(parent, drawing))
                return false;
        } catch (const std::bad_alloc& e) {
            platform::ShowFailure(parent,
                                  wxString::FromUTF8("图纸“") + platform::ToWx(drawing.strName) +
                                      wxString::FromUTF8("”太大，内存不足，无法打开。"),
                                  e);
            return false;
        } catch (const std::runtime_error& e) {  // CadReadError, DbError, ProjectNotOpenError
            platform::ShowFailure(parent, cannot, e);
            return false;
        }
    }
}

}  // namespace

void COrdaline::SetReimportHandler(ReimportHandler handler)
{
    Reimporter() = std::move(handler);
}

void COrdaline::RunLongWork(const LongWork& work)
{
    if (m_longWorkRunner) {
        m_longWorkRunner(work);
        return;
    }
    OwnJinduState progress;
    work(progress);
}

bool COrdaline::ShowDrawing(Drawing& drawing, const std::string& programFolder, const std::string& projectFolder)
{
    ordaline::BaseEntityIndex index;
    if (!PrepareDrawing(this, drawing, programFolder, projectFolder,
                        [this](const LongWork& work) { RunLongWork(work); }, index))
        return false;
    {
        std::lock_guard lock(m_csData);
        StopOperation();
        if (m_tool)
            m_tool->Cancel(*this);
        DropTempObjects();
        // The lists of another drawing point into its model, which the switch
        // may already have dropped: they are forgotten, not unmarked.
        const bool sameModel = m_pCadManage == drawing.pCadManage.get();
        ClearLists(sameModel);
        if (!sameModel)
            m_pCurrentMap->clear();
        m_strProgramFolder = programFolder;
        m_strProjectFolder = projectFolder;
        m_pCurrentProject = drawing.pProject;
        m_strProjectType = drawing.pProject ? drawing.pProject->strProjectType : std::string();
        m_strDrawingName = drawing.strName;
        m_strDrawFile = drawing.strFileName;
        m_pDrawing = &drawing;
        m_pCadManage = drawing.pCadManage.get();
        DissectCadFile& d = m_pCadManage->Dissect();
        if (!sameModel) {
            // A model shown before may still carry the marks of its old
            // selection: the marks start as the (empty) lists are.
            for (const auto& element : d.PoolCeliang()) {
                element->m_bSelected = 0;
                element->m_bDrawSelected = 0;
            }
            for (CAD_META& meta : d.m_arrEntities)
                if (meta.pEntity)
                    meta.pEntity->m_bPicked = 0;
            for (const auto& [name, block] : d.m_mapBlocks)
                for (CAD_META& meta : block->listEntities)
                    if (meta.pEntity)
                        meta.pEntity->m_bPicked = 0;
        }
        m_baseIndex.Swap(index);
        m_renderer.ClearCaches();
        ElementsChanged();
        m_bBaseStale = true;
    }
    platform::PhaseMark("model given to the control");
    // The attribute box showed the former drawing's selection.
    ShuxingHideBegin();
    FullShow();
    Send(197);
    Send(196);
    Send(314);
    return true;
}

void COrdaline::BaseChanged()
{
    m_bBaseStale = true;
    Refresh(false);
}

void COrdaline::HoldPlan(bool held)
{
    m_bPlanHeld = held;
    if (!held)
        Refresh(false);
}

void COrdaline::ReSetBitmap()
{
    BaseChanged();
}

const ordaline::ElementIndex& COrdaline::Elements()
{
    DissectCadFile* d = Dissect();
    const void* sources[2] = {d ? &d->m_mapCeliang : nullptr, m_pCurrentMap};
    const std::size_t counts[2] = {d ? d->m_mapCeliang.size() : 0, m_pCurrentMap ? m_pCurrentMap->size() : 0};
    // The view adds elements to the maps itself: a change of their sizes
    // makes the index stale as surely as ElementsChanged does.
    if (m_bElementIndexStale || !std::equal(sources, sources + 2, m_elementSource) ||
        !std::equal(counts, counts + 2, m_elementCounts)) {
        std::vector<const std::map<int, CCeliangLine*>*> maps;
        if (d)
            maps.push_back(&d->m_mapCeliang);
        if (m_pCurrentMap)
            maps.push_back(m_pCurrentMap);
        m_elementIndex.Build(maps);
        std::copy(sources, sources + 2, m_elementSource);
        std::copy(counts, counts + 2, m_elementCounts);
        m_bElementIndexStale = false;
    }
    return m_elementIndex;
}

double COrdaline::Aperture() const
{
    return m_view.ToWorld(kPickAperturePixels);
}

ordaline::ElementStyle COrdaline::ElementStyleNow() const
{
    ordaline::ElementStyle style;
    style.lineWidth = m_fSizes[3] > 0 ? m_fSizes[3] : 1;
    style.markSize = m_fSizes[1];
    style.textSize = m_fSizes[2];
    style.descriptionSize = m_fSizes[5];
    return style;
}

// ---- view ------------------------------------------------------------------------

bool COrdaline::ContentBox(WorldBox& box)
{
    bool any = false;
    if (DissectCadFile* d = Dissect(); d && !d->m_arrEntities.empty())
        box.Unite(WorldBox{d->dbMinX, d->dbMinY, d->dbMaxX, d->dbMaxY}, any);
    auto addMap = [&](const std::map<int, CCeliangLine*>* map) {
        if (!map)
            return;
        for (const auto& [num, element] : *map)
            if (element && element->m_bShown)
                box.Unite(ordaline::ElementBox(*element), any);
    };
    if (DissectCadFile* d = Dissect())
        addMap(&d->m_mapCeliang);
    addMap(m_pCurrentMap);
    return any;
}

wxRect COrdaline::FreeViewArea(const WorldBox& box) const
{
    const wxSize client = GetClientSize();
    wxRect free(0, 0, std::max(client.x, 1), std::max(client.y, 1));
    // How large the box shows in a part of the client area.
    const auto scale = [&box](const wxRect& part) {
        const double w = box.x2 - box.x1, h = box.y2 - box.y1;
        if (!(w > 0) && !(h > 0))
            return double(part.width) * part.height;
        return std::min(w > 0 ? part.width / w : 1e300, h > 0 ? part.height / h : 1e300);
    };
    for (const wxWindow* window : m_arrPlacedToolWindows) {
        if (!window->IsShown())
            continue;
        wxRect covered = window->GetScreenRect();
        covered.SetPosition(ScreenToClient(covered.GetPosition()));
        covered.Inflate(kToolWindowGap);
        if (!covered.Intersects(free))
            continue;
        const wxRect strips[] = {
            {free.x, free.y, covered.x - free.x, free.height},
            {covered.GetRight() + 1, free.y, free.GetRight() - covered.GetRight(), free.height},
            {free.x, free.y, free.width, covered.y - free.y},
            {free.x, covered.GetBottom() + 1, free.width, free.GetBottom() - covered.GetBottom()},
        };
        const wxRect* best = nullptr;
        for (const wxRect& strip : strips)
            if (strip.width >= client.x / 4 && strip.height >= client.y / 4 && (!best || scale(strip) > scale(*best)))
                best = &strip;
        // A window that leaves no useful part beside it is left to the user
        // to move: the plan keeps the canvas.
        if (best)
            free = *best;
    }
    return free;
}

void COrdaline::FullShow()
{
    m_bFitOnSize = true;
    WorldBox box;
    // Nothing to show: the origin in the middle, the zoom kept.
    if (!ContentBox(box))
        box = WorldBox{0, 0, 0, 0};
    // The tool windows shown over the canvas keep their part: the plan fits
    // beside them, where the user can click it.
    const wxRect area = FreeViewArea(box);
    m_view.FitBoxIn(box.x1, box.y1, box.x2, box.y2, kFitMargin, area.x, area.y, area.width, area.height);
    m_fittedView = m_view;
    Refresh(false);
}

void COrdaline::ShowFanwei(float w, float h)
{
    WorldBox box;
    bool any = false;
    {
        std::lock_guard lock(m_csData);
        for (const CCeliangLine* element : m_listSelected)
            box.Unite(ordaline::ElementBox(*element), any);
    }
    if (!any)
        return;
    m_bFitOnSize = false;
    m_view.FitBox(box.x1, box.y1, box.x2, box.y2, 0.10, std::max(0, static_cast<int>(w)),
                  std::max(0, static_cast<int>(h)));
    Refresh(false);
}

void COrdaline::KeepDrawingInView()
{
    WorldBox box;
    if (!ContentBox(box))
        return;
    double sx1 = m_view.ScreenX(box.x1), sx2 = m_view.ScreenX(box.x2);
    double sy1 = m_view.ScreenY(box.y2), sy2 = m_view.ScreenY(box.y1);
    // At least this much of the drawing (or all of it when it is smaller) stays in the window.
    const double keepX = std::min(kKeepVisiblePixels, sx2 - sx1);
    const double keepY = std::min(kKeepVisiblePixels, sy2 - sy1);
    double dx = 0, dy = 0;
    if (sx2 < keepX)
        dx = keepX - sx2;
    else if (sx1 > m_view.m_iWidth - keepX)
        dx = (m_view.m_iWidth - keepX) - sx1;
    if (sy2 < keepY)
        dy = keepY - sy2;
    else if (sy1 > m_view.m_iHeight - keepY)
        dy = (m_view.m_iHeight - keepY) - sy1;
    if (dx != 0 || dy != 0)
        m_view.PanBy(dx, dy);
}

void COrdaline::PanBy(double dx, double dy)
{
    m_bPanning = true;
    m_bFitOnSize = false;
    m_lastNavigation = std::chrono::steady_clock::now();
    m_view.PanBy(dx, dy);
    KeepDrawingInView();
    Refresh(false);
}

void COrdaline::EndPan()
{
    m_bPanning = false;
    Refresh(false);
}

// ---- painting ----------------------------------------------------------------------

void COrdaline::RenderBase()
{
    const int w = m_view.m_iWidth, h = m_view.m_iHeight;
    if (!m_pBaseSurface || cairo_image_surface_get_width(m_pBaseSurface) != w ||
        cairo_image_surface_get_height(m_pBaseSurface) != h) {
        if (m_pBaseSurface)
            cairo_surface_destroy(m_pBaseSurface);
        m_pBaseSurface = ordaline::NewPicture(CAIRO_FORMAT_RGB24, w, h);
    }
    cairo_t* cr = cairo_create(m_pBaseSurface);
    ordaline::BaseStyle style;
    if (DissectCadFile* d = Dissect()) {
        style.grey = d->m_iGrey;
        style.baseRgb = (std::uint32_t(red & 0xff) << 16) | (std::uint32_t(green & 0xff) << 8) | (blue & 0xff);
        style.pictureFolder = m_strProjectFolder;
        m_renderer.DrawBase(cr, *d, m_view, style, &m_baseIndex);
        ++m_iBaseRenders;
    } else {
        cairo_set_source_rgb(cr, ((style.background >> 16) & 0xff) / 255.0, ((style.background >> 8) & 0xff) / 255.0,
                             (style.background & 0xff) / 255.0);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(m_pBaseSurface);
    m_baseView = m_view;
    m_bBaseStale = false;
}

void COrdaline::PaintBase(cairo_t* cr)
{
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    if (m_pBaseSurface) {
        // The picture was drawn at m_baseView: take it to the present view
        // (a shift while panning, a scale until the idle redraw after a zoom).
        const ordaline::ViewTransform& b = m_baseView;
        const double k = m_view.m_dZoom / b.m_dZoom;
        const double tx = b.m_dOffsetX * k - m_view.m_dOffsetX;
        const double ty = m_view.m_iHeight - (b.m_iHeight + b.m_dOffsetY) * k + m_view.m_dOffsetY;
        cairo_translate(cr, tx, ty);
        cairo_scale(cr, k, k);
        cairo_set_source_surface(cr, m_pBaseSurface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), k == 1 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_FAST);
        cairo_paint_with_alpha(cr, std::clamp(static_cast<double>(m_fBaseOpacity), 0.0, 1.0));
    }
    cairo_restore(cr);
}

void COrdaline::PaintOverlays(cairo_t* cr)
{
    const ordaline::ElementStyle style = ElementStyleNow();
    if (DissectCadFile* d = Dissect()) {
        m_renderer.DrawElements(cr, d->m_mapCeliang, m_view, style, ordaline::ElementRole::Stored);
        if (!m_listPicked.empty())
            m_renderer.DrawPicked(cr, *d, m_listPicked, m_view);
    }
    if (m_pCurrentMap)
        m_renderer.DrawElements(cr, *m_pCurrentMap, m_view, style, ordaline::ElementRole::Current);
    if (m_tool)
        m_tool->PaintOverlay(*this, cr);
    if (m_pOperationTool)
        m_pOperationTool->PaintOverlay(*this, cr);
    if (m_bPointerIn && IsPointPlacingMode(m_iMouseMode)) {
        cairo_save(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 1);
        const double x = m_pointer.x + 0.5, y = m_pointer.y + 0.5;
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, m_view.m_iWidth, y);
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x, m_view.m_iHeight);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    if (m_bPointerIn && m_snap.Found()) {
        double sx = 0, sy = 0;
        m_view.WorldToScreen(m_snap.pt.x, m_snap.pt.y, sx, sy);
        ordaline::DrawSnapMarker(cr, sx, sy, m_snap.kind);
    }
}

void COrdaline::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    cairo_t* cr = PaintContextOf(dc);
    if (!cr)
        return;
    std::unique_lock lock(m_csData, std::try_to_lock);
    if (!lock.owns_lock()) {
        // Another thread is changing the drawing: only the picture made before.
        PaintBase(cr);
        return;
    }
    if (m_bPlanHeld) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        return;
    }
    const wxSize size = GetClientSize();
    if (size.x != m_view.m_iWidth || size.y != m_view.m_iHeight)
        m_view.SetClientSize(size.x, size.y);
    EnsureTool();
    // A stale or missing picture is drawn now; one only moved by a pan or
    // a zoom waits for idle time (OnIdle) and is shifted meanwhile.
    if (m_bBaseStale || !m_pBaseSurface || m_baseView.m_iWidth != m_view.m_iWidth ||
        m_baseView.m_iHeight != m_view.m_iHeight) {
        platform::PhaseMark("paint: plan drawing");
        RenderBase();
        platform::PhaseMark("paint: plan drawn");
    }
    PaintBase(cr);
    PaintOverlays(cr);
    platform::PhaseMark("painted");
}

void COrdaline::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (m_bPlanHeld || m_bPanning || !m_pBaseSurface || (m_baseView == m_view && !m_bBaseStale))
        return;
    if (std::chrono::steady_clock::now() - m_lastNavigation < kRedrawAfterRest) {
        event.RequestMore();
        return;
    }
    std::unique_lock lock(m_csData, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    RenderBase();
    platform::PhaseMark("idle: plan drawn again");
    Refresh(false);
}

void COrdaline::OnSize(wxSizeEvent& event)
{
    const wxSize size = GetClientSize();
    m_view.SetClientSize(size.x, size.y);
    if (m_bFitOnSize)
        FullShow();
    m_bBaseStale = true;
    Refresh(false);
    event.Skip();
}

// ---- mouse and keys ------------------------------------------------------------------

void COrdaline::EnsureTool()
{
    // The mode's tool, made when the mode changed since the last one was made.
    if (m_iToolMode == m_iMouseMode)
        return;
    if (m_tool)
        m_tool->Cancel(*this);
    m_tool = ordaline::MakeToolForMode(m_iMouseMode);
    m_iToolMode = m_iMouseMode;
    if (m_tool)
        m_tool->Activate(*this);
    if (GetHandle())
        ResetCursor();
    // A tool of several clicks says its first step as soon as it is chosen.
    UpdatePrompt();
}

ordaline::ToolPoint COrdaline::MakePoint(const wxMouseEvent& e)
{
    ordaline::ToolPoint p;
    p.sx = e.GetX();
    p.sy = e.GetY();
    p.world = m_view.ScreenToWorld(p.sx, p.sy);
    p.snapped = p.world;
    p.ctrl = e.ControlDown();
    p.shift = e.ShiftDown();
    p.alt = e.AltDown();
    m_snap = {};
    DissectCadFile* d = Dissect();
    if (d && ActiveTool() && ActiveTool()->WantsSnaps() && m_bSnapOn) {
        m_snap = ordaline::FindSnap(*d, m_baseIndex, Elements(), p.world, m_view.ToWorld(8), ordaline::SNAP_ALL);
        if (m_snap.Found()) {
            p.snapped = m_snap.pt;
            p.snapKind = m_snap.kind;
        }
    }
    return p;
}

void COrdaline::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_bLeftCaptured = false;
    if (m_bPanning)
        EndPan();
}

void COrdaline::OnMouse(wxMouseEvent& e)
{
    const wxEventType type = e.GetEventType();
    if (type == wxEVT_MOUSEWHEEL) {
        OnWheel(e);
        return;
    }
    EnsureTool();
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_MIDDLE_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_LEFT_DCLICK)
        SetFocus();

    if (type == wxEVT_MIDDLE_DCLICK) {
        FullShow();
        return;
    }
    if (type == wxEVT_MIDDLE_DOWN) {
        m_panFrom = e.GetPosition();
        m_bPanning = true;
        if (!HasCapture())
            CaptureMouse();
        return;
    }
    if (type == wxEVT_MIDDLE_UP) {
        if (HasCapture() && !m_bLeftCaptured)
            ReleaseMouse();
        if (m_bPanning)
            EndPan();
        return;
    }

    if (type == wxEVT_ENTER_WINDOW || type == wxEVT_MOTION) {
        m_bPointerIn = true;
        m_pointer = e.GetPosition();
    } else if (type == wxEVT_LEAVE_WINDOW) {
        m_bPointerIn = false;
        Refresh(false);
        return;
    }

    if (type == wxEVT_MOTION && m_bPanning && e.MiddleIsDown()) {
        const wxPoint at = e.GetPosition();
        const wxPoint by = at - m_panFrom;
        m_panFrom = at;
        PanBy(by.x, by.y);
        return;
    }

    const ordaline::ToolPoint p = MakePoint(e);
    if (type == wxEVT_MOTION) {
        m_fPointerX = static_cast<float>(p.sx);
        m_fPointerY = static_cast<float>(m_view.m_iHeight - p.sy);
        if (m_statusSink)
            m_statusSink(wxString::Format("%.0f, %.0f", p.world.x, p.world.y));
        if (ordaline::CadTool* tool = ActiveTool())
            tool->OnMove(*this, p, e.LeftIsDown());
        Refresh(false);
        return;
    }
    ordaline::CadTool* tool = ActiveTool();
    if (!tool)
        return;
    if (type == wxEVT_LEFT_DOWN) {
        if (!HasCapture())
            CaptureMouse();
        m_bLeftCaptured = true;
        tool->OnLeftDown(*this, p);
    } else if (type == wxEVT_LEFT_UP) {
        if (m_bLeftCaptured && HasCapture())
            ReleaseMouse();
        m_bLeftCaptured = false;
        tool->OnLeftUp(*this, p);
    } else if (type == wxEVT_LEFT_DCLICK) {
        tool->OnLeftDouble(*this, p);
    } else if (type == wxEVT_RIGHT_DOWN) {
        tool->OnRightDown(*this, p);
    }
    UpdatePrompt();
}

void COrdaline::OnWheel(wxMouseEvent& e)
{
    if (e.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || e.GetWheelRotation() == 0)
        return;
    m_bFitOnSize = false;
    m_lastNavigation = std::chrono::steady_clock::now();
    m_view.ZoomAt(e.GetX(), e.GetY(), e.GetWheelRotation() > 0 ? kWheelZoomFactor : 1 / kWheelZoomFactor);
    KeepDrawingInView();
    Refresh(false);
}

void COrdaline::OnKey(wxKeyEvent& e)
{
    HandleKey(e.GetKeyCode(), e.ControlDown(), e.ShiftDown(), e.AltDown());
}

void COrdaline::OnKeyDown(unsigned nChar, unsigned, unsigned)
{
    // nChar is a wx key code (WXK_ESCAPE, WXK_DELETE, 'A' …); the modifiers
    // are read from the keyboard as the key arrives.
    HandleKey(static_cast<int>(nChar), wxGetKeyState(WXK_CONTROL), wxGetKeyState(WXK_SHIFT),
              wxGetKeyState(WXK_ALT));
}

void COrdaline::HandleKey(int keyCode, bool ctrl, bool shift, bool alt)
{
    EnsureTool();
    if (keyCode == WXK_F9) {
        m_bSnapOn = !m_bSnapOn;
        m_snap = {};
        Refresh(false);
        return;
    }
    if (ordaline::CadTool* tool = ActiveTool(); tool && tool->OnKey(*this, keyCode, ctrl, shift, alt)) {
        UpdatePrompt();
        Refresh(false);
        return;
    }
    if (ordaline::CopyPasteKey(*this, keyCode, ctrl, shift, alt))
        return;
    if (keyCode == WXK_ESCAPE && m_iOperationFlag) {
        StopOperation();
        Refresh(false);
        return;
    }
    if (keyCode == WXK_ESCAPE) {
        bool had = false;
        {
            std::lock_guard lock(m_csData);
            had = !m_listSelected.empty() || !m_listPicked.empty();
            if (had)
                QuXiaoXuanZe();
        }
        if (had) {
            Send(151);
            Send(318);
        }
        return;
    }
    if (keyCode == WXK_DELETE || keyCode == WXK_NUMPAD_DELETE) {
        if (m_iPasteState != 1 && !m_listSelected.empty())
            Send(3);
        return;
    }
    // Ctrl+D is the menu's key of 变更, which the window's keys lack: it
    // goes up to the window's command, so its guards apply.
    if ((keyCode == 'D' || keyCode == 'd') && ctrl && !alt && !shift) {
        wxCommandEvent command(wxEVT_MENU, kChangeElementCommand);
        command.SetEventObject(this);
        HandleWindowEvent(command);
        return;
    }
    // W is the menu's key of 移动测量图元位置, which the window's keys lack:
    // the control gives it (like the command, without the paste guard).
    if ((keyCode == 'W' || keyCode == 'w') && !ctrl && !alt && !shift) {
        SetMouseMode(20);
    }
}

void COrdaline::ResetCursor()
{
    if (!GetHandle())
        return;
    wxStockCursor cursor = wxCURSOR_CROSS;
    if (m_iMouseMode == 0 || m_iMouseMode == 8 || m_iMouseMode == 31)
        cursor = wxCURSOR_ARROW;
    else if (m_iMouseMode == 20)
        cursor = wxCURSOR_SIZING;
    SetCursor(wxCursor(cursor));
}

// ---- mode ------------------------------------------------------------------------------

void COrdaline::DropTempObjects()
{
    delete m_pTempObject;
    m_pTempObject = nullptr;
    for (CadPoint* point : m_listTempPoints)
        delete point;
    m_listTempPoints.clear();
    m_iTempState = 0;
}

void COrdaline::SetMouseMode(int mode, int segmented, int subMode)
{
    {
        std::lock_guard lock(m_csData);
        StopOperation();
        DropTempObjects();
    }
    if (m_tool)
        m_tool->Cancel(*this);
    const int old = m_iMouseMode;
    m_iPrevMouseMode = old;
    // The ruler and the paste placement are not returned to; a segmented
    // line returns as the ruler.
    if (old != 3 && old != 50)
        m_iReturnMouseMode = (old == 4 && m_iSegmented == 1) ? 3 : old;
    m_iMouseMode = mode;
    if (segmented != -1)
        m_iSegmented = segmented;
    if (subMode != -1)
        m_iSubMode = subMode;
    EnsureTool();
    ResetCursor();
    Refresh(false);
}

// ---- the tool operation in progress -----------------------------------------------------

void COrdaline::BeginOperation(int operation, std::unique_ptr<ordaline::CadTool> tool)
{
    std::lock_guard lock(m_csData);
    StopOperation();
    m_pRetiredOperationTool.reset();
    m_iOperationFlag = 1;
    m_iOperation = operation;
    m_pOperationTool = std::move(tool);
    if (m_pOperationTool)
        m_pOperationTool->Activate(*this);
    UpdatePrompt();
    Refresh(false);
}

void COrdaline::StopOperation()
{
    std::lock_guard lock(m_csData);
    if (!m_iOperationFlag)
        return;
    m_iOperationFlag = 0;
    // The tool may be ending itself from one of its own handlers: it is
    // freed once that handler has returned.
    m_pRetiredOperationTool = std::move(m_pOperationTool);
    if (m_pRetiredOperationTool)
        m_pRetiredOperationTool->Cancel(*this);
    DropTempObjects();
    m_pCurrentElement = nullptr;
    m_iPrevOperation = m_iOperation;
    m_iOperation = kOpNone;
    m_snap = {};
    UpdatePrompt();
}

void COrdaline::UpdatePrompt()
{
    const ordaline::CadTool* tool = ActiveTool();
    std::string prompt = tool ? tool->Prompt() : std::string();
    if (prompt == m_strPrompt)
        return;
    m_strPrompt = std::move(prompt);
    if (m_promptSink)
        m_promptSink(platform::ToWx(m_strPrompt));
}

void COrdaline::ShowReport(const std::string& text)
{
    if (m_promptSink)
        m_promptSink(platform::ToWx(text));
}

void COrdaline::ShowToolWindow(wxTopLevelWindow& window)
{
    if (std::find(m_arrPlacedToolWindows.begin(), m_arrPlacedToolWindows.end(), &window) ==
        m_arrPlacedToolWindows.end()) {
        platform::PlaceOverCanvasCorner(window, *this);
        m_arrPlacedToolWindows.push_back(&window);
        // A plan shown whole takes the canvas again once the window hides.
        window.Bind(wxEVT_SHOW, [control = wxWeakRef<COrdaline>(this)](wxShowEvent& event) {
            event.Skip();
            if (control && control->ShowsWholePlan() && !event.IsShown())
                control->CallAfter([control] {
                    if (control && control->ShowsWholePlan())
                        control->FullShow();
                });
        });
    }
    window.Show();
    window.Raise();
    // A plan shown whole moves clear of the window.
    if (ShowsWholePlan())
        FullShow();
}

void COrdaline::EndOperation()
{
    std::lock_guard lock(m_csData);
    StopOperation();
    QuXiaoXuanZe();
}

bool COrdaline::IsToolWindowShown() const
{
    return std::any_of(m_arrToolWindows.begin(), m_arrToolWindows.end(),
                       [](const wxWindow* window) { return window->IsShown(); });
}

// ---- selection ---------------------------------------------------------------------------

bool COrdaline::AcceptsElement(const CCeliangLine& element) const
{
    return element.m_bShown && !(m_iLockAdded == 1 && element.iRowNum != -1);
}

bool COrdaline::InCurrentMeasurement(const CCeliangLine& element) const
{
    if (!m_pCurrentMap)
        return false;
    const auto at = m_pCurrentMap->find(element.iNum);
    return at != m_pCurrentMap->end() && at->second == &element;
}

bool COrdaline::SelectElements(const std::vector<CCeliangLine*>& elements, SelectHow how)
{
    std::lock_guard lock(m_csData);
    bool changed = false;
    if (how == SelectHow::Replace) {
        // Those that stay selected keep their place; the others leave.
        std::vector<CCeliangLine*> keep;
        for (CCeliangLine* e : m_listSelected)
            if (std::find(elements.begin(), elements.end(), e) == elements.end()) {
                e->m_bSelected = 0;
                e->m_bDrawSelected = 0;
                changed = true;
            }
        m_listSelected.remove_if([](const CCeliangLine* e) { return !e->m_bSelected; });
        how = SelectHow::Add;
    }
    for (CCeliangLine* e : elements) {
        if (!e)
            continue;
        const auto at = std::find(m_listSelected.begin(), m_listSelected.end(), e);
        if (at != m_listSelected.end()) {
            if (how == SelectHow::Toggle) {
                e->m_bSelected = 0;
                e->m_bDrawSelected = 0;
                m_listSelected.erase(at);
                changed = true;
            }
            continue;
        }
        e->m_bSelected = 1;
        m_listSelected.push_back(e);
        changed = true;
    }
    if (changed)
        Refresh(false);
    return changed;
}

bool COrdaline::PickEntities(const std::vector<CAD_META*>& entities, SelectHow how)
{
    // An entity's picked mark says whether it is in m_listPicked, so the
    // list is never searched (a layer of a large drawing is picked in one
    // pass); when entities leave, the list is rebuilt once.
    std::lock_guard lock(m_csData);
    const auto picked = [](const CAD_META* m) { return m && m->pEntity && m->pEntity->m_bPicked; };
    std::unordered_set<CAD_META*> leaving;
    if (how == SelectHow::Replace) {
        const std::unordered_set<const CAD_META*> wanted(entities.begin(), entities.end());
        for (CAD_META* m : m_listPicked)
            if (!wanted.count(m))
                leaving.insert(m);
    } else if (how == SelectHow::Toggle) {
        for (CAD_META* m : entities)
            if (picked(m))
                leaving.insert(m);
    }
    for (CAD_META* m : leaving)
        MarkPicked(*m, 0);
    if (!leaving.empty())
        std::erase_if(m_listPicked, [&](const CAD_META* m) { return !picked(m); });
    bool changed = !leaving.empty();
    for (CAD_META* m : entities) {
        // Toggled out just now, or given twice: each entity counts once.
        if (!m || !m->pEntity || picked(m) || (how == SelectHow::Toggle && leaving.count(m)))
            continue;
        MarkPicked(*m, 1);
        m_listPicked.push_back(m);
        changed = true;
    }
    if (changed)
        Refresh(false);
    return changed;
}

void COrdaline::ClearLists(bool unmark)
{
    std::lock_guard lock(m_csData);
    if (unmark) {
        for (CCeliangLine* e : m_listSelected) {
            e->m_bSelected = 0;
            e->m_bDrawSelected = 0;
        }
        for (CAD_META* m : m_listPicked)
            MarkPicked(*m, 0);
    }
    m_listSelected.clear();
    m_listPicked.clear();
}

void COrdaline::QuXiaoXuanZe()
{
    ClearLists(true);
    Refresh(false);
}

void COrdaline::SetAddDataState(int iNum)
{
    std::lock_guard lock(m_csData);
    CCeliangLine* element = StoredElement(iNum);
    if (!element)
        element = CurrentElement(iNum);
    if (element)
        SelectElements({element}, SelectHow::Add);
}

// ---- the data under the lock, for the drawing window -------------------------------------

std::vector<CCeliangLine*> COrdaline::SelectedElements()
{
    std::lock_guard lock(m_csData);
    return {m_listSelected.begin(), m_listSelected.end()};
}

std::vector<CAD_META*> COrdaline::PickedEntities()
{
    std::lock_guard lock(m_csData);
    return m_listPicked;
}

std::vector<CCeliangLine*> COrdaline::CurrentElements()
{
    std::lock_guard lock(m_csData);
    std::vector<CCeliangLine*> elements;
    if (m_pCurrentMap) {
        elements.reserve(m_pCurrentMap->size());
        for (const auto& [number, e] : *m_pCurrentMap)
            elements.push_back(e);
    }
    return elements;
}

bool COrdaline::HoldsCurrentElements()
{
    std::lock_guard lock(m_csData);
    return m_pCurrentMap && !m_pCurrentMap->empty();
}

CCeliangLine* COrdaline::CurrentElement(int number)
{
    std::lock_guard lock(m_csData);
    if (!m_pCurrentMap)
        return nullptr;
    const auto it = m_pCurrentMap->find(number);
    return it == m_pCurrentMap->end() ? nullptr : it->second;
}

void COrdaline::AddToCurrentMeasurement(CCeliangLine* element)
{
    std::lock_guard lock(m_csData);
    if (element && m_pCurrentMap)
        (*m_pCurrentMap)[element->iNum] = element;
}

bool COrdaline::IsDrawingElement()
{
    std::lock_guard lock(m_csData);
    return !m_listTempPoints.empty();
}

CCeliangLine* COrdaline::StoredElement(int number)
{
    std::lock_guard lock(m_csData);
    const DissectCadFile* d = Dissect();
    if (!d)
        return nullptr;
    const auto it = d->m_mapCeliang.find(number);
    return it == d->m_mapCeliang.end() ? nullptr : it->second;
}

std::vector<CCeliangLine*> COrdaline::StoredElements(const std::vector<int>& numbers)
{
    std::lock_guard lock(m_csData);
    std::vector<CCeliangLine*> elements;
    if (const DissectCadFile* d = Dissect())
        for (const int number : numbers)
            if (const auto it = d->m_mapCeliang.find(number); it != d->m_mapCeliang.end() && it->second)
                elements.push_back(it->second);
    return elements;
}

std::string COrdaline::LastPickedText()
{
    std::lock_guard lock(m_csData);
    for (auto it = m_listPicked.rbegin(); it != m_listPicked.rend(); ++it)
        if (*it && (*it)->iKind == CAD_KIND_TEXT)
            if (const auto* entity = dynamic_cast<const CAD_TEXT*>((*it)->pEntity.get()))
                return entity->strText;
    return {};
}

void COrdaline::SetElementSizes(const float (&sizes)[6])
{
    {
        std::lock_guard lock(m_csData);
        std::copy(std::begin(sizes), std::end(sizes), std::begin(m_fSizes));
    }
    Refresh(false);
}
