/*
 * Measures drawings, keeps their lookup tables and loads a file into them. A load empties the
 * model, picks a reader from the extension and first bytes, and leaves the model empty again if
 * that reader throws. Block references hold raw pointers that a linking pass fills from the block
 * table, and the extent pass follows those pointers, so linking has to come first. The identifier
 * index likewise holds addresses of entries in the entity list and is valid only while that list
 * stays put. Survey elements live in a pool of their own, which outlasts the loading of a drawing.
 */
#include "Ordaline/CadModel.h"

#include "Ordaline/DwgReader.h"
#include "Ordaline/DxfReader.h"
#include "Ordaline/PictureReader.h"
#include "Ordaline/Records.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Nested block references deeper than this are not followed: real drawings
// nest a handful of levels, and a cycle must not recurse without end.
constexpr int kMaxBlockDepth = 32;

// A growing bounding box. Until `valid` is set the four zeros mean nothing, so a box has to be
// checked before its corners are used as coordinates.
struct Box {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool valid = false;
    void Add(double x, double y) {
        // One infinite or NaN coordinate would spoil the box of the whole drawing, so such a point
        // is dropped.
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        if (!valid) {
            x1 = x2 = x;
            y1 = y2 = y;
            valid = true;
            return;
        }
        x1 = std::min(x1, x);
        y1 = std::min(y1, y);
        x2 = std::max(x2, x);
        y2 = std::max(y2, y);
    }
    void Add(const CadPoint& p) { Add(p.x, p.y); }
    void Add(const Box& b) {
        // Without this test the zeros of an empty box would pull the origin into the result.
        if (!b.valid) return;
        Add(b.x1, b.y1);
        Add(b.x2, b.y2);
    }
};

// An arc from `start` sweeping `sweep` degrees (negative clockwise): its ends
// and the axis points it passes.
void AddArc(Box& box, CadPoint c, double r, double start, double sweep) {
    if (!std::isfinite(r) || !std::isfinite(start) || !std::isfinite(sweep)) return;
    r = std::fabs(r);
    // Whole turns say nothing about the extent, and stepping through a huge
    // angle in quarter turns would never end.
    start = std::fmod(start, 360.0);
    if (std::fabs(sweep) >= 360) {
        box.Add(c.x - r, c.y - r);
        box.Add(c.x + r, c.y + r);
        return;
    }
    const auto at = [&](double deg) { box.Add(c.x + r * std::cos(deg * kPi / 180), c.y + r * std::sin(deg * kPi / 180)); };
    at(start);
    at(start + sweep);
    double lo = std::min(start, start + sweep), hi = std::max(start, start + sweep);
    // The extremes of a circle lie at multiples of 90 degrees. An arc from 350 sweeping 20 runs
    // from 350 to 370; ceil(350 / 90) * 90 = 360 is within it, so the rightmost point is added
    // although neither end touches it.
    for (double q = std::ceil(lo / 90) * 90; q <= hi; q += 90) at(q);
}

// Counter-clockwise angle from start to end, above 0 and at most 360. From 350 to 10 the remainder
// is -340, which becomes 20; equal angles give 360, a whole circle.
double Sweep(double startDeg, double endDeg) {
    double s = std::fmod(endDeg - startDeg, 360.0);
    if (s <= 0) s += 360;
    return s;
}

// Elliptic arc from parameter t0 to t1 (radians, counter-clockwise).
void AddEllipse(Box& box, CadPoint c, CadPoint major, double ratio, double t0, double t1) {
    const double bx = -major.y * ratio, by = major.x * ratio;  // minor axis vector
    const auto at = [&](double t) {
        box.Add(c.x + major.x * std::cos(t) + bx * std::sin(t), c.y + major.y * std::cos(t) + by * std::sin(t));
    };
    if (!std::isfinite(t0) || !std::isfinite(t1)) return;
    // Both angles are reduced first so that the loops below need only a few steps even for huge
    // parameters. A remainder of about zero means a whole turn, as with 0 to 2 pi.
    double span = std::fmod(t1 - t0, 2 * kPi);
    t0 = std::fmod(t0, 2 * kPi);
    if (span <= 1e-12) span += 2 * kPi;
    at(t0);
    at(t0 + span);
    // Where dx/dt or dy/dt vanishes.
    const double tx = std::atan2(bx, major.x), ty = std::atan2(by, major.y);
    // Each tangent condition has two solutions half a turn apart, hence four candidates. Each is
    // shifted into the turn that begins at t0 and counts only if the arc reaches it.
    for (double base : {tx, tx + kPi, ty, ty + kPi}) {
        double t = base;
        while (t < t0) t += 2 * kPi;
        while (t > t0 + 2 * kPi) t -= 2 * kPi;
        if (t <= t0 + span) at(t);
    }
}

