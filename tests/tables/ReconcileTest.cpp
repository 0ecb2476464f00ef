// Reconciliation of the quantity summary: the Excel and folder imports, the
// state as the window reopens, and clear-all, through the window's commands.
#include "support/BuildPaths.h"
#include "tables/ReconcileFixture.h"
#include "app/manager/WindowOpeners.h"
#include "drawing/ChildFrame.h"
#include "drawing/panes/OutputWnd.h"
#include "ui/CommandIds.h"

#include "ui/DialogJindu.h"
#include "platform/AtomicFile.h"
#include "platform/WxText.h"
#include "support/DamagedDatabase.h"
#include "support/DataTableInput.h"
#include "support/HandMadeWorkbook.h"
#include "support/ProcessEnds.h"
#include "support/StandInXlsReader.h"
#include "support/TempDir.h"
#include "workbook/WorkbookReader.h"

#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/uiaction.h>

using namespace reconciletest;

TEST_F(ReconcileTest, AnExcelSummaryIsMatchedByNameAndModelAndShownAgainAfterReopening)
{
    StoreRows({Own("镀锌钢管", "DN25", "12"), Own("灯具", "Φ32", "5"), Own("插座", "", "1")});
    for (const char* name : {"submitted.xlsx", "submitted.xls"}) {
        SCOPED_TRACE(name);
        CTableView* view = OpenSummary();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->m_iReconcileMode, 0);
        // Matched by name and 规格: the location takes part in the summary.
        view->m_iNameWithLocation = 1;
        view->RefreshTableGrid();
        // The .xls's formula cell has no value to read: imported anyway.
        if (std::string(name).ends_with(".xls"))
            m_messages.Answer(platform::MessageAnswer::Yes);
        std::vector<std::string> kinds;
        long gridRows = 0;
        ImportWorkbook(view, Workbook(name), [&](CDuiliangDaoru& dialog) {
            for (long col = 2; col < dialog.m_Grid.ColumnGetCount(); ++col)
                kinds.push_back(platform::ToUtf8(dialog.m_Grid.CellGetValue(0, col)));
            gridRows = dialog.m_Grid.RowGetCount();
        });
        // The header row gives the kinds, the grid's first row, and is not
        // listed among the sheet's three rows.
        EXPECT_EQ(kinds, (std::vector<std::string>{"", "项目名称", "规格型号", "单位", "工程量"}));
        EXPECT_EQ(gridRows, 4);
        EXPECT_EQ(Stored("SELECT iNum, strMingcheng, strGuige, strGongchengliang, fGong, iFlag, strGLMingcheng, "
                         "strGLGuige FROM DL_Row ORDER BY iNum"),
                  (std::vector<std::string>{"2|镀锌钢管|DN25|10|10.0|1|镀锌钢管|DN25",
                                            "3|灯具|\"Φ32\"|0.3|0.3|0||",
                                            std::string("4|配电箱|46369|") + (std::string(name).ends_with("xlsx") ? "25|25.0" : "|0.0") + "|0||"}));
        EXPECT_EQ(Stored("SELECT iDuiliang, iDuiliangHz FROM DL_Flag"), (std::vector<std::string>{"2|1"}));
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass ? "reopened" : "imported");
            const long pipe = SummaryLine(view, "镀锌钢管");
            ASSERT_GT(pipe, 0);
            EXPECT_EQ(Row(view->m_Grid, pipe, kLinkTitles),
                      (std::vector<std::string>{"10.00", "2.00", "20.00%", "镀锌钢管", "DN25", "m"}));
            // Its own name but another 规格: no link.
            EXPECT_EQ(Row(view->m_Grid, SummaryLine(view, "灯具"), kLinkTitles),
                      (std::vector<std::string>{"", "", "", "", "", ""}));
            if (pass == 0) {
                Close(view);
                view = OpenSummary();
                ASSERT_NE(view, nullptr);
                EXPECT_EQ(view->m_iReconcileMode, 2);
                view->m_iNameWithLocation = 1;
                view->RefreshTableGrid();
            }
        }
        // 37525 takes it all away, in the tables and in the window.
        Command(view, 37525);
        EXPECT_EQ(Stored("SELECT iDuiliang, iDuiliangHz FROM DL_Flag"), (std::vector<std::string>{"0|0"}));
        for (const char* table : {"DL_Row", "DL_MingGui", "DL_Buwei", "DL_Xitong", "DL_Fenbu"})
            EXPECT_TRUE(Stored(std::string("SELECT * FROM ") + table).empty()) << table;
        EXPECT_TRUE(view->m_listDuiliangRow.empty());
        EXPECT_EQ(view->FindViewColumnByHeader(wxString::FromUTF8("(送审)名称")), -1);
        Close(view);
    }
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_TRUE(m_messages.Shown()[0].text.Contains(wxString::FromUTF8("1个公式单元格（F4）读不到计算结果")))
        << m_messages.Shown()[0].text;
    EXPECT_TRUE(m_messages.Shown()[0].text.Contains(wxString::FromUTF8("另存为.xlsx"))) << m_messages.Shown()[0].text;
}

