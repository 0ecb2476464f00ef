#include "Ordaline/control/CadIndex.h"

#include "Ordaline/CadGeometry.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/CadParts.h"
#include "platform/HugePages.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace ordaline {
// Helpers in a namespace of their own (the target is compiled in batches).
namespace index_detail {
using cadparts::ForEachPart;
using cadparts::Shape;
using cadparts::PartShape;
using cadparts::ElementShape;
using cadparts::ShapeDistance;
using cadparts::ShapeMeetsBox;
using cadparts::IsFinitePoint;
using cadparts::IsFiniteBox;


constexpr double kPi = 3.14159265358979323846;

// A uniform grid of boxes identified by their number (0 … n−1), with
// coarser copies of it for big boxes. Each box is listed in every cell it
// covers (cells in one flat array, counted first) on the finest level where
// that is at most kMaxCells cells, or for a thin box (a long wall or axis
// line: one or two cells across) at most kMaxThinCells; each level's cells
// are kLevelStep times the size of the level below, so a box as big as the
// drawing lands on a level of a few cells instead of in thousands. A box
// that is not a number waits in the side list that every query reads. A box
// added after a build joins its cells in a table beside the flat array (or,
// outside the built extent, the late list) until enough have come to build
// again.
class BoxGrid {
    // A box in floats, rounded outwards: half the memory of doubles, and a
    // query still finds every box it meets (callers measure the exact
    // geometry of what it hands back). A coordinate beyond a float's range
    // makes the box infinite, which lists it with those that are no number.
    struct NarrowBox {
        float x1, y1, x2, y2;
    };
    static float Down(double v) {
        if (!std::isfinite(v)) return static_cast<float>(v);
        constexpr double kMax = std::numeric_limits<float>::max();
        if (v < -kMax) return -std::numeric_limits<float>::infinity();
        if (v > kMax) return std::numeric_limits<float>::max();
        float f = static_cast<float>(v);
        if (static_cast<double>(f) > v) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
        return f;
    }
    static float Up(double v) { return -Down(-v); }
    static NarrowBox Narrow(const WorldBox& b) { return {Down(b.x1), Down(b.y1), Up(b.x2), Up(b.y2)}; }
    WorldBox BoxOf(std::uint32_t id) const {
        const NarrowBox& b = m_boxes[id];
        return {b.x1, b.y1, b.x2, b.y2};
    }

public:
    static constexpr std::size_t kMaxCells = 64;
    static constexpr std::size_t kMaxThinCells = 512;
    static constexpr double kLevelStep = 8;
    static constexpr std::size_t kLateMax = 1024;

    void Clear() {
        m_boxes.clear();
        m_stamp.clear();
        m_levels.clear();
        m_side.clear();
        m_late.clear();
    }

    void Reserve(std::size_t n) {
        m_boxes.reserve(n);
        m_stamp.reserve(n);
    }

    // Adds a box before Build, or after it (late).
    std::uint32_t Add(WorldBox b, bool late) {
        if (b.x1 > b.x2) std::swap(b.x1, b.x2);
        if (b.y1 > b.y2) std::swap(b.y1, b.y2);
        const auto id = static_cast<std::uint32_t>(m_boxes.size());
        m_boxes.push_back(Narrow(b));
        m_stamp.push_back(0);
        if (late) AddLate(id);
        return id;
    }

