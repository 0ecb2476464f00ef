/*
 * Runs the built updater against a local update server and checks its status line, its exit code
 * and what is left on disk. The fixture lays out a throwaway program folder, a site and a maker's
 * key; tests publish an archive there with a good or spoiled manifest, then start the updater as a
 * child process with -u -a or drive its dialog in a modal loop. The program folder is pictured
 * before a run that must change nothing and again after it, so the picture has to be taken once
 * all settings are written.
 */
#include "support/BuildPaths.h"
#include "updater/NovalticDlg.h"

#include "updater/Install.h"

#include "support/ProcessEnds.h"
#include "support/TempDir.h"
#include "support/UpdateFixtures.h"
#include "support/WxTestUtil.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadWholeFile;
using testsupport::U;
using testsupport::WriteWholeFile;
using testsupport::ZipEntry;

// The script gets the folder it may change as its first argument, so marker.txt in the program
// folder tells whether a script's changes arrived there.
const char* const kMarkerScript = "echo updated > \"$1/marker.txt\"\n";

// Good: the maker's manifest; None: no manifest; Tampered: the archive
// changed after signing; Forged: the manifest's version changed after signing.
enum class Signature { Good, None, Tampered, Forged };

// A program folder with the updater, its settings and the hand-over file,
// and a local update server with the maker's signed release.
class UpdaterFixture : public ::testing::Test {
protected:
    // The members at the end of the class are built before this body runs, so the certificate, the
    // key and the server's address can be used here, while the program and site folders still have
    // to be created.
    UpdaterFixture()
    {
        fs::create_directories(m_program);
        fs::create_directories(m_site);
        // The updater refuses a certificate file outside its program folder, so a copy goes in
        // under the plain name that update.ini gives.
        fs::copy_file(server.CertFile(), m_program / "cert.pem");
        fs::copy_file(BREVANTA_NOVALTIC_PROGRAM, m_program / "Novaltic");
        // The main program as far as the updater's start check sees it.
        WriteWholeFile(m_program / "Brevanta", "#!/bin/sh\necho 1.0.0.0\n");
        fs::permissions(m_program / "Brevanta", fs::perms(0755));
        WriteWholeFile(m_program / "update.ini",
                       "[UPDATE]\r\nPublicKey=" + maker.PublicHex() + "\r\nCaFile=cert.pem\r\n");
        HandOver(server.Url("info.txt"));
    }

    void HandOver(const std::string& address)
    {
        // Version comes last and has no line end. Version() relies on that, and the first test
        // checks that the updater keeps the file in this form.
        WriteWholeFile(m_program / "veltrano.ini", "[COMMON]\r\nSvrIndex=" + address + "\r\nVersion=1.0.0.0");
    }

    // The reply names replyVersion; the manifest signs the archive as
    // signedVersion (the reply's when empty).
    void Publish(const std::vector<ZipEntry>& entries, Signature signature = Signature::Good,
                 const std::string& archivePath = "update.zip", const std::string& replyVersion = "2.1.0.0",
                 const std::string& signedVersion = {})
    {
        // The file keeps this name on disk whatever archivePath says; archivePath goes only into
        // the address in the reply, which lets a test ask for the same archive by another route.
        const fs::path archive = m_site / "update.zip";
        const fs::path manifest = m_site / "update.zip.manifest";
        // A test may publish several times. A manifest left from the call before would turn the
        // None case into one with a manifest.
        fs::remove(manifest);
        testsupport::WriteZip(archive, entries);
        // Signing comes before the two kinds of damage below, so that the signature was right for
        // what it covered at the time.
        if (signature != Signature::None)
            maker.Sign(archive, signedVersion.empty() ? replyVersion : signedVersion);
        if (signature == Signature::Tampered) {
            std::string bytes = ReadWholeFile(archive);
            // One flipped bit in the middle byte leaves the size as signed, so the size alone
            // cannot give the change away; the hash has to.
            bytes[bytes.size() / 2] ^= 0x20;
            WriteWholeFile(archive, bytes);
        }
        if (signature == Signature::Forged) {
            std::string text = ReadWholeFile(manifest);
            text[text.find("version=") + 8] = '9';
            WriteWholeFile(manifest, text);
        }
        WriteWholeFile(m_site / "info.txt", "x#" + replyVersion + "#" + server.Url(archivePath) + "#y");
    }

