// The counting tools: count marks on block references (of the picked blocks,
// or near added lines), on texts, and selecting the marks of one item. Each
// tool finds everything first and builds its marks, then hands them over in
// one go: a tool that finds nothing sends nothing and leaves the drawing as
// it was.
#include "Ordaline/control/CountingTools.h"
#include "Ordaline/control/PointTools.h"
#include "Ordaline/control/Ordaline.h"

#include "Ordaline/CadGeometry.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/CadParts.h"
#include "Ordaline/control/ItemPicker.h"
#include "platform/DialogPlacement.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/TrimBlanks.h"
#include "platform/WxText.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ordaline::counting {

// ---- finding ------------------------------------------------------------------------

PointSieve::PointSieve(double tolerance, std::size_t expected)
    : m_tol(std::isfinite(tolerance) && tolerance > 0 ? tolerance : 0), m_cell(m_tol > 0 ? 4 * m_tol : 1)
{
    if (expected) {
        std::size_t slots = 64;
        while (slots < expected * 2)
            slots *= 2;
        m_slots.assign(slots, -1);
        m_points.reserve(expected);
        m_next.reserve(expected);
    }
}

std::pair<std::int64_t, std::int64_t> PointSieve::CellOf(CadPoint p) const
{
    return {static_cast<std::int64_t>(std::floor(p.x / m_cell)), static_cast<std::int64_t>(std::floor(p.y / m_cell))};
}

int* PointSieve::Slot(std::int64_t cx, std::int64_t cy, bool make)
{
    if (make && (m_used + 1) * 2 > m_slots.size()) {
        // Open addressing, at most half full.
        std::vector<int> old(std::max<std::size_t>(64, m_slots.size() * 2), -1);
        old.swap(m_slots);
        m_used = 0;
        for (int head : old)
            if (head != -1) {
                const auto [x, y] = CellOf(m_points[head]);
                *Slot(x, y, true) = head;
            }
    }
    if (m_slots.empty())
        return nullptr;
    // A slot holds only the cell's newest point (small enough to stay in
    // the cache); the point tells the cell.
    std::uint64_t h = static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(cy);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 29;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        int& head = m_slots[i];
        if (head == -1) {
            if (!make)
                return nullptr;
            ++m_used;
            return &head;
        }
        if (CellOf(m_points[head]) == std::make_pair(cx, cy))
            return &head;
    }
}

bool PointSieve::Add(CadPoint p)
{
    // Cells four tolerances wide: the disc about p meets its own cell, and
    // the next one across an edge that lies within a quarter of a cell.
    const double fx = p.x / m_cell, fy = p.y / m_cell;
    // A point that is not a number, or off any drawing, is never kept.
    if (!(std::fabs(fx) < 1e15 && std::fabs(fy) < 1e15))
        return false;
    const double flx = std::floor(fx), fly = std::floor(fy);
    const auto cx = static_cast<std::int64_t>(flx), cy = static_cast<std::int64_t>(fly);
    const std::int64_t x0 = fx - flx < 0.25 ? cx - 1 : cx, x1 = fx - flx > 0.75 ? cx + 1 : cx;
    const std::int64_t y0 = fy - fly < 0.25 ? cy - 1 : cy, y1 = fy - fly > 0.75 ? cy + 1 : cy;
    for (std::int64_t x = x0; x <= x1; ++x)
        for (std::int64_t y = y0; y <= y1; ++y) {
            const int* head = Slot(x, y, false);
            for (int i = head ? *head : -1; i != -1; i = m_next[i]) {
                const double dx = m_points[i].x - p.x, dy = m_points[i].y - p.y;
                if (dx * dx + dy * dy <= m_tol * m_tol)
                    return false;
            }
        }
    int* head = Slot(cx, cy, true);
    m_next.push_back(*head);   // -1 in a fresh cell: the chain ends there
    *head = static_cast<int>(m_points.size());
    m_points.push_back(p);
    return true;
}

void InsertPoints(const CAD_INSERT& insert, std::vector<CadPoint>& out)
{
    const int cols = std::clamp(insert.iCols, 1, 1000);
    const int rows = std::clamp(insert.iRows, 1, 1000);
    if (cols == 1 && rows == 1) {
        out.push_back(insert.ptInsert);
        return;
    }
    // The cells sit at the base point of each copy of the block.
    static const CAD_BLOCK kNoBlock;
    const CAD_BLOCK& block = insert.pBlock ? *insert.pBlock : kNoBlock;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            out.push_back(InsertTransform(insert, block, c, r).Apply(block.basePoint));
}