    void Build() {
        m_late.clear();
        m_side.clear();
        m_levels.clear();
        m_extras = 0;
        std::vector<std::uint32_t> finite;
        finite.reserve(m_boxes.size());
        WorldBox ext;
        bool any = false;
        for (std::uint32_t i = 0; i < m_boxes.size(); ++i) {
            const WorldBox b = BoxOf(i);
            if (!IsFiniteBox(b)) {
                m_side.push_back(i);
                continue;
            }
            finite.push_back(i);
            if (!any) {
                ext = b;
                any = true;
            } else {
                ext.x1 = std::min(ext.x1, b.x1);
                ext.y1 = std::min(ext.y1, b.y1);
                ext.x2 = std::max(ext.x2, b.x2);
                ext.y2 = std::max(ext.y2, b.y2);
            }
        }
        if (finite.empty()) return;
        const double w = ext.x2 - ext.x1, h = ext.y2 - ext.y1;
        if (!std::isfinite(w) || !std::isfinite(h)) {
            // Coordinates near the limits of a double: no grid can hold them.
            m_side.insert(m_side.end(), finite.begin(), finite.end());
            return;
        }
        const double cell = FinestCell(finite, w, h);
        // Levels up to the one of a single cell, where every box fits.
        for (double c = cell;; c *= kLevelStep) {
            Level level;
            level.x0 = ext.x1;
            level.y0 = ext.y1;
            level.xEnd = ext.x2;
            level.yEnd = ext.y2;
            level.cell = c;
            level.nx = static_cast<int>(w / c) + 1;
            level.ny = static_cast<int>(h / c) + 1;
            const bool last = level.nx <= 1 && level.ny <= 1;
            m_levels.push_back(std::move(level));
            if (last || m_levels.size() >= 16) break;
        }
        // The level of each box: the finest where it covers few cells.
        std::vector<unsigned char> levelOf(m_boxes.size(), 0);
        for (std::uint32_t i : finite) {
            std::size_t k = 0;
            while (k + 1 < m_levels.size() && !m_levels[k].Holds(BoxOf(i))) ++k;
            levelOf[i] = static_cast<unsigned char>(k);
        }
        for (std::size_t k = 0; k < m_levels.size(); ++k) {
            Level& level = m_levels[k];
            const std::size_t cells = static_cast<std::size_t>(level.nx) * static_cast<std::size_t>(level.ny);
            level.start.assign(cells + 1, 0);
            std::size_t count = 0;
            for (std::uint32_t i : finite) {
                if (levelOf[i] != k) continue;
                ++count;
                level.ForCells(BoxOf(i), [&](std::size_t c) { ++level.start[c + 1]; });
            }
            if (count == 0) {
                level.start.clear();   // nothing here: queries skip the level
                continue;
            }
            for (std::size_t c = 0; c < cells; ++c) level.start[c + 1] += level.start[c];
            level.items.resize(level.start[cells]);
            std::vector<std::uint32_t> fill(level.start.begin(), level.start.end() - 1);
            for (std::uint32_t i : finite)
                if (levelOf[i] == k) level.ForCells(BoxOf(i), [&](std::size_t c) { level.items[fill[c]++] = i; });
        }
    }

    // Calls f(id) once for every box that meets q (and for every box that is
    // not a number: it cannot say where its entity lies).
    template <class F>
    void Query(const WorldBox& q, F&& f) const {
        if (std::isnan(q.x1) || std::isnan(q.y1) || std::isnan(q.x2) || std::isnan(q.y2)) return;
        if (++m_now == 0) {
            std::fill(m_stamp.begin(), m_stamp.end(), 0);
            m_now = 1;
        }
        const auto visit = [&](std::uint32_t id) {
            if (m_stamp[id] == m_now) return;
            m_stamp[id] = m_now;
            ++m_visits;
            const WorldBox b = BoxOf(id);
            if (!IsFiniteBox(b) || b.Meets(q)) f(id);
        };
        for (const Level& level : m_levels) {
            if (level.start.empty() || q.x2 < level.x0 || q.y2 < level.y0 || q.x1 > level.xEnd || q.y1 > level.yEnd)
                continue;
            int ix0, iy0, ix1, iy1;
            level.Cells(q, ix0, iy0, ix1, iy1);
            for (int y = iy0; y <= iy1; ++y) {
                const std::size_t row = static_cast<std::size_t>(y) * level.nx;
                for (std::size_t k = level.start[row + ix0]; k < level.start[row + ix1 + 1]; ++k) visit(level.items[k]);
                if (level.extra.empty()) continue;
                for (int x = ix0; x <= ix1; ++x)
                    if (auto it = level.extra.find(row + x); it != level.extra.end())
                        for (std::uint32_t id : it->second) visit(id);
            }
        }
        for (std::uint32_t id : m_side) visit(id);
        for (std::uint32_t id : m_late) visit(id);
    }

