// The documents window (renaming, new folders, adding and deleting files,
// the context menu) and the contact and update dialogs.
#include "app/project/DialogsTestUtil.h"

#include "app/project/DialogGengxin.h"
#include "app/project/DialogGongju.h"
#include "app/project/DialogLianxi.h"
#include "app/shell/SiteAddresses.h"

#include <wx/hyperlink.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

using namespace dialogstest;

namespace {

// Runs the documents window and two smaller dialogs against real temporary folders and compares
// what they show with what is on disk. Each fixture test starts from the same small tree of files,
// opens the window with RunModal and works inside its modal loop, through the tree's label editor
// or menu commands. The results are read back as tree labels, recorded message texts and file
// contents. The contact and update tests stand apart from the fixture and check texts and buttons
// only.
class DocumentsDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each file holds a text of its own, so a test can tell after a rename or a copy which
        // file it is looking at: "level.dwg" reading "plan" is the former "plan.dwg".
        documents = m_base.Path() / "本工程资料";
        WriteBytes(documents / "plan.dwg", "plan");
        WriteBytes(documents / "other.dwg", "other");
        WriteBytes(documents / "readme", "readme");
        WriteBytes(documents / "A" / "inner.txt", "inner");
        fs::create_directories(documents / "B");
    }

    // Answers the file choice from `chosen`, so that adding a file needs no file dialog. The path
    // is empty until a test sets it.
    struct Dialog : CDialogGongju {
        using CDialogGongju::CDialogGongju;
        fs::path ChooseFile() override { return chosen; }
        fs::path chosen;
    };

    std::unique_ptr<Dialog> Make()
    {
        return std::make_unique<Dialog>(nullptr, platform::PathToWx(m_base.Path()), U("本工程资料"));
    }

    // The item reached from the root through the labels given.
    static wxTreeItemId Find(wxTreeCtrl* tree, const std::vector<std::string>& path)
    {
        // An empty path gives the root itself. Each label is looked for only among the direct
        // children of the item found before it, so {"A", "inner.txt"} goes root, "A", "inner.txt".
        wxTreeItemId item = tree->GetRootItem();
        for (const std::string& label : path) {
            wxTreeItemId next;
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
                 child = tree->GetNextChild(item, cookie))
                if (platform::ToUtf8(tree->GetItemText(child)) == label)
                    next = child;
            // A missing label ends the walk with an invalid item, which callers test with IsOk;
            // the deletion test relies on this.
            if (!next.IsOk())
                return next;
            item = next;
        }
        return item;
    }
    static std::vector<std::string> Labels(wxTreeCtrl* tree, const wxTreeItemId& item)
    {
        // Direct children only, in the order the tree shows them, so comparing the result with a
        // list checks the sorting as well.
        std::vector<std::string> labels;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
             child = tree->GetNextChild(item, cookie))
            labels.push_back(platform::ToUtf8(tree->GetItemText(child)));
        return labels;
    }

    // Types `text` into the item's label editor and presses Enter.
    static void EditLabel(wxTreeCtrl* tree, const wxTreeItemId& item, const std::string& text)
    {
        wxTextCtrl* editor = tree->EditLabel(item);
        ASSERT_NE(editor, nullptr);
        editor->SetValue(platform::ToWx(text));
        // The false means the edit is not discarded, so the typed text goes through the dialog's
        // rename handling as it would after Enter.
        tree->EndEditLabel(item, false);
        // Events queued by the end of the edit are handled here, before the caller reads the label
        // or starts the next edit.
        testsupport::RunEventLoopFor(std::chrono::milliseconds(30));
    }

    // Sends the command to the tree, as its context menu would. The command acts on the item last
    // given to BuildContextMenu, so that call has to come first.
    static void Command(CDialogGongju& dialog, int id)
    {
        wxCommandEvent menu(wxEVT_MENU, id);
        dialog.GetTree()->GetEventHandler()->ProcessEvent(menu);
    }

    testsupport::TempProgramFolder m_program;
    testsupport::TempFolder m_base;
    platform::MessageRecorder m_messages;
    fs::path documents;
};