void AddPolyline(Box& box, const std::vector<CAD_LPLINE_POS>& pts, bool closed) {
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        const CAD_LPLINE_POS& p = pts[i];
        box.Add(p.x, p.y);
        // The bulge of a vertex belongs to the segment that leaves it, so on an open polyline the
        // bulge of the last vertex has no segment to bend.
        if (p.dbBulge == 0 || (!closed && i + 1 == n)) continue;
        const CAD_LPLINE_POS& q = pts[(i + 1) % n];
        const double dx = q.x - p.x, dy = q.y - p.y;
        // Coinciding vertices have no chord from which a centre could be derived.
        if (dx == 0 && dy == 0) continue;
        const double b = p.dbBulge;
        // The bulge is the tangent of a quarter of the arc's angle, so the centre lies on the
        // chord's perpendicular through its midpoint. From (0,0) to (2,0) with bulge 1 the centre
        // is (1,0), the radius 1 and the start 180 degrees; the sweep of 180 passes 270 and adds
        // the low point (1,-1).
        const CadPoint c{(p.x + q.x) / 2 + (1 - b * b) / (4 * b) * -dy, (p.y + q.y) / 2 + (1 - b * b) / (4 * b) * dx};
        const double r = std::hypot(p.x - c.x, p.y - c.y);
        const double start = std::atan2(p.y - c.y, p.x - c.x) * 180 / kPi;
        AddArc(box, c, r, start, 4 * std::atan(b) * 180 / kPi);
    }
}

// A rectangle of width w and height h whose lower left corner is at
// (dx, dy) from `origin`, rotated by `angle` degrees about it.
void AddRotatedRect(Box& box, CadPoint origin, double dx, double dy, double w, double h, double angle) {
    const double a = angle * kPi / 180, ca = std::cos(a), sa = std::sin(a);
    for (const auto& [u, v] : {std::pair{dx, dy}, {dx + w, dy}, {dx, dy + h}, {dx + w, dy + h}})
        box.Add(origin.x + u * ca - v * sa, origin.y + u * sa + v * ca);
}

