// Reading DWG drawings through the converter: real files of every version
// from R14 to 2018 against LibreDWG's own count of their entities and the
// on/off state of their layers, the entity file afterwards, and damaged files (a block short of an entity
// among them), a missing converter, Node.js or LibreDWG and one that
// hangs, each ending in a message with nothing read.
#include "support/BuildPaths.h"
#include "Ordaline/CadModel.h"
#include "support/TempDir.h"
#include "Ordaline/DwgReader.h"
#include "Ordaline/EntityFile.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

namespace dwg_read_test {

const fs::path kDwg = CAD_DWG_DATA_DIR;


std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program folder of the build, which holds the converter.
class DwgTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ordaline::DwgConverter converter = ordaline::ProgramDwgConverter();
        ASSERT_FALSE(converter.node.empty()) << "Node.js is not installed: run scripts/setup.sh";
        ASSERT_FALSE(converter.script.empty())
            << "the DWG converter is not in the program folder: run scripts/setup.sh and build again";
    }
    platform::ScopedProgramFolder m_program{ORDALINE_TEST_PROGRAM_DIR};
};

std::map<int, int> KindCounts(const std::vector<CAD_META>& list) {
    std::map<int, int> counts;
    for (const auto& m : list) ++counts[m.iKind];
    return counts;
}

// LibreDWG's entity names for the kinds the model keeps (what a DXF of the
// same drawing gives): every dimension kind is a dimension, an attribute a
// text, every old-style polyline a polyline.
const std::map<std::string, int> kModelKinds = {
    {"LINE", CAD_KIND_LINE},
    {"ARC", CAD_KIND_ARC},
    {"CIRCLE", CAD_KIND_CIRCLE},
    {"ELLIPSE", CAD_KIND_ELLIPSE},
    {"LWPOLYLINE", CAD_KIND_LWPOLYLINE},
    {"POLYLINE_2D", CAD_KIND_LWPOLYLINE},
    {"POLYLINE_3D", CAD_KIND_LWPOLYLINE},
    {"POLYLINE_PFACE", CAD_KIND_LWPOLYLINE},
    {"POLYLINE_MESH", CAD_KIND_LWPOLYLINE},
    {"DIMENSION_ALIGNED", CAD_KIND_DIMENSION},
    {"DIMENSION_LINEAR", CAD_KIND_DIMENSION},
    {"DIMENSION_ORDINATE", CAD_KIND_DIMENSION},
    {"DIMENSION_ANG2LN", CAD_KIND_DIMENSION},
    {"DIMENSION_ANG3PT", CAD_KIND_DIMENSION},
    {"DIMENSION_RADIUS", CAD_KIND_DIMENSION},
    {"DIMENSION_DIAMETER", CAD_KIND_DIMENSION},
    {"TEXT", CAD_KIND_TEXT},
    {"ATTRIB", CAD_KIND_TEXT},
    {"MTEXT", CAD_KIND_MTEXT},
    {"INSERT", CAD_KIND_INSERT},
    {"SOLID", CAD_KIND_SOLID},
    {"TRACE", CAD_KIND_SOLID},
    {"SPLINE", CAD_KIND_SPLINE},
    {"HATCH", CAD_KIND_HATCH},
};

struct Sample {
    const char* file;
    // Model-space entities by kind as LibreDWG's object map holds them
    // (tests/data/dwg/count_entities.mjs), not through DXF.
    std::map<std::string, int> reference;
    // The layers its LAYER objects switch off, and those they freeze
    // (count_entities.mjs --layers); every other layer is on.
    std::set<std::string> off = {};
    std::set<std::string> frozen = {};
};

// A failing case names its file.
void PrintTo(const Sample& sample, std::ostream* os) { *os << sample.file; }

// The "example" drawing saved in each version: every kind of entity.
const std::map<std::string, int> kExample = {
    {"LINE", 8},         {"XLINE", 1},          {"LWPOLYLINE", 11},       {"ARC", 2},
    {"SPLINE", 2},       {"ELLIPSE", 1},        {"REGION", 2},            {"POINT", 1},
    {"MTEXT", 1},        {"TEXT", 2},           {"INSERT", 10},           {"ATTRIB", 2},
    {"RAY", 1},          {"HATCH", 1},          {"WIPEOUT", 2},           {"3DFACE", 2},
    {"3DSOLID", 1},      {"DIMENSION_ALIGNED", 1}, {"ARC_DIMENSION", 1},  {"POLYLINE_3D", 1},
    {"DIMENSION_ORDINATE", 3}, {"DIMENSION_ANG2LN", 1}, {"DIMENSION_LINEAR", 4}, {"POLYLINE_PFACE", 1},
    {"SOLID", 1},        {"TOLERANCE", 1},      {"ACAD_TABLE", 1},        {"MULTILEADER", 1},
    {"MLINE", 1},        {"LIGHT", 1},
};
// From 2004 on it also holds two attribute definitions.
std::map<std::string, int> WithAttributeDefinitions(std::map<std::string, int> counts) {
    counts["ATTDEF"] = 2;
    return counts;
}
const std::map<std::string, int> kExample2004 = WithAttributeDefinitions(kExample);

