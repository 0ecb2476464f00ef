// Taking back what was deleted during the review (drawing event 653) and the
// drawing window's project backup (文件 > 备份, 37498).
#include "drawing/RowsWindowFixture.h"
#include "app/project/DialogMima.h"
#include "project/ProjectFolders.h"
#include "app/project/Review.h"
#include "Ordaline/ProjectDatabase.h"

#include <wx/button.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace managertest;

namespace {

const wxString kRestoreBackupRefused = wxString::FromUTF8("密码错误，请输入正确密码");

std::string RestoreBackupName(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    return BackupFileName(local);
}

std::string RestoreBackupRead(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RestoreBackupTest : public RowsWindowTest {
protected:
    // The review is on with, deleted in it: element 1 of the live row 10;
    // row 11 with both its elements; row 12 with element 6 and related
    // row 21 (related row 22 came with the review); the description 5.
    // With a password, both stored copies of it are set.
    void OpenInReview(const std::string& password = {})
    {
        m_computedFormulas = true;
        ASSERT_NO_FATAL_FAILURE(Open([&](Project& project) {
            ManageFile store;
            store.Access_UpdataShenji(project.Db(), 1);
            for (int n : {1, 3, 4, 5, 6})
                elements[static_cast<std::size_t>(n - 1)]->iDelFlag = 1;
            auto& rows = project.pTable->listRow;
            rows[1]->iDelFlag = 1;
            rows[2]->iDelFlag = 1;
            rows[2]->listChild[0]->iDelFlag = 1;
            rows[2]->listChild[1]->iDelFlag = 2;
            if (!password.empty()) {
                store.Access_UpdataSHMima(project.Db(), HashReviewPassword(password));
                platform::Database mark = ordaline::OpenMarkDatabase(fs::path(a));
                store.Access_WriteBiaozhi(mark, HashReviewPassword(password));
            }
        }));
        ASSERT_EQ(view->m_pProject->iShenji, 1);
    }

    // Sends 653 for the selected elements; a password dialog that shows up
    // is given `typed` (or cancelled when it is empty) and counted.
    void Restore(std::vector<CCeliangLine*> selected, const wxString& typed = {})
    {
        Select(std::move(selected));
        wxTheApp->CallAfter([this, typed] {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<CDialogMima*>(window);
                if (!dialog || !dialog->IsModal())
                    continue;
                ++m_asked;
                testsupport::FindControl<wxTextCtrl>(dialog, CDialogMima::IDC_EDIT_MIMA)->ChangeValue(typed);
                wxCommandEvent click(wxEVT_BUTTON, CDialogMima::IDC_OK);
                testsupport::FindControl<wxButton>(dialog, CDialogMima::IDC_OK)->GetEventHandler()->ProcessEvent(click);
                if (dialog->IsModal())
                    dialog->EndModal(wxID_CANCEL);
            }
        });
        cad->Send(653);
        testsupport::RunEventLoopFor(10ms);
    }

    // Review flags in memory and in the store, as "element/row/related: flag".
    std::vector<std::string> Flags() const
    {
        std::vector<std::string> flags;
        for (int n : {1, 2, 3, 4, 5, 6})
            flags.push_back("e" + std::to_string(n) + ":" + std::to_string(element.at(n)->iDelFlag) + "/" +
                            StoredText("celiangbiao", "iDelFlag", n));
        for (int id : {10, 11, 12})
            flags.push_back("r" + std::to_string(id) + ":" + std::to_string(Row(id)->iDelFlag) + "/" +
                            StoredText("Row", "iDelFlag", id));
        for (const auto& [id, parent, at] : {std::tuple{20, 10, 0}, std::tuple{21, 12, 0}, std::tuple{22, 12, 1}})
            flags.push_back("c" + std::to_string(id) + ":" +
                            std::to_string(Row(parent)->listChild[static_cast<std::size_t>(at)]->iDelFlag) + "/" +
                            StoredText("RowChild", "iDelFlag", id));
        return flags;
    }

    // The project folder without the backup its load wrote.
    fs::path BackupFolder() const
    {
        const fs::path folder(a);
        for (const std::string& name : ListBackupFiles(folder)) {
            std::error_code ec;
            EXPECT_TRUE(RemoveBackup(folder, name, ec)) << name;
        }
        return folder;
    }

    int m_asked = 0;
};

TEST_F(RestoreBackupTest, WithoutAPasswordTheSelectedLinkedElementsComeBackWithTheirRows)
{
    ASSERT_NO_FATAL_FAILURE(OpenInReview());
    const std::string wallFormula = Row(10)->strGong;
    const std::string floorFormula = Row(11)->strGong;

    // A description and an element that is not deleted are passed over; of
    // row 11 only the picked element comes back, and the row with it.
    Restore({element[1], element[3], element[5], element[2]});
    EXPECT_EQ(m_asked, 0) << "no password is set: nothing is asked";
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Flags(), (std::vector<std::string>{"e1:0/0", "e2:0/0", "e3:0/0", "e4:1/1", "e5:1/1", "e6:1/1",
                                                 "r10:0/0", "r11:0/0", "r12:1/1", "c20:0/0", "c21:1/1", "c22:2/2"}));
    // The rows count their elements again, in memory, store and grid.
    EXPECT_NE(Row(10)->strGong, wallFormula);
    EXPECT_NE(Row(11)->strGong, floorFormula);
    for (int id : {10, 11})
        EXPECT_EQ(StoredText("Row", "strGong", id), Row(id)->strGong) << id;
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 墙面", "1.1 踢脚", "2 地面", "3 顶棚", "3.1 清理", "3.2 找平"}));