// Measures entities and blocks by mutual recursion: an insert or dimension asks for the box of its
// block, which asks for those of its entities. The block boxes are kept for the life of the
// object, so use a fresh one after the entities have changed.
class ExtentCalculator {
public:
    // Returns the box of one entity and also stores it in the entity. `depth` counts the block
    // references followed so far. A null entity or an unlisted kind gives an invalid box, which
    // adds nothing to a total.
    Box Entity(CAD_ENTITY* e, int kind, int depth) {
        Box box;
        if (!e) return box;
        switch (kind) {
        case CAD_KIND_LINE: {
            auto& l = static_cast<CAD_LINE&>(*e);
            box.Add(l.ptBegin);
            box.Add(l.ptEnd);
            break;
        }
        case CAD_KIND_ARC: {
            auto& a = static_cast<CAD_ARC&>(*e);
            AddArc(box, a.ptCenter, a.dbRadius, a.dbStartAngle, Sweep(a.dbStartAngle, a.dbEndAngle));
            break;
        }
        case CAD_KIND_CIRCLE: {
            auto& c = static_cast<CAD_CIRCLE&>(*e);
            AddArc(box, c.ptCenter, c.dbRadius, 0, 360);
            break;
        }
        case CAD_KIND_ELLIPSE: {
            auto& el = static_cast<CAD_ELLIPSE&>(*e);
            AddEllipse(box, el.ptCenter, el.ptMajor, el.dbRatio, el.dbStartParam, el.dbEndParam);
            break;
        }
        case CAD_KIND_LWPOLYLINE: {
            auto& p = static_cast<CAD_LWPOLYLINE&>(*e);
            AddPolyline(box, p.listPoints, p.IsClosed());
            break;
        }
        case CAD_KIND_DIMENSION: {
            auto& d = static_cast<CAD_DIMENSION&>(*e);
            box.Add(d.ptDefinition);
            box.Add(d.ptTextMid);
            // A point at exactly (0,0) is taken as not given, so that unused points do not stretch
            // the box to the origin.
            for (const CadPoint* p : {&d.pt1, &d.pt2, &d.pt3, &d.pt4})
                if (p->x != 0 || p->y != 0) box.Add(*p);
            if (d.pBlock) box.Add(Block(d.pBlock, depth + 1));
            break;
        }
        case CAD_KIND_TEXT: {
            auto& t = static_cast<CAD_TEXT&>(*e);
            // The width is an estimate from character counts, not from a font: height times width
            // factor times the units of the text.
            const double w = t.dbHeight * (t.dbWidthFactor > 0 ? t.dbWidthFactor : 1) * ordaline::TextWidthUnits(t.strText, 0.7);
            double dx = 0;
            if (t.iHJust == 1 || t.iHJust == 4) dx = -w / 2;
            else if (t.iHJust == 2) dx = -w;
            // Once either justification is set, the text hangs on its alignment point and no
            // longer on the insertion point. The offsets dx and dy then move the rectangle's lower
            // left corner: centred text 10 wide starts at -5, right-aligned text at -10.
            const CadPoint origin = (t.iHJust != 0 || t.iVJust != 0) ? t.ptAlign : t.ptInsert;
            double dy = 0;
            if (t.iVJust == 2 || t.iHJust == 4) dy = -t.dbHeight / 2;
            else if (t.iVJust == 3) dy = -t.dbHeight;
            AddRotatedRect(box, origin, dx, dy, w, t.dbHeight, t.dbAngle);
            if (t.iHJust == 3 || t.iHJust == 5) {
                box.Add(t.ptInsert);
                box.Add(t.ptAlign);
            }
            break;
        }
        case CAD_KIND_MTEXT: {
            auto& t = static_cast<CAD_MTEXT&>(*e);
            double longest = 0;
            int lines = 1;
            size_t start = 0;
            // Runs one step past the last character so that the line after the final break is
            // measured too.
            for (size_t i = 0; i <= t.strText.size(); ++i) {
                if (i == t.strText.size() || t.strText[i] == '\n') {
                    longest = std::max(longest, ordaline::TextWidthUnits(std::string_view(t.strText).substr(start, i - start), 0.7));
                    if (i < t.strText.size()) ++lines;
                    start = i + 1;
                }
            }
            // A given column width wins over the measured lines; only without one does the longest
            // line decide.
            const double w = t.dbWidth > 0 ? t.dbWidth : longest * t.dbHeight;
            // The first line takes one text height and each further one 1.667 heights times the
            // spacing factor. Three lines of height 2 at factor 1 give 2 * (1 + 2 * 1.667) =
            // 8.668. Lines wrapped at the column width are not counted.
            const double h = t.dbHeight * (1 + (lines - 1) * 1.667 * (t.dbLineSpacing > 0 ? t.dbLineSpacing : 1));
            // Attachments 1 to 9 run row by row from top left to bottom right. For 5 both col and
            // row are 1, so the corner is at (-w/2, -h/2) and the text is centred on its point;
            // for 1 it is at (0, -h), with the text below and to the right.
            const int col = (t.iAttachment - 1) % 3, row = (t.iAttachment - 1) / 3;
            AddRotatedRect(box, t.ptInsert, -w * col / 2, -h + h * row / 2, w, h, t.dbAngle);
            break;
        }
        case CAD_KIND_INSERT: {
            auto& ins = static_cast<CAD_INSERT&>(*e);
            const Box b = ins.pBlock ? Block(ins.pBlock, depth + 1) : Box{};
            // A reference whose block is unknown or empty still counts with its insertion point.
            if (!b.valid) {
                box.Add(ins.ptInsert);
                break;
            }
            const double a = ins.dbAngle * kPi / 180, ca = std::cos(a), sa = std::sin(a);
            const CadPoint base = ins.pBlock->basePoint;
            // Offsets of the last column and row. The cells between lie within the hull of the
            // four corner cells, so those suffice: 3 columns spaced 10 apart need only 0 and 20.
            const double ex = (ins.iCols - 1) * ins.dbColSpacing, ey = (ins.iRows - 1) * ins.dbRowSpacing;
            for (double x : {b.x1, b.x2})
                for (double y : {b.y1, b.y2})
                    for (double ox : {0.0, ex})
                        for (double oy : {0.0, ey}) {
                            // The base point is subtracted before scaling, and the array offset is
                            // added after it, so the spacing is not scaled but does turn with the
                            // reference. Turning the corners of the block's box can give a larger
                            // box than the entities themselves would.
                            const double u = (x - base.x) * ins.dbScaleX + ox, v = (y - base.y) * ins.dbScaleY + oy;
                            box.Add(ins.ptInsert.x + u * ca - v * sa, ins.ptInsert.y + u * sa + v * ca);
                        }
            break;
        }
        case CAD_KIND_SOLID: {
            auto& s = static_cast<CAD_SOLID&>(*e);
            for (const auto& p : s.pt) box.Add(p);
            break;
        }
        case CAD_KIND_SPLINE: {
            auto& s = static_cast<CAD_SPLINE&>(*e);
            // With positive weights the curve stays inside the hull of its control points, so they
            // bound it without evaluating it, though often not tightly.
            for (const auto& p : s.listControlPoints) box.Add(p);
            for (const auto& p : s.listFitPoints) box.Add(p);
            break;
        }
        case CAD_KIND_HATCH: {
            auto& h = static_cast<CAD_HATCH&>(*e);
            for (const auto& loop : h.listLoops)
                for (const auto& edge : loop.listEdges) AddEdge(box, edge);
            break;
        }
        case CAD_KIND_PICTURE: {
            auto& p = static_cast<CAD_PICTURE&>(*e);
            box.Add(0, 0);
            box.Add(p.iWidth, p.iHeight);
            break;
        }
        default:
            break;
        }
        // An entity without a valid box gets four zeros here; only the returned box tells that
        // apart from a point at the origin.
        e->x1 = box.x1;
        e->y1 = box.y1;
        e->x2 = box.x2;
        e->y2 = box.y2;
        return box;
    }

