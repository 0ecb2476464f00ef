#include "app/AppTestSupport.h"
#include "support/TempDir.h"
#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"

#include <gtest/gtest.h>
#include "Ordaline/Records.h"

#include <wx/docview.h>
#include <wx/process.h>
#include <wx/snglinst.h>
#include <wx/utils.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/translation.h>
#include <wx/weakref.h>

#include <libintl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(Startup, ShowsTheMainFrameAndClosesCleanly)
{
    testsupport::TempProgramFolder programFolder;
    platform::MessageRecorder messages;
    auto& app = wxGetApp();

    ASSERT_TRUE(app.CallOnInit());
    wxWeakRef<CMainFrame> frame = app.GetMainFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(app.GetTopWindow(), frame.get());
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(platform::WxToPath(app.m_strAppFolder), programFolder.Path());
    EXPECT_TRUE(app.m_pManageFile);
    // First start: the settings came from the seed, at the current version.
    ASSERT_TRUE(app.m_dbSet);
    auto version = app.m_dbSet->Prepare("SELECT strVal FROM BANBEN");
    ASSERT_TRUE(version.Step());
    EXPECT_EQ(version.GetText("strVal"), "6");
    EXPECT_EQ(app.AppSettings.m_setBeifen.strVal, "10");
    EXPECT_TRUE(app.m_pRecycleProject && app.m_pRecycleProject->database);
    wxArrayString templates;
    for (const auto* node = app.GetDocManager()->GetTemplates().GetFirst(); node; node = node->GetNext())
        templates.push_back(static_cast<wxDocTemplate*>(node->GetData())->GetDocumentName());
    EXPECT_EQ(templates, wxArrayString(3, std::array<wxString, 3>{"Manage", "Veltrano", "Huizong"}.data()));
    testsupport::RunEventLoopFor(200ms);

    EXPECT_TRUE(frame->Close(true));
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !frame; }, 5s));
    EXPECT_EQ(app.OnExit(), 0);
    EXPECT_TRUE(messages.Shown().empty());
}

// Run only as the "first instance" of the test below, in a process of its own.
TEST(Startup, DISABLED_HoldInstanceLock)
{
    wxSingleInstanceChecker checker;
    ASSERT_TRUE(checker.Create(CVeltranoApp::InstanceLockName(),
                               platform::PathToWx(testsupport::InstanceLockFolder())));
    std::this_thread::sleep_for(60s);  // killed long before
}

TEST(Startup, SecondStartSaysItIsRunningAndTouchesNothing)
{
    testsupport::TempProgramFolder programFolder;
    const fs::path lockFile = testsupport::InstanceLockFolder() / platform::WxToPath(CVeltranoApp::InstanceLockName());
    const wxString self = platform::PathToWx(fs::read_symlink("/proc/self/exe"));
    const char* argv[] = {nullptr, "--gtest_filter=Startup.DISABLED_HoldInstanceLock",
                          "--gtest_also_run_disabled_tests", nullptr};
    const wxScopedCharBuffer selfUtf8 = self.utf8_str();
    argv[0] = selfUtf8.data();
    const long pid = wxExecute(const_cast<char**>(argv), wxEXEC_ASYNC | wxEXEC_HIDE_CONSOLE);
    ASSERT_GT(pid, 0);
    struct KillOnExit {
        long pid;
        ~KillOnExit() { wxProcess::Kill(pid, wxSIGKILL); }
    } killer{pid};
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { std::error_code ec; return fs::file_size(lockFile, ec) > 0 && !ec; }, 30s));

    platform::MessageRecorder messages;
    auto& app = wxGetApp();
    EXPECT_FALSE(app.CallOnInit());
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].text, wxString::FromUTF8("Brevanta正在运行！"));
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    // Nothing of the program folder was touched: no settings copied.
    EXPECT_FALSE(fs::exists(programFolder.Path() / u8"配置"));
}

namespace {

// Collects what is written to the process's stderr while it lives, where the
// toolkit writes its warnings.
class StderrCapture {
public:
    StderrCapture() : m_file(std::tmpfile())
    {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(fileno(m_file), STDERR_FILENO);
    }
    ~StderrCapture()
    {
        Restore();
        std::fclose(m_file);
    }
    std::string Text()
    {
        Restore();
        std::rewind(m_file);
        std::string text;
        for (int c; (c = std::fgetc(m_file)) != EOF;)
            text += static_cast<char>(c);
        return text;
    }

private:
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }

    std::FILE* m_file;
    int m_saved = -1;
};

// Starts the program, runs its event loop until it has laid itself out and
// painted, and closes it again.
template <typename WhileRunning>
void RunProgram(WhileRunning&& whileRunning)
{
    // A helper process of an earlier test may still hold the instance lock.
    ASSERT_TRUE(testsupport::RunEventLoopUntil(
        [] {
            wxSingleInstanceChecker checker;
            return checker.Create(CVeltranoApp::InstanceLockName(),
                                  platform::PathToWx(testsupport::InstanceLockFolder())) &&
                   !checker.IsAnotherRunning();
        },
        10s));
    auto& app = wxGetApp();
    wxWeakRef<CMainFrame> frame;
    {
        platform::MessageRecorder messages;
        ASSERT_TRUE(app.CallOnInit());
        frame = app.GetMainFrame();
        ASSERT_TRUE(frame);
        testsupport::RunEventLoopFor(500ms);
        EXPECT_TRUE(messages.Shown().empty());
    }
    whileRunning(*frame);
    EXPECT_TRUE(frame->Close(true));
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !frame; }, 5s));
    EXPECT_EQ(app.OnExit(), 0);
}