namespace {

// Whether the entry is one of the list's (std::less orders any two addresses).
bool CountingWithin(const CAD_META* meta, const std::vector<CAD_META>& list)
{
    const std::less<const CAD_META*> before;
    return !list.empty() && !before(meta, &list.front()) && !before(&list.back(), meta);
}

const CAD_INSERT* CountingInsert(const CAD_META& meta)
{
    return meta.iKind == CAD_KIND_INSERT && meta.pEntity ? static_cast<const CAD_INSERT*>(meta.pEntity.get())
                                                         : nullptr;
}

// The block that holds a picked part directly, or null.
const CAD_BLOCK* CountingHolder(const DissectCadFile& d, const CAD_META* meta)
{
    for (const auto& [name, block] : d.m_mapBlocks) {
        if (CountingWithin(meta, block->listEntities))
            return block.get();
    }
    return nullptr;
}

// The outermost blocks referenced in the model space that hold `holder`
// (itself included), through the blocks that reference it.
std::vector<std::string> CountingOutermost(const DissectCadFile& d, const std::string& holder)
{
    std::unordered_set<std::string> inModel;
    for (const CAD_META& meta : d.m_arrEntities)
        if (const CAD_INSERT* ins = CountingInsert(meta); ins && d.IsShown(meta))
            inModel.insert(ins->strBlockName);
    std::unordered_map<std::string, std::set<std::string>> parents;
    for (const auto& [name, block] : d.m_mapBlocks)
        for (const CAD_META& meta : block->listEntities)
            if (const CAD_INSERT* ins = CountingInsert(meta))
                parents[ins->strBlockName].insert(name);
    // Every block above the holder; then those of them referenced in the
    // model space that no block above them is.
    std::set<std::string> above{holder};
    std::vector<std::string> todo{holder};
    while (!todo.empty()) {
        const std::string name = todo.back();
        todo.pop_back();
        for (const std::string& parent : parents[name])
            if (above.insert(parent).second)
                todo.push_back(parent);
    }
    std::vector<std::string> result;
    for (const std::string& name : above) {
        if (!inModel.count(name))
            continue;
        bool heldByCounted = false;
        std::set<std::string> seen;
        std::vector<std::string> up(parents[name].begin(), parents[name].end());
        while (!up.empty() && !heldByCounted) {
            const std::string p = up.back();
            up.pop_back();
            if (!seen.insert(p).second)
                continue;
            heldByCounted = inModel.count(p) > 0;
            for (const std::string& q : parents[p])
                up.push_back(q);
        }
        if (!heldByCounted)
            result.push_back(name);
    }
    return result;
}

}  // namespace

std::vector<std::string> PickedBlockNames(const DissectCadFile& d, const std::vector<CAD_META*>& picked)
{
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    for (const CAD_META* meta : picked) {
        if (!meta)
            continue;
        if (CountingWithin(meta, d.m_arrEntities)) {
            if (const CAD_INSERT* ins = CountingInsert(*meta); ins && d.IsShown(*meta))
                add(ins->strBlockName);
        } else if (const CAD_BLOCK* holder = CountingHolder(d, meta)) {
            for (const std::string& name : CountingOutermost(d, holder->strName))
                add(name);
        }
    }
    return names;
}

