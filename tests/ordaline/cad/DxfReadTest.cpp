// Reading drawings: DXF of several versions and code pages, blocks in
// blocks, the layout flag, refused files, pictures, real files.
#include "support/BuildPaths.h"
#include "Ordaline/CadModel.h"
#include "support/TempDir.h"
#include "Ordaline/DxfReader.h"
#include "Ordaline/EntityFile.h"
#include "Ordaline/PictureReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path kData = CAD_TEST_DATA_DIR;

// Drawings made by other programs: LibreCAD's symbol library, installed by
// scripts/setup.sh (package librecad-data); the tests skip without it.
const fs::path kLibreCad = "/usr/share/librecad/library";
fs::path LibreCadFile(const std::string& name)
{
    static const std::map<std::string, std::string> kPlaces = {
        {"Complete-Lib-E.dxf", "plan/architect"}, {"Relay.dxf", "elektro/relay-iso"},
        {"fv13.dxf", "elektro/fuse"},             {"gr1.dxf", "elektro/grounding"},
        {"kin39.dxf", "kinetics"},
    };
    return kLibreCad / kPlaces.at(name) / name;
}


std::map<int, int> KindCounts(const std::vector<CAD_META>& list) {
    std::map<int, int> counts;
    for (const auto& m : list) ++counts[m.iKind];
    return counts;
}

template <class T>
std::vector<T*> OfKind(DissectCadFile& d) {
    std::vector<T*> out;
    for (auto& m : d.m_arrEntities)
        if (m.iKind == T::kKind) out.push_back(static_cast<T*>(m.pEntity.get()));
    return out;
}

int Insert(CCadManage& manage, const fs::path& file, int skipHatch = 0, int layoutIn = 0, int* layoutOut = nullptr) {
    int layout = layoutIn;
    const int r = manage.InsertCadFile(file.string(), skipHatch, layout);
    if (layoutOut) *layoutOut = layout;
    return r;
}

// ---- the generated drawing in every version ---------------------------------------

struct Fixture {
    const char* file;
    bool modern;  // R2000 and later: the kinds R12 lacks
};

class DxfVersions : public ::testing::TestWithParam<Fixture> {};

TEST_P(DxfVersions, ReadsEveryKindTextsAndNestedBlocks) {
    CCadManage manage("");
    int layout = 0;
    ASSERT_EQ(Insert(manage, kData / GetParam().file, 0, 0, &layout), 0) << manage.LastError();
    EXPECT_EQ(layout, 1) << "the file has a paper-space layout";
    DissectCadFile& d = manage.Dissect();

    const std::map<int, int> expected =
        GetParam().modern
            ? std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {8, 3}, {9, 2}, {10, 1}, {11, 1}, {13, 1}, {14, 2}}
            : std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {5, 1}, {8, 3}, {10, 1}, {11, 1}};
    EXPECT_EQ(KindCounts(d.m_arrEntities), expected);

    // Texts in UTF-8 whatever the file's code page; %%d resolved, \U+ decoded.
    std::vector<std::string> texts;
    for (auto* t : OfKind<CAD_TEXT>(d)) texts.push_back(t->strText);
    EXPECT_EQ(texts, (std::vector<std::string>{"中文标注°", "中文", "Café ±"}));
    EXPECT_EQ(OfKind<CAD_LINE>(d).at(0)->strLayer, "墙体");

    // OUTER holds a reference to INNER: both linked, extents through both.
    auto* outer = OfKind<CAD_INSERT>(d).at(0);
    ASSERT_NE(outer->pBlock, nullptr);
    EXPECT_EQ(outer->pBlock->strName, "OUTER");
    const CAD_INSERT* inner = nullptr;
    for (auto& m : outer->pBlock->listEntities)
        if (m.iKind == CAD_KIND_INSERT) inner = static_cast<CAD_INSERT*>(m.pEntity.get());
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner->pBlock, nullptr);
    EXPECT_EQ(inner->pBlock->strName, "INNER");
    EXPECT_DOUBLE_EQ(outer->x1, 500);
    EXPECT_DOUBLE_EQ(outer->y1, 500);
    EXPECT_DOUBLE_EQ(outer->x2, 720);  // INNER's line end at 110 in OUTER, times 2
    EXPECT_DOUBLE_EQ(outer->y2, 540);
    EXPECT_DOUBLE_EQ(d.dbMaxY, 540);
    EXPECT_EQ(d.FindBlock("$Model_Space"), nullptr);
    EXPECT_EQ(d.FindBlock("*Paper_Space"), nullptr);

    // Identifiers unique, every entity indexed.
    EXPECT_EQ(d.m_mapIndex.size(), d.m_arrEntities.size());

    if (GetParam().modern) {
        auto mtexts = OfKind<CAD_MTEXT>(d);
        EXPECT_EQ(mtexts.at(0)->strText, "第一行\n第二 行1/2");
        // A long text comes in several chunks.
        std::string longText;
        for (int i = 0; i < 120; ++i) longText += "长文字";
        // Whole also where \U+XXXX escapes make its lines longer than
        // dxflib reads (gen_r2000_1252).
        EXPECT_EQ(mtexts.at(1)->strText, longText + "END");
        auto* dim = OfKind<CAD_DIMENSION>(d).at(0);
        ASSERT_NE(dim->pBlock, nullptr);
        EXPECT_FALSE(dim->pBlock->listEntities.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DxfVersions,
                         ::testing::Values(Fixture{"gen_r12_gbk.dxf", false}, Fixture{"gen_r2000_gbk.dxf", true},
                                           Fixture{"gen_r2000_1252.dxf", true}, Fixture{"gen_r2010_utf8.dxf", true},
                                           Fixture{"gen_r2018_utf8.dxf", true}),
                         [](const auto& info) { return std::string(fs::path(info.param.file).stem()); });

TEST(DxfRead, GeometryOfEachKind) {
    CCadManage manage("");
    ASSERT_EQ(Insert(manage, kData / "gen_r2018_utf8.dxf"), 0) << manage.LastError();
    DissectCadFile& d = manage.Dissect();

    auto* line = OfKind<CAD_LINE>(d).at(0);
    EXPECT_DOUBLE_EQ(line->ptEnd.x, 100);
    EXPECT_DOUBLE_EQ(line->ptEnd.y, 50);
    EXPECT_EQ(line->iColor, 1);
    EXPECT_EQ(line->strLineType, "DASHED");

    auto* arc = OfKind<CAD_ARC>(d).at(0);
    EXPECT_DOUBLE_EQ(arc->ptCenter.x, 50);
    EXPECT_DOUBLE_EQ(arc->dbRadius, 10);
    EXPECT_DOUBLE_EQ(arc->dbEndAngle, 90);
    EXPECT_DOUBLE_EQ(arc->x2, 60);
    EXPECT_DOUBLE_EQ(arc->y2, 60);

    auto* circle = OfKind<CAD_CIRCLE>(d).at(0);
    EXPECT_DOUBLE_EQ(circle->ptCenter.y, 200);
    EXPECT_DOUBLE_EQ(circle->dbRadius, 5);

    auto* ellipse = OfKind<CAD_ELLIPSE>(d).at(0);
    EXPECT_DOUBLE_EQ(ellipse->ptMajor.x, 20);
    EXPECT_DOUBLE_EQ(ellipse->dbRatio, 0.5);
    EXPECT_NEAR(ellipse->y2, 10, 1e-9);

    auto* poly = OfKind<CAD_LWPOLYLINE>(d).at(0);
    ASSERT_EQ(poly->listPoints.size(), 3u);
    EXPECT_TRUE(poly->IsClosed());
    EXPECT_DOUBLE_EQ(poly->listPoints[1].dbBulge, 1);
    EXPECT_NEAR(poly->x2, 15, 1e-9);  // the half circle from (10,0) to (10,10) bulges to x 15

    auto* solid = OfKind<CAD_SOLID>(d).at(0);
    EXPECT_DOUBLE_EQ(solid->pt[3].x, 10);
    EXPECT_DOUBLE_EQ(solid->pt[3].y, 110);

    auto* spline = OfKind<CAD_SPLINE>(d).at(0);
    EXPECT_EQ(spline->listFitPoints.size(), 4u);

    auto hatches = OfKind<CAD_HATCH>(d);
    EXPECT_EQ(hatches[0]->bSolid, 1);
    ASSERT_EQ(hatches[0]->listLoops.size(), 1u);
    ASSERT_EQ(hatches[0]->listLoops[0].listEdges.size(), 1u);
    EXPECT_EQ(hatches[0]->listLoops[0].listEdges[0].listVertices.size(), 4u);
    EXPECT_EQ(hatches[1]->strPattern, "ANSI31");
    ASSERT_EQ(hatches[1]->listLoops.at(0).listEdges.size(), 2u);
    const auto& arcEdge = hatches[1]->listLoops[0].listEdges[1];
    EXPECT_EQ(arcEdge.iType, 2);
    EXPECT_NEAR(arcEdge.dbEndAngle, 180, 1e-9);
    EXPECT_NEAR(hatches[1]->y2, 425, 1e-9);

    auto* dim = OfKind<CAD_DIMENSION>(d).at(0);
    EXPECT_EQ(dim->iType, 0);  // linear, whatever flags group 70 adds
    EXPECT_DOUBLE_EQ(dim->pt2.x, 100);
    EXPECT_DOUBLE_EQ(dim->ptDefinition.y, -20);
}

TEST(DxfRead, SkipHatchLeavesHatchesOut) {
    CCadManage manage("");
    ASSERT_EQ(Insert(manage, kData / "gen_r2010_utf8.dxf", 1), 0);
    EXPECT_EQ(KindCounts(manage.Dissect().m_arrEntities).count(CAD_KIND_HATCH), 0u);
    EXPECT_EQ(manage.Dissect().m_arrEntities.size(), 14u);
}

TEST(DxfRead, LayoutFlagReadsPaperSpaceInstead) {
    CCadManage manage("");
    int layout = 0;
    ASSERT_EQ(Insert(manage, kData / "gen_r2010_utf8.dxf", 0, 1, &layout), 0) << manage.LastError();
    EXPECT_EQ(layout, 1);
    auto& d = manage.Dissect();
    EXPECT_EQ(KindCounts(d.m_arrEntities), (std::map<int, int>{{1, 1}, {8, 1}}));
    EXPECT_EQ(OfKind<CAD_TEXT>(d).at(0)->strText, "布局文字");
    EXPECT_DOUBLE_EQ(d.dbMaxX, 297);

    // A drawing without layouts cannot be a layout drawing.
    if (fs::exists(LibreCadFile("kin39.dxf"))) {
        EXPECT_EQ(Insert(manage, LibreCadFile("kin39.dxf"), 0, 1, &layout), -1);
        EXPECT_NE(manage.LastError().find("布局"), std::string::npos);
        EXPECT_TRUE(manage.Dissect().m_arrEntities.empty());
    }
}

TEST(DxfRead, RefusedFilesGiveTheirReasonAndNothing) {
    testsupport::TempDir dir;
    const std::string dxfHead = "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n  0\nENDSEC\n  0\nEOF\n";
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"plan.dwg", dxfHead, "DWG"},                            // by extension
        {"plan.dxf", std::string("AC1015\0\0\0\0", 10), "DWG"},   // by magic
        {"binary.dxf", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), "二进制"},
        {"notes.dxf", "hello, this is no drawing\n", "DXF"},
        {"empty.dxf", "", "DXF"},
        {"cut.dxf", dxfHead.substr(0, dxfHead.find("ENDSEC")), "EOF"},  // would be a partial drawing
        {"broken.jpg", "\xFF\xD8\xFF\xE0\x00\x02", "图片"},
        {"short.bmp", "BM\x10", "图片"},
    };
    for (const auto& c : cases) {
        CCadManage manage("");
        manage.Dissect().m_iNextId = 5;  // what was held before goes
        EXPECT_EQ(Insert(manage, dir.Write(c.name, c.bytes)), -1) << c.name;
        EXPECT_NE(manage.LastError().find(c.reason), std::string::npos) << c.name << ": " << manage.LastError();
        EXPECT_TRUE(manage.Dissect().m_arrEntities.empty()) << c.name;
    }
    CCadManage manage("");
    EXPECT_EQ(Insert(manage, dir.Path() / "missing.dxf"), -1);
    EXPECT_FALSE(manage.LastError().empty());
    EXPECT_EQ(Insert(manage, dir.Write("ok.dxf", dxfHead)), 0) << manage.LastError();
    EXPECT_EQ(manage.Dissect().m_arrEntities.size(), 1u);
}