wxString Shown(const wxString& label)
{
    // "确定(&O)" reads 确定 on the button.
    return wxStripMenuCodes(label).BeforeFirst('(');
}

}  // namespace

TEST(Startup, ButtonsAndFileChoosersReadChineseUnderTheCLocale)
{
    // As under LANG=C: the "C" message locale and no language preference.
    std::setlocale(LC_MESSAGES, "C");
    ::unsetenv("LANGUAGE");
    wxTranslations::Set(nullptr);
    testsupport::TempProgramFolder programFolder;

    RunProgram([](CMainFrame& frame) {
        struct Case {
            wxWindowID id;
            const char* text;
        };
        const Case cases[] = {{wxID_OK, "确定"}, {wxID_CANCEL, "取消"}, {wxID_YES, "是"}, {wxID_NO, "否"}};
        for (const Case& c : cases) {
            wxButton button(&frame, c.id);
            EXPECT_EQ(Shown(button.GetLabel()), wxString::FromUTF8(c.text)) << c.text;
        }
        // A real message box of the program, answered by a "user".
        std::vector<wxString> labels;
        wxTheApp->CallAfter([&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* box = dynamic_cast<wxGenericMessageDialog*>(w); box && box->IsModal()) {
                    for (const wxWindowID id : {wxID_YES, wxID_NO, wxID_CANCEL})
                        if (auto* button = dynamic_cast<wxButton*>(box->FindWindow(id)))
                            labels.push_back(Shown(button->GetLabel()));
                    box->EndModal(wxID_CANCEL);
                }
        });
        platform::ShowMessage("?", platform::MessageButtons::YesNoCancel, platform::MessageIcon::Question, &frame);
        EXPECT_EQ(labels, (std::vector<wxString>{wxString::FromUTF8("是"), wxString::FromUTF8("否"),
                                                 wxString::FromUTF8("取消")}));
        // The toolkit's own choosers take their texts from its catalog.
        EXPECT_STREQ(dgettext("gtk30", "Select a File"), "选择文件");
        // Numbers are still read and written the "C" way.
        EXPECT_EQ(wxString::Format("%.1f", 2.5), "2.5");
        EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
    });
}

TEST(Startup, PrintsNoToolkitWarnings)
{
    testsupport::TempProgramFolder programFolder;
    StderrCapture capture;
    RunProgram([](CMainFrame&) {});
    const std::string text = capture.Text();
    EXPECT_EQ(text.find("Gtk-WARNING"), std::string::npos) << text;
    EXPECT_EQ(text.find("Gtk-CRITICAL"), std::string::npos) << text;
}

// What a killed update left: an install cut short right after it began (its
// marker and a part of the staging copy beside the program folder) and the
// download folder "temp". The start undoes it and says so once; the old
// program stays, and nothing of the update is left.
TEST(Startup, AnUpdateCutShortIsUndoneAndSaidOnce)
{
    testsupport::TempProgramFolder programFolder;
    const fs::path folder = programFolder.Path();
    const fs::path marker = folder.parent_path() / (folder.filename().string() + ".install");
    const fs::path staging = folder.parent_path() / (folder.filename().string() + ".staging");
    std::ofstream(marker).flush();
    fs::create_directories(staging / u8"配置");
    std::ofstream(staging / u8"配置" / "part").flush();
    fs::create_directories(folder / "temp");
    std::ofstream(folder / "temp" / "update.zip") << "the first bytes";

    auto& app = wxGetApp();
    for (const bool first : {true, false}) {
        platform::MessageRecorder messages;
        ASSERT_TRUE(app.CallOnInit());
        wxWeakRef<CMainFrame> frame = app.GetMainFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(messages.Texts(), first ? std::vector<wxString>{wxString::FromUTF8(
                                                "上次更新被中断,程序已恢复为更新前的版本!")}
                                          : std::vector<wxString>{});
        EXPECT_TRUE(frame->Close(true));
        EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !frame; }, 5s));
        EXPECT_EQ(app.OnExit(), 0);
    }
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_FALSE(fs::exists(folder / "temp"));
    EXPECT_FALSE(fs::exists(folder.parent_path() / (folder.filename().string() + ".updating")));
    EXPECT_TRUE(fs::exists(folder / u8"配置"));
    std::error_code ec;
    fs::remove_all(staging, ec);
    fs::remove(marker, ec);
}

// A program killed while its .xls reader or DWG converter ran left their
// scratch folders in the temporary folder; the next start removes those of
// ended programs, and leaves a running program's and other names alone.
TEST(Startup, RemovesTheScratchFoldersOfEndedPrograms)
{
    testsupport::TempProgramFolder programFolder;
    const testsupport::TempDir temp("scratch");
    const std::string keptTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", temp.Path().c_str(), 1);
    // A process number of a program that has ended.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string gone = std::to_string(ended), running = std::to_string(::getppid());
    for (const std::string& name : {"brevanta-dwg-" + gone + "-a8Xk2Q", "brevanta-xls-" + gone + "-b7Yt3R"}) {
        fs::create_directories(temp.Path() / name);
        std::ofstream(temp.Path() / name / "drawing.dxf") << "0\nEOF\n";
    }
    const std::set<std::string> kept = {"brevanta-dwg-" + running + "-a8Xk2Q", "brevanta-dwg-Zq81bT",
                                        "brevanta-dwgx-" + gone + "-a8Xk2Q"};
    for (const std::string& name : kept)
        fs::create_directories(temp.Path() / name / "inside");

    RunProgram([](CMainFrame&) {});

    if (keptTmp.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", keptTmp.c_str(), 1);
    EXPECT_EQ(testsupport::FolderNames(temp.Path()), kept);
}