std::map<std::string, std::vector<CadPoint>> CountBlocks(const DissectCadFile& d,
                                                         const std::vector<std::string>& names, double tolerance)
{
    // A count names a few blocks: they are compared one by one.
    struct Wanted {
        const std::string* name;
        std::vector<CadPoint> candidates;
    };
    std::vector<Wanted> wanted;
    for (const std::string& name : names)
        if (std::none_of(wanted.begin(), wanted.end(), [&](const Wanted& w) { return *w.name == name; }))
            wanted.push_back({&name, {}});
    // Whether a layer is drawn, remembered: references of a kind mostly share one.
    std::unordered_map<std::string, bool> layers;
    const std::string* lastLayer = nullptr;
    bool lastVisible = false;
    auto layerVisible = [&](const std::string& layer) {
        if (!lastLayer || *lastLayer != layer) {
            auto [it, fresh] = layers.try_emplace(layer, false);
            if (fresh)
                it->second = d.IsLayerVisible(layer);
            lastLayer = &it->first;
            lastVisible = it->second;
        }
        return lastVisible;
    };
    const std::vector<CAD_META>& all = d.m_arrEntities;
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The references lie scattered on the heap: ask for the one a few
        // steps ahead while this one is read.
        if (i + kAhead < all.size() && all[i + kAhead].iKind == CAD_KIND_INSERT)
            for (std::size_t line = 0; line < sizeof(CAD_INSERT); line += 64)
                __builtin_prefetch(reinterpret_cast<const char*>(all[i + kAhead].pEntity.get()) + line);
        const CAD_META& meta = all[i];
        if (meta.iKind != CAD_KIND_INSERT || !meta.pEntity)
            continue;
        const auto& ins = static_cast<const CAD_INSERT&>(*meta.pEntity);
        auto it = std::find_if(wanted.begin(), wanted.end(),
                               [&](const Wanted& w) { return *w.name == ins.strBlockName; });
        if (it == wanted.end() || ins.m_bHidden || !layerVisible(ins.strLayer))
            continue;
        InsertPoints(ins, it->candidates);
    }
    std::map<std::string, std::vector<CadPoint>> found;
    for (Wanted& w : wanted) {
        std::vector<CadPoint>& points = found[*w.name];
        PointSieve sieve(tolerance, w.candidates.size());
        for (const CadPoint& p : w.candidates)
            if (cadparts::IsFinitePoint(p) && sieve.Add(p))
                points.push_back(p);
    }
    return found;
}

std::vector<CadPoint> CountTexts(const DissectCadFile& d, const std::string& text, bool contains, double tolerance)
{
    std::vector<CadPoint> found;
    const std::string wanted = platform::TrimBlanks(text);
    if (wanted.empty())
        return found;
    PointSieve sieve(tolerance);
    for (const CAD_META& meta : d.m_arrEntities) {
        const std::string* own = nullptr;
        CadPoint anchor;
        if (meta.iKind == CAD_KIND_TEXT) {
            if (auto* t = dynamic_cast<const CAD_TEXT*>(meta.pEntity.get())) {
                own = &t->strText;
                anchor = t->ptInsert;
            }
        } else if (meta.iKind == CAD_KIND_MTEXT) {
            if (auto* t = dynamic_cast<const CAD_MTEXT*>(meta.pEntity.get())) {
                own = &t->strText;
                anchor = t->ptInsert;
            }
        }
        if (!own || !d.IsShown(meta))
            continue;
        const std::string mine = platform::TrimBlanks(*own);
        if (contains ? mine.find(wanted) == std::string::npos : mine != wanted)
            continue;
        const CAD_ENTITY& e = *meta.pEntity;
        CadPoint centre{(e.x1 + e.x2) / 2, (e.y1 + e.y2) / 2};
        if (!cadparts::IsFinitePoint(centre))
            centre = anchor;
        if (sieve.Add(centre))
            found.push_back(centre);
    }
    return found;
}

// ---- the text dialog ------------------------------------------------------------------

CDialogCountText::CDialogCountText(wxWindow* parent, COrdaline& ctl, const wxString& text)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("根据输入文字数数量"))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* fields = new wxFlexGridSizer(2, 6, 6);
    fields->AddGrowableCol(1);
    const auto addField = [&](const char* label, wxWindow* field) {
        fields->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(label)), 0, wxALIGN_CENTER_VERTICAL);
        fields->Add(field, 1, wxEXPAND);
    };
    m_pText = new wxTextCtrl(this, IDC_TEXT, text, wxDefaultPosition, wxSize(ConvertDialogToPixels(wxSize(140, 0)).x, -1));
    addField("文字：", m_pText);
    m_pItem = new wxComboBox(this, IDC_ITEM);
    addField("项目名称：", m_pItem);
    m_pLocation = new wxComboBox(this, IDC_LOCATION);
    addField("项目位置：", m_pLocation);
    // A count is in pieces unless the chosen item says otherwise.
    m_pUnit = new wxTextCtrl(this, IDC_UNIT, wxString::FromUTF8("个"));
    addField("单位：", m_pUnit);
    sizer->Add(fields, 0, wxEXPAND | wxALL, 10);
    m_pContains = new wxCheckBox(this, IDC_CONTAINS, wxString::FromUTF8("包含"));
    sizer->Add(m_pContains, 0, wxLEFT | wxRIGHT, 10);
    m_picker = std::make_unique<ItemPicker>(ctl, *m_pItem, *m_pLocation, nullptr, m_pUnit);
    m_picker->Fill(305);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    platform::CentreOnOwner(*this);
    m_pText->SetFocus();
    m_pText->SelectAll();
}

