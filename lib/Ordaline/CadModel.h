// The drawing model: a drawing file read and dissected into entities that a
// CAD viewer can draw, kept per drawing by its CCadManage.
//
// Geometry is in drawing units (doubles); texts are UTF-8; colours are AutoCAD
// colour indexes (256 by layer, 0 by block) unless a true colour is set.
#pragma once

#include "platform/HugePages.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Entity kinds as the entity file stores them.
enum CadKind : int {
    CAD_KIND_LINE = 1,
    CAD_KIND_ARC = 2,
    CAD_KIND_CIRCLE = 3,
    CAD_KIND_ELLIPSE = 4,
    CAD_KIND_LWPOLYLINE = 5,
    CAD_KIND_DIMENSION = 6,
    CAD_KIND_TEXT = 8,
    CAD_KIND_MTEXT = 9,
    CAD_KIND_INSERT = 10,
    CAD_KIND_SOLID = 11,
    CAD_KIND_SPLINE = 13,
    CAD_KIND_HATCH = 14,
    CAD_KIND_PICTURE = 18,
};

struct CadPoint {
    double x = 0;
    double y = 0;
};

// What every entity has. The identifier is stable for the life of the
// drawing and 64-bit; it is never an address.
struct CAD_ENTITY {
    virtual ~CAD_ENTITY() = default;
    std::uint64_t id = 0;
    std::string strLayer;
    int iColor = 256;            // colour index; 256 by layer, 0 by block
    std::int32_t iTrueColor = -1; // 0xRRGGBB when the file gives one
    std::string strLineType;     // "" by layer
    double dLineTypeScale = 1;
    int iLineWeight = -1;        // hundredths of a mm, -1 by layer
    // Extent box in the coordinates of the entity's owner (the drawing, or
    // the block that holds it), computed when the drawing is read.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Marks of the drawing control: picked (in the control's picked list)
    // and hidden (neither drawn nor picked; the saved base-drawing state
    // keeps them in the entity file).
    unsigned char m_bPicked = 0;
    unsigned char m_bHidden = 0;

    CAD_ENTITY() = default;
    CAD_ENTITY(const CAD_ENTITY&) = default;
    CAD_ENTITY& operator=(const CAD_ENTITY&) = default;
    // Entities are carved from slabs shared by the entities a thread makes
    // one after another, not a heap block each: reading a drawing makes
    // hundreds of thousands of them at once, and drops them together. A
    // slab goes back once every entity carved from it is freed, whichever
    // thread frees it.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    // A copy of the entity with every member (a block reference keeps
    // pointing to the same block).
    virtual std::unique_ptr<CAD_ENTITY> Clone() const { return std::make_unique<CAD_ENTITY>(*this); }
};

// One entry of an entity list: the kind and the entity (null for kinds the
// model keeps no body of).
struct CAD_META {
    int iKind = 0;
    std::unique_ptr<CAD_ENTITY> pEntity;
};

struct CAD_BLOCK {
    std::string strName;
    std::int32_t iHeader1 = 0;   // first header value (the block's flags)
    std::int32_t iHeader2 = 0;   // second header value
    CadPoint basePoint;
    std::vector<CAD_META> listEntities;
};

// A record of the drawing's record list (five 32-bit fields; b is not stored
// in the entity file).
struct CadRecord {
    std::int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
};

// One entry of the drawing's layer table. A layer missing from the table is
// drawn white, on and thawed.
struct CAD_LAYER {
    std::string strName;
    int iColor = 7;                // colour index 1..255 (the file's negative value means "off")
    std::int32_t iTrueColor = -1;  // 0xRRGGBB when the file gives one
    std::string strLineType;
    int iLineWeight = -1;
    int bOn = 1;
    int bFrozen = 0;
    int bLocked = 0;
};

// The visibility state of the base drawing: which top-level entities are
// hidden and which layers are switched off.
struct BaseDrawingState {
    std::vector<std::uint64_t> listHidden;   // ids of hidden top-level entities
    std::map<std::string, int> mapLayerOn;   // layer name → 1 on, 0 off
};

class CCeliangLine;

