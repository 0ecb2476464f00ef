// What the settings pages store: written through the store calls on a copy
// of the seed settings file and read back by the start-up loader, as the
// next run sees it.
#include "support/BuildPaths.h"
#include "settings/store/SettingsDatabase.h"
#include "settings/store/SettingsPageStore.h"

#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "libraries/records/Xgx.h"
#include "platform/ProgramFolder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps each byte as it lies on disk, so two readings can be compared exactly; a file
// that cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets its own temporary folder holding a fresh copy of the seed file, so no test sees
// another's writes. The members depend on their order: program is built from folder's path, and on
// destruction db closes first, while the folder still exists.
class SettingsPageStoreTest : public ::testing::Test {
protected:
    SettingsPageStoreTest() : program(folder.Path())
    {
        // copy_file does not create missing folders, so the target's parent has to exist first.
        fs::create_directories(SettingsFile().parent_path());
        fs::copy_file(settingsdb::SettingsSeedPath(SETTINGS_TEST_PROGRAM_DIR), SettingsFile());
        // The connection can be opened only once the copy is in place, which is why db is an
        // optional filled here and not in the initializer list.
        db.emplace(platform::Database::Open(SettingsFile(), platform::OpenMode::ReadWrite));
    }

    fs::path SettingsFile() const { return settingsdb::SettingsDatabasePath(folder.Path()); }

    // The settings the next start reads.
    SettingsBlock Reload()
    {
        // Closes the test's connection before the loader opens its own, so what comes back has
        // gone through the file. The loader fills a new SettingsBlock, never one that a store call
        // has touched.
        db.reset();
        SettingsBlock loaded;
        std::optional<platform::Database> dbSet;
        std::vector<std::shared_ptr<Xgx>> xgx;
        std::vector<std::unique_ptr<Project>> projects;
        ManageFile store(folder.Path().string());
        LoadSettingsAndProjects(folder.Path(), store, dbSet, loaded, xgx, projects);
        // The test goes on with the connection the loader opened. Anything that held the old one
        // is stale after this; the lambdas in the tests write *db at each call and so reach the
        // new one.
        db = std::move(dbSet);
        return loaded;
    }

    testsupport::TempDir folder{"brevanta-settings-pages"};
    platform::ScopedProgramFolder program;
    std::optional<platform::Database> db;
};