CDialogCountText::~CDialogCountText() = default;

bool CDialogCountText::TransferDataFromWindow()
{
    m_strText = m_pText->GetValue();
    m_strItemName = m_pItem->GetValue().Strip(wxString::both);
    m_strLocation = m_pLocation->GetValue().Strip(wxString::both);
    m_strUnit = m_pUnit->GetValue().Strip(wxString::both);
    m_bContains = m_pContains->GetValue();
    return true;
}

namespace {

// The unit of a count, its multiple when nothing says otherwise, its decimals.
const std::string kCountingUnit = "个", kCountingOne = "1", kCountingWhole = "0";

// The project's database when one is open.
platform::Database* CountingDatabase(COrdaline& ctl)
{
    Project* project = ctl.CurrentProject();
    return project && project->database ? &*project->database : nullptr;
}

// The item name a block was last given (a batch count of it stores the
// name of its row); empty when it has none or no project is open.
std::string CountingStoredName(COrdaline& ctl, const std::string& block)
{
    if (platform::Database* db = CountingDatabase(ctl)) {
        try {
            return ManageFile(ctl.ProgramFolder()).Access_ReadBolckName(*db, block);
        } catch (const platform::DbError&) {
            // The name only labels the row, which the user can rename: the
            // block's own name will do.
        }
    }
    return {};
}

// The item name a block was last given; the block's own name when it has none.
std::string CountingItemName(COrdaline& ctl, const std::string& block)
{
    std::string name = CountingStoredName(ctl, block);
    return name.empty() ? block : name;
}

// What a block's references are counted as when the page names no item:
// the name the block was last given, unless no mark of a row of that name
// stands on them and a mark of another row does; that row was the count's
// and has been renamed since, so the count goes by its name now (a rename
// and its undo carry the count with them).
std::string CountingBlockItem(COrdaline& ctl, const std::string& block, const std::vector<CadPoint>& points,
                              double tol)
{
    const std::string stored = CountingStoredName(ctl, block);
    if (stored.empty())
        return block;
    for (const CadPoint& p : points)
        if (ordaline::MarkedAt(ctl, p, tol, stored))
            return stored;
    for (const CadPoint& p : points)
        if (const RowData* row = ordaline::MarkRowAt(ctl, p, tol, [](const RowData&) { return true; }))
            return row->strMingcheng;
    return stored;
}

// The project's row of that id, or null.
RowData* CountingRowOf(COrdaline& ctl, int rowId)
{
    Project* project = ctl.CurrentProject();
    if (rowId == -1 || !project || !project->pTable)
        return nullptr;
    return project->pTable->FindRow(rowId);
}

bool CountingIsAddedLine(const CCeliangLine& e)
{
    return e.iRowNum != -1 && (e.iFlag == element_kind::kLine || e.iFlag == element_kind::kArc) && e.m_bShown;
}

// Frees the rows of the block groups when no view took them (309 unhandled).
void CountingDisposeBlockRows(std::intptr_t payload)
{
    auto* groups = reinterpret_cast<std::map<std::string, BlockGroup>*>(payload);
    for (auto& [name, group] : *groups) {
        delete group.pRow;
        group.pRow = nullptr;
    }
}

// Counts the shown references of `block` whose insertion point lies within
// the device distance of one of `lines`; each reference goes to the row of
// its nearest line, one numbered group per row, and the groups go to the
// view (507).
void CountingNearLines(COrdaline& ctl, const std::string& block, const std::vector<CCeliangLine*>& lines)
{
    DissectCadFile* d = ctl.Dissect();
    if (!d || lines.empty())
        return;
    // No device distance set: a device counts when it touches the line on
    // the screen (the picking aperture).
    const double shebei = ctl.WiringSettingsNow().fShebei;
    const double reach = shebei > 0 ? shebei : ctl.Aperture();
    struct Hit {
        double distance;
        int row;
        std::size_t order;   // drawing order of the reference, then its cell
        CadPoint at;
    };
    std::map<std::pair<const CAD_META*, std::size_t>, Hit> nearest;
    ordaline::cadparts::Shape shape;
    std::vector<CadPoint> cells;
    for (const CCeliangLine* line : lines) {
        shape.Clear();
        ordaline::cadparts::ElementShape(*line, reach / 100, shape);
        ordaline::WorldBox box = ordaline::ElementBox(*line);
        if (!ordaline::cadparts::IsFiniteBox(box))
            continue;
        box = {box.x1 - reach, box.y1 - reach, box.x2 + reach, box.y2 + reach};
        ctl.BaseIndex().Query(box, [&](CAD_META& meta) {
            const CAD_INSERT* ins = CountingInsert(meta);
            if (!ins || ins->strBlockName != block || !d->IsShown(meta))
                return;
            cells.clear();
            InsertPoints(*ins, cells);
            const auto index = static_cast<std::size_t>(&meta - d->m_arrEntities.data());
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const double distance = ordaline::cadparts::ShapeDistance(shape, cells[c], nullptr);
                if (!(distance <= reach))
                    continue;
                const Hit hit{distance, line->iRowNum, index * 1000000 + c, cells[c]};
                auto [it, fresh] = nearest.try_emplace({&meta, c}, hit);
                if (!fresh && distance < it->second.distance)
                    it->second = hit;
            }
        });
    }
    std::vector<Hit> hits;
    for (const auto& [key, hit] : nearest)
        hits.push_back(hit);
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.order < b.order; });

    std::map<int, CountGroup> groups;
    PointSieve sieve(ctl.PrecisionSettingsNow().fDianDian);
    const std::string item = hits.empty() ? std::string() : CountingItemName(ctl, block);
    for (const Hit& hit : hits) {
        if (!sieve.Add(hit.at))
            continue;
        auto [it, fresh] = groups.try_emplace(hit.row);
        CountGroup& group = it->second;
        if (fresh) {
            group.strItemName = item;
            group.strUnit = kCountingUnit;
            group.strMultiple = kCountingOne;
            if (const RowData* row = CountingRowOf(ctl, hit.row)) {
                group.strFloor = row->strFenbu;
                group.strRoom = row->strBuwei;
                group.strSystem = row->strXitong;
                group.strBranch = row->strZhilu;
                group.strUse = row->strBeizhu;
                group.strMultiple = row->strXishu;
            }
        }
        CCeliangLine* mark = NewMark(ctl, hit.at);
        if (!mark)
            return;
        group.listElements.push_back(mark);
    }
    if (groups.empty())
        return;
    ctl.SendCountGroups(std::move(groups));
    ctl.ElementsChanged();
    ctl.Refresh(false);
}