    // The box of a block's entities in the block's own coordinates; each
    // block is measured once.
    Box Block(CAD_BLOCK* block, int depth) {
        auto it = m_blocks.find(block);
        if (it != m_blocks.end()) return it->second;  // measured, or being measured (a cycle)
        if (depth > kMaxBlockDepth) return {};
        // Entered before the entities are visited: if block A contains B and B contains A, the
        // inner request for A finds this empty box and the recursion ends.
        m_blocks.emplace(block, Box{});
        Box box;
        for (auto& meta : block->listEntities) box.Add(Entity(meta.pEntity.get(), meta.iKind, depth));
        m_blocks[block] = box;
        return box;
    }

private:
    static void AddEdge(Box& box, const CAD_HATCH_EDGE& edge) {
        switch (edge.iType) {
        case 0:
            // A boundary polyline is measured as closed, so the bulge of its last vertex bends the
            // segment back to the first.
            AddPolyline(box, edge.listVertices, true);
            break;
        case 1:
            box.Add(edge.pt1);
            box.Add(edge.pt2);
            break;
        case 2: {
            const double sweep = Sweep(edge.dbStartAngle, edge.dbEndAngle);
            // A clockwise edge has its angles measured clockwise, so both are negated: 30 to 60
            // becomes an arc from -30 to -60.
            if (edge.bCcw) AddArc(box, edge.ptCenter, edge.dbRadius, edge.dbStartAngle, sweep);
            else AddArc(box, edge.ptCenter, edge.dbRadius, -edge.dbStartAngle, -sweep);
            break;
        }
        case 3:
            // The whole ellipse is measured whatever part the edge covers, so the box may be
            // larger than needed.
            AddEllipse(box, edge.ptCenter, edge.ptMajor, edge.dbRatio, 0, 2 * kPi);
            break;
        case 4:
            for (const auto& p : edge.listControlPoints) box.Add(p);
            for (const auto& p : edge.listFitPoints) box.Add(p);
            break;
        default:
            break;
        }
    }