// A number group holds a number and blanks, nothing else: dxflib would read
// the number in front of any junk. The refusal names the value's line.
TEST(DxfRead, NumberGroupsWithJunkAreRefusedByLine) {
    const auto lineWith = [](const std::string& x1, const std::string& flags) {
        return "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nLINE\r\n8\r\n0\r\n10\r\n" + x1 +
               "\r\n20\r\n0\r\n11\r\n100\r\n21\r\n0\r\n70\r\n" + flags + "\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n";
    };
    struct Case {
        std::string x1, flags;
        const char* refusal;  // null: read, x1 as below
        double x = 0;
    } cases[] = {
        {"12x.5abc", "0", "第10行的数值“12x.5abc”不是有效的数字"},
        {"12 5", "0", "第10行的数值“12 5”不是有效的数字"},
        {"", "0", "第10行的数值“”不是有效的数字"},
        {"1", "0x", "第18行的数值“0x”不是有效的数字"},
        {"  12.5\t ", "0", nullptr, 12.5},
        {"12,5", "0", nullptr, 12.5},  // the decimal comma dxflib reads
        {"-1.5E+3", " 0", nullptr, -1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x1 + " / " + c.flags);
        DissectCadFile d;
        if (c.refusal) {
            try {
                ordaline::ReadDxfText(lineWith(c.x1, c.flags), false, false, d);
                ADD_FAILURE() << "read";
            } catch (const CadReadError& e) {
                EXPECT_NE(std::string(e.what()).find(std::string("DXF图纸已损坏：") + c.refusal), std::string::npos) << e.what();
            }
            EXPECT_TRUE(d.m_arrEntities.empty());
            continue;
        }
        ASSERT_NO_THROW(ordaline::ReadDxfText(lineWith(c.x1, c.flags), false, false, d));
        const auto lines = OfKind<CAD_LINE>(d);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_DOUBLE_EQ(lines[0]->ptBegin.x, c.x);
    }
}

