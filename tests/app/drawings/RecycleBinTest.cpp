// Deleting drawings into the recycle bin, restoring and purging them through
// the project tree and the recycle-bin dialog, checked in the databases and
// folders.
#include "RecycleBinFixture.h"

#include "ui/VeltranoDoc.h"
#include "app/project/DialogBeifen.h"
#include "project/ProjectFolders.h"
#include "support/KilledChild.h"
#include "ui/TickList.h"

#include <wx/docview.h>

#include <algorithm>

using namespace bintest;

namespace {

// An entry is named after the project, its type and the drawing, joined by ＠. The fixture gives
// its projects the type 装修, so this is 一层 of a project named A.
const std::string kEntry = "A＠装修＠一层";

// Counts the open documents that show the drawing. The pointer is compared and not followed, so a
// test can ask again with the old address once the drawing is deleted. A null pointer would count
// the documents without a drawing, such as table windows.
int WindowsShowing(const Drawing* drawing)
{
    int count = 0;
    for (wxDocument* document : wxGetApp().GetDocManager()->GetDocumentsVector())
        if (auto* doc = dynamic_cast<CVeltranoDoc*>(document); doc && doc->m_pDrawing == drawing)
            ++count;
    return count;
}

// Looks for a drawing's node below one given project object. Find goes by labels, which cannot
// tell two projects of the same name apart, so tests with such projects come here. The result is
// an invalid item when no child has that label.
wxTreeItemId DrawingItem(CManageTreeWnd& pane, Project& project, const std::string& name)
{
    const wxTreeItemId projectItem = pane.FindProjectItem(&project);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = pane.GetTree()->GetFirstChild(projectItem, cookie); child.IsOk();
         child = pane.GetTree()->GetNextChild(projectItem, cookie))
        if (platform::ToUtf8(pane.GetTree()->GetItemText(child)) == name)
            return child;
    return wxTreeItemId();
}

}  // namespace

TEST_F(RecycleBinTest, DeletingMovesTheWholeDrawingIntoTheBinAfterClosingItsWindow)
{
    const std::string a = MakeBinProject("A", "A", {{"一层", true}, {"二层"}});
    WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
    StartOpen();
    Project& project = *FindProject("A");
    DoubleClick(Find({"A", "一层"}));
    // Both the address and the element counter are taken before the deletion, since afterwards the
    // project has neither; they are compared with the open windows and with the bin's record.
    Drawing* drawing = project.FindDrawing("一层");
    ASSERT_EQ(WindowsShowing(drawing), 1);
    const int elementCounter = ManageFile().Access_ReadDraw(project.Db(), "一层")->iCLJNum;

    // The answer has to be queued before the command runs, because the question is asked and
    // answered inside the command.
    m_messages.Answer(platform::MessageAnswer::Yes);
    RunOn({"A", "一层"}, CManageTreeWnd::ID_DELETE_DRAWING);

    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("删除图纸同时会删除属于本图纸的工程量及测量图元，是否要删除？")}));
    EXPECT_EQ(WindowsShowing(drawing), 0);
    EXPECT_EQ(project.FindDrawing("一层"), nullptr);
    // The four table nodes stand before the drawings under a project and must survive the
    // deletion; of the drawings, 二层 is left.
    EXPECT_EQ(Labels(Find({"A"})), (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表", "二层"}));
    EXPECT_EQ(Pane()->m_pCurDrawing, nullptr);
    // The rows already loaded into memory must go too, not just those in the database, or the
    // tables would go on showing them.
    for (const auto& row : project.pTable->listRow)
        EXPECT_NE(row->strDrawName, "一层");

    // Gone from the project's database and folder; the other drawing stays.
    platform::Database& db = project.Db();
    ManageFile store;
    EXPECT_EQ(store.Access_ReadDraw(db, "一层"), nullptr);
    // Counts cannot be negative, so a sum of zero proves that main rows, related rows and elements
    // are all gone.
    EXPECT_EQ(RowsOf(db, "一层") + ChildrenOf(db, "一层") + ElementsOf(db, "一层"), 0);
    EXPECT_EQ(Count(db, "SELECT count(*) FROM Mianji WHERE strDrawName=?", "一层"), 0);
    EXPECT_FALSE(fs::exists(fs::path(a) / "YZN1"));
    EXPECT_FALSE(fs::exists(fs::path(a) / "YZN1.jpg"));
    EXPECT_EQ(RowsOf(db, "二层"), 2);
    EXPECT_TRUE(fs::exists(fs::path(a) / "YZN2"));

    // Whole in the bin: records under the bin name, rows with their own ids,
    // the entity file and the picture.
    EXPECT_EQ(BinEntries(), std::vector<std::string>{kEntry});
    const auto record = store.Access_ReadDraw(BinDb(), kEntry);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->strBilichi, "1:100");
    EXPECT_EQ(record->iCLJNum, elementCounter);
    // The file name comes from the bin's own record, as the entity file need not keep the name
    // YZN1 in the bin folder.
    EXPECT_EQ(ReadAll(BinFolder() / U8(record->strFileName)), m_entityBytes.at("A/一层"));
    EXPECT_EQ(ReadAll(BinFolder() / U8(record->strFileName + ".jpg")), "picture of 一层");
    auto rows = store.Access_ReadRowsOfDraw(BinDb(), kEntry);
    ASSERT_EQ(rows.size(), 2u);
    // Rows keep ids 10 and 11 on the way into the bin; new ids are given when the drawing is
    // restored to a project.
    EXPECT_EQ(rows[0]->iCount, 10);
    EXPECT_EQ(rows[1]->iCount, 11);
    EXPECT_EQ(rows[0]->listChild.size(), 1u);
    EXPECT_EQ(rows[0]->listCL, std::vector<int>{1});
    const auto lines = store.Access_ReadCL(BinDb(), kEntry);
    // Two elements linked to the rows and the loose one, number 50, make three.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->listPoints.size(), 3u);
}

