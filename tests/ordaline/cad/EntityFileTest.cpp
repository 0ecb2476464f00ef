// The entity file: round trips, text encodings, damaged and truncated files,
// the atomic write and ManageFile::ReadDrawing.
#include "support/BuildPaths.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/DxfReader.h"
#include "Ordaline/EntityFile.h"
#include "Ordaline/ManageFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Builds drawings in memory, writes them through ordaline::SerializeDrawing or
// ManageFile::WriteDrawingFile, reads the bytes back and compares the two sides, often by
// serializing the result again and asking for identical bytes. MakeDrawing and FillEveryKind
// supply the sample drawing that the round trip, clone and damage tests share. ExpectRefused and
// ExpectDamaged take altered bytes and ask for the right exception and a drawing left empty. Tests
// that patch bytes rely on fixed places in the head of the file: the version at byte 4, the flags
// at 8, the text height at 12 and the record count at 28. Tests that touch the disk work inside a
// ScratchDir.
const fs::path kCadData = CAD_TEST_DATA_DIR;

// Appends a new entity of type T to the list and returns a reference for the caller to fill in its
// own members. The id comes from the drawing passed in, even when the list belongs to a block, so
// ids stay distinct across blocks and drawing. Layer name and colour derive from the id: id 1
// gives layer "图层1" and colour 1, and id 256 gives colour 0.
template <class T>
T& Add(std::vector<CAD_META>& list, DissectCadFile& d) {
    auto e = std::make_unique<T>();
    e->id = d.NewId();
    e->strLayer = "图层" + std::to_string(e->id);
    e->iColor = static_cast<int>(e->id % 256);
    e->iTrueColor = 0x123456;
    e->strLineType = "DASHED";
    e->dLineTypeScale = 0.5;
    e->iLineWeight = 25;
    // Taken before the pointer is moved into the list. The entity itself stays where it is on the
    // heap, so the reference remains good when the vector later grows and moves its entries.
    T& ref = *e;
    CAD_META meta;
    meta.iKind = T::kKind;
    meta.pEntity = std::move(e);
    list.push_back(std::move(meta));
    return ref;
}