// The block of the first pick, or "" when it stands for none.
std::string CountingFirstPickedBlock(COrdaline& ctl)
{
    DissectCadFile* d = ctl.Dissect();
    const std::vector<CAD_META*> picked = ctl.PickedEntities();
    if (!d || picked.empty())
        return {};
    const std::vector<std::string> names = PickedBlockNames(*d, {picked.front()});
    return names.empty() ? std::string() : names.front();
}

}  // namespace

}  // namespace ordaline::counting

// Whether the picks came from a click or from a window, every reference of
// each picked block in the whole drawing is counted: the picks only name
// the blocks.
void COrdaline::AllShushuliang()
{
    using namespace ordaline::counting;
    DissectCadFile* d = Dissect();
    if (!d)
        return;
    const std::vector<std::string> names = PickedBlockNames(*d, m_listPicked);
    if (names.empty()) {
        platform::Inform(wxString::FromUTF8("请先选中底图上要数数量的图块！"), this);
        return;
    }
    const auto found = CountBlocks(*d, names, fDianDian);
    // One block counted is what the user set the page for: its row takes
    // the page's item name, which the block then keeps. Several blocks keep
    // a name each, as one name would add them up as one item.
    CountItemQuery page;
    if (names.size() == 1)
        Send(324, reinterpret_cast<std::intptr_t>(&page));
    std::size_t total = 0, fresh = 0, rows = 0;
    {
        std::lock_guard lock(m_csData);
        // Groups are handed over and cleared within one call: none is left.
        CountingDisposeBlockRows(reinterpret_cast<std::intptr_t>(&m_mapBlockGroups));
        m_mapBlockGroups.clear();
        for (const auto& [name, points] : found) {
            total += points.size();
            const std::string item = points.empty()       ? std::string()
                                     : !page.name.empty() ? page.name
                                                          : CountingBlockItem(*this, name, points, fDianDian);
            BlockGroup group;
            group.strBlockName = name;
            for (const CadPoint& p : points) {
                // A reference a run before counted keeps its mark and row.
                if (ordaline::MarkedAt(*this, p, fDianDian, item))
                    continue;
                CCeliangLine* mark = ordaline::NewMark(*this, p);
                if (!mark) {
                    CountingDisposeBlockRows(reinterpret_cast<std::intptr_t>(&m_mapBlockGroups));
                    m_mapBlockGroups.clear();
                    return;
                }
                group.mapElements[mark->iNum] = mark;
            }
            if (group.mapElements.empty())
                continue;
            fresh += group.mapElements.size();
            auto* row = new RowData;
            row->strMingcheng = item;
            row->strDanwei = kCountingUnit;
            row->strXGongshi = "个数";
            row->strXishu = kCountingOne;
            row->strDian = kCountingWhole;   // no decimals
            row->strGong = std::to_string(group.mapElements.size());
            group.pRow = row;
            m_mapBlockGroups[name] = std::move(group);
        }
        rows = m_mapBlockGroups.size();
        if (rows > 0) {
            for (const auto& [name, group] : m_mapBlockGroups)
                Send(308, reinterpret_cast<std::intptr_t>(group.pRow));
            SendHandOver(309, reinterpret_cast<std::intptr_t>(&m_mapBlockGroups), CountingDisposeBlockRows);
            m_mapBlockGroups.clear();
        }
    }
    ShowReport(ordaline::CountReport("批量数数量", "图块", total, fresh, rows));
    if (rows == 0)
        return;
    ElementsChanged();
    Refresh(false);
}

