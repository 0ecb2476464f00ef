// Adding, adding as layout and replacing drawings through the real project
// tree, the add-drawings dialog and the progress dialog, with the project
// database and the files of the project folder checked afterwards.
#include "support/BuildPaths.h"
#include "app/manager/ManagerFixture.h"
#include "ui/VeltranoDoc.h"
#include "app/drawings/AddDrawings.h"
#include "app/drawings/DialogAddDraw.h"
#include "app/project/DialogBeifen.h"
#include "project/ProjectFolders.h"
#include "ui/DialogJindu.h"
#include "app/shell/ScreenPicture.h"
#include "ui/TextProgressCtrl.h"
#include "drawing/ChildFrame.h"
#include "platform/ProgramFolder.h"
#include "Ordaline/CadModel.h"
#include "ui/CommandIds.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/image.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <cstddef>
#include <string>
#include <vector>

using namespace managertest;

namespace {

// Gives the whole file as bytes. A file that can't be opened gives an empty string instead of a
// failure, so a check that two files are equal also needs one of them known to exist.
std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes missing parent folders first, then replaces the file. The length comes from the string, so
// NUL bytes inside it are written too, which the damaged-file tests rely on. The stream is a
// temporary, closed at the end of the statement, so the file is complete on return.
void WriteText(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// A real DWG drawing (AutoCAD 2018: blocks, hatches, dimensions, texts).
const fs::path kDwgSample = fs::path(CAD_DWG_DATA_DIR) / "example_2018.dwg";

// The drawing as the reader gives it straight from the file, hatches left
// out as the commands leave them by default.
std::unique_ptr<CCadManage> ReadDirectly(const fs::path& file)
{
    // InsertCadFile answers 0 for a file it has read. The check doesn't stop the helper, so after
    // a failed read the caller still gets an object and goes on comparing with what it holds.
    auto manage = std::make_unique<CCadManage>("");
    int layout = 0;
    EXPECT_EQ(manage->InsertCadFile(file.string(), 1, layout), 0) << manage->LastError();
    return manage;
}

// A small ASCII DXF: `lines` lines on layer "墙" (in paper space when
// `paper`) and a text.
void WriteDxf(const fs::path& file, int lines, double size = 100, bool paper = false)
{
    // The result has `lines` + 1 entities, because one text follows the lines. Line i stands
    // upright at x = i * 10 from y = 0 to y = `size`: with 3 lines of size 100 the last runs from
    // (20, 0) to (20, 100), so the top extent equals `size`. Group 67 marks a line as paper space;
    // the text doesn't carry it, so with `paper` set the text stays in model space.
    std::string dxf = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < lines; ++i) {
        dxf += std::string("0\nLINE\n8\n墙\n") + (paper ? "67\n1\n" : "") + "10\n" + std::to_string(i * 10) + "\n20\n0\n30\n0\n11\n" +
               std::to_string(i * 10) + "\n21\n" + std::to_string(size) + "\n31\n0\n";
    }
    dxf += "0\nTEXT\n8\n0\n10\n0\n20\n0\n30\n0\n40\n2.5\n1\nA\n0\nENDSEC\n0\nEOF\n";
    WriteText(file, dxf);
}

// The assertion leaves this helper but not the test that called it; a picture that couldn't be
// saved shows up there as a later failure as well.
void WritePicture(const fs::path& file, wxBitmapType type)
{
    wxImage image(16, 12);
    image.SetRGB(wxRect(0, 0, 16, 12), 200, 30, 40);
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(image.SaveFile(platform::PathToWx(file), type));
}

// The drawing files directly in a project folder (temporary ones included).
std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 tests the start of the name without searching the rest. The
        // listing doesn't go into subfolders, so entity files kept inside a backup's folder aren't
        // counted.
        if (name.rfind("YZN", 0) == 0)
            names.insert(name);
    }
    return names;
}

// Answers the drawing commands' file dialogs with the files given, in turn.
class PickerAnswers {
public:
    // Puts the picker in place on construction and gives the previous one back on destruction. The
    // installed function holds `this`, so the object must stay where it is while it is installed.
    PickerAnswers()
    {
        m_previous = SetDrawingFilePicker([this](wxWindow*, const wxString& filter, bool multiple) {
            filters.push_back(platform::ToUtf8(filter));
            multiples.push_back(multiple);
            // Once the answers are used up, a pick returns no files, which is what cancelling the
            // file dialog gives. The call has been recorded in `filters` and `multiples` by then.
            if (m_next >= m_answers.size())
                return std::vector<fs::path>{};
            return m_answers[m_next++];
        });
    }
    ~PickerAnswers() { SetDrawingFilePicker(m_previous); }
    void Add(std::vector<fs::path> files) { m_answers.push_back(std::move(files)); }

    std::vector<std::string> filters;
    std::vector<bool> multiples;

private:
    std::vector<std::vector<fs::path>> m_answers;
    size_t m_next = 0;
    DrawingFilePicker m_previous;
};

// Looks for the dialog among the top-level windows, because the command creates it itself and
// hands out no pointer. Asking for a modal one passes over a dialog that has ended but isn't
// destroyed yet; nullptr means none is open.
CDialogAddDraw* OpenAddDialog()
{
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<CDialogAddDraw*>(top); dialog && dialog->IsModal())
            return dialog;
    return nullptr;
}

// Same search for the progress dialog. It is nullptr before the dialog opens and after it ends, so
// a timer can call this at any moment.
CDialogJindu* OpenJinduDialog()
{
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<CDialogJindu*>(top); dialog && dialog->IsModal())
            return dialog;
    return nullptr;
}

// A large ASCII DXF of about `bytes`: lines, texts and closed polylines on a
// grid, the kind of drawing whose reading keeps the worker busy for seconds.
void WriteLargeDxf(const fs::path& file, size_t bytes)
{
    std::string dxf = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    // The loop stops after the entity that reaches `bytes`, so the text overshoots by less than
    // one entity plus the closing lines. The spare 256 bytes cover both, and the string doesn't
    // grow again.
    dxf.reserve(bytes + 256);
    for (int i = 0; dxf.size() < bytes; ++i) {
        // Start points fill rows of 1000 columns, 10 units apart. For i = 2345, x is 2345 % 1000 *
        // 10 = 3450 and y is 2345 / 1000 * 10 = 20; 2345 % 3 is 2, so a polyline starts there.
        const std::string x = std::to_string(i % 1000 * 10), y = std::to_string(i / 1000 * 10);
        switch (i % 3) {
        case 0:
            dxf += "0\nLINE\n8\n墙\n10\n" + x + "\n20\n" + y + "\n30\n0\n11\n" + x + "5\n21\n" + y + "5\n31\n0\n";
            break;
        case 1:
            dxf += "0\nTEXT\n8\n标注\n10\n" + x + "\n20\n" + y + "\n30\n0\n40\n2.5\n1\n房间" + std::to_string(i) + "\n";
            break;
        default:
            dxf += "0\nLWPOLYLINE\n8\n墙\n90\n4\n70\n1\n10\n" + x + "\n20\n" + y + "\n10\n" + x + "8\n20\n" + y +
                   "\n10\n" + x + "8\n20\n" + y + "8\n10\n" + x + "\n20\n" + y + "8\n";
        }
    }
    dxf += "0\nENDSEC\n0\nEOF\n";
    WriteText(file, dxf);
}