// One entity of every kind, with every member set to something not default,
// in the drawing and in a block; nested blocks; records; an entry without
// entity and an entry of a kind without body.
void FillEveryKind(DissectCadFile& d, std::vector<CAD_META>& list) {
    auto& line = Add<CAD_LINE>(list, d);
    line.ptBegin = {1.5, -2};
    line.ptEnd = {3, 4};
    auto& arc = Add<CAD_ARC>(list, d);
    arc.ptCenter = {5, 6};
    arc.dbRadius = 7;
    arc.dbStartAngle = 10;
    arc.dbEndAngle = 200;
    auto& circle = Add<CAD_CIRCLE>(list, d);
    circle.ptCenter = {8, 9};
    circle.dbRadius = 1.25;
    auto& ellipse = Add<CAD_ELLIPSE>(list, d);
    ellipse.ptCenter = {1, 1};
    ellipse.ptMajor = {0, 3};
    ellipse.dbRatio = 0.25;
    ellipse.dbStartParam = 0.5;
    ellipse.dbEndParam = 2.5;
    auto& poly = Add<CAD_LWPOLYLINE>(list, d);
    poly.iFlags = 1;
    poly.dbWidth = 0.3;
    poly.dbElevation = 2;
    poly.listPoints = {{0, 0, 0.5, 0.1, 0.2}, {10, 0, 0, 0, 0}, {10, 10, -1, 0, 0}};
    auto& dim = Add<CAD_DIMENSION>(list, d);
    dim.iType = 1;
    dim.ptDefinition = {0, -5};
    dim.ptTextMid = {5, -6};
    dim.pt1 = {0, 0};
    dim.pt2 = {10, 0};
    dim.pt3 = {1, 2};
    dim.pt4 = {3, 4};
    dim.dbAngle = 15;
    dim.dbLeader = 2;
    dim.iAttachment = 7;
    dim.dbLineSpacing = 1.5;
    dim.strText = "<> 米";
    dim.strStyle = "标注样式";
    dim.strBlockName = "*D1";
    auto& text = Add<CAD_TEXT>(list, d);
    text.ptInsert = {1, 2};
    text.ptAlign = {3, 4};
    text.dbHeight = 3.5;
    text.dbWidthFactor = 0.8;
    text.dbAngle = 30;
    text.dbOblique = 15;
    text.iGenerationFlags = 2;
    text.iHJust = 1;
    text.iVJust = 2;
    text.strStyle = "宋体";
    text.strText = "一层平面图 ±0.000";
    auto& mtext = Add<CAD_MTEXT>(list, d);
    mtext.ptInsert = {5, 5};
    mtext.dbHeight = 2.5;
    mtext.dbWidth = 100;
    mtext.dbAngle = 90;
    mtext.iAttachment = 5;
    mtext.iDrawingDirection = 3;
    mtext.dbLineSpacing = 1.2;
    mtext.strStyle = "Standard";
    mtext.strText = "第一行\n第二行";
    mtext.strRawText = "{\\f宋体;第一行}\\P第二行";
    auto& insert = Add<CAD_INSERT>(list, d);
    insert.strBlockName = "外块";
    insert.ptInsert = {100, 200};
    insert.dbScaleX = 2;
    insert.dbScaleY = -1;
    insert.dbAngle = 45;
    insert.iCols = 2;
    insert.iRows = 3;
    insert.dbColSpacing = 10;
    insert.dbRowSpacing = 20;
    auto& solid = Add<CAD_SOLID>(list, d);
    solid.pt[0] = {0, 0};
    solid.pt[1] = {1, 0};
    solid.pt[2] = {0, 1};
    solid.pt[3] = {1, 1};
    auto& spline = Add<CAD_SPLINE>(list, d);
    spline.iDegree = 2;
    spline.iFlags = 4;
    spline.listKnots = {0, 0, 0, 1, 1, 1};
    spline.listControlPoints = {{0, 0}, {1, 2}, {3, 0}};
    spline.listWeights = {1, 0.5, 1};
    spline.listFitPoints = {{0, 0}, {3, 0}};
    auto& hatch = Add<CAD_HATCH>(list, d);
    hatch.strPattern = "ANSI31";
    hatch.bSolid = 0;
    hatch.dbScale = 2;
    hatch.dbAngle = 45;
    hatch.ptOrigin = {1, 1};
    // The loops must exist before they are indexed. The first holds a single edge of type 0 with
    // vertices, the second mixes edge types 1 to 4, so the reader has to switch layout from edge
    // to edge within one loop.
    hatch.listLoops.resize(2);
    CAD_HATCH_EDGE polyEdge;
    polyEdge.iType = 0;
    polyEdge.listVertices = {{0, 0, 0, 0, 0}, {5, 0, 0.5, 0, 0}, {5, 5, 0, 0, 0}};
    hatch.listLoops[0].listEdges.push_back(polyEdge);
    CAD_HATCH_EDGE lineEdge;
    lineEdge.iType = 1;
    lineEdge.pt1 = {0, 0};
    lineEdge.pt2 = {1, 1};
    CAD_HATCH_EDGE arcEdge;
    arcEdge.iType = 2;
    arcEdge.ptCenter = {2, 2};
    arcEdge.dbRadius = 1;
    arcEdge.dbStartAngle = 0;
    arcEdge.dbEndAngle = 90;
    arcEdge.bCcw = 0;
    CAD_HATCH_EDGE ellipseEdge;
    ellipseEdge.iType = 3;
    ellipseEdge.ptMajor = {2, 0};
    ellipseEdge.dbRatio = 0.5;
    CAD_HATCH_EDGE splineEdge;
    splineEdge.iType = 4;
    splineEdge.listKnots = {0, 1};
    splineEdge.listControlPoints = {{0, 0}, {1, 1}};
    splineEdge.listWeights = {1, 1};
    splineEdge.listFitPoints = {{0.5, 0.5}};
    hatch.listLoops[1].listEdges = {lineEdge, arcEdge, ellipseEdge, splineEdge};
    auto& picture = Add<CAD_PICTURE>(list, d);
    picture.iWidth = 640;
    picture.iHeight = 480;
    picture.strFileName = "/home/用户/图片.jpg";
    // These last two entries have a null pEntity, so code that walks the list must test the
    // pointer before using it, even where iKind names a kind that normally has a body. With the 13
    // entities above, each call adds 15 entries.
    CAD_META empty;
    empty.iKind = CAD_KIND_LINE;  // an entry whose entity is gone
    list.push_back(std::move(empty));
    CAD_META point;
    point.iKind = 7;  // a kind without body
    list.push_back(std::move(point));
}

// Ids run on through the whole drawing: the inner block takes 1 to 13, the insert in the outer
// block 14 and the drawing's own entities 15 to 27. FillEveryKind puts an insert of "外块" into
// "内块", and "外块" inserts "内块" in turn, so the sample drawing already holds a cycle that
// ComputeExtents has to get out of.
DissectCadFile MakeDrawing() {
    DissectCadFile d;
    auto inner = std::make_unique<CAD_BLOCK>();
    inner->strName = "内块";
    inner->iHeader1 = 2;
    inner->iHeader2 = 7;
    inner->basePoint = {1, 2};
    FillEveryKind(d, inner->listEntities);
    auto outer = std::make_unique<CAD_BLOCK>();
    outer->strName = "外块";
    outer->basePoint = {-5, 0};
    auto& ref = Add<CAD_INSERT>(outer->listEntities, d);
    ref.strBlockName = "内块";
    auto dimBlock = std::make_unique<CAD_BLOCK>();
    dimBlock->strName = "*D1";
    d.m_mapBlocks.emplace("内块", std::move(inner));
    d.m_mapBlocks.emplace("外块", std::move(outer));
    d.m_mapBlocks.emplace("*D1", std::move(dimBlock));
    FillEveryKind(d, d.m_arrEntities);
    // The second record is negative throughout, so a sign lost in writing or reading shows up.
    d.m_listRecords = {{1, 2, 3, 4, 5}, {-1, -2, -3, -4, -5}};
    d.dbDimTextHeight = 3.5;
    // The last three fields are 0, 1, 1 in this layer and 1, 0, 0 in the next, so each of them is
    // written both set and clear. The true colour likewise appears once as a real value and once
    // as -1.
    d.m_mapLayers["墙体"] = CAD_LAYER{"墙体", 1, 0x102030, "DASHED", 35, 0, 1, 1};
    d.m_mapLayers["0"] = CAD_LAYER{"0", 7, -1, "CONTINUOUS", -1, 1, 0, 0};
    // Hides the circle, the third entity of the drawing, so that the file has a hidden entity to
    // store.
    d.m_arrEntities.at(2).pEntity->m_bHidden = 1;
    // Runs after every block is in the map and every insert and dimension has its block name,
    // because the names are what the pBlock pointers are resolved from.
    d.LinkBlocks();
    d.RebuildIndex();
    d.ComputeExtents();
    return d;
}

