// The drawing model of the drawing window: the layer table of a DXF file,
// the saved visibility state in the entity file (versions 1 and 2) and a
// drawing loaded with its stored elements (ManageFile::LoadDrawing).
#include "support/BuildPaths.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/EntityFile.h"
#include "Ordaline/ManageFile.h"
#include "ordaline/StoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace ordaline_test;

namespace {

const fs::path kCadData = CAD_TEST_DATA_DIR;

std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// layers.dxf: five layers (one frozen, one off, one locked with a true
// colour, one without a colour of its own) and a line on each of them, on
// a layer the table lacks and on a layer the entity spells in another case.
void ReadDxf(CCadManage& manage, const std::string& name) {
    int layout = 0;
    ASSERT_EQ(manage.InsertCadFile((kCadData / name).string(), 0, layout), 0) << manage.LastError();
}

const CAD_META& OnLayer(const DissectCadFile& d, const std::string& layer) {
    const auto it = std::find_if(d.m_arrEntities.begin(), d.m_arrEntities.end(), [&](const CAD_META& meta) {
        return meta.pEntity && meta.pEntity->strLayer == layer;
    });
    if (it == d.m_arrEntities.end()) throw std::runtime_error("no entity on layer " + layer);
    return *it;
}

TEST(CadLayers, DxfLayerTableGivesColoursAndSwitches) {
    CCadManage manage("");
    ReadDxf(manage, "layers.dxf");
    const DissectCadFile& d = manage.Dissect();

    struct Expected {
        const char* name;
        int colour;
        int trueColour;
        const char* lineType;
        int weight;
        int on, frozen, locked;
    };
    const Expected table[] = {
        {"0", 7, -1, "CONTINUOUS", -1, 1, 0, 0},
        {"墙体", 1, -1, "DASHED", 50, 1, 1, 0},          // frozen
        {"DOORS", 5, -1, "CONTINUOUS", -1, 0, 0, 0},      // off: its colour is -5 in the file
        {"锁定", 3, 0xFF8000, "CONTINUOUS", -1, 1, 0, 1},  // locked, true colour, no line type given
        {"门窗", 7, -1, "CONTINUOUS", -1, 1, 0, 0},       // colour 256 is no layer colour
    };
    ASSERT_EQ(d.m_mapLayers.size(), std::size(table));
    for (const Expected& e : table) {
        const auto it = d.m_mapLayers.find(e.name);
        ASSERT_NE(it, d.m_mapLayers.end()) << e.name;
        const CAD_LAYER& layer = it->second;
        EXPECT_EQ(layer.strName, e.name);
        EXPECT_EQ(layer.iColor, e.colour) << e.name;
        EXPECT_EQ(layer.iTrueColor, e.trueColour) << e.name;
        EXPECT_EQ(layer.strLineType, e.lineType) << e.name;
        EXPECT_EQ(layer.iLineWeight, e.weight) << e.name;
        EXPECT_EQ(layer.bOn, e.on) << e.name;
        EXPECT_EQ(layer.bFrozen, e.frozen) << e.name;
        EXPECT_EQ(layer.bLocked, e.locked) << e.name;
    }

    // What is drawn follows the layers; "doors" is the layer DOORS (DXF
    // layer names ignore case), a layer the table lacks is drawn.
    const std::pair<const char*, bool> shown[] = {
        {"墙体", false}, {"doors", false}, {"锁定", true}, {"无此层", true}, {"0", true}};
    for (const auto& [layer, expected] : shown) EXPECT_EQ(d.IsShown(OnLayer(d, layer)), expected) << layer;
}

// A drawing file read again into the same manager replaces what the old
// file gave (layers, saved state, picture text) but keeps the elements:
// the control's lists and undo steps point into the pool.
TEST(CadLayers, ReadingAgainReplacesTheFileButKeepsTheElements) {
    CCadManage manage("");
    ReadDxf(manage, "layers.dxf");
    DissectCadFile& d = manage.Dissect();
    CCeliangLine* element = d.NewCeliang();
    d.m_mapCeliang[element->iNum] = element;
    d.m_savedState = d.CaptureBaseState();
    d.m_strPicture = "/工程/YZN1.jpg";

    ReadDxf(manage, "gen_r2018_utf8.dxf");
    EXPECT_EQ(d.FindLayer("DOORS"), nullptr);
    EXPECT_EQ(d.FindLayer("墙体"), nullptr);
    EXPECT_NE(d.FindLayer("Defpoints"), nullptr);  // the new file's own layers
    EXPECT_TRUE(d.m_savedState.mapLayerOn.empty());
    EXPECT_TRUE(d.m_strPicture.empty());
    ASSERT_EQ(d.m_mapCeliang.size(), 1u);
    EXPECT_EQ(d.m_mapCeliang.begin()->second, element);
    EXPECT_EQ(d.PoolCeliang().size(), 1u);
    EXPECT_EQ(d.m_iCeliangNum, element->iNum + 1);
}

TEST(CadSavedState, Version2KeepsLayersAndHiddenMarks) {
    CCadManage manage("");
    ReadDxf(manage, "layers.dxf");
    DissectCadFile& d = manage.Dissect();
    // The user's changes: two entities hidden, a layer switched on, one off.
    d.m_arrEntities.at(2).pEntity->m_bHidden = 1;
    d.m_arrEntities.at(4).pEntity->m_bHidden = 1;
    d.FindLayer("DOORS")->bOn = 1;
    d.FindLayer("0")->bOn = 0;
    const std::string bytes = ordaline::SerializeDrawing(d);

    DissectCadFile back;
    ordaline::ParseDrawing(Bytes(bytes), back);
    ASSERT_EQ(back.m_mapLayers.size(), d.m_mapLayers.size());
    for (const auto& [name, layer] : d.m_mapLayers) {
        const auto it = back.m_mapLayers.find(name);
        ASSERT_NE(it, back.m_mapLayers.end()) << name;
        const CAD_LAYER& b = it->second;
        EXPECT_EQ(b.strName, layer.strName);
        EXPECT_EQ(b.iColor, layer.iColor) << name;
        EXPECT_EQ(b.iTrueColor, layer.iTrueColor) << name;
        EXPECT_EQ(b.strLineType, layer.strLineType) << name;
        EXPECT_EQ(b.iLineWeight, layer.iLineWeight) << name;
        EXPECT_EQ(b.bOn, layer.bOn) << name;
        EXPECT_EQ(b.bFrozen, layer.bFrozen) << name;
        EXPECT_EQ(b.bLocked, layer.bLocked) << name;
    }
    ASSERT_EQ(back.m_arrEntities.size(), d.m_arrEntities.size());
    for (size_t i = 0; i < d.m_arrEntities.size(); ++i)
        EXPECT_EQ(back.m_arrEntities[i].pEntity->m_bHidden, d.m_arrEntities[i].pEntity->m_bHidden) << i;

    // What the file holds is the saved state ...
    const std::vector<std::uint64_t> hidden{d.m_arrEntities[2].pEntity->id, d.m_arrEntities[4].pEntity->id};
    EXPECT_EQ(back.m_savedState.listHidden, hidden);
    EXPECT_EQ(back.m_savedState.mapLayerOn, d.CaptureBaseState().mapLayerOn);
    EXPECT_EQ(back.m_savedState.mapLayerOn.at("0"), 0);
    // ... and going back to it after other changes gives the file again.
    for (auto& meta : back.m_arrEntities) meta.pEntity->m_bHidden = meta.pEntity->m_bHidden ? 0 : 1;
    for (auto& [name, layer] : back.m_mapLayers) layer.bOn = 1 - layer.bOn;
    back.ApplyBaseState(back.m_savedState);
    EXPECT_EQ(ordaline::SerializeDrawing(back), bytes);
}

// A drawing of a line and a text, with neither layers nor hidden marks.
void MakePlainDrawing(DissectCadFile& d) {
    auto line = std::make_unique<CAD_LINE>();
    line->id = d.NewId();
    line->strLayer = "墙体";
    line->ptEnd = {10, 5};
    d.m_arrEntities.push_back({CAD_KIND_LINE, std::move(line)});
    auto text = std::make_unique<CAD_TEXT>();
    text->id = d.NewId();
    text->strText = "一层";
    text->dbHeight = 3;
    d.m_arrEntities.push_back({CAD_KIND_TEXT, std::move(text)});
    auto block = std::make_unique<CAD_BLOCK>();
    block->strName = "块";
    auto inner = std::make_unique<CAD_CIRCLE>();
    inner->id = d.NewId();
    inner->dbRadius = 1;
    block->listEntities.push_back({CAD_KIND_CIRCLE, std::move(inner)});
    d.m_mapBlocks.emplace("块", std::move(block));
    d.RebuildIndex();
    d.ComputeExtents();
}

TEST(CadSavedState, Version1FileReadsWithNothingHidden) {
    DissectCadFile d;
    MakePlainDrawing(d);
    const std::string current = ordaline::SerializeDrawing(d);
    // A version 1 file is the same without the checksum and the two empty
    // sections before it.
    ASSERT_EQ(current.substr(current.size() - 12, 8), std::string(8, '\0'));
    std::string v1 = current.substr(0, current.size() - 12);
    const std::int32_t one = 1;
    std::memcpy(v1.data() + 4, &one, 4);

    DissectCadFile back;
    back.m_mapLayers["旧"] = CAD_LAYER{};  // what the drawing held before goes
    ordaline::ParseDrawing(Bytes(v1), back);
    ASSERT_EQ(back.m_arrEntities.size(), 2u);
    for (const auto& meta : back.m_arrEntities) {
        EXPECT_EQ(meta.pEntity->m_bHidden, 0);
        EXPECT_TRUE(back.IsShown(meta));
    }
    EXPECT_TRUE(back.m_mapLayers.empty());
    EXPECT_TRUE(back.m_savedState.listHidden.empty());
    EXPECT_TRUE(back.m_savedState.mapLayerOn.empty());
    EXPECT_EQ(static_cast<CAD_TEXT&>(*back.m_arrEntities[1].pEntity).strText, "一层");
    // Written again it is a file of the current version.
    EXPECT_EQ(ordaline::SerializeDrawing(back), current);
}

// The version 2 sections of a file, written by hand (in a version 2 file,
// which has no checksum to refuse them first): what the reader must refuse
// in them.
TEST(CadSavedState, DamagedLayersAndHiddenMarksAreRefused) {
    DissectCadFile d;
    MakePlainDrawing(d);
    const std::string head = [&] {
        std::string bytes = ordaline::SerializeDrawing(d);
        bytes.resize(bytes.size() - 12);
        const std::int32_t two = 2;
        std::memcpy(bytes.data() + 4, &two, 4);
        return bytes;
    }();
    const std::uint64_t lineId = d.m_arrEntities[0].pEntity->id;
    const std::uint64_t blockEntityId = d.FindBlock("块")->listEntities[0].pEntity->id;
    using Writer = ordaline::EntityFileWriter;
    const auto layer = [](Writer& w, const std::string& name, int on) {
        w.WriteText(name);
        w.WriteInt(3);
        w.WriteInt(-1);
        w.WriteText("CONTINUOUS");
        w.WriteInt(-1);
        w.WriteInt(on);
        w.WriteInt(0);
        w.WriteInt(0);
    };
    struct Case {
        const char* what;
        bool accepted;
        std::function<void(Writer&)> tail;
    };
    const Case cases[] = {
        {"a layer and a hidden line", true,
         [&](Writer& w) { w.WriteInt(1); layer(w, "墙体", 0); w.WriteInt(1); w.WriteU64(lineId); }},
        {"a hidden id naming no entity", false, [&](Writer& w) { w.WriteInt(0); w.WriteInt(1); w.WriteU64(999); }},
        {"a hidden id of a block's entity", false,
         [&](Writer& w) { w.WriteInt(0); w.WriteInt(1); w.WriteU64(blockEntityId); }},
        {"a layer named twice", false,
         [&](Writer& w) { w.WriteInt(2); layer(w, "墙体", 1); layer(w, "墙体", 1); w.WriteInt(0); }},
        {"a layer without name", false, [&](Writer& w) { w.WriteInt(1); layer(w, "", 1); w.WriteInt(0); }},
        {"a switch that is neither 0 nor 1", false,
         [&](Writer& w) { w.WriteInt(1); layer(w, "墙体", 2); w.WriteInt(0); }},
        {"a hidden count beyond the bytes", false, [&](Writer& w) { w.WriteInt(0); w.WriteInt(5); w.WriteU64(lineId); }},
    };
    for (const Case& c : cases) {
        Writer w(false);
        c.tail(w);
        DissectCadFile back;
        if (c.accepted) {
            ordaline::ParseDrawing(Bytes(head + w.Buffer()), back);
            EXPECT_EQ(back.m_arrEntities[0].pEntity->m_bHidden, 1);
            EXPECT_EQ(back.m_arrEntities[1].pEntity->m_bHidden, 0);
            EXPECT_FALSE(back.IsLayerVisible("墙体"));
            continue;
        }
        EXPECT_THROW(ordaline::ParseDrawing(Bytes(head + w.Buffer()), back), CadReadError) << c.what;
        EXPECT_TRUE(back.m_arrEntities.empty()) << c.what;
        EXPECT_TRUE(back.m_mapLayers.empty()) << c.what;
    }
}

// ---- LoadDrawing ---------------------------------------------------------------

class LoadDrawingTest : public StoreTest {
protected:
    // A stored drawing record.
    Drawing& StoredDrawing(const std::string& name, const std::string& fileName, int iCLJNum) {
        auto drawing = std::make_unique<Drawing>();
        drawing->strName = name;
        drawing->strFileName = fileName;
        drawing->iCLJNum = iCLJNum;
        store.Access_AddDraw(Db(), *drawing);
        return project.AddDrawing(std::move(drawing));
    }
    void StoreElement(const std::string& drawName, int iNum, int iFlag, std::vector<CeliangPoint> outline = {}) {
        CCeliangLine line;
        line.iNum = iNum;
        line.iFlag = iFlag;
        line.dbEx = iNum;
        line.listPoints = std::move(outline);
        store.Access_AddCL(Db(), line, drawName);
    }
};

TEST_F(LoadDrawingTest, EntityFileAndElementsWithOutlinesAndCounter) {
    CCadManage manage("");
    ReadDxf(manage, "layers.dxf");
    manage.Dissect().m_arrEntities.at(3).pEntity->m_bHidden = 1;
    store.WriteDrawingFile(folder / "YZN3", manage.Dissect());
    Drawing& drawing = StoredDrawing("一层平面", "YZN3", 5);
    StoreElement("一层平面", 2, 0);
    StoreElement("一层平面", 7, 30, {{0, 0}, {4, 0}, {4, 3}});
    StoreElement("一层平面", 3, 2);
    StoreElement("二层平面", 40, 0);  // another drawing's

    store.LoadDrawing(Db(), folder, drawing);
    ASSERT_NE(drawing.pCadManage, nullptr);
    const DissectCadFile& d = drawing.pCadManage->Dissect();
    EXPECT_EQ(d.m_arrEntities.size(), manage.Dissect().m_arrEntities.size());
    EXPECT_EQ(d.m_mapLayers.size(), 5u);
    EXPECT_EQ(d.m_arrEntities.at(3).pEntity->m_bHidden, 1);
    EXPECT_EQ(d.m_savedState.listHidden.size(), 1u);
    EXPECT_TRUE(d.m_strPicture.empty());

    std::vector<int> numbers;
    for (const auto& [num, element] : d.m_mapCeliang) {
        numbers.push_back(num);
        EXPECT_EQ(element->iNum, num);
        EXPECT_EQ(element->strDrawName, "一层平面");
        EXPECT_TRUE(d.HoldsCeliang(element));
    }
    EXPECT_EQ(numbers, (std::vector<int>{2, 3, 7}));
    ASSERT_EQ(d.m_mapCeliang.at(7)->listPoints.size(), 3u);
    EXPECT_DOUBLE_EQ(d.m_mapCeliang.at(7)->listPoints[2].y, 3);
    // The stored counter is behind the highest number: new elements start above it.
    EXPECT_EQ(d.m_iCeliangNum, 8);
}

TEST_F(LoadDrawingTest, CounterAndDrawingsWithoutFileOrWithPicture) {
    // No entity file: nothing of the base drawing, the elements all the same.
    Drawing& plain = StoredDrawing("空白", "", 20);
    StoreElement("空白", 4, 3);
    store.LoadDrawing(Db(), folder, plain);
    ASSERT_NE(plain.pCadManage, nullptr);
    EXPECT_TRUE(plain.pCadManage->Dissect().m_arrEntities.empty());
    EXPECT_EQ(plain.pCadManage->Dissect().m_mapCeliang.size(), 1u);
    EXPECT_EQ(plain.pCadManage->Dissect().m_iCeliangNum, 20);
    EXPECT_TRUE(plain.pCadManage->Dissect().m_strPicture.empty());

    // A picture drawing: the picture is the copy beside the entity file.
    DissectCadFile source;
    auto picture = std::make_unique<CAD_PICTURE>();
    picture->id = source.NewId();
    picture->iWidth = 640;
    picture->iHeight = 480;
    picture->strFileName = "/别处/原图.bmp";
    source.m_arrEntities.push_back({CAD_KIND_PICTURE, std::move(picture)});
    source.RebuildIndex();
    store.WriteDrawingFile(folder / "YZN4", source);
    Drawing& photo = StoredDrawing("照片", "YZN4", 0);
    store.LoadDrawing(Db(), folder, photo);
    ASSERT_NE(photo.pCadManage, nullptr);
    const DissectCadFile& d = photo.pCadManage->Dissect();
    EXPECT_EQ(d.m_strPicture, Utf8(folder / "YZN4.jpg"));
    EXPECT_EQ(static_cast<const CAD_PICTURE&>(*d.m_arrEntities.at(0).pEntity).strFileName, "YZN4.jpg");
    EXPECT_EQ(d.m_iCeliangNum, 0);
}

TEST_F(LoadDrawingTest, FailuresLeaveTheDrawingAsItWas) {
    CCadManage manage("");
    ReadDxf(manage, "layers.dxf");
    const std::string bytes = ordaline::SerializeDrawing(manage.Dissect());
    WriteBytes(folder / "YZN5", bytes.substr(0, bytes.size() - 3));
    struct Case {
        const char* fileName;
        const char* message;
    };
    const Case cases[] = {
        {"YZN5", "图纸文件已损坏"},
        {"YZN6", "图纸文件不存在"},
        {"../YZN5", "图纸文件名无效"},
    };
    for (const Case& c : cases) {
        Drawing& drawing = StoredDrawing(std::string("图纸") + c.fileName, c.fileName, 0);
        StoreElement(drawing.strName, 1, 0);
        drawing.pCadManage = std::make_unique<CCadManage>("");
        const CCadManage* before = drawing.pCadManage.get();
        try {
            store.LoadDrawing(Db(), folder, drawing);
            ADD_FAILURE() << c.fileName << ": loaded";
        } catch (const CadReadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.fileName << ": " << e.what();
        }
        EXPECT_EQ(drawing.pCadManage.get(), before) << c.fileName;
        EXPECT_TRUE(before->Dissect().m_mapCeliang.empty()) << c.fileName;
    }

    // The store fails after the file was read: the drawing keeps its manager all the same.
    store.WriteDrawingFile(folder / "YZN7", manage.Dissect());
    Drawing& drawing = StoredDrawing("图纸YZN7", "YZN7", 0);
    drawing.pCadManage = std::make_unique<CCadManage>("");
    const CCadManage* before = drawing.pCadManage.get();
    Db().Execute("DROP TABLE Mianji");
    EXPECT_THROW(store.LoadDrawing(Db(), folder, drawing), platform::DbError);
    EXPECT_EQ(drawing.pCadManage.get(), before);
    EXPECT_TRUE(before->Dissect().m_arrEntities.empty());
}

}  // namespace