TEST_F(DocumentsDialogTest, ShowsTheDocumentsFolderAsATreeAndMakesAMissingOne)
{
    auto dialog = Make();
    RunModal(*dialog, [&] {
        wxTreeCtrl* tree = dialog->GetTree();
        EXPECT_EQ(dialog->GetTitle(), U("本工程资料"));
        EXPECT_EQ(tree->GetItemText(tree->GetRootItem()), U("本工程资料"));
        // Folders come before files, each group by name: "B" stands before "other.dwg".
        EXPECT_EQ(Labels(tree, tree->GetRootItem()),
                  (std::vector<std::string>{"A", "B", "other.dwg", "plan.dwg", "readme"}));
        EXPECT_EQ(Labels(tree, Find(tree, {"A"})), std::vector<std::string>{"inner.txt"});
        EXPECT_EQ(dialog->ItemPath(Find(tree, {"A", "inner.txt"})), documents / "A" / "inner.txt");
    });
    // The second folder does not exist yet. No step is needed: RunModal closes the dialog by
    // itself, and the folder must be there afterwards.
    CDialogGongju mine(nullptr, platform::PathToWx(m_base.Path()), U("我的资料"));
    RunModal(mine, [] {});
    EXPECT_TRUE(fs::is_directory(m_base.Path() / "我的资料"));
}

TEST_F(DocumentsDialogTest, RenamingKeepsExtensionsAndRefusesWhatCannotBeDone)
{
    const wxString folderMessage =
        U("修改文件夹名称失败，有相同名称的文件夹或文件夹和文件夹里面的文件被打开中！请关闭文件夹及打开的文件！");
    struct Case {
        std::vector<std::string> item;
        std::string typed;
        std::string label;    // the item's label afterwards
        std::string message;  // empty: none
    };
    // The cases share one dialog and build on each other, so their order matters: "plan.dwg"
    // becomes "floor.dwg", then "level.dwg". Typing "level.txt" still gives "level.dwg", because
    // the file keeps its own extension. ".hidden" and the rename of "readme" change nothing and
    // show no message.
    const std::vector<Case> cases = {
        {{"plan.dwg"}, "floor", "floor.dwg", ""},
        {{"floor.dwg"}, "level.txt", "level.dwg", ""},
        {{"level.dwg"}, "other", "level.dwg", "存在相同名称的文件！"},
        {{"level.dwg"}, "a*b", "level.dwg", "名称中不能包含以下字符\\/'\":*?<>|"},
        {{"level.dwg"}, "a/b", "level.dwg", "名称中不能包含以下字符\\/'\":*?<>|"},
        {{"level.dwg"}, ".hidden", "level.dwg", ""},
        {{"readme"}, "notes", "readme", ""},
        {{"A"}, "B", "A", platform::ToUtf8(folderMessage)},
        {{"A"}, "..", "A", "名称不能是“.”或“..”！"},
        {{"A"}, "C", "C", ""},
    };
    auto dialog = Make();
    RunModal(*dialog, [&] {
        wxTreeCtrl* tree = dialog->GetTree();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            // Each case is compared with its own messages only, so those of the case before must
            // go.
            m_messages.Clear();
            const wxTreeItemId item = Find(tree, c.item);
            ASSERT_TRUE(item.IsOk());
            EditLabel(tree, item, c.typed);
            EXPECT_EQ(platform::ToUtf8(tree->GetItemText(item)), c.label);
            // The label must match the disk after a refusal too, when `label` is the old name.
            EXPECT_TRUE(fs::exists(documents / c.label));
            EXPECT_EQ(m_messages.Texts(),
                      c.message.empty() ? std::vector<wxString>{} : std::vector<wxString>{platform::ToWx(c.message)});
        }
        // The root is not renamed.
        EXPECT_FALSE(dialog->RenameItem(tree->GetRootItem(), U("x")));
        // The file was not touched itself; its path has to follow the folder renamed from "A" to
        // "C".
        EXPECT_EQ(dialog->ItemPath(Find(tree, {"C", "inner.txt"})), documents / "C" / "inner.txt");
    });
    EXPECT_EQ(Names(documents), (std::set<std::string>{"B", "C", "level.dwg", "other.dwg", "readme"}));
    EXPECT_EQ(ReadBytes(documents / "level.dwg"), "plan");
    EXPECT_EQ(ReadBytes(documents / "C" / "inner.txt"), "inner");
}