// The span only points into the string, so the string must outlive its use. A temporary passed
// straight into a call, as in Bytes(flipped(...)), lives until that whole call expression ends and
// is therefore good enough.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Lets a CadReadError pass through to the caller, so a test that uses it for a good file fails if
// the reader refuses that file.
DissectCadFile Parse(const std::string& bytes) {
    DissectCadFile d;
    ordaline::ParseDrawing(Bytes(bytes), d);
    return d;
}

TEST(EntityFile, RoundTripKeepsEveryMemberIdBlockAndRecord) {
    const DissectCadFile original = MakeDrawing();
    const std::string bytes = ordaline::SerializeDrawing(original);
    const DissectCadFile back = Parse(bytes);

    // Every member of every entity is in the bytes: writing what was read
    // gives the same bytes.
    EXPECT_EQ(ordaline::SerializeDrawing(back), bytes);

    ASSERT_EQ(back.m_arrEntities.size(), original.m_arrEntities.size());
    for (size_t i = 0; i < back.m_arrEntities.size(); ++i) {
        EXPECT_EQ(back.m_arrEntities[i].iKind, original.m_arrEntities[i].iKind);
        EXPECT_EQ(back.m_arrEntities[i].pEntity == nullptr, original.m_arrEntities[i].pEntity == nullptr);
        // The two null entries at the end of the sample list have no id to compare. The line
        // before has already checked that both sides agree on which entries are null.
        if (back.m_arrEntities[i].pEntity) { EXPECT_EQ(back.m_arrEntities[i].pEntity->id, original.m_arrEntities[i].pEntity->id); }
    }
    EXPECT_EQ(back.m_mapIndex.size(), original.m_mapIndex.size());
    EXPECT_EQ(back.m_iNextId, original.m_iNextId);
    EXPECT_DOUBLE_EQ(back.dbDimTextHeight, 3.5);
    EXPECT_DOUBLE_EQ(back.dbMinX, original.dbMinX);
    EXPECT_DOUBLE_EQ(back.dbMaxY, original.dbMaxY);

    // Records keep d, e, a and c; b is not stored.
    ASSERT_EQ(back.m_listRecords.size(), 2u);
    EXPECT_EQ(back.m_listRecords[1].a, -1);
    // The record went in with b = -2 and comes back with 0, the value a reader leaves when nothing
    // in the file supplies it.
    EXPECT_EQ(back.m_listRecords[1].b, 0);
    EXPECT_EQ(back.m_listRecords[1].c, -3);
    EXPECT_EQ(back.m_listRecords[1].d, -4);
    EXPECT_EQ(back.m_listRecords[1].e, -5);

    // Blocks, their base points and the references between them.
    ASSERT_EQ(back.m_mapBlocks.size(), 3u);
    const CAD_BLOCK* outer = back.FindBlock("外块");
    ASSERT_NE(outer, nullptr);
    EXPECT_DOUBLE_EQ(outer->basePoint.x, -5);
    auto* ref = static_cast<CAD_INSERT*>(outer->listEntities.at(0).pEntity.get());
    // Compares addresses, not names: the reader must have linked the insert to the very block
    // object held in the drawing just read. No LinkBlocks call is made here, so ParseDrawing has
    // to do the linking itself.
    EXPECT_EQ(ref->pBlock, back.FindBlock("内块"));
    EXPECT_EQ(back.FindBlock("内块")->iHeader2, 7);
    for (const auto& meta : back.m_arrEntities) {
        if (meta.iKind == CAD_KIND_INSERT) { EXPECT_EQ(static_cast<CAD_INSERT&>(*meta.pEntity).pBlock, outer); }
        if (meta.iKind == CAD_KIND_DIMENSION) {
            EXPECT_EQ(static_cast<CAD_DIMENSION&>(*meta.pEntity).pBlock, back.FindBlock("*D1"));
        }
        if (meta.iKind == CAD_KIND_TEXT) { EXPECT_EQ(static_cast<CAD_TEXT&>(*meta.pEntity).strText, "一层平面图 ±0.000"); }
    }
    // Ellipses, splines and pictures inside a block keep their bodies.
    EXPECT_EQ(back.FindBlock("内块")->listEntities.size(), original.FindBlock("内块")->listEntities.size());
    for (const auto& meta : back.FindBlock("内块")->listEntities)
        if (meta.iKind == CAD_KIND_SPLINE) { EXPECT_EQ(static_cast<CAD_SPLINE&>(*meta.pEntity).listWeights.size(), 3u); }
}