// Every version the converter reads has a sample; a model space of one
// entity and an empty paper space whose references lead nowhere (R14 and
// 2000 drawings of LibreDWG's test data) read too.
// The example before 2007 keeps Autodesk's layer for lights frozen. The
// same drawing with one layer switched off (layer_off_2000.dwg, made by
// tests/data/dwg/make_layer_off.mjs) keeps that layer off.
const std::set<std::string> kLightsFrozen = {"ADSK_SYSTEM_LIGHTS"};
const Sample kSamples[] = {
    {"example_r14.dwg", kExample, {}, kLightsFrozen},
    {"example_2000.dwg", kExample, {}, kLightsFrozen},
    {"layer_off_2000.dwg", kExample, {"Tavolo 2"}, kLightsFrozen},
    {"example_2004.dwg", kExample2004, {}, kLightsFrozen},
    {"example_2007.dwg", kExample2004},
    {"example_2010.dwg", kExample2004},
    {"example_2013.dwg", kExample2004},
    {"example_2018.dwg", kExample2004},
    {"hatch_2004.dwg", {{"LWPOLYLINE", 2}, {"HATCH", 2}}},
    {"text_2007.dwg", {{"MTEXT", 1}}},
    {"r14_v.dwg", {{"LINE", 16}, {"TEXT", 1}}},
    {"2000_Arc.dwg", {{"ARC", 1}}},
    {"2000_Line.dwg", {{"LINE", 1}}},
    {"2000_Polyline.dwg", {{"LWPOLYLINE", 1}}},
};

TEST(DwgSampleSet, EveryVersionTheConverterReadsHasASample) {
    std::set<std::string> heads;
    for (const auto& sample : kSamples) heads.insert(ReadBytes(kDwg / sample.file).substr(0, 6));
    for (const char* head : {"AC1014", "AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"})
        EXPECT_TRUE(heads.count(head)) << head;
}

class DwgSamples : public DwgTest, public ::testing::WithParamInterface<Sample> {};

TEST_P(DwgSamples, EntityCountsMatchTheReferenceAndSurviveTheEntityFile) {
    CCadManage manage("");
    int layout = 0;
    ASSERT_EQ(manage.InsertCadFile((kDwg / GetParam().file).string(), 0, layout), 0) << manage.LastError();
    DissectCadFile& d = manage.Dissect();

    std::map<int, int> expected;
    for (const auto& [name, count] : GetParam().reference)
        if (auto kind = kModelKinds.find(name); kind != kModelKinds.end()) expected[kind->second] += count;
    EXPECT_EQ(KindCounts(d.m_arrEntities), expected);
    EXPECT_EQ(d.m_mapIndex.size(), d.m_arrEntities.size());
    // Every entity on a layer of the table, every reference on its block.
    for (const auto& m : d.m_arrEntities) {
        EXPECT_NE(d.FindLayer(m.pEntity->strLayer), nullptr) << m.pEntity->strLayer;
        if (m.iKind == CAD_KIND_INSERT) {
            const auto* block = static_cast<const CAD_INSERT*>(m.pEntity.get())->pBlock;
            ASSERT_NE(block, nullptr);
            EXPECT_FALSE(block->listEntities.empty()) << block->strName;
        }
    }
    EXPECT_LT(d.dbMinX, d.dbMaxX);
    EXPECT_LT(d.dbMinY, d.dbMaxY);

    // The same entity file as a DXF gives: written and read back whole.
    const std::string bytes = ordaline::SerializeDrawing(d);
    DissectCadFile back;
    ordaline::ParseDrawing(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), back);
    EXPECT_EQ(KindCounts(back.m_arrEntities), expected);
    EXPECT_EQ(back.m_mapLayers.size(), d.m_mapLayers.size());
}