TEST_F(RecycleBinTest, ATableWindowClosedByADeletionIsReported)
{
    const std::string a = MakeBinProject("A", "A", {{"一层"}, {"二层"}});
    WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
    StartOpen();
    // A table window is a document that has a table and no drawing; a drawing's own window has
    // m_pDrawing set and is not counted.
    auto tableWindows = [] {
        int count = 0;
        for (wxDocument* document : wxGetApp().GetDocManager()->GetDocumentsVector())
            if (auto* doc = dynamic_cast<CVeltranoDoc*>(document); doc && doc->m_pTable && !doc->m_pDrawing)
                ++count;
        return count;
    };
    DoubleClick(Find({"A", "工程量汇总表"}));
    ASSERT_EQ(tableWindows(), 1);

    m_messages.Answer(platform::MessageAnswer::Yes);
    RunOn({"A", "一层"}, CManageTreeWnd::ID_DELETE_DRAWING);
    EXPECT_EQ(tableWindows(), 0);
    EXPECT_EQ(FindProject("A")->FindDrawing("一层"), nullptr);
    // The order matters: the question comes first, and the notice about the closed window follows
    // once the user has agreed. Without an open table window the question stands alone, as the
    // test above shows.
    EXPECT_EQ(m_messages.Texts(),
              (std::vector<wxString>{U("删除图纸同时会删除属于本图纸的工程量及测量图元，是否要删除？"),
                                     U("本工程的工程量表窗口显示了这张图纸的工程量，已经关闭，需要时请重新打开。")}));
}

// The entry name holds nothing of the project's folder, so both deletions ask for the same name.
// The second one must get a number after the type instead of replacing the first.
TEST_F(RecycleBinTest, ASecondDeletionUnderTheSameBinNameKeepsTheFirst)
{
    // Two registered projects of the same name and type, each with "一层".
    const std::string a1 = MakeBinProject("A1", "A", {{"一层", false, 2}});
    const std::string a2 = MakeBinProject("A2", "A", {{"一层", true, 3}});
    WriteRegister([&](platform::Database& db) {
        AddRoot(db, a1);
        AddRoot(db, a2);
    });
    StartOpen();
    std::vector<Project*> projects;
    for (const auto& project : App().m_listProject)
        projects.push_back(project.get());
    ASSERT_EQ(projects.size(), 2u);
    // The projects are told apart by address, because the path A, 一层 fits nodes of both.
    for (Project* project : projects) {
        Click(DrawingItem(*Pane(), *project, "一层"));
        m_messages.Answer(platform::MessageAnswer::Yes);
        Pane()->OnProjectTreeCommand(CManageTreeWnd::ID_DELETE_DRAWING);
        EXPECT_EQ(project->FindDrawing("一层"), nullptr);
    }

    const std::vector<std::string> entries = BinEntries();
    ASSERT_EQ(entries, (std::vector<std::string>{kEntry, "A＠装修＃2＠一层"}));
    ManageFile store;
    const auto first = store.Access_ReadDraw(BinDb(), entries[0]);
    const auto second = store.Access_ReadDraw(BinDb(), entries[1]);
    ASSERT_TRUE(first && second);
    // The entries share one bin folder, so equal file names would let the second drawing overwrite
    // the first one's entity file.
    EXPECT_NE(first->strFileName, second->strFileName);
    EXPECT_TRUE(fs::exists(BinFolder() / U8(first->strFileName)));
    EXPECT_TRUE(fs::exists(BinFolder() / U8(second->strFileName)));
    EXPECT_TRUE(fs::exists(BinFolder() / U8(second->strFileName + ".jpg")));
    // The order of the project list is not taken for granted: the first entry has 2 rows if A1 was
    // deleted first, otherwise 3, and the other entry has the rest of the 5.
    const int rowsA1 = projects[0]->strFolder == a1 ? 2 : 3;
    EXPECT_EQ(RowsOf(BinDb(), entries[0]), rowsA1);
    EXPECT_EQ(RowsOf(BinDb(), entries[1]), 5 - rowsA1);
    EXPECT_EQ(ChildrenOf(BinDb(), entries[0]), rowsA1);
}

// Two drawings leave the project with row counter 29 and file counter 3. The remaining 二层 has
// order numbers 200 and 201, from which the expected order, ids and file name follow.
TEST_F(RecycleBinTest, RestoringBringsTheDrawingBackAfterTheHighestOrderAndEmptiesItsEntry)
{
    const std::string a = OpenAWithFirstFloorDeleted();
    Project& project = *FindProject("A");
    ASSERT_EQ(BinEntries(), std::vector<std::string>{kEntry});
    // The name is read now because the record disappears with the restore, and the end of the test
    // needs it to check that the files are gone.
    const std::string binFile = ManageFile().Access_ReadDraw(BinDb(), kEntry)->strFileName;

    m_messages.Clear();
    int result = 0;
    WithBinDialog([&](CDialogLaji& dialog) {
        // Row 0 is the heading, so one entry makes two grid rows and the first entry is row 1.
        ASSERT_EQ(dialog.m_grid.RowGetCount(), 2);
        EXPECT_EQ(dialog.m_grid.CellGetValue(1, CDialogLaji::COL_NUMBER), "1");
        m_messages.Answer(platform::MessageAnswer::Yes);
        ClickRestore(dialog, RowOf(dialog, kEntry));
        // A successful restore ends the dialog by itself. The value -1 marks a dialog that is
        // still open, so it cannot be mistaken for the expected wxID_OK.
        result = dialog.IsModal() ? -1 : dialog.GetReturnCode();
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{U("是否恢复此图纸数据？")});

    // Back in the project: a new file, new row ids past the counter, order
    // numbers after the highest (201), element numbers kept.
    Drawing* drawing = project.FindDrawing("一层");
    ASSERT_NE(drawing, nullptr);
    EXPECT_TRUE(Find({"A", "一层"}).IsOk());
    EXPECT_EQ(drawing->strFileName, "YZN3");
    EXPECT_EQ(drawing->strBilichi, "1:100");
    const std::string bytes = ReadAll(fs::path(a) / "YZN3");
    EXPECT_EQ(bytes, m_entityBytes.at("A/一层"));
    // Equal bytes alone would not show that the restored file can be read, so it is parsed again
    // and must give the one line the fixture wrote.
    Drawing check;
    ManageFile().ReadDrawing(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), check,
                             "YZN3.jpg");
    ASSERT_NE(check.pCadManage, nullptr);
    EXPECT_EQ(check.pCadManage->Dissect().m_arrEntities.size(), 1u);
    EXPECT_EQ(ReadAll(fs::path(a) / "YZN3.jpg"), "picture of 一层");
    ManageFile store;
    platform::Database& db = project.Db();
    auto rows = store.Access_ReadRowsOfDraw(db, "一层");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->iShunxu, 202);
    EXPECT_EQ(rows[1]->iShunxu, 203);
    // The counter stands at 29, so the first main row gets 30, its related row 31, the second main
    // row 32 and its related row 33.
    EXPECT_EQ(rows[0]->iCount, 30);
    EXPECT_EQ(rows[0]->listChild.at(0)->iCount, 31);
    EXPECT_EQ(rows[1]->iCount, 32);
    // Elements keep numbers 1 and 2 while their rows change from 10 and 11 to 30 and 32, so the
    // links must be rewritten along with the row ids.
    EXPECT_EQ(rows[0]->listCL, std::vector<int>{1});
    EXPECT_EQ(rows[1]->listCL, std::vector<int>{2});
    EXPECT_EQ(ElementsOf(db, "一层"), 3);
    EXPECT_EQ(store.Access_ReadCL(db, "一层").at(0)->listPoints.size(), 3u);
    // The counter is held in the database and in the loaded project. Both must stand at 33, or a
    // row added later could be given an id already in use.
    EXPECT_EQ(store.Access_ReadRowCount(db), 33);
    EXPECT_EQ(project.pTable->iRowCount, 33);
    EXPECT_EQ(project.iFileCount, 4);

    // The bin holds nothing of it any more.
    EXPECT_TRUE(BinEntries().empty());
    EXPECT_EQ(RowsOf(BinDb(), kEntry) + ChildrenOf(BinDb(), kEntry) + ElementsOf(BinDb(), kEntry), 0);
    EXPECT_FALSE(fs::exists(BinFolder() / U8(binFile)));
    EXPECT_FALSE(fs::exists(BinFolder() / U8(binFile + ".jpg")));
}

