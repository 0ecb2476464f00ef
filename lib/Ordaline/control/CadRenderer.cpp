// The renderer works in screen pixels: every point is taken through the
// view (and the block references above it) before it reaches cairo, clipped
// to a rectangle a little larger than the client area on the way. cairo
// keeps coordinates in 24.8 fixed point, so a point far outside the window
// (an extreme zoom, a coordinate near the largest double) would wrap around
// and paint garbage; a NaN would put the context into an error state that
// ends every later drawing call.
//
// Speed: entities are culled by their extent boxes, entities under a pixel
// become one pixel, lines and curves a few pixels across whole pixels along
// their outline, texts too low to read a stroke, strokes of one colour and width are gathered and
// stroked together after the fills, texts come last, and text layouts are
// kept per entity. A large paint is traversed in parts, stroked in bands and
// its new texts laid out side by side (see DrawInParts, StrokeInBands and
// LayOutSideBySide), to the same pixels.
#include "Ordaline/control/CadRenderer.h"

#include "Ordaline/CadGeometry.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/CadIndex.h"
#include "Ordaline/control/CadSnap.h"
#include "platform/HugePages.h"
#include "platform/ProgramFolder.h"
#include "platform/SideBySide.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ordaline {
// Helpers live in a named namespace: the unity build puts this file into one
// translation unit with the model's sources, whose anonymous helpers would
// otherwise collide with these.
namespace cadrender {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFlattenPx = 0.25;   // chordal tolerance of curves, pixels
constexpr double kClipMargin = 300;   // geometry is clipped this far outside the client area (beyond half the widest stroke)
constexpr int kMaxDepth = 32;         // nested block references followed at most
// Block entities visited in one paint at most: blocks that each hold
// several references of the next one grow exponentially with the depth.
constexpr std::int64_t kBlockVisits = 4'000'000;
// Paints are split over threads from this many entities (resp. points to
// stroke and fill) on: below, a thread costs more than it saves.
constexpr size_t kPartEntities = 8192;
constexpr size_t kBandPoints = 20000;
constexpr size_t kPartTexts = 128;  // texts to lay out (a layout costs 5–20 µs)
constexpr size_t kMaxParts = 8;
constexpr int kBandMargin = 2;  // rows a band's paths run on beyond it
constexpr size_t kKeptBatches = 256;  // colours and widths whose batches are kept between paints
constexpr double kLayoutEm = 100;     // font size of the text layouts, layout units
constexpr double kCapUnits = 80;      // a text's height (its capitals) in layout units
constexpr double kGreekPx = 4;        // texts lower than this (unreadable) are drawn as a stroke
// Lines and curves whose box is under this many pixels each way are drawn
// as whole pixels along their outline, flattened this many times coarser.
constexpr double kSketchPx = 4;
constexpr double kSketchFlatten = 2;
constexpr double kPathTextPx = 1024;  // texts higher than this are filled as clipped outlines
constexpr char kFontFamily[] = "Noto Sans CJK SC";
constexpr std::uint32_t kPickedRgb = 0xFF9900;
constexpr std::uint32_t kGripRgb = 0x1E6BFF;
constexpr std::uint32_t kHighlightRgb = 0xFFFF00;
constexpr std::uint32_t kSnapRgb = 0x00E000;

const CadPoint kBreak{std::numeric_limits<double>::quiet_NaN(), 0};

// A point of a paint's batches, in window pixels. The batches hold clipped
// geometry, a few hundred pixels around the window at most, which floats
// keep to a thousandth of a pixel; doubles would double what a large
// paint holds.
struct RunPoint {
    float x = 0, y = 0;
    RunPoint() = default;
    RunPoint(double px, double py) : x(static_cast<float>(px)), y(static_cast<float>(py)) {}
    RunPoint(const CadPoint& p) : RunPoint(p.x, p.y) {}  // a batch takes window points as the writers make them
};

struct Rect {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool Meets(const Rect& o) const { return x1 <= o.x2 && o.x1 <= x2 && y1 <= o.y2 && o.y1 <= y2; }
    bool Contains(double x, double y) const { return x1 <= x && x <= x2 && y1 <= y && y <= y2; }
    double Width() const { return x2 - x1; }
    double Height() const { return y2 - y1; }
};

bool IsFinite(const CadPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Symbols centred on a pixel's centre have crisp one-pixel strokes.
CadPoint PixelCentre(const CadPoint& p) { return {std::floor(p.x) + 0.5, std::floor(p.y) + 0.5}; }

bool IsFinite(const Affine2& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

// Drawing units to window pixels (y down).
Affine2 ViewAffine(const ViewTransform& v) {
    return {v.m_dZoom, 0, 0, -v.m_dZoom, -v.m_dOffsetX, v.m_iHeight + v.m_dOffsetY};
}

// The largest stretch of the linear part: a tolerance in pixels divided by
// it is a tolerance in the transform's source units.
double MaxStretch(const Affine2& m) { return std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d)); }

double Tolerance(const Affine2& m) {
    const double s = MaxStretch(m);
    return s > 0 && std::isfinite(s) ? kFlattenPx / s : 0;
}

Rect MapBox(const Affine2& m, double x1, double y1, double x2, double y2) {
    const CadPoint p[4] = {m.Apply(x1, y1), m.Apply(x2, y1), m.Apply(x1, y2), m.Apply(x2, y2)};
    Rect r{p[0].x, p[0].y, p[0].x, p[0].y};
    for (int i = 1; i < 4; ++i) {
        r.x1 = std::min(r.x1, p[i].x);
        r.y1 = std::min(r.y1, p[i].y);
        r.x2 = std::max(r.x2, p[i].x);
        r.y2 = std::max(r.y2, p[i].y);
    }
    return r;
}

bool BoxFinite(const Rect& r) {
    return std::isfinite(r.x1) && std::isfinite(r.y1) && std::isfinite(r.x2) && std::isfinite(r.y2);
}

// An entity whose box was never computed has it all zero; it is not culled.
bool HasBox(const CAD_ENTITY& e) { return e.x1 != 0 || e.y1 != 0 || e.x2 != 0 || e.y2 != 0; }

void SetRgb(cairo_t* cr, std::uint32_t rgb, double alpha = 1) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

cairo_matrix_t ToCairo(const Affine2& m) {
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.a, m.b, m.c, m.d, m.tx, m.ty);
    return c;
}

// A matrix cairo accepts: finite and invertible.
bool Usable(const Affine2& m) {
    if (!IsFinite(m)) return false;
    const double det = m.Determinant();
    return det != 0 && std::isfinite(det) && std::isfinite(1 / det);
}

