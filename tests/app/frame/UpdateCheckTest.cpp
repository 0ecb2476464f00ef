/*
 * Opens the main window against a local update server and checks three kinds of evidence: the
 * requests the server saw, the updater calls collected in launched, and the hand-over file
 * "veltrano.ini" in the program folder. The fixture lays out a temporary program folder and site
 * folder. A test changes their files before it opens a frame, because the check starts with the
 * window. The answer to a modal offer comes from a timer, since the code that shows the offer
 * blocks until it ends. The later tests send the upgrade and online support commands straight to
 * the frame.
 */
#include "support/BuildPaths.h"
#include "app/MainFrame.h"
#include "ui/CommandIds.h"
#include "app/project/DialogGengxin.h"
#include "app/shell/UpdateCheck.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"
#include "support/TempDir.h"
#include "support/UpdateFixtures.h"
#include "support/WxTestUtil.h"

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

// Answers the update offer whenever it shows, as the user would.
class OfferAnswerer : public wxTimer {
public:
    // The timer repeats every 20 ms and also fires inside the offer's own modal loop, which is
    // what lets it close a dialog the test body cannot reach.
    explicit OfferAnswerer(int answer) : m_answer(answer) { Start(20); }
    ~OfferAnswerer() override { Stop(); }
    void Notify() override
    {
        // An offer that is built but not yet modal is passed over and caught on a later tick, as
        // EndModal is meant for a running modal loop.
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* offer = dynamic_cast<CDialogGengxin*>(window); offer && offer->IsModal()) {
                ++shown;
                offer->EndModal(m_answer);
            }
    }
    int shown = 0;

private:
    int m_answer;
};

// A program folder whose "update.ini" points at a local update server, and
// an updater start that is recorded instead of run (unless a test runs it).
class UpdateCheckTest : public testing::Test {
protected:
    // wxConfigBase::Set returns the config it replaces, which is kept for the destructor. The new
    // one lives in the temporary folder, so the tests leave the user's own profile alone.
    UpdateCheckTest()
        : m_previousProfile(wxConfigBase::Set(new wxFileConfig(
              "Brevanta", wxString(), platform::PathToWx(m_work.Path() / "profile.ini"), wxString(),
              wxCONFIG_USE_LOCAL_FILE)))
    {
        fs::create_directories(m_program);
        fs::create_directories(m_site);
        // The name must match the CaFile entry that Settings writes.
        fs::copy_file(server.CertFile(), m_program / "cert.pem");
        Settings(server.Url("info.txt"));
        // The lambda reads updaterStarts at the time of the call, so a test may change the outcome
        // after the fixture is built.
        SetUpdaterLauncher([this](const std::vector<wxString>& argv) {
            launched.push_back(argv);
            return updaterStarts;
        });
    }
    ~UpdateCheckTest() override
    {
        // The launcher holds this fixture's address, so it goes before anything else is torn down.
        SetUpdaterLauncher({});
        for (auto& frame : m_frames)
            if (frame)
                frame->Destroy();
        // Destroy only queues a top-level window for deletion. The loop has to run until each weak
        // reference has turned null, or windows would outlive the fixture.
        testsupport::RunEventLoopUntil([this] {
            for (auto& frame : m_frames)
                if (frame)
                    return false;
            return true;
        });
        // Set hands back the fixture's file config, which is deleted here. This waits until the
        // frames are gone, and the temporary folder still exists for the config's last write.
        delete wxConfigBase::Set(m_previousProfile);
    }

    // Rewrites the whole file, so a later call replaces the constructor's settings. It takes
    // effect for a start-up check only if it comes before OpenFrame.
    void Settings(const std::string& address, const std::string& publicKey = std::string(64, '0'))
    {
        WriteWholeFile(m_program / "update.ini",
                       "[UPDATE]\nSvrIndex=" + address + "\nPublicKey=" + publicKey + "\nCaFile=cert.pem\n");
    }

    // The result is weak because an accepted update closes the window by itself; test it before
    // use. The copy in m_frames lets the destructor clear up what a test leaves open.
    wxWeakRef<CMainFrame> OpenFrame()
    {
        auto* frame = new CMainFrame;
        frame->Show();
        m_frames.emplace_back(frame);
        return frame;
    }