// Rebuilds the drawing entity by entity through Clone and compares serialized bytes, so a member
// that is written to the file but forgotten in some Clone shows up as a difference. Ids must be
// carried over as well, since a fresh id would change the bytes.
TEST(EntityFile, ClonesCarryEveryMember) {
    const DissectCadFile original = MakeDrawing();
    DissectCadFile copy;
    for (const auto& meta : original.m_arrEntities) {
        CAD_META m;
        m.iKind = meta.iKind;
        if (meta.pEntity) m.pEntity = meta.pEntity->Clone();
        copy.m_arrEntities.push_back(std::move(m));
    }
    for (const auto& [name, block] : original.m_mapBlocks) {
        auto b = std::make_unique<CAD_BLOCK>();
        b->strName = block->strName;
        b->iHeader1 = block->iHeader1;
        b->iHeader2 = block->iHeader2;
        b->basePoint = block->basePoint;
        for (const auto& meta : block->listEntities) b->listEntities.push_back({meta.iKind, meta.pEntity ? meta.pEntity->Clone() : nullptr});
        copy.m_mapBlocks.emplace(name, std::move(b));
    }
    // What lies outside the entity lists is copied by hand. LinkBlocks, RebuildIndex and
    // ComputeExtents are not called on the copy, so the equality below also requires that the
    // bytes do not depend on their having run.
    copy.m_listRecords = original.m_listRecords;
    copy.m_mapLayers = original.m_mapLayers;
    copy.dbDimTextHeight = original.dbDimTextHeight;
    copy.m_iNextId = original.m_iNextId;
    EXPECT_EQ(ordaline::SerializeDrawing(copy), ordaline::SerializeDrawing(original));
}

// Blocks that refer to themselves, or nest deeper than any drawing does,
// end in an extent, not in endless recursion.
TEST(EntityFile, ExtentsSurviveCyclesAndDeepNesting) {
    DissectCadFile d;
    for (int i = 0; i < 200; ++i) {
        auto block = std::make_unique<CAD_BLOCK>();
        block->strName = "B" + std::to_string(i);
        auto& ref = Add<CAD_INSERT>(block->listEntities, d);
        // Each block inserts the next one, shifted by 1 in x, and has a line ending at x = 1. Seen
        // from the top, the line of B0 ends at 1, that of B1 at 2 and that of B199 at 200; a
        // second turn of the ring would go beyond that.
        ref.strBlockName = "B" + std::to_string((i + 1) % 200);  // B199 refers to B0 again
        ref.ptInsert = {1, 0};
        auto& line = Add<CAD_LINE>(block->listEntities, d);
        line.ptEnd = {1, 1};
        // The key is read from the block in the same call that gives the block away. That works
        // because the move hands over ownership only and the block with its name stays at the same
        // address.
        d.m_mapBlocks.emplace(block->strName, std::move(block));
    }
    auto& top = Add<CAD_INSERT>(d.m_arrEntities, d);
    top.strBlockName = "B0";
    d.LinkBlocks();
    d.ComputeExtents();
    // The lower bound needs at least the line of B0 to be counted. The upper bound allows one full
    // turn of the ring and no more, which leaves the depth at which the walk stops to
    // ComputeExtents.
    EXPECT_GE(d.dbMaxX, 1);
    EXPECT_LE(d.dbMaxX, 200);
    const DissectCadFile back = Parse(ordaline::SerializeDrawing(d));
    EXPECT_EQ(back.m_mapBlocks.size(), 200u);
}

TEST(EntityFile, RoundTripOfReadDrawings) {
    // The last one is a drawing of another program (package librecad-data).
    const fs::path libreCad = "/usr/share/librecad/library/plan/architect/Complete-Lib-E.dxf";
    for (const fs::path& file : {kCadData / "gen_r2018_utf8.dxf", kCadData / "gen_r2000_gbk.dxf", libreCad}) {
        // Drawings that are not installed are passed over, so the test also runs on a machine
        // without the librecad package.
        if (!fs::exists(file))
            continue;
        CCadManage manage("");
        int layout = 0;
        // InsertCadFile reports success as 0. A failure ends the whole test here, with the
        // reader's own message, before an empty drawing could pass the comparisons below.
        ASSERT_EQ(manage.InsertCadFile(file.string(), 0, layout), 0) << manage.LastError();
        const std::string bytes = ordaline::SerializeDrawing(manage.Dissect());
        const DissectCadFile back = Parse(bytes);
        EXPECT_EQ(ordaline::SerializeDrawing(back), bytes) << file;
        EXPECT_EQ(back.m_arrEntities.size(), manage.Dissect().m_arrEntities.size()) << file;
        EXPECT_DOUBLE_EQ(back.dbMaxX, manage.Dissect().dbMaxX) << file;
    }
}

TEST(EntityFile, TextsAreGbkUnlessOneCannotBe) {
    DissectCadFile d;
    auto& text = Add<CAD_TEXT>(d.m_arrEntities, d);
    text.strText = "中文";
    std::string bytes = ordaline::SerializeDrawing(d);
    EXPECT_NE(bytes.find("\xD6\xD0\xCE\xC4"), std::string::npos) << "GBK bytes of 中文";
    std::int32_t flags;
    // The flags are the four bytes at offset 8. They are copied out with memcpy because a char
    // buffer promises no alignment for an int32. 0 stands for GBK texts and 1 for UTF-8.
    std::memcpy(&flags, bytes.data() + 8, 4);
    EXPECT_EQ(flags, 0);

    // An emoji has no GBK form: the whole file goes UTF-8 and says so.
    text.strText = "中文 \xF0\x9F\x98\x80";
    bytes = ordaline::SerializeDrawing(d);
    std::memcpy(&flags, bytes.data() + 8, 4);
    EXPECT_EQ(flags, 1);
    const DissectCadFile back = Parse(bytes);
    EXPECT_EQ(static_cast<CAD_TEXT&>(*back.m_arrEntities.at(0).pEntity).strText, "中文 \xF0\x9F\x98\x80");
    // The layer name could have been written in GBK, but the encoding holds for the whole file. It
    // must therefore be read as UTF-8 too, or it would come back garbled.
    EXPECT_EQ(static_cast<CAD_TEXT&>(*back.m_arrEntities.at(0).pEntity).strLayer, "图层1");
}

