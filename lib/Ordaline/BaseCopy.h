// Copying base-drawing entities (lines, texts, block references …) and
// placing the copies in the same or another drawing: the model side, without
// windows. The buffer lives in the application object so that a copy made in
// one drawing window can be placed in another.
#pragma once

#include "Ordaline/CadModel.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ordaline {

// The copied entities. The buffer owns its duplicates (entities and blocks)
// until a paste hands copies of them to a drawing, so closing the source
// drawing never leaves it pointing at freed entities.
struct BaseCopyBuffer {
    std::vector<CAD_META> m_listCopiedBase;                               // in copy order
    std::map<std::string, std::unique_ptr<CAD_BLOCK>> m_mapCopiedBlocks;  // one duplicate per block name
    int m_iBaseCopied = 0;   // 1 once a copy met a picked entity, 0 after a paste
    // The joint extent of the duplicated entities (drawing units).
    double m_fCopyMinX = 0, m_fCopyMaxX = 0, m_fCopyMinY = 0, m_fCopyMaxY = 0;

    // Drops what the buffer holds (m_iBaseCopied stays).
    void Clear();
};

// Duplicates the picked top-level entities into the buffer (emptied first).
// Kinds copied: lines, arcs, circles, ellipses, polylines, dimensions (with
// the lines, arcs, circles, polylines, multi-line texts and solids of their
// blocks), texts, block references (CopyInsertBlock), solids and hatches;
// other kinds are passed over. Null entries are skipped.
void CopyBaseEntities(BaseCopyBuffer& buffer, const std::vector<CAD_META*>& picked);

// Fills `target` from the reference `source` and points it at the buffer's
// duplicate of its block, made on first use (nested references duplicate
// their blocks once each; ellipses, dimensions, multi-line texts and the
// kinds without body inside blocks are left out).
void CopyInsertBlock(BaseCopyBuffer& buffer, CAD_INSERT& target, const CAD_INSERT& source);

// What a paste changed in a drawing, so that it can be taken back when
// storing it fails.
struct BasePastePlacement {
    std::size_t entitiesBefore = 0;          // the size of the entity array before
    std::uint64_t nextIdBefore = 0;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;   // the drawing's extents before
    std::vector<std::string> addedBlocks;    // block names the paste registered
};

// Places copies of the buffer's entities in `d` with the copy's lower left
// corner at (x, y): each entity and its extent box moves by the exact offset
// and gets a new id; a dimension's drawn parts move with it; the duplicated
// blocks join the block table, a name the drawing has already taken being
// registered under a new unique name that the pasted references follow;
// the drawing's extents grow to the picked point and the far corner of the
// copy; the index is rebuilt. The buffer is left as it is (the caller
// empties it once the drawing is stored).
BasePastePlacement PlaceCopiedBase(const BaseCopyBuffer& buffer, DissectCadFile& d, double x, double y);

// Takes a placement back: the pasted entities and blocks leave the drawing
// and its counter, extents and index are as before.
void UndoBasePlacement(DissectCadFile& d, const BasePastePlacement& placement);

}  // namespace ordaline