// The rows dialog as the estimator works it with the mouse: the kinds are
// the grid's one fixed row, above the sheet's rows, each kind set from its
// cell's drop-down button; a ticked row is taken out before the import.
TEST_F(ReconcileTest, TheImportDialogsKindRowIsItsFixedRowAndItsButtonsSetTheKinds)
{
    StoreRows({Own("镀锌钢管", "DN25", "12")});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    std::vector<std::string> offered;
    long frozen = -1;
    std::string firstRow, unitKind = "(unchanged)";
    ImportWorkbook(view, Workbook("submitted.xlsx"), [&](CDuiliangDaoru& dialog) {
        CVuRaVO& grid = dialog.m_Grid;
        frozen = grid.GetWindow()->GetNumberFrozenRows();
        firstRow = platform::ToUtf8(grid.CellGetValue(1, 3));
        long unit = -1;
        for (long col = 2; col < grid.ColumnGetCount(); ++col)
            if (grid.CellGetValue(0, col) == wxString::FromUTF8("单位"))
                unit = col;
        ASSERT_GT(unit, 0);
        wxUIActionSimulator mouse;
        const auto click = [&](long row, long col, bool atRight) {
            long l = 0, t = 0, r = 0, b = 0;
            grid.CellGetRect(row, col, &l, &t, &r, &b);
            mouse.MouseMove(grid.GetWindow()->ClientToScreen(wxPoint(atRight ? r - 5 : (l + r) / 2, (t + b) / 2)));
            testsupport::RunEventLoopFor(30ms);
            mouse.MouseClick();
        };
        // The unit column's button: every other kind is set, so only the
        // removal is offered, and it takes the kind away. The list is read
        // once filled: the display has no window manager to keep the focus
        // in it, so it may hide again at once.
        wxListBox* kinds = dialog.GetKindList();
        click(0, unit, true);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return kinds->GetCount() > 0; }, 2s));
        for (unsigned i = 0; i < kinds->GetCount(); ++i)
            offered.push_back(platform::ToUtf8(kinds->GetString(i)));
        kinds->SetSelection(0);
        wxCommandEvent pick(wxEVT_LISTBOX, kinds->GetId());
        pick.SetEventObject(kinds);
        pick.SetInt(0);
        pick.SetString(kinds->GetString(0));
        kinds->GetEventHandler()->ProcessEvent(pick);
        unitKind = platform::ToUtf8(grid.CellGetValue(0, unit));
        // The sheet's first row ticked and taken out.
        click(1, 1, false);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return grid.CellGetChecked(1, 1) == 1; }, 2s));
        testsupport::PressButton(dialog, CDuiliangDaoru::IDC_DELETE_CHECKED);
    });
    EXPECT_EQ(frozen, 1);
    EXPECT_EQ(firstRow, "镀锌钢管");
    EXPECT_EQ(offered, (std::vector<std::string>{"---删除---"}));
    EXPECT_EQ(unitKind, "");
    EXPECT_EQ(Stored("SELECT strMingcheng, strDanwei FROM DL_Row ORDER BY iNum"),
              (std::vector<std::string>{"灯具|", "配电箱|"}));
}

TEST_F(ReconcileTest, AnXlsWhoseFormulasCannotBeReadIsImportedOnlyWhenTheUserSaysSo)
{
    StoreRows({Own("镀锌钢管", "DN25", "12")});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    // No (or Escape) stops before the rows dialog: nothing stored.
    m_messages.Answer(platform::MessageAnswer::No);
    ProjectCommandChoosers choosers;
    choosers.openFile = [](wxWindow*, const wxString&) { return Workbook("submitted.xls"); };
    SetProjectCommandChoosers(choosers);
    // A rows dialog shown all the same is closed (by a timer that ends with
    // the test) and noted.
    Unwanted<CDuiliangDaoru> rows;
    OnModal<CDuiliangDaoruSelect>([](CDuiliangDaoruSelect& select) {
        select.GetSheetList()->SetSelection(0);
        select.OnClickedOk();
    });
    Command(view, 37502);
    EXPECT_FALSE(rows.shown);
    EXPECT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_TRUE(Stored("SELECT * FROM DL_Row").empty());
    EXPECT_EQ(view->m_iReconcileMode, 0);
}

TEST_F(ReconcileTest, AFailedStoreDuringAnImportShowsOneMessageAndChangesNothing)
{
    StoreRows({Own("镀锌钢管", "DN25", "12")});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    ImportWorkbook(view, Workbook("submitted.xlsx"));
    ASSERT_EQ(view->m_listDuiliangRow.size(), 3u);
    const std::vector<std::string> before = Stored("SELECT * FROM DL_Row ORDER BY iNum");
    const DUILIANG_ROW* first = view->m_listDuiliangRow.front().get();

    // The view's connection can no longer write.
    view->m_Database.reset();
    view->m_Database.emplace(platform::Database::Open(fs::path(folder) / fs::path(u8"装修工程.vt"),
                                                      platform::OpenMode::ReadOnly));
    m_messages.Answer(platform::MessageAnswer::Yes);  // its formula cell without a value
    ImportWorkbook(view, Workbook("submitted.xls"));
    EXPECT_EQ(m_messages.Texts().size(), 2u);
    EXPECT_EQ(Stored("SELECT * FROM DL_Row ORDER BY iNum"), before);
    ASSERT_EQ(view->m_listDuiliangRow.size(), 3u);
    EXPECT_EQ(view->m_listDuiliangRow.front().get(), first);
    EXPECT_EQ(view->m_iReconcileMode, 2);
    EXPECT_EQ(Row(view->m_Grid, SummaryLine(view, "镀锌钢管"), {"(送审)工程量"}), (std::vector<std::string>{"10.00"}));
}

