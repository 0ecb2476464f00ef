// The export dialogs as the user works them: the option pair, the name and
// folder checks, the folder picker.
#include "ui/FileDialogs.h"
#include "drawing/DialogToExcel.h"
#include "export/DialogShuchuXunwen.h"
#include "Ordaline/Records.h"

#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"
#include "support/TempDir.h"
#include "support/WxTestUtil.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Runs act on the dialog once its modal loop runs, then closes it if act did not.
template <class Dialog>
int RunModal(Dialog& dialog, const std::function<void(Dialog&)>& act)
{
    // CallAfter only queues the closure; it runs once ShowModal below has started handling events.
    // The queue outlives this statement, so act is captured by copy, while dialog can be a
    // reference because ShowModal keeps the caller waiting.
    wxTheApp->CallAfter([&dialog, act] {
        act(dialog);
        // A dialog that accepted OK is no longer modal, so its own result reaches the caller. One
        // that refused is still open and would block the test for good; closing it here makes
        // wxID_CANCEL the mark of a refusal.
        if (dialog.IsModal())
            dialog.EndModal(wxID_CANCEL);
    });
    return dialog.ShowModal();
}

// The text is taken as UTF-8, and id has to name a wxTextCtrl of the dialog. SetValue sends the
// text-changed event, as typing would.
void Type(wxDialog& dialog, int id, const std::string& text)
{
    testsupport::FindControl<wxTextCtrl>(&dialog, id)->SetValue(wxString::FromUTF8(text));
}