// Neighbouring entities mostly share their names, and names may differ in a
// byte only, or be a prefix of another: every entity reads back with its
// own layer, line type and text style, in GBK and in UTF-8 files.
TEST(EntityFile, RepeatedNamesReadBackPerEntity) {
    const std::string layers[] = {"墙体", "墙", "墙体2", "0", "墙体", "", "WALL", "wall", "墙体"};
    // The emoji goes into each text entity and forces the whole file to UTF-8, so the same name
    // pattern is run through both encodings.
    for (const std::string emoji : {"", "\xF0\x9F\x98\x80"}) {
        SCOPED_TRACE(emoji.empty() ? "GBK" : "UTF-8");
        DissectCadFile d;
        for (int i = 0; i < 300; ++i) {
            // Mixes runs with quick alternation. For i = 0 to 8 the index is 0, 1, 0, 2, 1, 2, 2,
            // 3, 2: a name returns after one other in between, and sometimes stands twice in a
            // row. A reader or writer that reuses the previous name without comparing it in full
            // would give some entity its neighbour's layer.
            const std::string& layer = layers[(i / 3 + i % 2) % std::size(layers)];
            if (i % 5 == 0) {
                auto& text = Add<CAD_TEXT>(d.m_arrEntities, d);
                // The two styles differ only by a trailing character. Multiples of 10 get "仿宋体"
                // and the other multiples of 5 get "仿宋", so they take turns from one text to the
                // next.
                text.strStyle = i % 10 ? "仿宋" : "仿宋体";
                text.strText = "门" + emoji;
            } else {
                Add<CAD_LINE>(d.m_arrEntities, d);
            }
            // Replaces the layer that Add derived from the id, which is different for each entity
            // and would leave no repeated names to test.
            d.m_arrEntities.back().pEntity->strLayer = layer;
            d.m_arrEntities.back().pEntity->strLineType = i % 3 ? "虚线" : "DASHED";
        }
        d.RebuildIndex();
        const DissectCadFile back = Parse(ordaline::SerializeDrawing(d));
        ASSERT_EQ(back.m_arrEntities.size(), d.m_arrEntities.size());
        for (size_t i = 0; i < d.m_arrEntities.size(); ++i) {
            const CAD_ENTITY& was = *d.m_arrEntities[i].pEntity;
            const CAD_ENTITY& is = *back.m_arrEntities[i].pEntity;
            EXPECT_EQ(is.strLayer, was.strLayer) << i;
            EXPECT_EQ(is.strLineType, was.strLineType) << i;
            if (const auto* text = dynamic_cast<const CAD_TEXT*>(&was)) {
                EXPECT_EQ(static_cast<const CAD_TEXT&>(is).strStyle, text->strStyle) << i;
                EXPECT_EQ(static_cast<const CAD_TEXT&>(is).strText, text->strText) << i;
            }
        }
    }
}

// Accepts any CadReadError, whether for damage, a foreign file or a later version, provided its
// message speaks of the drawing file ("图纸文件"). Any other exception escapes and fails the test. The
// drawing must hold no entities or blocks afterwards, so a refused file leaves no half-read
// content behind.
void ExpectRefused(const std::string& bytes, const std::string& what) {
    DissectCadFile d;
    d.m_iNextId = 99;
    try {
        ordaline::ParseDrawing(Bytes(bytes), d);
        ADD_FAILURE() << what << ": accepted";
    } catch (const CadReadError& e) {
        EXPECT_NE(std::string(e.what()).find("图纸文件"), std::string::npos) << what << ": " << e.what();
    }
    EXPECT_TRUE(d.m_arrEntities.empty()) << what;
    EXPECT_TRUE(d.m_mapBlocks.empty()) << what;
}

// Damage the drawing's own file may take: refused as damaged, which is what
// lets the drawing window offer to read the drawing file again.
void ExpectDamaged(const std::string& bytes, const std::string& what) {
    DissectCadFile d;
    EXPECT_THROW(ordaline::ParseDrawing(Bytes(bytes), d), ordaline::DamagedEntityFile) << what;
    EXPECT_TRUE(d.m_arrEntities.empty()) << what;
}

// The file of the version before the checksum: the same bytes without it.
std::string AsVersion2(std::string bytes) {
    // The checksum is the last four bytes of the file. Taking it off without also changing the
    // version at offset 4 would leave a file that claims a checksum it does not have.
    bytes.resize(bytes.size() - 4);
    const std::int32_t two = 2;
    std::memcpy(bytes.data() + 4, &two, 4);
    return bytes;
}

TEST(EntityFile, EmptyDrawingReadsAndNoBytesIsDamage) {
    DissectCadFile empty;
    const DissectCadFile back = Parse(ordaline::SerializeDrawing(empty));
    EXPECT_TRUE(back.m_arrEntities.empty());
    EXPECT_TRUE(back.m_mapBlocks.empty());
    ExpectRefused("", "a file created empty");
    ExpectDamaged("", "a file created empty");
}