    std::unordered_map<CAD_BLOCK*, Box> m_blocks;
};

}  // namespace

namespace {
// Fibonacci hashing: consecutive identifiers, the usual ones, spread over
// the whole array.
constexpr std::uint64_t kIdMix = 0x9E3779B97F4A7C15ull;
}  // namespace

// The source must end up as an empty index with no slots at all. Its next insertion then goes
// through Grow, which sets the shift again; a shift by 64 on a 64-bit value would be undefined.
CadIdIndex::CadIdIndex(CadIdIndex&& other) noexcept
    : m_slots(std::move(other.m_slots)), m_size(std::exchange(other.m_size, 0)), m_shift(std::exchange(other.m_shift, 64)) {
    other.m_slots.clear();
}

CadIdIndex& CadIdIndex::operator=(CadIdIndex&& other) noexcept {
    if (this != &other) {
        m_slots = std::move(other.m_slots);
        other.m_slots.clear();
        m_size = std::exchange(other.m_size, 0);
        m_shift = std::exchange(other.m_shift, 64);
    }
    return *this;
}

// Open addressing with linear probing. The top bits of the product choose the first slot, for
// example a shift of 60 for 16 slots, and the search walks on, wrapping at the end, until it meets
// the identifier or a free slot. It ends because at least half the slots are free.
CadIdIndex::const_iterator CadIdIndex::find(std::uint64_t id) const {
    // Has to come before the hash: an empty index has no slots and a shift of 64.
    if (m_size == 0) return end();
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = static_cast<std::size_t>((id * kIdMix) >> m_shift);; i = (i + 1) & mask) {
        const value_type& slot = m_slots[i];
        if (!slot.second) return end();
        if (slot.first == id) return &slot;
    }
}

// For callers that count on the entity being there; an unknown identifier throws instead of giving
// null.
CAD_META* CadIdIndex::at(std::uint64_t id) const {
    const const_iterator it = find(id);
    if (it == end()) throw std::out_of_range("no entity of identifier " + std::to_string(id));
    return it->second;
}

void CadIdIndex::clear() {
    // Swapping with an empty vector releases the memory, which clearing the vector would keep.
    platform::HugePageVector<value_type>().swap(m_slots);
    m_size = 0;
    m_shift = 64;
}

void CadIdIndex::reserve(std::size_t n) {
    // Twice the entries, because the table stays at most half full: 100 entries lead to 256 slots.
    if (n * 2 > m_slots.size()) Grow(n);
}

// Replaces the table by a larger one and inserts the old entries afresh, since a slot depends on
// the shift. The slot count has to be a power of two for the mask and the shift to agree: 9
// entries need 18, so 32 slots with 5 bits and a shift of 59. Iterators taken earlier become
// invalid.
void CadIdIndex::Grow(std::size_t entries) {
    // At most half full, so that a search meets a free slot soon.
    std::size_t slots = 16;
    int bits = 4;
    while (slots < entries * 2) {
        slots *= 2;
        ++bits;
    }
    platform::HugePageVector<value_type> old(slots, value_type{0, nullptr});
    old.swap(m_slots);
    m_shift = 64 - bits;
    m_size = 0;
    for (const value_type& slot : old)
        if (slot.second) insert_or_assign(slot.first, slot.second);
}

// `meta` must not be null, because a null pointer marks a free slot. A known identifier gets the
// new pointer and the size stays as it was.
void CadIdIndex::insert_or_assign(std::uint64_t id, CAD_META* meta) {
    // Growing first also covers the empty index, which has no slots to probe.
    if ((m_size + 1) * 2 > m_slots.size()) Grow(m_size + 1);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = static_cast<std::size_t>((id * kIdMix) >> m_shift);; i = (i + 1) & mask) {
        value_type& slot = m_slots[i];
        if (!slot.second) {
            slot = {id, meta};
            ++m_size;
            return;
        }
        if (slot.first == id) {
            slot.second = meta;
            return;
        }
    }
}

