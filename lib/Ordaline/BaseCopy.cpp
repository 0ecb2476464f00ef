// Copying base-drawing entities into the copy buffer and placing them in a drawing.
#include "Ordaline/BaseCopy.h"

#include "Ordaline/BaseDrawingOps.h"
#include "Ordaline/CadGeometry.h"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <utility>

namespace ordaline {

namespace {

bool BaseCopyKindIn(int kind, std::initializer_list<int> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// A duplicate as a new entity would be: every member copied but the id and
// the control's marks, which belong to the entity it will become.
CAD_META BaseCopyDuplicate(const CAD_META& source) {
    CAD_META copy;
    copy.iKind = source.iKind;
    copy.pEntity = source.pEntity->Clone();
    copy.pEntity->id = 0;
    copy.pEntity->m_bPicked = 0;
    copy.pEntity->m_bHidden = 0;
    return copy;
}

// Duplicates one entity of a block or of the picks when its kind is among
// `plain`, or a block reference when `references` says so; nothing for
// other kinds.
bool BaseCopyEntity(BaseCopyBuffer& buffer, const CAD_META& source, std::initializer_list<int> plain,
                    bool references, CAD_META& out) {
    if (!source.pEntity) return false;
    if (BaseCopyKindIn(source.iKind, plain)) {
        out = BaseCopyDuplicate(source);
        return true;
    }
    if (references && source.iKind == CAD_KIND_INSERT) {
        auto insert = std::make_unique<CAD_INSERT>();
        CopyInsertBlock(buffer, *insert, static_cast<const CAD_INSERT&>(*source.pEntity));
        out.iKind = CAD_KIND_INSERT;
        out.pEntity = std::move(insert);
        return true;
    }
    return false;
}

// A dimension's drawn parts: the buffer's duplicate of its block, shared by
// every copied dimension naming the same block.
void BaseCopyDimensionBlock(BaseCopyBuffer& buffer, CAD_DIMENSION& target, const CAD_DIMENSION& source) {
    target.pBlock = nullptr;
    if (!source.pBlock) return;
    auto& slot = buffer.m_mapCopiedBlocks[source.strBlockName];
    if (!slot) {
        slot = std::make_unique<CAD_BLOCK>();
        slot->strName = source.pBlock->strName;
        slot->iHeader1 = source.pBlock->iHeader1;
        slot->iHeader2 = source.pBlock->iHeader2;
        slot->basePoint = source.pBlock->basePoint;
        for (const CAD_META& part : source.pBlock->listEntities) {
            CAD_META copy;
            if (BaseCopyEntity(buffer, part, {CAD_KIND_LINE, CAD_KIND_ARC, CAD_KIND_CIRCLE, CAD_KIND_LWPOLYLINE,
                                              CAD_KIND_MTEXT, CAD_KIND_SOLID},
                               false, copy))
                slot->listEntities.push_back(std::move(copy));
        }
    }
    target.pBlock = slot.get();
}

void BaseCopyWiden(BaseCopyBuffer& buffer, const CAD_ENTITY& e) {
    if (buffer.m_listCopiedBase.size() == 1) {
        buffer.m_fCopyMinX = e.x1;
        buffer.m_fCopyMinY = e.y1;
        buffer.m_fCopyMaxX = e.x2;
        buffer.m_fCopyMaxY = e.y2;
        return;
    }
    buffer.m_fCopyMinX = std::min(buffer.m_fCopyMinX, e.x1);
    buffer.m_fCopyMinY = std::min(buffer.m_fCopyMinY, e.y1);
    buffer.m_fCopyMaxX = std::max(buffer.m_fCopyMaxX, e.x2);
    buffer.m_fCopyMaxY = std::max(buffer.m_fCopyMaxY, e.y2);
}

// Moves an entity and its extent box.
void BaseCopyMove(CAD_META& meta, double dx, double dy) {
    if (!meta.pEntity) return;
    TransformEntity(meta, Affine2::Translate(dx, dy));
    CAD_ENTITY& e = *meta.pEntity;
    e.x1 += dx;
    e.x2 += dx;
    e.y1 += dy;
    e.y2 += dy;
}

// New ids for the entities of a block the paste registers. Nested blocks
// are registered by the same paste and numbered on their own turn, so the
// drawing's own blocks are never renumbered.
void RenumberBlockEntities(DissectCadFile& d, CAD_BLOCK& block) {
    for (CAD_META& meta : block.listEntities)
        if (meta.pEntity) meta.pEntity->id = d.NewId();
}

// A block name the drawing does not use and the paste does not give away.
std::string BaseCopyFreeName(const DissectCadFile& d, const std::string& name, const std::set<std::string>& taken) {
    for (int n = 1;; ++n) {
        std::string candidate = name + "_" + std::to_string(n);
        if (!d.FindBlock(candidate) && !taken.count(candidate)) return candidate;
    }
}

}  // namespace

void BaseCopyBuffer::Clear() {
    m_listCopiedBase.clear();
    m_mapCopiedBlocks.clear();
    m_fCopyMinX = m_fCopyMaxX = m_fCopyMinY = m_fCopyMaxY = 0;
}

void CopyInsertBlock(BaseCopyBuffer& buffer, CAD_INSERT& target, const CAD_INSERT& source) {
    target = source;
    target.id = 0;
    target.m_bPicked = 0;
    target.m_bHidden = 0;
    target.pBlock = nullptr;
    if (auto it = buffer.m_mapCopiedBlocks.find(source.strBlockName); it != buffer.m_mapCopiedBlocks.end()) {
        target.pBlock = it->second.get();
        return;
    }
    if (!source.pBlock) return;
    // Entered before it is filled, so a block that nests itself ends there.
    auto& block = buffer.m_mapCopiedBlocks[source.strBlockName];
    block = std::make_unique<CAD_BLOCK>();
    block->strName = source.pBlock->strName;
    block->iHeader1 = source.pBlock->iHeader1;
    block->iHeader2 = source.pBlock->iHeader2;
    block->basePoint = source.pBlock->basePoint;
    target.pBlock = block.get();
    CAD_BLOCK* filled = block.get();   // the map may grow while the block is filled
    for (const CAD_META& part : source.pBlock->listEntities) {
        CAD_META copy;
        if (BaseCopyEntity(buffer, part, {CAD_KIND_LINE, CAD_KIND_ARC, CAD_KIND_CIRCLE, CAD_KIND_LWPOLYLINE,
                                          CAD_KIND_TEXT, CAD_KIND_SOLID, CAD_KIND_HATCH},
                           true, copy))
            filled->listEntities.push_back(std::move(copy));
    }
}

void CopyBaseEntities(BaseCopyBuffer& buffer, const std::vector<CAD_META*>& picked) {
    buffer.Clear();
    for (const CAD_META* source : picked) {
        if (!source || !source->pEntity) continue;
        buffer.m_iBaseCopied = 1;
        CAD_META copy;
        if (!BaseCopyEntity(buffer, *source, {CAD_KIND_LINE, CAD_KIND_ARC, CAD_KIND_CIRCLE, CAD_KIND_ELLIPSE,
                                              CAD_KIND_LWPOLYLINE, CAD_KIND_DIMENSION, CAD_KIND_TEXT,
                                              CAD_KIND_SOLID, CAD_KIND_HATCH},
                            true, copy))
            continue;
        if (copy.iKind == CAD_KIND_DIMENSION)
            BaseCopyDimensionBlock(buffer, static_cast<CAD_DIMENSION&>(*copy.pEntity),
                                   static_cast<const CAD_DIMENSION&>(*source->pEntity));
        buffer.m_listCopiedBase.push_back(std::move(copy));
        BaseCopyWiden(buffer, *buffer.m_listCopiedBase.back().pEntity);
    }
}

BasePastePlacement PlaceCopiedBase(const BaseCopyBuffer& buffer, DissectCadFile& d, double x, double y) {
    BasePastePlacement placement;
    placement.entitiesBefore = d.m_arrEntities.size();
    placement.nextIdBefore = d.m_iNextId;
    placement.minX = d.dbMinX;
    placement.minY = d.dbMinY;
    placement.maxX = d.dbMaxX;
    placement.maxY = d.dbMaxY;
    const double dx = x - buffer.m_fCopyMinX;
    const double dy = y - buffer.m_fCopyMinY;

    // The duplicated blocks under the names they will have in the drawing:
    // a name the drawing has already taken stays the drawing's block, and
    // the duplicate, which may differ from it, gets a name of its own.
    std::map<std::string, std::string> names;
    std::set<std::string> taken;
    for (const auto& [name, block] : buffer.m_mapCopiedBlocks) taken.insert(name);
    for (const auto& [name, block] : buffer.m_mapCopiedBlocks) {
        const std::string given = d.FindBlock(name) ? BaseCopyFreeName(d, name, taken) : name;
        taken.insert(given);
        names[name] = given;
    }
    std::vector<CAD_BLOCK*> added;
    for (const auto& [name, source] : buffer.m_mapCopiedBlocks) {
        auto block = std::make_unique<CAD_BLOCK>();
        block->strName = names[name];
        block->iHeader1 = source->iHeader1;
        block->iHeader2 = source->iHeader2;
        block->basePoint = source->basePoint;
        for (const CAD_META& part : source->listEntities)
            if (part.pEntity) block->listEntities.push_back(CAD_META{part.iKind, part.pEntity->Clone()});
        added.push_back(block.get());
        placement.addedBlocks.push_back(block->strName);
        d.m_mapBlocks[block->strName] = std::move(block);
    }
    // References follow their duplicates' names; nothing keeps pointing into
    // the buffer or into the drawing the copy came from.
    const auto link = [&](CAD_META& meta) {
        if (!meta.pEntity) return;
        std::string* blockName = nullptr;
        CAD_BLOCK** pointer = nullptr;
        if (meta.iKind == CAD_KIND_INSERT) {
            auto& insert = static_cast<CAD_INSERT&>(*meta.pEntity);
            blockName = &insert.strBlockName;
            pointer = &insert.pBlock;
        } else if (meta.iKind == CAD_KIND_DIMENSION) {
            auto& dim = static_cast<CAD_DIMENSION&>(*meta.pEntity);
            blockName = &dim.strBlockName;
            pointer = &dim.pBlock;
        } else {
            return;
        }
        if (auto it = names.find(*blockName); it != names.end()) *blockName = it->second;
        *pointer = d.FindBlock(*blockName);
    };
    for (CAD_BLOCK* block : added) {
        for (CAD_META& part : block->listEntities) link(part);
        RenumberBlockEntities(d, *block);
    }

    std::set<const CAD_BLOCK*> movedParts;   // a dimension block's parts move once
    for (const CAD_META& source : buffer.m_listCopiedBase) {
        if (!source.pEntity) continue;
        CAD_META meta{source.iKind, source.pEntity->Clone()};
        link(meta);
        BaseCopyMove(meta, dx, dy);
        meta.pEntity->id = d.NewId();
        if (meta.iKind == CAD_KIND_DIMENSION) {
            CAD_BLOCK* parts = static_cast<CAD_DIMENSION&>(*meta.pEntity).pBlock;
            if (parts && std::find(added.begin(), added.end(), parts) != added.end() && movedParts.insert(parts).second)
                for (CAD_META& part : parts->listEntities) BaseCopyMove(part, dx, dy);
        }
        d.m_arrEntities.push_back(std::move(meta));
    }
    d.RebuildIndex();

    d.dbMinX = std::min(d.dbMinX, x);
    d.dbMinY = std::min(d.dbMinY, y);
    d.dbMaxX = std::max(d.dbMaxX, buffer.m_fCopyMaxX + dx);
    d.dbMaxY = std::max(d.dbMaxY, buffer.m_fCopyMaxY + dy);
    return placement;
}

void UndoBasePlacement(DissectCadFile& d, const BasePastePlacement& placement) {
    d.m_arrEntities.erase(d.m_arrEntities.begin() + static_cast<std::ptrdiff_t>(placement.entitiesBefore),
                          d.m_arrEntities.end());
    for (const std::string& name : placement.addedBlocks) d.m_mapBlocks.erase(name);
    d.m_iNextId = placement.nextIdBefore;
    d.dbMinX = placement.minX;
    d.dbMinY = placement.minY;
    d.dbMaxX = placement.maxX;
    d.dbMaxY = placement.maxY;
    d.RebuildIndex();
}

}  // namespace ordaline