// Every changed byte and every cut is refused, however well the rest reads:
// a flipped coordinate or id leaves a well-formed file behind.
TEST(EntityFile, ChecksumRefusesEveryFlipAndCut) {
    const std::string good = ordaline::SerializeDrawing(MakeDrawing());
    // Works on a copy, so each case starts from the good file. XOR with a mask that is not zero
    // changes the byte whatever it held, where storing a fixed value might happen to change
    // nothing.
    const auto flipped = [&](size_t at, unsigned char mask) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ mask);
        return b;
    };
    // The offsets follow the layout: 4 is the version, 12 the start of the text height, 32 the
    // first byte of the first record after the count at 28. Counted from the end, size - 5 is the
    // last byte before the checksum and size - 1 the last byte of the checksum itself.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"the version", flipped(4, 0x01)},
        {"the text height", flipped(12, 0x10)},
        {"a record", flipped(32, 0x01)},
        {"a coordinate's low bit", flipped(good.size() / 2, 0x01)},
        {"the last hidden id", flipped(good.size() - 5, 0x80)},
        {"the checksum", flipped(good.size() - 1, 0x01)},
        {"four bytes", good.substr(0, 4)},
        {"the head only", good.substr(0, 24)},
        {"half", good.substr(0, good.size() / 2)},
        {"the checksum cut", good.substr(0, good.size() - 4)},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"a byte too many", good + '\0'},
    };
    for (const auto& c : cases) ExpectDamaged(c.bytes, c.what);
    // Each bit of each byte on its own.
    int accepted = 0;
    // Tries eight single-bit changes for each byte of the file, with a fresh drawing each time.
    // Flips in the version can turn it into a later one, which is refused but not as damage; that
    // is why CadReadError is caught here and not DamagedEntityFile.
    for (size_t at = 0; at < good.size(); ++at)
        for (int bit = 0; bit < 8; ++bit) {
            DissectCadFile d;
            try {
                ordaline::ParseDrawing(Bytes(flipped(at, static_cast<unsigned char>(1u << bit))), d);
                ++accepted;
            } catch (const CadReadError&) {
            }
        }
    EXPECT_EQ(accepted, 0);
}

// A file of version 2, written before the checksum, still reads whole; a
// later program's version is refused as such, not as damage.
TEST(EntityFile, Version2FileStillReadsAndALaterVersionIsNotDamage) {
    const DissectCadFile original = MakeDrawing();
    const std::string current = ordaline::SerializeDrawing(original);
    const DissectCadFile back = Parse(AsVersion2(current));
    EXPECT_EQ(back.m_arrEntities.size(), original.m_arrEntities.size());
    EXPECT_EQ(back.m_mapBlocks.size(), original.m_mapBlocks.size());
    // Once read, a version 2 drawing is written in the current version again, checksum included,
    // and matches byte for byte.
    EXPECT_EQ(ordaline::SerializeDrawing(back), current);
    // Byte 40 lies inside the first record, which takes bytes 32 to 47. Version 2 has no checksum
    // to compare, so the reader has to notice that the bytes run out.
    ExpectDamaged(AsVersion2(current).substr(0, 40), "a version 2 file cut short");

    std::string later = current;
    // One more than the current version, taken from the constant so that the test still means a
    // later version when the format moves on.
    const std::int32_t four = ordaline::kEntityFileVersion + 1;
    std::memcpy(later.data() + 4, &four, 4);
    DissectCadFile d;
    try {
        ordaline::ParseDrawing(Bytes(later), d);
        ADD_FAILURE() << "a later version read";
    } catch (const ordaline::DamagedEntityFile& e) {
        ADD_FAILURE() << "a later version taken as damage: " << e.what();
    } catch (const CadReadError& e) {
        EXPECT_NE(std::string(e.what()).find("更新的程序"), std::string::npos) << e.what();
    }
}

TEST(EntityFile, EveryTruncationIsRefused) {
    const std::string bytes = ordaline::SerializeDrawing(MakeDrawing());
    // Starts at 1 because the empty file has its own test. Each cut is named by its length, so a
    // failure says where the reader went wrong.
    for (size_t cut = 1; cut < bytes.size(); ++cut) ExpectRefused(bytes.substr(0, cut), "cut at " + std::to_string(cut));
    ExpectRefused(bytes + '\0', "a byte too many");
}

TEST(EntityFile, ForeignAndDamagedHeadersAreRefused) {
    const std::string good = ordaline::SerializeDrawing(MakeDrawing());
    // Overwrites four bytes in place, so the length of the file and the position of everything
    // else stay as they were.
    const auto patched = [&](size_t at, std::int32_t value) {
        std::string b = good;
        std::memcpy(b.data() + at, &value, 4);
        return b;
    };
    ExpectRefused("YZN7", "another program's file");
    ExpectRefused(patched(4, ordaline::kEntityFileVersion + 1), "a later version");
    ExpectRefused(patched(8, 4), "unknown flags");
    ExpectRefused(patched(28, 0x7FFFFFFF), "a record count beyond the bytes");
    ExpectRefused(patched(28, -1), "a negative record count");
    // The block count follows the record count at 28, its four bytes, and the two records of 16
    // bytes each (d, e, a and c as four-byte integers): 28 + 4 + 32 = 64. Adding a record to
    // MakeDrawing moves this place by 16.
    ExpectRefused(patched(28 + 4 + 32, 0x40000000), "a block count beyond the bytes");
    std::string nan = good;
    const double bad = std::numeric_limits<double>::quiet_NaN();
    std::memcpy(nan.data() + 12, &bad, 8);
    ExpectRefused(nan, "a value that is no number");
}