TEST_F(ReconcileTest, AFolderImportShowsTheSubmittedProjectAndABadChoiceChangesNothing)
{
    StoreRows({Own("镀锌钢管", "DN25", "12")});
    StoreRows({Own("镀锌钢管", "DN25", "10"), Own("灯具", "", "3")}, submitted);
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    fs::path chosen;
    ProjectCommandChoosers choosers;
    choosers.chooseFolder = [&chosen](wxWindow*, const wxString&) { return chosen; };
    SetProjectCommandChoosers(choosers);
    const fs::path work = fs::path(folder) / fs::path(u8"工程Veltrano对量");
    auto panesShown = [&] { return FrameOf(view)->GetAuiManager().GetPane("221").IsShown(); };

    chosen = submitted;
    Command(view, 37504);
    ASSERT_TRUE(m_messages.Texts().empty());
    ASSERT_NE(view->m_pReviewedProject, nullptr);
    EXPECT_EQ(view->m_pReviewedProject->pTable->listRow.size(), 2u);
    EXPECT_TRUE(fs::is_regular_file(work / fs::path(u8"装修工程.vt")));
    EXPECT_TRUE(panesShown());
    EXPECT_EQ(view->m_iReconcileMode, 1);
    EXPECT_EQ(Stored("SELECT iDuiliang, iDuiliangHz FROM DL_Flag"), (std::vector<std::string>{"1|1"}));
    EXPECT_NE(view->FindViewColumnByHeader(wxString::FromUTF8("(送审)名称")), -1);

    // Cancel, a folder without a project and a damaged project: the work
    // folder, the submitted project, the mode and the panes stay.
    const Project* read = view->m_pReviewedProject;
    const fs::path empty = Folder() / "empty";
    const fs::path damaged = Folder() / "damaged";
    fs::create_directories(empty);
    fs::create_directories(damaged);
    std::ofstream(damaged / fs::path(u8"装修工程.vt")) << "not a database";
    // A project whose file opens and shows its tables, with a page of rows damaged.
    const fs::path pageDamaged = Folder() / "page-damaged";
    fs::create_directories(pageDamaged);
    fs::copy_file(fs::path(submitted) / fs::path(u8"装修工程.vt"), pageDamaged / fs::path(u8"装修工程.vt"));
    testsupport::AddFillerRows(pageDamaged / fs::path(u8"装修工程.vt"));
    testsupport::DamageMiddlePage(pageDamaged / fs::path(u8"装修工程.vt"));
    const std::string workBytes = platform::ReadWholeFile(work / fs::path(u8"装修工程.vt"));
    struct Case {
        fs::path folder;
        const char* message;  // the start of the one message, or none
        const char* detail;   // what the message says further on
    };
    const Case cases[] = {{fs::path(), nullptr, ""},
                          {empty, "您导入的不是Veltrano的工程文件夹！", ""},
                          {damaged, "读取被审工程出错！", "不是有效的工程数据库"},
                          {pageDamaged, "读取被审工程出错！", "已损坏"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.string());
        m_messages.Clear();
        chosen = c.folder;
        Command(view, 37504);
        if (c.message) {
            ASSERT_EQ(m_messages.Texts().size(), 1u);
            EXPECT_TRUE(platform::ToUtf8(m_messages.Texts()[0]).starts_with(c.message));
            EXPECT_TRUE(m_messages.Texts()[0].Contains(wxString::FromUTF8(c.detail))) << m_messages.Texts()[0];
            // A damaged file is named where the user chose it, never in our scratch copy.
            if (std::string_view(c.detail).size() > 0) {
                EXPECT_TRUE(m_messages.Texts()[0].Contains(platform::PathToWx(c.folder / fs::path(u8"装修工程.vt"))))
                    << m_messages.Texts()[0];
                EXPECT_FALSE(m_messages.Texts()[0].Contains(".part")) << m_messages.Texts()[0];
            }
        } else {
            EXPECT_TRUE(m_messages.Texts().empty());
        }
        EXPECT_EQ(view->m_pReviewedProject, read);
        EXPECT_EQ(view->m_iReconcileMode, 1);
        EXPECT_TRUE(panesShown());
        EXPECT_EQ(platform::ReadWholeFile(work / fs::path(u8"装修工程.vt")), workBytes);
        // No scratch copy is left beside the work folder.
        int copies = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            copies += entry.path().filename().string().starts_with("工程Veltrano对量") ? 1 : 0;
        EXPECT_EQ(copies, 1);
    }
    // The Excel import is refused while a submitted project is reconciled.
    m_messages.Clear();
    Command(view, 37502);
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{wxString::FromUTF8("工程之前已经导入过Veltrano工程！")}));

    // Reopened, the copy in the work folder is read again.
    Close(view);
    view = OpenSummary();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->m_pReviewedProject, nullptr);
    EXPECT_EQ(view->m_pReviewedProject->pTable->listRow.size(), 2u);
    EXPECT_TRUE(panesShown());
}