    // Returns everything after "Version=" up to the end of the file, so it fits only the layout
    // that HandOver writes, where the version is last and no line end follows.
    std::string Version() const
    {
        const std::string text = ReadWholeFile(m_program / "veltrano.ini");
        return text.substr(text.find("Version=") + 8);
    }

    // Declared first because the paths, the server and the key below are built from it in this
    // order; it is also destroyed last, so the folder outlives the server that uses it.
    testsupport::TempDir m_work;
    // The blank in the name is deliberate work for the updater: a path passed on without quoting
    // would fall apart at it.
    fs::path m_program = m_work.Path() / "program folder";
    fs::path m_site = m_work.Path() / "site";
    testsupport::UpdateServer server{m_site, m_work.Path()};
    testsupport::MakerKey maker{m_work.Path()};
};

// The whole way of a successful unattended run: one status line, exit code 0, the script's change
// in the program folder, the new version recorded and the temp folder gone.
TEST_F(UpdaterFixture, UnattendedUpdateInstallsAndRecordsTheVersion)
{
    // Settings as a hand writes them: blanks around the values, and a
    // section header left open above them.
    WriteWholeFile(m_program / "update.ini", "[Tools\r\n[UPDATE]\r\nPublicKey= " + maker.PublicHex() +
                                                 " \r\nCaFile=\tcert.pem \r\n");
    Publish({{"update/", ""}, {"update/update.sh", kMarkerScript}, {"update/bin/a.txt", "a"}});
    const auto [output, code] = testsupport::RunToEnd({(m_program / "Novaltic").string(), "-u", "-a"});
    EXPECT_EQ(output, "您的程序已经升级为最新版本!\n");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadWholeFile(m_program / "marker.txt"), "updated\n");
    // The whole file is compared, so the address, the order of the lines and the missing last line
    // end must survive the change of version as well.
    EXPECT_EQ(ReadWholeFile(m_program / "veltrano.ini"),
              "[COMMON]\r\nSvrIndex=" + server.Url("info.txt") + "\r\nVersion=2.1.0.0");
    EXPECT_FALSE(fs::exists(m_program / "temp"));
}

// Each case runs the real updater once and expects its own status text, exit code 1, and a program
// folder and version exactly as before.
TEST_F(UpdaterFixture, AFailedUpdateSaysWhyAndChangesNothing)
{
    const std::vector<ZipEntry> good{{"update/update.sh", kMarkerScript}};
    // The two defaulted members at the end let a row leave out what it does not vary: a newer
    // version and a certificate file inside the folder.
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        Signature signature;
        bool serverThere;
        const char* text;
        const char* version = "2.1.0.0";
        bool caFileOutside = false;
    };
    // The rows reach different stages of an update. The archive with "../x" and the ones with bad
    // scripts are well signed, so it is the unpacking, the script's exit code or the start check
    // that must stop them. Two rows change files before they fail, one by replacing Brevanta with
    // a program that exits with 3, one by writing the marker and exiting with 2; there the
    // unchanged folder shows that the changes did not stay.
    const Case cases[] = {
        {"tampered archive", good, Signature::Tampered, true, "更新文件的签名无效,程序未作更改!"},
        {"forged manifest", good, Signature::Forged, true, "更新文件的签名无效,程序未作更改!"},
        {"no manifest", good, Signature::None, true, "未能取得更新文件的签名清单,程序未作更改!"},
        {"certificate file outside the program folder", good, Signature::Good, true,
         "更新失败,请检测网络是否正常!", "2.1.0.0", true},
        {"entry leaving the folder", {{"update/update.sh", kMarkerScript}, {"../x", "x"}}, Signature::Good, true,
         "提取更新文件失败!"},
        {"script failing", {{"update/update.sh", "exit 1\n"}}, Signature::Good, true, "执行更新文件失败!"},
        {"no script", {{"update/readme.txt", "r"}}, Signature::Good, true, "提取更新文件不完整!"},
        {"new program not starting",
         {{"update/update.sh", "cp Brevanta \"$1/Brevanta\"\n"}, {"update/Brevanta", "#!/bin/sh\nexit 3\n", false, 0755}},
         Signature::Good, true, "新版本程序无法启动,程序未作更改!"},
        {"script failing after changing files", {{"update/update.sh", std::string(kMarkerScript) + "exit 2\n"}},
         Signature::Good, true, "执行更新文件失败!"},
        {"no server", good, Signature::Good, false, "更新失败,请检测网络是否正常!"},
        {"same version", good, Signature::Good, true, "您的程序已经是最新版本!", "1.0.0.0"},
        {"older version", good, Signature::Good, true, "您的程序已经是最新版本!", "0.9"},
    };
    for (const Case& c : cases) {
        Publish(c.entries, c.signature, "update.zip", c.version);
        // Nothing is expected to listen on port 1 of the local machine, so the connection is
        // refused rather than left waiting.
        HandOver(c.serverThere ? server.Url("info.txt") : "https://127.0.0.1:1/info.txt");
        // The name must not leave the program folder, not even naming a
        // file that would do.
        WriteWholeFile(m_program / "update.ini",
                       "[UPDATE]\r\nPublicKey=" + maker.PublicHex() + "\r\nCaFile=" +
                           (c.caFileOutside ? server.CertFile().string() : std::string("cert.pem")) + "\r\n");
        // Taken after the settings are rewritten for this case, so that only what the updater does
        // can make a difference.
        const std::string before = testsupport::FolderPicture(m_program);
        const auto [output, code] = testsupport::RunToEnd({(m_program / "Novaltic").string(), "-u", "-a"});
        EXPECT_EQ(output, std::string(c.text) + "\n") << c.what;
        EXPECT_EQ(code, 1) << c.what;
        EXPECT_EQ(testsupport::FolderPicture(m_program), before) << c.what;
        EXPECT_EQ(Version(), "1.0.0.0") << c.what;
    }
}