TEST(ExportDialogsTest, OptionBoxesAreNeverBothTickedOrBothClear)
{
    CDialogShuchuXunwen dialog(nullptr);
    std::vector<std::pair<bool, bool>> states;
    std::vector<int> options;
    // The template argument is spelled out because Dialog cannot be deduced from a lambda passed
    // as a std::function.
    const int result = RunModal<CDialogShuchuXunwen>(dialog, [&](CDialogShuchuXunwen& d) {
        auto* shown = testsupport::FindControl<wxCheckBox>(&d, CDialogShuchuXunwen::IDC_SHOWN);
        auto* paged = testsupport::FindControl<wxCheckBox>(&d, CDialogShuchuXunwen::IDC_PAGED);
        // Reads the boxes and the option at the same moment, so entry i of states and entry i of
        // options describe the same step.
        const auto note = [&] {
            states.emplace_back(shown->GetValue(), paged->GetValue());
            options.push_back(d.m_iOption);
        };
        note();
        testsupport::ClickCheckBox(d, CDialogShuchuXunwen::IDC_SHOWN);  // unticking the ticked one
        note();
        // This box became ticked through the click before. Every click in the sequence lands on
        // the ticked box, so without the pairing each one would leave both clear.
        testsupport::ClickCheckBox(d, CDialogShuchuXunwen::IDC_PAGED);
        note();
        testsupport::ClickCheckBox(d, CDialogShuchuXunwen::IDC_SHOWN);
        note();
        testsupport::ClickCheckBox(d, CDialogShuchuXunwen::IDC_PAGED);
        note();
        testsupport::PressButton(d, wxID_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(states, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {true, false}, {false, true},
                                                          {true, false}}));
    // Option 0 goes with the first box and 1 with the second, in step with the states above.
    EXPECT_EQ(options, (std::vector<int>{0, 1, 0, 1, 0}));
}

TEST(ExportDialogsTest, NameDialogsRefuseWhatCannotBeWritten)
{
    testsupport::TempFolder out;
    // The temporary stream closes at the end of the statement, so the file is on disk before a
    // dialog looks for it. The cases type the name without its extension.
    std::ofstream(out.Path() / "已有.xlsx") << "earlier";
    const std::string folder = out.Path().string();
    struct Case {
        bool dataExport;  // 447, else 388
        std::string name, folder;
        const char* message;  // null: accepted
    };
    // For the data export the name is cleaned before it is checked: "'\":" holds forbidden
    // characters, yet it is reported as empty because nothing is left of it. A slash survives the
    // cleaning and gets the character message.
    const Case cases[] = {
        {true, "___", folder, "路径和名称不能为空！"},
        {true, "'\":", folder, "路径和名称不能为空！"},
        {false, "汇总", "", "路径和名称不能为空！"},
        {false, "", folder, "路径和名称不能为空！"},
        {true, "a/b", folder, "文件名称中不能有 \\ / : * ? \" < > | 等字符！"},
        {false, "a\\b", folder, "文件名称中不能有 \\ / : * ? \" < > | 等字符！"},
        {true, "已有", folder, "文件已经存在，请重新设置文件名！"},
        {true, "已_有", folder, "文件已经存在，请重新设置文件名！"},  // the cleaned name counts
        {false, "已有", folder, "文件已经存在，请重新设置文件名！"},
        {true, "新表", folder, nullptr},
    };
    for (const Case& c : cases) {
        // A new recorder and a new dialog per case keep one case's messages and texts out of the
        // next.
        platform::MessageRecorder messages;
        std::unique_ptr<CDialogExcelTarget> dialog;
        if (c.dataExport)
            dialog = std::make_unique<CDialogToExcelView>(nullptr);
        else
            dialog = std::make_unique<CDialogToExcel>(nullptr);
        bool stayed = false;
        const int result = RunModal<CDialogExcelTarget>(*dialog, [&](CDialogExcelTarget& d) {
            Type(d, CDialogExcelTarget::IDC_NAME, c.name);
            Type(d, CDialogExcelTarget::IDC_FOLDER, c.folder);
            testsupport::PressButton(d, wxID_OK);
            // Has to be read inside the callback: RunModal closes a refused dialog right after it,
            // and IsModal would then be false for every case.
            stayed = d.IsModal();
        });
        if (c.message) {
            EXPECT_TRUE(stayed) << c.name;
            EXPECT_EQ(result, wxID_CANCEL);
            // Comparing the whole list also checks that a refusal shows exactly one message.
            EXPECT_EQ(messages.Texts(), (std::vector<wxString>{wxString::FromUTF8(c.message)})) << c.name;
        } else {
            EXPECT_EQ(result, wxID_OK) << c.name;
            EXPECT_TRUE(messages.Texts().empty());
        }
    }
}

TEST(ExportDialogsTest, DataExportCleansTheName)
{
    testsupport::TempFolder out;
    CDialogToExcelView dialog(nullptr);
    RunModal<CDialogToExcelView>(dialog, [&](CDialogToExcelView& d) {
        // Underscores and the emoji are dropped, "*" becomes "×", "." becomes "·", and the other
        // signs turn into their full-width forms.
        Type(d, CDialogExcelTarget::IDC_NAME, "a_b#(1)=2+3-4*5&6.7😀");
        Type(d, CDialogExcelTarget::IDC_FOLDER, out.Path().string());
        testsupport::PressButton(d, wxID_OK);
    });
    // The cleaned name stays in the member after the dialog has closed, and TargetFile adds the
    // extension to it.
    EXPECT_EQ(dialog.m_strName, wxString::FromUTF8("ab＃（1）＝2＋3－4×5＆6·7"));
    EXPECT_EQ(dialog.TargetFile().filename().string(), "ab＃（1）＝2＋3－4×5＆6·7.xlsx");
}

TEST(ExportDialogsTest, FolderPickerStartsWhereTheLastPickEnded)
{
    std::vector<wxString> starts;
    // PickFolder is shared by all these dialogs, so the earlier picker is kept and put back below.
    // The replacement refers to locals of this test and must not be called after it ends.
    const auto previous = CDialogExcelTarget::PickFolder;
    // The empty answer plays a cancelled pick. There must be one answer for each press of the
    // button, since the stub takes the front one without checking for an empty list.
    std::vector<wxString> answers = {"/tmp/one", "", "/tmp/two"};
    CDialogExcelTarget::PickFolder = [&](wxWindow*, const wxString& start) {
        starts.push_back(start);
        const wxString answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    CDialogToExcel dialog(nullptr);
    wxString shown;
    RunModal<CDialogToExcel>(dialog, [&](CDialogToExcel& d) {
        for (int i = 0; i < 3; ++i)
            testsupport::PressButton(d, CDialogExcelTarget::IDC_CHOOSE_FOLDER);
        shown = testsupport::FindControl<wxTextCtrl>(&d, CDialogExcelTarget::IDC_FOLDER)->GetValue();
    });
    CDialogExcelTarget::PickFolder = previous;
    // The first pick starts in the folder the box offers: the user's.
    const wxString offered = platform::PathToWx(frame::FileDialogStartFolder());
    // The second pick starts at the first answer. The cancelled one changes nothing, so the third
    // starts at "/tmp/one" again.
    EXPECT_EQ(starts, (std::vector<wxString>{offered, "/tmp/one", "/tmp/one"}));
    EXPECT_EQ(shown, "/tmp/two");
}

// The target folder offered is one the user can write, never the program
// folder, and the folder of the last export is offered next.
TEST(ExportDialogsTest, TheTargetFolderIsTheUsersAndTheLastOneUsedIsOfferedNext)
{
    // Without this, a folder remembered from an earlier accepted dialog would be offered instead
    // of the home directory.
    wxConfigBase::Get()->DeleteEntry("FileDialogs/LastFolder");
    // Builds a new dialog on each call, because the folder box is filled on construction; it need
    // not be shown.
    const auto offered = [] {
        CDialogToExcel dialog(nullptr);
        return testsupport::FindControl<wxTextCtrl>(&dialog, CDialogExcelTarget::IDC_FOLDER)->GetValue();
    };
    EXPECT_EQ(offered(), wxGetHomeDir());
    testsupport::TempFolder out;
    CDialogToExcel dialog(nullptr);
    EXPECT_EQ(RunModal<CDialogToExcel>(dialog, [&](CDialogToExcel& d) {
                  Type(d, CDialogExcelTarget::IDC_NAME, "表");
                  Type(d, CDialogExcelTarget::IDC_FOLDER, out.Path().string());
                  testsupport::PressButton(d, wxID_OK);
              }),
              wxID_OK);
    // Accepting the dialog is enough to remember the folder: no workbook is written here.
    EXPECT_EQ(offered(), platform::PathToWx(out.Path()));
    EXPECT_FALSE(platform::IsInProgramFolder(platform::WxToPath(offered())));
}

// Given the project and what is exported, both dialogs offer
// "<project>-<part>" in the project's folder while the user has no last
// export folder, and the last export folder once there is one.
TEST(ExportDialogsTest, TheProjectsNameAndFolderAreOffered)
{
    wxConfigBase::Get()->DeleteEntry("FileDialogs/LastFolder");
    testsupport::TempFolder folder;
    Project project;
    project.strName = "住宅楼";
    project.strFolder = folder.Path().string();
    const auto offered = [&](bool dataExport, const std::string& part) {
        std::unique_ptr<CDialogExcelTarget> dialog;
        if (dataExport)
            dialog = std::make_unique<CDialogToExcelView>(nullptr, &project, part);
        else
            dialog = std::make_unique<CDialogToExcel>(nullptr, &project, part);
        // GetValue returns copies, so the pair stays valid after the dialog is destroyed on
        // return.
        return std::pair{testsupport::FindControl<wxTextCtrl>(dialog.get(), CDialogExcelTarget::IDC_NAME)->GetValue(),
                         testsupport::FindControl<wxTextCtrl>(dialog.get(), CDialogExcelTarget::IDC_FOLDER)->GetValue()};
    };
    const wxString projectFolder = platform::PathToWx(folder.Path());
    EXPECT_EQ(offered(false, "一层-数据表"), std::pair(wxString::FromUTF8("住宅楼-一层-数据表"), projectFolder));
    // The slash in the part is replaced by an underscore in the offered name. The data export's
    // own cleaning, which would drop that underscore, has not run yet, as OK is not pressed.
    EXPECT_EQ(offered(true, "一/层-工程量"), std::pair(wxString::FromUTF8("住宅楼-一_层-工程量"), projectFolder));
    testsupport::TempFolder last;
    // Sets the last folder directly, without running an export; from here it wins over the
    // project's folder.
    frame::RememberFileDialogFolder(last.Path());
    EXPECT_EQ(offered(false, "选中图元工程量").second, platform::PathToWx(last.Path()));
    // Keeps this test's temporary folder from being offered in later tests.
    wxConfigBase::Get()->DeleteEntry("FileDialogs/LastFolder");
}

}  // namespace