void COrdaline::ShushuliangWithCeliangLin()
{
    using namespace ordaline::counting;
    std::vector<CCeliangLine*> lines;
    for (CCeliangLine* e : m_listSelected)
        if (CountingIsAddedLine(*e))
            lines.push_back(e);
    const bool firstIsBlock = !m_listPicked.empty() && m_listPicked.front() &&
                              m_listPicked.front()->iKind == CAD_KIND_INSERT;
    if (!firstIsBlock || lines.empty()) {
        platform::Inform(wxString::FromUTF8("请选中已添加测量线和底图上的设备！"), this);
        return;
    }
    const std::string block = CountingFirstPickedBlock(*this);
    if (!block.empty())
        CountingNearLines(*this, block, lines);
}

void COrdaline::ShushuliangWithCeliangAdded()
{
    using namespace ordaline::counting;
    DissectCadFile* d = Dissect();
    const std::string block = CountingFirstPickedBlock(*this);
    if (!d || block.empty())
        return;
    std::vector<CCeliangLine*> lines;
    for (const auto& [num, e] : d->m_mapCeliang)
        if (e && CountingIsAddedLine(*e))
            lines.push_back(e);
    CountingNearLines(*this, block, lines);
}

void COrdaline::ShushuliangWidthText()
{
    using namespace ordaline::counting;
    DissectCadFile* d = Dissect();
    if (!d)
        return;
    wxString prefill;
    for (const CAD_META* meta : m_listPicked) {
        if (!meta || !meta->pEntity)
            continue;
        if (auto* t = dynamic_cast<const CAD_TEXT*>(meta->pEntity.get()))
            prefill = platform::ToWx(t->strText);
        else if (auto* m = dynamic_cast<const CAD_MTEXT*>(meta->pEntity.get()))
            prefill = platform::ToWx(m->strText);
        else
            continue;
        break;
    }
    CDialogCountText dialog(wxGetTopLevelParent(this), *this, prefill);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const std::string text = platform::ToUtf8(dialog.m_strText.Strip(wxString::both));
    const std::vector<CadPoint> found = CountTexts(*d, text, dialog.m_bContains, fDianDian);
    NamedGroup group;
    // A name of blanks names nothing: the text names the row, as when the box is left empty.
    const std::string itemName = platform::ToUtf8(dialog.m_strItemName);
    group.strItemName = platform::IsBlank(itemName) ? platform::TrimBlanks(text) : itemName;
    group.strLocation = platform::ToUtf8(dialog.m_strLocation);
    group.strUnit = dialog.m_strUnit.empty() ? kCountingUnit : platform::ToUtf8(dialog.m_strUnit);
    {
        std::lock_guard lock(m_csData);
        for (const CadPoint& p : found) {
            // A text a run before counted for this item keeps its mark and row.
            if (ordaline::MarkedAt(*this, p, fDianDian, group.strItemName))
                continue;
            CCeliangLine* mark = ordaline::NewMark(*this, p);
            if (!mark)
                return;
            group.listElements.push_back(mark);
        }
    }
    const std::size_t fresh = group.listElements.size();
    if (fresh == 0) {
        ShowReport(ordaline::CountReport("根据输入文字数数量", "文字", found.size(), 0, 0));
        return;
    }
    {
        std::lock_guard lock(m_csData);
        m_mapNamedGroups.clear();
        m_mapNamedGroups[text] = std::move(group);
    }
    Send(508);
    {
        std::lock_guard lock(m_csData);
        m_mapNamedGroups.clear();
    }
    ShowReport(ordaline::CountReport("根据输入文字数数量", "文字", found.size(), fresh, 1));
    ElementsChanged();
    Refresh(false);
}