TEST_F(ReconcileTest, AReimportKeepsALinkMadeBeforeToARowOfOtherTexts)
{
    StoreRows({Own("镀锌钢管", "DN25", "12"), Own("灯具", "Φ32", "5")});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    view->m_iNameWithLocation = 1;
    view->RefreshTableGrid();
    ImportWorkbook(view, Workbook("submitted.xlsx"));
    ASSERT_EQ(view->m_listDuiliangRow.size(), 3u);
    // A link made by hand: the submitted 灯具 "Φ32" stands for the own 灯具 Φ32.
    DUILIANG_ROW& lamp = *view->m_listDuiliangRow[1];
    lamp.iFlag = 1;
    lamp.strGLMingcheng = "灯具";
    lamp.strGLGuige = "Φ32";
    ManageFile().Access_UpdateReconcileRow(*view->m_Database, lamp);

    ImportWorkbook(view, Workbook("submitted.xlsx"));
    EXPECT_EQ(Stored("SELECT iNum, iFlag, strGLMingcheng, strGLGuige FROM DL_Row ORDER BY iNum"),
              (std::vector<std::string>{"2|1|镀锌钢管|DN25", "3|1|灯具|Φ32", "4|0||"}));
    EXPECT_EQ(Row(view->m_Grid, SummaryLine(view, "灯具"), kLinkTitles),
              (std::vector<std::string>{"0.30", "4.70", "1566.67%", "灯具", "\"Φ32\"", "套"}));
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(ReconcileTest, AWorkbookInflatingIntoGigabytesOfTextIsRefusedQuicklyWithOneMessage)
{
    StoreRows({Own("镀锌钢管", "DN25", "12")});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    // 40,000 cells showing one shared string of 32 KB: 1.3 GB of text from
    // a few kilobytes of zip.
    std::string rows;
    for (int r = 0; r < 40'000; ++r)
        rows += R"(<row><c t="s"><v>0</v></c></row>)";
    const fs::path hostile = Folder() / "hostile.xlsx";
    testsupport::WriteHandMadeWorkbook(hostile, testsupport::SheetXml(rows),
                                       testsupport::StringsXml("<si><t>" + std::string(32 << 10, 'x') + "</t></si>"));
    ProjectCommandChoosers choosers;
    choosers.openFile = [hostile](wxWindow*, const wxString&) { return hostile; };
    SetProjectCommandChoosers(choosers);
    OnModal<CDuiliangDaoruSelect>([](CDuiliangDaoruSelect& select) {
        select.GetSheetList()->SetSelection(0);
        select.OnClickedOk();
    });
    // Processor seconds of the program's threads, not the wall clock: the
    // tests beside this one share the cores, and a read that expanded the
    // text would spend its seconds here whatever the load.
    const std::clock_t start = std::clock();
    Command(view, 37502);
    EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 5.0);
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    const std::string message = platform::ToUtf8(m_messages.Texts()[0]);
    EXPECT_TRUE(message.starts_with("无法读取Excel文件“" + hostile.string() + "”")) << message;
    EXPECT_NE(message.find("文字过多"), std::string::npos) << message;
    EXPECT_EQ(view->m_iReconcileMode, 0);
    EXPECT_TRUE(Stored("SELECT * FROM DL_Row").empty());

    // A sound workbook still imports as before.
    m_messages.Clear();
    ImportWorkbook(view, Workbook("submitted.xlsx"));
    EXPECT_EQ(Stored("SELECT iNum, strMingcheng, strGongchengliang, iFlag FROM DL_Row ORDER BY iNum"),
              (std::vector<std::string>{"2|镀锌钢管|10|1", "3|灯具|0.3|0", "4|配电箱|25|0"}));
    EXPECT_TRUE(m_messages.Texts().empty());
}

// One changed byte of a sound .xls had its reader crash the program or read
// far past a record: each such file is refused with one message before a
// sheet is offered, nothing is imported, and a sound .xls imports after them.
TEST_F(ReconcileTest, AnXlsDamagedSoThatItsReaderWouldFailIsRefusedWithOneMessage)
{
    StoreRows({Own("镀锌钢管", "DN25", "12")});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    for (const char* name : {"second-dimensions.xls", "format-text-past-record.xls", "shared-string-past-record.xls"}) {
        // A sheet choice shown all the same is cancelled and noted.
        Unwanted<CDuiliangDaoruSelect> sheets;
        SCOPED_TRACE(name);
        m_messages.Clear();
        const fs::path damaged = fs::path(BREVANTA_TEST_DATA_DIR) / "workbooks" / "damaged" / name;
        ProjectCommandChoosers choosers;
        choosers.openFile = [damaged](wxWindow*, const wxString&) { return damaged; };
        SetProjectCommandChoosers(choosers);
        Command(view, 37502);
        ASSERT_EQ(m_messages.Texts().size(), 1u);
        const std::string message = platform::ToUtf8(m_messages.Texts()[0]);
        EXPECT_TRUE(message.starts_with("无法读取Excel文件“" + damaged.string() + "”：文件已损坏（")) << message;
        EXPECT_FALSE(sheets.shown);
        EXPECT_EQ(view->m_iReconcileMode, 0);
        EXPECT_TRUE(Stored("SELECT * FROM DL_Row").empty());
    }

    ExpectTheSoundXlsImports(view);
}

// The .xls is read by a program of its own: whatever becomes of it, 37502
// shows one message, imports nothing and the program reads the next file.
TEST_F(ReconcileTest, AnXlsWhoseReaderCrashesHangsOrWritesGarbageIsRefusedWithOneMessage)
{
    StoreRows({Own("镀锌钢管", "DN25", "12")});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        const char* book;
        std::string reader;  // the sheet run of a stand-in; empty: the real reader
        const char* reason;
    };
    const Case cases[] = {
        {"crashes", "submitted.xls", "kill -SEGV $$", "读取程序意外结束"},
        {"hangs", "submitted.xls", "exec sleep 300", "秒内没有结束"},
        {"writes garbage", "submitted.xls", "printf garbage > \"$2\"", "读取程序的输出不完整或有误"},
        {"damaged records", "damaged/second-dimensions.xls", "", "文件已损坏"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_messages.Clear();
        reconcile::XlsReader reader;
        if (!c.reader.empty())
            reader.program = testsupport::WriteStandInXlsReader(dir.Path(), "reader", c.reader);
        // Long enough for the real reader's names run under the sanitizers
        // on a loaded machine (the wall limit is twice this), short enough
        // that the hang ends well inside the bound below.
        reader.timeLimit = std::chrono::milliseconds(3000);
        const reconcile::ScopedXlsReader scoped(reader);
        // The stand-ins fail the sheet's read, after the names; the real
        // reader refuses the damaged records as it opens the file.
        ProjectCommandChoosers choosers;
        choosers.openFile = [&c](wxWindow*, const wxString&) { return Workbook(c.book); };
        SetProjectCommandChoosers(choosers);
        const bool opening = c.reader.empty();
        auto chosen = std::make_shared<bool>(false);
        std::optional<Unwanted<CDuiliangDaoruSelect>> unwanted;
        if (opening)
            unwanted.emplace();
        else
            OnModal<CDuiliangDaoruSelect>([chosen](CDuiliangDaoruSelect& select) {
                *chosen = true;
                select.GetSheetList()->SetSelection(0);
                select.OnClickedOk();
            });
        const auto start = std::chrono::steady_clock::now();
        Command(view, 37502);
        EXPECT_EQ(*chosen, !opening);
        EXPECT_FALSE(unwanted && unwanted->shown);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        ASSERT_EQ(m_messages.Texts().size(), 1u);
        const std::string message = platform::ToUtf8(m_messages.Texts()[0]);
        EXPECT_TRUE(message.starts_with("无法读取Excel文件“" + Workbook(c.book).string() + "”：")) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_EQ(view->m_iReconcileMode, 0);
        EXPECT_TRUE(Stored("SELECT * FROM DL_Row").empty());
    }

    ExpectTheSoundXlsImports(view);
}

// A workbook LibreOffice saved as .xls from texts that change between Latin
// and CJK script (a formatting run at each change, so the runs of "a中" ×
// 1,500 pass their records' ends) and texts over more than two CONTINUE
// records: 37502 imports every row with its texts whole, where it refused
// the file as damaged.
TEST_F(ReconcileTest, AnXlsOfLongTextsWithScriptRunsImportsEveryRowWhole)
{
    StoreRows({Own("镀锌钢管", "DN25", "12")});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    const auto times = [](std::string_view text, int n) {
        std::string joined;
        for (int i = 0; i < n; ++i)
            joined += text;
        return joined;
    };
    long gridRows = 0;
    std::string shown;
    ImportWorkbook(view, Workbook("script-runs.xls"), [&](CDuiliangDaoru& dialog) {
        gridRows = dialog.m_Grid.RowGetCount();
        shown = platform::ToUtf8(dialog.m_Grid.CellGetValue(1, 3));
    });
    ASSERT_TRUE(m_messages.Texts().empty()) << platform::ToUtf8(m_messages.Texts().front());
    // The kinds' row and the sheet's four rows below its header.
    EXPECT_EQ(gridRows, 5);
    EXPECT_EQ(shown, times("a中", 1500));
    EXPECT_EQ(Stored("SELECT iNum, strMingcheng, strGuige FROM DL_Row ORDER BY iNum"),
              (std::vector<std::string>{"2|" + times("a中", 1500) + "|DN25",
                                        "3|" + std::string(100, 'x') + times("中", 4124) + "|后",
                                        "4|" + times("中a", 5000) + "尾|" + times("a中b", 3), "5|末行|m"}));
}

// 取消 while the .xls reader hangs, opening the file or reading the sheet,
// kills it: no message, nothing imported.
TEST_F(ReconcileTest, CancellingTheProgressStopsAnXlsReaderThatHangs)
{
    StoreRows({Own("镀锌钢管", "DN25", "12")});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    testsupport::TempDir dir;
    for (const bool opening : {true, false}) {
        SCOPED_TRACE(opening ? "opening the workbook" : "reading the sheet");
        m_messages.Clear();
        const fs::path pid = dir.Path() / (opening ? "opening.pid" : "reading.pid");
        reconcile::XlsReader reader;
        reader.program = testsupport::WriteStandInXlsReader(
            dir.Path(), opening ? "opening-reader" : "reading-reader", "echo $$ > '" + pid.string() + "'\nexec sleep 300",
            opening);
        const reconcile::ScopedXlsReader scoped(reader);
        ProjectCommandChoosers choosers;
        choosers.openFile = [](wxWindow*, const wxString&) { return Workbook("submitted.xls"); };
        SetProjectCommandChoosers(choosers);
        bool pressed = false;
        const auto pressStop = [&pressed, &pid](CDialogJindu& progress) {
            // 取消 once the reader hangs.
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (!fs::exists(pid) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
            EXPECT_TRUE(testsupport::PressButton(progress, CDialogJindu::IDC_STOP));
            pressed = true;
        };
        bool chosen = false;
        std::optional<Unwanted<CDuiliangDaoruSelect>> unwanted;
        if (opening) {
            unwanted.emplace();
            OnModal<CDialogJindu>(pressStop);
        } else {
            OnModal<CDuiliangDaoruSelect>([&chosen, &pressStop](CDuiliangDaoruSelect& select) {
                chosen = true;
                OnModal<CDialogJindu>(pressStop);
                select.GetSheetList()->SetSelection(0);
                select.OnClickedOk();
            });
        }
        const auto start = std::chrono::steady_clock::now();
        Command(view, 37502);
        EXPECT_TRUE(pressed);
        EXPECT_EQ(chosen, !opening);
        EXPECT_FALSE(unwanted && unwanted->shown);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        EXPECT_TRUE(m_messages.Texts().empty());
        EXPECT_TRUE(Stored("SELECT * FROM DL_Row").empty());
        std::ifstream in(pid);
        int number = 0;
        ASSERT_TRUE(in >> number);
        EXPECT_TRUE(testsupport::ProcessEnds(number));
    }
}

TEST_F(ReconcileTest, TheWorkbookReadStopsQuietlyWhenItsProgressDialogIsCancelled)
{
    StoreRows({Own("镀锌钢管", "DN25", "12")});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    ImportWorkbook(view, Workbook("submitted.xlsx"));
    ASSERT_EQ(view->m_listDuiliangRow.size(), 3u);
    const DUILIANG_ROW* first = view->m_listDuiliangRow.front().get();
    const std::vector<std::string> before = Stored("SELECT * FROM DL_Row ORDER BY iNum");

    // The task held on its worker until 取消 is pressed: the opening of the
    // workbook, or the reading of the chosen sheet.
    for (const int held : {0, 1}) {
        SCOPED_TRACE(held ? "reading the sheet" : "opening the workbook");
        std::atomic<int> task{0};
        std::atomic<bool> pressed{false};
        const auto previousHook = SetJinduWorkerHook([&] {
            if (task++ != held)
                return;
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (!pressed.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
        });
        ProjectCommandChoosers choosers;
        choosers.openFile = [](wxWindow*, const wxString&) { return Workbook("submitted.xlsx"); };
        SetProjectCommandChoosers(choosers);
        if (held == 1)
            OnModal<CDuiliangDaoruSelect>([](CDuiliangDaoruSelect& select) {
                select.GetSheetList()->SetSelection(0);
                select.OnClickedOk();
            });
        OnModal<CDialogJindu>([&pressed](CDialogJindu& progress) {
            EXPECT_TRUE(testsupport::PressButton(progress, CDialogJindu::IDC_STOP));
            pressed = true;
        });
        Command(view, 37502);
        SetJinduWorkerHook(previousHook);
        EXPECT_TRUE(pressed.load());
        EXPECT_EQ(task.load(), held + 1);
        EXPECT_TRUE(m_messages.Texts().empty());
        EXPECT_EQ(Stored("SELECT * FROM DL_Row ORDER BY iNum"), before);
        ASSERT_EQ(view->m_listDuiliangRow.size(), 3u);
        EXPECT_EQ(view->m_listDuiliangRow.front().get(), first);
    }
}

TEST(ReconcileImportDialogTest, TheFirstRowIsAHeaderByItsScoreAndItsTextsGiveTheKinds)
{
    struct Case {
        std::vector<std::string> cells;
        int score;
    };
    const Case cases[] = {
        {{"序号", "项目名称", "单位", "工程量"}, 8},
        {{"", "计算书", ""}, 1},  // contains a word, equals none: data
        {{"规格型号"}, 1},
        {{"镀锌钢管", "DN25", "10"}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DuiliangHeaderScore(c.cells), c.score) << c.cells.size();
    const std::pair<const char*, const char*> kinds[] = {
        {"送审项目名称", "项目名称"}, {"项目位置", "规格型号"}, {"型号", "规格型号"}, {"房号", "房号"},
        {"所在楼层", "楼层"},         {"系统", "系统"},         {"单位", "单位"},     {"汇总量", "工程量"},
        {"总计", "工程量"},           {"序号", ""}};
    for (const auto& [text, kind] : kinds)
        EXPECT_EQ(DuiliangKindOfHeader(text), kind) << text;
    using Kinds = std::vector<std::string>;
    EXPECT_EQ(DuiliangKindList(1), (Kinds{"项目名称", "规格型号", "单位", "工程量", "---删除---"}));
    EXPECT_EQ(DuiliangKindList(4), (Kinds{"房号", "项目名称", "规格型号", "单位", "工程量", "---删除---"}));
}

using testsupport::WriteSheet;

// An own item in three locations, summed by name alone (项目位置参与汇总 off),
// is compared with the submitted rows of all three, by folder and by
// workbook; with the location in the key each location with its own.
TEST_F(ReconcileTest, BothSidesAreGroupedByTheSummarysKeyWithOrWithoutTheLocation)
{
    StoreRows({Own("地砖楼地面", "800*800", "53.2"), Own("地砖楼地面", "600*600", "10.1"),
               Own("地砖楼地面", "300*300", "4")});
    StoreRows({Own("地砖楼地面", "800*800", "53.8"), Own("地砖楼地面", "600*600", "10.1"),
               Own("地砖楼地面", "300*300", "4")},
              submitted);
    const fs::path sheet = Folder() / "submitted-floor.xlsx";
    WriteSheet(sheet, {{"地砖楼地面", "800*800", "m2", "53.8"},
                       {"地砖楼地面", "600*600", "m2", "10.1"},
                       {"地砖楼地面", "300*300", "m2", "4"}});
    for (const bool byFolder : {true, false}) {
        SCOPED_TRACE(byFolder ? "folder" : "workbook");
        CTableView* view = OpenSummary();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->m_iSummaryMode, 1);
        ASSERT_EQ(view->m_iNameWithLocation, 0);
        if (byFolder) {
            ProjectCommandChoosers choosers;
            choosers.chooseFolder = [this](wxWindow*, const wxString&) { return fs::path(submitted); };
            SetProjectCommandChoosers(choosers);
            Command(view, 37504);
        } else {
            ImportWorkbook(view, sheet);
        }
        ASSERT_TRUE(m_messages.Texts().empty()) << m_messages.Texts()[0];
        // 67.30 against 67.90, not against 800*800's 53.8 alone.
        const long floor = SummaryLine(view, "地砖楼地面");
        ASSERT_GT(floor, 0);
        EXPECT_EQ(Row(view->m_Grid, floor, {"工程量", "(送审)工程量", "审核增减量", "审核增减比例", "(送审)名称", "(送审)规格"}),
                  (std::vector<std::string>{"67.30", "67.90", "-0.60", "-0.88%", "地砖楼地面", ""}));

        // With the location in the key, each location meets its own.
        view->m_iNameWithLocation = 1;
        view->RefreshTableGrid();
        EXPECT_TRUE(m_messages.Texts().empty());
        struct Expected {
            const char* location;
            std::vector<std::string> texts;
        };
        const Expected expected[] = {{"800*800", {"53.20", "53.80", "-0.60", "-1.12%", "800*800"}},
                                     {"600*600", {"10.10", "10.10", "", "", "600*600"}},
                                     {"300*300", {"4.00", "4.00", "", "", "300*300"}}};
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.location);
            long line = -1;
            for (long l = 1; l < view->m_Grid.RowGetCount(); ++l)
                if (Row(view->m_Grid, l, {"项目位置"}) == std::vector<std::string>{e.location})
                    line = l;
            ASSERT_GT(line, 0);
            EXPECT_EQ(Row(view->m_Grid, line, {"工程量", "(送审)工程量", "审核增减量", "审核增减比例", "(送审)规格"}),
                      e.texts);
        }
        Command(view, 37525);
        Close(view);
    }
}

// A workbook none of whose rows comes in (no header row to give the
// columns' kinds, or no 项目名称 and 规格型号 in the columns that have them)
// leaves the earlier import as it was, stored and shown, and says why.
TEST_F(ReconcileTest, AWorkbookThatGivesNoRowKeepsTheEarlierImportAndSaysWhy)
{
    StoreRows({Own("镀锌钢管", "DN25", "12")});
    struct Case {
        const char* what;
        bool header;
        std::vector<std::array<std::string, 4>> rows;
        const char* told;  // in the message
    };
    const Case cases[] = {
        {"no header row", false, {{"镀锌钢管", "DN25", "m", "12"}, {"灯具", "", "套", "5"}}, "表头"},
        {"names and 规格 empty", true, {{"", "", "m", "12"}, {"", "", "套", "5"}}, "列中没有一行有文字"},
    };
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    m_messages.Answer(platform::MessageAnswer::Yes);  // its formula cell without a value
    ImportWorkbook(view, Workbook("submitted.xls"));
    ASSERT_EQ(view->m_listDuiliangRow.size(), 3u);
    const std::vector<std::string> before = Stored("SELECT * FROM DL_Row ORDER BY iNum");
    const DUILIANG_ROW* first = view->m_listDuiliangRow.front().get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_messages.Clear();
        const fs::path sheet = Folder() / "no-rows.xlsx";
        WriteSheet(sheet, c.rows, c.header);
        ImportWorkbook(view, sheet);
        ASSERT_EQ(m_messages.Texts().size(), 1u);
        EXPECT_NE(m_messages.Texts()[0].find("项目名称"), std::string::npos) << m_messages.Texts()[0];
        EXPECT_NE(m_messages.Texts()[0].find(c.told), std::string::npos) << m_messages.Texts()[0];
        EXPECT_EQ(Stored("SELECT * FROM DL_Row ORDER BY iNum"), before);
        ASSERT_EQ(view->m_listDuiliangRow.size(), 3u);
        EXPECT_EQ(view->m_listDuiliangRow.front().get(), first);
        EXPECT_EQ(view->m_iReconcileMode, 2);
        EXPECT_EQ(Row(view->m_Grid, SummaryLine(view, "镀锌钢管"), {"(送审)工程量"}),
                  (std::vector<std::string>{"10.00"}));
    }
}