// Liang–Barsky: clips the segment p→q to r; false when nothing is left.
bool ClipSegment(const Rect& r, CadPoint& p, CadPoint& q) {
    double t0 = 0, t1 = 1;
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double pp[4] = {-dx, dx, -dy, dy};
    const double qq[4] = {p.x - r.x1, r.x2 - p.x, p.y - r.y1, r.y2 - p.y};
    for (int i = 0; i < 4; ++i) {
        if (pp[i] == 0) {
            if (qq[i] < 0) return false;
            continue;
        }
        const double t = qq[i] / pp[i];
        if (pp[i] < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    const CadPoint a{p.x + t0 * dx, p.y + t0 * dy}, b{p.x + t1 * dx, p.y + t1 * dy};
    if (t0 > 0) p = a;
    if (t1 < 1) q = b;
    return IsFinite(p) && IsFinite(q);
}

// Sutherland–Hodgman against the four sides of r; `ring` is replaced by the
// clipped ring. Clipping each ring of a polygon on its own keeps the fill
// (even-odd or winding) of everything inside r.
void ClipRing(const Rect& r, std::vector<CadPoint>& ring, std::vector<CadPoint>& scratch) {
    for (int side = 0; side < 4 && !ring.empty(); ++side) {
        const auto inside = [&](const CadPoint& p) {
            switch (side) {
            case 0: return p.x >= r.x1;
            case 1: return p.x <= r.x2;
            case 2: return p.y >= r.y1;
            default: return p.y <= r.y2;
            }
        };
        const auto cross = [&](const CadPoint& a, const CadPoint& b) {
            double t = 0;
            switch (side) {
            case 0: t = (r.x1 - a.x) / (b.x - a.x); break;
            case 1: t = (r.x2 - a.x) / (b.x - a.x); break;
            case 2: t = (r.y1 - a.y) / (b.y - a.y); break;
            default: t = (r.y2 - a.y) / (b.y - a.y); break;
            }
            CadPoint p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
            // Exactly on the side, whatever rounding said.
            if (side == 0) p.x = r.x1;
            else if (side == 1) p.x = r.x2;
            else if (side == 2) p.y = r.y1;
            else p.y = r.y2;
            return p;
        };
        scratch.clear();
        const size_t n = ring.size();
        for (size_t i = 0; i < n; ++i) {
            const CadPoint& a = ring[i];
            const CadPoint& b = ring[(i + 1) % n];
            const bool ina = inside(a), inb = inside(b);
            if (ina) scratch.push_back(a);
            if (ina != inb) scratch.push_back(cross(a, b));
        }
        ring.swap(scratch);
    }
}

// Feeds screen points into a run list (kBreak starts a new run), clipping
// every segment to the rectangle and dropping points closer than a third of
// a pixel to the one before.
template <class Point>
class StrokeWriter {
public:
    StrokeWriter(std::vector<Point>& out, const Rect& clip) : m_out(out), m_clip(clip) {}
    ~StrokeWriter() { End(); }

    void Add(const CadPoint& q) {
        if (!IsFinite(q)) {
            End();
            return;
        }
        if (!m_havePrev) {
            m_prev = q;
            m_havePrev = true;
            return;
        }
        if (std::fabs(q.x - m_prev.x) < 0.33 && std::fabs(q.y - m_prev.y) < 0.33) {
            m_pending = q;
            m_havePending = true;
            return;
        }
        m_havePending = false;
        Segment(m_prev, q);
        m_prev = q;
    }
    // Ends the run; the next point starts a new one.
    void End() {
        if (m_havePending) Segment(m_prev, m_pending);
        m_havePending = false;
        m_havePrev = false;
        m_penDown = false;
    }

private:
    void Segment(CadPoint a, CadPoint b) {
        if (!ClipSegment(m_clip, a, b)) {
            m_penDown = false;
            return;
        }
        if (!m_penDown || a.x != m_pen.x || a.y != m_pen.y) {
            m_out.push_back(kBreak);
            m_out.push_back(a);
        }
        m_out.push_back(b);
        m_pen = b;
        m_penDown = true;
    }

    std::vector<Point>& m_out;
    const Rect& m_clip;
    CadPoint m_prev, m_pending, m_pen;
    bool m_havePrev = false, m_havePending = false, m_penDown = false;
};

// Appends runs (kBreak-separated) to cr's path: all of them, or those
// between two breaks.
template <class Point>
void AppendRuns(cairo_t* cr, const std::vector<Point>& runs, size_t from = 0, size_t to = SIZE_MAX) {
    bool start = true;
    to = std::min(to, runs.size());
    for (size_t i = from; i < to; ++i) {
        const Point& p = runs[i];
        if (std::isnan(p.x)) {
            start = true;
            continue;
        }
        if (start) cairo_move_to(cr, p.x, p.y);
        else cairo_line_to(cr, p.x, p.y);
        start = false;
    }
}

// ---------------------------------------------------------------- colours

std::uint32_t HsvRgb(double hueDeg, double sat, double value) {
    const double h = std::fmod(hueDeg, 360.0) / 60;
    const int sector = static_cast<int>(h);
    const double f = h - sector;
    const double p = value * (1 - sat), q = value * (1 - sat * f), t = value * (1 - sat * (1 - f));
    double r = 0, g = 0, b = 0;
    switch (sector) {
    case 0: r = value; g = t; b = p; break;
    case 1: r = q; g = value; b = p; break;
    case 2: r = p; g = value; b = t; break;
    case 3: r = p; g = q; b = value; break;
    case 4: r = t; g = p; b = value; break;
    default: r = value; g = p; b = q; break;
    }
    const auto c = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::floor(v + 1e-9), 0.0, 255.0)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

// The AutoCAD colour index palette: nine named colours, 24 hues in five
// shades each at full and half saturation, six greys.
std::array<std::uint32_t, 256> MakePalette() {
    std::array<std::uint32_t, 256> p{};
    const std::uint32_t named[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                     0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
    for (int i = 0; i < 10; ++i) p[i] = named[i];
    const double values[5] = {255, 204, 153, 127, 76};
    for (int i = 10; i < 250; ++i) {
        const int shade = (i % 10) / 2;
        const bool half = (i % 2) != 0;
        p[i] = HsvRgb((i / 10 - 1) * 15.0, half ? 0.5 : 1.0, values[shade]);
    }
    const std::uint32_t greys[6] = {0x333333, 0x505050, 0x696969, 0x828282, 0xBEBEBE, 0xFFFFFF};
    for (int i = 0; i < 6; ++i) p[250 + i] = greys[i];
    return p;
}

std::uint32_t LayerRgb(const CAD_LAYER* layer) {
    if (!layer) return 0xFFFFFF;
    if (layer->iTrueColor >= 0) return static_cast<std::uint32_t>(layer->iTrueColor) & 0xFFFFFF;
    const int index = std::abs(layer->iColor);
    return index >= 1 && index <= 255 ? AciRgb(index) : 0xFFFFFF;
}

// The colour of an entity given its (already resolved) layer's colour.
std::uint32_t ResolveRgb(const CAD_ENTITY& e, std::uint32_t byBlockRgb, std::uint32_t layerRgb) {
    if (e.iTrueColor >= 0) return static_cast<std::uint32_t>(e.iTrueColor) & 0xFFFFFF;
    if (e.iColor == 0) return byBlockRgb;
    if (e.iColor >= 1 && e.iColor <= 255) return AciRgb(e.iColor);
    return layerRgb;  // 256 and anything unknown: by layer
}

// ---------------------------------------------------------------- texts

// Where a layout's lines lie, in layout units (y down from the layout's top).
struct TextMetrics {
    double lx = 0, ly = 0, lw = 0, lh = 0;  // logical rectangle
    double baseline = 0;                     // of the first line
};

struct GObjectDeleter {
    void operator()(gpointer p) const {
        if (p) g_object_unref(p);
    }
};
using ContextPtr = std::unique_ptr<PangoContext, GObjectDeleter>;

// A context laid out without hinting, so that a layout scales linearly to
// any size and rotation.
ContextPtr MakeTextContext(PangoFontMap* fontMap = pango_cairo_font_map_get_default()) {
    PangoContext* ctx = pango_font_map_create_context(fontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(ctx, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(ctx, FALSE);
    PangoFontDescription* desc = pango_font_description_from_string(kFontFamily);
    pango_font_description_set_absolute_size(desc, kLayoutEm * PANGO_SCALE);
    pango_context_set_font_description(ctx, desc);
    pango_font_description_free(desc);
    return ContextPtr(ctx);
}

// The font's natural line height in layout units.
double LineHeight(PangoContext* ctx) {
    PangoFontMetrics* m = pango_context_get_metrics(ctx, nullptr, nullptr);
    const double h = m ? double(pango_font_metrics_get_height(m)) / PANGO_SCALE : 0;
    if (m) pango_font_metrics_unref(m);
    return h > 0 ? h : kLayoutEm * 1.45;
}

// The parameters a layout is made from; a cached layout is made again when
// they change.
struct TextLook {
    std::string_view text;
    double wrap = -1;               // layout units, -1 unbounded
    PangoAlignment align = PANGO_ALIGN_LEFT;
    double spacing = 0;             // pango line-spacing factor, 0 the font's own

    bool operator==(const TextLook&) const = default;
};

TextLook LookOf(const CAD_TEXT& t) { return {t.strText, -1, PANGO_ALIGN_LEFT, 0}; }

TextLook LookOf(const CAD_MTEXT& t, double lineHeight) {
    TextLook s;
    s.text = t.strText;
    const double k = t.dbHeight / kCapUnits;
    if (t.dbWidth > 0 && k > 0 && std::isfinite(t.dbWidth / k) && t.dbWidth / k < 1e6) s.wrap = t.dbWidth / k;
    const int col = (std::clamp(t.iAttachment, 1, 9) - 1) % 3;
    s.align = col == 0 ? PANGO_ALIGN_LEFT : col == 1 ? PANGO_ALIGN_CENTER : PANGO_ALIGN_RIGHT;
    // Lines of a multi-line text are 5/3 of the height apart, times its factor.
    const double factor = std::isfinite(t.dbLineSpacing) && t.dbLineSpacing > 0 ? std::clamp(t.dbLineSpacing, 0.25, 4.0) : 1;
    s.spacing = 5.0 / 3 * kCapUnits * factor / lineHeight;
    return s;
}

void SetLayoutText(PangoLayout* layout, std::string_view text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        return;
    }
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    pango_layout_set_text(layout, valid, -1);
    g_free(valid);
}

PangoLayout* MakeLayout(PangoContext* ctx, const TextLook& look) {
    PangoLayout* layout = pango_layout_new(ctx);
    // A text longer than this cannot be read on a drawing; laying it out
    // would only cost time.
    SetLayoutText(layout, look.text.substr(0, std::min<size_t>(look.text.size(), 64 * 1024)));
    if (look.wrap > 0) {
        pango_layout_set_width(layout, static_cast<int>(look.wrap * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_alignment(layout, look.align);
    if (look.spacing > 0) pango_layout_set_line_spacing(layout, static_cast<float>(look.spacing));
    return layout;
}

TextMetrics MeasureLayout(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    TextMetrics m;
    m.lx = double(logical.x) / PANGO_SCALE;
    m.ly = double(logical.y) / PANGO_SCALE;
    m.lw = double(logical.width) / PANGO_SCALE;
    m.lh = double(logical.height) / PANGO_SCALE;
    m.baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    return m;
}

// Metrics guessed without a layout (for texts too small to lay out): wide
// characters a full em, others about half.
TextMetrics EstimateMetrics(std::string_view s) {
    TextMetrics m;
    m.lw = TextWidthUnits(s, 0.55) * kLayoutEm;
    m.lh = kLayoutEm * 1.45;
    m.baseline = kLayoutEm * 1.16;
    return m;
}

// Layout space (layout units, y down, origin at the layout's top left) to
// the coordinates of the text's owner, as DXF places a single-line text.
bool TextFrame(const CAD_TEXT& t, const TextMetrics& tm, Affine2& frame) {
    const double h = t.dbHeight;
    if (!(h > 0) || !std::isfinite(h) || !IsFinite(t.ptInsert) || !std::isfinite(t.dbAngle)) return false;
    const double k = h / kCapUnits;
    const double wf = t.dbWidthFactor > 0 && std::isfinite(t.dbWidthFactor) ? t.dbWidthFactor : 1;
    double sx = k * wf, sy = k, angle = t.dbAngle;
    const int hj = t.iHJust, vj = t.iVJust;
    CadPoint origin = (hj == 0 && vj == 0) ? t.ptInsert : t.ptAlign;
    if (!IsFinite(origin)) origin = t.ptInsert;
    double ax = tm.lx;                 // layout x at the origin
    double ay = tm.baseline;           // layout y at the origin
    const double descent = tm.ly + tm.lh - tm.baseline;
    switch (hj) {
    case 1: ax = tm.lx + tm.lw / 2; break;
    case 2: ax = tm.lx + tm.lw; break;
    case 4: ax = tm.lx + tm.lw / 2; break;
    case 3:
    case 5: {
        // Between the two points: the angle is theirs, the width stretched
        // to fit; aligned keeps the proportions, fit keeps the height.
        origin = t.ptInsert;
        const double dx = t.ptAlign.x - t.ptInsert.x, dy = t.ptAlign.y - t.ptInsert.y;
        const double length = std::hypot(dx, dy), natural = tm.lw * sx;
        if (length > 0 && natural > 0 && IsFinite(t.ptAlign)) {
            angle = std::atan2(dy, dx) * 180 / kPi;
            const double f = length / natural;
            sx *= f;
            if (hj == 3) sy *= f;
        }
        break;
    }
    default: break;
    }
    if (hj == 4) ay = tm.baseline - kCapUnits / 2;
    else if (hj != 3 && hj != 5) {
        if (vj == 1) ay = tm.baseline + descent;
        else if (vj == 2) ay = tm.baseline - kCapUnits / 2;
        else if (vj == 3) ay = tm.baseline - kCapUnits;
    }
    const double oblique = std::isfinite(t.dbOblique) ? std::clamp(t.dbOblique, -85.0, 85.0) : 0;
    const Affine2 shear{1, 0, std::tan(oblique * kPi / 180), 1, 0, 0};
    // Generation flags 2 (backward) and 4 (upside down) mirror the text in
    // its own frame about its placing point, as a mirrored block's text is.
    const Affine2 mirror = Affine2::Scale((t.iGenerationFlags & 2) ? -1 : 1, (t.iGenerationFlags & 4) ? -1 : 1);
    frame = Affine2::Translate(origin.x, origin.y) * Affine2::Rotate(angle) * mirror * shear *
            Affine2::Scale(sx, -sy) * Affine2::Translate(-ax, -ay);
    return IsFinite(frame);
}

// The same for a multi-line text: its attachment point at its insertion
// point, its lines wrapped to its width.
bool TextFrame(const CAD_MTEXT& t, const TextMetrics& tm, double wrap, Affine2& frame) {
    const double h = t.dbHeight;
    if (!(h > 0) || !std::isfinite(h) || !IsFinite(t.ptInsert) || !std::isfinite(t.dbAngle)) return false;
    const double k = h / kCapUnits;
    const int attachment = std::clamp(t.iAttachment, 1, 9);
    const int col = (attachment - 1) % 3, row = (attachment - 1) / 3;
    const double left = wrap > 0 ? 0 : tm.lx, width = wrap > 0 ? wrap : tm.lw;
    const double ax = left + width * col / 2;
    const double top = tm.baseline - kCapUnits, bottom = tm.ly + tm.lh;
    const double ay = row == 0 ? top : row == 1 ? (top + bottom) / 2 : bottom;
    frame = Affine2::Translate(t.ptInsert.x, t.ptInsert.y) * Affine2::Rotate(t.dbAngle) * Affine2::Scale(k, -k) *
            Affine2::Translate(-ax, -ay);
    return IsFinite(frame);
}

// The logical rectangle of a layout under a frame: lower left, lower right,
// upper right, upper left.
void FrameCorners(const Affine2& frame, const TextMetrics& tm, CadPoint corners[4]) {
    corners[0] = frame.Apply(tm.lx, tm.ly + tm.lh);
    corners[1] = frame.Apply(tm.lx + tm.lw, tm.ly + tm.lh);
    corners[2] = frame.Apply(tm.lx + tm.lw, tm.ly);
    corners[3] = frame.Apply(tm.lx, tm.ly);
}

// Each thread lays texts out in a context of its own (pango objects are
// not shared between threads).
PangoContext* ThreadTextContext() {
    thread_local ContextPtr ctx = MakeTextContext();
    return ctx.get();
}

// Contexts for laying texts out side by side, each on a font map of its own
// (pango's font maps are not thread-safe). Shared by every renderer and kept
// warm for the program's life; the layouts made in them are used, dropped
// and made only under `mutex`, so a paint lays out with them at a time.
struct TextHelpers {
    std::recursive_mutex mutex;
    std::vector<ContextPtr> contexts;
};
TextHelpers& Helpers() {
    static TextHelpers* helpers = new TextHelpers;  // layouts anywhere may outlive any order of static ends
    return *helpers;
}

template <class Text>
void SetBox(Text& text, const CadPoint corners[4]) {
    double x1 = corners[0].x, y1 = corners[0].y, x2 = x1, y2 = y1;
    for (int i = 1; i < 4; ++i) {
        x1 = std::min(x1, corners[i].x);
        y1 = std::min(y1, corners[i].y);
        x2 = std::max(x2, corners[i].x);
        y2 = std::max(y2, corners[i].y);
    }
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
        x1 = x2 = text.ptInsert.x;
        y1 = y2 = text.ptInsert.y;
    }
    text.x1 = x1;
    text.y1 = y1;
    text.x2 = x2;
    text.y2 = y2;
}

// ---------------------------------------------------------------- pictures

// A decoded picture as a cairo surface (premultiplied ARGB); null when the
// file cannot be decoded.
cairo_surface_t* DecodePicture(const std::string& path) {
    // A picture larger than a cairo image can hold is not decoded at all.
    int fileWidth = 0, fileHeight = 0;
    if (!gdk_pixbuf_get_file_info(path.c_str(), &fileWidth, &fileHeight) || fileWidth <= 0 || fileHeight <= 0 ||
        fileWidth > 32767 || fileHeight > 32767 || std::int64_t(fileWidth) * fileHeight > 256'000'000)
        return nullptr;
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (error) g_error_free(error);
    if (!pixbuf) return nullptr;
    const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    cairo_surface_t* surface = nullptr;
    if (w > 0 && h > 0 && w <= 32767 && h <= 32767 && gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 &&
        (channels == 3 || channels == 4)) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            surface = nullptr;
        } else {
            cairo_surface_flush(surface);
            const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
            const int srcStride = gdk_pixbuf_get_rowstride(pixbuf);
            unsigned char* dst = cairo_image_surface_get_data(surface);
            const int dstStride = cairo_image_surface_get_stride(surface);
            for (int y = 0; y < h; ++y) {
                const guchar* s = src + static_cast<size_t>(y) * srcStride;
                auto* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<size_t>(y) * dstStride);
                for (int x = 0; x < w; ++x, s += channels) {
                    const std::uint32_t a = alpha ? s[3] : 255;
                    const auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
                    d[x] = a << 24 | pre(s[0]) << 16 | pre(s[1]) << 8 | pre(s[2]);
                }
            }
            cairo_surface_mark_dirty(surface);
        }
    }
    g_object_unref(pixbuf);
    return surface;
}

// The picture's file: an absolute name as it is, a relative one inside the
// picture folder (never above it).
std::string PicturePath(const std::string& folder, const std::string& name) {
    if (name.empty()) return {};
    const std::filesystem::path p = platform::Utf8Path(name);
    if (p.is_absolute()) return p.string();
    if (folder.empty()) return {};
    try {
        return platform::PathInside(platform::Utf8Path(folder), name).string();
    } catch (const std::invalid_argument&) {
        return {};
    }
}

}  // namespace cadrender

std::uint32_t AciRgb(int index) {
    static const std::array<std::uint32_t, 256> palette = cadrender::MakePalette();
    if (index < 0) index = -index;  // a layer that is off keeps its colour
    return index <= 255 ? palette[static_cast<size_t>(index)] : 0xFFFFFF;
}

std::uint32_t EntityRgb(const CAD_ENTITY& e, const DissectCadFile& d, std::uint32_t byBlockRgb,
                        const std::string& insertLayer) {
    const std::string& layer = (!insertLayer.empty() && e.strLayer == "0") ? insertLayer : e.strLayer;
    if (e.iTrueColor >= 0 || (e.iColor >= 0 && e.iColor <= 255)) return cadrender::ResolveRgb(e, byBlockRgb, 0);
    return cadrender::ResolveRgb(e, byBlockRgb, cadrender::LayerRgb(d.FindLayer(layer)));
}

void MeasureText(CAD_TEXT& text, CadPoint corners[4]) {
    PangoContext* ctx = cadrender::ThreadTextContext();
    PangoLayout* layout = cadrender::MakeLayout(ctx, cadrender::LookOf(text));
    const cadrender::TextMetrics tm = cadrender::MeasureLayout(layout);
    g_object_unref(layout);
    Affine2 frame;
    if (cadrender::TextFrame(text, tm, frame)) cadrender::FrameCorners(frame, tm, corners);
    else
        for (int i = 0; i < 4; ++i) corners[i] = text.ptInsert;
    cadrender::SetBox(text, corners);
}

void MeasureText(CAD_MTEXT& text, CadPoint corners[4]) {
    PangoContext* ctx = cadrender::ThreadTextContext();
    const cadrender::TextLook look = cadrender::LookOf(text, cadrender::LineHeight(ctx));
    PangoLayout* layout = cadrender::MakeLayout(ctx, look);
    const cadrender::TextMetrics tm = cadrender::MeasureLayout(layout);
    g_object_unref(layout);
    Affine2 frame;
    if (cadrender::TextFrame(text, tm, look.wrap, frame)) cadrender::FrameCorners(frame, tm, corners);
    else
        for (int i = 0; i < 4; ++i) corners[i] = text.ptInsert;
    cadrender::SetBox(text, corners);
}

// ---------------------------------------------------------------- the renderer

namespace cadrender {

struct RendererImpl {
    // ---- kept between paints
    // A part of a paint lays nothing out: it has no context of its own.
    ContextPtr textContext;
    double lineHeight = 0;
    explicit RendererImpl(bool part = false) {
        if (part) return;
        textContext = MakeTextContext();
        lineHeight = LineHeight(textContext.get());
    }
    RendererImpl(const RendererImpl&) = delete;
    RendererImpl& operator=(const RendererImpl&) = delete;

    struct TextEntry {
        PangoLayout* layout = nullptr;
        std::string text;
        TextLook look;      // look.text views `text`
        TextMetrics metrics;
        std::uint64_t frame = 0;
        bool pending = false;  // being laid out side by side
    };
    std::unordered_map<const void*, TextEntry> texts;      // by entity
    std::unordered_map<std::string, TextEntry> labels;     // element labels by their text
    std::uint64_t frameNo = 0;

    struct Picture {
        cairo_surface_t* surface = nullptr;
    };
    std::unordered_map<std::string, Picture> pictures;     // by path; null surfaces remembered too

    cairo_surface_t* scratchSurface = nullptr;  // for text outlines
    cairo_t* scratch = nullptr;

    // A run of a batch: runs[begin, end), its rows and whether its
    // segments are all axis-parallel (as cairo sees them). Kept small: a
    // large paint has one for each of its runs. The rows are rounded
    // outwards, so a run near a band is never taken for one far from it.
    struct RunSpan {
        std::uint32_t begin, end;
        float top, bottom;
        bool axis, points;  // points: it has any
    };
    struct StrokeBatch {
        std::uint32_t rgb = 0;
        double width = 1;
        bool rectilinear = false;
        bool active = false;  // in this paint's list
        std::vector<RunPoint> runs;
        std::vector<RunPoint> dots;  // top left corners of single pixels
        std::vector<RunSpan> spans;  // of `runs`, found once for the bands of a picture
        // After a paint in parts: the parts' batches of this colour and
        // width, in part order, whose points this batch strokes as one list
        // (its own lists stay empty). Joined by reference, not copied: a
        // copy would hold every point of the paint twice.
        std::vector<StrokeBatch*> joined;
    };
    // The lists a batch strokes, in order: its own, or its parts'.
    struct Sources {
        const StrokeBatch* const* first;
        size_t count;
        const StrokeBatch* self;
        explicit Sources(const StrokeBatch& b)
            : first(b.joined.empty() ? &self : b.joined.data()), count(b.joined.empty() ? 1 : b.joined.size()),
              self(&b) {}
        Sources(const Sources&) = delete;
        Sources& operator=(const Sources&) = delete;
        const StrokeBatch* const* begin() const { return first; }
        const StrokeBatch* const* end() const { return first + count; }
    };
    // A stretch [from, to) of one list of a batch.
    struct Stretch {
        const StrokeBatch* list;
        size_t from, to;
    };

    // A colour and width keeps its batch from paint to paint, so a zoom step
    // refills vectors already grown to the size of that line kind instead of
    // growing others (page faults and copies cost more than the drawing).
    // `active` holds the batches of this paint in the order first used,
    // which is the order they are stroked in.
    std::vector<StrokeBatch> batches;
    std::unordered_map<std::uint64_t, size_t> batchIndex;
    std::vector<size_t> active;
    std::uint64_t lastBatchKey = ~0ull;
    size_t lastBatch = 0;

    std::vector<CadPoint> pts, screen, ring, ringScratch;   // reused point buffers
    std::vector<std::uint8_t> found;                        // entities the index found, by position
    std::vector<CadPoint> elementLocal, elementGrips, elementCircle;  // of the element being drawn

    struct BlockBox {
        Rect box;
        bool valid = false;
    };
    std::unordered_map<const CAD_BLOCK*, BlockBox> blockBoxes;
    // The blocks being drawn, outermost first: a block inside itself is not
    // drawn again.
    std::vector<const CAD_BLOCK*> blockStack;
    std::int64_t blockVisits = 0;
    bool Entered(const CAD_BLOCK* block) const {
        return std::find(blockStack.begin(), blockStack.end(), block) != blockStack.end();
    }
    void EnterBlock(const CAD_BLOCK* block) { blockStack.push_back(block); }

    struct LayerInfo {
        bool visible = true;
        std::uint32_t rgb = 0xFFFFFF;
    };
    std::unordered_map<std::string_view, LayerInfo> layers;
    std::string_view lastLayerName;
    const LayerInfo* lastLayer = nullptr;  // in `layers`

    struct TextJob {
        const void* key;
        const CAD_ENTITY* text;  // a CAD_TEXT or CAD_MTEXT
        int kind;
        Affine2 m;
        std::uint32_t rgb;
    };
    std::vector<TextJob> textJobs;
    std::deque<CAD_TEXT> dimensionTexts;  // texts of dimensions drawn without their block

    // Fills in screen pixels, each ring ended by kBreak; a job is a range.
    struct FillJob {
        size_t from, to;
        cairo_fill_rule_t rule;
        std::uint32_t rgb;
        double alpha;
    };
    std::vector<CadPoint> fillPoints;
    std::vector<FillJob> fills;

    // A large paint is traversed in parts side by side, each a renderer of
    // its own over a stretch of the entities in drawing order; their strokes,
    // fills and texts are then joined in that order, so the picture is the
    // one a single traversal paints.
    std::vector<std::unique_ptr<RendererImpl>> parts;
    const RendererImpl* home = this;  // a part's: whose text layouts it reads
    bool recording = false;           // a part keeps its fills instead of drawing them
    size_t partsUsed = 0;             // the parts of this paint
    std::vector<size_t> order;        // the entities drawn, by position
    bool serialOnly = false;          // a part met what only one traversal draws (a picture)
    cairo_surface_t* band = nullptr;  // a part's picture for one band of a large picture

    // ---- set for one paint
    cairo_t* cr = nullptr;
    // The matrix in force when the paint began: a window's paint context
    // carries its place in the toplevel (the rows of menu, toolbars and tabs
    // above it), so screen pixels are drawn through it, never through identity.
    cairo_matrix_t paintMatrix{1, 0, 0, 1, 0, 0};

    void Target(cairo_t* target) {
        cr = target;
        cairo_get_matrix(cr, &paintMatrix);
    }

    // Drawing in window pixels, then in `m` (window pixels per unit) on top of them.
    void ToScreen() { cairo_set_matrix(cr, &paintMatrix); }
    void ToScreen(const cairo_matrix_t& m) {
        cairo_matrix_t full;
        cairo_matrix_multiply(&full, &m, &paintMatrix);
        cairo_set_matrix(cr, &full);
    }
    const DissectCadFile* d = nullptr;
    Rect clip;         // geometry is clipped to it
    Rect cull;         // the client area plus a pixel
    bool grey = false;
    bool lightBackground = false;
    bool outline = false;           // picked: fills and texts as outlines
    std::int64_t forcedRgb = -1;    // every entity in this colour
    std::uint32_t baseRgb = 0x808080;
    std::string pictureFolder;

    struct Frame {
        Affine2 m;                      // owner coordinates → screen
        std::uint32_t byBlockRgb;       // a BYBLOCK entity's colour
        const std::string* layer;       // the reference's layer; null at the top level
        int depth;
    };

    ~RendererImpl() {
        ClearCaches();
        if (scratch) cairo_destroy(scratch);
        if (scratchSurface) cairo_surface_destroy(scratchSurface);
        if (band) cairo_surface_destroy(band);
    }

    void ClearCaches() {
        const std::lock_guard lock(Helpers().mutex);
        for (auto& [key, entry] : texts)
            if (entry.layout) g_object_unref(entry.layout);
        texts.clear();
        for (auto& [key, entry] : labels)
            if (entry.layout) g_object_unref(entry.layout);
        labels.clear();
        for (auto& [path, picture] : pictures)
            if (picture.surface) cairo_surface_destroy(picture.surface);
        pictures.clear();
        dimensionTexts.clear();
    }

    // Drops layouts no paint has used lately, so that the cache follows the
    // drawing instead of growing with every entity ever shown.
    void TrimTextCache() {
        if (texts.size() < 20000) return;
        const std::lock_guard lock(Helpers().mutex);
        for (auto it = texts.begin(); it != texts.end();) {
            if (it->second.frame + 2 < frameNo) {
                if (it->second.layout) g_object_unref(it->second.layout);
                it = texts.erase(it);
            } else
                ++it;
        }
    }

    void BeginPaint(cairo_t* target, const ViewTransform& view) {
        Target(target);
        ++frameNo;
        const double w = view.m_iWidth, h = view.m_iHeight;
        clip = {-kClipMargin, -kClipMargin, w + kClipMargin, h + kClipMargin};
        cull = {-1, -1, w + 1, h + 1};
        grey = false;
        ClearPaintState();
        recording = false;
        partsUsed = 0;
    }

    // What one paint, or one part of it, gathers and starts with.
    void ClearPaintState() {
        outline = false;
        forcedRgb = -1;
        ClearBatches();
        textJobs.clear();
        dimensionTexts.clear();
        blockBoxes.clear();
        blockStack.clear();
        blockVisits = kBlockVisits;
        layers.clear();
        lastLayer = nullptr;
        fillPoints.clear();
        fills.clear();
    }

    // A part of the paint `h` has begun (h's view, colours and caches).
    void BeginPart(const RendererImpl& h) {
        home = &h;
        cr = nullptr;
        d = h.d;
        clip = h.clip;
        cull = h.cull;
        grey = h.grey;
        lightBackground = h.lightBackground;
        baseRgb = h.baseRgb;
        ClearPaintState();
        recording = true;
        serialOnly = false;
    }

    // The run list of a colour and width. Axis-parallel runs have batches of
    // their own: cairo strokes a path of only such segments as boxes, many
    // times faster than a general path (walls of a plan, dots).
    std::vector<RunPoint>& Batch(std::uint32_t rgb, double width, bool rectilinear = false) {
        return BatchOf(rgb, width, rectilinear).runs;
    }
    StrokeBatch& BatchOf(std::uint32_t rgb, double width, bool rectilinear) {
        width = std::clamp(std::round(width * 2) / 2, 1.0, 256.0);
        const std::uint64_t key = static_cast<std::uint64_t>(rgb) | static_cast<std::uint64_t>(width * 2) << 32 |
                                  (rectilinear ? 1ull << 63 : 0);
        if (key == lastBatchKey) return batches[lastBatch];
        auto it = batchIndex.find(key);
        size_t i;
        if (it != batchIndex.end()) i = it->second;
        else {
            i = batches.size();
            batches.emplace_back();
            batches[i].rgb = rgb;
            batches[i].width = width;
            batches[i].rectilinear = rectilinear;
            batchIndex.emplace(key, i);
        }
        if (!batches[i].active) {
            batches[i].active = true;
            active.push_back(i);
        }
        lastBatchKey = key;
        lastBatch = i;
        return batches[i];
    }

    // Strokes a batch in pieces of a few thousand points: cairo's stroker
    // slows down much faster than the path grows (a million points stroked
    // at once take several times as long as the same points in pieces).
    // Hairlines take the fast antialiasing, which is as good for them.
    void FlushStrokes(const double* dashes = nullptr, int dashCount = 0) {
        SnapHairlines();
        StrokeBatches(cr, dashes, dashCount);
        ClearBatches();
    }

    // Axis-parallel hairlines through pixel centres with square ends cover
    // whole pixels: crisp, and cairo fills them as aligned boxes.
    static bool Snapped(const StrokeBatch& b) { return b.rectilinear && b.width == 1; }
    void SnapHairlines() {
        const auto snap = [](std::vector<RunPoint>& runs) {
            for (RunPoint& p : runs)
                if (!std::isnan(p.x)) p = {std::floor(p.x) + 0.5f, std::floor(p.y) + 0.5f};
        };
        for (const size_t i : active)
            if (Snapped(batches[i])) {
                if (batches[i].joined.empty()) snap(batches[i].runs);
                for (StrokeBatch* list : batches[i].joined) snap(list->runs);
            }
    }

    // The rows [y1, y2) one band of a picture paints, in window pixels.
    struct Rows {
        double y1, y2;
        bool Near(double top, double bottom, double reach) const { return bottom + reach >= y1 && top - reach <= y2; }
    };

    // A band's own picture, its rows [y0, y1) written directly where cairo
    // would only fill whole pixels with an opaque colour: dots and pieces of
    // snapped hairlines, whose strokes cairo makes aligned boxes of.
    struct Pixels {
        unsigned char* data;  // row `top` of the picture
        int stride, width, y0, y1, top;
        void Span(int x0, int x1, int y, std::uint32_t pixel) const {  // [x0, x1] of row y
            if (y < y0 || y >= y1) return;
            x0 = std::max(x0, 0);
            x1 = std::min(x1, width - 1);
            if (x0 > x1) return;
            auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y - top) * stride);
            std::fill(row + x0, row + x1 + 1, pixel);
        }
    };

    // Whether every segment of b.runs[from, to) is axis-parallel: cairo then
    // strokes the piece as boxes, which a hairline through pixel centres
    // with square ends makes whole pixels of. Degenerate segments draw
    // nothing there.
    static bool AxisPiece(const std::vector<RunPoint>& runs, size_t from, size_t to) {
        for (size_t k = from + 1; k < to; ++k) {
            const RunPoint &a = runs[k - 1], &b = runs[k];
            if (std::isnan(a.x) || std::isnan(b.x)) continue;
            if (a.x != b.x && a.y != b.y) return false;
        }
        return true;
    }
    static void PaintAxisPiece(const Pixels& px, const std::vector<RunPoint>& runs, size_t from, size_t to,
                               std::uint32_t pixel) {
        for (size_t k = from + 1; k < to; ++k) {
            const RunPoint &a = runs[k - 1], &b = runs[k];
            if (std::isnan(a.x) || std::isnan(b.x) || (a.x == b.x && a.y == b.y)) continue;
            // The box [min - ½, max + ½] around the centres: its pixels.
            const int xa = static_cast<int>(std::floor(std::min(a.x, b.x))), xb = static_cast<int>(std::floor(std::max(a.x, b.x)));
            const int ya = static_cast<int>(std::floor(std::min(a.y, b.y))), yb = static_cast<int>(std::floor(std::max(a.y, b.y)));
            for (int y = std::max(ya, px.y0), ye = std::min(yb, px.y1 - 1); y <= ye; ++y) px.Span(xa, xb, y, pixel);
        }
    }

    // Only reads the batches: the bands of a picture stroke them side by side,
    // each the runs that come near its rows, in the same pieces (with `px`
    // the whole pixels written directly).
    void StrokeBatches(cairo_t* c, const double* dashes, int dashCount, const Rows* rows = nullptr,
                       const Pixels* px = nullptr) const {
        cairo_save(c);
        cairo_set_line_cap(c, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(c, CAIRO_LINE_JOIN_MITER);
        cairo_set_dash(c, dashes, dashCount, 0);
        if (cairo_get_antialias(c) != CAIRO_ANTIALIAS_NONE) cairo_set_antialias(c, CAIRO_ANTIALIAS_FAST);
        cairo_surface_t* target = cairo_get_target(c);
        for (const size_t i : active) {
            const StrokeBatch& b = batches[i];
            const Sources lists(b);
            SetRgb(c, b.rgb);
            const std::uint32_t pixel = 0xFF000000u | b.rgb;
            bool written = false;  // pixels written since cairo last drew
            const auto direct = [&] {
                if (!written) cairo_surface_flush(target);
                written = true;
            };
            const auto handBack = [&] {
                if (written) cairo_surface_mark_dirty(target);
                written = false;
            };
            bool dots = false, runs = false;
            for (const StrokeBatch* list : lists) {
                dots = dots || !list->dots.empty();
                runs = runs || !list->runs.empty();
            }
            if (px) {
                if (dots) direct();
                for (const StrokeBatch* list : lists)
                    for (const RunPoint& dot : list->dots) {
                        const int x = static_cast<int>(dot.x);
                        px->Span(x, x, static_cast<int>(dot.y), pixel);
                    }
            } else
                Pieces(b, &StrokeBatch::dots, false, [&](const std::vector<Stretch>& piece) {
                    cairo_new_path(c);
                    for (const Stretch& part : piece)
                        for (size_t k = part.from; k < part.to; ++k) {
                            const RunPoint& dot = part.list->dots[k];
                            if (!rows || rows->Near(dot.y, dot.y + 1, 1)) cairo_rectangle(c, dot.x, dot.y, 1, 1);
                        }
                    cairo_fill(c);
                });
            if (!runs) {
                handBack();
                continue;
            }
            cairo_set_line_cap(c, Snapped(b) ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
            cairo_set_line_width(c, b.width);
            Pieces(b, &StrokeBatch::runs, true, [&](const std::vector<Stretch>& piece) {
                if (px && Snapped(b) && std::all_of(piece.begin(), piece.end(), [](const Stretch& part) {
                        return AxisPiece(part.list->runs, part.from, part.to);
                    })) {
                    direct();
                    for (const Stretch& part : piece) PaintAxisPiece(*px, part.list->runs, part.from, part.to, pixel);
                } else {
                    handBack();
                    cairo_new_path(c);
                    if (!rows)
                        for (const Stretch& part : piece) AppendRuns(c, part.list->runs, part.from, part.to);
                    else AppendRunsNear(c, b, piece, *rows);
                    cairo_stroke(c);
                }
            });
            handBack();
        }
        cairo_restore(c);
    }

    // Cuts a batch's runs (or dots) into the pieces one list of all of them
    // would be cut into, a few thousand points each, a piece of runs going
    // on to the end of its last run (cairo's stroker slows down much faster
    // than the path grows), and hands each piece over as its stretches of
    // the batch's lists. Each list of runs starts with a run, so no run
    // crosses from one list into the next.
    template <class F>
    static void Pieces(const StrokeBatch& b, std::vector<RunPoint> StrokeBatch::*points, bool wholeRuns, F&& piece) {
        constexpr size_t kPiece = 2000;
        thread_local std::vector<Stretch> stretches;
        const Sources lists(b);
        const StrokeBatch* const* list = lists.begin();
        const StrokeBatch* const* const last = lists.end();
        size_t at = 0;
        const auto skipDone = [&] {
            while (list != last && at >= ((*list)->*points).size()) {
                ++list;
                at = 0;
            }
        };
        skipDone();
        while (list != last) {
            stretches.clear();
            for (size_t left = kPiece; left > 0 && list != last; skipDone()) {
                const size_t take = std::min(left, ((*list)->*points).size() - at);
                stretches.push_back({*list, at, at + take});
                at += take;
                left -= take;
            }
            if (wholeRuns && list != last && stretches.back().list == *list) {
                const std::vector<RunPoint>& v = (*list)->*points;
                while (at < v.size() && !std::isnan(v[at].x)) ++at;
                stretches.back().to = at;
                skipDone();
            }
            piece(stretches);
        }
    }

    // The runs of runs[from, to) (from and to at a run's start or the end)
    // with the rows they span and whether all their segments are
    // axis-parallel, as cairo sees them: in its 24.8 fixed point, rounded to
    // the nearest 1/256, ties to even, by the addition below itself.
    static void Spans(const std::vector<RunPoint>& runs, size_t from, size_t to, std::vector<RunSpan>& out) {
        const auto fixed = [](double v) { return v + 26388279066624.0; };  // 1.5 · 2^44
        for (size_t i = from; i < to;) {
            size_t end = i + 1;
            while (end < to && !std::isnan(runs[end].x)) ++end;
            const size_t first = std::isnan(runs[i].x) ? i + 1 : i;
            double top = std::numeric_limits<double>::infinity(), bottom = -top;
            bool axis = true;
            for (size_t k = first; k < end; ++k) {
                top = std::min<double>(top, runs[k].y);
                bottom = std::max<double>(bottom, runs[k].y);
                if (k > first && fixed(runs[k].x) != fixed(runs[k - 1].x) && fixed(runs[k].y) != fixed(runs[k - 1].y))
                    axis = false;
            }
            const auto outwards = [](double v, float towards) {
                const float f = static_cast<float>(v);
                return (towards < 0 ? f > v : f < v) ? std::nextafter(f, towards) : f;
            };
            constexpr float kDown = -std::numeric_limits<float>::infinity();
            out.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(end), outwards(top, kDown),
                           outwards(bottom, -kDown), axis, first < end});
            i = end;
        }
    }

    // The runs of a piece whose strokes can reach the rows (their spans
    // found once for all bands, else here). cairo strokes a path of only
    // axis-parallel segments (in its fixed point) another way than any other
    // path, so a piece that has others is given whole when those left would
    // all be axis-parallel.
    static void AppendRunsNear(cairo_t* c, const StrokeBatch& b, const std::vector<Stretch>& piece, const Rows& rows) {
        thread_local std::vector<RunSpan> own;
        thread_local std::vector<Stretch> kept;
        kept.clear();
        const double reach = 5 * b.width + 2;  // mitred corners (limit 10) and square ends
        bool allAxis = true, keptAxis = true;
        for (const Stretch& part : piece) {
            const StrokeBatch& list = *part.list;
            const RunSpan *span, *last;
            if (!list.spans.empty()) {
                span = list.spans.data() +
                       (std::lower_bound(list.spans.begin(), list.spans.end(), part.from,
                                         [](const RunSpan& r, size_t at) { return r.begin < at; }) -
                        list.spans.begin());
                last = list.spans.data() + list.spans.size();
            } else {
                own.clear();
                Spans(list.runs, part.from, part.to, own);
                span = own.data();
                last = own.data() + own.size();
            }
            for (; span != last && span->begin < part.to; ++span) {
                allAxis = allAxis && span->axis;
                if (span->points && rows.Near(span->top, span->bottom, reach)) {
                    kept.push_back({&list, span->begin, span->end});
                    keptAxis = keptAxis && span->axis;
                }
            }
        }
        if (keptAxis && !allAxis) {
            for (const Stretch& part : piece) AppendRuns(c, part.list->runs, part.from, part.to);
            return;
        }
        for (const Stretch& run : kept) AppendRuns(c, run.list->runs, run.from, run.to);
    }

    void ClearBatches() {
        for (const size_t i : active) {
            batches[i].dots.clear();
            batches[i].runs.clear();
            batches[i].joined.clear();
            batches[i].active = false;
        }
        active.clear();
        lastBatchKey = ~0ull;
        // Drawings of many colours and widths would keep a batch for each.
        if (batches.size() > kKeptBatches) {
            batches.clear();
            batchIndex.clear();
        }
    }

    // A whole entity under a pixel: one pixel.
    void Dot(std::uint32_t rgb, double sx, double sy) {
        if (!cull.Contains(sx, sy)) return;
        BatchOf(rgb, 1, true).dots.push_back({std::floor(sx), std::floor(sy)});
    }

    void StrokeLocal(const std::vector<CadPoint>& local, const Affine2& m, std::uint32_t rgb, double width = 1) {
        screen.clear();
        bool rectilinear = true;
        for (const CadPoint& p : local) {
            const CadPoint q = m.Apply(p);
            if (rectilinear && !screen.empty()) {
                const CadPoint& o = screen.back();
                if (q.x != o.x && q.y != o.y && !std::isnan(q.x) && !std::isnan(o.x)) rectilinear = false;
            }
            screen.push_back(q);
        }
        StrokeWriter w(Batch(rgb, width, rectilinear), clip);
        for (const CadPoint& q : screen) w.Add(q);
    }

    // Closed rings (kBreak-separated, in local coordinates) filled with the
    // rule; false when nothing of them is in the clip rectangle. A part of a
    // paint keeps the fill for later (fills, then strokes, then texts).
    bool FillRings(const std::vector<CadPoint>& local, const Affine2& m, cairo_fill_rule_t rule, std::uint32_t rgb,
                   double alpha) {
        const size_t from = fillPoints.size();
        const auto flush = [&] {
            if (ring.size() >= 3) {
                ClipRing(clip, ring, ringScratch);
                if (ring.size() >= 3) {
                    fillPoints.insert(fillPoints.end(), ring.begin(), ring.end());
                    fillPoints.push_back(kBreak);
                }
            }
            ring.clear();
        };
        ring.clear();
        for (const CadPoint& p : local) {
            if (std::isnan(p.x)) {
                flush();
                continue;
            }
            const CadPoint q = m.Apply(p);
            if (!IsFinite(q)) continue;  // a damaged vertex is left out of its ring
            ring.push_back(q);
        }
        flush();
        if (fillPoints.size() == from) {
            if (!recording) cairo_new_path(cr);
            return false;
        }
        const FillJob job{from, fillPoints.size(), rule, rgb, alpha};
        if (recording) fills.push_back(job);
        else {
            Fill(cr, fillPoints, job);
            fillPoints.resize(from);
        }
        return true;
    }

    static void Fill(cairo_t* c, const std::vector<CadPoint>& points, const FillJob& job) {
        cairo_new_path(c);
        bool start = true;
        for (size_t i = job.from; i < job.to; ++i) {
            const CadPoint& p = points[i];
            if (std::isnan(p.x)) {
                cairo_close_path(c);
                start = true;
            } else if (start) {
                cairo_move_to(c, p.x, p.y);
                start = false;
            } else
                cairo_line_to(c, p.x, p.y);
        }
        SetRgb(c, job.rgb, job.alpha);
        cairo_set_fill_rule(c, job.rule);
        cairo_fill(c);
        cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
    }

    // The curves' tolerance for a transform: the last one's kept, which the
    // entities of a frame share (its two square roots cost more than
    // flattening most of them).
    Affine2 tolFor{std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 0, 0};  // none yet
    double tolKept = 0;
    double Tol(const Affine2& m) {
        if (m.a != tolFor.a || m.b != tolFor.b || m.c != tolFor.c || m.d != tolFor.d) {
            tolFor = m;
            tolKept = Tolerance(m);
        }
        return tolKept;
    }

    // Neighbouring entities mostly share their layer: the last one found is
    // compared first.
    const LayerInfo& Layer(const std::string& name) {
        if (lastLayer && name == lastLayerName) return *lastLayer;
        auto it = layers.find(name);
        if (it == layers.end()) {
            LayerInfo info;
            const CAD_LAYER* layer = d->FindLayer(name);
            info.visible = !layer || (layer->bOn && !layer->bFrozen);
            info.rgb = LayerRgb(layer);
            it = layers.emplace(std::string_view(name), info).first;
        }
        lastLayerName = it->first;
        lastLayer = &it->second;
        return it->second;
    }

    // A top-level entity, when the drawing shows it (not hidden, its layer
    // on and thawed: DissectCadFile::IsShown through the layers met).
    void DrawShown(const CAD_META& meta, const Frame& f) {
        const CAD_ENTITY* e = meta.pEntity.get();
        if (!e || e->m_bHidden || !Layer(e->strLayer).visible) return;
        DrawEntity(meta, f);
    }

    // The colour as painted: picked and grey colours win; white (colour 7)
    // turns black on a light background.
    std::uint32_t Shown(std::uint32_t rgb) const {
        if (forcedRgb >= 0) return static_cast<std::uint32_t>(forcedRgb);
        if (grey) return baseRgb;
        if (lightBackground && rgb == 0xFFFFFF) return 0x000000;
        return rgb;
    }

    const BlockBox& BoxOf(const CAD_BLOCK* block) {
        auto it = blockBoxes.find(block);
        if (it != blockBoxes.end()) return it->second;
        BlockBox bb;
        for (const auto& meta : block->listEntities) {
            const CAD_ENTITY* e = meta.pEntity.get();
            if (!e) continue;
            if (!HasBox(*e)) {
                // An entity without a box: the block cannot be culled.
                bb.valid = false;
                break;
            }
            const Rect r{e->x1, e->y1, e->x2, e->y2};
            if (!BoxFinite(r)) continue;
            if (!bb.valid) bb.box = r;
            else
                bb.box = {std::min(bb.box.x1, r.x1), std::min(bb.box.y1, r.y1), std::max(bb.box.x2, r.x2),
                          std::max(bb.box.y2, r.y2)};
            bb.valid = true;
        }
        return blockBoxes.emplace(block, bb).first->second;
    }

    // ---------------------------------------------------------------- entities

    void DrawEntity(const CAD_META& meta, const Frame& f) {
        const CAD_ENTITY* e = meta.pEntity.get();
        if (!e) return;
        const std::string& layer = (f.layer && e->strLayer == "0") ? *f.layer : e->strLayer;
        const LayerInfo& li = Layer(layer);
        if (f.layer && !li.visible) return;
        const std::uint32_t rgb = ResolveRgb(*e, f.byBlockRgb, li.rgb);
        const int kind = meta.iKind;

        Rect sb;
        const bool boxed = HasBox(*e);
        if (boxed) {
            double x1 = e->x1, y1 = e->y1, x2 = e->x2, y2 = e->y2;
            if (kind == CAD_KIND_TEXT || kind == CAD_KIND_MTEXT) {
                // The stored box of a text may be an estimate: cull generously.
                const double grow = std::max(x2 - x1, y2 - y1) * 0.5;
                x1 -= grow, y1 -= grow, x2 += grow, y2 += grow;
            } else if (kind == CAD_KIND_LWPOLYLINE) {
                const double grow = std::fabs(static_cast<const CAD_LWPOLYLINE&>(*e).dbWidth) / 2;
                if (std::isfinite(grow)) x1 -= grow, y1 -= grow, x2 += grow, y2 += grow;
            }
            sb = MapBox(f.m, x1, y1, x2, y2);
            if (!BoxFinite(sb) || !sb.Meets(cull)) return;
            if (sb.Width() < 1 && sb.Height() < 1 && kind != CAD_KIND_TEXT && kind != CAD_KIND_MTEXT) {
                Dot(Shown(rgb), (sb.x1 + sb.x2) / 2, (sb.y1 + sb.y2) / 2);
                return;
            }
            if (std::max(sb.Width(), sb.Height()) < kSketchPx && !outline && Sketch(*e, kind, f.m, Shown(rgb))) return;
        }

        switch (kind) {
        case CAD_KIND_LINE:
        case CAD_KIND_ELLIPSE:
        case CAD_KIND_SPLINE:
            pts.clear();
            EntityPath(*e, kind, Tol(f.m), pts);
            StrokeLocal(pts, f.m, Shown(rgb));
            break;
        case CAD_KIND_ARC: {
            const auto& a = static_cast<const CAD_ARC&>(*e);
            DrawArc(a.ptCenter, a.dbRadius, a.dbStartAngle, a.dbEndAngle, f.m, Shown(rgb));
            break;
        }
        case CAD_KIND_CIRCLE: {
            const auto& c = static_cast<const CAD_CIRCLE&>(*e);
            DrawArc(c.ptCenter, c.dbRadius, 0, 360, f.m, Shown(rgb));
            break;
        }
        case CAD_KIND_LWPOLYLINE:
            DrawPolyline(static_cast<const CAD_LWPOLYLINE&>(*e), f.m, Shown(rgb));
            break;
        case CAD_KIND_SOLID:
            DrawSolid(static_cast<const CAD_SOLID&>(*e), f.m, Shown(rgb));
            break;
        case CAD_KIND_HATCH:
            DrawHatch(static_cast<const CAD_HATCH&>(*e), f.m, Shown(rgb));
            break;
        case CAD_KIND_TEXT:
        case CAD_KIND_MTEXT:
            QueueText(e, e, kind, f.m, Shown(rgb));
            break;
        case CAD_KIND_INSERT:
            DrawInsert(static_cast<const CAD_INSERT&>(*e), f, rgb, layer);
            break;
        case CAD_KIND_DIMENSION:
            DrawDimension(static_cast<const CAD_DIMENSION&>(*e), f, rgb, layer);
            break;
        case CAD_KIND_PICTURE:
            DrawPicture(static_cast<const CAD_PICTURE&>(*e), f.m);
            break;
        default:
            break;
        }
    }

    // A line or curve a few pixels across: its outline as whole pixels,
    // flattened coarser and without antialiasing. Its shape at that size is
    // the same, and a plan seen whole has tens of thousands of them, which
    // cairo's stroker takes many times as long over as pixels written.
    // False for what is drawn otherwise (fills, texts, references, wide polylines).
    bool Sketch(const CAD_ENTITY& e, int kind, const Affine2& m, std::uint32_t rgb) {
        const double tol = Tol(m) * kSketchFlatten;
        pts.clear();
        switch (kind) {
        case CAD_KIND_LINE:
        case CAD_KIND_ELLIPSE:
        case CAD_KIND_SPLINE:
            EntityPath(e, kind, tol, pts);
            break;
        case CAD_KIND_ARC: {
            const auto& a = static_cast<const CAD_ARC&>(e);
            if (!IsFinite(a.ptCenter) || !std::isfinite(a.dbRadius) || !std::isfinite(a.dbStartAngle) ||
                !std::isfinite(a.dbEndAngle))
                return true;
            AppendArc(pts, a.ptCenter, std::fabs(a.dbRadius), a.dbStartAngle, a.dbEndAngle, tol);
            break;
        }
        case CAD_KIND_CIRCLE: {
            const auto& c = static_cast<const CAD_CIRCLE&>(e);
            if (!IsFinite(c.ptCenter) || !std::isfinite(c.dbRadius)) return true;
            AppendArc(pts, c.ptCenter, std::fabs(c.dbRadius), 0, 360, tol);
            break;
        }
        case CAD_KIND_LWPOLYLINE: {
            const auto& p = static_cast<const CAD_LWPOLYLINE&>(e);
            if (p.dbWidth * m.ScaleFactor() > 1) return false;
            for (const auto& v : p.listPoints)
                if (v.dbStartWidth * m.ScaleFactor() > 1 || v.dbEndWidth * m.ScaleFactor() > 1) return false;
            AppendPolyline(pts, p, tol);
            break;
        }
        default:
            return false;
        }
        std::vector<RunPoint>& dots = BatchOf(rgb, 1, true).dots;
        // Each segment stepped pixel by pixel along its longer side (its
        // ends' pixels included), each pixel once after the one before.
        bool pen = false;
        int px = 0, py = 0;
        const auto put = [&](int x, int y) {
            if (!dots.empty() && pen && x == px && y == py) return;
            px = x, py = y;
            if (cull.Contains(x + 0.5, y + 0.5)) dots.push_back({double(x), double(y)});
        };
        CadPoint from{};
        for (const CadPoint& p : pts) {
            const CadPoint q = std::isnan(p.x) ? p : m.Apply(p);
            if (!IsFinite(q)) {
                pen = false;
                continue;
            }
            const int x1 = static_cast<int>(std::floor(q.x)), y1 = static_cast<int>(std::floor(q.y));
            if (!pen) {
                put(x1, y1);
                pen = true;
                from = q;
                continue;
            }
            const int x0 = static_cast<int>(std::floor(from.x)), y0 = static_cast<int>(std::floor(from.y));
            const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
            for (int i = 1; i <= n; ++i)
                put(x0 + static_cast<int>(std::lround(double(x1 - x0) * i / n)),
                    y0 + static_cast<int>(std::lround(double(y1 - y0) * i / n)));
            from = q;
        }
        return true;
    }

    // An arc or circle. Far in, a circle may be millions of pixels across:
    // only the part that can reach the clip rectangle is flattened.
    void DrawArc(CadPoint c, double r, double startDeg, double endDeg, const Affine2& m, std::uint32_t rgb) {
        if (!IsFinite(c) || !std::isfinite(r) || !std::isfinite(startDeg) || !std::isfinite(endDeg)) return;
        r = std::fabs(r);
        const double tol = Tol(m);
        pts.clear();
        const double la = std::hypot(m.a, m.b), lc = std::hypot(m.c, m.d);
        const bool similar = std::fabs(la - lc) <= 1e-9 * la && std::fabs(m.a * m.c + m.b * m.d) <= 1e-9 * la * lc;
        const double R = r * la;
        const double halfDiag = std::hypot(clip.Width(), clip.Height()) / 2;
        if (similar && R > 4 * halfDiag) {
            const CadPoint sc = m.Apply(c);
            const double cx = (clip.x1 + clip.x2) / 2, cy = (clip.y1 + clip.y2) / 2;
            const double dist = std::hypot(cx - sc.x, cy - sc.y);
            if (dist - R > halfDiag || R - dist > halfDiag) return;  // the circle misses the window
            const double cosSpan = std::clamp((R * R + dist * dist - halfDiag * halfDiag) / (2 * R * dist), -1.0, 1.0);
            const double span = std::acos(cosSpan) * 180 / kPi;
            const double phi = std::atan2(cy - sc.y, cx - sc.x) * 180 / kPi;
            const double theta = std::atan2(m.b, m.a) * 180 / kPi;
            const double mid = m.Determinant() > 0 ? phi - theta : theta - phi;  // in the entity's angles
            double sweep = std::fmod(endDeg - startDeg, 360.0);
            if (sweep <= 1e-12) sweep += 360;
            // The window [w0, w0 + 2·span] against the arc [start, start + sweep].
            double w0 = std::fmod(mid - span - startDeg, 360.0);
            if (w0 < 0) w0 += 360;
            const double w1 = w0 + 2 * span;
            if (w0 < sweep) {
                AppendArc(pts, c, r, startDeg + w0, startDeg + std::min(w1, sweep), tol);
                StrokeLocal(pts, m, rgb);
                pts.clear();
            }
            if (w1 > 360) {
                AppendArc(pts, c, r, startDeg, startDeg + std::min(sweep, w1 - 360), tol);
                StrokeLocal(pts, m, rgb);
            }
            return;
        }
        AppendArc(pts, c, r, startDeg, endDeg, tol);
        StrokeLocal(pts, m, rgb);
    }

    void DrawPolyline(const CAD_LWPOLYLINE& p, const Affine2& m, std::uint32_t rgb) {
        if (p.listPoints.empty()) return;
        // A constant width: the polyline's, else the same width at every vertex.
        double width = p.dbWidth;
        if (!(width > 0)) {
            width = p.listPoints.front().dbStartWidth;
            for (const auto& v : p.listPoints)
                if (v.dbStartWidth != width || v.dbEndWidth != width) {
                    width = 0;
                    break;
                }
        }
        double px = 1;
        if (width > 0 && std::isfinite(width) && !outline) px = std::max(1.0, width * m.ScaleFactor());
        if (!std::isfinite(px)) px = 1;
        pts.clear();
        AppendPolyline(pts, p, Tol(m));
        StrokeLocal(pts, m, rgb, px);
    }

    void DrawSolid(const CAD_SOLID& s, const Affine2& m, std::uint32_t rgb) {
        // The third and fourth corners are crossed: the outline runs 1, 2, 4, 3.
        pts.assign({s.pt[0], s.pt[1], s.pt[3], s.pt[2]});
        for (const auto& p : pts)
            if (!IsFinite(p)) return;
        if (outline) {
            pts.push_back(s.pt[0]);
            StrokeLocal(pts, m, rgb);
            return;
        }
        FillRings(pts, m, CAIRO_FILL_RULE_WINDING, rgb, 1);
    }

    void DrawHatch(const CAD_HATCH& h, const Affine2& m, std::uint32_t rgb) {
        pts.clear();
        const double tol = Tol(m);
        for (const auto& loop : h.listLoops) {
            AppendHatchLoop(pts, loop, tol);
            pts.push_back(kBreak);
        }
        if (!outline) {
            if (h.bSolid) {
                FillRings(pts, m, CAIRO_FILL_RULE_EVEN_ODD, rgb, 1);
                return;
            }
            // A pattern is suggested by a light fill; the boundary is stroked.
            FillRings(pts, m, CAIRO_FILL_RULE_EVEN_ODD, rgb, 0.18);
        }
        StrokeLocal(pts, m, rgb);
    }

    void DrawInsert(const CAD_INSERT& ins, const Frame& f, std::uint32_t rgb, const std::string& layer) {
        const CAD_BLOCK* block = ins.pBlock ? ins.pBlock : d->FindBlock(ins.strBlockName);
        if (!block || f.depth + 1 > kMaxDepth || Entered(block)) return;
        const BlockBox& bb = BoxOf(block);
        const Frame inner{f.m, rgb, &layer, f.depth + 1};
        const int cols = std::max(ins.iCols, 1), rows = std::max(ins.iRows, 1);
        if (cols == 1 && rows == 1) {
            DrawCell(ins, *block, bb, inner, 0, 0);
            return;
        }
        // Only the cells that can reach the window: the window taken back
        // into the reference's rotated frame, where the cells are a grid.
        const double dx = ins.dbColSpacing, dy = ins.dbRowSpacing;
        int c0 = 0, c1 = cols - 1, r0 = 0, r1 = rows - 1;
        const Affine2 rotated = f.m * Affine2::Translate(ins.ptInsert.x, ins.ptInsert.y) * Affine2::Rotate(ins.dbAngle);
        if (bb.valid && Usable(rotated)) {
            const double sx = ins.dbScaleX == 0 ? 1 : ins.dbScaleX, sy = ins.dbScaleY == 0 ? 1 : ins.dbScaleY;
            const Rect cell = MapBox(Affine2::Scale(sx, sy) * Affine2::Translate(-block->basePoint.x, -block->basePoint.y),
                                     bb.box.x1, bb.box.y1, bb.box.x2, bb.box.y2);
            const Rect win = MapBox(rotated.Inverse(), cull.x1, cull.y1, cull.x2, cull.y2);
            const auto range = [](double lo, double hi, double spacing, double b1, double b2, int count, int& i0,
                                  int& i1) {
                if (spacing == 0 || !std::isfinite(spacing)) {
                    // Every cell in one place: drawing one is enough.
                    i0 = 0;
                    i1 = (b1 <= hi && lo <= b2) ? 0 : -1;
                    return;
                }
                double a = (lo - b2) / spacing, b = (hi - b1) / spacing;
                if (spacing < 0) std::swap(a, b);
                a = std::clamp(std::ceil(a), 0.0, double(count));
                b = std::clamp(std::floor(b), -1.0, double(count - 1));
                i0 = static_cast<int>(a);
                i1 = static_cast<int>(b);
            };
            if (BoxFinite(cell) && BoxFinite(win)) {
                range(win.x1, win.x2, dx, cell.x1, cell.x2, cols, c0, c1);
                range(win.y1, win.y2, dy, cell.y1, cell.y2, rows, r0, r1);
            }
        }
        // A damaged count must not keep the paint busy for minutes.
        std::int64_t budget = 1'000'000;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                if (--budget < 0) return;
                DrawCell(ins, *block, bb, inner, c, r);
            }
    }

    void DrawCell(const CAD_INSERT& ins, const CAD_BLOCK& block, const BlockBox& bb, const Frame& inner, int col,
                  int row) {
        Frame cell = inner;
        cell.m = inner.m * InsertTransform(ins, block, col, row);
        if (!IsFinite(cell.m)) return;
        if (bb.valid) {
            const Rect sb = MapBox(cell.m, bb.box.x1, bb.box.y1, bb.box.x2, bb.box.y2);
            if (!BoxFinite(sb) || !sb.Meets(cull)) return;
            if (sb.Width() < 1 && sb.Height() < 1) {
                Dot(Shown(inner.byBlockRgb), (sb.x1 + sb.x2) / 2, (sb.y1 + sb.y2) / 2);
                return;
            }
        }
        EnterBlock(&block);
        for (const auto& meta : block.listEntities)
            if (--blockVisits >= 0) DrawEntity(meta, cell);
        blockStack.pop_back();
    }

    void DrawDimension(const CAD_DIMENSION& dim, const Frame& f, std::uint32_t rgb, const std::string& layer) {
        const CAD_BLOCK* block = dim.pBlock ? dim.pBlock : (dim.strBlockName.empty() ? nullptr : d->FindBlock(dim.strBlockName));
        if (block && (f.depth + 1 > kMaxDepth || Entered(block))) return;
        if (block) {
            // The dimension's block holds its drawn parts in the dimension's own coordinates.
            const Frame inner{f.m, rgb, &layer, f.depth + 1};
            EnterBlock(block);
            for (const auto& meta : block->listEntities)
                if (--blockVisits >= 0) DrawEntity(meta, inner);
            blockStack.pop_back();
            return;
        }
        // No block: the measured points, a dimension line and the text.
        const std::uint32_t shown = Shown(rgb);
        pts.clear();
        double value = 0;
        double textAngle = 0;
        if (dim.iType == 0 || dim.iType == 1) {
            CadPoint dir{1, 0};
            if (dim.iType == 1) {
                const double len = std::hypot(dim.pt2.x - dim.pt1.x, dim.pt2.y - dim.pt1.y);
                if (len > 0) dir = {(dim.pt2.x - dim.pt1.x) / len, (dim.pt2.y - dim.pt1.y) / len};
            } else
                dir = {std::cos(dim.dbAngle * kPi / 180), std::sin(dim.dbAngle * kPi / 180)};
            const auto onLine = [&](CadPoint p) {
                const double t = (p.x - dim.ptDefinition.x) * dir.x + (p.y - dim.ptDefinition.y) * dir.y;
                return CadPoint{dim.ptDefinition.x + t * dir.x, dim.ptDefinition.y + t * dir.y};
            };
            const CadPoint a = onLine(dim.pt1), b = onLine(dim.pt2);
            pts.assign({dim.pt1, a, kBreak, dim.pt2, b, kBreak, a, b});
            value = std::hypot(b.x - a.x, b.y - a.y);
            textAngle = std::atan2(dir.y, dir.x) * 180 / kPi;
            if (textAngle > 90.0001 || textAngle < -89.9999) textAngle += 180;
        } else {
            pts.assign({dim.ptDefinition, dim.pt4});
            value = std::hypot(dim.pt4.x - dim.ptDefinition.x, dim.pt4.y - dim.ptDefinition.y);
        }
        {
            StrokeWriter w(Batch(shown, 1), clip);
            for (const CadPoint& p : pts) w.Add(std::isnan(p.x) ? p : f.m.Apply(p));
        }
        std::string text = dim.strText;
        char number[64];
        std::snprintf(number, sizeof number, "%.2f", std::isfinite(value) ? value : 0.0);
        std::string measured = number;
        while (!measured.empty() && measured.back() == '0') measured.pop_back();
        if (!measured.empty() && measured.back() == '.') measured.pop_back();
        if (text.empty()) text = measured;
        else if (const size_t at = text.find("<>"); at != std::string::npos) text.replace(at, 2, measured);
        CAD_TEXT& t = dimensionTexts.emplace_back();
        t.strText = std::move(text);
        t.dbHeight = d->dbDimTextHeight > 0 ? d->dbDimTextHeight : 2.5;
        t.ptInsert = t.ptAlign = dim.ptTextMid;
        t.iHJust = 1;
        t.iVJust = 2;
        t.dbAngle = textAngle;
        QueueText(&dim, &t, CAD_KIND_TEXT, f.m, shown);
    }

    // ---------------------------------------------------------------- side by side

    // The entities at `order` (positions in the entity array, ascending)
    // traversed in parts side by side and joined into this paint's batches
    // and texts; the parts keep their fills. False when the paint is small or
    // a part met what one traversal alone draws; nothing is joined then.
    bool DrawInParts(const CAD_META* first, const std::vector<size_t>& order, const Frame& top) {
        const size_t n = std::min<size_t>(platform::UsableProcessors(), kMaxParts);
        if (n < 2 || order.size() < kPartEntities) return false;
        while (parts.size() < n) parts.push_back(std::make_unique<RendererImpl>(true));
        platform::RunSideBySide(n, [&](size_t k) {
            RendererImpl& part = *parts[k];
            part.BeginPart(*this);
            for (size_t i = order.size() * k / n, end = order.size() * (k + 1) / n; i < end && !part.serialOnly; ++i)
                part.DrawShown(first[order[i]], top);
        });
        // One traversal stops drawing block contents after kBlockVisits in
        // all; the parts together must not have come near it.
        std::int64_t visits = 0;
        for (size_t k = 0; k < n; ++k) {
            if (parts[k]->serialOnly) return false;
            visits += kBlockVisits - parts[k]->blockVisits;
        }
        if (visits > kBlockVisits) return false;
        // The parts' batches are joined by reference, in part order.
        for (size_t k = 0; k < n; ++k) {
            RendererImpl& part = *parts[k];
            for (const size_t i : part.active) {
                StrokeBatch& from = part.batches[i];
                BatchOf(from.rgb, from.width, from.rectilinear).joined.push_back(&from);
            }
            textJobs.insert(textJobs.end(), part.textJobs.begin(), part.textJobs.end());
        }
        partsUsed = n;
        return true;
    }

    // The fills the parts kept, then the strokes. A large picture is made in
    // horizontal bands side by side, each band clipped to its rows and given
    // the same paths: cairo clips at whole rows, so every pixel comes out as
    // one pass over the whole picture paints it.
    void FillsAndStrokes() {
        if (!StrokeInBands()) {
            for (size_t k = 0; k < partsUsed; ++k)
                for (const FillJob& job : parts[k]->fills) Fill(cr, parts[k]->fillPoints, job);
            StrokeBatches(cr, nullptr, 0);
        }
        ClearBatches();
    }

    bool StrokeInBands() {
        const size_t n = std::min<size_t>(platform::UsableProcessors(), kMaxParts);
        if (n < 2) return false;
        size_t points = 0;
        for (const size_t i : active)
            for (const StrokeBatch* list : Sources(batches[i])) {
                if (list->runs.size() > std::numeric_limits<std::uint32_t>::max()) return false;  // spans number runs in 32 bits
                points += list->runs.size() + list->dots.size();
            }
        for (size_t k = 0; k < partsUsed; ++k) points += parts[k]->fillPoints.size();
        if (points < kBandPoints) return false;
        // Only a plain picture: an image target, unclipped and unshifted.
        cairo_surface_t* target = cairo_get_target(cr);
        if (cairo_get_group_target(cr) != target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
            return false;
        const cairo_format_t format = cairo_image_surface_get_format(target);
        if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return false;
        double ox = 0, oy = 0, sx = 1, sy = 1;
        cairo_surface_get_device_offset(target, &ox, &oy);
        cairo_surface_get_device_scale(target, &sx, &sy);
        if (ox != 0 || oy != 0 || sx != 1 || sy != 1) return false;
        const int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
        const int stride = cairo_image_surface_get_stride(target);
        // Runs are chosen by their pixels: the paint's own matrix is the identity.
        if (paintMatrix.xx != 1 || paintMatrix.yx != 0 || paintMatrix.xy != 0 || paintMatrix.yy != 1 ||
            paintMatrix.x0 != 0 || paintMatrix.y0 != 0)
            return false;
        if (h < int(n) || !WholeClip(cr, w, h)) return false;
        cairo_surface_flush(target);
        unsigned char* data = cairo_image_surface_get_data(target);
        if (!data) return false;
        const cairo_antialias_t antialias = cairo_get_antialias(cr);
        const double tolerance = cairo_get_tolerance(cr);
        const cairo_operator_t op = cairo_get_operator(cr);
        // Opaque colour over whole pixels is the colour itself.
        const bool direct = op == CAIRO_OPERATOR_OVER || op == CAIRO_OPERATOR_SOURCE;
        while (parts.size() < n) parts.push_back(std::make_unique<RendererImpl>(true));
        // Each band takes the runs near its rows: their rows found once. A
        // snapped batch's pieces are mostly written directly, so its few
        // others are looked at where they are stroked.
        for (const size_t i : active) {
            StrokeBatch& b = batches[i];
            const bool find = !(direct && Snapped(b));
            const auto spans = [&](StrokeBatch& list) {
                list.spans.clear();
                if (find) Spans(list.runs, 0, list.runs.size(), list.spans);
            };
            if (b.joined.empty()) spans(b);
            for (StrokeBatch* list : b.joined) spans(*list);
        }
        // Band k paints rows [y0, y1) of the picture in a picture of its own
        // holding rows [ya, yb), placed there by its device offset.
        const auto rowsOf = [&](size_t k) {
            const int y0 = static_cast<int>(h * k / n), y1 = static_cast<int>(h * (k + 1) / n);
            return std::array<int, 4>{y0, y1, std::max(0, y0 - kBandMargin), std::min(h, y1 + kBandMargin)};
        };
        for (size_t k = 0; k < n; ++k) {
            const auto [y0, y1, ya, yb] = rowsOf(k);
            cairo_surface_t*& band = parts[k]->band;
            if (band && (cairo_image_surface_get_format(band) != format || cairo_image_surface_get_width(band) != w ||
                         cairo_image_surface_get_height(band) != yb - ya)) {
                cairo_surface_destroy(band);
                band = nullptr;
            }
            if (!band) band = NewPicture(format, w, yb - ya);
            if (cairo_surface_status(band) != CAIRO_STATUS_SUCCESS) return false;
            cairo_surface_set_device_offset(band, 0, -ya);
        }
        platform::RunSideBySide(n, [&](size_t k) {
            // The band's rows are painted in a picture of the band's own, the
            // paths clipped a few rows beyond them: a row where cairo's clip
            // begins or ends may come out a shade apart from the same row
            // painted whole.
            const auto [y0, y1, ya, yb] = rowsOf(k);
            cairo_surface_t* band = parts[k]->band;
            cairo_surface_flush(band);
            unsigned char* own = cairo_image_surface_get_data(band);
            const int ownStride = cairo_image_surface_get_stride(band);
            const size_t rowBytes = static_cast<size_t>(w) * 4;
            const auto ownRow = [&, ya = ya](int y) { return own + static_cast<size_t>(y - ya) * ownStride; };
            for (int y = y0; y < y1; ++y) std::memcpy(ownRow(y), data + static_cast<size_t>(y) * stride, rowBytes);
            cairo_surface_mark_dirty(band);
            cairo_t* c = cairo_create(band);
            cairo_rectangle(c, 0, ya, w, yb - ya);
            cairo_clip(c);
            cairo_set_matrix(c, &paintMatrix);
            cairo_set_antialias(c, antialias);
            cairo_set_tolerance(c, tolerance);
            cairo_set_operator(c, op);
            const Rows rows{double(ya), double(yb)};
            for (size_t p = 0; p < partsUsed; ++p) {
                const std::vector<CadPoint>& points = parts[p]->fillPoints;
                for (const FillJob& job : parts[p]->fills) {
                    double top = std::numeric_limits<double>::infinity(), bottom = -top;
                    for (size_t i = job.from; i < job.to; ++i)
                        if (!std::isnan(points[i].x)) {
                            top = std::min(top, points[i].y);
                            bottom = std::max(bottom, points[i].y);
                        }
                    if (rows.Near(top, bottom, 1)) Fill(c, points, job);
                }
            }
            const Pixels pixels{own, ownStride, w, y0, y1, ya};
            StrokeBatches(c, nullptr, 0, &rows, direct ? &pixels : nullptr);
            cairo_destroy(c);
            cairo_surface_flush(band);
            for (int y = y0; y < y1; ++y) std::memcpy(data + static_cast<size_t>(y) * stride, ownRow(y), rowBytes);
        });
        cairo_surface_mark_dirty(target);
        return true;
    }

    // Whether c's clip is the whole w × h surface.
    static bool WholeClip(cairo_t* c, int w, int h) {
        cairo_save(c);
        cairo_identity_matrix(c);
        cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(c);
        cairo_restore(c);
        const bool whole = list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles == 1 &&
                           list->rectangles[0].x <= 0 && list->rectangles[0].y <= 0 &&
                           list->rectangles[0].x + list->rectangles[0].width >= w &&
                           list->rectangles[0].y + list->rectangles[0].height >= h;
        cairo_rectangle_list_destroy(list);
        return whole;
    }

    // ---------------------------------------------------------------- texts

    TextLook LookOfEntity(const CAD_ENTITY* e, int kind) const {
        return kind == CAD_KIND_MTEXT ? LookOf(static_cast<const CAD_MTEXT&>(*e), lineHeight)
                                      : LookOf(static_cast<const CAD_TEXT&>(*e));
    }

    TextEntry& Layout(const void* key, const CAD_ENTITY* e, int kind) {
        const std::lock_guard lock(Helpers().mutex);
        TextEntry& entry = texts[key];
        const TextLook look = LookOfEntity(e, kind);
        entry.frame = frameNo;
        TextLook held = look;
        held.text = entry.text;
        if (entry.layout && held == look) return entry;
        if (entry.layout) g_object_unref(entry.layout);
        entry.text.assign(look.text);
        entry.look = look;
        entry.look.text = entry.text;
        entry.layout = MakeLayout(textContext.get(), entry.look);
        entry.metrics = MeasureLayout(entry.layout);
        return entry;
    }

    bool FrameOf(const CAD_ENTITY* e, int kind, const TextMetrics& tm, double wrap, Affine2& frame) const {
        return kind == CAD_KIND_MTEXT ? TextFrame(static_cast<const CAD_MTEXT&>(*e), tm, wrap, frame)
                                      : TextFrame(static_cast<const CAD_TEXT&>(*e), tm, frame);
    }

    // A text is drawn after the strokes; one too small to read becomes a
    // stroke through its middle, laid out by a guess when it has no layout yet.
    void QueueText(const void* key, const CAD_ENTITY* e, int kind, const Affine2& m, std::uint32_t rgb) {
        const double height = kind == CAD_KIND_MTEXT ? static_cast<const CAD_MTEXT&>(*e).dbHeight
                                                     : static_cast<const CAD_TEXT&>(*e).dbHeight;
        const std::string& s = kind == CAD_KIND_MTEXT ? static_cast<const CAD_MTEXT&>(*e).strText
                                                      : static_cast<const CAD_TEXT&>(*e).strText;
        if (!(height > 0) || !std::isfinite(height) || s.empty()) return;
        const double px = height * m.ScaleFactor();
        if (!std::isfinite(px)) return;
        if (px >= kGreekPx && !outline) {
            textJobs.push_back({key, e, kind, m, rgb});
            return;
        }
        TextMetrics tm;
        double wrap = -1;
        const auto it = home->texts.find(key);
        if (it != home->texts.end() && it->second.layout) {
            tm = it->second.metrics;
            wrap = it->second.look.wrap;
        } else {
            tm = EstimateMetrics(s);
            if (kind == CAD_KIND_MTEXT) wrap = LookOf(static_cast<const CAD_MTEXT&>(*e), home->lineHeight).wrap;
        }
        if (outline) {
            // Picked: the text's box.
            if (px >= kGreekPx) {
                const TextEntry& entry = Layout(key, e, kind);
                tm = entry.metrics;
                wrap = entry.look.wrap;
            }
            Affine2 frame;
            if (!FrameOf(e, kind, tm, wrap, frame)) return;
            CadPoint c[4];
            FrameCorners(frame, tm, c);
            StrokeWriter w(Batch(rgb, 1), clip);
            for (int i = 0; i <= 4; ++i) w.Add(m.Apply(c[i % 4]));
            return;
        }
        Affine2 frame;
        if (!FrameOf(e, kind, tm, wrap, frame)) return;
        const double mid = kind == CAD_KIND_MTEXT ? tm.ly + tm.lh / 2 : tm.baseline - kCapUnits / 2;
        StrokeWriter w(Batch(rgb, 1), clip);
        w.Add(m.Apply(frame.Apply(tm.lx, mid)));
        w.Add(m.Apply(frame.Apply(tm.lx + tm.lw, mid)));
    }

    // The texts not yet laid out (or laid out for another look) of a large
    // paint, laid out side by side in the helper contexts; the caller holds
    // the helpers' mutex.
    void LayOutSideBySide() {
        const size_t n = std::min<size_t>(platform::UsableProcessors(), kMaxParts);
        if (n < 2 || textJobs.size() < kPartTexts) return;
        std::vector<TextEntry*> pending;
        for (const TextJob& job : textJobs) {
            TextEntry& entry = texts[job.key];
            const TextLook look = LookOfEntity(job.text, job.kind);
            TextLook held = look;
            held.text = entry.text;
            if ((entry.layout && held == look) || entry.pending) continue;
            if (entry.layout) g_object_unref(entry.layout);
            entry.layout = nullptr;
            entry.text.assign(look.text);
            entry.look = look;
            entry.look.text = entry.text;
            entry.pending = true;
            pending.push_back(&entry);
        }
        if (pending.size() < kPartTexts) {
            for (TextEntry* entry : pending) entry->pending = false;
            return;  // laid out one by one as they are drawn
        }
        TextHelpers& helpers = Helpers();
        while (helpers.contexts.size() < n) {
            PangoFontMap* fontMap = pango_cairo_font_map_new();
            helpers.contexts.push_back(MakeTextContext(fontMap));
            g_object_unref(fontMap);  // the context keeps it
        }
        platform::RunSideBySide(n, [&](size_t k) {
            PangoContext* ctx = helpers.contexts[k].get();
            for (size_t i = pending.size() * k / n, end = pending.size() * (k + 1) / n; i < end; ++i) {
                pending[i]->layout = MakeLayout(ctx, pending[i]->look);
                pending[i]->metrics = MeasureLayout(pending[i]->layout);
            }
        });
        for (TextEntry* entry : pending) entry->pending = false;
    }

    void DrawTexts() {
        const std::lock_guard lock(Helpers().mutex);
        LayOutSideBySide();
        for (const TextJob& job : textJobs) {
            TextEntry& entry = Layout(job.key, job.text, job.kind);
            Affine2 frame;
            if (!FrameOf(job.text, job.kind, entry.metrics, entry.look.wrap, frame)) continue;
            const Affine2 m = job.m * frame;
            if (!Usable(m)) continue;
            // Cull by the laid-out box.
            CadPoint c[4];
            FrameCorners(m, entry.metrics, c);
            Rect box{c[0].x, c[0].y, c[0].x, c[0].y};
            for (int i = 1; i < 4; ++i) {
                box.x1 = std::min(box.x1, c[i].x);
                box.y1 = std::min(box.y1, c[i].y);
                box.x2 = std::max(box.x2, c[i].x);
                box.y2 = std::max(box.y2, c[i].y);
            }
            if (!BoxFinite(box) || !box.Meets(cull)) continue;
            if (m.ScaleFactor() * kCapUnits > kPathTextPx) {
                FillTextOutline(entry.layout, m, job.rgb);
                continue;
            }
            cairo_save(cr);
            SetRgb(cr, job.rgb);
            ToScreen(ToCairo(m));
            cairo_move_to(cr, 0, 0);
            pango_cairo_show_layout(cr, entry.layout);
            cairo_restore(cr);
        }
        textJobs.clear();
    }

    // A huge text: its glyph outlines taken through the transform by hand
    // and clipped like any other fill, so no coordinate leaves cairo's range.
    void FillTextOutline(PangoLayout* layout, const Affine2& m, std::uint32_t rgb) {
        if (!scratch) {
            scratchSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
            scratch = cairo_create(scratchSurface);
        }
        const double tol = Tolerance(m);
        cairo_set_tolerance(scratch, std::max(tol, 1.0 / 256));
        cairo_new_path(scratch);
        pango_cairo_layout_path(scratch, layout);
        cairo_path_t* path = cairo_copy_path_flat(scratch);
        cairo_new_path(scratch);
        if (!path) return;
        if (path->status == CAIRO_STATUS_SUCCESS) {
            pts.clear();
            for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
                const cairo_path_data_t& h = path->data[i];
                switch (h.header.type) {
                case CAIRO_PATH_MOVE_TO:
                    pts.push_back(kBreak);
                    pts.push_back({path->data[i + 1].point.x, path->data[i + 1].point.y});
                    break;
                case CAIRO_PATH_LINE_TO:
                    pts.push_back({path->data[i + 1].point.x, path->data[i + 1].point.y});
                    break;
                default:
                    break;
                }
            }
            FillRings(pts, m, CAIRO_FILL_RULE_WINDING, rgb, 1);
        }
        cairo_path_destroy(path);
    }

    // ---------------------------------------------------------------- pictures

    cairo_surface_t* PictureSurface(const std::string& path) {
        auto it = pictures.find(path);
        if (it != pictures.end()) return it->second.surface;
        cairo_surface_t* surface = path.empty() ? nullptr : DecodePicture(path);
        pictures.emplace(path, Picture{surface});
        return surface;
    }

    void DrawPicture(const CAD_PICTURE& p, const Affine2& m) {
        if (recording) {
            // Decoded and painted in place: the paint is made again on one thread.
            serialOnly = true;
            return;
        }
        const std::string& name = p.strFileName.empty() ? d->m_strPicture : p.strFileName;
        cairo_surface_t* surface = PictureSurface(PicturePath(pictureFolder, name));
        const double W = p.iWidth, H = p.iHeight;
        if (!(W > 0) || !(H > 0)) return;
        if (!surface || outline) {
            // Not decodable (or picked): its frame.
            pts.assign({{0, 0}, {W, 0}, {W, H}, {0, H}, {0, 0}});
            StrokeLocal(pts, m, Shown(0x808080));
            return;
        }
        const int iw = cairo_image_surface_get_width(surface), ih = cairo_image_surface_get_height(surface);
        // Picture pixels (y down) → drawing units (lower left corner at the origin).
        const Affine2 px = m * Affine2::Translate(0, H) * Affine2::Scale(W / iw, -H / ih);
        if (!Usable(px)) return;
        const Rect vis = MapBox(px.Inverse(), cull.x1, cull.y1, cull.x2, cull.y2);
        if (!BoxFinite(vis)) return;
        const int i0 = static_cast<int>(std::clamp(std::floor(vis.x1), 0.0, double(iw)));
        const int i1 = static_cast<int>(std::clamp(std::ceil(vis.x2), 0.0, double(iw)));
        const int j0 = static_cast<int>(std::clamp(std::floor(vis.y1), 0.0, double(ih)));
        const int j1 = static_cast<int>(std::clamp(std::ceil(vis.y2), 0.0, double(ih)));
        if (i1 <= i0 || j1 <= j0) return;
        const double pixel = MaxStretch(px);
        pts.assign({{double(i0), double(j0)}, {double(i1), double(j0)}, {double(i1), double(j1)}, {double(i0), double(j1)}});
        if (pixel > 256 || pixel * std::max(iw, ih) < 2) {
            // Far in (a pixel covers much of the window) or far out (the whole
            // picture is a dot or two): pixel rectangles, or the mean colour.
            if (pixel > 256 && std::int64_t(i1 - i0) * (j1 - j0) <= 4096) {
                cairo_surface_flush(surface);
                const unsigned char* data = cairo_image_surface_get_data(surface);
                const int stride = cairo_image_surface_get_stride(surface);
                for (int j = j0; j < j1; ++j)
                    for (int i = i0; i < i1; ++i) {
                        const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(data + size_t(j) * stride)[i];
                        const std::uint32_t a = v >> 24;
                        const auto un = [a](std::uint32_t c) { return a ? std::min<std::uint32_t>(255, c * 255 / a) : 0; };
                        const std::uint32_t rgb = un((v >> 16) & 0xFF) << 16 | un((v >> 8) & 0xFF) << 8 | un(v & 0xFF);
                        pts.assign({{double(i), double(j)}, {double(i + 1), double(j)}, {double(i + 1), double(j + 1)}, {double(i), double(j + 1)}});
                        FillRings(pts, px, CAIRO_FILL_RULE_WINDING, Shown(rgb), a / 255.0);
                    }
            } else
                FillRings(pts, px, CAIRO_FILL_RULE_WINDING, Shown(0x808080), 1);
            return;
        }
        cairo_surface_t* part = cairo_surface_create_for_rectangle(surface, i0, j0, i1 - i0, j1 - j0);
        const Affine2 pm = px * Affine2::Translate(i0, j0);
        if (Usable(pm) && cairo_surface_status(part) == CAIRO_STATUS_SUCCESS) {
            cairo_save(cr);
            ToScreen(ToCairo(pm));
            cairo_rectangle(cr, 0, 0, i1 - i0, j1 - j0);
            cairo_set_source_surface(cr, part, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), pixel >= 2 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
            cairo_fill_preserve(cr);
            if (grey) {
                // The picture's lightness in the base colour.
                SetRgb(cr, baseRgb);
                cairo_set_operator(cr, CAIRO_OPERATOR_HSL_COLOR);
                cairo_fill_preserve(cr);
            }
            cairo_new_path(cr);
            cairo_restore(cr);
        }
        cairo_surface_destroy(part);
    }

    // ---------------------------------------------------------------- elements

    TextEntry& Label(const std::string& text) {
        if (labels.size() > 16384) {
            for (auto& [key, entry] : labels)
                if (entry.layout) g_object_unref(entry.layout);
            labels.clear();
        }
        TextEntry& entry = labels[text];
        if (!entry.layout) {
            entry.text = text;
            entry.look = {entry.text, -1, PANGO_ALIGN_LEFT, 0};
            entry.layout = MakeLayout(textContext.get(), entry.look);
            entry.metrics = MeasureLayout(entry.layout);
        }
        return entry;
    }

    // A label `px` high on the screen; anchor 0 left on the baseline, 1
    // centred above the point.
    void DrawLabel(const std::string& text, double sx, double sy, double px, std::uint32_t rgb, int anchor) {
        if (text.empty() || !(px >= 3) || !std::isfinite(px) || !std::isfinite(sx) || !std::isfinite(sy)) return;
        px = std::min(px, 512.0);
        if (sx < clip.x1 - 100 * px || sx > clip.x2 + 100 * px || sy < clip.y1 - 4 * px || sy > clip.y2 + 4 * px) return;
        const TextEntry& entry = Label(text);
        const double k = px / kCapUnits;
        const TextMetrics& tm = entry.metrics;
        const double ax = anchor == 1 ? tm.lx + tm.lw / 2 : tm.lx;
        const double ay = anchor == 1 ? tm.ly + tm.lh : tm.baseline;
        const double gap = anchor == 1 ? 2 : 0;
        cairo_save(cr);
        cairo_translate(cr, sx - ax * k, sy - gap - ay * k);
        cairo_scale(cr, k, k);
        SetRgb(cr, rgb);
        cairo_move_to(cr, 0, 0);
        pango_cairo_show_layout(cr, entry.layout);
        cairo_restore(cr);
    }

    // The element's strokes as runs in screen pixels (pts), its grips
    // (elementGrips) and its outline in drawing units (elementLocal);
    // `filled` for an area whose outline is filled as well. False when the
    // element has no place on the screen.
    bool TraceElement(const CCeliangLine& el, const Affine2& m, double mark, bool& filled) {
        const CadPoint b{el.dbBx, el.dbBy}, e{el.dbEx, el.dbEy};
        std::vector<CadPoint>& runs = pts;
        runs.clear();
        std::vector<CadPoint>& grips = elementGrips;
        grips.clear();
        const auto world = [&](const std::vector<CadPoint>& local) {
            StrokeWriter w(runs, clip);
            for (const CadPoint& p : local) w.Add(m.Apply(p));
        };
        const auto screenCircle = [&](CadPoint c, double radius) {
            std::vector<CadPoint>& circle = elementCircle;
            circle.clear();
            AppendCircle(circle, c, radius, kFlattenPx);
            StrokeWriter w(runs, clip);
            for (const CadPoint& p : circle) w.Add(p);
        };
        CadPoint labelAt{el.dbPosX, el.dbPosY};
        std::vector<CadPoint>& local = elementLocal;
        local.clear();
        switch (el.iFlag) {
        case element_kind::kArc: {
            // An arc from the begin point: centre = B − r(cos a0, sin a0), sweeping dbAngle.
            const double a0 = el.dbBeginAngle, sweep = el.dbAngle, r = el.dbRadii;
            if (!std::isfinite(a0) || !std::isfinite(sweep) || !std::isfinite(r)) return false;
            const CadPoint c{b.x - r * std::cos(a0 * kPi / 180), b.y - r * std::sin(a0 * kPi / 180)};
            if (std::fabs(sweep) >= 360) AppendCircle(local, c, r, Tolerance(m));
            else if (sweep >= 0) AppendArc(local, c, r, a0, a0 + sweep, Tolerance(m));
            else AppendArc(local, c, r, a0 + sweep, a0, Tolerance(m));
            world(local);
            grips.push_back(m.Apply(b));
            const double a1 = (a0 + sweep) * kPi / 180;
            grips.push_back(m.Apply(c.x + r * std::cos(a1), c.y + r * std::sin(a1)));
            break;
        }
        case element_kind::kRiser:
        case element_kind::kTrayRiser: {
            // A riser: a circle with a dot (a tray riser: a square with a dot).
            const CadPoint s = PixelCentre(m.Apply(b));
            if (!IsFinite(s)) return false;
            const double r = mark / 2;
            if (el.iFlag == element_kind::kRiser) screenCircle(s, r);
            else {
                StrokeWriter w(runs, clip);
                for (const CadPoint& p : {CadPoint{s.x - r, s.y - r}, CadPoint{s.x + r, s.y - r}, CadPoint{s.x + r, s.y + r},
                                          CadPoint{s.x - r, s.y + r}, CadPoint{s.x - r, s.y - r}})
                    w.Add(p);
            }
            grips.push_back(s);
            break;
        }
        case element_kind::kCount: {
            // A count mark: a circle with a cross.
            const CadPoint s = PixelCentre(m.Apply(b));
            if (!IsFinite(s)) return false;
            const double r = mark / 2;
            screenCircle(s, r);
            StrokeWriter w(runs, clip);
            w.Add({s.x - r, s.y});
            w.Add({s.x + r, s.y});
            w.End();
            w.Add({s.x, s.y - r});
            w.Add({s.x, s.y + r});
            grips.push_back(s);
            break;
        }
        case element_kind::kDescription:
            grips.push_back(m.Apply(labelAt));
            break;
        case element_kind::kArea: {
            for (const auto& p : el.listPoints) local.push_back({p.x, p.y});
            if (local.size() >= 2) local.push_back(local.front());
            world(local);
            for (const auto& p : el.listPoints) grips.push_back(m.Apply(p.x, p.y));
            filled = local.size() >= 4;
            break;
        }
        default: {
            // A line or tray, with its extensions when it has them.
            local = {b, e};
            world(local);
            StrokeWriter w(runs, clip);
            if (el.iPointFlag & 1) {
                w.Add(m.Apply(el.dbBBx, el.dbBBy));
                w.Add(m.Apply(b));
                w.End();
            }
            if (el.iPointFlag & 2) {
                w.Add(m.Apply(e));
                w.Add(m.Apply(el.dbBEx, el.dbBEy));
            }
            grips.push_back(m.Apply(b));
            grips.push_back(m.Apply(e));
            break;
        }
        }
        return true;
    }

    // A description's own text, or the label of another element when the
    // style shows labels; `sizePx` gives a size's screen pixels.
    template <class SizePx>
    void LabelElement(const CCeliangLine& el, const Affine2& m, const ElementStyle& style, std::uint32_t rgb,
                      const SizePx& sizePx) {
        const CadPoint b{el.dbBx, el.dbBy}, e{el.dbEx, el.dbEy};
        const CadPoint labelAt{el.dbPosX, el.dbPosY};
        if (el.iFlag == element_kind::kDescription) {
            const double px = sizePx(style.descriptionSize, 14);
            const CadPoint s = m.Apply(labelAt);
            DrawLabel(el.strBeizhu, s.x, s.y, px, rgb, 0);
        } else if (style.labels) {
            std::string label;
            const auto add = [&label](const std::string& part) {
                if (part.empty()) return;
                if (!label.empty()) label += ' ';
                label += part;
            };
            if (el.iFlag == element_kind::kRiser || el.iFlag == element_kind::kTrayRiser)
                add(el.strW.empty() ? el.strX : el.strW);
            else {
                add(el.strL);
                add(el.strS);
                add(el.strX);
            }
            if (!label.empty()) {
                CadPoint at = labelAt;
                if (at.x == 0 && at.y == 0) {
                    if (el.iFlag == element_kind::kArea && !el.listPoints.empty()) {
                        at = {0, 0};
                        for (const auto& p : el.listPoints) at = {at.x + p.x, at.y + p.y};
                        at = {at.x / el.listPoints.size(), at.y / el.listPoints.size()};
                    } else if (el.iFlag == element_kind::kRiser || el.iFlag == element_kind::kCount ||
                               el.iFlag == element_kind::kTrayRiser)
                        at = b;
                    else
                        at = {(b.x + e.x) / 2, (b.y + e.y) / 2};
                }
                const CadPoint s = m.Apply(at);
                DrawLabel(label, s.x, s.y, sizePx(style.textSize, 12), rgb, 1);
            }
        }
    }

    // The grips of a selected element.
    void DrawGrips(const std::vector<CadPoint>& grips) {
        cairo_set_line_width(cr, 1);
        for (const CadPoint& g : grips) {
            if (!IsFinite(g) || !cull.Contains(g.x, g.y)) continue;
            cairo_new_path(cr);
            cairo_rectangle(cr, std::round(g.x) - 3.5, std::round(g.y) - 3.5, 7, 7);
            SetRgb(cr, kGripRgb);
            cairo_fill_preserve(cr);
            SetRgb(cr, 0xFFFFFF);
            cairo_stroke(cr);
        }
    }

    void DrawElement(const CCeliangLine& el, const ViewTransform& view, const ElementStyle& style, ElementRole role) {
        if (!el.m_bShown) return;
        const Affine2 m = ViewAffine(view);
        if (!IsFinite(m)) return;
        const auto channel = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
        const std::uint32_t rgb = channel(el.color.red) << 16 | channel(el.color.green) << 8 | channel(el.color.blue);
        double width = std::clamp(std::isfinite(style.lineWidth) ? style.lineWidth : 1.0, 1.0, 32.0);
        if (el.iFlag == element_kind::kTray) width *= 3;
        if (role == ElementRole::Current) width += 2;
        const double zoom = view.m_dZoom;
        const auto sizePx = [&](double units, double fallback) {
            const double px = units > 0 ? units * zoom : fallback;
            return std::isfinite(px) ? px : fallback;
        };
        const double mark = std::clamp(sizePx(style.markSize, 12), 3.0, 4096.0);
        const CadPoint b{el.dbBx, el.dbBy};

        // The element's strokes as runs in screen pixels; fills separately.
        bool filled = false;
        if (!TraceElement(el, m, mark, filled)) return;
        const std::vector<CadPoint>& runs = pts;
        const std::vector<CadPoint>& local = elementLocal;

        cairo_save(cr);
        ToScreen();
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        if (filled) {
            // The area: a translucent fill under its outline.
            FillRings(local, m, CAIRO_FILL_RULE_EVEN_ODD, rgb, 0.25);
        }
        if (el.m_bHighlight && !runs.empty()) {
            cairo_new_path(cr);
            AppendRuns(cr, runs);
            SetRgb(cr, kHighlightRgb, 0.45);
            cairo_set_line_width(cr, width + 6);
            cairo_stroke(cr);
        }
        if (!runs.empty()) {
            cairo_new_path(cr);
            AppendRuns(cr, runs);
            SetRgb(cr, rgb);
            cairo_set_line_width(cr, width);
            if (el.iDelFlag == 1) {
                const double dash[2] = {6 + width, 4 + width};
                cairo_set_dash(cr, dash, 2, 0);
            }
            cairo_stroke(cr);
            cairo_set_dash(cr, nullptr, 0, 0);
        }
        if (el.iFlag == element_kind::kRiser || el.iFlag == element_kind::kTrayRiser) {
            const CadPoint s = PixelCentre(m.Apply(b));
            if (clip.Contains(s.x, s.y)) {
                cairo_new_path(cr);
                cairo_arc(cr, s.x, s.y, std::max(1.5, mark / 8), 0, 2 * kPi);
                SetRgb(cr, rgb);
                cairo_fill(cr);
            }
        }

        // Texts: a description's own, the others' labels.
        LabelElement(el, m, style, rgb, sizePx);

        if (el.m_bSelected) DrawGrips(elementGrips);
        cairo_restore(cr);
    }
};

}  // namespace cadrender