// The marks of the same item as the first selected mark: for an added mark
// every added mark whose row has the same item name, for a mark not added
// yet every such mark on a reference of the same block.
void COrdaline::SelectCeliangSehbei()
{
    using namespace ordaline::counting;
    DissectCadFile* d = Dissect();
    if (!d)
        return;
    auto first = std::find_if(m_listSelected.begin(), m_listSelected.end(),
                              [](const CCeliangLine* e) { return e->iFlag == element_kind::kCount; });
    if (first == m_listSelected.end())
        return;
    const CCeliangLine& ref = **first;
    std::vector<CCeliangLine*> chosen;
    auto consider = [&](CCeliangLine* e, const std::function<bool(const CCeliangLine&)>& same) {
        if (e && e->iFlag == element_kind::kCount && e->m_bShown && AcceptsElement(*e) && same(*e))
            chosen.push_back(e);
    };
    if (ref.iRowNum != -1) {
        const RowData* refRow = CountingRowOf(*this, ref.iRowNum);
        std::map<int, bool> sameRow;   // row id → same item
        auto same = [&](const CCeliangLine& e) {
            if (e.iRowNum == -1)
                return false;
            if (e.iRowNum == ref.iRowNum)
                return true;
            auto [it, fresh] = sameRow.try_emplace(e.iRowNum, false);
            if (fresh && refRow) {
                const RowData* row = CountingRowOf(*this, e.iRowNum);
                it->second = row && row->strMingcheng == refRow->strMingcheng;
            }
            return it->second;
        };
        for (const auto& [num, e] : d->m_mapCeliang)
            consider(e, same);
    } else {
        // The block under a mark: a reference whose insertion point is the
        // mark's, as the counting tools and the mark tool place them.
        const double reach = std::max(static_cast<double>(fDianDian), 1e-6);
        std::vector<CadPoint> cells;
        auto blockAt = [&](const CCeliangLine& e) {
            std::string name;
            const ordaline::WorldBox box{e.dbPosX - reach, e.dbPosY - reach, e.dbPosX + reach, e.dbPosY + reach};
            BaseIndex().Query(box, [&](CAD_META& meta) {
                const CAD_INSERT* ins = CountingInsert(meta);
                if (!name.empty() || !ins || !d->IsShown(meta))
                    return;
                cells.clear();
                InsertPoints(*ins, cells);
                for (const CadPoint& p : cells)
                    if (std::hypot(p.x - e.dbPosX, p.y - e.dbPosY) <= reach)
                        name = ins->strBlockName;
            });
            return name;
        };
        const std::string block = blockAt(ref);
        auto same = [&](const CCeliangLine& e) {
            return e.iRowNum == -1 && (&e == &ref || (!block.empty() && blockAt(e) == block));
        };
        if (m_pCurrentMap)
            for (const auto& [num, e] : *m_pCurrentMap)
                consider(e, same);
    }
    SelectElements(chosen, SelectHow::Replace);
    Send(150);
    Send(318);
    Refresh(false);
}