    // Waits until the frame's check has asked the service and its answer
    // had time to arrive.
    void WaitForTheCheck()
    {
        // A failed ASSERT leaves only this helper, and the calling test goes on. The fixed wait
        // after it is needed because a request is seen before its reply is handled, and a missing
        // offer has no event to wait for.
        ASSERT_TRUE(testsupport::RunEventLoopUntil([this] { return !server.Requests().empty(); }));
        testsupport::RunEventLoopFor(500ms);
    }

    std::string HandOverText() const
    {
        // Compared byte for byte: CRLF between the lines and none after the last, so a leftover
        // key or an extra line end fails the test.
        return "[COMMON]\r\nSvrIndex=" + server.Url("info.txt") + "\r\nVersion=1.0.0.0";
    }

    std::vector<wxString> UpdaterCall() const
    {
        return {platform::PathToWx(m_program / "Novaltic"), "-u"};
    }

    // Declaration order matters here: the folders are derived from m_work, and the server and the
    // profile use them in turn.
    testsupport::TempDir m_work;
    fs::path m_program = m_work.Path() / "program";
    fs::path m_site = m_work.Path() / "site";
    testsupport::UpdateServer server{m_site, m_work.Path()};
    platform::ScopedProgramFolder m_scope{m_program};
    wxConfigBase* m_previousProfile;
    std::vector<wxWeakRef<CMainFrame>> m_frames;
    std::vector<std::vector<wxString>> launched;
    bool updaterStarts = true;
};

TEST_F(UpdateCheckTest, OnlyANewerWellFormedVersionIsOffered)
{
    struct Case {
        std::optional<std::string> reply;  // none: the service answers 404
        bool offered;
    };
    const Case cases[] = {
        {"x#1.0.0.1#https://h/u.zip#y", true},
        {"x#2.1#https://h/u.zip#", true},
        {"x#1.0.0.0#https://h/u.zip#y", false},
        {"x#1.0#https://h/u.zip#y", false},
        {"x#0.9.9.9#https://h/u.zip#y", false},
        {"Error", false},
        {"2.1.0.0", false},
        {"x#2.1.0.0#https://h/u.zip", false},
        {"x#2.1.0.0##y", false},
        {"x#2.1.0.0b#https://h/u.zip#y", false},
        {"x##https://h/u.zip#y", false},
        {std::nullopt, false},
    };
    for (const Case& c : cases) {
        const std::string what = c.reply.value_or("(404)");
        // Removed first, so that a case without a reply really leaves nothing to serve.
        fs::remove(m_site / "info.txt");
        if (c.reply)
            WriteWholeFile(m_site / "info.txt", *c.reply);
        // A stale hand-over file with other values and an extra key. It must be replaced as a
        // whole in each case, even when nothing is offered.
        WriteWholeFile(m_program / "veltrano.ini", "[COMMON]\r\nSvrIndex=old\r\nVersion=0.1\r\nExtra=1\r\n");
        // Emptied so that the wait below sees this round's request and not the one before.
        WriteWholeFile(m_work.Path() / "requests.log", "");
        OfferAnswerer later(wxID_CANCEL);
        wxWeakRef<CMainFrame> frame = OpenFrame();
        WaitForTheCheck();
        EXPECT_EQ(later.shown, c.offered ? 1 : 0) << what;
        EXPECT_EQ(ReadWholeFile(m_program / "veltrano.ini"), HandOverText()) << what;
        EXPECT_TRUE(frame) << what << ": 下次再说 keeps the program open";
        if (frame)
            frame->Destroy();
    }
    EXPECT_TRUE(launched.empty());
}