TEST_F(RecycleBinTest, RestoringPassesNumbersWhoseFileOrPictureIsLeftInTheFolder)
{
    const std::string a = OpenAWithFirstFloorDeleted();
    Project& project = *FindProject("A");
    ASSERT_EQ(BinEntries(), std::vector<std::string>{kEntry});
    // With the counter at 3, the two stray files lie exactly on the next two numbers the restore
    // would try.
    ASSERT_EQ(project.iFileCount, 3);
    std::ofstream(fs::path(a) / "YZN3") << "stray entity file";
    std::ofstream(fs::path(a) / "YZN4.jpg") << "stray picture";

    WithBinDialog([&](CDialogLaji& dialog) {
        m_messages.Answer(platform::MessageAnswer::Yes);
        ClickRestore(dialog, RowOf(dialog, kEntry));
    });

    Drawing* drawing = project.FindDrawing("一层");
    ASSERT_NE(drawing, nullptr);
    // Number 3 is passed because of its entity file and number 4 because of its picture alone: a
    // drawing given YZN4 would pick up a picture that is not its own.
    EXPECT_EQ(drawing->strFileName, "YZN5");
    EXPECT_EQ(ReadAll(fs::path(a) / "YZN5"), m_entityBytes.at("A/一层"));
    EXPECT_EQ(ReadAll(fs::path(a) / "YZN3"), "stray entity file");
    EXPECT_EQ(ReadAll(fs::path(a) / "YZN4.jpg"), "stray picture");
    // The counter moves past the number really used, from 3 to 6, and not just one step on.
    EXPECT_EQ(project.iFileCount, 6);
    EXPECT_EQ(ManageFile().Access_ReadDraw(project.Db(), "一层")->strFileName, "YZN5");
}

// The drawing in the way is a different one that happens to have the same name, so the restore
// goes ahead under a new name.
TEST_F(RecycleBinTest, RestoringBesideADrawingOfTheSameNameAddsNew)
{
    const std::string a1 = MakeBinProject("A1", "A", {{"一层"}});
    const std::string a2 = MakeBinProject("A2", "A", {{"一层"}});
    WriteRegister([&](platform::Database& db) {
        AddRoot(db, a1);
        AddRoot(db, a2);
    });
    StartOpen();
    Project& first = *App().m_listProject[0];
    Click(DrawingItem(*Pane(), first, "一层"));
    m_messages.Answer(platform::MessageAnswer::Yes);
    Pane()->OnProjectTreeCommand(CManageTreeWnd::ID_DELETE_DRAWING);
    ASSERT_EQ(BinEntries(), std::vector<std::string>{kEntry});
    // The first project of that name and type takes it back; it has got a
    // drawing of the name meanwhile (pasted from the second project).
    App().m_pCopiedDrawingProject = App().m_listProject[1].get();
    // The copied pointers are set directly, which saves selecting the second project's node and
    // running the copy command there.
    App().m_pCopiedDrawing = App().m_listProject[1]->FindDrawing("一层");
    Click(Pane()->FindProjectItem(&first));
    Pane()->OnProjectTreeCommand(CManageTreeWnd::ID_PASTE_DRAWING);
    // The first project has no 一层 at this moment, so the paste keeps the plain name and thereby
    // takes the one the entry wants back.
    ASSERT_NE(first.FindDrawing("一层"), nullptr);

    WithBinDialog([&](CDialogLaji& dialog) {
        m_messages.Answer(platform::MessageAnswer::Yes);
        ClickRestore(dialog, RowOf(dialog, kEntry));
    });
    // A restore puts 新 behind the name, whereas a paste puts it in front.
    EXPECT_NE(first.FindDrawing("一层 新"), nullptr);
    EXPECT_EQ(RowsOf(first.Db(), "一层 新"), 2);
    EXPECT_TRUE(BinEntries().empty());
}