struct CadRenderer::Impl : cadrender::RendererImpl {};

CadRenderer::CadRenderer() : m_impl(std::make_unique<Impl>()) {}
CadRenderer::~CadRenderer() = default;

void CadRenderer::DrawBase(cairo_t* cr, const DissectCadFile& d, const ViewTransform& view, const BaseStyle& style,
                           const BaseEntityIndex* index) {
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return;
    Impl& im = *m_impl;
    cairo_save(cr);
    cairo_set_antialias(cr, style.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cadrender::SetRgb(cr, style.background & 0xFFFFFF);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

    const Affine2 m = cadrender::ViewAffine(view);
    if (cadrender::IsFinite(m) && view.m_dZoom > 0) {
        im.BeginPaint(cr, view);
        im.d = &d;
        im.grey = style.grey != 0;
        im.baseRgb = style.baseRgb & 0xFFFFFF;
        im.pictureFolder = style.pictureFolder;
        const std::uint32_t bg = style.background;
        const double luma = 0.299 * ((bg >> 16) & 0xFF) + 0.587 * ((bg >> 8) & 0xFF) + 0.114 * (bg & 0xFF);
        im.lightBackground = luma > 128;

        const Impl::Frame top{m, 0xFFFFFF, nullptr, 0};
        // Marked by position: the entity array's order is the drawing order.
        const CAD_META* first = d.m_arrEntities.data();
        const size_t count = d.m_arrEntities.size();
        im.order.clear();
        if (index) {
            const CadPoint a = view.ScreenToWorld(im.cull.x1, im.cull.y2), b = view.ScreenToWorld(im.cull.x2, im.cull.y1);
            im.found.assign(count, 0);
            index->Query({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)},
                         [&](CAD_META& meta) {
                             const std::less<const CAD_META*> before;
                             if (!before(&meta, first) && before(&meta, first + count)) im.found[&meta - first] = 1;
                         });
            for (size_t i = 0; i < count; ++i)
                if (im.found[i]) im.order.push_back(i);
        } else {
            for (size_t i = 0; i < count; ++i) im.order.push_back(i);
        }
        if (!im.DrawInParts(first, im.order, top))
            for (const size_t i : im.order) im.DrawShown(first[i], top);
        im.SnapHairlines();
        im.FillsAndStrokes();
        im.DrawTexts();

        im.TrimTextCache();
        im.d = nullptr;
    }
    cairo_restore(cr);
}