// 10.004 against 10 is one difference wherever two quantities are compared:
// the review's change and the reconciliation show "0.00" and "0.04%"; 10.002
// is none in either. The submitted quantity shows with the decimals of the
// 工程量 beside it.
TEST_F(ReconcileTest, OneComparisonRuleForTheReviewAndTheReconciliation)
{
    StoreRows({Own("镀锌钢管", "DN25", "10.004"), Own("灯具", "", "10.002")});
    {
        auto db = platform::Database::Open(fs::path(folder) / fs::path(u8"装修工程.vt"), platform::OpenMode::ReadWrite);
        db.Execute("UPDATE Row SET strOldJisuanshi='10', strOldBeishu='1', strDian='3'");
    }
    StoreRows({Own("镀锌钢管", "DN25", "10"), Own("灯具", "", "10")}, submitted);
    {
        auto db = platform::Database::Open(fs::path(submitted) / fs::path(u8"装修工程.vt"), platform::OpenMode::ReadWrite);
        db.Execute("UPDATE Row SET strDian='3'");
    }
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    FindProject("A")->iShenji = 1;
    ProjectCommandChoosers choosers;
    choosers.chooseFolder = [this](wxWindow*, const wxString&) { return fs::path(submitted); };
    SetProjectCommandChoosers(choosers);
    Command(view, 37504);
    ASSERT_TRUE(m_messages.Texts().empty());
    const std::initializer_list<const char*> titles = {"改动增减量", "改动增减比例", "(送审)工程量", "审核增减量",
                                                       "审核增减比例"};
    EXPECT_EQ(Row(view->m_Grid, SummaryLine(view, "镀锌钢管"), titles),
              (std::vector<std::string>{"0.00", "0.04%", "10.00", "0.00", "0.04%"}));
    EXPECT_EQ(Row(view->m_Grid, SummaryLine(view, "灯具"), titles),
              (std::vector<std::string>{"", "", "10.00", "", ""}));
    Command(view, 37525);
    Close(view);
}