// The entries of a drawing by entity identifier, in one array (open
// addressing): hundreds of thousands of entities are found without a heap
// node each. It has the members of a hash map the program asks for; an
// iterator points at an (identifier, entry) pair, and entries are never null.
class CadIdIndex {
public:
    using value_type = std::pair<std::uint64_t, CAD_META*>;
    using iterator = const value_type*;
    using const_iterator = const value_type*;

    CadIdIndex() = default;
    CadIdIndex(CadIdIndex&& other) noexcept;
    CadIdIndex& operator=(CadIdIndex&& other) noexcept;

    const_iterator find(std::uint64_t id) const;
    const_iterator end() const { return nullptr; }
    std::size_t count(std::uint64_t id) const { return find(id) != end() ? 1 : 0; }
    // Throws std::out_of_range for an identifier without entry.
    CAD_META* at(std::uint64_t id) const;
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Forgets every entry and gives the array back.
    void clear();
    void reserve(std::size_t n);
    // Enters `meta` (not null) under `id`, in the place of any entry before.
    void insert_or_assign(std::uint64_t id, CAD_META* meta);

private:
    void Grow(std::size_t entries);

    // A power of two long; a null entry is a free slot. Megabytes for a
    // large drawing, filled at once: in huge pages.
    platform::HugePageVector<value_type> m_slots;
    std::size_t m_size = 0;
    int m_shift = 64;                 // 64 minus the bits of a slot number
};

class CadReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DissectCadFile {
public:
    std::vector<CAD_META> m_arrEntities;                          // in file order
    CadIdIndex m_mapIndex;                                        // identifier → entry
    std::map<std::string, std::unique_ptr<CAD_BLOCK>> m_mapBlocks;  // by block name
    std::vector<CadRecord> m_listRecords;
    double dbMinX = 0, dbMinY = 0, dbMaxX = 0, dbMaxY = 0;        // extents
    double dbDimTextHeight = 0;
    std::uint64_t m_iNextId = 1;   // the entity-id counter: the next free identifier
    // Layers by name (DXF layer names compare without case: FindLayer folds ASCII case).
    std::map<std::string, CAD_LAYER> m_mapLayers;
    // 1 draws the base drawing in the base colour of the settings.
    int m_iGrey = 0;
    // The picture file of a picture drawing (JPG/BMP): the path (UTF-8) of
    // its copy beside the entity file, set by ManageFile::LoadDrawing; empty
    // for a CAD drawing.
    std::string m_strPicture;
    // The saved visibility state (as the entity file holds it: read, or last saved).
    BaseDrawingState m_savedState;
    // Entities the last read of a DXF file left out for a coordinate or size
    // beyond any real drawing (the reader's message names how many); not
    // kept in the entity file.
    int m_iFarEntitiesDropped = 0;
    // Header settings ("$EXTMIN" …) the last read of a DXF file ignored for
    // a value that is no number; not kept in the entity file.
    std::vector<std::string> m_listBadSettings;

    // The measurement elements of the drawing live in its pool (below):
    // the element map, the control's lists and undo payloads only point
    // into it, so none of them can hold a freed element. Elements leave the
    // map (deleted, undone) but stay in the pool.
    std::map<int, CCeliangLine*> m_mapCeliang;   // stored elements by iNum
    int m_iCeliangNum = 1;                       // the next free element number

    DissectCadFile();
    ~DissectCadFile();
    DissectCadFile(const DissectCadFile&) = delete;
    DissectCadFile& operator=(const DissectCadFile&) = delete;
    // Moving keeps every entity, block and element where it is, so the index
    // and the pointers into the pool stay valid.
    DissectCadFile(DissectCadFile&&) noexcept;