// Sends the click straight to the button's handlers, so the dialog's reaction has finished when
// this returns. No mouse is involved, and the button's enabled state isn't looked at. A missing
// button fails the test but returns only from here, so callers check the dialog's state
// afterwards.
void Press(wxWindow& window, int id)
{
    auto* button = testsupport::FindControl<wxButton>(&window, id);
    ASSERT_NE(button, nullptr) << "button " << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// Gives each test a registered project A with one drawing, 一层, a folder for source files and a
// queue of file-picker answers. A test writes its sources, queues the picks, calls Start() and
// then runs commands. What it checks comes from three places: the project in memory, the database
// rows and the files in the folder.
class AddDrawingsTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        RegisterDrawingAddCommands();
        folderA = MakeProject("A", {"一层"});
        // The project has given out numbers up to 4; its one drawing is YZN1.
        {
            // A short-lived Project in its own block: the database is opened, changed and closed
            // again before the program opens the same project in Start().
            Project project;
            project.strFolder = folderA;
            ManageFile store(Folder().string());
            store.Access_Open(project);
            // The stored count is the next number to give out, not the last one used. With 5 here
            // the first drawing added gets YZN5 and the count becomes 6.
            store.Access_UpdataProjieFileCount(project.Db(), 5);
            store.Access_Close(project);
        }
        // Plain text, not a readable entity file. Tests that add drawings leave 一层 unopened; the
        // damaged-file test uses exactly this content as its damage.
        WriteText(fs::path(folderA) / "YZN1", "old entity file of 一层");
        WriteRegister([&](platform::Database& db) { AddRoot(db, folderA); });
        // Assigned here because `files` is declared before `m_files`, so it is constructed before
        // the temporary folder exists.
        files = m_files.Path();
    }
    void TearDown() override
    {
        // The handlers belong to the class, not to one pane, so they would outlive this fixture
        // and still answer commands in the next test of the process.
        for (int id : {CManageTreeWnd::ID_ADD_DRAWING, CManageTreeWnd::ID_ADD_LAYOUT_DRAWING,
                       CManageTreeWnd::ID_REPLACE_DRAWING})
            CManageTreeWnd::SetCommandHandler(id, nullptr);
        ManagerTest::TearDown();
    }

    // Dereferences the lookup without a check, so call it only after Start() has loaded the
    // register.
    Project& A() { return *FindProject("A"); }

    // The pane takes a press up in a call of its own after it; a command run
    // before that call would find no current node. Waiting for a call posted
    // behind it, instead of for a fixed time, holds on a loaded machine too.
    void Settle()
    {
        // Shared, not a local captured by reference: if the wait times out, the function returns
        // while the posted call is still queued, and that call then writes to memory it still
        // owns.
        auto taken = std::make_shared<bool>(false);
        Pane()->CallAfter([taken] { *taken = true; });
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return *taken; }, 30s));
    }
    void Select(const wxTreeItemId& item)
    {
        Click(item);
        Settle();
    }

    // Runs command 536 on project A (from the tree, or as the manager's
    // toolbar command 32870), confirming the dialog after `steps`.
    void AddThroughDialog(const std::function<void(CDialogAddDraw&)>& steps = {}, bool viaToolbar = false)
    {
        // The command opens a modal dialog and doesn't return until it closes, so the code that
        // works the dialog is posted first and runs inside the dialog's own event loop. Capturing
        // by reference works because the locals are still alive while the command waits.
        Select(Find({"A"}));
        bool ran = false;
        wxTheApp->CallAfter([&] {
            CDialogAddDraw* dialog = OpenAddDialog();
            ASSERT_NE(dialog, nullptr);
            ran = true;
            Press(*dialog, CDialogAddDraw::IDC_CHOOSE_DRAWINGS);
            if (steps)
                steps(*dialog);
            // `steps` may have closed the dialog already, so OK is pressed only while it is modal.
            // If OK is refused, the next check cancels the dialog; otherwise its loop would keep
            // the test waiting.
            if (dialog->IsModal())
                Press(*dialog, wxID_OK);
            if (dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
        });
        if (viaToolbar) {
            // ProcessEvent's answer isn't checked on this path. A toolbar command that opened no
            // dialog is noticed through `ran`, which stays false.
            wxCommandEvent command(wxEVT_MENU, cmd::ID_ADD_DRAWING);
            m_manager->GetEventHandler()->ProcessEvent(command);
        } else {
            ASSERT_TRUE(Pane()->RunCommandHandler(CManageTreeWnd::ID_ADD_DRAWING));
        }
        EXPECT_TRUE(ran);
    }

    // Reads the rows from the database again, so a test sees what was stored and not what the
    // project holds in memory.
    std::vector<std::unique_ptr<Drawing>> StoredDrawings() { return ManageFile().Access_ReadDraws(A().Db()); }
    int StoredCounter()
    {
        // Read into a new Project, so the number comes from the database. Comparing it with
        // A().iFileCount shows whether memory and storage agree.
        Project fresh;
        ManageFile().Access_ReadProject(A().Db(), fresh);
        return fresh.iFileCount;
    }
    // The entity file read back into a drawing.
    std::unique_ptr<Drawing> ReadBack(const std::string& fileName)
    {
        // `fileName` is relative to the project folder and may have a folder in front, as for the
        // copy inside a backup. The span only looks at `bytes`, which therefore has to live until
        // ReadDrawing returns.
        auto drawing = std::make_unique<Drawing>();
        const std::string bytes = ReadBytes(fs::path(folderA) / fileName);
        ManageFile(Folder().string())
            .ReadDrawing(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), *drawing,
                         fileName + ".jpg");
        return drawing;
    }
    static size_t EntityCount(const Drawing& drawing)
    {
        // A drawing that isn't loaded counts 0, the same as a loaded one without entities. Two
        // equal counts alone don't prove a load; check pCadManage or a fixed number as well.
        return drawing.pCadManage ? drawing.pCadManage->Dissect().m_arrEntities.size() : 0;
    }

    std::string folderA;
    fs::path files;
    // Built with the fixture and destroyed with it, so the real file dialog is replaced from
    // before SetUp() until after TearDown().
    PickerAnswers picker;
    testsupport::TempFolder m_files;
};