// A header setting whose value is no number ("1.#QNAN" of a program that
// printed a NaN, nothing, a unit after it) is left out and named; the
// drawing reads as the same file without that setting does.
TEST(DxfRead, AHeaderSettingThatIsNoNumberIsNamedAndLeftOut) {
    const auto file = [](const std::string& setting) {
        return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n" + setting +
               "9\n$DIMSCALE\n40\n50\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
               "0\nLINE\n8\n墙\n10\n0\n20\n0\n11\n6000\n21\n0\n"
               "0\nDIMENSION\n8\n0\n2\n*D1\n10\n0\n20\n0\n11\n3000\n21\n500\n70\n0\n13\n0\n23\n0\n14\n6000\n24\n0\n"
               "0\nENDSEC\n0\nEOF\n";
    };
    DissectCadFile clean;
    ASSERT_NO_THROW(ordaline::ReadDxfText(file(""), false, false, clean));
    const std::string cleanBytes = ordaline::SerializeDrawing(clean);
    EXPECT_TRUE(clean.m_listBadSettings.empty());
    struct Case {
        const char* setting;
        const char* name;
    } cases[] = {
        {"9\n$DIMTXT\n40\n1.#QNAN\n", "$DIMTXT"},
        {"9\n$DIMTXT\n40\n-1.#IND00\n", "$DIMTXT"},
        {"9\n$LTSCALE\n40\n1.#INF\n", "$LTSCALE"},
        {"9\n$TEXTSIZE\n40\n\n", "$TEXTSIZE"},
        {"9\n$DIMTXT\n40\n2.5 mm\n", "$DIMTXT"},
        {"9\n$EXTMIN\n10\n0\n20\nnan\n30\n0\n", "$EXTMIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        DissectCadFile d;
        ASSERT_NO_THROW(ordaline::ReadDxfText(file(c.setting), false, false, d));
        EXPECT_EQ(d.m_listBadSettings, std::vector<std::string>{c.name});
        EXPECT_EQ(ordaline::SerializeDrawing(d), cleanBytes);
    }
}

// A table entry's value that is no number (a view's height "1.#QNAN", a
// layer's colour "7 x") is left out and named with its entry, as a header
// setting is, where it refused the whole drawing: the drawing reads as the
// same file without that value does. Each is named once.
TEST(DxfRead, ATableValueThatIsNoNumberIsNamedAndLeftOut) {
    std::ifstream in(kData / "gen_r2018_utf8.dxf", std::ios::binary);
    const std::string good{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The value after `group` in the entry named `entry` of a TABLE.
    const auto valueAt = [&](const std::string& entry, const std::string& group) {
        const size_t named = good.find("\n  2\n" + entry + "\n");
        const size_t at = good.find("\n" + group + "\n", named);
        EXPECT_NE(named, std::string::npos);
        EXPECT_NE(at, std::string::npos);
        return at + group.size() + 2;
    };
    const auto with = [&](size_t at, const std::string& value) {
        return good.substr(0, at) + value + good.substr(good.find('\n', at));
    };
    const auto without = [&](size_t at) {
        const size_t groupStart = good.rfind('\n', at - 2);
        return good.substr(0, groupStart) + good.substr(good.find('\n', at));
    };
    const size_t height = valueAt("*Active", " 40");
    const size_t colour = valueAt("0", " 62");
    struct Case {
        const char* what;
        std::string file;
        std::string fileWithout;
        std::vector<std::string> named;
    };
    const std::vector<Case> cases = {
        {"a view's height", with(height, "1.#QNAN"), without(height), {"VPORT“*Active”"}},
        {"a layer's colour", with(colour, "7 x"), without(colour), {"LAYER“0”"}},
        {"a layer's colour of nothing", with(colour, ""), without(colour), {"LAYER“0”"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DissectCadFile expected;
        ASSERT_NO_THROW(ordaline::ReadDxfText(c.fileWithout, false, false, expected));
        ASSERT_FALSE(expected.m_arrEntities.empty());
        DissectCadFile d;
        ASSERT_NO_THROW(ordaline::ReadDxfText(c.file, false, false, d));
        EXPECT_EQ(d.m_listBadSettings, c.named);
        EXPECT_EQ(ordaline::SerializeDrawing(d), ordaline::SerializeDrawing(expected));
        EXPECT_NE(d.FindLayer("0"), nullptr);
    }

    // One name for each setting or entry, however often it is bad.
    const std::string header = "0\nSECTION\n2\nHEADER\n9\n$DIMTXT\n40\nnan\n9\n$DIMTXT\n40\nx\n0\nENDSEC\n"
                               "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n"
                               "0\nLAYER\n2\n墙\n70\n0x\n62\n7 x\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
                               "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n墙\n10\n0\n20\n0\n11\n6000\n21\n0\n"
                               "0\nENDSEC\n0\nEOF\n";
    DissectCadFile d;
    ASSERT_NO_THROW(ordaline::ReadDxfText(header, false, false, d));
    EXPECT_EQ(d.m_listBadSettings, (std::vector<std::string>{"$DIMTXT", "LAYER“墙”"}));
    ASSERT_NE(d.FindLayer("墙"), nullptr);
    EXPECT_EQ(d.m_arrEntities.size(), 1u);
}

// An entity whose numbers each stay under the far limit while its drawn
// box passes it (a text 9e9 high at a width factor of 9e9, a polyline's
// bulge of 1e9, an ellipse's ratio of 1e9, a circle of radius 9e9 at 9e9)
// is left out and counted, as a block reference scaled beyond it is: kept,
// it made the drawing's extents so large that it opened all black. A
// block's own entity that passes the limit goes too, and its reference
// stays with the rest of the block.
TEST(DxfRead, AnEntityDrawnBeyondTheFarLimitIsLeftOut) {
    const std::string walls = "0\nLINE\n8\n墙\n10\n0\n20\n0\n11\n6000\n21\n0\n"
                              "0\nLINE\n8\n墙\n10\n0\n20\n0\n11\n0\n21\n4000\n";
    const auto file = [&](const std::string& blocks, const std::string& far) {
        return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n" + blocks +
               "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + walls + far + "0\nENDSEC\n0\nEOF\n";
    };
    const std::string lamp = "0\nBLOCK\n8\n0\n2\nLAMP\n70\n0\n10\n0\n20\n0\n"
                             "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n100\n"
                             "0\nCIRCLE\n8\n0\n10\n9e9\n20\n9e9\n40\n9e9\n0\nENDBLK\n8\n0\n";
    struct Case {
        const char* what;
        std::string blocks;
        std::string entities;
        std::map<int, int> kinds;  // beside the two walls
    };
    const std::vector<Case> cases = {
        {"a text 9e9 high at a width factor of 9e9",
         "", "0\nTEXT\n8\n0\n10\n100\n20\n100\n40\n9e9\n41\n9e9\n1\nAB\n", {}},
        {"a polyline's bulge of 1e9", "",
         "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n0\n20\n0\n42\n1e9\n10\n100\n20\n0\n", {}},
        {"an ellipse's ratio of 1e9", "",
         "0\nELLIPSE\n8\n0\n10\n100\n20\n100\n11\n50\n21\n0\n40\n1e9\n41\n0\n42\n6.283185307179586\n", {}},
        {"a circle of radius 9e9 at 9e9", "", "0\nCIRCLE\n8\n0\n10\n9e9\n20\n9e9\n40\n9e9\n", {}},
        {"a block's circle of radius 9e9", lamp, "0\nINSERT\n8\n0\n2\nLAMP\n10\n500\n20\n500\n",
         {{CAD_KIND_INSERT, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const unsigned parts : {1u, 2u}) {
            DissectCadFile d;
            ASSERT_NO_THROW(ordaline::ReadDxfText(file(c.blocks, c.entities), false, false, d, parts));
            EXPECT_EQ(d.m_iFarEntitiesDropped, 1);
            std::map<int, int> kinds = c.kinds;
            kinds[CAD_KIND_LINE] = 2;
            EXPECT_EQ(KindCounts(d.m_arrEntities), kinds);
            EXPECT_DOUBLE_EQ(d.dbMinX, 0);
            EXPECT_DOUBLE_EQ(d.dbMinY, 0);
            EXPECT_DOUBLE_EQ(d.dbMaxX, 6000);
            EXPECT_DOUBLE_EQ(d.dbMaxY, 4000);
        }
    }
    DissectCadFile lamps;
    ASSERT_NO_THROW(ordaline::ReadDxfText(file(lamp, cases.back().entities), false, false, lamps));
    ASSERT_NE(lamps.FindBlock("LAMP"), nullptr);
    EXPECT_EQ(lamps.FindBlock("LAMP")->listEntities.size(), 1u);
}

// Lines, arcs, circles, light-weight polylines, texts, block references and
// dimensions are read without dxflib unless a group asks for its reading
// (here: a long extended-data string, which dxflib is handed cut). Either
// way gives the same drawing: the same entities in the same order, each
// with its own attributes and its kind's defaults (the last of a repeated
// group counting), between entities that dxflib always reads.
TEST(DxfRead, EntitiesReadWithoutDxflibReadAsDxflibReadsThem) {
    const std::vector<std::string> entities = {
        "0\nLINE\n8\n墙体\n62\n1\n6\nDASHED\n48\n2.5\n370\n35\n10\n1\n20\n2\n30\n0\n11\n101.5\n21\n-2e2\n31\n0\n",
        "0\nTEXT\n8\n文字\n62\n3\n10\n5\n20\n5\n40\n250\n1\n主卧\n",
        // repeated groups: the last counts; thickness (39) stands for the weight
        "0\nLINE\n8\nA\n8\n  门窗 \n39\n7\n420\n16711680\n10\n1\n10\n3,5\n20\n4\n11\n+6\n21\n.5\n",
        "0\nARC\n8\n家具\n6\nByLayer\n10\n50\n20\n60\n40\n10\n50\n30\n51\n390\n",
        "0\nCIRCLE\n10\n-5\n20\n200\n40\n5.25\n62\n256\n67\n0\n",
        // a bulged, closed polyline; a count below its vertices; values of no vertex
        "0\nLWPOLYLINE\n8\n家具\n90\n3\n70\n1\n10\n0\n20\n0\n42\n1\n10\n10\n20\n0\n10\n10\n20\n10\n",
        "0\nLWPOLYLINE\n90\n2\n20\n9\n10\n1\n20\n1\n10\n2\n20\n2\n10\n3\n20\n3\n42\n0.5\n",
        "0\nLWPOLYLINE\n90\n0\n42\n1\n10\n1\n20\n1\n",
        "0\nLWPOLYLINE\n90\n2\n42\n0.5\n10\n0\n20\n0\n42\n0.25\n10\n5\n20\n0\n",
        "0\nMTEXT\n8\n文字\n10\n1\n20\n1\n40\n300\n1\n客厅\n",
        "0\nCIRCLE\n8\n柱\n10\n7\n20\n8\n40\n1\n",
        // a text with every value it reads, aligned, rotated and slanted
        "0\nTEXT\n8\n文字\n10\n1\n20\n2\n11\n3\n21\n4\n40\n3.5\n41\n0.8\n50\n30\n51\n15\n71\n2\n72\n1\n"
        "73\n3\n7\n  仿宋 \n1\n  卧室 %%c10 \n",
        "0\nTEXT\n1\n无\n",
        // a block reference of every value, one of none but its name
        "0\nINSERT\n8\n门窗\n2\nDOOR\n10\n5\n20\n6\n41\n2\n42\n3\n43\n4\n50\n45\n70\n3\n71\n2\n44\n10\n45\n20\n",
        "0\nINSERT\n2\nDOOR\n",
        // dimensions of each kind, with their points, text, style and block
        "0\nDIMENSION\n8\n标注\n2\n*D1\n3\nISO\n1\n<>mm\n70\n32\n71\n2\n72\n2\n41\n1.5\n53\n10\n"
        "10\n1\n20\n2\n11\n3\n21\n4\n13\n5\n23\n6\n14\n7\n24\n8\n50\n90\n52\n5\n",
        "0\nDIMENSION\n70\n1\n10\n1\n20\n2\n13\n5\n23\n6\n14\n7\n24\n8\n",
        "0\nDIMENSION\n70\n2\n13\n1\n23\n2\n14\n3\n24\n4\n15\n5\n25\n6\n16\n7\n26\n8\n",
        "0\nDIMENSION\n70\n3\n15\n9\n25\n8\n40\n2.5\n",
        "0\nDIMENSION\n70\n4\n15\n7\n25\n6\n40\n1.25\n",
        "0\nDIMENSION\n70\n5\n13\n1\n23\n2\n14\n3\n24\n4\n15\n5\n25\n6\n",
        "0\nDIMENSION\n70\n70\n13\n1\n23\n2\n14\n3\n24\n4\n",
        "0\nDIMENSION\n8\n标注\n",
        // what dxflib adds nothing for: a reference without a block, a
        // dimension of no kind it knows
        "0\nINSERT\n8\n门窗\n10\n5\n20\n6\n",
        "0\nDIMENSION\n70\n7\n10\n1\n20\n2\n",
    };
    constexpr size_t kAddingNothing = 2;
    const std::string longData = "1001\nAPP\n1000\n" + std::string(1500, 'x') + "\n";
    const auto dxf = [&](bool dxflibReads) {
        std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
        for (const std::string& e : entities) text += e + (dxflibReads ? longData : "");
        return text + "0\nENDSEC\n0\nEOF\n";
    };
    DissectCadFile own, byDxflib;
    ASSERT_NO_THROW(ordaline::ReadDxfText(dxf(false), false, false, own, 1));
    ASSERT_NO_THROW(ordaline::ReadDxfText(dxf(true), false, false, byDxflib, 1));
    ASSERT_EQ(own.m_arrEntities.size(), entities.size() - kAddingNothing);
    EXPECT_EQ(ordaline::SerializeDrawing(own), ordaline::SerializeDrawing(byDxflib));

    // What the user sees of them.
    const auto lines = OfKind<CAD_LINE>(own);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->strLayer, "墙体");
    EXPECT_EQ(lines[0]->iColor, 1);
    EXPECT_EQ(lines[0]->strLineType, "DASHED");
    EXPECT_DOUBLE_EQ(lines[0]->dLineTypeScale, 2.5);
    EXPECT_EQ(lines[0]->iLineWeight, 35);
    EXPECT_DOUBLE_EQ(lines[0]->ptEnd.x, 101.5);
    EXPECT_DOUBLE_EQ(lines[0]->ptEnd.y, -200);
    EXPECT_EQ(lines[1]->strLayer, "  门窗 ");  // a text keeps its blanks
    EXPECT_EQ(lines[1]->iLineWeight, 7);
    EXPECT_EQ(lines[1]->iTrueColor, 16711680);
    EXPECT_DOUBLE_EQ(lines[1]->ptBegin.x, 3.5);
    EXPECT_DOUBLE_EQ(lines[1]->ptEnd.x, 6);
    EXPECT_DOUBLE_EQ(lines[1]->ptEnd.y, 0.5);
    const auto arcs = OfKind<CAD_ARC>(own);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0]->strLayer, "家具");
    EXPECT_DOUBLE_EQ(arcs[0]->dbEndAngle, 390);
    const auto circles = OfKind<CAD_CIRCLE>(own);
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_EQ(circles[0]->strLayer, "0");
    EXPECT_DOUBLE_EQ(circles[0]->dbRadius, 5.25);
    EXPECT_EQ(circles[1]->strLayer, "柱");
    const auto polylines = OfKind<CAD_LWPOLYLINE>(own);
    ASSERT_EQ(polylines.size(), 4u);
    ASSERT_EQ(polylines[0]->listPoints.size(), 3u);
    EXPECT_TRUE(polylines[0]->IsClosed());
    EXPECT_DOUBLE_EQ(polylines[0]->listPoints[0].dbBulge, 1);
    EXPECT_DOUBLE_EQ(polylines[0]->listPoints[2].y, 10);
    ASSERT_EQ(polylines[1]->listPoints.size(), 2u);  // the last x overwrites the second vertex's
    EXPECT_DOUBLE_EQ(polylines[1]->listPoints[1].x, 3);
    EXPECT_DOUBLE_EQ(polylines[1]->listPoints[1].y, 3);
    EXPECT_DOUBLE_EQ(polylines[1]->listPoints[1].dbBulge, 0.5);
    EXPECT_TRUE(polylines[2]->listPoints.empty());
    ASSERT_EQ(polylines[3]->listPoints.size(), 2u);  // a bulge before the first vertex is of none
    EXPECT_DOUBLE_EQ(polylines[3]->listPoints[0].dbBulge, 0.25);
    const auto texts = OfKind<CAD_TEXT>(own);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->strLayer, "文字");
    EXPECT_EQ(texts[0]->iColor, 3);
    EXPECT_DOUBLE_EQ(texts[0]->dbWidthFactor, 1);
    EXPECT_DOUBLE_EQ(texts[1]->ptAlign.y, 4);
    EXPECT_DOUBLE_EQ(texts[1]->dbAngle, 30);
    EXPECT_DOUBLE_EQ(texts[1]->dbOblique, 15);
    EXPECT_EQ(texts[1]->iVJust, 3);
    EXPECT_EQ(texts[1]->strStyle, "  仿宋 ");
    const auto inserts = OfKind<CAD_INSERT>(own);
    ASSERT_EQ(inserts.size(), 2u);
    EXPECT_DOUBLE_EQ(inserts[0]->dbAngle, 45);
    EXPECT_EQ(inserts[0]->iCols, 3);
    EXPECT_DOUBLE_EQ(inserts[0]->dbRowSpacing, 20);
    EXPECT_DOUBLE_EQ(inserts[1]->dbScaleY, 1);
    const auto dimensions = OfKind<CAD_DIMENSION>(own);
    ASSERT_EQ(dimensions.size(), 8u);
    EXPECT_EQ(dimensions[0]->strBlockName, "*D1");
    EXPECT_EQ(dimensions[0]->strStyle, "ISO");
    EXPECT_DOUBLE_EQ(dimensions[0]->dbAngle, 90);
    EXPECT_DOUBLE_EQ(dimensions[0]->pt2.y, 8);
    EXPECT_DOUBLE_EQ(dimensions[2]->pt4.x, 7);
    EXPECT_DOUBLE_EQ(dimensions[4]->dbLeader, 1.25);
    EXPECT_EQ(dimensions[6]->iType, 6);
}

// Group 70 of a dimension is its kind in the low bits and flags above
// them; a spline's weights are its own only when it is rational.
TEST(DxfRead, DimensionKindsAndSplineWeights) {
    const std::string text =
        "0\nSECTION\n2\nENTITIES\n"
        "0\nDIMENSION\n8\n0\n70\n33\n"    // aligned, block reference flag
        "0\nDIMENSION\n8\n0\n70\n198\n"   // ordinate of X, user text position
        "0\nSPLINE\n8\n0\n70\n8\n71\n2\n72\n0\n73\n3\n74\n0\n"  // planar, not rational
        "10\n0\n20\n0\n10\n1\n20\n2\n10\n3\n20\n0\n"
        "0\nSPLINE\n8\n0\n70\n12\n71\n2\n72\n0\n73\n3\n74\n0\n"  // rational
        "10\n0\n20\n0\n41\n1\n10\n1\n20\n2\n41\n0.5\n10\n3\n20\n0\n41\n1\n"
        "0\nENDSEC\n0\nEOF\n";
    DissectCadFile d;
    ordaline::ReadDxfText(text, false, false, d);
    const auto dims = OfKind<CAD_DIMENSION>(d);
    ASSERT_EQ(dims.size(), 2u);
    EXPECT_EQ(dims[0]->iType, 1);
    EXPECT_EQ(dims[1]->iType, 6);
    const auto splines = OfKind<CAD_SPLINE>(d);
    ASSERT_EQ(splines.size(), 2u);
    EXPECT_EQ(splines[0]->listControlPoints.size(), 3u);
    EXPECT_TRUE(splines[0]->listWeights.empty());
    EXPECT_EQ(splines[1]->listWeights, (std::vector<double>{1, 0.5, 1}));

    // Both survive the entity file.
    DissectCadFile back;
    const std::string bytes = ordaline::SerializeDrawing(d);
    ordaline::ParseDrawing({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, back);
    EXPECT_EQ(OfKind<CAD_DIMENSION>(back).at(1)->iType, 6);
    EXPECT_TRUE(OfKind<CAD_SPLINE>(back).at(0)->listWeights.empty());
    EXPECT_EQ(OfKind<CAD_SPLINE>(back).at(1)->listWeights.size(), 3u);
}

TEST(DxfRead, PicturesBecomeOneRasterEntity) {
    testsupport::TempDir dir;
    // A BMP header (BITMAPINFOHEADER, 3 × 2, bottom-up) and a JPEG whose
    // frame header follows an APP0 segment; only the headers matter.
    std::string bmp = "BM";
    bmp += std::string(12, '\0');
    const unsigned char info[] = {40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
    bmp.append(reinterpret_cast<const char*>(info), sizeof info);
    bmp += std::string(40, '\0');
    const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x4A, 0x46, 0xFF, 0xC0, 0x00, 0x0B, 0x08,
                                  0x01, 0xE0, 0x02, 0x80, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9};
    struct Case {
        const char* name;
        std::string bytes;
        int width, height;
    } cases[] = {
        {"a.bmp", bmp, 3, 2},
        {"b.jpg", std::string(reinterpret_cast<const char*>(jpeg), sizeof jpeg), 640, 480},
        {"c.JPG", std::string(reinterpret_cast<const char*>(jpeg), sizeof jpeg), 640, 480},
    };
    for (const auto& c : cases) {
        CCadManage manage("");
        const fs::path file = dir.Write(c.name, c.bytes);
        ASSERT_EQ(Insert(manage, file), 0) << c.name << ": " << manage.LastError();
        auto& d = manage.Dissect();
        ASSERT_EQ(d.m_arrEntities.size(), 1u);
        EXPECT_EQ(d.m_arrEntities[0].iKind, CAD_KIND_PICTURE);
        auto* picture = static_cast<CAD_PICTURE*>(d.m_arrEntities[0].pEntity.get());
        EXPECT_EQ(picture->iWidth, c.width);
        EXPECT_EQ(picture->iHeight, c.height);
        EXPECT_EQ(picture->strFileName, file.string());
        EXPECT_EQ(d.dbMaxX, c.width);
        EXPECT_EQ(d.dbMaxY, c.height);
        EXPECT_EQ(d.m_mapIndex.size(), 1u);
    }
}

// ---- damaged and unusual files ----------------------------------------------------

// Each file of repro/ read the way adding a drawing does (read, write the
// entity file, read it back) ends in a clear message or a correct drawing,
// in bounded time and output.
struct Repro {
    const char* file;
    const char* refusal;  // words of the message, or null when the file reads
    std::function<void(DissectCadFile&)> check;
};

void ExpectSplineSizes(DissectCadFile& d, size_t count, size_t knots, size_t controlPoints) {
    const auto splines = OfKind<CAD_SPLINE>(d);
    ASSERT_EQ(splines.size(), count);
    for (const auto* s : splines) {
        EXPECT_EQ(s->listKnots.size(), knots);
        EXPECT_EQ(s->listControlPoints.size(), controlPoints);
    }
}

void ExpectPolylinePoints(DissectCadFile& d, size_t points) {
    const auto polylines = OfKind<CAD_LWPOLYLINE>(d);
    ASSERT_EQ(polylines.size(), 1u);
    EXPECT_EQ(polylines[0]->listPoints.size(), points);
}

const Repro kRepros[] = {
    // A knot count of -2147483648 (alone, after an earlier spline, and with
    // junk around it): no knots, nothing written past an array.
    {"segv_b.dxf", nullptr, [](DissectCadFile& d) { ExpectSplineSizes(d, 1, 0, 0); }},
    {"spline_knots_int_min_heap_overflow.dxf", nullptr,
     [](DissectCadFile& d) {
         const auto splines = OfKind<CAD_SPLINE>(d);
         ASSERT_EQ(splines.size(), 2u);
         EXPECT_EQ(splines[0]->listKnots, (std::vector<double>{0, 1}));
         EXPECT_TRUE(splines[1]->listKnots.empty());
         EXPECT_EQ(splines[1]->listControlPoints.size(), 1u);
     }},
    {"fuzz_spline_knots_int_min.dxf", "不完整：文件在结束标记（EOF）之前就结束了", nullptr},  // its last group is "1 EOF"
    // Counts written "72x" or "72\0" are counts all the same, capped by the
    // values the spline holds.
    {"x_code_knots_20M.dxf", nullptr, [](DissectCadFile& d) { ExpectSplineSizes(d, 1, 2, 2); }},
    {"nul_code_knots_20M.dxf", nullptr, [](DissectCadFile& d) { ExpectSplineSizes(d, 1, 2, 2); }},
    // Its header setting and its spline's z hold bytes after their numbers:
    // the setting is left out, the spline refuses the drawing.
    {"fuzz_spline_counts_oom.dxf", "DXF图纸已损坏：第48行的数值不是有效的数字", nullptr},
    {"junk_leader76.dxf", nullptr, [](DissectCadFile& d) { ExpectPolylinePoints(d, 2); }},
    {"junk_lwpoly90.dxf", nullptr, [](DissectCadFile& d) { ExpectPolylinePoints(d, 2); }},
    {"junk_spline73.dxf", nullptr, [](DissectCadFile& d) { ExpectSplineSizes(d, 1, 0, 1); }},
    // 500 splines claiming 999,999,999 knots each hold two.
    {"capped_count_quadratic_500.dxf", nullptr, [](DissectCadFile& d) { ExpectSplineSizes(d, 500, 2, 1); }},
    // Cut short: refused, saying so.
    {"all_R2018_utf8_cut14488.dxf", "不完整：文件在实体段（ENTITIES）之前就结束了", nullptr},
    {"section_only.dxf", "不完整：文件在实体段（ENTITIES）之前就结束了", nullptr},
    // Rotations in degrees, from the angle or the direction vector; the
    // text's box stands upright left of its insertion point.
    {"rotation_units.dxf", nullptr,
     [](DissectCadFile& d) {
         const auto mtexts = OfKind<CAD_MTEXT>(d);
         ASSERT_EQ(mtexts.size(), 2u);
         EXPECT_DOUBLE_EQ(mtexts[0]->dbAngle, 90);
         EXPECT_DOUBLE_EQ(mtexts[1]->dbAngle, 90);
         const auto* text = OfKind<CAD_TEXT>(d).at(0);
         EXPECT_DOUBLE_EQ(text->dbAngle, 90);
         EXPECT_NEAR(text->x1, -2.5, 1e-9);
         EXPECT_NEAR(text->x2, 0, 1e-9);
         EXPECT_NEAR(text->y1, 0, 1e-9);
         EXPECT_GT(text->y2, 20);  // 16 characters 2.5 high
     }},
    // MTEXT lines of 1,750 bytes read whole.
    {"mtext_R2000_ANSI_1252.dxf", nullptr,
     [](DissectCadFile& d) {
         const auto mtexts = OfKind<CAD_MTEXT>(d);
         ASSERT_EQ(mtexts.size(), 4u);
         std::string longText;
         for (int i = 0; i < 200; ++i) longText += "长文字";
         EXPECT_EQ(mtexts[3]->strText, longText);
         const std::string& notes = mtexts[1]->strText;
         EXPECT_EQ(notes.rfind("说明：\n1. 吊顶采用轻钢龙骨，石膏板，", 0), 0u);
         EXPECT_EQ(notes.size() - notes.rfind("石膏板"), std::string("石膏板").size());
         EXPECT_DOUBLE_EQ(mtexts[2]->dbAngle, 30);
     }},
    {"bom_utf8.dxf", nullptr,
     [](DissectCadFile& d) {
         const auto lines = OfKind<CAD_LINE>(d);
         ASSERT_EQ(lines.size(), 1u);
         EXPECT_DOUBLE_EQ(lines[0]->ptEnd.x, 10);
         EXPECT_DOUBLE_EQ(d.dbMaxY, 10);
     }},
    // A line at 1e308 (and NaN) and a circle of radius 1e308 are left out,
    // counted; the arc at the origin stays and the extents are its own.
    {"huge_coord.dxf", nullptr,
     [](DissectCadFile& d) {
         EXPECT_EQ(d.m_iFarEntitiesDropped, 2);
         ASSERT_EQ(d.m_arrEntities.size(), 1u);
         EXPECT_EQ(d.m_arrEntities[0].iKind, CAD_KIND_ARC);
         EXPECT_LE(std::max({std::fabs(d.dbMinX), std::fabs(d.dbMaxX), std::fabs(d.dbMinY), std::fabs(d.dbMaxY)}), 5.0);
     }},
    // Beyond 1e10: a polyline vertex, a circle's centre, a text's height, a
    // block reference (its attribute goes with it) and a line of a block are
    // left out; the rest keeps the extents of a 6000 × 4000 plan.
    {"far_coordinates.dxf", nullptr,
     [](DissectCadFile& d) {
         EXPECT_EQ(d.m_iFarEntitiesDropped, 5);
         EXPECT_EQ(KindCounts(d.m_arrEntities), (std::map<int, int>{{CAD_KIND_LINE, 3}, {CAD_KIND_INSERT, 1}}));
         ASSERT_NE(d.FindBlock("LAMP"), nullptr);
         EXPECT_EQ(d.FindBlock("LAMP")->listEntities.size(), 1u);
         EXPECT_DOUBLE_EQ(d.dbMinX, 0);
         EXPECT_DOUBLE_EQ(d.dbMinY, 0);
         EXPECT_DOUBLE_EQ(d.dbMaxX, 6000);
         EXPECT_DOUBLE_EQ(d.dbMaxY, 4000);
     }},
    // Settings of the header that are no numbers go, named; every entity
    // reads.
    {"header_bad_values.dxf", nullptr,
     [](DissectCadFile& d) {
         EXPECT_EQ(d.m_listBadSettings,
                   (std::vector<std::string>{"$EXTMIN", "$EXTMAX", "$LTSCALE", "$TEXTSIZE", "$DIMTXT"}));
         EXPECT_EQ(KindCounts(d.m_arrEntities), (std::map<int, int>{{CAD_KIND_LINE, 2}, {CAD_KIND_CIRCLE, 1}}));
         EXPECT_DOUBLE_EQ(d.dbMaxX, 6000);
         EXPECT_DOUBLE_EQ(d.dbMaxY, 4000);
     }},
    // Every entity beyond 1e10: none is read, each counted (the add
    // message says so).
    {"all_far.dxf", nullptr,
     [](DissectCadFile& d) {
         EXPECT_EQ(d.m_iFarEntitiesDropped, 2);
         EXPECT_TRUE(d.m_arrEntities.empty());
     }},
    // A block of ±150 referenced at scale 1e9 reaches ±1.5e11: that
    // reference is left out, the others (scale 1 and 2) and the walls stay.
    {"scaled_insert.dxf", nullptr,
     [](DissectCadFile& d) {
         EXPECT_EQ(d.m_iFarEntitiesDropped, 1);
         EXPECT_EQ(KindCounts(d.m_arrEntities),
                   (std::map<int, int>{{CAD_KIND_LINE, 2}, {CAD_KIND_CIRCLE, 1}, {CAD_KIND_INSERT, 2}}));
         for (const auto* insert : OfKind<CAD_INSERT>(d))
             EXPECT_NE(insert->dbScaleX, 1e9);
         EXPECT_DOUBLE_EQ(d.dbMinX, 0);
         EXPECT_DOUBLE_EQ(d.dbMaxX, 6000);
         EXPECT_DOUBLE_EQ(d.dbMaxY, 4000);
     }},
    // A vertex written "12x.5abc" is no number: refused, naming its line.
    {"junk_number_vertex.dxf", "DXF图纸已损坏：第44行的数值“12x.5abc”不是有效的数字", nullptr},
    // A block without its ENDBLK would take every entity after it: the
    // drawing would come out empty.
    {"unended_block.dxf", "图块“LAMP”的定义没有结束标记（ENDBLK）", nullptr},
};

TEST(DxfRepro, DamagedFilesEndInAMessageOrACorrectDrawing) {
    const fs::path folder = kData / "repro";
    size_t tested = 0;
    for (const Repro& c : kRepros) {
        SCOPED_TRACE(c.file);
        const fs::path file = folder / c.file;
        ASSERT_TRUE(fs::exists(file));
        ++tested;
        const auto start = std::chrono::steady_clock::now();
        CCadManage manage("");
        const int result = Insert(manage, file);
        if (c.refusal) {
            EXPECT_EQ(result, -1);
            EXPECT_NE(manage.LastError().find(c.refusal), std::string::npos) << manage.LastError();
            // Whoever shows the reason names the file, once.
            EXPECT_EQ(manage.LastError().find(file.string()), std::string::npos) << manage.LastError();
            EXPECT_TRUE(manage.Dissect().m_arrEntities.empty());
            continue;
        }
        ASSERT_EQ(result, 0) << manage.LastError();
        DissectCadFile& d = manage.Dissect();
        c.check(d);
        EXPECT_TRUE(std::isfinite(d.dbMaxX - d.dbMinX) && std::isfinite(d.dbMaxY - d.dbMinY));

        const std::string bytes = ordaline::SerializeDrawing(d);
        EXPECT_LE(bytes.size(), 4 * fs::file_size(file) + 8192) << "the entity file grows faster than the drawing";
        DissectCadFile back;
        ordaline::ParseDrawing({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, back);
        EXPECT_EQ(KindCounts(back.m_arrEntities), KindCounts(d.m_arrEntities));
        EXPECT_EQ(ordaline::SerializeDrawing(back), bytes);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    // Every kept file has its case.
    EXPECT_EQ(tested, static_cast<size_t>(std::count_if(fs::directory_iterator(folder), fs::directory_iterator(),
                                                        [](const auto& e) { return e.path().extension() == ".dxf"; })));
}

// A large ENTITIES section is read in pieces side by side; any split gives
// the drawing one reading gives (entities, order, identifiers, texts in the
// file's code page, hatches left out or not, the layout's entities), or the
// same refusal. Every file at hand is read in one piece and in several.
TEST(DxfRead, PiecesSideBySideGiveTheDrawingOfOneReading) {
    // Ours in every way; every seventh of LibreCAD's symbol library (when
    // installed), as other programs write them, in one.
    struct File {
        fs::path path;
        bool everyWay;
    };
    std::vector<File> files;
    for (const fs::path& folder : {kData, kData / "repro", kData / "fuzz"})
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".dxf") files.push_back({entry.path(), true});
    ASSERT_GT(files.size(), 10u);
    if (fs::is_directory(kLibreCad)) {
        std::vector<fs::path> library;
        for (const auto& entry : fs::recursive_directory_iterator(kLibreCad))
            if (entry.path().extension() == ".dxf") library.push_back(entry.path());
        std::sort(library.begin(), library.end());
        for (size_t i = 0; i < library.size(); i += 7) files.push_back({library[i], false});
    }
    struct Outcome {
        std::string drawing;  // the entity file's bytes, or the refusal
        bool paperFound = false;
    };
    const auto read = [](const std::string& text, bool skipHatch, bool paperSpace, unsigned parts) {
        Outcome outcome;
        DissectCadFile d;
        try {
            outcome.paperFound = ordaline::ReadDxfText(text, skipHatch, paperSpace, d, parts);
            outcome.drawing = ordaline::SerializeDrawing(d);
        } catch (const CadReadError& e) {
            outcome.drawing = std::string("refused: ") + e.what();
        }
        return outcome;
    };
    size_t withEntities = 0;
    for (const File& file : files) {
        SCOPED_TRACE(file.path.string());
        std::ifstream in(file.path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const auto& [skipHatch, paperSpace] : {std::pair{false, false}, {true, false}, {false, true}}) {
            if (!file.everyWay && (skipHatch || paperSpace)) continue;
            const Outcome whole = read(text, skipHatch, paperSpace, 1);
            withEntities += whole.drawing.rfind("refused: ", 0) != 0;
            for (const unsigned parts : {2u, 3u, 16u}) {
                if (!file.everyWay && parts != 3) continue;
                const Outcome pieces = read(text, skipHatch, paperSpace, parts);
                EXPECT_EQ(pieces.drawing, whole.drawing) << parts << " parts, skip hatch " << skipHatch << ", layout " << paperSpace;
                EXPECT_EQ(pieces.paperFound, whole.paperFound) << parts << " parts";
            }
        }
    }
    EXPECT_GT(withEntities, 0u);
}

// ---- text conversions -------------------------------------------------------------

TEST(DxfText, MTextFormattingIsStripped) {
    const struct {
        const char* raw;
        const char* shown;
    } cases[] = {
        {"plain", "plain"},
        {"a\\Pb", "a\nb"},
        {"{\\fSimSun|b0|i0|c134|p2;中文}", "中文"},
        {"{\\H2.5x;big} \\H3;small", "big small"},
        {"\\W0.8;\\Q15;\\T1.1;\\A1;\\C1;\\c255;\\pxi-3,l3;x", "x"},
        {"\\Lunder\\l \\Oover\\o \\Kstrike\\k", "under over strike"},
        {"a\\~b", "a b"},
        {"\\\\ \\{ \\}", "\\ { }"},
        {"\\S1^2;", "1/2"},
        {"\\S3#4;", "3/4"},
        {"\\U+4E2D\\U+6587", "中文"},
        {"\\M+5D6D0", "中"},
        {"a^Ib^Jc", "a\tb\nc"},
        {"%%c50 %%d %%p", "Ø50 ° ±"},
        {"\\fArial", ""},  // a code cut off at the end
        {"\\", "\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(ordaline::StripMTextFormatting(c.raw), c.shown) << c.raw;
}

TEST(DxfText, SingleLineCodesAndEscapes) {
    const struct {
        const char* raw;
        const char* shown;
    } cases[] = {
        {"%%c100", "Ø100"},
        {"45%%D", "45°"},
        {"%%uunderlined%%u", "underlined"},
        {"100%%%", "100%"},
        {"%%065", "A"},
        {"50%", "50%"},
        {"\\U+4E2D", "中"},
        {"\\U+D83D\\U+DE00", "\xF0\x9F\x98\x80"},
        {"\\U+12", "\\U+12"},
        {"C:\\path", "C:\\path"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ordaline::ResolveTextCodes(ordaline::DecodeUnicodeEscapes(c.raw)), c.shown) << c.raw;
}

TEST(DxfText, CodePages) {
    const struct {
        const char* version;
        const char* page;
        std::string raw;
        const char* utf8;
    } cases[] = {
        {"AC1015", "ANSI_936", "\xD6\xD0\xCE\xC4", "中文"},
        {"AC1015", "ANSI_1252", "Caf\xE9", "Café"},
        {"AC1015", "ANSI_950", "\xA4\xA4", "中"},
        {"AC1021", "ANSI_936", "中文", "中文"},               // 2007 and later: UTF-8 whatever the page says
        {"AC1015", "", "\xD6\xD0", "中"},                     // no page, not UTF-8: GBK
        {"AC1015", "", "中", "中"},                           // no page, UTF-8
        {"AC1015", "ANSI_936", "\xD6", "\xEF\xBF\xBD"},      // a cut character shows, never throws
        {"AC1015", "ANSI_936", "ab\\U+6587", "ab文"},
    };
    for (const auto& c : cases) {
        ordaline::DxfTextDecoder decoder;
        decoder.SetVersion(c.version);
        if (*c.page) decoder.SetCodePage(c.page);
        EXPECT_EQ(decoder.Decode(c.raw), c.utf8) << c.version << " " << c.page;
    }
}

// ---- real files -------------------------------------------------------------------

TEST(DxfRealFiles, SymbolDrawingsOfOtherPrograms) {
    if (!fs::is_directory(kLibreCad)) GTEST_SKIP() << "librecad-data is not installed";
    const struct {
        const char* file;
        size_t minEntities;
        size_t minBlocks;
        int kindPresent;
    } cases[] = {
        {"Complete-Lib-E.dxf", 10, 10, CAD_KIND_INSERT},
        {"Relay.dxf", 10, 0, CAD_KIND_MTEXT},
        {"fv13.dxf", 5, 0, CAD_KIND_HATCH},
        {"gr1.dxf", 2, 0, CAD_KIND_ELLIPSE},  // written by libdxfrw: CR LF, unpadded codes
        {"kin39.dxf", 5, 0, CAD_KIND_SPLINE},
    };
    for (const auto& c : cases) {
        CCadManage manage("");
        ASSERT_EQ(Insert(manage, LibreCadFile(c.file)), 0) << c.file << ": " << manage.LastError();
        const auto& d = manage.Dissect();
        EXPECT_GE(d.m_arrEntities.size(), c.minEntities) << c.file;
        EXPECT_GE(d.m_mapBlocks.size(), c.minBlocks) << c.file;
        EXPECT_LT(d.dbMinX, d.dbMaxX) << c.file;
        EXPECT_LT(d.dbMinY, d.dbMaxY) << c.file;
        bool found = KindCounts(d.m_arrEntities).count(c.kindPresent) > 0;
        for (const auto& [name, block] : d.m_mapBlocks) found = found || KindCounts(block->listEntities).count(c.kindPresent) > 0;
        EXPECT_TRUE(found) << c.file << " kind " << c.kindPresent;
    }
}

// Every drawing of LibreCAD's symbol library, when the package is installed
// (scripts/setup.sh installs it).
TEST(DxfRealFiles, WholeInstalledSymbolLibrary) {
    const fs::path library = kLibreCad;
    if (!fs::is_directory(library)) GTEST_SKIP() << "librecad-data is not installed";
    int files = 0, withEntities = 0;
    for (const auto& entry : fs::recursive_directory_iterator(library)) {
        if (entry.path().extension() != ".dxf") continue;
        ++files;
        CCadManage manage("");
        ASSERT_EQ(Insert(manage, entry.path()), 0) << entry.path() << ": " << manage.LastError();
        const auto& d = manage.Dissect();
        size_t total = d.m_arrEntities.size();
        for (const auto& [name, block] : d.m_mapBlocks) total += block->listEntities.size();
        if (total > 0) ++withEntities;
    }
    EXPECT_GT(files, 1000);
    EXPECT_GT(withEntities, files * 9 / 10);  // a few symbol files are empty
}

// Inputs that once broke the reader (found by fuzzing) must end in a result
// or a message.
TEST(DxfRealFiles, FuzzFindingsReadOrRefuse) {
    const fs::path folder = kData / "fuzz";
    if (!fs::is_directory(folder)) return;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".dxf") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        DissectCadFile d;
        try {
            ordaline::ReadDxfText(bytes, false, false, d);
        } catch (const CadReadError&) {
        }
    }
}

}  // namespace

namespace {

// strtod's reading of a whole value line, the comma taken as a point: what
// the reader's own number parse must give bit for bit.
std::optional<double> StrtodWhole(std::string_view value)
{
    std::string s(value);
    std::replace(s.begin(), s.end(), ',', '.');
    char* end = nullptr;
    const double number = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size())
        return std::nullopt;
    return number;
}

void ExpectSameAsStrtod(std::string_view value)
{
    const std::optional<double> fast = ordaline::ReadDxfNumber(value), slow = StrtodWhole(value);
    ASSERT_EQ(fast.has_value(), slow.has_value()) << '"' << value << '"';
    if (!fast)
        return;
    if (std::isnan(*slow)) {
        EXPECT_TRUE(std::isnan(*fast)) << '"' << value << '"';
        return;
    }
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*fast), std::bit_cast<std::uint64_t>(*slow)) << '"' << value << '"';
}

}  // namespace

// The number lines a DXF holds, read bit for bit as strtod reads them:
// signs, zeros, points without digits on one side, exponents, the shortest
// and longest decimals, halfway cases, subnormals, underflows, overflows,
// hexadecimal, infinity and nan, and what is no number at all.
TEST(DxfNumbers, TrickyValuesReadAsStrtodReadsThem)
{
    const char* const kValues[] = {
        "0", "-0", "+0", "0.0", "-0.000", "0e10", "-0e-400", "1", "-1", "+1", "+.5", "-.5", ".5", "5.", "+-5", "-+5",
        "1e5", "1E5", "1e+5", "1e-5", "1.5e", "1e", "e5", ".", "-", "+", "1,5", "-1234,5678", "1.2.3", "1,2,3",
        "0.1", "0.2", "0.30000000000000004", "3.141592653589793", "2.718281828459045235360287",
        "9007199254740993", "9007199254740992.5", "1.00000000000000011102230246251565404236316680908203125",
        "1.00000000000000011102230246251565404236316680908203124", "123456789012345678901234567890",
        "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "1e309", "-1e309",
        "2.2250738585072014e-308", "2.2250738585072011e-308", "4.9406564584124654e-324", "2.4703282292062328e-324",
        "2.4703282292062327e-324", "1e-320", "1e-400", "-1e-400", "0x1p3", "0X10", "-0x1.8p1", "inf", "-inf",
        "INF", "infinity", "nan", "NaN", "nan(123)", "1e5x", "12x.5abc", "00000000000000000000000000000001.5",
        "0.000000000000000000000000000000000000000001", "6.02214076e23", "1e-7", "-2147483648", "4294967296",
        "1234567.1234567", "-98765.4321", "0.000123", "100000000000000000000000", "1e22", "1e23"};
    for (const char* value : kValues)
        ExpectSameAsStrtod(value);
    // Random doubles of every magnitude, written as DXF writers write them.
    std::mt19937_64 random(20261217);
    char text[64];
    for (int i = 0; i < 50000; ++i) {
        const double v = std::bit_cast<double>(random());
        if (!std::isfinite(v))
            continue;
        const char* const formats[] = {"%.17g", "%.15g", "%.6f", "%.12f", "%g", "%.16e"};
        std::snprintf(text, sizeof text, formats[i % std::size(formats)], v);
        ExpectSameAsStrtod(text);
        const double scaled = std::ldexp(static_cast<double>(random() % 2000000000) - 1e9, -int(random() % 20));
        std::snprintf(text, sizeof text, formats[i % std::size(formats)], scaled);
        ExpectSameAsStrtod(text);
    }
}

// Every value line of the drawings at hand (this suite's files, the fault
// files and LibreCAD's symbol library when installed), read as strtod reads it.
TEST(DxfNumbers, EveryValueOfRealFilesReadAsStrtodReadsIt)
{
    std::vector<fs::path> folders = {kData, kLibreCad};
    size_t values = 0;
    for (const fs::path& folder : folders) {
        if (!fs::is_directory(folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.path().extension() != ".dxf" && entry.path().extension() != ".DXF")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string line;
            while (std::getline(in, line)) {
                while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
                    line.pop_back();
                while (!line.empty() && line.front() == ' ')
                    line.erase(0, 1);
                if (line.empty() || line.size() > 64)
                    continue;
                ExpectSameAsStrtod(line);
                if (::testing::Test::HasFailure())
                    FAIL() << entry.path();
                ++values;
            }
        }
    }
    EXPECT_GT(values, 1000u);
}