// Random damage anywhere: a clear refusal or a drawing, never a crash
// (the test runs under AddressSanitizer too) or an endless loop.
TEST(EntityFile, RandomDamageIsRefusedOrRead) {
    const std::string good = ordaline::SerializeDrawing(MakeDrawing());
    // The seed is fixed, so each run damages the same places and a failure can be repeated.
    std::mt19937 random(20261212);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string b = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) {
            const size_t at = random() % b.size();
            switch (random() % 3) {
            case 0: b[at] = static_cast<char>(random()); break;
            case 1: b[at] = static_cast<char>(0xFF); break;
            // Removes 1 to 8 bytes, fewer if the string ends sooner, which shifts all that
            // follows. Four changes take away at most 32 bytes, so the string never becomes empty
            // and the remainder by its size above stays defined.
            default: b.erase(at, 1 + random() % 8); break;
            }
        }
        DissectCadFile d;
        try {
            ordaline::ParseDrawing(Bytes(b), d);
            // A drawing that was accepted must also be usable, so its blocks and entities are
            // walked once. Only CadReadError counts as a refusal; any other exception fails the
            // test.
            d.ComputeExtents();
        } catch (const CadReadError&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 1000);
}

// A folder for one test, removed with all its contents when the test leaves its scope, also after
// a failed ASSERT. The name holds the process id, so test programs running side by side do not
// meet, but two objects alive at once in the same process would share one folder.
struct ScratchDir {
    fs::path path = fs::temp_directory_path() / ("cad_file_" + std::to_string(::getpid()));
    ScratchDir() { fs::create_directories(path); }
    ~ScratchDir() {
        std::error_code ec;
        // A test may have made the folder read-only, and then its entries could not be deleted.
        // The error_code forms are used because an exception must not leave a destructor.
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
};

TEST(EntityFile, WriteDrawingFileAndReadDrawing) {
    ScratchDir dir;
    const fs::path file = dir.path / "YZN7";
    ManageFile store("/program");
    // The stream is a temporary and closes at the end of the statement, so the old contents are on
    // disk before WriteDrawingFile has to replace them.
    std::ofstream(file) << "old contents";
    const DissectCadFile original = MakeDrawing();
    store.WriteDrawingFile(file, original);
    // Only the file itself: no temporary file stays beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, ordaline::SerializeDrawing(original));

    Drawing drawing;
    store.ReadDrawing(Bytes(bytes), drawing, "YZN7.jpg");
    ASSERT_NE(drawing.pCadManage, nullptr);
    EXPECT_EQ(drawing.pCadManage->m_strAppFolder, "/program");
    const auto& d = drawing.pCadManage->Dissect();
    EXPECT_EQ(d.m_arrEntities.size(), original.m_arrEntities.size());
    // The file holds the picture path set in FillEveryKind, as the byte comparison above shows.
    // ReadDrawing puts the name it was given in its place.
    for (const auto& meta : d.m_arrEntities)
        if (meta.iKind == CAD_KIND_PICTURE) { EXPECT_EQ(static_cast<CAD_PICTURE&>(*meta.pEntity).strFileName, "YZN7.jpg"); }

    // A damaged file leaves the drawing as it was.
    CCadManage* before = drawing.pCadManage.get();
    EXPECT_THROW(store.ReadDrawing(Bytes(bytes.substr(0, bytes.size() / 2)), drawing, "YZN7.jpg"), CadReadError);
    // The same address means that the object was not replaced: the new drawing has to be read
    // completely before it may take the old one's place.
    EXPECT_EQ(drawing.pCadManage.get(), before);
}

// A drawing far bigger than one part of the writer (several rounds of parts,
// some megabytes): written to its file and read back as the drawing window
// reads it, every entity comes back in its place; a text GBK cannot hold
// near the end turns the whole file, parts written before it included, to
// UTF-8.
TEST(EntityFile, LargeDrawingWrittenInPartsReadsBackInOrder) {
    struct Case {
        const char* what;
        std::string lastText;
        std::int32_t flags;
    };
    const Case cases[] = {
        {"GBK texts", "门 M-1", 0},
        {"an emoji in the last entity", "门 \xF0\x9F\x98\x80", 1},
    };
    constexpr int kLines = 70000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DissectCadFile d;
        d.m_mapLayers["墙体"] = CAD_LAYER{"墙体", 1, -1, "CONTINUOUS", -1, 1, 0, 0};
        for (int i = 0; i < kLines; ++i) {
            auto& line = Add<CAD_LINE>(d.m_arrEntities, d);
            // The x coordinate equals the entity's position in the list, so parts written or read
            // in the wrong order show up when the file is compared below.
            line.ptBegin = {static_cast<double>(i), 0};
            line.ptEnd = {static_cast<double>(i), 1};
        }
        d.m_arrEntities.at(kLines / 2).pEntity->m_bHidden = 1;
        Add<CAD_TEXT>(d.m_arrEntities, d).strText = c.lastText;
        d.RebuildIndex();
        d.ComputeExtents();

        ScratchDir dir;
        ManageFile store("/program");
        store.WriteDrawingFile(dir.path / "YZN1", d);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
        std::ifstream in(dir.path / "YZN1", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Guards the purpose of the test: with a smaller file the writer might get by with too few
        // parts. 5 MiB over some 70000 entities is about 75 bytes each.
        ASSERT_GT(bytes.size(), size_t{5} << 20);
        std::int32_t flags;
        std::memcpy(&flags, bytes.data() + 8, 4);
        EXPECT_EQ(flags, c.flags);

        const std::unique_ptr<CCadManage> base = store.ReadBase(dir.path, "YZN1");
        ASSERT_NE(base, nullptr);
        const DissectCadFile& back = base->Dissect();
        ASSERT_EQ(back.m_arrEntities.size(), d.m_arrEntities.size());
        int misplaced = 0;
        for (int i = 0; i < kLines; ++i) {
            const auto& line = static_cast<const CAD_LINE&>(*back.m_arrEntities[i].pEntity);
            // Adds 1 for an entity with any mismatch and 0 otherwise. Counting gives a single
            // failure at the end where a check per entity could print 70000 of them.
            misplaced += line.ptBegin.x != i || line.id != d.m_arrEntities[i].pEntity->id ||
                         line.strLayer != d.m_arrEntities[i].pEntity->strLayer;
        }
        EXPECT_EQ(misplaced, 0);
        EXPECT_EQ(back.m_arrEntities.at(kLines / 2).pEntity->m_bHidden, 1);
        EXPECT_EQ(back.m_arrEntities.at(kLines - 1).pEntity->m_bHidden, 0);
        EXPECT_EQ(static_cast<const CAD_TEXT&>(*back.m_arrEntities.back().pEntity).strText, c.lastText);
        EXPECT_EQ(back.m_mapLayers.count("墙体"), 1u);
    }
}

// A large entity file is read into memory asked for in huge pages where
// the system gives them: a few faults for the whole file rather than one per
// 4 KB page, which on a large drawing cost more than reading its entities.
TEST(EntityFile, LargeFileReadsInFewPageFaults) {
    std::ifstream policy("/sys/kernel/mm/transparent_hugepage/enabled");
    const std::string modes((std::istreambuf_iterator<char>(policy)), std::istreambuf_iterator<char>());
    // The system puts the mode in force in brackets, as in "always [madvise] never". An empty
    // string means that the file could not be read, so huge pages cannot be counted on either.
    if (modes.find("[never]") != std::string::npos || modes.empty())
        GTEST_SKIP() << "the system gives no huge pages";
    ScratchDir dir;
    const fs::path file = dir.path / "YZN1";
    std::string bytes(size_t{16} << 20, '\0');
    std::mt19937 random(7);
    // Random bytes are enough, since EntityFileBytes only loads the file and does not parse it.
    // Filling the buffer here also touches its pages before the count begins.
    for (char& b : bytes) b = static_cast<char>(random());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const auto faults = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    };
    // Only the construction of EntityFileBytes lies between the two counts. The comparison that
    // touches the memory again comes after the second one.
    const long before = faults();
    const ordaline::EntityFileBytes read(file);
    const long taken = faults() - before;
    ASSERT_EQ(read.Bytes().size(), bytes.size());
    // A low number of faults proves nothing if the contents are wrong, so the whole 16 MB are
    // compared too.
    EXPECT_EQ(std::memcmp(read.Bytes().data(), bytes.data(), bytes.size()), 0);
    // 4096 pages of 4 KB; eight huge pages.
    EXPECT_LT(taken, 1024) << "page faults reading 16 MB";
}