void CadRenderer::DrawPicked(cairo_t* cr, const DissectCadFile& d, const std::vector<CAD_META*>& picked,
                             const ViewTransform& view) {
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS || picked.empty()) return;
    Impl& im = *m_impl;
    const Affine2 m = cadrender::ViewAffine(view);
    if (!cadrender::IsFinite(m)) return;
    cairo_save(cr);
    im.BeginPaint(cr, view);
    im.d = &d;
    im.outline = true;
    im.forcedRgb = cadrender::kPickedRgb;
    const Impl::Frame top{m, 0xFFFFFF, nullptr, 0};
    for (const CAD_META* meta : picked)
        if (meta && meta->pEntity) im.DrawEntity(*meta, top);
    // Outlines are at least 2 px wide; the batches keep their own widths
    // for the paints after.
    std::vector<std::pair<size_t, double>> widths;
    for (const size_t i : im.active) {
        widths.emplace_back(i, im.batches[i].width);
        im.batches[i].width = std::max(im.batches[i].width, 2.0);
    }
    const double dash[2] = {6, 4};
    im.FlushStrokes(dash, 2);
    for (const auto& [i, width] : widths)
        if (i < im.batches.size()) im.batches[i].width = width;
    im.d = nullptr;
    im.outline = false;
    im.forcedRgb = -1;
    cairo_restore(cr);
}