    std::size_t Size() const { return m_boxes.size(); }
    std::size_t Visits() const { return m_visits; }
    void ResetVisits() { m_visits = 0; }

private:
    struct Level {
        double x0 = 0, y0 = 0, xEnd = 0, yEnd = 0, cell = 1;   // the extent and the cell size
        int nx = 1, ny = 1;
        std::vector<std::uint32_t> start;   // per cell, where its ids begin in items (empty: no boxes)
        std::vector<std::uint32_t> items;
        std::unordered_map<std::size_t, std::vector<std::uint32_t>> extra;   // cell → boxes added since

        int CellOf(double v, double origin, int n) const {
            const double k = std::floor((v - origin) / cell);
            return static_cast<int>(std::clamp(k, 0.0, static_cast<double>(n - 1)));
        }
        void Cells(const WorldBox& b, int& ix0, int& iy0, int& ix1, int& iy1) const {
            ix0 = CellOf(b.x1, x0, nx);
            ix1 = CellOf(b.x2, x0, nx);
            iy0 = CellOf(b.y1, y0, ny);
            iy1 = CellOf(b.y2, y0, ny);
        }
        // Whether a box belongs on this level (see the class).
        bool Holds(const WorldBox& b) const {
            int ix0, iy0, ix1, iy1;
            Cells(b, ix0, iy0, ix1, iy1);
            const auto across = static_cast<std::size_t>(ix1 - ix0 + 1), up = static_cast<std::size_t>(iy1 - iy0 + 1);
            return across * up <= kMaxCells || (std::min(across, up) <= 2 && across * up <= kMaxThinCells);
        }
        template <class G>
        void ForCells(const WorldBox& b, G&& g) const {
            int ix0, iy0, ix1, iy1;
            Cells(b, ix0, iy0, ix1, iy1);
            for (int y = iy0; y <= iy1; ++y)
                for (int x = ix0; x <= ix1; ++x) g(static_cast<std::size_t>(y) * nx + x);
        }
    };

    void AddLate(std::uint32_t id) {
        const WorldBox b = BoxOf(id);
        const bool inside = !m_levels.empty() && IsFiniteBox(b) && b.x1 >= m_levels[0].x0 &&
                            b.y1 >= m_levels[0].y0 && b.x2 <= m_levels[0].xEnd && b.y2 <= m_levels[0].yEnd;
        if (!inside) {
            m_late.push_back(id);
        } else {
            std::size_t k = 0;
            while (k + 1 < m_levels.size() && !m_levels[k].Holds(b)) ++k;
            Level& level = m_levels[k];
            if (level.start.empty()) level.start.assign(static_cast<std::size_t>(level.nx) * level.ny + 1, 0);
            level.ForCells(b, [&](std::size_t c) { level.extra[c].push_back(id); });
            ++m_extras;
        }
        // Built again once the additions cost queries (the late list) or
        // outgrow the built part; the boxes stay, so this needs no drawing.
        if (m_late.size() > kLateMax || m_extras > std::max<std::size_t>(kLateMax, m_boxes.size() / 2)) Build();
    }

    // The finest level's cell: about two boxes a cell when spread evenly,
    // never smaller than the typical (median) box, which would list it many
    // times, and never more cells than a few per box in a long, thin drawing.
    double FinestCell(const std::vector<std::uint32_t>& finite, double w, double h) const {
        const std::size_t n = finite.size();
        const double cellsWanted = std::max(1.0, static_cast<double>(n) / 2);
        double cell = 0;
        if (w > 0 && h > 0) cell = std::sqrt(w * h / cellsWanted);
        else cell = std::max(w, h) / cellsWanted;
        std::vector<double> sizes(n);
        for (std::size_t k = 0; k < n; ++k) {
            const WorldBox b = BoxOf(finite[k]);
            sizes[k] = std::max(b.x2 - b.x1, b.y2 - b.y1);
        }
        std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(n / 2), sizes.end());
        cell = std::max(cell, sizes[n / 2]);
        if (!(cell > 0) || !std::isfinite(cell)) cell = std::max({w, h, 1.0});
        const double maxCells = 4 * cellsWanted + 64;
        while (std::floor(w / cell + 1) * std::floor(h / cell + 1) > maxCells) cell *= 1.5;
        return cell;
    }