TEST_F(UpdateCheckTest, UpdateNowHandsOverToTheUpdaterWhichInstallsTheNewVersion)
{
    testsupport::MakerKey maker(m_work.Path());
    Settings(server.Url("info.txt"), maker.PublicHex());
    // The real updater is placed under the name that UpdaterCall expects.
    fs::copy_file(BREVANTA_NOVALTIC_PROGRAM, m_program / "Novaltic");
    // The updater starts the main program ("--version") before putting the
    // new folder in place.
    fs::copy_file(BREVANTA_MAIN_PROGRAM, m_program / "Brevanta");
    // The script writes its marker into the folder given as its first argument. Finding the marker
    // in m_program later proves both that the script ran and that it was given the program folder.
    testsupport::WriteZip(m_site / "update.zip",
                          {{"update/", ""}, {"update/update.sh", "echo updated > \"$1/marker.txt\"\n"}});
    // Signed once the zip is complete, with the key whose public half went into "update.ini"
    // above.
    maker.Sign(m_site / "update.zip");
    WriteWholeFile(m_site / "info.txt", "x#2.1.0.0#" + server.Url("update.zip") + "#y");

    // The updater really runs, unattended, as the user pressing 开始更新.
    std::unique_ptr<testsupport::ChildProcess> updater;
    SetUpdaterLauncher([&](const std::vector<wxString>& argv) {
        launched.push_back(argv);
        std::vector<std::string> args;
        for (const wxString& arg : argv)
            args.push_back(platform::ToUtf8(arg));
        // Added to the child's arguments only, so launched keeps the call as the program made it
        // and can be compared with UpdaterCall().
        args.push_back("-a");
        updater = std::make_unique<testsupport::ChildProcess>(args);
        return true;
    });
    OfferAnswerer now(wxID_OK);
    wxWeakRef<CMainFrame> frame = OpenFrame();
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !frame; }, 20s)) << "the main window closes";
    EXPECT_EQ(now.shown, 1);
    ASSERT_EQ(launched, (std::vector<std::vector<wxString>>{UpdaterCall()}));
    ASSERT_TRUE(updater);
    ASSERT_TRUE(updater->Wait(60s));
    EXPECT_EQ(updater->ExitCode(), 0);
    EXPECT_EQ(ReadWholeFile(m_program / "marker.txt"), "updated\n");
    EXPECT_EQ(ReadWholeFile(m_program / "veltrano.ini"),
              "[COMMON]\r\nSvrIndex=" + server.Url("info.txt") + "\r\nVersion=2.1.0.0");
}

TEST_F(UpdateCheckTest, NoCheckRunsWhileTheUpdateMarkerIsThere)
{
    WriteWholeFile(m_program / "shengji.ini", "");
    // A reply that would be offered if the check ran, so the silence below is due to the marker.
    WriteWholeFile(m_site / "info.txt", "x#2.1.0.0#https://h/u.zip#y");
    OfferAnswerer later(wxID_CANCEL);
    OpenFrame();
    testsupport::RunEventLoopFor(700ms);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(fs::exists(m_program / "veltrano.ini"));
    EXPECT_EQ(later.shown, 0);
}

// An "update.ini" over the size limit (300 MB, sparse) is refused unread:
// the start says so once, naming the file, and asks nothing; the upgrade
// command says the same instead of handing over.
TEST_F(UpdateCheckTest, AnUpdateIniOverTheLimitIsNamedOnceAndNothingIsAsked)
{
    WriteWholeFile(m_site / "info.txt", "x#2.1.0.0#https://h/u.zip#y");
    // Growing the file keeps the valid settings at its front, so a program that read it anyway
    // would find the address and ask the server.
    fs::resize_file(m_program / "update.ini", 300ull << 20);
    const wxString refused = wxString::FromUTF8("程序文件夹中的“update.ini”过大(超过1 MB),没有读取,请检查此文件!");
    platform::MessageRecorder messages;
    OfferAnswerer later(wxID_CANCEL);
    const auto started = std::chrono::steady_clock::now();
    wxWeakRef<CMainFrame> frame = OpenFrame();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    testsupport::RunEventLoopFor(700ms);
    EXPECT_EQ(messages.Texts(), std::vector<wxString>{refused});
    EXPECT_EQ(later.shown, 0);

    // Cleared so that the next comparison counts the upgrade command's message alone.
    messages.Clear();
    wxCommandEvent upgrade(wxEVT_MENU, cmd::ID_VERSION_UPGRADE);
    frame->GetEventHandler()->ProcessEvent(upgrade);
    testsupport::RunEventLoopFor(300ms);
    EXPECT_EQ(messages.Texts(), std::vector<wxString>{refused});
    EXPECT_TRUE(launched.empty());
    EXPECT_TRUE(frame) << "the program stays open";
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(fs::exists(m_program / "veltrano.ini"));
}