// The automatic backup of the first load, restored after a drawing went into
// the bin, brings the drawing back with its files; the bin's copy of that
// very drawing is then refused instead of becoming a second one.
TEST_F(RecycleBinTest, ABackupRestoredAfterADeletionBringsTheDrawingBackAndTheBinKeepsItsCopy)
{
    const std::string a = MakeBinProject("A", "A", {{"一层", true}, {"二层"}});
    WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
    StartOpen();
    Project& project = *FindProject("A");
    // The backup has to exist before the deletion, since it is the copy that still holds 一层
    // together with its files.
    const std::vector<std::string> backups = ListBackupFiles(fs::path(a));
    ASSERT_EQ(backups.size(), 1u) << "written when the rows were loaded";
    m_messages.Answer(platform::MessageAnswer::Yes);
    RunOn({"A", "一层"}, CManageTreeWnd::ID_DELETE_DRAWING);
    ASSERT_EQ(BinEntries(), std::vector<std::string>{kEntry});
    ASSERT_FALSE(fs::exists(fs::path(a) / "YZN1"));

    m_messages.Clear();
    m_messages.Answer(platform::MessageAnswer::Yes);
    CDialogBeifen dialog(Pane());
    dialog.m_pBackupProject = &project;
    dialog.m_pTreePane = Pane();
    // Stands in for closing the project's windows and reports success, which lets the restore go
    // on; this test opened none.
    dialog.m_fnCloseProjectWindows = [](Project&) { return true; };
    // ShowModal does not return until the dialog ends, so the click is queued beforehand and runs
    // inside the modal loop. The EndModal after it keeps the test from hanging if the click did
    // not end the dialog.
    wxTheApp->CallAfter([&] {
        CVuRaVOEvent click(EVT_VURAVO_CELL_BTN_LCLICK_DOWN, CDialogBeifen::IDC_GRID);
        click.nRow = 1;
        click.nCol = CDialogBeifen::COL_LAST;
        dialog.GetEventHandler()->ProcessEvent(click);
        if (dialog.IsModal())
            dialog.EndModal(wxID_CANCEL);
    });
    const int result = dialog.ShowModal();
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{U("是否恢复此备份工程？")});
    ASSERT_EQ(result, wxID_OK);

    Drawing* drawing = project.FindDrawing("一层");
    ASSERT_NE(drawing, nullptr);
    EXPECT_TRUE(Find({"A", "一层"}).IsOk());
    // The backup brings the drawing back under its old file name, unlike a restore from the bin,
    // which gives it the next free number.
    ASSERT_EQ(drawing->strFileName, "YZN1");
    const std::string bytes = ReadAll(fs::path(a) / "YZN1");
    EXPECT_EQ(bytes, m_entityBytes.at("A/一层"));
    EXPECT_EQ(ReadAll(fs::path(a) / "YZN1.jpg"), "picture of 一层");
    Drawing check;
    ManageFile().ReadDrawing(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), check,
                             "YZN1.jpg");
    ASSERT_NE(check.pCadManage, nullptr);
    EXPECT_EQ(check.pCadManage->Dissect().m_arrEntities.size(), 1u);
    EXPECT_EQ(ElementsOf(project.Db(), "一层"), 3);

    m_messages.Clear();
    WithBinDialog([&](CDialogLaji& bin) {
        m_messages.Answer(platform::MessageAnswer::Yes);
        ClickRestore(bin, RowOf(bin, kEntry));
    });
    // The first text is the question whether to restore, the second the refusal with its reason.
    ASSERT_EQ(m_messages.Texts().size(), 2u);
    EXPECT_TRUE(m_messages.Texts()[1].StartsWith(U("图纸没有恢复：工程中已有图纸“一层”"))) << m_messages.Texts()[1];
    // Compared with the test above, no 一层 新 may appear here: the same drawing would then be in the
    // project twice and its quantities counted double.
    EXPECT_EQ(ManageFile().Access_ReadDrawNames(project.Db()), (std::vector<std::string>{"一层", "二层"}));
    EXPECT_EQ(project.listDrawing.size(), 2u);
    EXPECT_EQ(BinEntries(), std::vector<std::string>{kEntry}) << "the entry stays until purged";
}

TEST_F(RecycleBinTest, AnEntryWhoseProjectIsNotRegisteredStaysInTheBin)
{
    const std::string a = MakeBinProject("A", "A", {{"一层"}});
    WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
    StartOpen();
    m_messages.Answer(platform::MessageAnswer::Yes);
    RunOn({"A", "一层"}, CManageTreeWnd::ID_DELETE_DRAWING);
    // Changed in the loaded project after the deletion. The entry still carries 装修, so a search by
    // name and type finds no project although one named A is open.
    FindProject("A")->strProjectType = "电气设备安装工程";  // the type changed since

    m_messages.Clear();
    WithBinDialog([&](CDialogLaji& dialog) {
        m_messages.Answer(platform::MessageAnswer::Yes);
        ClickRestore(dialog, RowOf(dialog, kEntry));
        // A failed restore leaves the dialog open, so the user can go on with other entries.
        EXPECT_FALSE(dialog.IsModal());
    });
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("是否恢复此图纸数据？"), U("没有找到原工程")}));
    EXPECT_EQ(BinEntries(), std::vector<std::string>{kEntry});
    EXPECT_EQ(RowsOf(BinDb(), kEntry), 2);
}