// The index stores addresses of elements of m_arrEntities, so it has to be rebuilt after anything
// that moves them, such as an insertion that reallocates the vector. Entries without an entity or
// of an unlisted kind are left out; of two entities with the same identifier the later one is
// found.
void DissectCadFile::RebuildIndex() {
    m_mapIndex.clear();
    m_mapIndex.reserve(m_arrEntities.size());
    for (auto& meta : m_arrEntities) {
        if (!meta.pEntity) continue;
        switch (meta.iKind) {
        case CAD_KIND_LINE: case CAD_KIND_ARC: case CAD_KIND_CIRCLE: case CAD_KIND_ELLIPSE:
        case CAD_KIND_LWPOLYLINE: case CAD_KIND_DIMENSION: case CAD_KIND_TEXT: case CAD_KIND_MTEXT:
        case CAD_KIND_INSERT: case CAD_KIND_SOLID: case CAD_KIND_SPLINE: case CAD_KIND_HATCH:
        case CAD_KIND_PICTURE:
            m_mapIndex.insert_or_assign(meta.pEntity->id, &meta);
            break;
        default:
            break;
        }
    }
}

void DissectCadFile::Clear() {
    m_mapIndex.clear();
    m_arrEntities.clear();
    m_mapBlocks.clear();
    m_listRecords.clear();
    dbMinX = dbMinY = dbMaxX = dbMaxY = 0;
    dbDimTextHeight = 0;
    // Numbering starts again, so an identifier held from the previous drawing may name a different
    // entity in the next one.
    m_iNextId = 1;
    m_mapLayers.clear();
    m_iGrey = 0;
    m_strPicture.clear();
    m_savedState = {};
    m_iFarEntitiesDropped = 0;
    m_listBadSettings.clear();
    // The element pool, map and counter stay: they come from the store, not
    // from the drawing file, and the control, the element lists and undo
    // steps may still point into the pool while the base drawing is read
    // again.
}

CAD_BLOCK* DissectCadFile::FindBlock(const std::string& name) const {
    auto it = m_mapBlocks.find(name);
    return it == m_mapBlocks.end() ? nullptr : it->second.get();
}

// Fills the raw block pointers from the names, both for the drawing's own entities and for those
// inside blocks. Needs the complete block table and has to be repeated when blocks are replaced. A
// name that is not found leaves a null pointer, which the extent pass accepts.
void DissectCadFile::LinkBlocks() {
    const auto link = [this](std::vector<CAD_META>& list) {
        for (auto& meta : list) {
            if (!meta.pEntity) continue;
            if (meta.iKind == CAD_KIND_INSERT) {
                auto& ins = static_cast<CAD_INSERT&>(*meta.pEntity);
                ins.pBlock = FindBlock(ins.strBlockName);
            } else if (meta.iKind == CAD_KIND_DIMENSION) {
                auto& dim = static_cast<CAD_DIMENSION&>(*meta.pEntity);
                dim.pBlock = dim.strBlockName.empty() ? nullptr : FindBlock(dim.strBlockName);
            }
        }
    };
    link(m_arrEntities);
    for (auto& [name, block] : m_mapBlocks) link(block->listEntities);
}

void DissectCadFile::ComputeExtents() {
    ExtentCalculator calc;
    // Visiting every block, even one that nothing refers to, gives the entities inside it their
    // own boxes as well. The references measured afterwards reuse the results.
    for (auto& [name, block] : m_mapBlocks) calc.Block(block.get(), 0);
    Box total;
    for (auto& meta : m_arrEntities) total.Add(calc.Entity(meta.pEntity.get(), meta.iKind, 0));
    dbMinX = total.x1;
    dbMinY = total.y1;
    dbMaxX = total.x2;
    dbMaxY = total.y2;
}

DissectCadFile::DissectCadFile() = default;
DissectCadFile::~DissectCadFile() = default;
DissectCadFile::DissectCadFile(DissectCadFile&&) noexcept = default;