    platform::HugePageVector<NarrowBox> m_boxes;  // megabytes for a large drawing: in huge pages
    mutable std::vector<std::uint32_t> m_stamp;
    mutable std::uint32_t m_now = 0;
    mutable std::size_t m_visits = 0;
    std::vector<Level> m_levels;        // finest first
    std::vector<std::uint32_t> m_side;  // boxes that are not numbers
    std::vector<std::uint32_t> m_late;  // added since the build, outside its extent
    std::size_t m_extras = 0;           // added since the build, in the levels' tables
};

WorldBox Around(CadPoint at, double r) { return {at.x - r, at.y - r, at.x + r, at.y + r}; }

// The chordal tolerance for measuring near a pick: a fraction of the
// aperture keeps a curve's chords well inside it.
double PickTolerance(double aperture) { return aperture > 0 && std::isfinite(aperture) ? aperture / 8 : 0; }

// How near a pick is to a shape. A point inside a fill (solid, solid
// hatch, text box, area) counts as the edge of the aperture: it is picked,
// but a line drawn over the fill, or a fill drawn later, is picked first.
double PickScore(double distance, bool inside, double aperture) {
    if (distance <= aperture) return distance;
    return inside ? aperture : std::numeric_limits<double>::infinity();
}

}  // namespace index_detail


// ---- element boxes -----------------------------------------------------------

bool ElementArc(const CCeliangLine& el, CadPoint& center, double& radius, double& startDeg, double& endDeg) {
    if (el.iFlag != element_kind::kArc) return false;
    const double r = el.dbRadii, sweep = el.dbAngle, a0 = el.dbBeginAngle;
    if (!std::isfinite(r) || !std::isfinite(sweep) || !std::isfinite(a0) || r <= 0 || sweep == 0) return false;
    const double t = a0 * index_detail::kPi / 180;
    center = {el.dbBx - r * std::cos(t), el.dbBy - r * std::sin(t)};
    if (!cadparts::IsFinitePoint(center)) return false;
    radius = r;
    if (std::fabs(sweep) >= 360) {
        startDeg = a0;
        endDeg = a0 + 360;
    } else if (sweep > 0) {
        startDeg = a0;
        endDeg = a0 + sweep;
    } else {
        startDeg = a0 + sweep;
        endDeg = a0;
    }
    return true;
}

WorldBox ElementBox(const CCeliangLine& el, double markRadius) {
    WorldBox box;
    bool any = false;
    const auto add = [&](double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        if (!any) {
            box = {x, y, x, y};
            any = true;
            return;
        }
        box.x1 = std::min(box.x1, x);
        box.y1 = std::min(box.y1, y);
        box.x2 = std::max(box.x2, x);
        box.y2 = std::max(box.y2, y);
    };
    switch (el.iFlag) {
    case element_kind::kRiser:
    case element_kind::kCount:
    case element_kind::kDescription:
    case element_kind::kTrayRiser: {
        const double r = markRadius > 0 && std::isfinite(markRadius) ? markRadius : 0;
        add(el.dbPosX - r, el.dbPosY - r);
        add(el.dbPosX + r, el.dbPosY + r);
        break;
    }
    case element_kind::kArea:
        for (const auto& p : el.listPoints) add(p.x, p.y);
        break;
    default: {
        add(el.dbBx, el.dbBy);
        add(el.dbEx, el.dbEy);
        CadPoint c;
        double r = 0, a0 = 0, a1 = 0;
        if (ElementArc(el, c, r, a0, a1)) {
            // The flattened arc's corners lie within the tolerance of the
            // circle; the box grows by it.
            const double tol = r * 1e-3;
            std::vector<CadPoint> pts;
            AppendArc(pts, c, r, a0, a1, tol);
            for (const auto& p : pts) {
                add(p.x - tol, p.y - tol);
                add(p.x + tol, p.y + tol);
            }
        }
        if (el.iPointFlag & 1) add(el.dbBBx, el.dbBBy);
        if (el.iPointFlag & 2) add(el.dbBEx, el.dbBEy);
        break;
    }
    }
    if (!any) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        box = {nan, nan, nan, nan};
    }
    return box;
}

