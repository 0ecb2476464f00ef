// Pasting a copied drawing into another project (command 540) and a copied
// project's value lists (command 542), checked in the target's database and
// folder.
#include "RecycleBinFixture.h"

using namespace bintest;

// A has a picture beside its 一层 and B has a 一层 of its own, so both pastes must look for a free
// name. B starts with file counter 2 and row counter 19, which is where the numbers expected below
// come from.
TEST_F(RecycleBinTest, PastingCopiesTheDrawingByTheRowCopyRulesUnderAFreeName)
{
    const std::string a = MakeBinProject("A", "A", {{"一层", true}});
    const std::string b = MakeBinProject("B", "B", {{"一层"}});
    WriteRegister([&](platform::Database& db) {
        AddRoot(db, a);
        AddRoot(db, b);
    });
    StartOpen();
    Project& from = *FindProject("A");
    Project& target = *FindProject("B");
    // The copy is made again before the second paste because a paste clears both copied pointers.
    // The prefix is added until the name is free: 新 一层 is taken in the second round, so 新 新 一层
    // results.
    for (const char* expected : {"新 一层", "新 新 一层"}) {
        RunOn({"A", "一层"}, CManageTreeWnd::ID_COPY_DRAWING);
        ASSERT_EQ(App().m_pCopiedDrawing, from.FindDrawing("一层"));
        RunOn({"B"}, CManageTreeWnd::ID_PASTE_DRAWING);
        EXPECT_EQ(App().m_pCopiedDrawing, nullptr);
        EXPECT_EQ(App().m_pCopiedDrawingProject, nullptr);
        ASSERT_NE(target.FindDrawing(expected), nullptr) << expected;
        EXPECT_TRUE(Find({"B", expected}).IsOk()) << expected;
    }
    EXPECT_TRUE(m_messages.Shown().empty());

    const Drawing& pasted = *target.FindDrawing("新 一层");
    EXPECT_EQ(pasted.strFileName, "YZN2");
    EXPECT_EQ(pasted.strBilichi, "1:100");
    EXPECT_EQ(pasted.iCLJNum, from.FindDrawing("一层")->iCLJNum);
    // The fixture writes the project name into the line's layer, so the two entity files differ.
    // Without that, the comparison below could not tell A's file from B's.
    EXPECT_NE(m_entityBytes.at("A/一层"), m_entityBytes.at("B/一层"));
    EXPECT_EQ(ReadAll(fs::path(b) / "YZN2"), m_entityBytes.at("A/一层"));
    EXPECT_EQ(ReadAll(fs::path(b) / "YZN2.jpg"), "picture of 一层");
    EXPECT_EQ(target.FindDrawing("新 新 一层")->strFileName, "YZN3");

    ManageFile store;
    platform::Database& db = target.Db();
    auto rows = store.Access_ReadRowsOfDraw(db, "新 一层");
    ASSERT_EQ(rows.size(), 2u);
    // Order after the target's highest (101); ids past its counter (19).
    EXPECT_EQ(rows[0]->iShunxu, 102);
    EXPECT_EQ(rows[1]->iShunxu, 103);
    // Ids are handed out with a related row straight after its main row: 20 and 21, then 22 and
    // 23. In the source the main rows had 10 and 11 and the related rows 15 and 16.
    EXPECT_EQ(rows[0]->iCount, 20);
    EXPECT_EQ(rows[0]->listChild.at(0)->iCount, 21);
    EXPECT_EQ(rows[1]->iCount, 22);
    for (const auto& row : rows) {
        EXPECT_EQ(row->strMingcheng.rfind("一层 item ", 0), 0u);
        // The source rows hold "tied", 2, "1", "2020-01-01" and 255 in these fields; the copy
        // starts with them cleared.
        EXPECT_EQ(row->strYuliu3, "");
        EXPECT_EQ(row->iDelFlag, 0);
        EXPECT_EQ(row->strFlag, "");
        EXPECT_EQ(row->strShijian, "");
        EXPECT_EQ(row->iRowColor, 0);
        ASSERT_EQ(row->listChild.size(), 1u);
        // In the source the related row says "own use", but the copy takes over strBeizhu of its
        // main row, "use 0" for the first.
        EXPECT_EQ(row->listChild[0]->strBeizhu, row->strBeizhu);
        EXPECT_EQ(row->listChild[0]->strMingcheng.rfind("related ", 0), 0u);
    }
    // Element numbers are kept while row ids change, so element 1, linked to row 10 in A, has to
    // be linked to row 20 here.
    EXPECT_EQ(rows[0]->listCL, std::vector<int>{1});
    EXPECT_EQ(rows[1]->listCL, std::vector<int>{2});
    const auto lines = store.Access_ReadCL(db, "新 一层");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->listPoints.size(), 3u);
    EXPECT_EQ(lines[2]->iNum, 50);
    EXPECT_EQ(lines[2]->iRowNum, -1);
    // The second paste continues both counters.
    auto second = store.Access_ReadRowsOfDraw(db, "新 新 一层");
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0]->iShunxu, 104);
    EXPECT_EQ(second[0]->iCount, 24);
    EXPECT_EQ(store.Access_ReadRowCount(db), 27);
    EXPECT_EQ(target.iFileCount, 4);
    // The source is untouched.
    EXPECT_EQ(RowsOf(from.Db(), "一层"), 2);
    EXPECT_TRUE(fs::exists(fs::path(a) / "YZN1.jpg"));

    // With nothing copied, or a copied drawing that has gone, nothing happens.
    RunOn({"B"}, CManageTreeWnd::ID_PASTE_DRAWING);
    // This drawing is in no project's list, so the paste cannot find it in the source. Its pointer
    // must still be cleared, and the target stays at three drawings: its own and the two pasted.
    Drawing gone;
    App().m_pCopiedDrawingProject = &from;
    App().m_pCopiedDrawing = &gone;
    RunOn({"B"}, CManageTreeWnd::ID_PASTE_DRAWING);
    EXPECT_EQ(App().m_pCopiedDrawing, nullptr);
    EXPECT_EQ(target.listDrawing.size(), 3u);
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(RecycleBinTest, PastingAProjectsValueListsAddsWhatTheTargetLacks)
{
    const std::string a = MakeBinProject("A", "A", {});
    const std::string b = MakeBinProject("B", "B", {});
    {
        ManageFile store;
        Project source;
        source.strFolder = a;
        store.Access_Open(source);
        platform::Database& db = source.Db();
        store.Access_WriteBuwei(db, "房1");
        store.Access_WriteBuwei(db, "房2");
        store.Access_WriteFenbu(db, "一层");
        store.Access_WriteYuliu(db, "留");
        store.Access_WriteLiguan(db, "", "L1");
        store.Access_WriteQingdanDingeAdded(db, "名", "规", "清单", "定额", "m");
        store.Access_WriteXiangguanxiangAdded(db, "名", "规", "则", "征", "定额", "清单", "m", "h");
        Project target;
        target.strFolder = b;
        store.Access_Open(target);
        // 房1 is in both projects, so the paste has one value to skip and one, 房2, to add.
        store.Access_WriteBuwei(target.Db(), "房1");
    }
    WriteRegister([&](platform::Database& db) {
        AddRoot(db, a);
        AddRoot(db, b);
    });
    StartOpen();
    Project& target = *FindProject("B");

    // Nothing copied: nothing happens.
    RunOn({"B"}, kPasteProfileCommand);
    ManageFile store;
    EXPECT_EQ(store.Access_ReadValues(target.Db(), ValueList::Buwei), std::vector<std::string>{"房1"});

    App().m_pCopiedProject = FindProject("A");
    RunOn({"B"}, kPasteProfileCommand);
    // Unlike a pasted drawing, a copied project stays copied after the paste.
    EXPECT_EQ(App().m_pCopiedProject, FindProject("A"));
    platform::Database& db = target.Db();
    EXPECT_EQ(store.Access_ReadValues(db, ValueList::Buwei), (std::vector<std::string>{"房1", "房2"}));
    EXPECT_EQ(store.Access_ReadValues(db, ValueList::Fenbu), std::vector<std::string>{"一层"});
    EXPECT_EQ(store.Access_ReadValues(db, ValueList::Yuliu), std::vector<std::string>{"留"});
    EXPECT_EQ(store.Access_ReadLiguan(db), std::vector<std::string>{"L1"});
    EXPECT_EQ(store.Access_ReadQingdanDingeAdded(db),
              (std::vector<std::array<std::string, 5>>{{"名", "规", "清单", "定额", "m"}}));
    EXPECT_EQ(store.Access_ReadXiangguanxiangAdded(db),
              (std::vector<std::array<std::string, 8>>{{"名", "规", "则", "征", "定额", "清单", "m", "h"}}));
    EXPECT_TRUE(m_messages.Shown().empty());
}