namespace {

// The row of item `from` in the project's data table of 一层 renamed `to`,
// as typed there.
bool RenameInDrawing(CMainFrame* frame, Project* project, const char* from, const char* to)
{
    auto* drawing = dynamic_cast<CChildFrame*>(OpenDrawingWindow(frame, project->FindDrawing("一层"), nullptr));
    if (!drawing)
        return false;
    testsupport::RunEventLoopFor(50ms);
    COutputWnd& table = *drawing->m_wndOutput;
    const long name = table.FindColumnByHeader(wxString::FromUTF8("项目名称"));
    long found = -1;
    for (long line = 1; line < table.Grid().RowGetCount(); ++line)
        if (platform::ToUtf8(table.Grid().CellGetValue(line, name)) == from)
            found = line;
    if (found < 0)
        return false;
    testsupport::EndCellEdit(table, found, name, to);
    return true;
}

}  // namespace

// Two lines linked to the submitted project joined into one by a rename in
// the summary: the one line compares with both submitted rows it was linked
// to, in the open window, after 重新汇总 and opened again; a row renamed in
// a drawing window into a new line of a submitted row's name is linked to
// it in the open window as in one opened again.
TEST_F(ReconcileTest, ALineMovedByARenameKeepsOrMakesItsLinksAsATableOpenedAgain)
{
    StoreRows({Own("地砖", "", "54"), Own("踢脚线", "", "20.5"), Own("灯具", "", "2")});
    StoreRows({Own("地砖", "", "30"), Own("踢脚线", "", "12"), Own("筒灯", "", "4")}, submitted);
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    ProjectCommandChoosers choosers;
    choosers.chooseFolder = [this](wxWindow*, const wxString&) { return fs::path(submitted); };
    SetProjectCommandChoosers(choosers);
    Command(view, 37504);
    ASSERT_TRUE(m_messages.Texts().empty());
    ASSERT_EQ(Row(view->m_Grid, SummaryLine(view, "踢脚线"), {"(送审)工程量"}), (std::vector<std::string>{"12.00"}));

    wxCommandEvent editState(wxEVT_MENU, cmd::ID_EDIT_STATE);
    FrameOf(view)->GetEventHandler()->ProcessEvent(editState);
    Edit(view, SummaryLine(view, "踢脚线"), "项目名称", "地砖");
    const std::initializer_list<const char*> titles = {"工程量", "(送审)工程量", "审核增减量", "审核增减比例"};
    const auto figures = [&](const char* line) { return Row(view->m_Grid, SummaryLine(view, line), titles); };
    // The table closed and opened again.
    const auto reopen = [&] {
        Close(view);
        view = OpenSummary();
        return view != nullptr;
    };
    const std::vector<std::string> joined{"74.50", "42.00", "32.50", "77.38%"};
    EXPECT_EQ(SummaryLine(view, "踢脚线"), -1);
    EXPECT_EQ(figures("地砖"), joined);
    PressResummarize(view);
    EXPECT_EQ(figures("地砖"), joined);
    ASSERT_TRUE(reopen());
    EXPECT_EQ(figures("地砖"), joined);

    // 灯具's row renamed 筒灯 in the drawing window: the new line meets the
    // submitted 筒灯 once the summary is in front again.
    ASSERT_TRUE(RenameInDrawing(m_mainFrame, FindProject("A"), "灯具", "筒灯"));
    FrameOf(view)->Activate();
    testsupport::RunEventLoopFor(100ms);
    const std::vector<std::string> lamps{"2.00", "4.00", "-2.00", "-50.00%"};
    EXPECT_EQ(figures("筒灯"), lamps);
    ASSERT_TRUE(reopen());
    EXPECT_EQ(figures("筒灯"), lamps);
    EXPECT_EQ(figures("地砖"), joined);

    // A link the user takes away stays away: 重新汇总 and a table opened
    // again link the row by its texts no more.
    const long nameCol = view->FindViewColumnByHeader(wxString::FromUTF8("(送审)名称"));
    ASSERT_GT(nameCol, 0);
    RightClickOver(view->m_Grid, SummaryLine(view, "筒灯"), nameCol, panestest::ItemNamed("删除本行名称对应关系"));
    const std::vector<std::string> unlinked{"2.00", "", "", ""};
    EXPECT_EQ(figures("筒灯"), unlinked);
    PressResummarize(view);
    EXPECT_EQ(figures("筒灯"), unlinked);
    ASSERT_TRUE(reopen());
    EXPECT_EQ(figures("筒灯"), unlinked);
    EXPECT_EQ(figures("地砖"), joined);
    EXPECT_TRUE(m_messages.Texts().empty());
}