// Freeing an element for good: only one the pool holds and the drawing no
// longer stores, and only once.
TEST(CadElementPool, ReleaseFreesOnlyUnstoredPoolElementsOnce) {
    DissectCadFile d;
    CCeliangLine* stored = d.NewCeliang();
    d.m_mapCeliang[stored->iNum] = stored;
    CCeliangLine* dropped = d.NewCeliang();
    CCeliangLine* kept = d.NewCeliang();
    // Another element that happens to carry a stored element's number.
    CCeliangLine* sameNumber = d.NewCeliang();
    sameNumber->iNum = stored->iNum;
    DissectCadFile other;
    CCeliangLine* foreign = other.NewCeliang();

    struct Case {
        CCeliangLine* element;
        bool released;
    };
    for (const Case& c : {Case{stored, false}, Case{dropped, true}, Case{dropped, false}, Case{sameNumber, true},
                          Case{foreign, false}, Case{nullptr, false}}) {
        EXPECT_EQ(d.ReleaseCeliang(c.element), c.released);
    }
    EXPECT_EQ(d.PoolCeliang().size(), 2u);
    EXPECT_TRUE(d.HoldsCeliang(stored));
    EXPECT_TRUE(d.HoldsCeliang(kept));
    EXPECT_TRUE(other.HoldsCeliang(foreign));
    EXPECT_EQ(other.PoolCeliang().size(), 1u);
}