TEST_F(DocumentsDialogTest, ContextMenuEnablesWhatTheItemAllows)
{
    auto dialog = Make();
    RunModal(*dialog, [&] {
        wxTreeCtrl* tree = dialog->GetTree();
        // Collects which of the four commands are enabled for an item. With no item only
        // refreshing is left; the root and folders take new folders and files; a file can only be
        // refreshed or deleted.
        auto enabled = [&](const wxTreeItemId& item) {
            std::unique_ptr<wxMenu> menu = dialog->BuildContextMenu(item);
            std::vector<int> ids;
            for (int id : {601, 602, 603, 604})
                if (menu->IsEnabled(id))
                    ids.push_back(id);
            return ids;
        };
        EXPECT_EQ(enabled(wxTreeItemId()), std::vector<int>{603});
        EXPECT_EQ(enabled(tree->GetRootItem()), (std::vector<int>{601, 602, 603}));
        EXPECT_EQ(enabled(Find(tree, {"A"})), (std::vector<int>{601, 602, 603}));
        EXPECT_EQ(enabled(Find(tree, {"plan.dwg"})), (std::vector<int>{603, 604}));
        std::unique_ptr<wxMenu> menu = dialog->BuildContextMenu(wxTreeItemId());
        EXPECT_EQ(menu->GetLabelText(601), U("新建文件夹"));
        EXPECT_EQ(menu->GetLabelText(602), U("添加资料"));
        EXPECT_EQ(menu->GetLabelText(603), U("刷新"));
        EXPECT_EQ(menu->GetLabelText(604), U("删除"));
    });
}

TEST_F(DocumentsDialogTest, NewFoldersAddedFilesAndDeletions)
{
    // Lies beside the documents folder, not in it, so it is not in the tree until it is added.
    const fs::path outside = m_base.Path() / "new.doc";
    WriteBytes(outside, "first");
    auto dialog = Make();
    RunModal(*dialog, [&] {
        wxTreeCtrl* tree = dialog->GetTree();
        // The menu itself is dropped at once; the call is made to aim the following commands at
        // "B".
        dialog->BuildContextMenu(Find(tree, {"B"}));
        Command(*dialog, CDialogGongju::ID_NEW_FOLDER);
        // The first folder has taken the plain name, so the second gets " 新" added to it.
        Command(*dialog, CDialogGongju::ID_NEW_FOLDER);
        EXPECT_EQ(Labels(tree, Find(tree, {"B"})), (std::vector<std::string>{"新建文件夹", "新建文件夹 新"}));

        dialog->chosen = outside;
        Command(*dialog, CDialogGongju::ID_ADD_FILE);
        EXPECT_TRUE(m_messages.Texts().empty());
        // The source now differs from the copy in "B", so the bytes there show whether a
        // replacement took place: "first" after No, "second" after Yes.
        WriteBytes(outside, "second");
        m_messages.Answer(platform::MessageAnswer::No);
        Command(*dialog, CDialogGongju::ID_ADD_FILE);
        EXPECT_EQ(ReadBytes(documents / "B" / "new.doc"), "first");
        m_messages.Answer(platform::MessageAnswer::Yes);
        Command(*dialog, CDialogGongju::ID_ADD_FILE);
        EXPECT_EQ(ReadBytes(documents / "B" / "new.doc"), "second");
        // Two questions for three additions: the first found no file of that name and asked
        // nothing.
        EXPECT_EQ(m_messages.Texts(), std::vector<wxString>(2, U("存在相同名称的文件，是否替换？")));
        EXPECT_EQ(Labels(tree, Find(tree, {"B"})),
                  (std::vector<std::string>{"新建文件夹", "新建文件夹 新", "new.doc"}));

        dialog->BuildContextMenu(Find(tree, {"other.dwg"}));
        Command(*dialog, CDialogGongju::ID_DELETE);
        // The item is gone as soon as the file is deleted, before any refresh.
        EXPECT_FALSE(Find(tree, {"other.dwg"}).IsOk());
        // Refreshing shows the disk as it is.
        Command(*dialog, CDialogGongju::ID_REFRESH);
        EXPECT_EQ(Labels(tree, tree->GetRootItem()), (std::vector<std::string>{"A", "B", "plan.dwg", "readme"}));
        EXPECT_EQ(Labels(tree, Find(tree, {"B"})),
                  (std::vector<std::string>{"新建文件夹", "新建文件夹 新", "new.doc"}));
    });
    EXPECT_FALSE(fs::exists(documents / "other.dwg"));
    EXPECT_TRUE(fs::is_directory(documents / "B" / "新建文件夹 新"));
}