// A "网址.ini" over the size limit (300 MB, sparse) is left unread, at the
// start too: 在线支持 names the file instead of asking anything.
TEST_F(UpdateCheckTest, ASiteAddressFileOverTheLimitIsNamedByOnlineSupport)
{
    // The marker keeps the start-up check out of the way.
    WriteWholeFile(m_program / "shengji.ini", "");
    const fs::path sites = m_program / fs::path(std::u8string(u8"网址.ini"));
    WriteWholeFile(sites, "SupportGroup=https://support.site.test/group/\n");
    fs::resize_file(sites, 300ull << 20);
    const auto started = std::chrono::steady_clock::now();
    wxWeakRef<CMainFrame> frame = OpenFrame();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    testsupport::RunEventLoopFor(300ms);
    platform::MessageRecorder messages;
    wxCommandEvent support(wxEVT_MENU, cmd::ID_ONLINE_SUPPORT);
    frame->GetEventHandler()->ProcessEvent(support);
    testsupport::RunEventLoopFor(300ms);
    EXPECT_EQ(messages.Texts(),
              std::vector<wxString>{wxString::FromUTF8("程序文件夹中的“网址.ini”过大(超过1 MB),没有读取,请检查此文件!")});
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(UpdateCheckTest, UpgradeCommandHandsOverOnlyWithAnAddress)
{
    // The marker keeps the start-up check out of the way.
    WriteWholeFile(m_program / "shengji.ini", "");
    struct Case {
        std::string address;
        bool addressSet;
        bool updaterStarts;
        std::vector<wxString> messages;
    };
    const wxString notSet = UpdateAddressNotSetMessage();
    // A plain http address gets the same message as a missing one. The last two rows share a good
    // address and differ only in whether the updater starts.
    const Case cases[] = {
        {"", false, true, {notSet}},
        {"http://127.0.0.1/info.txt", false, true, {notSet}},
        {server.Url("info.txt"), true, true, {}},
        {server.Url("info.txt"), true, false, {wxString::FromUTF8("无法启动更新程序Novaltic！")}},
    };
    for (const Case& c : cases) {
        const bool handsOver = c.addressSet && c.updaterStarts;
        updaterStarts = c.updaterStarts;
        Settings(c.address);
        fs::remove(m_program / "veltrano.ini");
        launched.clear();
        platform::MessageRecorder messages;
        wxWeakRef<CMainFrame> frame = OpenFrame();
        testsupport::RunEventLoopFor(50ms);
        wxCommandEvent upgrade(wxEVT_MENU, cmd::ID_VERSION_UPGRADE);
        frame->GetEventHandler()->ProcessEvent(upgrade);
        // When the window should stay open, this simply runs out after 300 ms. The result is
        // ignored because the check on frame below decides.
        testsupport::RunEventLoopUntil([&] { return !frame; }, handsOver ? 10s : 300ms);
        EXPECT_EQ(messages.Texts(), c.messages) << c.address;
        // A failed start is recorded too: in the last row the launcher is called and returns
        // false, so one call is expected although the window stays.
        EXPECT_EQ(launched, c.addressSet ? std::vector<std::vector<wxString>>{UpdaterCall()}
                                       : std::vector<std::vector<wxString>>{})
            << c.address;
        if (c.addressSet)
            EXPECT_EQ(ReadWholeFile(m_program / "veltrano.ini"), HandOverText());
        else
            EXPECT_FALSE(fs::exists(m_program / "veltrano.ini")) << c.address;
        EXPECT_EQ(!frame, handsOver) << c.address << ": the main window closes only once the updater runs";
        if (frame)
            frame->Destroy();
    }
    // The command leaves asking the server to the updater.
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