// Settings files as a hand writes them (a byte order mark, an indented
// header, blanks around '='): the key and the certificate file are found,
// so the maker's signature is what decides, not a failed connection.
TEST_F(UpdaterFixture, HandWrittenSettingsAreTakenAndTheSignatureDecides)
{
    // The three bytes of the UTF-8 byte order mark. They stand directly before the first header,
    // which would not be recognised if they were read as part of it.
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* what;
        Signature signature;
        const char* text;
        int code;
        const char* version;
    };
    const Case cases[] = {
        {"tampered archive", Signature::Tampered, "更新文件的签名无效,程序未作更改!", 1, "1.0.0.0"},
        {"the maker's archive", Signature::Good, "您的程序已经升级为最新版本!", 0, "2.1.0.0"},
    };
    // Both settings files are written anew in each pass, so each case starts from version 1.0.0.0.
    for (const Case& c : cases) {
        Publish({{"update/update.sh", kMarkerScript}}, c.signature);
        WriteWholeFile(m_program / "update.ini", bom + " [UPDATE]\r\n\tPublicKey = " + maker.PublicHex() +
                                                     "\r\n  CaFile = cert.pem\r\n");
        WriteWholeFile(m_program / "veltrano.ini",
                       bom + "[COMMON]\r\nSvrIndex = " + server.Url("info.txt") + "\r\n  Version = 1.0.0.0\r\n");
        const auto [output, code] = testsupport::RunToEnd({(m_program / "Novaltic").string(), "-u", "-a"});
        EXPECT_EQ(output, std::string(c.text) + "\n") << c.what;
        EXPECT_EQ(code, c.code) << c.what;
        // The version is written in the place and the layout it had.
        EXPECT_EQ(ReadWholeFile(m_program / "veltrano.ini"), bom + "[COMMON]\r\nSvrIndex = " + server.Url("info.txt") +
                                                                 "\r\n  Version = " + c.version + "\r\n")
            << c.what;
    }
}