TEST(ContactDialog, ShowsTheSiteAndTheContactPageOfTheInstallation)
{
    // Each address a link to itself; one the installation did not set says so.
    const struct {
        const char* ini;
        const char* site;  // empty: not set
        const char* contactPage;
    } cases[] = {
        {"WebSite=https://www.site.test/\nNoticePage=https://www.site.test/relation.html\n", "https://www.site.test/",
         "https://www.site.test/relation.html"},
        {"WebSite=https://www.site.test/\n", "https://www.site.test/", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        // A new program folder for each case, so no address is left over from the one before.
        testsupport::TempProgramFolder program;
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before the dialog is constructed.
        std::ofstream(platform::ProgramPath(kSiteAddressesFileName)) << c.ini;
        CDialogLianxi dialog(nullptr);
        EXPECT_EQ(dialog.GetTitle(), U("联系我们"));
        for (const auto& [id, address] :
             {std::pair{int(CDialogLianxi::IDC_SITE), c.site}, std::pair{int(CDialogLianxi::IDC_CONTACT_PAGE), c.contactPage}}) {
            SCOPED_TRACE(id);
            // The same id belongs to a link when there is an address and to a plain text when
            // there is none, so the control's type is part of the check.
            if (*address) {
                auto* link = testsupport::FindControl<wxHyperlinkCtrl>(&dialog, id);
                ASSERT_NE(link, nullptr);
                EXPECT_EQ(link->GetURL(), address);
                EXPECT_EQ(link->GetLabel(), address);
            } else {
                auto* text = testsupport::FindControl<wxStaticText>(&dialog, id);
                ASSERT_NE(text, nullptr);
                EXPECT_EQ(text->GetLabel(), U("未设置"));
            }
        }
        RunModal(dialog, [&] {
            Click(dialog, wxID_CANCEL);
            // The button must have ended the loop by now; RunModal ends it only after the steps.
            EXPECT_FALSE(dialog.IsModal()) << "关闭 closes";
        });
    }
}

TEST(UpdateOffer, UpdateNowIsOkAndLaterIsCancel)
{
    // The id of the button pressed is also the result expected from ShowModal. wxID_OK can come
    // only from the button, since RunModal itself ends a dialog with wxID_CANCEL.
    for (const int button : {wxID_OK, wxID_CANCEL}) {
        CDialogGengxin dialog(nullptr);
        EXPECT_EQ(dialog.GetTitle(), U("软件更新询问对话框"));
        // The question is looked for among all static texts, so neither its id nor its position
        // matters.
        std::set<wxString> texts;
        for (wxWindow* child : dialog.GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                texts.insert(text->GetLabel());
        EXPECT_TRUE(texts.count(U("您安装的不是最新版本，是否更新到最新版本？")));
        EXPECT_EQ(testsupport::FindControl<wxButton>(&dialog, wxID_OK)->GetLabel(), U("立即更新"));
        EXPECT_EQ(testsupport::FindControl<wxButton>(&dialog, wxID_CANCEL)->GetLabel(), U("下次再说"));
        EXPECT_EQ(RunModal(dialog, [&] { Click(dialog, button); }), button);
    }
}

}  // namespace