// LibreDWG's DXF writer marks every layer off (a negative colour); each
// layer comes out on, off or frozen as the drawing holds it, and the
// drawing window draws the entities of the layers that are on, so it opens
// without asking whether to show a drawing whose layers are all off.
TEST_P(DwgSamples, LayersComeOutOnOrOffAsTheDrawingHoldsThem) {
    CCadManage manage("");
    int layout = 0;
    ASSERT_EQ(manage.InsertCadFile((kDwg / GetParam().file).string(), 0, layout), 0) << manage.LastError();
    const DissectCadFile& d = manage.Dissect();
    for (const auto& names : {GetParam().off, GetParam().frozen})
        for (const auto& name : names) EXPECT_NE(d.FindLayer(name), nullptr) << name;
    for (const auto& [name, layer] : d.m_mapLayers) {
        EXPECT_EQ(layer.bOn, GetParam().off.count(name) ? 0 : 1) << name;
        EXPECT_EQ(layer.bFrozen, GetParam().frozen.count(name) ? 1 : 0) << name;
    }
    int shown = 0;
    for (const auto& m : d.m_arrEntities) {
        const CAD_LAYER* layer = d.FindLayer(m.pEntity->strLayer);
        ASSERT_NE(layer, nullptr) << m.pEntity->strLayer;
        EXPECT_EQ(d.IsShown(m), !m.pEntity->m_bHidden && layer->bOn && !layer->bFrozen) << layer->strName;
        shown += d.IsShown(m) ? 1 : 0;
    }
    EXPECT_GT(shown, 0);
    if (!GetParam().off.empty()) {
        EXPECT_LT(shown, static_cast<int>(d.m_arrEntities.size())) << "the entities of a layer off are not drawn";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DwgSamples, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return fs::path(info.param.file).stem().string(); });

// Texts come out in UTF-8 whatever the drawing's code page: an AutoCAD 2000
// drawing in code page 936 and an AutoCAD 2007 one (UTF-16 in the file).
TEST_F(DwgTest, TextsComeOutInUtf8) {
    const struct {
        const char* file;
        int kind;
        const char* text;
    } cases[] = {
        {"text_gbk_2000.dwg", CAD_KIND_TEXT, "中文标注楼层A"},
        {"text_2007.dwg", CAD_KIND_MTEXT,
         "This a multiline text to check if libredwg is able to read this in the current file format version"},
    };
    for (const auto& c : cases) {
        CCadManage manage("");
        int layout = 0;
        ASSERT_EQ(manage.InsertCadFile((kDwg / c.file).string(), 0, layout), 0) << c.file << ": " << manage.LastError();
        std::vector<std::string> texts;
        for (const auto& m : manage.Dissect().m_arrEntities) {
            if (m.iKind == CAD_KIND_TEXT && m.iKind == c.kind)
                texts.push_back(static_cast<const CAD_TEXT*>(m.pEntity.get())->strText);
            if (m.iKind == CAD_KIND_MTEXT && m.iKind == c.kind)
                texts.push_back(static_cast<const CAD_MTEXT*>(m.pEntity.get())->strText);
        }
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.text), texts.end()) << c.file;
    }
}