// A line's rows renamed in a drawing window leave its link stored under the
// line's name: the line renamed back in the summary shows the link again,
// as the table opened again does (from the stored link of a workbook, or by
// its name against a submitted project); a line renamed onto the name of a
// submitted row not linked yet meets it against a submitted project only.
TEST_F(ReconcileTest, ALineRenamedBackInTheSummaryShowsItsLinkAsATableOpenedAgain)
{
    StoreRows({Own("地砖", "", "54"), Own("灯具", "", "2"), Own("开关", "", "1")});
    StoreRows({Own("地砖", "", "54"), Own("灯具", "", "4"), Own("插座", "", "3")}, submitted);
    const fs::path sheet = Folder() / "submitted-lamps.xlsx";
    WriteSheet(sheet, {{"地砖", "", "", "54"}, {"灯具", "", "", "4"}, {"插座", "", "", "3"}});
    ProjectCommandChoosers choosers;
    choosers.chooseFolder = [this](wxWindow*, const wxString&) { return fs::path(submitted); };
    SetProjectCommandChoosers(choosers);
    const std::initializer_list<const char*> titles = {"工程量", "(送审)工程量", "审核增减量", "审核增减比例"};
    for (const bool byFolder : {true, false}) {
        SCOPED_TRACE(byFolder ? "folder" : "workbook");
        CTableView* view = OpenSummary();
        ASSERT_NE(view, nullptr);
        if (byFolder)
            Command(view, 37504);
        else
            ImportWorkbook(view, sheet);
        ASSERT_TRUE(m_messages.Texts().empty()) << m_messages.Texts()[0];
        const auto figures = [&](const char* line) { return Row(view->m_Grid, SummaryLine(view, line), titles); };
        const std::vector<std::string> lamps{"2.00", "4.00", "-2.00", "-50.00%"};
        ASSERT_EQ(figures("灯具"), lamps);

        ASSERT_TRUE(RenameInDrawing(m_mainFrame, FindProject("A"), "灯具", "筒灯"));
        FrameOf(view)->Activate();
        testsupport::RunEventLoopFor(100ms);
        ASSERT_EQ(figures("筒灯"), (std::vector<std::string>{"2.00", "", "", ""}));
        wxCommandEvent editState(wxEVT_MENU, cmd::ID_EDIT_STATE);
        FrameOf(view)->GetEventHandler()->ProcessEvent(editState);
        Edit(view, SummaryLine(view, "筒灯"), "项目名称", "灯具");
        Edit(view, SummaryLine(view, "开关"), "项目名称", "插座");
        const std::vector<std::string> sockets =
            byFolder ? std::vector<std::string>{"1.00", "3.00", "-2.00", "-66.67%"}
                     : std::vector<std::string>{"1.00", "", "", ""};
        EXPECT_EQ(figures("灯具"), lamps);
        EXPECT_EQ(figures("插座"), sockets);
        Close(view);
        view = OpenSummary();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(figures("灯具"), lamps);
        EXPECT_EQ(figures("插座"), sockets);
        EXPECT_TRUE(m_messages.Texts().empty());

        // The next round begins from the rows as stored at first.
        Command(view, 37525);
        Close(view);
        ASSERT_TRUE(RenameInDrawing(m_mainFrame, FindProject("A"), "插座", "开关"));
        m_messages.Clear();
    }
}