// Width of UTF-8 text in multiples of its height. Characters of three or four bytes, such as
// Chinese ones, count 1 and shorter ones `narrowWidth`: two ASCII letters and one three-byte
// character at 0.7 give 2.4.
double ordaline::TextWidthUnits(std::string_view text, double narrowWidth) {
    double units = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte alone gives the length. A character cut off at the end of the text only
        // carries the index past the end, which stops the loop.
        const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        units += len >= 3 ? 1.0 : narrowWidth;
        i += len;
    }
    return units;
}

// Takes ownership and records the element's position, which is the pool size before it is
// appended. The returned address stays valid while the pool grows, because the vector moves only
// the owning pointers.
CCeliangLine* DissectCadFile::AdoptCeliang(std::unique_ptr<CCeliangLine> element) {
    CCeliangLine* adopted = element.get();
    m_poolSlots.emplace(adopted, m_poolCeliang.size());
    m_poolCeliang.push_back(std::move(element));
    return adopted;
}

// The element gets the next number but is not entered in m_mapCeliang, so ReleaseCeliang can free
// it until someone stores it there.
CCeliangLine* DissectCadFile::NewCeliang() {
    CCeliangLine* element = AdoptCeliang(std::make_unique<CCeliangLine>());
    element->iNum = m_iCeliangNum++;
    return element;
}

// Compares the address as well as the number, since another element with the same number may be
// the stored one.
bool DissectCadFile::StoresCeliang(const CCeliangLine& element) const {
    const auto stored = m_mapCeliang.find(element.iNum);
    return stored != m_mapCeliang.end() && stored->second == &element;
}

// Frees an element that the pool owns and the map does not hold. Returns false and changes nothing
// for null, an unknown address or a stored element; after true the pointer is dead.
bool DissectCadFile::ReleaseCeliang(CCeliangLine* element) {
    // Found by address before it is read: a pointer listed twice may
    // already be freed.
    const auto slot = m_poolSlots.find(element);
    if (!element || slot == m_poolSlots.end())
        return false;
    if (StoresCeliang(*element))
        return false;
    const std::size_t index = slot->second;
    m_poolSlots.erase(slot);
    // The last element fills the gap, so nothing else has to shift: releasing index 1 of 5 moves
    // index 4 there and corrects its recorded position. The order of the pool is therefore not
    // kept.
    if (index + 1 != m_poolCeliang.size()) {
        m_poolCeliang[index] = std::move(m_poolCeliang.back());
        m_poolSlots[m_poolCeliang[index].get()] = index;
    }
    m_poolCeliang.pop_back();
    return true;
}

// Only widens the extent. ComputeExtents overwrites the limits, so points added here are lost if
// it runs afterwards.
void DissectCadFile::MaxAndMinX(float x) {
    dbMinX = std::min(dbMinX, static_cast<double>(x));
    dbMaxX = std::max(dbMaxX, static_cast<double>(x));
}

void DissectCadFile::MaxAndMinY(float y) {
    dbMinY = std::min(dbMinY, static_cast<double>(y));
    dbMaxY = std::max(dbMaxY, static_cast<double>(y));
}

namespace {
// Ignores case byte by byte. The casts are needed because tolower is undefined for negative char
// values, which bytes above 127 can be.
bool SameLayerName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}
}  // namespace

const CAD_LAYER* DissectCadFile::FindLayer(const std::string& name) const {
    // The exact name is tried first, which is quick and decides between layers that differ only in
    // case. Otherwise the first match in map order is returned.
    if (auto it = m_mapLayers.find(name); it != m_mapLayers.end()) return &it->second;
    for (const auto& [key, layer] : m_mapLayers)
        if (SameLayerName(key, name)) return &layer;
    return nullptr;
}

CAD_LAYER* DissectCadFile::FindLayer(const std::string& name) {
    return const_cast<CAD_LAYER*>(static_cast<const DissectCadFile&>(*this).FindLayer(name));
}

bool DissectCadFile::IsLayerVisible(const std::string& name) const {
    const CAD_LAYER* layer = FindLayer(name);
    // An entity on a layer that the drawing does not define is still shown.
    return !layer || (layer->bOn && !layer->bFrozen);
}