// ---- base entity index -------------------------------------------------------

struct BaseEntityIndex::Impl {
    // Blocks with fewer entities are read whole: a grid would cost more.
    static constexpr std::size_t kBlockGridMin = 64;

    DissectCadFile* d = nullptr;
    index_detail::BoxGrid grid;
    // Grid id → position in m_arrEntities; empty while they are the same
    // (every entity has its object, and late ones came at the end).
    std::vector<std::uint32_t> pos;
    mutable std::unordered_map<const CAD_BLOCK*, std::unique_ptr<index_detail::BoxGrid>> blocks;
    mutable std::size_t blockVisits = 0;

    std::size_t Position(std::uint32_t id) const { return pos.empty() ? id : pos[id]; }
    CAD_META* Meta(std::uint32_t id) const {
        const std::size_t p = Position(id);
        return p < d->m_arrEntities.size() ? &d->m_arrEntities[p] : nullptr;
    }
};

namespace index_detail {

// What the index files an entity under: its extent, and for a block
// reference also its insertion point (a snap point that may lie apart
// from what it draws).
WorldBox IndexBox(const CAD_META& meta) {
    const CAD_ENTITY& e = *meta.pEntity;
    WorldBox b{e.x1, e.y1, e.x2, e.y2};
    if (meta.iKind == CAD_KIND_INSERT && cadparts::IsFiniteBox(b)) {
        const CadPoint at = static_cast<const CAD_INSERT&>(e).ptInsert;
        if (cadparts::IsFinitePoint(at)) {
            b = {std::min({b.x1, b.x2, at.x}), std::min({b.y1, b.y2, at.y}), std::max({b.x1, b.x2, at.x}),
                 std::max({b.y1, b.y2, at.y})};
        }
    }
    return b;
}

}  // namespace index_detail

BaseEntityIndex::BaseEntityIndex() : m_impl(std::make_unique<Impl>()) {}
BaseEntityIndex::~BaseEntityIndex() = default;

void BaseEntityIndex::Build(DissectCadFile& d) {
    Clear();
    m_impl->d = &d;
    const auto& list = d.m_arrEntities;
    const bool same = std::all_of(list.begin(), list.end(), [](const CAD_META& meta) { return meta.pEntity != nullptr; });
    m_impl->grid.Reserve(list.size());
    if (!same) m_impl->pos.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const CAD_META& meta = list[i];
        if (!meta.pEntity) continue;
        m_impl->grid.Add(index_detail::IndexBox(meta), false);
        if (!same) m_impl->pos.push_back(static_cast<std::uint32_t>(i));
    }
    m_impl->grid.Build();
}

void BaseEntityIndex::Clear() {
    m_impl->d = nullptr;
    m_impl->blocks.clear();
    m_impl->blockVisits = 0;
    m_impl->grid.Clear();
    m_impl->pos.clear();
}

void BaseEntityIndex::Insert(CAD_META& meta) {
    if (!m_impl->d || !meta.pEntity) return;
    auto& list = m_impl->d->m_arrEntities;
    if (list.empty() || &meta < list.data() || &meta >= list.data() + list.size()) return;  // not of this drawing
    const auto at = static_cast<std::uint32_t>(&meta - list.data());
    auto& pos = m_impl->pos;
    const std::size_t id = m_impl->grid.Size();
    if (pos.empty() && at != id) {
        pos.resize(id);
        for (std::size_t k = 0; k < id; ++k) pos[k] = static_cast<std::uint32_t>(k);
    }
    if (!pos.empty()) pos.push_back(at);
    m_impl->grid.Add(index_detail::IndexBox(meta), true);
}

void BaseEntityIndex::Query(const WorldBox& box, const std::function<void(CAD_META&)>& fn) const {
    if (!m_impl->d) return;
    m_impl->grid.Query(box, [&](std::uint32_t id) {
        if (CAD_META* meta = m_impl->Meta(id)) fn(*meta);
    });
}