TEST(EntityFile, FailedWriteLeavesNothing) {
    ScratchDir dir;
    ManageFile store;
    const DissectCadFile d = MakeDrawing();
    EXPECT_THROW(store.WriteDrawingFile(dir.path / "missing" / "YZN1", d), ordaline::EntityFileError);
    if (::geteuid() != 0) {  // root writes into read-only folders
        fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(store.WriteDrawingFile(dir.path / "YZN2", d), ordaline::EntityFileError);
        // The folder must be writable again for the next step, which creates folders inside it.
        fs::permissions(dir.path, fs::perms::owner_all);
    }
    // A folder in the way of the rename: the temporary file goes again.
    fs::create_directory(dir.path / "YZN3");
    // A plain file cannot be renamed onto a folder, so the write gets as far as its last step and
    // fails there, with the temporary file already made.
    fs::create_directory(dir.path / "YZN3" / "inside");
    EXPECT_THROW(store.WriteDrawingFile(dir.path / "YZN3", d), ordaline::EntityFileError);
    // The one entry is the folder YZN3, as "inside" lies a level deeper and is not counted. None
    // of the failed writes may have left a file or created the folder "missing".
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

// Inputs kept from fuzzing the entity-file reader.
TEST(EntityFile, FuzzFindingsAreRefusedOrRead) {
    const fs::path folder = kCadData / "fuzz";
    // Without the folder there is nothing to replay, and the test passes.
    if (!fs::is_directory(folder)) return;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".yzn") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        DissectCadFile d;
        try {
            ordaline::ParseDrawing(Bytes(bytes), d);
        } catch (const CadReadError&) {
        }
    }
}

}  // namespace