// A settings file over the size limit (300 MB, sparse) is named in the
// status line at once, and nothing is asked of the network or changed.
TEST_F(UpdaterFixture, ASettingsFileOverTheLimitIsNamedAndNothingIsAsked)
{
    Publish({{"update/update.sh", kMarkerScript}});
    for (const char* name : {"veltrano.ini", "update.ini"}) {
        // Writing both files again brings the one enlarged in the pass before back to its normal
        // size, so only one file at a time is over the limit and the message can name just that
        // one.
        HandOver(server.Url("info.txt"));
        WriteWholeFile(m_program / "update.ini",
                       "[UPDATE]\r\nPublicKey=" + maker.PublicHex() + "\r\nCaFile=cert.pem\r\n");
        // Growing the file this way adds zeros without writing them out: 300 << 20 is 314572800
        // bytes, far over the limit of 1 MB.
        fs::resize_file(m_program / name, 300ull << 20);
        // The names are enough here, as the size of the large file is checked on its own below.
        // They are sorted because a directory is listed in no fixed order.
        std::vector<std::string> before;
        for (const auto& entry : fs::directory_iterator(m_program))
            before.push_back(entry.path().filename().string());
        std::sort(before.begin(), before.end());

        const auto started = std::chrono::steady_clock::now();
        const auto [output, code] = testsupport::RunToEnd({(m_program / "Novaltic").string(), "-u", "-a"});
        // A generous bound for a slow machine; the point is that the run ends by itself and does
        // not work its way through the large file.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << name;
        EXPECT_EQ(output, "程序文件夹中的“" + std::string(name) + "”过大(超过1 MB),没有读取,请检查此文件!\n");
        EXPECT_EQ(code, 1) << name;
        // The server has been running since the fixture was built, so an empty list means that not
        // even the version was asked for.
        EXPECT_TRUE(server.Requests().empty()) << name;
        std::vector<std::string> after;
        for (const auto& entry : fs::directory_iterator(m_program))
            after.push_back(entry.path().filename().string());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before) << name;
        EXPECT_EQ(fs::file_size(m_program / name), 300ull << 20) << name;
        EXPECT_FALSE(fs::exists(m_program / "marker.txt")) << name;
    }
}

TEST_F(UpdaterFixture, TheVersionComesOnlyFromTheSignedManifest)
{
    // An old release offered under a higher number than it has.
    Publish({{"update/update.sh", kMarkerScript}}, Signature::Good, "update.zip", "9.9.9.9", "1.0.0.0");
    const std::string before = testsupport::FolderPicture(m_program);
    const auto refused = testsupport::RunToEnd({(m_program / "Novaltic").string(), "-u", "-a"});
    EXPECT_EQ(refused, std::make_pair(std::string("您的程序已经是最新版本!\n"), 1));
    EXPECT_EQ(testsupport::FolderPicture(m_program), before);

    // The genuine next release still installs, as its own version.
    Publish({{"update/update.sh", kMarkerScript}}, Signature::Good, "update.zip", "9.9.9.9", "2.1.0.0");
    const auto installed = testsupport::RunToEnd({(m_program / "Novaltic").string(), "-u", "-a"});
    EXPECT_EQ(installed, std::make_pair(std::string("您的程序已经升级为最新版本!\n"), 0));
    EXPECT_EQ(ReadWholeFile(m_program / "marker.txt"), "updated\n");
    EXPECT_EQ(Version(), "2.1.0.0");
}

// cp onto an existing file keeps that file's mode, so the script removes Brevanta first; otherwise
// the old 0755 would hide a lost mode. The new Brevanta must also start, as the updater checks
// that before it keeps the change.
TEST_F(UpdaterFixture, ProgramsKeepTheirModesFromTheArchive)
{
    // The script copies without setting modes: the archive's are the ones
    // the new files get.
    Publish({{"update/update.sh", "rm \"$1/Brevanta\"\ncp Brevanta \"$1/\"\ncp -R bin \"$1/\"\n"},
             {"update/Brevanta", "#!/bin/sh\necho 2.1.0.0\n", false, 0755},
             {"update/bin/helper", "#!/bin/sh\n", false, 0750},
             {"update/bin/data.txt", "d", false, 0644}});
    const auto [output, code] = testsupport::RunToEnd({(m_program / "Novaltic").string(), "-u", "-a"});
    EXPECT_EQ(output, "您的程序已经升级为最新版本!\n");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Version(), "2.1.0.0");
    // The mask 0111 leaves only the three execute bits: 0755 gives 0111, 0750 gives 0110 and 0644
    // gives none. The read and write bits are not compared.
    EXPECT_EQ(fs::status(m_program / "Brevanta").permissions() & fs::perms(0111), fs::perms(0111));
    EXPECT_EQ(fs::status(m_program / "bin" / "helper").permissions() & fs::perms(0111), fs::perms(0110));
    EXPECT_EQ(fs::status(m_program / "bin" / "data.txt").permissions() & fs::perms(0111), fs::perms::none);
}