void BaseEntityIndex::Collect(const WorldBox& box, std::vector<CAD_META*>& out) const {
    out.clear();
    if (!m_impl->d) return;
    std::vector<std::size_t> found;
    m_impl->grid.Query(box, [&](std::uint32_t id) { found.push_back(m_impl->Position(id)); });
    std::sort(found.begin(), found.end());
    auto& list = m_impl->d->m_arrEntities;
    for (std::size_t p : found)
        if (p < list.size()) out.push_back(&list[p]);
}

void BaseEntityIndex::QueryBlock(const CAD_BLOCK& block, const WorldBox& box,
                                 const std::function<void(const CAD_META&)>& fn) const {
    const auto& list = block.listEntities;
    if (list.size() < Impl::kBlockGridMin) {
        m_impl->blockVisits += list.size();
        for (const auto& meta : list) fn(meta);
        return;
    }
    auto& grid = m_impl->blocks[&block];
    if (!grid) {
        grid = std::make_unique<index_detail::BoxGrid>();
        grid->Reserve(list.size());
        for (const auto& meta : list) {
            if (meta.pEntity) grid->Add(index_detail::IndexBox(meta), false);
            else grid->Add({1, 1, 0, 0}, false);   // keeps numbers equal to positions; meets nothing
        }
        grid->Build();
    }
    const std::size_t before = grid->Visits();
    grid->Query(box, [&](std::uint32_t id) { fn(list[id]); });
    m_impl->blockVisits += grid->Visits() - before;
}

std::size_t BaseEntityIndex::Count() const { return m_impl->grid.Size(); }
std::size_t BaseEntityIndex::Visits() const { return m_impl->grid.Visits() + m_impl->blockVisits; }
void BaseEntityIndex::ResetVisits() {
    m_impl->grid.ResetVisits();
    m_impl->blockVisits = 0;
}

// ---- element index -----------------------------------------------------------

struct ElementIndex::Impl {
    index_detail::BoxGrid grid;
    double markRadius = 0;
    std::vector<CCeliangLine*> elements;   // grid id → element
};

ElementIndex::ElementIndex() : m_impl(std::make_unique<Impl>()) {}
ElementIndex::~ElementIndex() = default;

void ElementIndex::Build(const std::vector<const std::map<int, CCeliangLine*>*>& maps, double markRadius) {
    Clear();
    m_impl->markRadius = markRadius > 0 && std::isfinite(markRadius) ? markRadius : 0;
    std::unordered_set<const CCeliangLine*> seen;
    for (const auto* map : maps) {
        if (!map) continue;
        for (const auto& [num, element] : *map) {
            if (!element || !seen.insert(element).second) continue;
            m_impl->elements.push_back(element);
            m_impl->grid.Add(ElementBox(*element, m_impl->markRadius), false);
        }
    }
    m_impl->grid.Build();
}

void ElementIndex::Clear() {
    m_impl->grid.Clear();
    m_impl->elements.clear();
}

void ElementIndex::Query(const WorldBox& box, const std::function<void(CCeliangLine&)>& fn) const {
    m_impl->grid.Query(box, [&](std::uint32_t id) { fn(*m_impl->elements[id]); });
}

std::size_t ElementIndex::Count() const { return m_impl->elements.size(); }
double ElementIndex::MarkRadius() const { return m_impl->markRadius; }
std::size_t ElementIndex::Visits() const { return m_impl->grid.Visits(); }
void ElementIndex::ResetVisits() { m_impl->grid.ResetVisits(); }

// ---- picking -----------------------------------------------------------------