TEST_F(RecycleBinTest, PurgingRemovesTheTickedEntriesWithTheirPictures)
{
    const std::string a = MakeBinProject("A", "A", {{"一层", true}, {"二层", true}});
    WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
    StartOpen();
    for (const char* name : {"一层", "二层"}) {
        m_messages.Answer(platform::MessageAnswer::Yes);
        RunOn({"A", name}, CManageTreeWnd::ID_DELETE_DRAWING);
    }
    const std::string other = "A＠装修＠二层";
    ASSERT_EQ(BinEntries(), (std::vector<std::string>{kEntry, other}));
    // Read before the purge, since the record that names the file goes with the entry.
    const std::string file = ManageFile().Access_ReadDraw(BinDb(), kEntry)->strFileName;

    m_messages.Clear();
    WithBinDialog([&](CDialogLaji& dialog) {
        // Ticking everything and then inverting leaves no tick, which tests both tools at once;
        // then a single entry is ticked by hand.
        Tool(dialog, frame::kTickAll);
        Tool(dialog, frame::kTickInvert);
        EXPECT_EQ(dialog.m_grid.CellGetChecked(1, CDialogLaji::COL_TICK), 0);
        dialog.m_grid.CellSetChecked(RowOf(dialog, kEntry), CDialogLaji::COL_TICK, 1);
        Tool(dialog, frame::kTickDelete);
        // The heading and one entry are left. The grid is refreshed while the dialog stays open,
        // and the remaining entry moves up to number 1.
        ASSERT_EQ(dialog.m_grid.RowGetCount(), 2);
        EXPECT_EQ(platform::ToUtf8(dialog.m_grid.CellGetValue(1, CDialogLaji::COL_NAME)), other);
        EXPECT_EQ(dialog.m_grid.CellGetValue(1, CDialogLaji::COL_NUMBER), "1");
        EXPECT_TRUE(dialog.IsModal());
    });
    // Purging ticked entries asks no question, whereas deleting a drawing and restoring one do.
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(BinEntries(), std::vector<std::string>{other});
    EXPECT_EQ(RowsOf(BinDb(), kEntry) + ChildrenOf(BinDb(), kEntry) + ElementsOf(BinDb(), kEntry), 0);
    EXPECT_EQ(Count(BinDb(), "SELECT count(*) FROM Mianji WHERE strDrawName=?", kEntry), 0);
    EXPECT_FALSE(fs::exists(BinFolder() / U8(file)));
    EXPECT_FALSE(fs::exists(BinFolder() / U8(file + ".jpg")));
    EXPECT_EQ(RowsOf(BinDb(), other), 2);
}

TEST_F(RecycleBinTest, NoDrawingNameLeadsOutOfTheBinFolder)
{
    // The names try parent folders with both kinds of slash, a bare parent, an absolute path and a
    // leading dot. A path joined with an absolute one becomes the absolute one, so /tmp/abs used
    // as it stands would drop the bin folder altogether.
    const std::vector<std::string> names = {"../../escape", "..", "/tmp/abs", "a\\..\\..\\b", ".hidden"};
    std::vector<DrawingSetup> setups;
    for (const std::string& name : names)
        setups.push_back({name, true, 1});
    const std::string a = MakeBinProject("A", "A", setups);
    WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
    StartOpen();
    Project& project = *FindProject("A");
    for (const std::string& name : names) {
        // The node is selected through the project object and the exact label, and the command
        // then acts on that selection.
        Click(DrawingItem(*Pane(), project, name));
        m_messages.Answer(platform::MessageAnswer::Yes);
        Pane()->OnProjectTreeCommand(CManageTreeWnd::ID_DELETE_DRAWING);
        EXPECT_EQ(project.FindDrawing(name), nullptr) << name;
    }
    ASSERT_EQ(BinEntries().size(), names.size());
    ManageFile store;
    // Both sides of the comparison are made canonical, so that links and .. parts are resolved and
    // a file that merely seems to lie in the bin folder is noticed.
    const fs::path bin = fs::weakly_canonical(BinFolder());
    for (const std::string& entry : BinEntries()) {
        const auto record = store.Access_ReadDraw(BinDb(), entry);
        const fs::path file = fs::weakly_canonical(BinFolder() / U8(record->strFileName));
        EXPECT_EQ(file.parent_path(), bin) << entry;
        EXPECT_TRUE(fs::exists(file)) << entry;
        EXPECT_TRUE(fs::exists(drawingbin::PictureOf(file))) << entry;
    }
    // Seen from the bin folder, ../../escape leads to the parent of the program's folder. That
    // place and the one a level below it are both checked.
    EXPECT_FALSE(fs::exists(Folder() / "escape"));
    EXPECT_FALSE(fs::exists(Folder().parent_path() / "escape"));
    EXPECT_FALSE(fs::exists("/tmp/abs"));

    // And back out again under its own name.
    WithBinDialog([&](CDialogLaji& dialog) {
        m_messages.Answer(platform::MessageAnswer::Yes);
        // The entry keeps the drawing's name unchanged even where the file needs another one, so
        // the restore can give the drawing its exact name back.
        ClickRestore(dialog, RowOf(dialog, "A＠装修＠../../escape"));
    });
    ASSERT_NE(project.FindDrawing("../../escape"), nullptr);
    EXPECT_EQ(ReadAll(fs::path(a) / project.FindDrawing("../../escape")->strFileName),
              m_entityBytes.at("A/../../escape"));
}

// Where an entry came from: the longest registered name and type it starts
// with, a number of a repeated entry skipped, the rest the drawing's name.
TEST(RecycleBinOrigin, TakesTheLongestRegisteredProjectAndTheRestAsDrawingName)
{
    // A and A＠B share a beginning and a type, so a search that simply cut the entry at the first ＠
    // would credit drawings of the second project to the first.
    std::vector<std::unique_ptr<Project>> projects;
    for (auto [name, type] : {std::pair{"A", "装修"}, {"A＠B", "装修"}, {"C", "电气设备安装工程"}}) {
        projects.push_back(std::make_unique<Project>());
        projects.back()->strName = name;
        projects.back()->strProjectType = type;
    }
    // In A＠装修＠x＠y the rest after the type is x＠y, so a drawing's name may itself contain the
    // separator. ＃ must be followed by digits, and an entry with nothing after the type has no
    // origin.
    const struct {
        const char* entry;
        int project;  // index, -1 none
        const char* drawing;
    } cases[] = {
        {"A＠装修＠一层", 0, "一层"},
        {"A＠装修＃12＠一层", 0, "一层"},
        {"A＠装修＠x＠y", 0, "x＠y"},
        {"A＠B＠装修＠z", 1, "z"},
        {"C＠电气设备安装工程＠z", 2, "z"},
        {"A＠装修＃＠z", -1, ""},
        {"A＠装修", -1, ""},
        {"D＠装修＠z", -1, ""},
        {"A＠电气设备安装工程＠z", -1, ""},
    };
    for (const auto& c : cases) {
        const drawingbin::BinOrigin origin = drawingbin::FindBinOrigin(c.entry, projects);
        EXPECT_EQ(origin.project, c.project < 0 ? nullptr : projects[static_cast<size_t>(c.project)].get())
            << c.entry;
        // The drawing name is compared just where a project was found; in the other cases the
        // empty string in the table is a placeholder.
        if (origin.project) {
            EXPECT_EQ(origin.drawingName, c.drawing) << c.entry;
        }
    }
}