    // A deleted row comes back with the related rows deleted with it; the
    // one the review added keeps its mark.
    Restore({element[6]});
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Flags(), (std::vector<std::string>{"e1:0/0", "e2:0/0", "e3:0/0", "e4:1/1", "e5:1/1", "e6:0/0",
                                                 "r10:0/0", "r11:0/0", "r12:0/0", "c20:0/0", "c21:0/0", "c22:2/2"}));
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{element[6]}));
}

TEST_F(RestoreBackupTest, AWrongPasswordRestoresNothingAndTheRightOneRestores)
{
    ASSERT_NO_FATAL_FAILURE(OpenInReview("审核pw"));
    const std::vector<std::string> before = Flags();
    const std::string floorFormula = Row(11)->strGong;

    for (const wxString& typed : {wxString::FromUTF8("审核PW"), wxString()}) {
        SCOPED_TRACE(typed.empty() ? "cancelled" : "wrong");
        m_messages.Clear();
        Restore({element[3]}, typed);
        EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{kRestoreBackupRefused});
        EXPECT_EQ(Flags(), before);
        EXPECT_EQ(Row(11)->strGong, floorFormula);
    }
    EXPECT_EQ(m_asked, 2);

    m_messages.Clear();
    Restore({element[3]}, wxString::FromUTF8("审核pw"));
    EXPECT_EQ(m_asked, 3);
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(element[3]->iDelFlag, 0);
    EXPECT_EQ(StoredText("celiangbiao", "iDelFlag", 3), "0");
    EXPECT_EQ(Row(11)->iDelFlag, 0);
    EXPECT_EQ(StoredText("Row", "iDelFlag", 11), "0");
}

TEST_F(RestoreBackupTest, AFailedWriteShowsOneMessageAndChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenInReview());
    // The related rows are written last: the element and its row were
    // written in the transaction before the refusal.
    Db().Prepare("CREATE TRIGGER refuse BEFORE UPDATE ON RowChild BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    const std::vector<std::string> before = Flags();
    const std::string ceilingFormula = Row(12)->strGong;
    const std::vector<std::string> lines = Lines();

    Restore({element[6], element[1]});
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_TRUE(m_messages.Shown()[0].text.StartsWith(wxString::FromUTF8("删除的数据未能恢复，图纸和数据没有改变。")))
        << m_messages.Shown()[0].text;
    EXPECT_EQ(Flags(), before);
    EXPECT_EQ(Row(12)->strGong, ceilingFormula);
    EXPECT_EQ(StoredText("Row", "strGong", 12), ceilingFormula);
    EXPECT_EQ(Lines(), lines);
}