CAD_META* PickEntity(const DissectCadFile& d, const BaseEntityIndex& index, CadPoint at, double aperture) {
    if (!cadparts::IsFinitePoint(at) || !(aperture >= 0)) return nullptr;
    const WorldBox near = index_detail::Around(at, aperture);
    const double tol = index_detail::PickTolerance(aperture);
    std::vector<CAD_META*> candidates;
    index.Collect(near, candidates);
    CAD_META* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    cadparts::Shape shape;
    for (CAD_META* meta : candidates) {
        if (!d.IsShown(*meta)) continue;
        double distance = std::numeric_limits<double>::infinity();
        cadparts::ForEachPart(d, &index, *meta, near, [&](const CAD_ENTITY& e, int kind, const Affine2& xf) {
            shape.Clear();
            cadparts::PartShape(e, kind, xf, tol, shape);
            bool inside = false;
            const double stroke = cadparts::ShapeDistance(shape, at, &inside);
            distance = std::min(distance, index_detail::PickScore(stroke, inside, aperture));
        });
        // Candidates come in drawing order: on a tie the later, drawn on top, wins.
        if (distance <= aperture && distance <= bestDistance) {
            best = meta;
            bestDistance = distance;
        }
    }
    return best;
}

std::vector<CAD_META*> BoxPickEntities(const DissectCadFile& d, const BaseEntityIndex& index, const WorldBox& box,
                                       bool crossing) {
    std::vector<CAD_META*> candidates, picked;
    if (!cadparts::IsFiniteBox(box)) return picked;
    index.Collect(box, candidates);
    cadparts::Shape shape;
    for (CAD_META* meta : candidates) {
        if (!d.IsShown(*meta)) continue;
        const CAD_ENTITY& e = *meta->pEntity;
        const WorldBox own{std::min(e.x1, e.x2), std::min(e.y1, e.y2), std::max(e.x1, e.x2), std::max(e.y1, e.y2)};
        if (cadparts::IsFiniteBox(own) && box.Contains(own)) {
            picked.push_back(meta);
            continue;
        }
        if (!crossing) continue;
        // A crossing box also takes what its edges cross or what covers it.
        const double tol = std::max(box.x2 - box.x1, box.y2 - box.y1) / 1000;
        bool meets = false;
        cadparts::ForEachPart(d, &index, *meta, box, [&](const CAD_ENTITY& part, int kind, const Affine2& xf) {
            if (meets) return;
            shape.Clear();
            cadparts::PartShape(part, kind, xf, tol, shape);
            meets = cadparts::ShapeMeetsBox(shape, box);
        });
        if (meets) picked.push_back(meta);
    }
    return picked;
}

CCeliangLine* PickElement(const ElementIndex& index, CadPoint at, double aperture,
                          const std::function<bool(const CCeliangLine&)>& accept) {
    if (!cadparts::IsFinitePoint(at) || !(aperture >= 0)) return nullptr;
    const double tol = index_detail::PickTolerance(aperture);
    CCeliangLine* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    cadparts::Shape shape;
    index.Query(index_detail::Around(at, aperture), [&](CCeliangLine& el) {
        if (!el.m_bShown || (accept && !accept(el))) return;
        shape.Clear();
        cadparts::ElementShape(el, tol, shape, index.MarkRadius());
        bool inside = false;
        const double stroke = cadparts::ShapeDistance(shape, at, &inside);
        const double distance = index_detail::PickScore(stroke, inside, aperture);
        if (distance <= aperture && distance < bestDistance) {
            best = &el;
            bestDistance = distance;
        }
    });
    return best;
}

std::vector<CCeliangLine*> BoxPickElements(const ElementIndex& index, const WorldBox& box, bool crossing,
                                           const std::function<bool(const CCeliangLine&)>& accept) {
    std::vector<CCeliangLine*> picked;
    if (!cadparts::IsFiniteBox(box)) return picked;
    const double tol = std::max(box.x2 - box.x1, box.y2 - box.y1) / 1000;
    cadparts::Shape shape;
    index.Query(box, [&](CCeliangLine& el) {
        if (!el.m_bShown || (accept && !accept(el))) return;
        const WorldBox own = ElementBox(el, index.MarkRadius());
        bool take = cadparts::IsFiniteBox(own) && box.Contains(own);
        if (!take && crossing) {
            shape.Clear();
            cadparts::ElementShape(el, tol, shape, index.MarkRadius());
            take = cadparts::ShapeMeetsBox(shape, box);
        }
        if (take) picked.push_back(&el);
    });
    std::stable_sort(picked.begin(), picked.end(),
                     [](const CCeliangLine* a, const CCeliangLine* b) { return a->iNum < b->iNum; });
    return picked;
}

}  // namespace ordaline