// A linked line renamed in the summary keeps its link, as a correspondence
// of its new name to the submitted one; a line that takes the submitted
// name afterwards (a row renamed in a drawing window) does not take the
// link from it, in the mode the link was made in or in another, where the
// link itself is not found and the correspondence decides.
TEST_F(ReconcileTest, ARenamedLinkedLineKeepsItsLinkAgainstALineOfTheSubmittedNameInEveryMode)
{
    StoreRows({Own("灯具", "", "2"), Own("开关", "", "1")});
    StoreRows({Own("灯具", "", "4")}, submitted);
    ProjectCommandChoosers choosers;
    choosers.chooseFolder = [this](wxWindow*, const wxString&) { return fs::path(submitted); };
    SetProjectCommandChoosers(choosers);
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    Command(view, 37504);
    ASSERT_TRUE(m_messages.Texts().empty()) << m_messages.Texts()[0];
    const std::initializer_list<const char*> titles = {"工程量", "(送审)工程量", "(送审)名称"};
    // By room the name stands after the room.
    const auto figures = [&](const char* name) {
        const long col = view->FindViewColumnByHeader(U("项目名称"));
        for (long line = 1; line < view->m_Grid.RowGetCount(); ++line)
            if (platform::ToUtf8(view->m_Grid.CellGetValue(line, col)) == name)
                return Row(view->m_Grid, line, titles);
        return std::vector<std::string>{};
    };
    wxCommandEvent editState(wxEVT_MENU, cmd::ID_EDIT_STATE);
    FrameOf(view)->GetEventHandler()->ProcessEvent(editState);
    Edit(view, SummaryLine(view, "灯具"), "项目名称", "筒灯");
    ASSERT_TRUE(RenameInDrawing(m_mainFrame, FindProject("A"), "开关", "灯具"));
    FrameOf(view)->Activate();
    testsupport::RunEventLoopFor(100ms);
    const std::vector<std::string> linked{"2.00", "4.00", "灯具"};
    const std::vector<std::string> unlinked{"1.00", "", ""};
    view->m_FilterLists.rooms = {"卫生间"};
    for (const int mode : {1, 2, 1}) {
        SCOPED_TRACE(mode);
        view->m_iSummaryMode = mode;
        view->RefreshTableGrid();
        EXPECT_EQ(figures("筒灯"), linked);
        EXPECT_EQ(figures("灯具"), unlinked);
    }
    EXPECT_TRUE(m_messages.Texts().empty());
}