void CadRenderer::DrawElement(cairo_t* cr, const CCeliangLine& element, const ViewTransform& view,
                              const ElementStyle& style, ElementRole role) {
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return;
    Impl& im = *m_impl;
    im.Target(cr);
    const double w = view.m_iWidth, h = view.m_iHeight;
    const double margin = cadrender::kClipMargin;
    im.clip = {-margin, -margin, w + margin, h + margin};
    im.cull = {-1, -1, w + 1, h + 1};
    im.DrawElement(element, view, style, role);
}

void CadRenderer::DrawElements(cairo_t* cr, const std::map<int, CCeliangLine*>& elements, const ViewTransform& view,
                               const ElementStyle& style, ElementRole role) {
    for (const auto& [number, element] : elements)
        if (element) DrawElement(cr, *element, view, style, role);
}

void CadRenderer::ClearCaches() { m_impl->ClearCaches(); }

cairo_surface_t* NewPicture(cairo_format_t format, int w, int h) {
    const int stride = cairo_format_stride_for_width(format, w);
    if (w <= 0 || h <= 0 || stride <= 0) return cairo_image_surface_create(format, w, h);
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(h);
    // A small one gains nothing: the heap's, as cairo makes it.
    if (bytes < platform::kHugePageBytes) return cairo_image_surface_create(format, w, h);
    void* memory = platform::MapHuge(bytes);
    if (!memory) return cairo_image_surface_create(format, w, h);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(memory), format, w, h, stride);
    static cairo_user_data_key_t key;
    struct Mapped {
        void* memory;
        size_t bytes;
    };
    auto* mapped = new Mapped{memory, bytes};
    const auto unmap = [](void* p) {
        auto* m = static_cast<Mapped*>(p);
        platform::UnmapHuge(m->memory, m->bytes);
        delete m;
    };
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &key, mapped, unmap) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        unmap(mapped);
        return cairo_image_surface_create(format, w, h);
    }
    return surface;
}