TEST_F(RestoreBackupTest, BackupWritesANamedCopyThatOpensAsTheProjectThenPrunesOldOnes)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    App().AppSettings.m_setBeifen.strVal = "2";
    const fs::path folder = BackupFolder();
    const std::vector<std::string> old = {"备份2000-01-01 00：00：01.bf", "备份2000-01-01 00：00：02.bf"};
    for (const std::string& name : old)
        std::ofstream(folder / name) << "old";

    const std::time_t start = std::time(nullptr);
    Command(frame, 37498);
    const std::time_t end = std::time(nullptr);
    EXPECT_TRUE(m_messages.Shown().empty());

    // The new one and the newest old one: the limit counts the new one.
    const std::vector<std::string> backups = ListBackupFiles(folder);
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_EQ(backups[0], old[1]);
    std::set<std::string> names;
    for (std::time_t t = start; t <= end; ++t)
        names.insert(RestoreBackupName(t));
    ASSERT_EQ(names.count(backups[1]), 1u) << backups[1];
    const fs::path backup = folder / backups[1];
    EXPECT_TRUE(fs::exists(BackupDrawingsFolder(backup) / "YZN1"));

    // The copy opens as a project and holds its rows.
    {
        platform::Database copy = ordaline::OpenProjectDatabase(backup);
        TableClass rows;
        ManageFile().Access_ReadRows(copy, rows);
        std::vector<std::string> read;
        for (const auto& row : rows.listRow) {
            read.push_back(row->strMingcheng);
            for (const auto& child : row->listChild)
                read.push_back(child->strMingcheng);
        }
        EXPECT_EQ(read, (std::vector<std::string>{"墙面", "踢脚", "地面", "顶棚", "清理", "找平"}));
    }
    // The project stayed open and in use.
    EXPECT_EQ(StoredRows(), (std::set<int>{10, 11, 12}));
}

TEST_F(RestoreBackupTest, ABackupNeverReplacesOneOfItsNameAndAFailurePrunesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    App().AppSettings.m_setBeifen.strVal = "不限";
    const fs::path folder = BackupFolder();
    // Every name the next seconds can give is taken: the backup goes beside
    // its second's, numbered.
    std::vector<std::string> taken;
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now; t <= now + 10; ++t) {
        taken.push_back(RestoreBackupName(t));
        std::ofstream(folder / taken.back()) << "old";
    }
    const std::vector<std::string> before = ListBackupFiles(folder);

    EXPECT_TRUE(view->BackupProject());
    EXPECT_TRUE(m_messages.Shown().empty());
    std::vector<std::string> made;
    for (const std::string& name : ListBackupFiles(folder))
        if (std::ranges::find(before, name) == before.end())
            made.push_back(name);
    ASSERT_EQ(made.size(), 1u);
    const std::string numbered = " (2).bf";
    ASSERT_TRUE(made[0].ends_with(numbered)) << made[0];
    const std::string plain = made[0].substr(0, made[0].size() - numbered.size()) + ".bf";
    EXPECT_NE(std::ranges::find(taken, plain), taken.end()) << made[0];
    // The list shows it after its second's, the order they were made in.
    const std::vector<std::string> listed = ListBackupFiles(folder);
    const auto at = std::ranges::find(listed, plain);
    ASSERT_NE(at, listed.end());
    ASSERT_NE(at + 1, listed.end());
    EXPECT_EQ(*(at + 1), made[0]);
    EXPECT_TRUE(fs::exists(BackupDrawingsFolder(folder / made[0]) / "YZN1"));
    for (const std::string& name : taken)
        EXPECT_EQ(RestoreBackupRead(folder / name), "old") << name;

    // The copy cannot be written (where it is written first a folder
    // stands): the backup fails and prunes nothing.
    App().AppSettings.m_setBeifen.strVal = "1";
    m_messages.Clear();
    const std::vector<std::string> all = ListBackupFiles(folder);
    for (const std::string& name : taken) {
        fs::create_directory(folder / (name + ".part"));
        std::ofstream(folder / (name + ".part") / "x") << "x";
    }
    EXPECT_FALSE(view->BackupProject());
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_TRUE(m_messages.Shown()[0].text.StartsWith(wxString::FromUTF8("本工程未能备份")))
        << m_messages.Shown()[0].text;
    EXPECT_EQ(ListBackupFiles(folder), all);
    for (const std::string& name : taken)
        EXPECT_EQ(RestoreBackupRead(folder / name), "old") << name;
    EXPECT_EQ(StoredRows(), (std::set<int>{10, 11, 12}));
}

}  // namespace