// Every one-row table: written into a table that lost its row, then
// rewritten; the next start reads what was written last.
TEST_F(SettingsPageStoreTest, OneRowTablesReadBackWhatWasWrittenEvenAfterLosingTheirRow)
{
    ManageFile store;
    SettingsBlock block;
    // Each write is called with 1 and then 0, and its read checks the fields that follow n, often
    // beside some that stay fixed, so a value landing in the wrong field shows up.
    const struct {
        const char* table;
        std::function<void(int)> write;      // writes values made from the number
        std::function<bool(const SettingsBlock&, int)> read;
    } cases[] = {
        {"Set_Beishu", [&](int n) { store.Access_Updata_Set_Beishu(*db, n); },
         [](const SettingsBlock& s, int n) { return s.m_setBeishu.iBeishu == n; }},
        {"Set_Jingdu", [&](int n) { store.Access_Updata_Set_Jingdu(*db, n + 0.5, n, 2.5 * n); },
         [](const SettingsBlock& s, int n) {
             // Comparing doubles with == is sound here because halves are exact in binary: n = 1
             // gives 1.5, 1 and 2.5, n = 0 gives 0.5, 0 and 0.
             return s.m_setJingdu.fDianDian == n + 0.5 && s.m_setJingdu.fChongfu == n &&
                    s.m_setJingdu.fDuanxianDu == 2.5 * n;
         }},
        {"Set_Tongbu", [&](int n) { store.Access_Updata_Set_Tongbu(*db, n, 0, n); },
         [](const SettingsBlock& s, int n) {
             return s.m_setTongbu.iSelectXian == n && s.m_setTongbu.iSelectLiguan == 0 &&
                    s.m_setTongbu.iXiugaiXian == n;
         }},
        {"Set_Xiala", [&](int n) { store.Access_Updata_Set_Xiala(*db, n, 1 - n, 0, n); },
         [](const SettingsBlock& s, int n) {
             // 1 - n is always the opposite of n, so swapping the first two values fails in both
             // rounds: 1, 0 for n = 1 and 0, 1 for n = 0.
             return s.m_setXiala.iZhuAdded == n && s.m_setXiala.iZhuMoban == 1 - n && s.m_setXiala.iXiangMoban == n;
         }},
        {"Set_Xiangguanxiang", [&](int n) { store.Access_Updata_Set_Xiangguanxiang(*db, {n, 0, 1, 0, n, 0, 1, n, 0}); },
         [](const SettingsBlock& s, int n) {
             const SetXiangguanxiang& v = s.m_setXiangguanxiang;
             return v.iTezheng == n && v.iMingcheng == 0 && v.iDinge == n && v.iBeishu == n && v.iHoudu == 0;
         }},
        {"Set_Zhuxiang",
         [&](int n) { store.Access_Updata_Set_Zhuxiang(*db, {0, 1, 1, 0, 0, 1, 1, 1, 1, 1, n, 1, 1, 1, 0, n}); },
         [](const SettingsBlock& s, int n) {
             return s.m_setZhuxiang.iFenbu == n && s.m_setZhuxiang.iShijian == n && s.m_setZhuxiang.iBuwei == 1 &&
                    s.m_setZhuxiang.iTezheng == 0;
         }},
        {"Set_Tiqu", [&](int n) { store.Access_Updata_Set_Tiqu(*db, {n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, n}); },
         [](const SettingsBlock& s, int n) {
             return s.m_setTiqu.iTezheng == n && s.m_setTiqu.iXiang == 1 && s.m_setTiqu.iJisuanshi == n;
         }},
        {"Set_DituCeliang", [&](int n) { store.Access_Updata_Set_DituCeliang(*db, n, 1, 255, 0, n, 1, 2, 3); },
         [](const SettingsBlock& s, int n) {
             // blue follows n while blueCL stays 3, which tells the two colour groups apart.
             const SetDituCeliang& v = s.m_setDituCeliang;
             return v.iDituColor == n && v.red == 255 && v.green == 0 && v.blue == n && v.blueCL == 3;
         }},
        {"Set_Buxian",
         [&](int n) { store.Access_Updata_Set_Buxian(*db, 1.5, n, n, "3'高%", "a\\b\nc", 1, 0, n, 1); },
         [](const SettingsBlock& s, int n) {
             // The two texts carry a quote, a percent sign, a backslash and a line break,
             // characters that would be altered or break the statement if pasted into SQL or a
             // format string.
             const SetBuxian& v = s.m_setBuxian;
             return v.fShebei == 1.5 && v.fDuanxian == n && v.iPeixian == n && v.strLiguanPlt == "3'高%" &&
                    v.strLiguanPdx == "a\\b\nc" && v.iDuoduanxian == n;
         }},
        {"Set_Huizong", [&](int n) { settingsdb::StoreHuizong(*db, {n, 1, 0, 1, n, 1, 0, n, 0}); },
         [](const SettingsBlock& s, int n) {
             return s.m_setHuizong.iNameGuige == n && s.m_setHuizong.iFenbu == 0 && s.m_setHuizong.iQingdan == n;
         }},
        {"Set_Tongji", [&](int n) { settingsdb::StoreTongji(*db, {n, 0, 1, 0, n, 1}); },
         [](const SettingsBlock& s, int n) { return s.m_setTongji.iDinge == n && s.m_setTongji.iQingdan == n; }},
        {"Set_Mingxi",
         [&](int n) { settingsdb::StoreMingxi(*db, {n, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, n, 0, 0}); },
         [](const SettingsBlock& s, int n) {
             return s.m_setMingxi.iFenbu == n && s.m_setMingxi.iBuwei == 0 && s.m_setMingxi.iZongji == n;
         }},
        {"Set_QingdanDinge", [&](int n) { settingsdb::StoreXiala(*db, {1, 0, 1, 0}, {n, 1 - n}); },
         [](const SettingsBlock& s, int n) {
             return s.m_setQingdanDinge.iQingdan == n && s.m_setQingdanDinge.iDinge == 1 - n;
         }},
        {"Set_SelectCL", [&](int n) { settingsdb::StoreCeliang(*db, {1 - n}, {n}); },
         [](const SettingsBlock& s, int n) { return s.m_setSelectCL.iSelect == n && s.m_setCeliang.iMiaoshu == 1 - n; }},
        {"Set_Beifen", [&](int n) { settingsdb::StoreBeifen(*db, block, n ? "5'" : "不限"); },
         [](const SettingsBlock& s, int n) { return s.m_setBeifen.strVal == (n ? "5'" : "不限"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // With the row gone, write(1) has to create it, since a bare UPDATE would match nothing;
        // write(0) then meets an existing row. The final count of 1 shows that the second write
        // did not add another.
        db->Execute(std::string("DELETE FROM ") + c.table);
        c.write(1);
        EXPECT_TRUE(c.read(Reload(), 1));
        c.write(0);
        EXPECT_TRUE(c.read(Reload(), 0));
        auto count = db->Prepare(std::string("SELECT count(*) FROM ") + c.table);
        ASSERT_TRUE(count.Step());
        EXPECT_EQ(count.GetText(0), "1");
    }
}

TEST_F(SettingsPageStoreTest, TextsAreStoredAsTyped)
{
    SettingsBlock block;
    SetTuyuanMoren texts;
    texts.strL = "1'2";
    texts.strW = "50%";
    texts.strR = "a\\b";
    // The line break must survive inside the value.
    texts.strC = "第一行\n第二行";
    texts.strQjLiguan = "桥架'立管\"";
    settingsdb::StoreTuyuanMoren(*db, block, texts);
    EXPECT_EQ(block.m_setTuyuanMoren.strC, texts.strC);
    const SetTuyuanMoren loaded = Reload().m_setTuyuanMoren;
    // strS is not assigned above, so the loop also checks that an untouched field comes back
    // unchanged.
    for (auto field : {&SetTuyuanMoren::strL, &SetTuyuanMoren::strW, &SetTuyuanMoren::strR, &SetTuyuanMoren::strC,
                       &SetTuyuanMoren::strQjLiguan, &SetTuyuanMoren::strS})
        EXPECT_EQ(loaded.*field, texts.*field);
}

// The loader takes colour n from the n-th row: whatever rows the table had,
// the ten colours saved are the ten read.
TEST_F(SettingsPageStoreTest, ColoursReadBackInOrderWhateverRowsTheTableHad)
{
    // Ten distinct colours within 0 to 255; i = 3 gives 60, 252, 3. None equals the filler 1, 2, 3
    // inserted below, so a leftover row cannot pass for a saved one.
    std::array<SetColor, 10> colours{};
    for (int i = 0; i < 10; ++i)
        colours[i] = {i * 20, 255 - i, i};
    // No rows, too few, and too many: with 12, r % 10 makes iI 0 and 1 occur twice.
    for (int rows : {0, 3, 12}) {
        SCOPED_TRACE(rows);
        db->Execute("DELETE FROM Set_ColorI");
        // Rows in another order than iI, as a damaged table may hold them.
        for (int r = rows - 1; r >= 0; --r)
            db->Prepare("INSERT INTO Set_ColorI (iI, iRed, iGreen, iBlue) VALUES (?, 1, 2, 3)").BindAll(r % 10).Run();
        SettingsBlock block;
        settingsdb::StoreColorI(*db, block, colours);
        const SettingsBlock loaded = Reload();
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(loaded.m_setColorI[i].iRed, colours[i].iRed) << i;
            EXPECT_EQ(loaded.m_setColorI[i].iGreen, colours[i].iGreen) << i;
            EXPECT_EQ(loaded.m_setColorI[i].iBlue, colours[i].iBlue) << i;
        }
    }
}

TEST_F(SettingsPageStoreTest, ListsKeepTheirOrderAndRulesOfOtherTypesStay)
{
    SettingsBlock block;
    settingsdb::StoreFenzu(*db, block, {"楼层", "", "系统'"});
    settingsdb::StorePaixu(*db, block, {"单位", "楼层"});
    // Rules are kept per type. The second save for "A" must replace its two rules with one, while
    // "B" and the type with a quote, percent sign and line break keep theirs.
    settingsdb::StoreRules(*db, "B", {{"长度", "主项", ""}});
    settingsdb::StoreRules(*db, "装'修%\n", {{"周长", "相关项", ""}});
    settingsdb::StoreRules(*db, "A", {{"面积*2'", "主项", "50%"}, {"长\n度", "相关项", "a\\b"}});
    settingsdb::StoreRules(*db, "A", {{"面积*2'", "主项", "50%"}});
    // The block is updated by the store call itself, before any reload.
    EXPECT_EQ(block.m_listFenzu, (std::vector<std::string>{"楼层", "", "系统'"}));
    const SettingsBlock loaded = Reload();
    EXPECT_EQ(loaded.m_listFenzu, (std::vector<std::string>{"楼层", "", "系统'"}));
    EXPECT_EQ(loaded.m_listPaixu, (std::vector<std::string>{"单位", "楼层"}));
    EXPECT_EQ(settingsdb::ReadRules(*db, "A"), (std::vector<settingsdb::RuleEntry>{{"面积*2'", "主项", "50%"}}));
    EXPECT_EQ(settingsdb::ReadRules(*db, "B"), (std::vector<settingsdb::RuleEntry>{{"长度", "主项", ""}}));
    EXPECT_EQ(settingsdb::ReadRules(*db, "装'修%\n"), (std::vector<settingsdb::RuleEntry>{{"周长", "相关项", ""}}));
}

// A settings file that cannot be written: every store call throws, the
// block keeps its values and the file its bytes.
TEST_F(SettingsPageStoreTest, AReadOnlyFileRefusesEverySaveAndStaysAsItWas)
{
    // The writable connection is closed first, as removing write permission does not affect a file
    // already open.
    db.reset();
    fs::permissions(SettingsFile(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = ReadBytes(SettingsFile());
    // Opened read-only as well, so the refusal does not rest on permission bits, which a root user
    // bypasses.
    platform::Database readOnly = platform::Database::Open(SettingsFile(), platform::OpenMode::ReadOnly);
    SettingsBlock block;
    // Set in memory only, and different from what the saves below try to write, so a block changed
    // before its failed write would show.
    block.m_setBeifen.strVal = "不限";
    block.m_listFenzu = {"楼层"};
    const std::function<void()> saves[] = {
        [&] { ManageFile().Access_Updata_Set_Beishu(readOnly, 1); },
        [&] { settingsdb::StoreBeifen(readOnly, block, "3"); },
        [&] { settingsdb::StoreFenzu(readOnly, block, {"房号"}); },
        [&] { settingsdb::StoreColorI(readOnly, block, {}); },
        [&] { settingsdb::StoreRules(readOnly, "A", {}); },
    };
    // EXPECT_THROW lets the remaining saves run even if one fails to throw.
    for (const auto& save : saves)
        EXPECT_THROW(save(), platform::DbError);
    EXPECT_EQ(block.m_setBeifen.strVal, "不限");
    EXPECT_EQ(block.m_listFenzu, std::vector<std::string>{"楼层"});
    EXPECT_EQ(ReadBytes(SettingsFile()), before);
}

}  // namespace