// The script writes its marker into the folder it was given and then kills its parent, the
// updater. The marker must still be missing from the program folder, so the script has to work on
// some other folder until the update is complete.
TEST_F(UpdaterFixture, AnUpdaterKilledDuringTheScriptLeavesTheOldProgramAndVersion)
{
    // Taken before the first run and compared only after the second, so it covers both the kill
    // and the clearing up.
    const std::string before = testsupport::FolderPicture(m_program, true);
    Publish({{"update/update.sh", std::string(kMarkerScript) + "kill -9 $PPID\nsleep 1\n"}});
    const auto [output, code] = testsupport::RunToEnd({(m_program / "Novaltic").string(), "-u", "-a"});
    EXPECT_EQ(output, "");
    // RunToEnd gives -1 for a child that a signal ended, which sets it apart from the updater's
    // own codes 0 and 1.
    EXPECT_EQ(code, -1) << "killed";
    EXPECT_FALSE(fs::exists(m_program / "marker.txt"));
    EXPECT_EQ(Version(), "1.0.0.0");

    // The next run clears what the killed one left and finds the version
    // still to install.
    Publish({{"update/update.sh", "exit 0\n"}}, Signature::Good, "update.zip", "1.0.0.0");
    // The release on offer now has the installed version, so this run installs nothing; what
    // disappears is cleared by the run's tidying and not replaced by an update.
    const auto [again, againCode] = testsupport::RunToEnd({(m_program / "Novaltic").string(), "-u", "-a"});
    EXPECT_EQ(again, "您的程序已经是最新版本!\n");
    EXPECT_EQ(testsupport::FolderPicture(m_program, true), before);
    std::vector<std::string> beside;
    // The folders used for an install lie beside the program folder, where the picture of the
    // program folder does not reach, so the parent folder is listed too.
    for (const auto& entry : fs::directory_iterator(m_work.Path()))
        beside.push_back(entry.path().filename().string());
    EXPECT_EQ(std::count(beside.begin(), beside.end(), "program folder.staging"), 0);
    EXPECT_EQ(std::count(beside.begin(), beside.end(), "program folder.install"), 0);
}