// Follows a mixed batch through dialog, tree, database, folder and memory. The names are chosen
// for trouble: Chinese text, an apostrophe that has to get through SQL, and an extension in
// capitals. YZN6 is put in the folder beforehand to block a number the counter would reach.
TEST_F(AddDrawingsTest, TwoDxfFilesAndAPictureBecomeDrawingsWithNodesRowsAndFiles)
{
    WriteDxf(files / "平面图.dxf", 3);
    WriteDxf(files / "it's.DXF", 5, 250);
    WritePicture(files / "照片.jpg", wxBITMAP_TYPE_JPEG);
    picker.Add({files / "平面图.dxf", files / "it's.DXF", files / "照片.jpg"});
    WriteText(fs::path(folderA) / "YZN6", "a file left in the folder");
    Start();

    AddThroughDialog([](CDialogAddDraw& dialog) {
        // Row 0 is the heading, so three chosen files make four rows, and the last file is row 3
        // with the number "3" in column 1.
        ASSERT_EQ(dialog.m_list.GetRowCount(), 4);
        EXPECT_EQ(dialog.m_list.GetItemText(3, 1), "3");
        EXPECT_EQ(platform::ToUtf8(dialog.m_list.GetItemText(2, 2)), "it's");  // kept as chosen
        EXPECT_TRUE(testsupport::FindControl<wxCheckBox>(&dialog, CDialogAddDraw::IDC_SKIP_HATCH)->GetValue());
    });

    // The text after << is evaluated only when the check fails, which means a message exists, so
    // front() isn't called on an empty list.
    EXPECT_TRUE(m_messages.Shown().empty()) << platform::ToUtf8(m_messages.Texts().front());
    EXPECT_EQ(picker.filters, (std::vector<std::string>{"图纸文件|*.dwg;*.dxf;*.jpg;*.bmp"}));
    EXPECT_EQ(Labels(Find({"A"})),
              (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表", "一层", "平面图", "it's", "照片"}));
    // The numbers go on from the counter, passing over a name a file has.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"一层", "YZN1"}, {"平面图", "YZN5"}, {"it's", "YZN7"}, {"照片", "YZN8"}};
    const auto stored = StoredDrawings();
    ASSERT_EQ(stored.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(stored[i]->strName, expected[i].first);
        EXPECT_EQ(stored[i]->strFileName, expected[i].second);
    }
    EXPECT_EQ(stored[2]->strBilichi, "1:1");
    EXPECT_DOUBLE_EQ(stored[2]->dbMaxY, 250);
    // Starting from 5: 平面图 takes YZN5, 6 is passed over because YZN6 exists, it's takes YZN7 and
    // 照片 takes YZN8, which leaves 9 as the next number.
    EXPECT_EQ(StoredCounter(), 9);
    EXPECT_EQ(A().iFileCount, 9);
    EXPECT_EQ(Names(folderA), (std::set<std::string>{"YZN1", "YZN5", "YZN6", "YZN7", "YZN8", "YZN8.jpg"}))
        << "no temporary file is left";
    EXPECT_EQ(ReadBytes(fs::path(folderA) / "YZN6"), "a file left in the folder");
    // The copy has the picture's bytes unchanged; it isn't encoded again. YZN8 beside it is the
    // entity file of the same drawing.
    EXPECT_EQ(ReadBytes(fs::path(folderA) / "YZN8.jpg"), ReadBytes(files / "照片.jpg"));

    // In the project, loaded, with the tree's nodes pointing at them; the
    // entity files give the same drawings back.
    ASSERT_EQ(A().listDrawing.size(), 4u);
    // Index 0 is 一层, which was there before and hasn't been opened, so the checks for loaded
    // drawings begin at 1.
    for (size_t i = 1; i < 4; ++i) {
        const Drawing& drawing = *A().listDrawing[i];
        EXPECT_EQ(drawing.pProject, &A());
        ASSERT_NE(drawing.pCadManage, nullptr);
        EXPECT_EQ(EntityCount(*ReadBack(drawing.strFileName)), EntityCount(drawing)) << drawing.strName;
        EXPECT_EQ(Pane()->FindTreeItemObject(Find({"A", drawing.strName})).drawing, &drawing);
    }
    // Three lines and the text. The fixed number shows that the equal counts above weren't two
    // empty drawings.
    EXPECT_EQ(EntityCount(*A().listDrawing[1]), 4u);
}

// A DWG floor plan goes in like a DXF: a node, a row and the entity file
// of the same drawing the reader gives.
TEST_F(AddDrawingsTest, ADwgFloorPlanIsAddedLikeADxf)
{
    fs::create_directories(files);
    fs::copy_file(kDwgSample, files / "底层平面.dwg");
    picker.Add({files / "底层平面.dwg"});
    Start();

    AddThroughDialog();

    EXPECT_TRUE(m_messages.Shown().empty()) << platform::ToUtf8(m_messages.Texts().front());
    EXPECT_EQ(Labels(Find({"A"})), (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表", "一层", "底层平面"}));
    const auto stored = StoredDrawings();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1]->strFileName, "YZN5");
    // The expected values come from reading the same sample directly, with hatches left out as the
    // dialog's ticked box does by default.
    const auto direct = ReadDirectly(kDwgSample);
    EXPECT_DOUBLE_EQ(stored[1]->dbMaxX, direct->Dissect().dbMaxX);
    EXPECT_DOUBLE_EQ(stored[1]->dbMinY, direct->Dissect().dbMinY);
    const auto back = ReadBack("YZN5");
    // A floor for the count, so that the comparison below can't be met by two drawings that read
    // as nearly empty.
    EXPECT_GT(EntityCount(*back), 40u);
    EXPECT_EQ(EntityCount(*back), direct->Dissect().m_arrEntities.size());
    EXPECT_EQ(back->pCadManage->Dissect().m_mapLayers.size(), direct->Dissect().m_mapLayers.size());
    EXPECT_EQ(Names(folderA), (std::set<std::string>{"YZN1", "YZN5"})) << "no converted file is left";
}

// Works the dialog alone, with a project in memory that has one drawing, 一层. Rows 1 and 4 of the
// chosen files clash with that name, so a case that should get past the project check has to
// rename both.
TEST_F(AddDrawingsTest, TheDialogRefusesNamesThatAreEmptyInTheProjectOrRepeatedAndDeletesTickedRows)
{
    Project project;
    auto existing = std::make_unique<Drawing>();
    existing->strName = "一层";
    project.AddDrawing(std::move(existing));

    struct Case {
        const char* what;
        std::function<void(CGridCtrl&)> edit;
        const char* message;  // nullptr: accepted
    };
    // The cases also fix the order of the checks, since one refusal shows one message. In the
    // cases with empty names and with slashes, rows 1 and 4 still clash with the project, yet the
    // message is about the other fault, so those checks come first. ".." in row 3 has neither
    // slash nor backslash and isn't among the rows listed.
    const Case cases[] = {
        {"project names", [](CGridCtrl&) {}, "序号为：1、4名称项与工程中图纸名称相同请修改！"},
        {"empty names",
         [](CGridCtrl& list) {
             list.SetItemText(2, 2, "");
             list.SetItemText(3, 2, "  ");
         },
         "序号为：2、3图纸名称为空，请填写！"},
        {"names no drawing may have",
         [](CGridCtrl& list) {
             list.SetItemText(2, 2, "a/b");
             list.SetItemText(3, 2, "..");
             list.SetItemText(5, 2, "c\\d");
         },
         "序号为：2、5图纸名称中不能包含“/”或“\\”！"},
        {"repeated names",
         [](CGridCtrl& list) {
             // Row 1 becomes 二层, the name row 2 already has. The message gives row 2, the later of
             // the pair, not both.
             list.SetItemText(1, 2, U("二层"));
             list.SetItemText(4, 2, U("五层"));
         },
         "序号为：2名称项与列表中其他图纸名称相同请修改！"},
        {"fine",
         [](CGridCtrl& list) {
             list.SetItemText(1, 2, U("首层"));
             list.SetItemText(4, 2, U("五层"));
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The paths needn't exist: the dialog takes names from them and hands the paths on, and
        // nothing is read here.
        picker.Add({"/d/一层.dxf", "/d/二层.dxf", "/d/三层.dwg", "/d/一层.jpg", "/d/四层.bmp"});
        m_messages.Clear();
        CDialogAddDraw dialog(nullptr, &project);
        // Tells a dialog that OK closed from one that the fallback below had to cancel. The answer
        // of ShowModal alone wouldn't show that OK had been refused.
        bool closed = false;
        wxTheApp->CallAfter([&] {
            Press(dialog, CDialogAddDraw::IDC_CHOOSE_DRAWINGS);
            c.edit(dialog.m_list);
            Press(dialog, wxID_OK);
            closed = !dialog.IsModal();
            if (dialog.IsModal())
                dialog.EndModal(wxID_CANCEL);
        });
        const int answer = dialog.ShowModal();
        if (c.message) {
            EXPECT_FALSE(closed);
            EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U(c.message)}));
            // The result is filled only by an accepted OK, so after a refusal there is nothing for
            // a caller to add.
            EXPECT_TRUE(dialog.m_mapAddDrawings.empty());
            continue;
        }
        EXPECT_EQ(answer, wxID_OK);
        EXPECT_TRUE(m_messages.Shown().empty());
        ASSERT_EQ(dialog.m_mapAddDrawings.size(), 5u);
        // The result counts from 0 and the grid rows from 1 below the heading: row 1 is entry 0,
        // and row 3 with 三层 is entry 2.
        EXPECT_EQ(dialog.m_mapAddDrawings[0].strName, "首层");
        EXPECT_EQ(dialog.m_mapAddDrawings[2].strName, "三层");
        EXPECT_EQ(dialog.m_mapAddDrawings[2].path, fs::path("/d/三层.dwg"));
        EXPECT_EQ(dialog.m_bSkipHatch, 1);
    }

    // Ticked rows go, the rest are numbered again; the hatch box is read on OK.
    picker.Add({"/d/a.dxf", "/d/b.dxf", "/d/c.dxf"});
    CDialogAddDraw dialog(nullptr, &project);
    wxTheApp->CallAfter([&] {
        Press(dialog, CDialogAddDraw::IDC_CHOOSE_DRAWINGS);
        // Column 0 holds the tick cells, which the cast relies on. Ticking a and b leaves c, which
        // moves up from row 3 to row 1 and is numbered "1"; heading and c make two rows.
        static_cast<CGridCellCheck*>(dialog.m_list.GetCell(1, 0))->SetCheck(1);
        static_cast<CGridCellCheck*>(dialog.m_list.GetCell(2, 0))->SetCheck(1);
        Press(dialog, CDialogAddDraw::IDC_DELETE_SELECTED);
        testsupport::FindControl<wxCheckBox>(&dialog, CDialogAddDraw::IDC_SKIP_HATCH)->SetValue(false);
        Press(dialog, wxID_OK);
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    ASSERT_EQ(dialog.m_list.GetRowCount(), 2);
    EXPECT_EQ(dialog.m_list.GetItemText(1, 1), "1");
    ASSERT_EQ(dialog.m_mapAddDrawings.size(), 1u);
    EXPECT_EQ(dialog.m_mapAddDrawings[0].strName, "c");
    EXPECT_EQ(dialog.m_bSkipHatch, 0);
}

// A batch with damaged files among good ones: the good ones go in, before
// and after the damaged ones, and one message names each refused file with
// the reader's reason for it.
TEST_F(AddDrawingsTest, UnreadableFilesAreLeftOutOfTheBatchAndEachIsNamedWithItsReason)
{
    WriteDxf(files / "好.dxf", 2);
    // Holds NUL bytes, so it can't be passed as a plain C string, which would end after "AC1027".
    // The explicit length, sizeof minus the closing NUL, keeps 18 bytes.
    static constexpr char kDwgHead[] = "AC1027\0\0\0\x01\x02garbage";
    WriteText(files / "旧图.dwg", std::string(kDwgHead, sizeof kDwgHead - 1));
    WriteText(files / "坏.dxf", "");
    WriteDxf(files / "后.dxf", 3);
    picker.Add({files / "好.dxf", files / "旧图.dwg", files / "坏.dxf", files / "后.dxf"});
    Start();

    // Goes through the manager's toolbar command, with no extra steps in the dialog.
    AddThroughDialog({}, true);

    ASSERT_EQ(m_messages.Shown().size(), 1u);
    const std::string message = platform::ToUtf8(m_messages.Texts().front());
    EXPECT_NE(message.find("已添加2张图纸"), std::string::npos) << message;
    // Each refused file on its own line with its name, its path and its reason.
    const auto lineOf = [&](const std::string& name) {
        // Cuts out the part from this drawing's name up to the next one. For the last name the
        // second find gives npos, and substr shortens the resulting huge length to the end of the
        // message. A name that isn't mentioned gives an empty string.
        const auto at = message.find("图纸“" + name + "”");
        return at == std::string::npos ? std::string() : message.substr(at, message.find("图纸“", at + 1) - at);
    };
    const std::string dwg = lineOf("旧图"), empty = lineOf("坏");
    EXPECT_NE(dwg.find(platform::PathUtf8(files / "旧图.dwg")), std::string::npos) << message;
    EXPECT_NE(dwg.find("无法读取"), std::string::npos) << message;
    EXPECT_NE(dwg.find("DWG图纸已损坏"), std::string::npos) << "the reader's reason: " << message;
    EXPECT_NE(empty.find("无法读取"), std::string::npos) << message;
    // Sizes are in UTF-8 bytes. After the path come the closing bracket with 3 bytes and 无法读取 with
    // 12, 15 together, so more than 20 means that further text follows.
    EXPECT_GT(empty.size(), std::string("图纸“坏”（").size() + platform::PathUtf8(files / "坏.dxf").size() + 20)
        << "a reason follows: " << message;
    EXPECT_EQ(lineOf("后"), "") << "the file after the damaged ones is added: " << message;

    EXPECT_EQ(Labels(Find({"A"})), (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表", "一层", "好", "后"}));
    const auto stored = StoredDrawings();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2]->strName, "后");
    // Refused files use up no number: 好 gets YZN5 and 后 gets YZN6 although two files between them
    // failed, which leaves the counter at 7.
    EXPECT_EQ(stored[2]->strFileName, "YZN6");
    EXPECT_EQ(StoredCounter(), 7);
    ASSERT_EQ(A().listDrawing.size(), 3u);
    EXPECT_EQ(EntityCount(*ReadBack("YZN6")), EntityCount(*A().listDrawing[2]));
    EXPECT_EQ(Names(folderA), (std::set<std::string>{"YZN1", "YZN5", "YZN6"})) << "nothing of the refused files";
}

// Files that read as a drawing of no entity: a block left without its end
// (every entity after it went into the block), NUL bytes where a crash left
// them, a blank drawing. Each is named with its reason; none leaves a drawing.
TEST_F(AddDrawingsTest, FilesThatGiveNoEntityAreRefusedByName)
{
    const std::string head = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n";
    const std::string line = "0\nLINE\n8\n墙\n10\n0\n20\n0\n30\n0\n11\n100\n21\n0\n31\n0\n";
    const std::string entities = "0\nSECTION\n2\nENTITIES\n" + line + line + "0\nENDSEC\n0\nEOF\n";
    // The block section closes without an ENDBLK, so the reader finds the block 灯具 still open when
    // the entities begin.
    const std::string block = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\n灯具\n70\n0\n10\n0\n20\n0\n30\n0\n3\n灯具\n" +
                              line + "0\nENDSEC\n";
    // The entities' bytes zeroed up to their section's end, the line ends kept.
    std::string zeroed = head + entities;
    // The first "0\nLINE" lies in the entity section, because the header has none. Bytes from
    // there to the section's end become NUL except line ends, so the file keeps its number of
    // lines and its closing groups.
    const size_t from = zeroed.find("0\nLINE"), to = zeroed.find("0\nENDSEC", from);
    std::replace_if(zeroed.begin() + static_cast<std::ptrdiff_t>(from), zeroed.begin() + static_cast<std::ptrdiff_t>(to),
                    [](char c) { return c != '\n'; }, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // Both empty cases expect the same reason, whereas the open block has to be named, since its
    // file does contain lines.
    const Case cases[] = {
        {"没有结束的图块", head + block + entities, "图块“灯具”的定义没有结束标记"},
        {"空字节", zeroed, "没有可以读取的图元"},
        {"空白", head + "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n", "没有可以读取的图元"},
    };
    std::vector<fs::path> chosen;
    for (const Case& c : cases) {
        WriteText(files / (std::string(c.name) + ".dxf"), c.bytes);
        chosen.push_back(files / (std::string(c.name) + ".dxf"));
    }
    WriteDxf(files / "好.dxf", 2);
    chosen.push_back(files / "好.dxf");
    picker.Add(chosen);
    Start();

    AddThroughDialog({}, true);

    ASSERT_EQ(m_messages.Shown().size(), 1u);
    const std::string message = platform::ToUtf8(m_messages.Texts().front());
    // The count covers drawings that went in, so with three refusals out of four files it says
    // one.
    EXPECT_NE(message.find("已添加1张图纸"), std::string::npos) << message;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto at = message.find("图纸“" + std::string(c.name) + "”");
        ASSERT_NE(at, std::string::npos) << message;
        const std::string part = message.substr(at, message.find("图纸“", at + 1) - at);
        EXPECT_NE(part.find(platform::PathUtf8(files / (std::string(c.name) + ".dxf"))), std::string::npos) << message;
        EXPECT_NE(part.find(c.reason), std::string::npos) << message;
    }
    EXPECT_EQ(Labels(Find({"A"})),
              (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表", "一层", "好"}));
    EXPECT_EQ(StoredDrawings().size(), 2u);
    EXPECT_EQ(Names(folderA), (std::set<std::string>{"YZN1", "YZN5"})) << "nothing of the refused files";
}

// A header setting a program wrote as "1.#QNAN" costs the drawing nothing:
// it is added whole and the message names the setting. A drawing whose
// every entity lies out of range is refused saying so, not as a blank one.
TEST_F(AddDrawingsTest, ABadHeaderSettingIsNamedAndADrawingAllOutOfRangeIsToldSo)
{
    // Starts by closing the header section, so that a bad setting can be put between `head` and
    // this text and still lie inside the header.
    const std::string entities = "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    const std::string head = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n";
    const std::string tail = "0\nENDSEC\n0\nEOF\n";
    // Two lines from the origin, to (6000, 0) and to (0, 4000), so the extents are 6000 by 4000
    // and the entity count is 2.
    const std::string walls = "0\nLINE\n8\n墙\n10\n0\n20\n0\n11\n6000\n21\n0\n"
                              "0\nLINE\n8\n墙\n10\n0\n20\n0\n11\n0\n21\n4000\n";
    WriteText(files / "头.dxf", head + "9\n$EXTMIN\n10\n1.#QNAN\n20\n1.#QNAN\n30\n0\n" + entities + walls + tail);
    // A line ending at x = 1e12 and a circle centred at x = -3e15: one far point is enough to put
    // each out of range, so both entities are counted in the reason.
    WriteText(files / "全远.dxf", head + entities + "0\nLINE\n8\n墙\n10\n0\n20\n0\n11\n1e12\n21\n0\n" +
                                       "0\nCIRCLE\n8\n墙\n10\n-3e15\n20\n0\n40\n150\n" + tail);
    picker.Add({files / "头.dxf", files / "全远.dxf"});
    Start();

    AddThroughDialog({}, true);

    ASSERT_EQ(m_messages.Shown().size(), 1u);
    const std::string message = platform::ToUtf8(m_messages.Texts().front());
    EXPECT_NE(message.find("图纸“头”中的设置$EXTMIN的值不是有效的数字，已忽略。"), std::string::npos) << message;
    EXPECT_NE(message.find("已添加1张图纸"), std::string::npos) << message;
    const size_t refused = message.find("图纸“全远”（" + platform::PathUtf8(files / "全远.dxf") + "）无法读取");
    ASSERT_NE(refused, std::string::npos) << message;
    // Searched from `refused` on, so the reason has to stand with 全远 and not in the part about 头.
    EXPECT_NE(message.find("图纸中全部2个图元的坐标都超出了可以处理的范围", refused), std::string::npos) << message;
    EXPECT_EQ(message.find("空白图纸"), std::string::npos) << message;

    const auto stored = StoredDrawings();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1]->strName, "头");
    // The extents come from the two lines; the header's unusable $EXTMIN has no effect on them.
    EXPECT_DOUBLE_EQ(stored[1]->dbMaxX, 6000);
    EXPECT_DOUBLE_EQ(stored[1]->dbMaxY, 4000);
    EXPECT_EQ(EntityCount(*ReadBack(stored[1]->strFileName)), 2u);
}

// A drawing whose tables hold 50,000 bad values (a layer colour "7 x"
// each) beside a header setting written bad twice is added whole; its
// message names each setting once and stops after five, where it listed
// every one in a message of half a million characters that took 12 s to
// show.
TEST_F(AddDrawingsTest, ManyBadSettingsAreNamedOnceAndOnlyTheFirstFew)
{
    std::string layers;
    constexpr int kLayers = 50'000;
    for (int i = 0; i < kLayers; ++i)
        layers += "0\nLAYER\n2\nL" + std::to_string(i) + "\n70\n0\n62\n7 x\n6\nCONTINUOUS\n";
    // $DIMTXT appears twice in the header, so it tests that a repeated setting is reported once.
    // The two lines lie on L7, one of the layers with a bad colour, and must still be read.
    WriteText(files / "多.dxf", "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DIMTXT\n40\n1.#QNAN\n"
                                "9\n$DIMTXT\n40\n1.#QNAN\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nVPORT\n70\n1\n"
                                "0\nVPORT\n2\n*ACTIVE\n70\n0\n40\n1.#QNAN\n0\nENDTAB\n0\nTABLE\n2\nLAYER\n70\n1\n" +
                                    layers +
                                    "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                                    "0\nLINE\n8\nL7\n10\n0\n20\n0\n11\n6000\n21\n0\n"
                                    "0\nLINE\n8\nL7\n10\n0\n20\n0\n11\n0\n21\n4000\n0\nENDSEC\n0\nEOF\n");
    picker.Add({files / "多.dxf"});
    Start();

    AddThroughDialog({}, true);

    ASSERT_EQ(m_messages.Shown().size(), 1u);
    const std::string message = platform::ToUtf8(m_messages.Texts().front());
    // Compared whole, so nothing else may be in the message. The total is 50,000 layers, the
    // viewport and $DIMTXT counted once, 50,002; the five names shown are $DIMTXT, the viewport
    // and the first three layers.
    EXPECT_EQ(message, "图纸“多”中的设置$DIMTXT、VPORT“*ACTIVE”、LAYER“L0”、LAYER“L1”、LAYER“L2”等" +
                           std::to_string(kLayers + 2) + "项设置的值不是有效的数字，已忽略。");
    const auto stored = StoredDrawings();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(EntityCount(*ReadBack(stored[1]->strFileName)), 2u);
    EXPECT_DOUBLE_EQ(stored[1]->dbMaxX, 6000);
}

// A vertex at 1e308 would give the drawing extents of 1e308 (it opens all
// black); a vertex written "12x.5abc" would be stored as 12. The first
// drawing is added without the far polyline, with the extents of the rest;
// the second is refused naming the line; one message says both.
TEST_F(AddDrawingsTest, AFarEntityIsLeftOutAndAJunkNumberRefusesItsFileInOneMessage)
{
    const std::string head = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    const std::string tail = "0\nENDSEC\n0\nEOF\n";
    const std::string walls = "0\nLINE\n8\n墙\n10\n0\n20\n0\n11\n6000\n21\n0\n"
                              "0\nLINE\n8\n墙\n10\n0\n20\n0\n11\n0\n21\n4000\n";
    // Takes x as text, so a test can write a value that no double would print. The vertices are
    // (100, 100) and (x, 200).
    const auto polyline = [](const char* x) {
        return std::string("0\nLWPOLYLINE\n8\n墙\n90\n2\n70\n0\n10\n100\n20\n100\n10\n") + x + "\n20\n200\n";
    };
    WriteText(files / "远.dxf", head + walls + polyline("1e308") + tail);
    WriteText(files / "坏.dxf", head + walls + polyline("12x.5abc") + tail);
    WriteDxf(files / "好.dxf", 2);
    picker.Add({files / "远.dxf", files / "坏.dxf", files / "好.dxf"});
    Start();

    AddThroughDialog({}, true);

    ASSERT_EQ(m_messages.Shown().size(), 1u);
    const std::string message = platform::ToUtf8(m_messages.Texts().front());
    EXPECT_NE(message.find("图纸“远”中有1个图元的坐标超出了可以处理的范围，没有读取。"), std::string::npos) << message;
    EXPECT_NE(message.find("已添加2张图纸"), std::string::npos) << message;
    const size_t refused = message.find("图纸“坏”（" + platform::PathUtf8(files / "坏.dxf") + "）无法读取");
    ASSERT_NE(refused, std::string::npos) << message;
    // Line 52 of the file holds the damaged number.
    EXPECT_NE(message.find("DXF图纸已损坏：第52行的数值“12x.5abc”不是有效的数字", refused), std::string::npos) << message;
    // The refused file's path is given once, with its name.
    const std::string path = platform::PathUtf8(files / "坏.dxf");
    // Searches again from just after the first match; npos shows that the path isn't repeated in
    // the reader's reason.
    EXPECT_EQ(message.find(path, message.find(path) + 1), std::string::npos) << message;
    EXPECT_EQ(message.find("好"), std::string::npos) << "nothing to say of the whole drawing: " << message;

    EXPECT_EQ(Labels(Find({"A"})),
              (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表", "一层", "远", "好"}));
    const auto stored = StoredDrawings();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1]->strName, "远");
    EXPECT_DOUBLE_EQ(stored[1]->dbMinX, 0);
    EXPECT_DOUBLE_EQ(stored[1]->dbMinY, 0);
    EXPECT_DOUBLE_EQ(stored[1]->dbMaxX, 6000);
    EXPECT_DOUBLE_EQ(stored[1]->dbMaxY, 4000);
    // The two walls. The far polyline is left out whole, including its vertex at (100, 100).
    EXPECT_EQ(EntityCount(*ReadBack(stored[1]->strFileName)), 2u);
    EXPECT_EQ(Names(folderA), (std::set<std::string>{"YZN1", "YZN5", "YZN6"})) << "nothing of the refused file";
}

// Makes the second of two adds fail at the last step, storing the row, when its files are already
// written. The first drawing must stay complete and the second must leave no file, row, number or
// tree node.
TEST_F(AddDrawingsTest, AFailureAfterTheFilesWereWrittenRemovesThemAndRollsTheRowBack)
{
    WriteDxf(files / "好.dxf", 2);
    WritePicture(files / "拒.bmp", wxBITMAP_TYPE_BMP);
    picker.Add({files / "好.dxf", files / "拒.bmp"});
    Start();
    Select(Find({"A"}));
    // A TEMP trigger exists on this connection alone, so it works because the add stores its row
    // through the same one, and it leaves nothing in the project's database. The WHEN part lets 好
    // through and refuses 拒.
    A().Db().Execute(
        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON Drawing WHEN NEW.strName = '拒' "
        "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");

    AddThroughDialog();

    ASSERT_EQ(m_messages.Shown().size(), 1u);
    const std::string message = platform::ToUtf8(m_messages.Texts().front());
    EXPECT_NE(message.find("拒"), std::string::npos) << message;
    EXPECT_NE(message.find("injected failure"), std::string::npos) << message;
    EXPECT_EQ(Names(folderA), (std::set<std::string>{"YZN1", "YZN5"}))
        << "neither the entity file nor the picture copy of the refused drawing stays";
    EXPECT_EQ(StoredDrawings().size(), 2u);
    // 好 took YZN5 and moved the counter to 6. Storing 拒 would have made it 7, but that change is
    // undone together with the row.
    EXPECT_EQ(StoredCounter(), 6) << "the counter is stored with the row, or not at all";
    EXPECT_EQ(A().iFileCount, 6);
    EXPECT_EQ(Labels(Find({"A"})), (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表", "一层", "好"}));
}

// A picture added without a scale measures in pixels: its window reminds
// the user to set 比例 first, each time it opens until the scale is set; a
// CAD drawing's window says nothing.
TEST_F(AddDrawingsTest, APictureWithoutAScaleRemindsTheUserToSetItWhenItsWindowOpens)
{
    WritePicture(files / "照片.jpg", wxBITMAP_TYPE_JPEG);
    WriteDxf(files / "平面.dxf", 2);
    picker.Add({files / "照片.jpg", files / "平面.dxf"});
    Start();
    AddThroughDialog();
    ASSERT_TRUE(m_messages.Shown().empty()) << platform::ToUtf8(m_messages.Texts().front());

    // Clears old messages, opens the drawing and returns what was shown. The wait ends with the
    // first message; a drawing that opens quietly takes the full 2 seconds.
    const auto open = [&](const std::string& name) {
        m_messages.Clear();
        DoubleClick(Find({"A", name}));
        testsupport::RunEventLoopUntil([&] { return !m_messages.Shown().empty(); }, 2s);
        std::vector<std::string> texts;
        for (const wxString& text : m_messages.Texts())
            texts.push_back(platform::ToUtf8(text));
        return texts;
    };
    const std::vector<std::string> picture = open("照片");
    ASSERT_EQ(picture.size(), 1u);
    EXPECT_NE(picture[0].find("还没有设置比例"), std::string::npos) << picture[0];
    EXPECT_NE(picture[0].find("“设置比例”"), std::string::npos) << picture[0];
    EXPECT_TRUE(open("平面").empty());

    // With both scales set, the picture opens quietly.
    Drawing& photo = *A().listDrawing[1];
    ASSERT_EQ(photo.strName, "照片");
    // The window has to be closed so that the next double click opens a new one, where the
    // reminder would appear. GetDocumentsVector() returns a copy, so closing a document inside the
    // loop doesn't disturb it.
    for (wxDocument* document : wxGetApp().GetDocManager()->GetDocumentsVector()) {
        if (auto* doc = dynamic_cast<CVeltranoDoc*>(document); doc && doc->m_pDrawing == &photo) {
            ASSERT_TRUE(doc->GetDocumentManager()->CloseDocument(doc, false));
        }
    }
    // Changed in memory only, on the object the tree node points to; nothing is written to the
    // database.
    photo.strBilichi = "1:50";
    photo.strBilichiZ = "1:50";
    EXPECT_TRUE(open("照片").empty());
}

// A layout add takes one file, opens no dialog to name it, and keeps the extension in the
// drawing's name. Picking the same file twice shows how the second name is made different.
TEST_F(AddDrawingsTest, ALayoutDrawingIsNamedAfterItsFileAndMadeUnique)
{
    WriteDxf(files / "x.dxf", 2, 100, true);
    WriteDxf(files / "模型.dxf", 2);
    picker.Add({files / "x.dxf"});
    picker.Add({files / "x.dxf"});
    picker.Add({files / "模型.dxf"});
    Start();
    for (int i = 0; i < 2; ++i) {
        Select(Find({"A"}));
        ASSERT_TRUE(Pane()->RunCommandHandler(CManageTreeWnd::ID_ADD_LAYOUT_DRAWING));
    }
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(picker.filters, (std::vector<std::string>{"图纸文件|*.dwg;*.dxf", "图纸文件|*.dwg;*.dxf"}));
    EXPECT_EQ(picker.multiples, (std::vector<bool>{false, false}));
    EXPECT_EQ(Labels(Find({"A"})),
              (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表", "一层", "x.dxf", "x.dxf 新"}));
    EXPECT_EQ(StoredDrawings().size(), 3u);
    // Two adds from 5 give YZN5 and YZN6 and leave 7.
    EXPECT_EQ(StoredCounter(), 7);
    // The two paper-space lines; the file's text is in model space and doesn't come along.
    EXPECT_EQ(EntityCount(*ReadBack("YZN5")), 2u) << "the layout's entities";
    // A file without layouts is refused with the reader's reason; a
    // cancelled pick changes nothing.
    for (int i = 0; i < 2; ++i) {
        // The first round gets 模型.dxf, which has nothing in paper space. The second finds the
        // queue empty and counts as a cancelled pick, so one message in total is right for both
        // rounds.
        Select(Find({"A"}));
        Pane()->RunCommandHandler(CManageTreeWnd::ID_ADD_LAYOUT_DRAWING);
    }
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_NE(platform::ToUtf8(m_messages.Texts().front()).find("模型.dxf"), std::string::npos);
    EXPECT_EQ(StoredDrawings().size(), 3u);
    EXPECT_EQ(Names(folderA), (std::set<std::string>{"YZN1", "YZN5", "YZN6"}));
}

// A large drawing keeps the worker reading for seconds: all that while the
// screen shows the progress strip painted, with the worker's caption and the
// bar, and its picture moves.
TEST_F(AddDrawingsTest, WhileALargeDrawingIsReadTheScreenShowsTheCaptionAndTheBar)
{
    // 12u << 20 is 12,582,912 bytes. The size matters: reading must outlast four progress ticks,
    // or the second picture is never taken.
    WriteLargeDxf(files / "大图.dxf", 12u << 20);
    picker.Add({files / "大图.dxf"});
    Start();

    using Clock = std::chrono::steady_clock;
    const auto tick = std::chrono::milliseconds(CDialogJindu::kIntervalMs);
    std::vector<wxImage> pictures;
    std::optional<Clock::time_point> opened;
    wxColour background, bar, text;
    wxTimer camera;
    // The timer fires in the event loop that runs while the command waits for its worker, which is
    // why it can look at the progress dialog from outside. It returns at once before the dialog is
    // open and after two pictures.
    camera.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CDialogJindu* dialog = OpenJinduDialog();
        if (!dialog || pictures.size() == 2)
            return;
        if (!opened)
            opened = Clock::now();
        // Two ticks after the strip opened, and two ticks later again.
        if (Clock::now() - *opened < static_cast<int>(2 * (pictures.size() + 1)) * tick)
            return;
        pictures.push_back(testsupport::ScreenPicture(dialog->GetScreenRect()));
        const auto* strip = testsupport::FindControl<CTextProgressCtrl>(dialog, CDialogJindu::IDC_PROGRESS);
        // The colours are taken from the control itself, so the pixel counts below follow a change
        // of its colours.
        background = strip->GetBkColour();
        bar = strip->GetBarColour();
        text = strip->GetTextColour();
    });
    camera.Start(20);
    AddThroughDialog();
    camera.Stop();

    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_NE(A().FindDrawing("大图"), nullptr);
    // Stops here if reading ended too soon; the code below indexes both pictures.
    ASSERT_EQ(pictures.size(), 2u) << "the add outlasts the pictures";
    const wxImage& first = pictures[0];
    ASSERT_TRUE(first.IsOk()) << "the display can be read";
    const int area = first.GetWidth() * first.GetHeight();
    EXPECT_GT(testsupport::CountColour(first, background), area / 3) << "the strip is painted";
    EXPECT_GT(testsupport::CountColour(first, bar), area / 200) << "the bar is there";
    // The caption must show some pixels of its colour but cover less than a fifth of the strip.
    // The upper bound catches a strip filled with the text colour, which the lower one alone would
    // accept.
    const int textPixels = testsupport::CountColour(first, text, 96);
    EXPECT_GT(textPixels, 20) << "the caption is there";
    EXPECT_LT(textPixels, area / 5) << "not a strip of one colour";
    const wxImage& second = pictures[1];
    // The sizes are compared first because the byte comparison reads 3 bytes per pixel for the
    // first picture's area and would run past a smaller second one.
    EXPECT_FALSE(second.GetSize() == first.GetSize() &&
                 std::equal(first.GetData(), first.GetData() + 3 * area, second.GetData()))
        << "the picture moves";
}


// Adds a drawing with a scale, a measurement element and an open window to the fixture, so the
// tests can tell what a replacement changes from what it must keep. Call SetUpDrawing() first,
// unless the test works on 一层.
class ReplaceDrawingTest : public AddDrawingsTest {
protected:
    // Adds 平面图 (three lines, YZN5) with a measurement element, and opens
    // its drawing window.
    void SetUpDrawing()
    {
        WriteDxf(files / "平面图.dxf", 3);
        picker.Add({files / "平面图.dxf"});
        Start();
        AddThroughDialog();
        ASSERT_TRUE(m_messages.Shown().empty());
        Drawing& drawing = *A().FindDrawing("平面图");
        // Values that an added drawing doesn't have by itself. Stored before the replacement, they
        // show whether the update of the row keeps the columns it isn't about.
        drawing.strBilichi = "1:100";
        drawing.iCLJNum = 9;
        ManageFile store;
        store.Access_UpdataDraw(A().Db(), drawing);
        CCeliangLine line;
        line.iNum = 3;
        line.strX = "12.5";
        store.Access_AddCL(A().Db(), line, "平面图");
        // The entity file before any replacement, used as the reference by the tests that expect
        // it changed, kept or restored.
        oldEntity = ReadBytes(fs::path(folderA) / "YZN5");
        DoubleClick(Find({"A", "平面图"}));
        Settle();
        ASSERT_EQ(DrawingWindows(drawing), 1);
        // Selected again after the window opened, since the replace command works on the pane's
        // current drawing, which the next line checks.
        Select(Find({"A", "平面图"}));
        ASSERT_EQ(Pane()->m_pCurDrawing, &drawing);
    }

    // Compares document pointers, not names, so a window counts only if it shows this very object.
    // Child windows of other kinds and other documents are passed over.
    int DrawingWindows(const Drawing& drawing)
    {
        int count = 0;
        for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
            if (auto* frame = dynamic_cast<CChildFrame*>(child))
                if (auto* doc = dynamic_cast<CVeltranoDoc*>(frame->GetDocument()); doc && doc->m_pDrawing == &drawing)
                    ++count;
        return count;
    }

    std::string oldEntity;
};

// Replaces a drawing three times: by a DXF, by a picture and by the DXF again. The object, name,
// file name, scale and elements must survive, while entity file and extents change.
TEST_F(ReplaceDrawingTest, ReplacingClosesTheWindowAndChangesOnlyTheFilesAndTheExtents)
{
    SetUpDrawing();
    Drawing& drawing = *A().FindDrawing("平面图");
    WriteDxf(files / "新平面图.dxf", 7, 400);
    picker.Add({files / "新平面图.dxf"});

    ASSERT_TRUE(Pane()->RunCommandHandler(CManageTreeWnd::ID_REPLACE_DRAWING));

    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(picker.filters.back(), "图纸文件|*.dwg;*.dxf;*.jpg;*.bmp");
    EXPECT_EQ(DrawingWindows(drawing), 0);
    // The same object as before, so pointers to it, such as the tree node's, stay valid after a
    // replacement.
    EXPECT_EQ(A().FindDrawing("平面图"), &drawing);
    EXPECT_EQ(drawing.pCadManage, nullptr) << "read again from its new file when next opened";
    EXPECT_EQ(EntityCount(*ReadBack("YZN5")), 8u);
    EXPECT_NE(ReadBytes(fs::path(folderA) / "YZN5"), oldEntity);
    const auto stored = ManageFile().Access_ReadDraws(A().Db());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1]->strName, "平面图");
    EXPECT_EQ(stored[1]->strFileName, "YZN5");
    EXPECT_EQ(stored[1]->strBilichi, "1:100");
    EXPECT_EQ(stored[1]->iCLJNum, 9);
    EXPECT_DOUBLE_EQ(stored[1]->dbMaxY, 400);
    EXPECT_DOUBLE_EQ(drawing.dbMaxY, 400);
    EXPECT_EQ(ManageFile().Access_ReadCL(A().Db(), "平面图").size(), 1u) << "measurement elements stay";
    // Still 6, because the replacement goes under the existing name YZN5 and takes no new number.
    EXPECT_EQ(StoredCounter(), 6);
    EXPECT_EQ(Names(folderA), (std::set<std::string>{"YZN1", "YZN5"}));

    // A picture in its place: the picture copy comes under the drawing's
    // file name; a later drawing file takes the copy away again.
    WritePicture(files / "底图.bmp", wxBITMAP_TYPE_BMP);
    picker.Add({files / "底图.bmp"});
    Select(Find({"A", "平面图"}));
    ASSERT_TRUE(Pane()->RunCommandHandler(CManageTreeWnd::ID_REPLACE_DRAWING));
    EXPECT_TRUE(m_messages.Shown().empty());
    // The BMP is copied byte for byte under the .jpg name; the ending marks the picture copy and
    // doesn't tell its format.
    EXPECT_EQ(ReadBytes(fs::path(folderA) / "YZN5.jpg"), ReadBytes(files / "底图.bmp"));
    picker.Add({files / "新平面图.dxf"});
    Select(Find({"A", "平面图"}));
    ASSERT_TRUE(Pane()->RunCommandHandler(CManageTreeWnd::ID_REPLACE_DRAWING));
    EXPECT_EQ(Names(folderA), (std::set<std::string>{"YZN1", "YZN5"}));
}

// A damaged entity file: opening the drawing asks whether to read it again
// from a drawing file. 否 (closing the box alike) leaves an empty window and
// the file as it was; 是 reads the file picked into the entity file, as
// replacing does, and the window shows it.
TEST_F(ReplaceDrawingTest, ADamagedEntityFileIsOfferedToBeReadAgainFromADrawingFile)
{
    Start();
    Drawing& drawing = *A().FindDrawing("一层");
    const fs::path entityFile = fs::path(folderA) / "YZN1";
    const std::string damaged = ReadBytes(entityFile);
    DoubleClick(Find({"A", "一层"}));
    Settle();
    // No answer has been set for the question, and it is taken as 否: the checks below find that no
    // file was asked for and nothing changed.
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_TRUE(m_messages.Texts()[0].StartsWith(wxString::FromUTF8("图纸“一层”无法打开。"))) << m_messages.Texts()[0];
    EXPECT_NE(m_messages.Texts()[0].Find(wxString::FromUTF8("重新导入")), wxNOT_FOUND);
    EXPECT_TRUE(picker.filters.empty());
    EXPECT_EQ(drawing.pCadManage, nullptr);
    EXPECT_EQ(ReadBytes(entityFile), damaged);
    for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
        if (auto* frame = dynamic_cast<CChildFrame*>(child))
            frame->Close(true);
    // A closed window is destroyed later from the event loop, so the loop has to run before
    // windows are counted.
    Settle();
    ASSERT_EQ(DrawingWindows(drawing), 0);

    m_messages.Clear();
    m_messages.Answer(platform::MessageAnswer::Yes);
    WriteDxf(files / "一层.dxf", 3);
    picker.Add({files / "一层.dxf"});
    DoubleClick(Find({"A", "一层"}));
    Settle();
    EXPECT_EQ(m_messages.Shown().size(), 1u) << "the question only";
    EXPECT_EQ(picker.filters.size(), 1u);
    EXPECT_EQ(DrawingWindows(drawing), 1);
    ASSERT_NE(drawing.pCadManage, nullptr);
    EXPECT_EQ(EntityCount(drawing), 4u);
    EXPECT_EQ(EntityCount(*ReadBack("YZN1")), 4u);
    EXPECT_EQ(A().FindDrawing("一层"), &drawing);
    EXPECT_EQ(drawing.strFileName, "YZN1");
}

// A backup made before a replacement gives the drawing back as it was: its
// entity file with the old entities, its extents and its elements.
TEST_F(ReplaceDrawingTest, RestoringABackupFromBeforeAReplacementBringsTheOldDrawingBack)
{
    SetUpDrawing();
    const size_t oldCount = EntityCount(*ReadBack("YZN5"));
    ASSERT_GT(oldCount, 0u);
    const std::string backup = WriteDatabaseBackup(fs::path(folderA));
    WriteDxf(files / "新平面图.dxf", 7, 400);
    picker.Add({files / "新平面图.dxf"});
    ASSERT_TRUE(Pane()->RunCommandHandler(CManageTreeWnd::ID_REPLACE_DRAWING));
    // Without a changed entity file the restore below would have nothing to undo and its checks
    // would pass for no reason.
    ASSERT_NE(ReadBytes(fs::path(folderA) / "YZN5"), oldEntity);

    m_messages.Clear();
    m_messages.Answer(platform::MessageAnswer::Yes);
    // The dialog is given its project and tree pane by hand, as no command opens it here. The
    // function for closing project windows just answers that they are closed.
    CDialogBeifen dialog(Pane());
    dialog.m_pBackupProject = &A();
    dialog.m_pTreePane = Pane();
    dialog.m_fnCloseProjectWindows = [](Project&) { return true; };
    wxTheApp->CallAfter([&] {
        // Finds the backup's row by name, starting below the heading. If it isn't listed, the
        // click goes out with row -1, and the dialog is cancelled unless it has closed, so the
        // test fails instead of hanging.
        long row = -1;
        for (long r = 1; r < dialog.m_grid.RowGetCount(); ++r)
            if (platform::ToUtf8(dialog.m_grid.CellGetValue(r, CDialogBeifen::COL_NAME)) == backup)
                row = r;
        CVuRaVOEvent click(EVT_VURAVO_CELL_BTN_LCLICK_DOWN, CDialogBeifen::IDC_GRID);
        click.nRow = row;
        click.nCol = CDialogBeifen::COL_LAST;
        dialog.GetEventHandler()->ProcessEvent(click);
        if (dialog.IsModal())
            dialog.EndModal(wxID_CANCEL);
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{U("是否恢复此备份工程？")});

    EXPECT_EQ(ReadBytes(fs::path(folderA) / "YZN5"), oldEntity);
    EXPECT_EQ(EntityCount(*ReadBack("YZN5")), oldCount);
    const Drawing* drawing = A().FindDrawing("平面图");
    ASSERT_NE(drawing, nullptr);
    EXPECT_DOUBLE_EQ(drawing->dbMaxY, 100);
    EXPECT_EQ(ManageFile().Access_ReadCL(A().Db(), "平面图").size(), 1u);
    // The replaced state is a backup of its own, with the new entity file.
    const std::vector<std::string> backups = ListBackupFiles(fs::path(folderA));
    // One backup was made by the test, the other by restoring. The order of the list isn't
    // assumed, so the other one is found by comparing names.
    ASSERT_EQ(backups.size(), 2u);
    const std::string undo = backups[0] == backup ? backups[1] : backups[0];
    // Seven lines and the text of the replacement: the state that the restore put aside can itself
    // be brought back.
    EXPECT_EQ(EntityCount(*ReadBack(undo + ".图纸/YZN5")), 8u);
}

// Changes the file type in a replacement. The entity file has no ending that depends on the
// source, so the DWG goes under the same YZN5, with the entity count and extents the reader gives
// directly.
TEST_F(ReplaceDrawingTest, ADxfIsReplacedByADwg)
{
    SetUpDrawing();
    fs::copy_file(kDwgSample, files / "新平面图.dwg");
    picker.Add({files / "新平面图.dwg"});

    ASSERT_TRUE(Pane()->RunCommandHandler(CManageTreeWnd::ID_REPLACE_DRAWING));

    EXPECT_TRUE(m_messages.Shown().empty()) << platform::ToUtf8(m_messages.Texts().front());
    const auto direct = ReadDirectly(kDwgSample);
    EXPECT_EQ(EntityCount(*ReadBack("YZN5")), direct->Dissect().m_arrEntities.size());
    const auto stored = ManageFile().Access_ReadDraws(A().Db());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1]->strName, "平面图");
    EXPECT_DOUBLE_EQ(stored[1]->dbMaxY, direct->Dissect().dbMaxY);
    EXPECT_EQ(ManageFile().Access_ReadCL(A().Db(), "平面图").size(), 1u) << "measurement elements stay";
    EXPECT_EQ(Names(folderA), (std::set<std::string>{"YZN1", "YZN5"}));
}

// Fails at different stages, three times while reading and once while storing the row, and expects
// the same result: one message with name and reason, and an untouched file, row and object.
TEST_F(ReplaceDrawingTest, AFailedReplacementLeavesTheDrawingAsItWas)
{
    SetUpDrawing();
    Drawing& drawing = *A().FindDrawing("平面图");
    WritePicture(files / "底图.jpg", wxBITMAP_TYPE_JPEG);
    WriteText(files / "坏.dxf", "");
    WriteText(files / "空白.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
    const std::string dwg = ReadBytes(kDwgSample);
    // The first half of a real DWG, so its beginning is genuine and the damage lies in what is
    // missing.
    WriteText(files / "坏.dwg", dwg.substr(0, dwg.size() / 2));
    struct Case {
        const char* what;
        fs::path file;
        bool refuseUpdate;
        const char* reason;
    };
    // The refused update must stay last. Its trigger isn't dropped, so it would refuse the update
    // of a case placed after it. Its picture is readable, so the failure comes from storing the
    // record.
    const Case cases[] = {
        {"unreadable file", files / "坏.dxf", false, "无法读取"},
        {"blank drawing", files / "空白.dxf", false, "没有可以读取的图元"},
        {"damaged DWG", files / "坏.dwg", false, "DWG图纸已损坏"},
        {"record not stored", files / "底图.jpg", true, "injected failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.refuseUpdate)
            A().Db().Execute("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON Drawing "
                             "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
        m_messages.Clear();
        picker.Add({c.file});
        Select(Find({"A", "平面图"}));
        ASSERT_TRUE(Pane()->RunCommandHandler(CManageTreeWnd::ID_REPLACE_DRAWING));
        ASSERT_EQ(m_messages.Shown().size(), 1u);
        const std::string message = platform::ToUtf8(m_messages.Texts().front());
        EXPECT_NE(message.find("平面图"), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_EQ(ReadBytes(fs::path(folderA) / "YZN5"), oldEntity);
        // Also shows that the picture case left no YZN5.jpg and that no temporary file of an
        // attempt remains.
        EXPECT_EQ(Names(folderA), (std::set<std::string>{"YZN1", "YZN5"}));
        const auto stored = ManageFile().Access_ReadDraws(A().Db());
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[1]->strBilichi, "1:100");
        EXPECT_DOUBLE_EQ(stored[1]->dbMaxY, 100);
        EXPECT_EQ(A().FindDrawing("平面图"), &drawing);
    }
}

}  // namespace