    // Takes an element into the pool (not into the map) and returns it.
    CCeliangLine* AdoptCeliang(std::unique_ptr<CCeliangLine> element);
    // A new element in the pool with the next free number (the counter is raised).
    CCeliangLine* NewCeliang();
    // Frees an element for good (an undo step that owned it is discarded).
    // Refused, false, while the element is still the drawing's stored
    // element of its number, and for an element not in the pool (already
    // freed, or another drawing's): nothing is freed twice. Takes constant
    // time, so discarding a step costs what the step holds, whatever the
    // size of the drawing.
    bool ReleaseCeliang(CCeliangLine* element);
    // Whether the pool holds the element (never reads through the pointer).
    bool HoldsCeliang(const CCeliangLine* element) const { return m_poolSlots.count(element) != 0; }
    // Whether the element is the drawing's stored element of its number
    // (m_mapCeliang); an element of the current measurement is not, before
    // it joins a row, nor is a copy of the same number.
    bool StoresCeliang(const CCeliangLine& element) const;
    // Every element the pool holds, in no particular order.
    const std::vector<std::unique_ptr<CCeliangLine>>& PoolCeliang() const { return m_poolCeliang; }

    // Rebuilds m_mapIndex from m_arrEntities (a later identifier wins).
    void RebuildIndex();
    // Empties what the drawing file gives (entities, blocks, records, layers,
    // extents, the saved state, the grey mode and the picture text); the
    // element pool, map and counter are kept.
    void Clear();

    // A fresh identifier (the counter, then raised).
    std::uint64_t NewId() { return m_iNextId++; }
    // The block of that name, or null.
    CAD_BLOCK* FindBlock(const std::string& name) const;
    // Points every block reference and dimension at its block by name (null
    // when the drawing has no block of that name).
    void LinkBlocks();
    // Recomputes every entity's extent box (block references through their
    // blocks, nested references expanded to a bounded depth) and the
    // drawing's extents from the entity array; all 0 for an empty drawing.
    void ComputeExtents();
    // Widen the drawing's extents by one coordinate.
    void MaxAndMinX(float x);
    void MaxAndMinY(float y);

    // The layer of that name (ASCII case folded), or null.
    const CAD_LAYER* FindLayer(const std::string& name) const;
    CAD_LAYER* FindLayer(const std::string& name);
    // Whether entities of that layer are drawn: on and not frozen (unknown layers are).
    bool IsLayerVisible(const std::string& name) const;
    // The present visibility state, and going back to one: every top-level
    // entity is hidden exactly when listed; listed layers are switched on or
    // off, others keep their state.
    BaseDrawingState CaptureBaseState() const;
    void ApplyBaseState(const BaseDrawingState& state);
    // Whether a top-level entity is drawn and pickable: not hidden, its layer visible.
    bool IsShown(const CAD_META& meta) const {
        return meta.pEntity && !meta.pEntity->m_bHidden && IsLayerVisible(meta.pEntity->strLayer);
    }

private:
    // The pool owns every element made or read for this drawing for as long
    // as the drawing is loaded. Each element's slot is kept by address, so
    // freeing one finds it without a search and fills its slot with the last.
    std::vector<std::unique_ptr<CCeliangLine>> m_poolCeliang;
    std::unordered_map<const CCeliangLine*, std::size_t> m_poolSlots;
};

namespace ordaline {
// A text's width guessed without laying it out, in ems: wide (CJK) code
// points count one, the others `narrowWidth`.
double TextWidthUnits(std::string_view text, double narrowWidth);
}  // namespace ordaline

class CCadManage {
public:
    explicit CCadManage(std::string programFolder);

    // Reads a DXF, JPG or BMP file into Dissect(), replacing what it held.
    // Returns 0, or -1 when the file cannot be read (the reason is kept in
    // LastError(); a DWG file gives a reason saying how to save it as DXF).
    // layout: in, 1 to read the paper-space layouts instead of model space;
    // out, whether layouts were found.
    int InsertCadFile(const std::string& path, int bSkipHatch, int& layout);

    DissectCadFile& Dissect() { return m_dissect; }
    const DissectCadFile& Dissect() const { return m_dissect; }
    const std::string& LastError() const { return m_strLastError; }

    std::string m_strAppFolder;

private:
    DissectCadFile m_dissect;
    std::string m_strLastError;
};

// The entity classes (CAD_LINE … CAD_HATCH, CAD_PICTURE).
#include "Ordaline/CadEntities.h"