// A discarded undo step frees many elements of a large pool at once, in the
// order it lists them: a freed slot is filled with another element, which
// must stay findable (freed later in the same step, or kept). Exactly the
// step's elements go; the others, and the map, stay as they were.
TEST(CadElementPool, FreeingAStepsElementsKeepsEveryOther) {
    DissectCadFile d;
    std::vector<CCeliangLine*> all;
    for (int i = 0; i < 600; ++i) all.push_back(d.NewCeliang());
    for (size_t i = 0; i < all.size(); i += 3) d.m_mapCeliang[all[i]->iNum] = all[i];
    const std::map<int, CCeliangLine*> stored = d.m_mapCeliang;

    // The step: the first and the last element, a run at the end (each
    // freed slot is then filled with one the step frees later) and scattered
    // ones, listed in increasing and decreasing order.
    std::vector<CCeliangLine*> step = {all[1], all.back()};
    for (size_t i = all.size() - 2; i > all.size() - 60; --i)
        if (i % 3) step.push_back(all[i]);
    for (size_t i = 2; i < 400; i += 7)
        if (i % 3) step.push_back(all[i]);
    std::set<const CCeliangLine*> freed;
    std::vector<int> freedNumbers;
    for (CCeliangLine* e : step) {
        ASSERT_TRUE(freed.insert(e).second);
        freedNumbers.push_back(e->iNum);
        EXPECT_TRUE(d.ReleaseCeliang(e)) << freedNumbers.back();
    }

    EXPECT_EQ(d.PoolCeliang().size(), all.size() - freed.size());
    std::set<const CCeliangLine*> inPool;
    for (const auto& owned : d.PoolCeliang()) {
        EXPECT_TRUE(inPool.insert(owned.get()).second) << "held twice";
        EXPECT_TRUE(d.HoldsCeliang(owned.get()));
    }
    for (size_t i = 0; i < all.size(); ++i) {
        if (freed.count(all[i])) {
            EXPECT_FALSE(d.HoldsCeliang(all[i])) << i;
            EXPECT_FALSE(inPool.count(all[i])) << i;
        } else {
            ASSERT_TRUE(d.HoldsCeliang(all[i])) << i;
            EXPECT_TRUE(inPool.count(all[i])) << i;
            EXPECT_EQ(all[i]->iNum, static_cast<int>(i) + 1);
        }
    }
    EXPECT_EQ(d.m_mapCeliang, stored);
    for (const auto& [number, element] : d.m_mapCeliang) EXPECT_TRUE(d.HoldsCeliang(element)) << number;

    // Nothing is freed twice (another step listing the same elements), and
    // what is left can still be freed one by one, except what is stored.
    for (CCeliangLine* e : step) EXPECT_FALSE(d.ReleaseCeliang(e));
    for (CCeliangLine* e : all) {
        if (freed.count(e)) continue;
        const int number = e->iNum;
        EXPECT_EQ(d.ReleaseCeliang(e), !stored.count(number)) << number;
    }
    EXPECT_EQ(d.PoolCeliang().size(), stored.size());
    for (const auto& [number, element] : stored) EXPECT_TRUE(d.HoldsCeliang(element)) << number;
}