// Records hidden entities by identifier and the on state of every layer by name. Entities inside
// blocks and the frozen state of layers are not part of it.
BaseDrawingState DissectCadFile::CaptureBaseState() const {
    BaseDrawingState state;
    for (const auto& meta : m_arrEntities)
        if (meta.pEntity && meta.pEntity->m_bHidden) state.listHidden.push_back(meta.pEntity->id);
    for (const auto& [name, layer] : m_mapLayers) state.mapLayerOn[name] = layer.bOn ? 1 : 0;
    return state;
}

// Sets the flag of every entity both ways, so one missing from the list becomes visible. Layers
// the state does not name keep their setting, and names the drawing lacks are skipped. Matching
// relies on the entities having the same identifiers as at capture.
void DissectCadFile::ApplyBaseState(const BaseDrawingState& state) {
    std::unordered_set<std::uint64_t> hidden(state.listHidden.begin(), state.listHidden.end());
    for (auto& meta : m_arrEntities)
        if (meta.pEntity) meta.pEntity->m_bHidden = hidden.count(meta.pEntity->id) ? 1 : 0;
    for (const auto& [name, on] : state.mapLayerOn)
        if (CAD_LAYER* layer = FindLayer(name)) layer->bOn = on ? 1 : 0;
}

CCadManage::CCadManage(std::string programFolder) : m_strAppFolder(std::move(programFolder)) {}

namespace {

std::string LowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Returns up to n bytes: fewer for a short file and none for one that cannot be opened, so callers
// must check the size before indexing.
std::string FileHead(const std::string& path, size_t n) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::string head(n, '\0');
    if (!in) return {};
    in.read(head.data(), static_cast<std::streamsize>(n));
    head.resize(static_cast<size_t>(in.gcount()));
    return head;
}

}  // namespace

// Returns 0 on success and -1 on failure, with the reason in m_strLastError. `layout` goes both
// ways: 1 asks for paper space, and on success it becomes 1 only if the reader returned true. On
// failure it keeps its value. The previous drawing is gone in either case.
int CCadManage::InsertCadFile(const std::string& path, int bSkipHatch, int& layout) {
    m_dissect.Clear();
    m_strLastError.clear();
    const bool paperSpace = layout == 1;
    try {
        const std::string ext = LowerExtension(path);
        const std::string head = FileHead(path, 32);
        // Either the extension or the content is enough, so a DWG file under another name is still
        // recognised. Whatever is neither DWG nor a picture goes to the DXF reader.
        if (ext == ".dwg" || ordaline::IsDwgHead(head)) {
            const bool found =
                ordaline::ReadDwgFile(path, bSkipHatch != 0, paperSpace, m_dissect, ordaline::ProgramDwgConverter());
            layout = found ? 1 : 0;
            return 0;
        }
        const bool jpeg = head.size() >= 3 && static_cast<unsigned char>(head[0]) == 0xFF &&
                          static_cast<unsigned char>(head[1]) == 0xD8;
        const bool bmp = head.rfind("BM", 0) == 0;
        if (ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" || jpeg || bmp) {
            const ordaline::PictureSize size = ordaline::ReadPictureSize(path);
            auto picture = std::make_unique<CAD_PICTURE>();
            picture->id = m_dissect.NewId();
            picture->iWidth = size.width;
            picture->iHeight = size.height;
            picture->strFileName = path;
            CAD_META meta;
            meta.iKind = CAD_KIND_PICTURE;
            meta.pEntity = std::move(picture);
            // Appended before the index is rebuilt, because the index takes the address of the
            // element in the list.
            m_dissect.m_arrEntities.push_back(std::move(meta));
            m_dissect.RebuildIndex();
            m_dissect.ComputeExtents();
            layout = 0;
            return 0;
        }
        const bool found = ordaline::ReadDxfFile(path, bSkipHatch != 0, paperSpace, m_dissect);
        layout = found ? 1 : 0;
        return 0;
    } catch (const std::exception& e) {
        // A reader may have filled part of the model before it threw, and no half-read drawing
        // should remain.
        m_dissect.Clear();
        m_strLastError = e.what();
        return -1;
    }
}