// Uses both sides of the same call: while the updater lives, its download must be left alone; once
// it is dead, the same call must remove what it left.
TEST_F(UpdaterFixture, AStartAfterAnUpdaterKilledDuringTheDownloadRemovesWhatItLeft)
{
    // Two million bytes that vary, since a run of zeros would shrink to almost nothing if packed
    // and the download would be over too soon. For i = 1 the product 2654435761 shifted right by
    // 13 is 324027, of which the low byte 187 is kept.
    std::string filler(2'000'000, '\0');
    for (std::size_t i = 0; i < filler.size(); ++i)
        filler[i] = static_cast<char>(i * 2654435761u >> 13);
    Publish({{"update/update.sh", kMarkerScript}, {"update/big.bin", filler}}, Signature::Good, "slow/update.zip");
    const std::string before = testsupport::FolderPicture(m_program, true);
    const fs::path partial = m_program / "temp" / "update.zip";

    testsupport::ChildProcess updater({(m_program / "Novaltic").string(), "-u", "-a"});
    // The wait is bounded, so an updater that never begins its download fails the test instead of
    // hanging it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::error_code ec;
    // For a missing file file_size sets ec and returns the largest value, not 0, so both
    // conditions are needed. The size is asked first, so ec belongs to this round.
    while ((fs::file_size(partial, ec) == 0 || ec) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GT(fs::file_size(partial, ec), 0u) << "the download has begun";
    // The main program started meanwhile leaves the download alone.
    EXPECT_EQ(novaltic::TidyUpdateLeftovers(m_program), novaltic::InstallRecovery::None);
    EXPECT_TRUE(fs::exists(partial));

    ::kill(updater.Pid(), SIGKILL);
    // The process must really have ended before the next call, because a download in progress is
    // left alone.
    ASSERT_TRUE(updater.Wait(std::chrono::seconds(10)));
    // The result is the same as above although the folder is cleared this time: None does not tell
    // whether anything was removed.
    EXPECT_EQ(novaltic::TidyUpdateLeftovers(m_program), novaltic::InstallRecovery::None);
    EXPECT_EQ(testsupport::FolderPicture(m_program, true), before);
    // The lock that marks a running update must not stay behind either.
    EXPECT_FALSE(fs::exists(novaltic::UpdateSessionLockOf(m_program)));
    EXPECT_EQ(Version(), "1.0.0.0");
}

// Runs the dialog modally over the fixture's program folder; step runs inside
// its modal loop, and the dialog must end by itself.
int RunDialog(CNovalticDlg& dialog, const std::function<void()>& step)
{
    // The step is only queued here and runs once ShowModal has started its loop. Called directly,
    // it would click Cancel before there was a modal loop to end.
    wxTheApp->CallAfter(step);
    return dialog.ShowModal();
}

// Hands the button's event straight to its handlers, without a mouse or a focused window; they
// have run by the time Click returns. A missing button ends only this function, and the test is
// marked as failed.
void Click(CNovalticDlg& dialog, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    auto* button = testsupport::FindControl<wxButton>(&dialog, id);
    ASSERT_NE(button, nullptr);
    // An event built by hand has no source; it is set so that handlers see the button as they
    // would after a real click.
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// The slow download gives the test time to cancel in the middle of it. The dialog must then close
// by itself with the folder unchanged.
TEST_F(UpdaterFixture, CancelDuringTheDownloadEndsCleanly)
{
    std::string filler(2'000'000, '\0');
    for (std::size_t i = 0; i < filler.size(); ++i)
        filler[i] = static_cast<char>(i * 2654435761u >> 13);
    Publish({{"update/update.sh", kMarkerScript}, {"update/big.bin", filler}}, Signature::Good, "slow/update.zip");
    const std::string before = testsupport::FolderPicture(m_program);

    CNovalticDlg dialog(nullptr, m_program);
    const auto started = std::chrono::steady_clock::now();
    const int result = RunDialog(dialog, [&] {
        Click(dialog, CNovalticDlg::IDC_START);
        // Runs the event loop meanwhile, since the worker's progress reaches the dialog only
        // through it. The status is the text followed by a percentage, so the wait goes past
        // "...0%" and ends at "...1%" or later; "...10%" does not end with "...0%" and counts as
        // well.
        EXPECT_TRUE(testsupport::RunEventLoopUntil([&] {
            const wxString status = dialog.StatusText();
            return status.StartsWith(U("正在下载新版本,请等待...")) && !status.EndsWith("...0%");
        }));
        // The wait above ended above 0%, so the gauge has to have moved too.
        EXPECT_GT(testsupport::FindControl<wxGauge>(&dialog, CNovalticDlg::IDC_PROGRESS)->GetValue(), 0);
        EXPECT_TRUE(testsupport::FindControl<wxStaticText>(&dialog, CNovalticDlg::IDC_BYTES)->GetLabel().EndsWith(" MB"));
        // The dialog ends itself once the worker has stopped.
        Click(dialog, CNovalticDlg::IDC_CANCEL);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    // ShowModal has returned, but the dialog object still lives on the stack, so its last status
    // can be read.
    EXPECT_EQ(dialog.StatusText(), U("更新已取消!"));
    EXPECT_EQ(testsupport::FolderPicture(m_program), before);
    EXPECT_EQ(Version(), "1.0.0.0");
}

// An update script that never ends: 取消 kills it (and what it started)
// at once, and so does its time limit (shortened here); the update ends with
// its one status text and leaves the program as it was.
TEST_F(UpdaterFixture, AHangingUpdateScriptEndsAtCancelOrAtItsLimit)
{
    using namespace std::chrono_literals;
    // Kept outside the program folder, where it would show up as a difference in the picture.
    const fs::path pidFile = m_work.Path() / "sleep.pid";
    // The script starts sleep in the background, notes its process number from $! and waits for
    // it. Killing the shell alone would leave sleep running, which the last check of the loop
    // would find.
    Publish({{"update/update.sh", "sleep 100000 &\necho $! > \"" + pidFile.string() + "\"\nwait\n"}});
    const std::string before = testsupport::FolderPicture(m_program);
    struct Case {
        const char* what;
        bool cancel;
        std::chrono::milliseconds limit;
        const char* text;
    };
    // The cancel case has a limit of five minutes, so its quick end can only come from the click;
    // the other case is never cancelled while the script runs.
    const Case cases[] = {
        {"取消", true, 5min, "更新已取消!"},
        {"time limit", false, 1s, "执行更新文件超时,程序未作更改!"},
    };
    for (const Case& c : cases) {
        // The wait below takes the appearance of this file as the sign that the script runs; the
        // file of the case before would end it at once.
        fs::remove(pidFile);
        CNovalticDlg dialog(nullptr, m_program);
        dialog.SetScriptTimeLimit(c.limit);
        // The time is taken from the moment the script is known to run, so downloading and
        // unpacking do not count against the bounds.
        std::chrono::steady_clock::time_point running, ended;
        const int result = RunDialog(dialog, [&] {
            Click(dialog, CNovalticDlg::IDC_START);
            // Up to 60 s, because the file appears only after the download, the signature check
            // and the unpacking.
            ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return fs::exists(pidFile); }, 60s)) << c.what;
            running = std::chrono::steady_clock::now();
            if (c.cancel) {
                Click(dialog, CNovalticDlg::IDC_CANCEL);  // the dialog ends once the worker has
                return;
            }
            // The update ends by itself; the button then says it is over.
            auto* button = testsupport::FindControl<wxButton>(&dialog, CNovalticDlg::IDC_CANCEL);
            EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return button->GetLabel() == U("完成"); }, 10s));
            // Taken before the closing click, so it measures the update's own end.
            ended = std::chrono::steady_clock::now();
            Click(dialog, CNovalticDlg::IDC_CANCEL);
        });
        // After a cancel the dialog closes once the worker has stopped, so the return of ShowModal
        // is the end to measure.
        if (c.cancel)
            ended = std::chrono::steady_clock::now();
        EXPECT_EQ(result, wxID_CANCEL) << c.what;
        EXPECT_EQ(dialog.StatusText(), U(c.text)) << c.what;
        // The allowance is 2 s beyond what ends the script: 0 + 2 s after a cancel, 1 + 2 s with
        // the time limit.
        EXPECT_LT(ended - running, (c.cancel ? 0ms : c.limit) + 2s) << c.what;
        EXPECT_EQ(testsupport::FolderPicture(m_program), before) << c.what;
        EXPECT_EQ(Version(), "1.0.0.0") << c.what;
        ASSERT_TRUE(fs::exists(pidFile)) << c.what;
        // The number in the file is that of sleep, not of the shell. stoi stops at the line end
        // that echo added.
        EXPECT_TRUE(testsupport::ProcessEnds(std::stoi(ReadWholeFile(pidFile)))) << c.what;
    }
}

// Without SvrIndex there is nothing to ask for an update. The dialog stays at its first status
// text, with Start hidden, until Cancel ends it.
TEST_F(UpdaterFixture, WithoutAnAddressNothingHappensAndCancelStillEnds)
{
    WriteWholeFile(m_program / "veltrano.ini", "[COMMON]\r\nVersion=1.0.0.0");
    CNovalticDlg dialog(nullptr, m_program);
    const int result = RunDialog(dialog, [&] {
        Click(dialog, CNovalticDlg::IDC_START);
        // A fixed wait, as there is no event to wait for: the status is expected not to change.
        testsupport::RunEventLoopFor(std::chrono::milliseconds(300));
        EXPECT_EQ(dialog.StatusText(), U("正在更新中..."));
        EXPECT_FALSE(testsupport::FindControl<wxButton>(&dialog, CNovalticDlg::IDC_START)->IsShown());
        EXPECT_EQ(testsupport::FindControl<wxButton>(&dialog, CNovalticDlg::IDC_CANCEL)->GetLabel(), U("取消"));
        Click(dialog, CNovalticDlg::IDC_CANCEL);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