void DrawSnapMarker(cairo_t* cr, double sx, double sy, unsigned snapKind) {
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS || !std::isfinite(sx) || !std::isfinite(sy)) return;
    if (std::fabs(sx) > 1e6 || std::fabs(sy) > 1e6) return;
    // The lowest kind asked for names the glyph.
    const unsigned kind = snapKind & (~snapKind + 1);
    if (kind == 0) return;
    constexpr double r = 6;
    // Drawn in the matrix in force: the window's own pixels.
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cadrender::SetRgb(cr, cadrender::kSnapRgb);
    switch (kind) {
    case SNAP_END:
        cairo_rectangle(cr, sx - r, sy - r, 2 * r, 2 * r);
        break;
    case SNAP_MID:
        cairo_move_to(cr, sx, sy - r);
        cairo_line_to(cr, sx + r, sy + r * 0.8);
        cairo_line_to(cr, sx - r, sy + r * 0.8);
        cairo_close_path(cr);
        break;
    case SNAP_INTERSECTION:
        cairo_move_to(cr, sx - r, sy - r);
        cairo_line_to(cr, sx + r, sy + r);
        cairo_move_to(cr, sx + r, sy - r);
        cairo_line_to(cr, sx - r, sy + r);
        break;
    case SNAP_PERPENDICULAR:
        cairo_move_to(cr, sx - r, sy - r);
        cairo_line_to(cr, sx - r, sy + r);
        cairo_line_to(cr, sx + r, sy + r);
        cairo_move_to(cr, sx - r, sy);
        cairo_line_to(cr, sx, sy);
        cairo_line_to(cr, sx, sy + r);
        break;
    case SNAP_CENTER:
        cairo_arc(cr, sx, sy, r, 0, 2 * cadrender::kPi);
        break;
    case SNAP_QUADRANT:
        cairo_move_to(cr, sx, sy - r);
        cairo_line_to(cr, sx + r, sy);
        cairo_line_to(cr, sx, sy + r);
        cairo_line_to(cr, sx - r, sy);
        cairo_close_path(cr);
        break;
    case SNAP_INSERT:
        cairo_rectangle(cr, sx - r, sy - r, 2 * r, 2 * r);
        cairo_move_to(cr, sx - r / 2, sy);
        cairo_line_to(cr, sx + r / 2, sy);
        cairo_move_to(cr, sx, sy - r / 2);
        cairo_line_to(cr, sx, sy + r / 2);
        break;
    case SNAP_NEAREST:
        cairo_move_to(cr, sx - r, sy - r);
        cairo_line_to(cr, sx + r, sy - r);
        cairo_line_to(cr, sx - r, sy + r);
        cairo_line_to(cr, sx + r, sy + r);
        cairo_close_path(cr);
        break;
    default:
        break;
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace ordaline