// A deletion that fails anywhere on the way leaves the project as it was and
// the bin without a trace of the attempt, and says so once.
TEST_F(RecycleBinTest, AFailedDeletionLeavesTheProjectAndTheBinAsTheyWere)
{
    // The three cases break the move at later and later points: at writing files, at writing the
    // bin's record, and at removing the drawing from the project when the bin already has its
    // copy.
    const struct {
        const char* what;
        std::function<void(platform::Database& bin, const fs::path& binFolder, Project&)> breakIt;
    } cases[] = {
        {"the bin folder cannot take files",
         [](platform::Database&, const fs::path& binFolder, Project&) {
             // A plain file in place of the folder makes every attempt to create a file below it
             // fail.
             fs::remove_all(binFolder);
             std::ofstream(binFolder) << "not a folder";
         }},
        {"the bin refuses the drawing record after the rows",
         [](platform::Database& bin, const fs::path&, Project&) {
             // The trigger makes SQLite refuse the insert with an error, just as a real write
             // failure in the middle of the move would.
             bin.Execute("CREATE TRIGGER refuse BEFORE INSERT ON Drawing BEGIN SELECT RAISE(ABORT, 'refused'); END");
         }},
        {"the project refuses to let the drawing go",
         [](platform::Database&, const fs::path&, Project& project) {
             project.Db().Execute(
                 "CREATE TRIGGER refuse BEFORE DELETE ON Drawing BEGIN SELECT RAISE(ABORT, 'refused'); END");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a folder of its own, but the project is named A throughout, so the entry
        // name is kEntry in every round.
        const std::string a = MakeBinProject(std::string("A-") + c.what, "A", {{"一层", true}});
        WriteRegister([&](platform::Database& db) {
            // The projects of earlier rounds are taken out of the register; otherwise several
            // projects named A would be opened and FindProject could return an old one.
            db.Execute("DELETE FROM Set_Mulu");
            AddRoot(db, a);
        });
        StartOpen();
        Project& project = *FindProject("A");
        c.breakIt(BinDb(), BinFolder(), project);

        m_messages.Answer(platform::MessageAnswer::Yes);
        RunOn({"A", "一层"}, CManageTreeWnd::ID_DELETE_DRAWING);
        // One question and one report of the failure: a second report of the same failure would
        // make three.
        ASSERT_EQ(m_messages.Shown().size(), 2u);
        EXPECT_TRUE(m_messages.Texts()[1].StartsWith(U("图纸“一层”没有删除：")));
        ASSERT_NE(project.FindDrawing("一层"), nullptr);
        EXPECT_TRUE(Find({"A", "一层"}).IsOk());
        EXPECT_EQ(RowsOf(project.Db(), "一层"), 2);
        EXPECT_EQ(ElementsOf(project.Db(), "一层"), 3);
        // The project's own files must be untouched, which means they may not be removed before
        // the rest of the move has succeeded.
        EXPECT_EQ(ReadAll(fs::path(a) / "YZN1"), m_entityBytes.at(std::string("A-") + c.what + "/一层"));
        EXPECT_TRUE(fs::exists(fs::path(a) / "YZN1.jpg"));
        EXPECT_TRUE(BinEntries().empty());
        EXPECT_EQ(RowsOf(BinDb(), kEntry) + ChildrenOf(BinDb(), kEntry) + ElementsOf(BinDb(), kEntry), 0);
        // In the first case the folder was replaced by a file, so there is no folder to look into.
        // In the others no copied entity file or picture may be left behind.
        if (fs::is_directory(BinFolder())) {
            EXPECT_TRUE(fs::is_empty(BinFolder()));
        }

        // The program has to stop first, because it holds the bin database open. The database and
        // the folder are then removed, so that the trigger or the plain file does not carry over
        // into the next round.
        Stop();
        m_messages.Clear();
        fs::remove_all(Folder() / U8(std::string(ordaline::kRecycleDatabaseName)));
        fs::remove_all(BinFolder());
    }
}

// The information rows show the current node as it is after each change:
// a right-click, a paste, a deletion, a rename.
TEST_F(RecycleBinTest, TheInformationRowsFollowTheCurrentNodeThroughEveryChange)
{
    const std::string a = MakeBinProject("A", "A", {{"一层"}, {"二层"}});
    WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
    StartOpen();
    // Renaming a project renames its folder as well, so the path shown in the last step changes
    // from projects/A to projects/甲.
    const std::string renamed = (fs::path(a).parent_path() / U8("甲")).string();
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> shown;  // rows that must be among those shown
    };
    // The steps build on one another and cannot be reordered: the drawing count goes from 2 to 3
    // by the paste and back to 2 by the deletion. A drawing shows 2 groups and 4 entries, as its
    // two main rows have one related row each.
    const Step steps[] = {
        {"click on the project", [&] { Click(Find({"A"})); }, {"1|工程路径|" + a, "2|图纸数量|2"}},
        {"right-click on a drawing", [&] { RightClick({"A", "一层"}, 0); },
         {"1|工程量组数|2", "2|工程量条数|4", "3|对应文件|YZN1"}},
        {"copy it and paste it on the project",
         [&] {
             // The copy acts on the current node, which the right-click of the step before made
             // 一层; the paste then needs the project's node to be chosen.
             Pane()->OnProjectTreeCommand(CManageTreeWnd::ID_COPY_DRAWING);
             RightClick({"A"}, CManageTreeWnd::ID_PASTE_DRAWING);
         },
         {"1|工程路径|" + a, "2|图纸数量|3"}},
        {"delete a drawing",
         [&] {
             m_messages.Answer(platform::MessageAnswer::Yes);
             RightClick({"A", "一层"}, CManageTreeWnd::ID_DELETE_DRAWING);
         },
         {"1|工程路径|" + a, "2|图纸数量|2"}},
        {"rename the project", [&] { Pane()->RenameNode(Find({"A"}), U("甲")); },
         {"1|工程路径|" + renamed, "2|图纸数量|2"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        const std::vector<std::string> rows = Rows();
        // Rows beyond the listed ones are allowed, so a step names just the figures it can change.
        for (const std::string& row : step.shown)
            EXPECT_TRUE(std::find(rows.begin(), rows.end(), row) != rows.end()) << row << " is not shown";
    }
    EXPECT_EQ(FindProject("甲")->strFolder, renamed);
}

// Whichever node showed its rows before, and with the drawing's window open
// or not, a deleted drawing's figures leave the information rows with it:
// the project's rows count what it has left, and so do its table's.
TEST_F(RecycleBinTest, TheInformationRowsShowNothingOfADeletedDrawing)
{
    const std::string a = MakeBinProject("A", "A", {{"一层"}, {"二层"}, {"三层"}, {"四层"}, {"五层"}, {"六层"}});
    WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
    StartOpen();
    struct Case {
        std::vector<std::string> clickedFirst;
        std::string deleted;
        std::string file;  // the deleted drawing's entity file
        bool fromMenu;     // the command chosen from the drawing's menu, or run on the clicked node
        bool windowOpen;   // the deleted drawing's window open beside the manager
    };
    // The first click puts a different node's figures on show in turn: the drawing itself, another
    // drawing, the project and a table. The cases share one project, so each finds one drawing
    // fewer than the one before.
    const Case cases[] = {
        {{"A", "一层"}, "一层", "YZN1", false, false},
        {{"A", "二层"}, "二层", "YZN2", true, true},
        {{"A", "四层"}, "三层", "YZN3", true, false},
        {{"A"}, "四层", "YZN4", true, true},
        {{"A", "工程量汇总表"}, "五层", "YZN5", true, false},
    };
    int left = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        if (c.windowOpen) {
            DoubleClick(Find({"A", c.deleted}));
            // The window opens through the event loop, so the test waits for it; deleting earlier
            // would test the case without a window.
            ASSERT_TRUE(testsupport::RunEventLoopUntil(
                [&] { return WindowsShowing(FindProject("A")->FindDrawing(c.deleted)) == 1; }, 10s));
            // The new drawing window has come to the front, and the manager is activated again so
            // that the following clicks meet it in its usual state.
            m_manager->Activate();
            testsupport::RunEventLoopFor(100ms);
        }
        Click(Find(c.clickedFirst));
        m_messages.Answer(platform::MessageAnswer::Yes);
        if (c.fromMenu)
            RightClick({"A", c.deleted}, CManageTreeWnd::ID_DELETE_DRAWING);
        else
            Pane()->OnProjectTreeCommand(CManageTreeWnd::ID_DELETE_DRAWING);
        testsupport::RunEventLoopFor(100ms);
        ASSERT_EQ(FindProject("A")->FindDrawing(c.deleted), nullptr);
        --left;
        // The whole list is compared here, so a leftover row of the deleted drawing fails the test
        // even when the project's own rows are right.
        EXPECT_EQ(Rows(), (std::vector<std::string>{"1|工程路径|" + a, "2|图纸数量|" + std::to_string(left)}));
        for (const std::string& row : Rows())
            EXPECT_EQ(row.find(c.file), std::string::npos) << row;
        // Each drawing has two main rows, each with a related row.
        Click(Find({"A", "工程量汇总表"}));
        // After the first deletion 5 drawings are left, which gives 10 groups and 20 entries;
        // after the last one, 1 drawing gives 2 and 4.
        EXPECT_EQ(Rows(), (std::vector<std::string>{"1|工程量组数|" + std::to_string(2 * left),
                                                    "2|工程量条数|" + std::to_string(4 * left)}));
    }
}

// A deletion that closed the project's table window says so before the
// command ends: behind that message the information rows already show the
// project without the drawing, not the drawing's figures.
TEST_F(RecycleBinTest, BehindTheMessageOfAClosedTableTheRowsShowNothingOfTheDeletedDrawing)
{
    const std::string a = MakeBinProject("A", "A", {{"一层"}, {"二层"}});
    WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
    StartOpen();
    // The table window must be open, since without it the deletion has nothing to close and shows
    // no second message.
    DoubleClick(Find({"A", "工程量汇总表"}));
    m_manager->Activate();
    testsupport::RunEventLoopFor(100ms);

    std::vector<std::string> behindMessage;
    platform::MessageHandler recorder;
    // SetMessageHandler returns the handler it replaces. The lambda holds recorder by reference,
    // so by the time a message comes it passes it on to that earlier handler, which supplies the
    // queued answer. The rows are read before passing it on, while the message is still pending.
    recorder = platform::SetMessageHandler([&](const platform::ShownMessage& message) {
        if (message.text.Contains(U("已经关闭")))
            behindMessage = Rows();
        return recorder(message);
    });
    m_messages.Answer(platform::MessageAnswer::Yes);
    RightClick({"A", "一层"}, CManageTreeWnd::ID_DELETE_DRAWING);
    // The earlier handler is put back before the checks, because the lambda refers to local
    // variables of this test.
    platform::SetMessageHandler(recorder);

    ASSERT_EQ(FindProject("A")->FindDrawing("一层"), nullptr);
    const std::vector<std::string> project{"1|工程路径|" + a, "2|图纸数量|1"};
    // The rows must be right already at the message and not just at the end; a test of the final
    // state alone would miss a late refresh.
    EXPECT_EQ(behindMessage, project);
    EXPECT_EQ(Rows(), project);
}

// Input queued behind a deletion would run inside its progress dialog while
// the worker moves the drawing out: a click on a table node and a
// double-click on the drawing itself are dropped, so no other node becomes
// current and no window opens on the drawing that is being freed.
TEST_F(RecycleBinTest, InputQueuedBehindADeletionReachesNothing)
{
    const std::string a = MakeBinProject("A", "A", {{"一层"}, {"二层"}});
    WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
    StartOpen();
    Project& project = *FindProject("A");
    // Both points are worked out while the nodes exist, as the deletion removes one of them and
    // the input has to be aimed at where it was.
    const wxPoint table = IconPoint(Find({"A", "工程量汇总表"}));
    const wxPoint drawing = IconPoint(Find({"A", "一层"}));
    const size_t documents = App().GetDocManager()->GetDocumentsVector().size();
    m_messages.Answer(platform::MessageAnswer::Yes);
    // The mouse input is put in the queue while the menu is up and the delete command follows at
    // once, so the events are waiting when the deletion starts to run its progress dialog.
    RightClick({"A", "一层"}, CManageTreeWnd::ID_DELETE_DRAWING, [&] {
        Mouse(wxEVT_LEFT_DOWN, table, true);
        Mouse(wxEVT_LEFT_UP, table, false);
        Mouse(wxEVT_LEFT_DOWN, drawing, true);
        Mouse(wxEVT_LEFT_DCLICK, drawing, true);
        Mouse(wxEVT_LEFT_UP, drawing, false);
    });
    testsupport::RunEventLoopFor(200ms);

    EXPECT_EQ(project.FindDrawing("一层"), nullptr);
    // An equal number of documents shows that the double-click opened no window.
    EXPECT_EQ(App().GetDocManager()->GetDocumentsVector().size(), documents);
    EXPECT_EQ(Pane()->m_pCurProject, &project);
    // The project's node is current, as after an undisturbed deletion. Had the click on the table
    // got through, that table would be current instead.
    EXPECT_EQ(Pane()->m_hCurItem, Find({"A"}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|工程路径|" + a, "2|图纸数量|1"}));
}

// A move between a project and the bin killed at any step leaves the drawing
// in exactly one place after the next start, its rows counted once.
TEST_F(RecycleBinTest, AMoveKilledAtAnyStepLeavesTheDrawingInExactlyOnePlace)
{
    // Both directions are stopped at three places, after copying, after removing and after
    // committing, so the drawing may rightly end up on either side.
    const struct {
        const char* place;
        bool restore;  // the drawing was deleted into the bin first
    } cases[] = {
        {"bin.delete.copied", false},  {"bin.delete.removed", false},  {"bin.delete.committed", false},
        {"bin.restore.copied", true}, {"bin.restore.removed", true}, {"bin.restore.committed", true},
    };
    const fs::path binFolder = BinFolder();
    // Opens a project and the bin database without starting the program, hands both to the work
    // and closes the project again. A child killed during the work does not reach the closing
    // call, so its databases are left as a crash would leave them.
    const auto inProject = [&](const std::string& folder, const std::function<void(Project&, platform::Database&)>& work) {
        ManageFile store(Folder().string());
        Project project;
        project.strFolder = folder;
        store.Access_Open(project);
        store.Access_ReadProject(project.Db(), project);
        platform::Database bin = ordaline::OpenRecycleDatabase(Folder());
        work(project, bin);
        store.Access_Close(project);
    };
    std::vector<std::string> folders;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "K" + std::to_string(i);
        // Every case has a project of its own, so the six interrupted moves do not touch one
        // another and a single start has to cope with all of them.
        folders.push_back(MakeBinProject(name, name, {{"一层", true}, {"二层"}}));
        // A restore needs an entry to begin with, so the drawing is first deleted into the bin in
        // full, outside the child.
        if (cases[i].restore)
            inProject(folders[i], [&](Project& project, platform::Database& bin) {
                drawingbin::DeleteIntoBin(project, "一层", bin, binFolder);
            });
        const std::string entry = name + "＠装修＠一层";
        const testsupport::ChildEnd end = testsupport::RunKilledAt(cases[i].place, [&] {
            inProject(folders[i], [&](Project& project, platform::Database& bin) {
                if (cases[i].restore)
                    drawingbin::RestoreFromBin(bin, binFolder, entry, project, "一层");
                else
                    drawingbin::DeleteIntoBin(project, "一层", bin, binFolder);
            });
        });
        // Confirms that the named place was really reached; a child that ran to its end would
        // leave a finished move and prove nothing.
        EXPECT_EQ(end, testsupport::ChildEnd::Killed) << cases[i].place;
    }
    WriteRegister([&](platform::Database& db) {
        for (const std::string& folder : folders)
            AddRoot(db, folder);
    });
    StartOpen();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].place);
        const std::string name = "K" + std::to_string(i);
        const std::string entry = name + "＠装修＠一层";
        Project* project = FindProject(name);
        ASSERT_NE(project, nullptr);
        const std::vector<std::string> entries = BinEntries();
        const bool inBin = std::find(entries.begin(), entries.end(), entry) != entries.end();
        // Counts by the beginning of the name, so that a second copy under a name such as 一层 新 is
        // noticed as well.
        int drawingsInProject = 0;
        for (const auto& drawing : project->listDrawing)
            drawingsInProject += drawing->strName.starts_with("一层");
        // The test does not demand a particular side. It rules out 0, a lost drawing, and 2, a
        // drawing in both places.
        EXPECT_EQ(drawingsInProject + (inBin ? 1 : 0), 1);
        EXPECT_EQ(Find({name, "一层"}).IsOk(), !inBin);
        // The sums over both databases must equal what the fixture wrote: 2 main rows, 2 related
        // rows and 3 elements. Records left on the side without the drawing would raise them.
        EXPECT_EQ(RowsOf(project->Db(), "一层") + RowsOf(BinDb(), entry), 2);
        EXPECT_EQ(ChildrenOf(project->Db(), "一层") + ChildrenOf(BinDb(), entry), 2);
        EXPECT_EQ(ElementsOf(project->Db(), "一层") + ElementsOf(BinDb(), entry), 3);
        // Where the drawing is, its entity file is.
        const fs::path file = inBin ? binFolder / U8(entry)
                                    : fs::path(project->strFolder) / project->FindDrawing("一层")->strFileName;
        // The bytes are compared and not just the file's presence, so a copy cut short by the kill
        // would be found.
        EXPECT_EQ(ReadAll(file), m_entityBytes.at(name + "/一层"));
    }
}