// A DWG file that cannot be read ends in a message with nothing read,
// whatever is wrong with it; bytes flipped where the reader does not check
// them may also give a drawing, but never a crash or a hang.
TEST_F(DwgTest, DamagedFilesEndInAMessageOrADrawing) {
    testsupport::TempDir dir;
    // The conversions' scratch folders go to a temporary folder of the test's own.
    const fs::path scratch = dir.Path() / "tmp";
    fs::create_directories(scratch);
    const char* previousTmp = std::getenv("TMPDIR");
    const std::string keptTmp = previousTmp ? previousTmp : "";
    ::setenv("TMPDIR", scratch.c_str(), 1);
    const std::string r14 = ReadBytes(kDwg / "example_r14.dwg");
    const std::string v2018 = ReadBytes(kDwg / "example_2018.dwg");
    const std::string line2000 = ReadBytes(kDwg / "2000_Line.dwg");
    const std::string r14v = ReadBytes(kDwg / "r14_v.dwg");
    auto flipped = [](std::string bytes, size_t from, size_t count, unsigned char mask = 0xFF) {
        for (size_t i = from; i < from + count && i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ mask);
        return bytes;
    };
    const std::string oldHead(200, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;  // nullptr: a message or a drawing
    } cases[] = {
        {"half_2018.dwg", v2018.substr(0, v2018.size() / 2), "损坏"},
        {"half_r14.dwg", r14.substr(0, r14.size() / 2), "损坏"},
        {"head_only.dwg", v2018.substr(0, 200), "损坏"},
        {"header_flipped.dwg", flipped(r14, 6, 250), "损坏"},
        {"middle_flipped_2018.dwg", flipped(v2018, v2018.size() / 2, 4096), nullptr},
        {"middle_flipped_r14.dwg", flipped(r14, r14.size() / 3, 4096), nullptr},
        // Entities lost from the 2018 drawing's object map while LibreDWG
        // reports only the error bits a sound drawing carries too.
        {"lost_7_of_68.dwg", flipped(v2018, 27605, 8, 0x5A), "只能读出其中61个"},
        {"lost_49_of_68.dwg", flipped(v2018, 20890, 8, 0x5A), "只能读出其中19个"},
        // A block the model space draws ten times short of one of its 13
        // entities, the model space whole (see tests/data/dwg/README.md):
        // before 2004 the block's chain skips the lost entity and still
        // ends at its last one, but the entity before it names it.
        {"block_entity_lost_r14.dwg", ReadBytes(kDwg / "block_entity_lost_r14.dwg"),
         "图块“CIRKLO_PUNKTOJ”的图元在第6个之后断开"},
        {"block_entity_lost_2018.dwg", ReadBytes(kDwg / "block_entity_lost_2018.dwg"),
         "图块“CIRKLO_PUNKTOJ”记有13个图元，只能读出其中12个"},
        // The only model entity of a 2000 drawing lost (its size byte
        // flipped): the space walks no entity, like an empty one, but its
        // references still name the lost one. The first of an R14 drawing's
        // 17 lost: nothing walked while the last entity is there.
        // Bytes changed inside a section: every entity is counted, but the
        // section's CRC is wrong and what was read differs from the drawing.
        {"wrong_crc_2000.dwg", flipped(line2000, 29200, 8, 0x5A), "校验码不符"},
        {"only_entity_lost_2000.dwg", flipped(line2000, 35625, 1, 0x5A), "图元从第1个起就已断开"},
        {"first_entity_lost_r14.dwg", flipped(r14v, 1602, 1, 0x5A), "图元从第1个起就已断开"},
        {"r12.dwg", "AC1009" + oldHead, "太旧（R14之前"},
        {"r13.dwg", "AC1012" + oldHead, "太旧（R14之前"},
        {"r1_4.dwg", "AC1.40" + oldHead, "太旧（R14之前"},
        {"r2_10.dwg", "AC2.10" + oldHead, "太旧（R14之前"},
        {"r2_10_named.dxf", "AC2.10" + oldHead, "太旧（R14之前"},
        {"future.dwg", "AC1040" + oldHead, "R14至2018"},
        {"plan.dwg", "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n", "不是DWG"},
        {"empty.dwg", "", "不是DWG"},
    };
    for (const auto& c : cases) {
        CCadManage manage("");
        int layout = 0;
        const auto start = std::chrono::steady_clock::now();
        const int read = manage.InsertCadFile(dir.Write(c.name, c.bytes).string(), 0, layout);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.name;
        if (c.reason || read != 0) {
            EXPECT_EQ(read, -1) << c.name;
            EXPECT_NE(manage.LastError().find(c.reason ? c.reason : ""), std::string::npos)
                << c.name << ": " << manage.LastError();
            EXPECT_FALSE(manage.LastError().empty()) << c.name;
            EXPECT_TRUE(manage.Dissect().m_arrEntities.empty()) << c.name;
        } else {
            EXPECT_EQ(manage.Dissect().m_mapIndex.size(), manage.Dissect().m_arrEntities.size()) << c.name;
        }
    }
    // Nothing of the conversions is left behind.
    EXPECT_TRUE(fs::is_empty(scratch));
    if (previousTmp)
        ::setenv("TMPDIR", keptTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

// The converter itself failing: missing, without Node.js, without LibreDWG
// beside it or with only half of it, hanging past its time limit, growing
// past its memory cap. Each ends in its own message; a missing piece says
// which one and how to install it, never that the drawing is damaged.
TEST_F(DwgTest, ConverterFailuresEndInTheirMessage) {
    testsupport::TempDir dir;
    const fs::path dwg = kDwg / "example_r14.dwg";
    const ordaline::DwgConverter program = ordaline::ProgramDwgConverter();
    auto withScript = [&](const std::string& name, const std::string& code) {
        ordaline::DwgConverter converter = program;
        converter.script = dir.Write(name, code);
        return converter;
    };
    ordaline::DwgConverter missing = program;
    missing.script = dir.Path() / "gone.mjs";
    ordaline::DwgConverter noNode = program;
    noNode.node.clear();
    // The program folder's converter copied where neither its wasm folder
    // nor a node_modules folder is beside it, and where only the module's
    // script is (its .wasm file missing).
    auto copied = [&](const std::string& folder, bool withScriptOfTheModule) {
        const fs::path to = dir.Path() / folder;
        fs::create_directories(to);
        fs::copy_file(program.script, to / "dwg2dxf.mjs");
        fs::copy_file(program.script.parent_path() / "package.json", to / "package.json");
        if (withScriptOfTheModule) {
            fs::create_directories(to / "wasm");
            fs::copy_file(program.script.parent_path() / "wasm" / "libredwg-web.js", to / "wasm" / "libredwg-web.js");
        }
        ordaline::DwgConverter converter = program;
        converter.script = to / "dwg2dxf.mjs";
        return converter;
    };
    const ordaline::DwgConverter noReader = copied("bare", false);
    const ordaline::DwgConverter halfReader = copied("half", true);
    ordaline::DwgConverter hangs = withScript("hang.mjs", "setInterval(() => {}, 1000);\n");
    hangs.timeLimit = std::chrono::milliseconds(1500);
    ordaline::DwgConverter greedy =
        withScript("greedy.mjs", "const kept = []; for (;;) kept.push(Buffer.alloc(1 << 24, 1));\n");
    greedy.memoryBytes = 1ull << 29;
    const ordaline::DwgConverter silent = withScript("silent.mjs", "process.exit(0);\n");

    struct Case {
        const char* name;
        ordaline::DwgConverter converter;
        std::vector<std::string> reasons;  // each in the message
        bool pieceMissing;                  // the drawing is never called damaged
    } cases[] = {
        {"script missing", missing, {"没有找到DWG转换程序", "gone.mjs", "scripts/setup.sh", "重新安装本程序"}, true},
        {"node missing", noNode, {"没有找到Node.js", "sudo apt-get install nodejs", "scripts/setup.sh"}, true},
        {"LibreDWG missing", noReader, {"LibreDWG", "dwg2dxf/wasm", "scripts/setup.sh", "重新构建"}, true},
        {"LibreDWG half there", halfReader, {"LibreDWG", "不完整", "scripts/setup.sh"}, true},
        {"time limit", hangs, {"时间限制"}, false},
        {"memory cap", greedy, {"意外结束"}, false},
        {"no output", silent, {"损坏"}, false},
    };
    for (const auto& c : cases) {
        DissectCadFile out;
        out.m_iNextId = 7;
        const auto start = std::chrono::steady_clock::now();
        try {
            ordaline::ReadDwgFile(dwg.string(), false, false, out, c.converter);
            ADD_FAILURE() << c.name << ": read";
        } catch (const CadReadError& e) {
            const std::string message = e.what();
            for (const auto& reason : c.reasons)
                EXPECT_NE(message.find(reason), std::string::npos) << c.name << ": " << reason << " in " << message;
            if (c.pieceMissing) {
                EXPECT_EQ(message.find("损坏"), std::string::npos) << c.name << ": " << message;
            }
        }
        // Bounded even on a busy machine: nothing waits for a stuck converter.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << c.name;
        EXPECT_TRUE(out.m_arrEntities.empty()) << c.name;
    }
}

// The time limit is on the converter's processor time: a converter kept
// waiting past it on the clock (a busy machine) still reads the drawing.
TEST_F(DwgTest, TimeLimitCountsTheConvertersProcessorTime) {
    testsupport::TempDir dir;
    ordaline::DwgConverter waits = ordaline::ProgramDwgConverter();
    const std::string real = waits.script.string();
    waits.script = dir.Write("waits.mjs", "import { pathToFileURL } from 'node:url';\n"
                                          "await new Promise((done) => setTimeout(done, 5000));\n"
                                          "await import(pathToFileURL('" + real + "').href);\n");
    waits.timeLimit = std::chrono::milliseconds(4000);
    DissectCadFile out;
    try {
        ordaline::ReadDwgFile((kDwg / "text_2007.dwg").string(), false, false, out, waits);
    } catch (const CadReadError& e) {
        FAIL() << e.what();
    }
    EXPECT_EQ(KindCounts(out.m_arrEntities), (std::map<int, int>{{CAD_KIND_MTEXT, 1}}));
}

}  // namespace dwg_read_test