namespace {

CAD_META LineEntry(std::uint64_t id, double x) {
    auto line = std::make_unique<CAD_LINE>();
    line->id = id;
    line->strLayer = "墙体";
    line->ptBegin = {x, 0};
    line->ptEnd = {x, 1};
    CAD_META meta;
    meta.iKind = CAD_KIND_LINE;
    meta.pEntity = std::move(line);
    return meta;
}

}  // namespace

// The index by identifier: every entity found by its id whatever the ids
// (0, the largest, ids that crowd one another's slots, far more than the
// first array holds), a later entity taking an id from an earlier one,
// entries without entity left out, and nothing found that is not there.
TEST(CadIdIndex, FindsEveryEntityByIdAfterRebuilds) {
    DissectCadFile d;
    std::vector<std::uint64_t> ids = {0, 1, 2, ~std::uint64_t{0}, std::uint64_t{1} << 63};
    for (std::uint64_t i = 0; i < 3000; ++i) ids.push_back(1000 + i);
    for (std::uint64_t i = 1; i <= 500; ++i) ids.push_back(i << 40);  // the same low bits
    for (size_t i = 0; i < ids.size(); ++i) d.m_arrEntities.push_back(LineEntry(ids[i], static_cast<double>(i)));
    d.m_arrEntities.push_back(CAD_META{7, nullptr});
    d.m_arrEntities.push_back(LineEntry(1500, -1));  // a second entity of id 1500: the later wins
    d.RebuildIndex();

    EXPECT_EQ(d.m_mapIndex.size(), ids.size());
    int wrong = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        const auto it = d.m_mapIndex.find(ids[i]);
        if (it == d.m_mapIndex.end() || it->first != ids[i]) {
            ++wrong;
            continue;
        }
        const CAD_META* expected = ids[i] == 1500 ? &d.m_arrEntities.back() : &d.m_arrEntities[i];
        wrong += it->second != expected;
    }
    EXPECT_EQ(wrong, 0);
    for (const std::uint64_t absent : {std::uint64_t{3}, std::uint64_t{999}, std::uint64_t{4000}, std::uint64_t{501} << 40,
                                       ~std::uint64_t{0} - 1}) {
        EXPECT_EQ(d.m_mapIndex.find(absent), d.m_mapIndex.end()) << absent;
        EXPECT_EQ(d.m_mapIndex.count(absent), 0u) << absent;
        EXPECT_THROW(d.m_mapIndex.at(absent), std::out_of_range) << absent;
    }

    // Entities removed and the index built again: the removed are gone.
    d.m_arrEntities.erase(d.m_arrEntities.begin() + 5, d.m_arrEntities.end());
    d.RebuildIndex();
    EXPECT_EQ(d.m_mapIndex.size(), 5u);
    EXPECT_EQ(d.m_mapIndex.at(~std::uint64_t{0}), &d.m_arrEntities[3]);
    EXPECT_EQ(d.m_mapIndex.count(1000), 0u);

    // A drawing moved keeps its index; the one it left finds nothing.
    DissectCadFile moved(std::move(d));
    EXPECT_EQ(moved.m_mapIndex.at(2), &moved.m_arrEntities[2]);
    moved.Clear();
    EXPECT_TRUE(moved.m_mapIndex.empty());
    EXPECT_EQ(moved.m_mapIndex.find(2), moved.m_mapIndex.end());
}

// Entities made on one thread (the window reads a drawing on a worker) live
// on after it has ended and are freed on another, in any order, whether
// the drawing goes first or a copy of its entities does; the sanitizers
// of the test build see any entity used after it was freed and any left.
TEST(CadEntityMemory, EntitiesOutliveTheThreadThatMadeThem) {
    constexpr int kLines = 20000;  // many slabs' worth
    auto d = std::make_unique<DissectCadFile>();
    std::thread([&] {
        for (int i = 0; i < kLines; ++i) {
            d->m_arrEntities.push_back(LineEntry(d->NewId(), i));
            if (i % 1000 == 0) {
                // A polyline between the lines: entities of other sizes share the slabs.
                auto polyline = std::make_unique<CAD_LWPOLYLINE>();
                polyline->id = d->NewId();
                polyline->listPoints.resize(static_cast<size_t>(i / 1000 + 2), CAD_LPLINE_POS{static_cast<double>(i)});
                d->m_arrEntities.push_back(CAD_META{CAD_KIND_LWPOLYLINE, std::move(polyline)});
            }
        }
    }).join();

    // Copies of every seventh entity, made here, then the drawing dropped from
    // its second half backwards on yet another thread.
    std::vector<std::unique_ptr<CAD_ENTITY>> copies;
    std::vector<std::pair<double, size_t>> expected;  // first x, points (a line: 2)
    const auto shape = [](const CAD_ENTITY& e) {
        if (const auto* line = dynamic_cast<const CAD_LINE*>(&e)) return std::pair{line->ptBegin.x, size_t{2}};
        const auto& polyline = dynamic_cast<const CAD_LWPOLYLINE&>(e);
        return std::pair{polyline.listPoints.front().x, polyline.listPoints.size()};
    };
    for (size_t i = 0; i < d->m_arrEntities.size(); i += 7) {
        copies.push_back(d->m_arrEntities[i].pEntity->Clone());
        expected.push_back(shape(*d->m_arrEntities[i].pEntity));
    }
    std::thread([&] {
        while (d->m_arrEntities.size() > kLines / 2) d->m_arrEntities.pop_back();
    }).join();
    d.reset();

    ASSERT_EQ(copies.size(), expected.size());
    int wrong = 0;
    for (size_t k = 0; k < copies.size(); ++k)
        wrong += shape(*copies[k]) != expected[k] || copies[k]->strLayer != (dynamic_cast<CAD_LINE*>(copies[k].get()) ? "墙体" : "");
    EXPECT_EQ(wrong, 0);
    copies.clear();
}

// Reading a drawing runs each round of its parts on threads of their own:
// the slab one of them leaves part-carved is carved on by the next, not
// left mostly unused, so many rounds hold few slabs. Entities of one slab
// share the slab's aligned block of addresses.
TEST(CadEntityMemory, ThreadsOneAfterAnotherCarveTheSameSlab) {
    constexpr std::uintptr_t kSlabBytes = std::uintptr_t{2} << 20;
    std::vector<std::unique_ptr<CAD_ENTITY>> made(8);
    for (auto& entity : made)
        std::thread([&] { entity = std::make_unique<CAD_LINE>(); }).join();
    const auto slab = [&](const std::unique_ptr<CAD_ENTITY>& e) {
        return reinterpret_cast<std::uintptr_t>(e.get()) & ~(kSlabBytes - 1);
    };
    std::set<std::uintptr_t> slabs;
    for (const auto& entity : made)
        slabs.insert(slab(entity));
    EXPECT_EQ(slabs.size(), 1u);
}
