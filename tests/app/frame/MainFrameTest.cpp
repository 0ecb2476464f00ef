/*
 * Opens real main frames on a GTK display and checks their toolbar, menus, looks, closing
 * questions, command routing and status bar from the outside. The fixture gives a test its own
 * temporary program folder and profile, opens frames through OpenFrame and tracks them by weak
 * reference, because wx deletes top-level windows later, from the event loop. Tests put
 * TestDrawingWindow children into a frame, send commands under the plain id or the menu alias, let
 * the event loop run, and then read widgets, the stored look file, recorded messages or pixels.
 * Anything that activates, closes or paints a window needs that loop run before its result is
 * checked.
 */
#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "ui/AppLook.h"
#include "ui/CommandIds.h"
#include "ui/Icons.h"
#include "ui/MainToolBar.h"
#include "ui/MenuResources.h"
#include "ui/PendingMeasurement.h"
#include "ui/TabCloseBox.h"
#include "app/project/DialogGongju.h"
#include "app/project/DialogLianxi.h"
#include "app/project/DialogSetting.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"
#include "support/WxTestUtil.h"
#include "FrameTestUtil.h"

#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/aui/dockart.h>
#include <wx/config.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Compared with the recorded message text as a whole, so a change of wording or punctuation in the
// frame has to be made here too.
const wxString kCloseQuestion =
    wxString::FromUTF8("图形区还存在当前测量图元没有添加到工程，是否继续退出图形窗口？");

// A child window standing in for a drawing window: it may hold a pending
// measurement and answers for a command of its own.
class TestDrawingWindow : public wxMDIChildFrame, public CPendingMeasurementHolder {
public:
    // An empty rowInChange means that no row is out for change. The window shows itself at the
    // end, so a test only has to create it and run the event loop; the MDI parent owns it, which
    // is why the tests never delete one.
    TestDrawingWindow(wxMDIParentFrame* parent, bool pending, std::string rowInChange = {})
        : wxMDIChildFrame(parent, wxID_ANY, "drawing"), m_pending(pending), m_rowInChange(std::move(rowInChange))
    {
        // Keeps the id exactly as it arrives. A menu alias that was not turned back into the
        // command would therefore show up in received as a different number.
        Bind(wxEVT_MENU, [this](wxCommandEvent& event) { received.push_back(event.GetId()); },
             32940);
        // This answer is what turns command 32940 from disabled to enabled while the window is
        // active; CommandsAreEnabledWhereAHandlerAnswers depends on it.
        Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(true); }, 32940);
        Show();
    }
    bool HoldsPendingMeasurement() const override { return m_pending; }
    std::string RowInChangeName() const override { return m_rowInChange; }
    // The row goes back (the window's own put-back is the drawing tests').
    void EndRowChange() override
    {
        // Counts only while a row is out, and the name is cleared right after. A second call
        // therefore adds nothing, and a count of 1 means that the row went back exactly once.
        if (!m_rowInChange.empty())
            ++(*putBack);
        m_rowInChange.clear();
    }

    // Command ids in order of arrival, duplicates kept, so a command delivered twice is seen as
    // two entries.
    std::vector<int> received;
    // Rows put back by the windows, counted beyond their life.
    std::shared_ptr<int> putBack = std::make_shared<int>(0);

private:
    // Never changes during the window's life: a pending window asks again at each attempt to close
    // it, until the answer lets it go.
    bool m_pending;
    std::string m_rowInChange;
};

// Reads in binary mode, byte for byte. A file that cannot be opened gives an empty vector instead
// of an error, so a comparison with expected bytes then fails in the test itself.
std::vector<unsigned char> FileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Presses the close box on the child's tab, as a click on it does; false
// when the tab has none.
bool PressTabCloseBox(wxMDIChildFrame& child)
{
    // The GTK functions are looked up by name in the running process, so the test needs no GTK
    // headers. The casts must match the C signatures, since the compiler cannot check them; a name
    // that is not found gives null and ends the function with false.
    auto getTabLabel = reinterpret_cast<void* (*)(void*, void*)>(dlsym(RTLD_DEFAULT, "gtk_notebook_get_tab_label"));
    auto getData = reinterpret_cast<void* (*)(void*, const char*)>(dlsym(RTLD_DEFAULT, "g_object_get_data"));
    auto click = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_button_clicked"));
    if (!getTabLabel || !getData || !click)
        return false;
    // The child's parent window here is the notebook that holds the tabs, and the child's own
    // widget is the page. The close box is found as data attached to the page's tab label under
    // kTabCloseBoxKey, so a label replaced by a plain one has no box until it is attached again.
    void* label = getTabLabel(child.GetParent()->GetHandle(), child.GetHandle());
    void* button = label ? getData(label, frame::kTabCloseBoxKey) : nullptr;
    if (!button)
        return false;
    // Runs the button's click handlers before it returns. They may start closing the child, so the
    // child is not used after this call.
    click(button);
    return true;
}

using frametest::Near;
using frametest::PixelOf;

// What the screen shows of a window's client area now, read back from the
// display (the toolkit's device contexts cannot read a window).
wxImage ScreenImageOf(wxWindow& window)
{
    using Pixbuf = void*;
    // A GTK 3 call that copies a rectangle of a GDK window into a new pixbuf. As in
    // PressTabCloseBox, it is resolved at run time.
    auto fromWindow = reinterpret_cast<Pixbuf (*)(void*, int, int, int, int)>(
        dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
    auto pixels = reinterpret_cast<unsigned char* (*)(Pixbuf)>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_pixels"));
    auto stride = reinterpret_cast<int (*)(Pixbuf)>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_rowstride"));
    auto channels = reinterpret_cast<int (*)(Pixbuf)>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_n_channels"));
    auto unref = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    const wxSize size = window.GetClientSize();
    // Every function, the one that frees the result included, must be found before the first is
    // called. Otherwise shot stays null and the caller gets an invalid image, which the tests
    // detect with IsOk.
    Pixbuf shot = fromWindow && pixels && stride && channels && unref
                      ? fromWindow(window.GTKGetDrawingWindow(), 0, 0, size.x, size.y)
                      : nullptr;
    if (!shot)
        return wxImage();
    wxImage image(size.x, size.y);
    const unsigned char* data = pixels(shot);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            // Rows lie stride bytes apart, which can be more than width times channels because
            // rows may be padded: 5 pixels of 3 channels take 15 bytes, yet the next row may start
            // at byte 16. With 4 channels the fourth is alpha and is skipped; the first three are
            // red, green and blue.
            const unsigned char* p = data + y * stride(shot) + x * channels(shot);
            image.SetRGB(x, y, p[0], p[1], p[2]);
        }
    // The pixbuf came with a reference owned by the caller. It is dropped only after the loop,
    // because data points into its memory.
    unref(shot);
    return image;
}

// What a toolbar art paints as the bar's background.
wxBitmap PaintBackground(wxAuiToolBar* bar)
{
    // The size matches the rectangle drawn below. The look tests sample it at (30, 0), the middle
    // of the top row, where a vertical gradient shows its starting colour.
    wxBitmap bitmap(60, 24);
    wxMemoryDC dc(bitmap);
    bar->GetArtProvider()->DrawBackground(dc, bar, wxRect(0, 0, 60, 24));
    // A bitmap has to be taken out of its memory DC before it is used elsewhere, and PixelOf
    // converts it to an image next.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// Each test gets its own program folder (for "窗口样式.ini") and profile.
class MainFrameTest : public testing::Test {
protected:
    // Set installs the new profile and returns the one in use before, which is kept for the
    // destructor. The profile lies inside the temporary folder, so the looks a test stores do not
    // reach the user's settings or another test.
    MainFrameTest()
        : m_programFolder(m_folder.Path()),
          m_previousProfile(wxConfigBase::Set(new wxFileConfig(
              "Brevanta", wxString(), platform::PathToWx(m_folder.Path() / "profile.ini"),
              wxString(), wxCONFIG_USE_LOCAL_FILE)))
    {
    }

    // The frames go first and the profile last, so that a frame still being torn down finds a
    // config object. Destroy only schedules the deletion, hence the wait until every weak
    // reference is empty.
    ~MainFrameTest() override
    {
        // Frames that a test has closed already are null here and are skipped.
        for (auto& frame : m_frames)
            if (frame)
                frame->Destroy();
        testsupport::RunEventLoopUntil([this] {
            for (auto& frame : m_frames)
                if (frame)
                    return false;
            return true;
        });
        // Set puts the earlier profile back and returns the one this test used, which is the one
        // deleted.
        delete wxConfigBase::Set(m_previousProfile);
    }

    // The frame belongs to wx, so callers must not delete it. The short loop run lets the first
    // layout, painting and queued events happen before a test looks at it.
    CMainFrame* OpenFrame()
    {
        auto* frame = new CMainFrame;
        frame->Show();
        m_frames.emplace_back(frame);
        testsupport::RunEventLoopFor(50ms);
        return frame;
    }

    // Uses Destroy and not Close, so no closing question is asked. It waits for the real deletion,
    // so that a frame opened next starts with the earlier one gone.
    void CloseFrame(CMainFrame* frame)
    {
        wxWeakRef<CMainFrame> ref(frame);
        frame->Destroy();
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !ref; }));
    }

    // Holds the look as four bytes, lowest first. The tests write it before OpenFrame to set up a
    // start, and read it afterwards to see what was stored.
    std::filesystem::path LookFile() const { return m_folder.Path() / "窗口样式.ini"; }

    // Sends the plain command id, without the menu alias, and returns only when the handlers have
    // run. Results that need no painting or deferred deletion can be checked at once.
    static void Command(CMainFrame* frame, int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
    }

    // Takes the plain command id and searches under its menu alias. It looks in the frame's own
    // menu bar, not in that of an active child, and gives null when the item is not there.
    static wxMenuItem* MenuItem(CMainFrame* frame, int command)
    {
        return frame->GetMenuBar()->FindItem(cmd::MenuId(command));
    }

    // The declaration order matters. The folder must exist before the program folder and the
    // profile are pointed at it, and being declared first it is also destroyed last.
    testsupport::TempFolder m_folder;
    platform::ScopedProgramFolder m_programFolder;
    wxConfigBase* m_previousProfile;
    // Weak references, because a frame may be deleted in the middle of a test; a plain pointer
    // would dangle in the destructor.
    std::vector<wxWeakRef<CMainFrame>> m_frames;
};

// One expected toolbar button. A menu of 0 stands for a button without a drop-down menu, as in the
// Normal, Combo and Check rows below.
struct ButtonCase {
    int position;
    int id;
    frame::ButtonKind kind;
    int menu;
};

}  // namespace

TEST_F(MainFrameTest, MainToolbarHasEveryButtonAtItsPosition)
{
    using K = frame::ButtonKind;
    // Spot checks, not the whole bar: positions left out here, such as 3 to 8, are not compared
    // with an id or kind. Each row is checked both ways, from position to id and from id back to
    // position.
    const ButtonCase cases[] = {
        {0, 32868, K::Normal, 0},     {1, 32867, K::Normal, 0},     {2, 32855, K::Normal, 0},
        {9, 33085, K::Normal, 0},     {10, 33084, K::Normal, 0},    {11, 33083, K::Normal, 0},
        {12, 37259, K::Normal, 0},    {13, 37432, K::Normal, 0},    {14, 37431, K::Normal, 0},
        {15, 37121, K::Normal, 0},    {16, 37353, K::Normal, 0},    {17, 37356, K::Normal, 0},
        {18, 37446, K::Normal, 0},    {19, 37433, K::Normal, 0},    {20, 37473, K::Normal, 0},
        {22, 32940, K::Normal, 0},    {26, 32922, K::DropDown, 403}, {27, 32924, K::DropDown, 407},
        {28, 32925, K::DropDown, 404}, {32, 32929, K::DropDown, 431}, {35, 32951, K::Combo, 0},
        {36, 32954, K::Check, 0},     {37, 32960, K::DropDown, 451}, {38, 32961, K::ColourMenu, 367},
        {39, 32932, K::DropDown, 433}, {40, 32933, K::DropDown, 414}, {41, 37306, K::DropDown, 430},
        {43, 32934, K::DropDown, 405}, {44, 32935, K::DropDown, 406}, {46, 32952, K::Combo, 0},
        {72, 37275, K::Normal, 0},    {73, 572, K::Normal, 0},
    };
    CMainFrame* frame = OpenFrame();
    auto& bar = frame->GetMainToolBar();
    // Stops the test on a wrong count, because the loops below index by position up to 73.
    ASSERT_EQ(bar.GetCount(), 74);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(bar.GetItemID(c.position), c.id);
        EXPECT_EQ(bar.CommandToIndex(c.id), c.position);
        EXPECT_EQ(frame::MainToolbarButtons()[c.position].kind, c.kind);
        EXPECT_EQ(frame::MainToolbarButtons()[c.position].menu, c.menu);
    }
    EXPECT_TRUE(bar.IsButtonIndeterminate(22));

    // The drawing windows' part of the bar holds exactly their 34 buttons.
    const std::set<int> drawing{32921, 32940, 32957, 37436, 37437, 32922, 32924, 32925, 32926,
                                32928, 37357, 32951, 32954, 32960, 32961, 32937, 32931, 32919,
                                32938, 32939, 37257, 32927, 32929, 32945, 32932, 32933, 37306,
                                32991, 32934, 32935, 32936, 32952, 32809, 32941};
    // Positions 21 to 54 are 34 places and the expected set has 34 ids. An id that appeared twice
    // would make the found set smaller, so equality also rules out duplicates.
    std::set<int> found;
    for (int position = 21; position <= 54; ++position)
        found.insert(bar.GetItemID(position));
    EXPECT_EQ(found, drawing);

    // Shown all at once, the bar lays the buttons out in position order.
    for (int position = 0; position < bar.GetCount(); ++position)
        bar.SetButtonVisible(position, true);
    bar.AdjustLayout();
    wxAuiToolBar* tools = bar.GetBar();
    ASSERT_EQ(static_cast<int>(tools->GetToolCount()), 74);
    for (int position = 0; position < 74; ++position) {
        const int id = bar.GetItemID(position);
        // The two combo boxes sit in the bar as controls whose window id is the menu alias, while
        // the other tools carry the plain command id.
        const bool combo = id == cmd::ID_HEIGHT_COMBO || id == cmd::ID_DRAWING_COMBO;
        EXPECT_EQ(tools->FindToolByIndex(position)->GetId(), combo ? cmd::MenuId(id) : id)
            << position;
    }
    EXPECT_TRUE(tools->GetToolDropDown(32961));
    EXPECT_TRUE(tools->GetToolDropDown(32922));
    EXPECT_FALSE(tools->GetToolDropDown(32921));
}

TEST_F(MainFrameTest, HiddenButtonsLeaveTheBarAndComeBack)
{
    CMainFrame* frame = OpenFrame();
    auto& bar = frame->GetMainToolBar();
    wxAuiToolBar* tools = bar.GetBar();
    // Before any child window: the project manager's first three, the
    // tutorial and 新建工程.
    EXPECT_EQ(tools->GetToolCount(), 5u);
    EXPECT_NE(tools->FindTool(32868), nullptr);
    EXPECT_NE(tools->FindTool(37275), nullptr);
    EXPECT_NE(tools->FindTool(572), nullptr);

    // Position 0 leaves and 36 joins. What remains is 1, 2, 36, 72 and 73, so command 32954 at
    // position 36 is expected at index 2: the index counts visible buttons, while the position
    // never changes.
    bar.SetButtonVisible(0, false);
    bar.SetButtonVisible(36, true);
    bar.AdjustLayout();
    EXPECT_EQ(tools->FindTool(32868), nullptr);
    ASSERT_NE(tools->FindTool(32954), nullptr);
    EXPECT_EQ(tools->GetToolIndex(32954), 2);

    // The lock keeps its pressed state and its image through a re-layout.
    bar.SetButtonChecked(36, true);
    bar.SetButtonImage(36, cmd::IMAGE_LOCK_CLOSED);
    bar.SetButtonVisible(35, true);
    bar.AdjustLayout();
    EXPECT_TRUE(bar.IsButtonChecked(36));
    EXPECT_EQ(bar.GetButtonImage(36), cmd::IMAGE_LOCK_CLOSED);
    // Position 35 was made visible just above and holds the height combo. The drawing combo at
    // position 46 was never shown, so its control must stay hidden as well.
    EXPECT_TRUE(bar.GetHeightCombo()->IsShown());
    EXPECT_FALSE(bar.GetDrawingCombo()->IsShown());
}

TEST_F(MainFrameTest, EveryWindowKindHasItsMenus)
{
    struct MenuCase {
        int resource;
        std::vector<const char*> titles;
        std::vector<std::pair<int, const char*>> items;
    };
    const std::vector<const char*> common{"视图(&V)", "设置",     "我的资料", "计算器",
                                          "软件升级", "在线支持", "窗口(&W)", "帮助(&H)"};
    // The list comes by value, so the shared titles can be appended to the copy. The order counts,
    // because titles are compared by index: a window's own menus come first, then the common ones.
    auto titles = [&](std::vector<const char*> own) {
        own.insert(own.end(), common.begin(), common.end());
        return own;
    };
    const std::vector<std::pair<int, const char*>> shared{
        {210, "经典灰色"},             {211, "浅米色平面"},  {212, "米色蓝标题"},
        {213, "蓝色渐变"},             {214, "白米色渐变"},
        {215, "蓝色样式"},             {216, "黑色样式"},    {217, "银色样式"},
        {218, "水绿色样式"},           {37298, "路径设置管理器"},
        {37317, "打开我的资料"},       {37322, "打开计算器"}, {37271, "软件版本升级"},
        {37328, "在线支持"},           {37302, "联系我们"},  {131, "窗口(&W)..."},
        {37275, "打开教程"},
        {57664, "关于 Brevanta(&A)..."}, {126, "自定义..."}};
    // Unlike the titles, items are looked up by id, so their order in this list does not matter
    // and their place in the menus is not checked.
    auto items = [&](std::vector<std::pair<int, const char*>> own) {
        own.insert(own.end(), shared.begin(), shared.end());
        return own;
    };
    const MenuCase cases[] = {
        {128, titles({"文件(&F)"}), items({{572, "新建工程(&N)..."}, {57665, "退出(&X)"}})},
        {314, titles({"文件(&F)"}), items({{572, "新建工程(&N)..."}, {57665, "退出(&X)"}})},
        {130, titles({"文件(&F)", "功能"}),
         items({{37498, "备份"}, {37541, "恢复属性窗口位置"}, {32921, "退出"},
                {33023, "添加数据到工程"}, {32940, "刷新"}, {32919, "记事本"}})},
        {105, titles({"文件(&F)", "操作", "对量"}),
         items({{33083, "打印预览"}, {33084, "打印"}, {33085, "关闭"}, {37259, "显示设置"},
                {37353, "数据过滤"}, {37356, "所有数据汇总"}, {37121, "输出到Excel表"},
                {37508, "恢复数据默认排列顺序"}, {37431, "计价格式导出"}, {37488, "立管长度统计"},
                {37489, "Y值统计"}, {37496, "风管规格统计"}, {37449, "自动套清单定额"},
                {37450, "自动套用模板设置"}, {37452, "导出自动套用模板"}, {37454, "导入自动套用模板"},
                {37504, "导入送审工程"}, {37502, "导入送审Excel汇总表"}, {37506, "被审工程未匹配项显示"},
                {37525, "清除对量"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        std::unique_ptr<wxMenuBar> bar(frame::CreateMenuBar(c.resource));
        ASSERT_TRUE(bar);
        // Has to hold before the titles are compared one by one, since GetMenuLabel needs a valid
        // index. It also catches an extra menu, which the loop over the expected titles would
        // miss.
        ASSERT_EQ(bar->GetMenuCount(), c.titles.size());
        for (std::size_t i = 0; i < c.titles.size(); ++i)
            EXPECT_EQ(bar->GetMenuLabel(i), wxString::FromUTF8(c.titles[i]));
        for (const auto& [id, text] : c.items) {
            const wxMenuItem* item = bar->FindItem(cmd::MenuId(id));
            ASSERT_NE(item, nullptr) << id;
            EXPECT_EQ(item->GetItemLabel(), wxString::FromUTF8(text)) << id;
        }
    }

    // The four raised styles sit in a sub-menu named, like every look, by how it looks.
    {
        std::unique_ptr<wxMenuBar> bar(frame::CreateMenuBar(128));
        wxMenu* raised = nullptr;
        // FindItem also hands back the menu that holds the item, here the sub-menu. A wxMenu does
        // not know the label it hangs under, so the loop below searches the parent for the item
        // that opens this sub-menu.
        ASSERT_NE(bar->FindItem(cmd::MenuId(215), &raised), nullptr);
        ASSERT_NE(raised, nullptr);
        ASSERT_NE(raised->GetParent(), nullptr);
        wxString title;
        for (const wxMenuItem* item : raised->GetParent()->GetMenuItems())
            if (item->GetSubMenu() == raised)
                title = item->GetItemLabel();
        EXPECT_EQ(title, wxString::FromUTF8("立体样式"));
    }

    // The drop-down menus of the toolbar, first and last items.
    const std::tuple<int, int, int> popups[] = {
        {403, 37238, 37520}, {404, 37249, 37250}, {405, 37247, 37494}, {406, 37248, 37466},
        {407, 37251, 37300}, {414, 37310, 37414}, {430, 37335, 37335}, {431, 37340, 37340},
        {433, 37343, 37344}, {451, 37382, 37392}, {367, 32963, 32979}, {452, 37476, 37485}};
    for (const auto& [resource, first, last] : popups) {
        SCOPED_TRACE(resource);
        std::unique_ptr<wxMenu> menu(frame::CreatePopupMenu(resource));
        ASSERT_TRUE(menu);
        const auto& list = menu->GetMenuItems();
        // Popup items carry aliases too, and CommandOfMenuId turns them back into commands. Menu
        // 430 names 37335 as both its first and its last item.
        EXPECT_EQ(cmd::CommandOfMenuId(list.GetFirst()->GetData()->GetId()), first);
        EXPECT_EQ(cmd::CommandOfMenuId(list.GetLast()->GetData()->GetId()), last);
    }
    std::unique_ptr<wxMenu> colours(frame::CreatePopupMenu(367));
    EXPECT_EQ(colours->GetMenuItemCount(), 9u);
    EXPECT_EQ(colours->FindItem(cmd::MenuId(32975))->GetItemLabel(), wxString::FromUTF8("淡蓝"));

    // With no child window the frame shows the main menu.
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame->GetMenuBar(), nullptr);
    EXPECT_NE(MenuItem(frame, 57665), nullptr);
    // Command 33023 belongs to the drawing windows' menu, resource 130, so finding it here would
    // mean that the wrong bar is shown.
    EXPECT_EQ(MenuItem(frame, 33023), nullptr);
}

TEST_F(MainFrameTest, ActiveChildShowsTheMenuOfItsKind)
{
    CMainFrame* frame = OpenFrame();
    auto* drawing = new TestDrawingWindow(frame, false);
    // The menu bar passes to the child window. While the child is active its bar replaces the
    // frame's, so exactly one of the two is visible.
    drawing->SetMenuBar(frame::CreateMenuBar(cmd::IDR_DRAWING));
    drawing->Activate();
    ASSERT_TRUE(testsupport::RunEventLoopUntil(
        [&] { return frame->GetActiveChild() == drawing && drawing->GetMenuBar()->IsShown(); }, 2s));
    EXPECT_FALSE(frame->GetMenuBar()->IsShown());

    // With its only child gone, the frame has to bring its own menu bar back without any further
    // command.
    drawing->Destroy();
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return frame->GetMenuBar()->IsShown(); }, 2s));
}

TEST_F(MainFrameTest, FirstStartStoresTheBlackLook)
{
    // Guards the setup: a file that was already there would make this an ordinary start and prove
    // nothing about the default.
    ASSERT_FALSE(std::filesystem::exists(LookFile()));
    CMainFrame* frame = OpenFrame();
    // The number 216 fits in the lowest byte, so the other three are zero. The same value must
    // also reach the application object and the profile.
    EXPECT_EQ(FileBytes(LookFile()), (std::vector<unsigned char>{216, 0, 0, 0}));
    EXPECT_EQ(frame->GetAppLook(), 216);
    EXPECT_EQ(wxGetApp().m_iAppLook, 216);
    EXPECT_EQ(wxConfigBase::Get()->ReadLong("vt_20140701", 0), 216);
}

TEST_F(MainFrameTest, ChosenLookIsDrawnStoredAndKeptForTheNextStart)
{
    CMainFrame* frame = OpenFrame();
    wxAuiToolBar* tools = frame->GetMainToolBar().GetBar();
    // Taken before any command, so it shows the default look 216. It is the reference for the
    // check after the loop that the bar has really changed.
    const wxColour blackBar = PixelOf(PaintBackground(tools), 30, 0);

    for (int look = cmd::kFirstLook; look <= cmd::kLastLook; ++look) {
        SCOPED_TRACE(look);
        Command(frame, look);
        EXPECT_EQ(frame->GetAppLook(), look);
        EXPECT_EQ(FileBytes(LookFile()), (std::vector<unsigned char>{
                                             static_cast<unsigned char>(look), 0, 0, 0}));
        EXPECT_EQ(wxConfigBase::Get()->ReadLong("vt_20140701", 0), look);

        // What is drawn: the bar's gradient and the status bar take the look.
        const frame::LookColours colours = frame::ColoursOfLook(look);
        // The top row of the background is where the gradient starts, hence the comparison with
        // barTop. Near allows 4 steps in each channel, as a gradient may miss its end colour
        // slightly.
        const wxColour drawn = PixelOf(PaintBackground(tools), 30, 0);
        EXPECT_TRUE(Near(drawn, colours.barTop)) << drawn.GetAsString(wxC2S_HTML_SYNTAX);
        EXPECT_EQ(frame->GetStatusBar()->GetBackgroundColour(), colours.statusBackground);
        // The docking hint changes between two looks: 212 still shows the rectangle, 213 and above
        // the transparent hint. Both flags are checked, so having neither or both set fails.
        const bool smart = look >= 213;
        EXPECT_EQ((frame->GetAuiManager().GetFlags() & wxAUI_MGR_TRANSPARENT_HINT) != 0, smart);
        EXPECT_EQ((frame->GetAuiManager().GetFlags() & wxAUI_MGR_RECTANGLE_HINT) != 0, !smart);

        // The menu marks exactly the chosen look.
        frame->UpdateWindowUI();
        for (int other = cmd::kFirstLook; other <= cmd::kLastLook; ++other)
            EXPECT_EQ(MenuItem(frame, other)->IsChecked(), other == look) << other;
    }

    Command(frame, cmd::ID_VIEW_APPLOOK_OFF_XP);
    EXPECT_NE(PixelOf(PaintBackground(tools), 30, 0), blackBar);
    // The second frame must learn the look from what was stored, so the first is deleted before it
    // opens. Both use the same temporary folder, as they belong to one test.
    CloseFrame(frame);

    CMainFrame* next = OpenFrame();
    EXPECT_EQ(next->GetAppLook(), 211);
    auto* art = dynamic_cast<frame::CLookToolBarArt*>(next->GetMainToolBar().GetBar()->GetArtProvider());
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->GetLook(), 211);
}

TEST_F(MainFrameTest, ChildPanesFollowTheLook)
{
    CMainFrame* frame = OpenFrame();
    auto* child = new TestDrawingWindow(frame, false);
    testsupport::RunEventLoopFor(50ms);
    // A docking manager of the child itself, separate from the frame's. It gets its first look
    // directly from ApplyLookTo; after that the test hands it to nobody, so the later change must
    // reach it through the frame's command.
    wxAuiManager panes(child);
    panes.AddPane(new wxPanel(child), wxAuiPaneInfo().Name("149").Bottom());
    frame::ApplyLookTo(panes, frame->GetAppLook());
    EXPECT_NE(panes.GetFlags() & wxAUI_MGR_TRANSPARENT_HINT, 0u);

    // Look 210 uses the rectangle hint while the starting look 216 uses the transparent one, so
    // the flag can only be right if this manager was updated.
    Command(frame, cmd::ID_VIEW_APPLOOK_WIN_2000);
    EXPECT_NE(panes.GetFlags() & wxAUI_MGR_RECTANGLE_HINT, 0u);
    EXPECT_EQ(panes.GetArtProvider()->GetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR),
              frame::ColoursOfLook(210).captionActive);
    EXPECT_EQ(frame->GetAuiManager().GetArtProvider()->GetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR),
              frame::ColoursOfLook(210).captionActive);
    // The manager is a local object and the child lives on until the fixture destroys the frame.
    // UnInit detaches it from the child first, so no event reaches a manager that is gone.
    panes.UnInit();
}

TEST_F(MainFrameTest, UnknownStoredLookGivesTheRaisedStyleWithSmartDocking)
{
    {
        std::ofstream out(LookFile(), std::ios::binary);
        // The lowest byte comes first: 0x2C is 44 and 0x01 counts 256, together 300, which is
        // outside the range of known looks. The file must be in place before OpenFrame, because
        // the look is read at the start.
        const char bytes[4] = {0x2C, 0x01, 0, 0};  // 300
        out.write(bytes, 4);
    }
    CMainFrame* frame = OpenFrame();
    EXPECT_EQ(frame->GetAppLook(), 300);
    EXPECT_NE(frame->GetAuiManager().GetFlags() & wxAUI_MGR_TRANSPARENT_HINT, 0u);
    const wxColour bar = PixelOf(PaintBackground(frame->GetMainToolBar().GetBar()), 30, 0);
    int matches = 0;
    for (int look = 215; look <= 218; ++look)
        matches += Near(bar, frame::ColoursOfLook(look).barTop) ? 1 : 0;
    // Exactly one match: the bar shows one of the four raised styles, and their top colours differ
    // by more than the tolerance. Which of the four it is stays open. The number 300 itself is
    // kept, so no look in the menu is ticked.
    EXPECT_EQ(matches, 1);
    frame->UpdateWindowUI();
    for (int look = cmd::kFirstLook; look <= cmd::kLastLook; ++look)
        EXPECT_FALSE(MenuItem(frame, look)->IsChecked()) << look;

    // A file too short to hold a look counts as none.
    CloseFrame(frame);
    {
        // Truncation matters, since the file already exists from the first start. One byte is left
        // where four are needed, so the frame has to fall back to 216 and write a full file again.
        std::ofstream out(LookFile(), std::ios::binary | std::ios::trunc);
        out.write("\x01", 1);
    }
    CMainFrame* next = OpenFrame();
    EXPECT_EQ(next->GetAppLook(), 216);
    EXPECT_EQ(FileBytes(LookFile()), (std::vector<unsigned char>{216, 0, 0, 0}));
}

TEST_F(MainFrameTest, ClosingAsksOnceAboutAPendingMeasurement)
{
    // Records the messages and answers No unless a test supplies another answer, so no real box
    // blocks the run.
    platform::MessageRecorder messages(platform::MessageAnswer::No);
    CMainFrame* frame = OpenFrame();
    new TestDrawingWindow(frame, false);
    new TestDrawingWindow(frame, true);
    new TestDrawingWindow(frame, true);
    testsupport::RunEventLoopFor(50ms);
    wxWeakRef<CMainFrame> ref(frame);

    // Close returns false when the frame refuses to go. Two of the three children hold a
    // measurement, yet only one question may come; the loop run afterwards would let a wrongly
    // scheduled deletion happen before the weak reference is checked.
    EXPECT_FALSE(frame->Close());
    testsupport::RunEventLoopFor(50ms);
    ASSERT_TRUE(ref);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].text, kCloseQuestion);
    EXPECT_EQ(messages.Shown()[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(messages.Shown()[0].icon, platform::MessageIcon::Question);
    EXPECT_EQ(frame->ChildFrames().size(), 3u);

    // Forgets the first question, so that the final comparison sees just those of the second
    // attempt.
    messages.Clear();
    messages.Answer(platform::MessageAnswer::Yes);
    EXPECT_TRUE(frame->Close());
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !ref; }));
    EXPECT_EQ(messages.Texts(), std::vector<wxString>{kCloseQuestion});
}

TEST_F(MainFrameTest, ClosingNamesEachRowTakenOutForChangeAndPutsItBack)
{
    // Builds the whole expected question around the row's name. The names passed in already
    // contain their quotation marks and value, so nothing is added to them here.
    const auto rowQuestion = [](const char* row) {
        return wxString::FromUTF8(std::string("数据行") + row +
                                  "正在修改，没有添加到工程。工程中此行保持修改前的样子，"
                                  "所作修改不保留。是否继续退出图形窗口？");
    };
    platform::MessageRecorder messages(platform::MessageAnswer::No);
    CMainFrame* frame = OpenFrame();
    // A row in change is asked about before a pending measurement of the
    // same window; each question once, a row by its name.
    auto* lamps = new TestDrawingWindow(frame, false, "“灯具”（1+1=2.00）");
    // This window has both a row in change and a pending measurement, which makes it the one that
    // shows the order of the two questions. The window after it repeats the first one's row name,
    // so that name must be asked about once and not twice.
    auto* wall = new TestDrawingWindow(frame, true, "“墙”（8.00）");
    new TestDrawingWindow(frame, false, "“灯具”（1+1=2.00）");
    testsupport::RunEventLoopFor(50ms);
    // Copies of the shared counters are taken now, because the windows are deleted by the second
    // close and their members go with them.
    const std::shared_ptr<int> lampsBack = lamps->putBack, wallBack = wall->putBack;
    wxWeakRef<CMainFrame> ref(frame);

    EXPECT_FALSE(frame->Close());
    testsupport::RunEventLoopFor(50ms);
    ASSERT_TRUE(ref) << "No keeps the program open";
    // The first No ends the questioning: the wall's row and the measurement are not mentioned.
    // Both counters stay at 0, so rows may be put back only after every question has been
    // accepted.
    EXPECT_EQ(messages.Texts(), std::vector<wxString>{rowQuestion("“灯具”（1+1=2.00）")});
    EXPECT_EQ(*lampsBack + *wallBack, 0) << "a refused close leaves the rows in change";

    messages.Clear();
    // Three answers for the three questions expected: the lamps row, the wall row and the
    // measurement.
    for (int answer = 0; answer < 3; ++answer)
        messages.Answer(platform::MessageAnswer::Yes);
    EXPECT_TRUE(frame->Close());
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !ref; }));
    EXPECT_EQ(messages.Texts(),
              (std::vector<wxString>{rowQuestion("“灯具”（1+1=2.00）"), rowQuestion("“墙”（8.00）"), kCloseQuestion}));
    EXPECT_EQ(*lampsBack, 1);
    EXPECT_EQ(*wallBack, 1);
}

TEST_F(MainFrameTest, ClosingWithoutPendingMeasurementAsksNothing)
{
    // The answer No makes an unwanted question visible twice over: it would be recorded, and it
    // would make Close return false.
    platform::MessageRecorder messages(platform::MessageAnswer::No);
    CMainFrame* frame = OpenFrame();
    new TestDrawingWindow(frame, false);
    testsupport::RunEventLoopFor(50ms);
    wxWeakRef<CMainFrame> ref(frame);
    EXPECT_TRUE(frame->Close());
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !ref; }));
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(MainFrameTest, CommandsAreEnabledWhereAHandlerAnswers)
{
    CMainFrame* frame = OpenFrame();
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    wxAuiToolBar* tools = frame->GetMainToolBar().GetBar();
    // With the idle flag the bar asks for the state of its tools at once, as it would in idle
    // time, so the test need not wait for an idle event.
    tools->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);

    // The frame's own commands are.
    for (int id : {37322, 37328, 37275, 57664, 211, 37298, 37317, 37302})
        EXPECT_TRUE(MenuItem(frame, id)->IsEnabled()) << id;
    EXPECT_TRUE(tools->GetToolEnabled(37275));

    // A child window that answers for a command enables it while active.
    auto& bar = frame->GetMainToolBar();
    // Position 22 is command 32940. Hidden buttons are not in the bar at all, so it has to be
    // shown before its enabled state can be read.
    bar.SetButtonVisible(22, true);
    bar.AdjustLayout();
    tools->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
    EXPECT_FALSE(tools->GetToolEnabled(32940));
    auto* child = new TestDrawingWindow(frame, false);
    child->Activate();
    testsupport::RunEventLoopUntil([&] { return frame->GetActiveChild() == child; }, 2s);
    // The wait above gives up after two seconds without failing, so this line is what stops the
    // test when the child was never activated.
    ASSERT_EQ(frame->GetActiveChild(), child);
    tools->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
    EXPECT_TRUE(tools->GetToolEnabled(32940));
}

TEST_F(MainFrameTest, MenuItemsReachTheirHandlerUnderTheCommandId)
{
    CMainFrame* frame = OpenFrame();
    auto* child = new TestDrawingWindow(frame, false);
    child->Activate();
    testsupport::RunEventLoopUntil([&] { return frame->GetActiveChild() == child; }, 2s);
    ASSERT_EQ(frame->GetActiveChild(), child);

    // A menu carries the command under its alias; the handler sees 32940.
    std::unique_ptr<wxMenuBar> drawingMenus(frame::CreateMenuBar(cmd::IDR_DRAWING));
    wxMenu* owner = nullptr;
    // This menu bar is not attached to any window. It only supplies the alias id and the menu
    // named as the event's source, so that the event looks like one from a real menu.
    wxMenuItem* item = drawingMenus->FindItem(cmd::MenuId(32940), &owner);
    ASSERT_NE(item, nullptr);
    EXPECT_NE(item->GetId(), 32940);
    wxCommandEvent click(wxEVT_MENU, item->GetId());
    click.SetEventObject(owner);
    frame->GetEventHandler()->ProcessEvent(click);
    // The event was sent to the frame, so the frame must both translate the alias and pass the
    // command on to the active child. The comparison of the whole list also shows that it arrived
    // only once.
    EXPECT_EQ(child->received, std::vector<int>{32940});

    // A toolbar button sends the command id itself.
    wxCommandEvent tool(wxEVT_TOOL, 32940);
    tool.SetEventObject(frame->GetMainToolBar().GetBar());
    frame->GetMainToolBar().GetBar()->GetEventHandler()->ProcessEvent(tool);
    EXPECT_EQ(child->received, (std::vector<int>{32940, 32940}));
}

TEST_F(MainFrameTest, ViewMenuShowsAndHidesTheBars)
{
    CMainFrame* frame = OpenFrame();
    wxAuiManager& aui = frame->GetAuiManager();
    // The states are functions and not values, since each is read before and after the command.
    // The last field is the state in a newly opened frame; only the colour bar starts hidden.
    const struct {
        int command;
        std::function<bool()> shown;
        bool before;
    } cases[] = {
        {cmd::ID_VIEW_TOOLBAR, [&] { return aui.GetPane("382").IsShown(); }, true},
        {cmd::ID_VIEW_COLOR_TOOLBAR, [&] { return aui.GetPane("368").IsShown(); }, false},
        {cmd::ID_VIEW_STATUS_BAR, [&] { return frame->GetStatusBar()->IsShown(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(c.shown(), c.before);
        frame->UpdateWindowUI();
        EXPECT_EQ(MenuItem(frame, c.command)->IsChecked(), c.before);
        Command(frame, c.command);
        EXPECT_EQ(c.shown(), !c.before);
        frame->UpdateWindowUI();
        EXPECT_EQ(MenuItem(frame, c.command)->IsChecked(), !c.before);
    }
}

TEST_F(MainFrameTest, SettingsDocumentsAndContactOpenTheirDialogsFromTheMenu)
{
    const struct {
        int command;
        // Runs while the dialog is open and modal, because its type, title and controls can no
        // longer be examined once it has closed.
        std::function<bool(wxDialog*)> isTheDialog;
    } cases[] = {
        {37298, [](wxDialog* d) { return dynamic_cast<CDialogSetting*>(d) != nullptr; }},
        {37317,
         [this](wxDialog* d) {
             auto* documents = dynamic_cast<CDialogGongju*>(d);
             // Opening this dialog must also create its folder, looked for in the temporary
             // program folder, which starts out without it.
             return documents && documents->GetTitle() == wxString::FromUTF8("我的资料") &&
                    std::filesystem::is_directory(m_folder.Path() / "我的资料");
         }},
        {37302,
         [](wxDialog* d) {
             return dynamic_cast<CDialogLianxi*>(d) && d->GetTitle() == wxString::FromUTF8("联系我们") &&
                    d->FindWindow(CDialogLianxi::IDC_SITE) && d->FindWindow(CDialogLianxi::IDC_CONTACT_PAGE);
         }},
    };
    CMainFrame* frame = OpenFrame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        wxMenu* owner = nullptr;
        wxMenuItem* item = frame->GetMenuBar()->FindItem(cmd::MenuId(c.command), &owner);
        ASSERT_NE(item, nullptr);
        bool shown = false;
        // Queued before the command is sent, because the handler does not return while its modal
        // dialog is open. The dialog's own event loop runs this function, which examines the
        // dialog and ends it, and only then does ProcessEvent below come back.
        wxTheApp->CallAfter([&] {
            // Other top-level windows, such as the main frame, are in this list as well, so the
            // cast and IsModal pick out the open dialog.
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) {
                    shown = c.isTheDialog(dialog);
                    dialog->EndModal(wxID_CANCEL);
                }
        });
        wxCommandEvent click(wxEVT_MENU, item->GetId());
        click.SetEventObject(owner);
        frame->GetEventHandler()->ProcessEvent(click);
        EXPECT_TRUE(shown);
    }
}

TEST_F(MainFrameTest, TutorialThatIsMissingIsReported)
{
    // From the help menu and from the project manager's button alike.
    platform::MessageRecorder messages;
    // The temporary program folder contains no tutorial, so both commands have to end in the
    // message. The two equal texts show that each reported it once.
    CMainFrame* frame = OpenFrame();
    for (int command : {cmd::ID_OPEN_TUTORIAL, cmd::ID_OPEN_TUTORIAL_MANAGER})
        Command(frame, command);
    const wxString missing = wxString::FromUTF8("教程文件不存在！");
    EXPECT_EQ(messages.Texts(), (std::vector<wxString>{missing, missing}));
}

TEST_F(MainFrameTest, DrawingAndTableWindowsCloseByTheirTabMenuAndKeys)
{
    // Each way closes the active child window; a drawing window holding a
    // measurement asks first and stays on No.
    enum class Way { TabBox, Menu, CtrlW, CtrlF4 };
    CMainFrame* frame = OpenFrame();
    // Performs one closing gesture on whichever child is active, so callers must activate the
    // child first. It does not wait for the child to go: the keys arrive through the event loop,
    // and the caller does the waiting.
    auto close = [&](Way way) {
        switch (way) {
        case Way::TabBox: {
            // A new title gives the tab a plain label; the box comes back.
            wxMDIChildFrame* child = frame->GetActiveChild();
            child->SetTitle(child->GetTitle() + "*");
            bool pressed = false;
            // Tries again until the new tab label has its box. Once pressed is true the right side
            // of the || is no longer evaluated, so the box is not pressed twice and a child that
            // may be closing is not touched.
            ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return pressed = pressed || PressTabCloseBox(*child); }, 2s));
            break;
        }
        case Way::Menu: {
            // Built just for the alias and the source menu of the close command. It must live
            // until ProcessEvent returns, because the event refers to owner.
            std::unique_ptr<wxMenuBar> tableMenus(frame::CreateMenuBar(cmd::IDR_TABLE));
            wxMenu* owner = nullptr;
            wxMenuItem* item = tableMenus->FindItem(cmd::MenuId(cmd::ID_CLOSE_CHILD), &owner);
            ASSERT_NE(item, nullptr);
            wxCommandEvent click(wxEVT_MENU, item->GetId());
            click.SetEventObject(owner);
            frame->GetEventHandler()->ProcessEvent(click);
            break;
        }
        case Way::CtrlW:
        case Way::CtrlF4: {
            // Simulated keys go to whatever has the keyboard focus on the display, not to a chosen
            // window. The frame is raised, the child focused and the loop given time before the
            // key is sent.
            frame->Raise();
            frame->GetActiveChild()->SetFocus();
            testsupport::RunEventLoopFor(100ms);
            wxUIActionSimulator keys;
            keys.Char(way == Way::CtrlW ? static_cast<int>('W') : static_cast<int>(WXK_F4), wxMOD_CONTROL);
            break;
        }
        }
    };
    for (Way way : {Way::TabBox, Way::Menu, Way::CtrlW, Way::CtrlF4}) {
        SCOPED_TRACE(static_cast<int>(way));
        for (bool pending : {false, true}) {
            platform::MessageRecorder messages(platform::MessageAnswer::No);
            // A weak reference, since the child's deletion is the very result the test waits for
            // at the end of each round.
            wxWeakRef<wxMDIChildFrame> child(new TestDrawingWindow(frame, pending));
            child->Activate();
            ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return frame->GetActiveChild() == child; }, 2s));
            close(way);
            if (pending) {
                // The question may come only once the loop has handled the key or click. The
                // further 50 ms would let a child that closed in spite of No disappear before the
                // check that it is still there.
                EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !messages.Texts().empty(); }, 2s));
                EXPECT_EQ(messages.Texts(), std::vector<wxString>{kCloseQuestion});
                testsupport::RunEventLoopFor(50ms);
                ASSERT_TRUE(child);
                // The same gesture is repeated with Yes, which shows that a refused close does not
                // prevent a later one.
                messages.Answer(platform::MessageAnswer::Yes);
                close(way);
            }
            EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !child; }, 2s));
        }
    }
}

TEST_F(MainFrameTest, CalculatorThatCannotStartIsReported)
{
    platform::MessageRecorder messages;
    const char* oldPath = std::getenv("PATH");
    // Copied into a string at once, because the pointer from getenv need not stay valid after
    // setenv changes the variable.
    const std::string saved = oldPath ? oldPath : "";
    testsupport::TempFolder empty;
    // With an empty folder as the whole search path no calculator program can be found, whatever
    // is installed on the machine. PATH belongs to the process, so it is put back as soon as the
    // command has returned.
    setenv("PATH", empty.Path().c_str(), 1);
    CMainFrame* frame = OpenFrame();
    Command(frame, cmd::ID_CALCULATOR);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(messages.Texts(), std::vector<wxString>{wxString::FromUTF8("打开计算器失败！")});
}

TEST_F(MainFrameTest, RightButtonReachesOnlyTheAllowedGrids)
{
    CMainFrame* frame = OpenFrame();
    auto* child = new TestDrawingWindow(frame, false);
    auto* grid = new wxPanel(child);
    auto* cell = new wxPanel(grid);
    auto* other = new wxPanel(child);
    // Only the grid itself is named. The test releases the button over a cell inside it, so the
    // permission has to cover child windows too.
    frame->AllowRightButtonIn(grid);

    int received = 0;
    auto count = [&](wxMouseEvent&) { ++received; };
    cell->Bind(wxEVT_RIGHT_UP, count);
    other->Bind(wxEVT_RIGHT_UP, count);
    frame->GetMainToolBar().GetBar()->Bind(wxEVT_RIGHT_UP, count);

    // Hands the event straight to the window that has the counting handler. For a refused window
    // the count stays at 1 only if the event is stopped before that window's own handler runs.
    auto release = [](wxWindow* window) {
        wxMouseEvent up(wxEVT_RIGHT_UP);
        up.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(up);
    };
    release(cell);
    EXPECT_EQ(received, 1);
    release(other);
    release(frame->GetMainToolBar().GetBar());
    EXPECT_EQ(received, 1);

    // Windows of other top-level windows are none of the frame's business.
    wxFrame outside(nullptr, wxID_ANY, "outside");
    // Belongs to a separate frame and was never allowed, yet its event must arrive and raise the
    // count to 2: the filter may hold back only windows of the main frame.
    auto* panel = new wxPanel(&outside);
    panel->Bind(wxEVT_RIGHT_UP, count);
    release(panel);
    EXPECT_EQ(received, 2);
}

// Uses no fixture, because MainFrameTest points the program folder at a fresh temporary one that
// has no icon files.
TEST(MainToolbarImages, EveryButtonHasItsOwnIcon)
{
    // The build puts the icons into the program folder the tests run with.
    for (const auto& button : frame::MainToolbarButtons()) {
        // The file is named after the command id, so a button with id 32868 needs icons/32868.svg.
        // A new button therefore needs a new file.
        const auto file = platform::ProgramPath("icons/" + std::to_string(button.id) + ".svg");
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << button.id;
        const wxBitmapBundle icon = frame::CommandIcon(button.id);
        ASSERT_TRUE(icon.IsOk()) << button.id;
        // The exact size is asked for at two scales, so an icon that can only be delivered in some
        // other size fails.
        for (int size : {16, 24})
            EXPECT_EQ(icon.GetBitmap(wxSize(size, size)).GetSize(), wxSize(size, size));
    }
    for (const char* extra : {"32954-locked", "32960-grey", "37473-editing"})
        EXPECT_TRUE(std::filesystem::is_regular_file(
            platform::ProgramPath(std::string("icons/") + extra + ".svg")))
            << extra;
}

// A shorter text put over a longer one leaves nothing of the longer behind:
// read from the screen, not from the bar's own record of its text, in every
// look (each gives the bar colours of its own).
TEST_F(MainFrameTest, AShorterStatusTextLeavesNothingOfTheLongerOnTheScreen)
{
    CMainFrame* frame = OpenFrame();
    frame->SetSize(900, 600);
    auto* child = new TestDrawingWindow(frame, false);
    testsupport::RunEventLoopFor(100ms);
    wxStatusBar* status = frame->GetStatusBar();
    ASSERT_NE(status, nullptr);
    wxRect field;
    ASSERT_TRUE(status->GetFieldRect(0, field));
    const wxString longer = wxString::FromUTF8("指定下一点，或按右键结束本次测量，按ESC键取消测量");
    const wxString shorter = wxString::FromUTF8("指定起点");
    wxClientDC measure(status);
    measure.SetFont(status->GetFont());
    // Where the shorter text ends, with 8 pixels to spare. For a field at x 2 and texts 52 and 330
    // pixels wide, the ends are 62 and 340: between them only the longer text can have left
    // anything. The field's right edge limits longEnd in a narrow pane.
    const int shortEnd = field.x + measure.GetTextExtent(shorter).x + 8;
    const int longEnd = std::min(field.GetRight() - 4, field.x + measure.GetTextExtent(longer).x + 8);
    // Without a strip of more than 20 pixels between the two ends, the checks below would have
    // nothing to look at.
    ASSERT_LT(shortEnd + 20, longEnd);

    // The bar as the screen holds it now.
    const auto grab = [&] {
        // Gives the bar time to paint and the display time to show it. No repaint is forced here,
        // since a missing repaint is what the test is meant to notice.
        testsupport::RunEventLoopFor(150ms);
        return ScreenImageOf(*status);
    };
    // Counts the pixels in a strip that differ from the background by more than 24 in some
    // channel, so slight shading is not taken for text. The outermost rows are left out, where the
    // pane's border may be drawn.
    const auto inkBetween = [&](const wxImage& image, int from, int to, const wxColour& background) {
        int ink = 0;
        for (int x = from; x < to; ++x)
            for (int y = field.y + 2; y < field.GetBottom() - 1; ++y)
                if (!Near(wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)), background, 24))
                    ++ink;
        return ink;
    };

    for (int look = cmd::kFirstLook; look <= cmd::kLastLook; ++look) {
        SCOPED_TRACE(look);
        Command(frame, look);
        frame->SetStatusPaneText(wxString(), child);
        const wxImage empty = grab();
        ASSERT_TRUE(empty.IsOk()) << "the screen cannot be read";
        // A point near the right end at half height, free of text in an empty pane. It is sampled
        // anew for each look, since the bar's colours change with it.
        const int backX = field.GetRight() - 2, backY = field.y + field.height / 2;
        const wxColour background(empty.GetRed(backX, backY), empty.GetGreen(backX, backY), empty.GetBlue(backX, backY));
        // Proves that an empty pane counts as no ink. Without this, a border or an uneven
        // background would be mistaken for remains of the text later.
        ASSERT_EQ(inkBetween(empty, field.x + 2, longEnd, background), 0);

        // A text wider than the pane is cut short with an ellipsis.
        for (const wxString& text : {longer, longer + longer + longer}) {
            frame->SetStatusPaneText(text, child);
            const wxImage withLonger = grab();
            // The longer text must really have reached the strip; otherwise the later check for
            // zero ink would pass without having shown anything.
            ASSERT_GT(inkBetween(withLonger, shortEnd, longEnd, background), 0) << "the longer text is not drawn";

            frame->SetStatusPaneText(shorter, child);
            const wxImage withShorter = grab();
            EXPECT_GT(inkBetween(withShorter, field.x + 2, shortEnd, background), 0) << "the shorter text is not drawn";
            // Reaches to the pane's right edge and not just to longEnd, because the tripled text
            // is cut off only there.
            EXPECT_EQ(inkBetween(withShorter, shortEnd, field.GetRight() - 2, background), 0);
        }
    }
}

// A font taller than the bar was sized for draws past a pane's inner
// rectangle onto the bar's edges (Chinese glyphs from a fallback font, a
// desktop font enlarged while the program runs). A shorter text leaves
// nothing of the longer there either: the bar as the screen holds it is
// the bar painted afresh, whichever way the text came.
TEST_F(MainFrameTest, AShorterStatusTextLeavesNothingOfATallerFontOnTheBarsEdges)
{
    CMainFrame* frame = OpenFrame();
    frame->SetSize(900, 600);
    auto* measuring = new TestDrawingWindow(frame, false);
    auto* other = new TestDrawingWindow(frame, false);
    testsupport::RunEventLoopFor(100ms);
    wxStatusBar* status = frame->GetStatusBar();
    ASSERT_NE(status, nullptr);
    // Enlarged after the bar got its height, so the glyphs no longer fit the panes and spill onto
    // the edges.
    status->SetFont(status->GetFont().Scaled(1.4f));
    const wxString longer = wxString::FromUTF8("指定下一点，或按右键结束本次测量，按ESC键取消测量");
    const wxString shorter = wxString::FromUTF8("指定起点");
    const auto screen = [&] {
        testsupport::RunEventLoopFor(150ms);
        return ScreenImageOf(*status);
    };
    // Any exposure of the bar (a menu or a dialog closing over it) paints
    // it whole, the parts past the panes too.
    const auto repainted = [&] {
        // Refresh marks the whole bar as needing paint and Update paints it at once. The result is
        // the reference for what the bar should look like with its present texts.
        status->Refresh();
        status->Update();
        return screen();
    };
    // Compares the entire bar, edges and gaps between panes included, where the previous test
    // looked only inside one pane. The result is the number of pixels that differ by more than 24
    // in some channel.
    const auto differing = [](const wxImage& shown, const wxImage& fresh) {
        int count = 0;
        for (int y = 0; y < shown.GetHeight(); ++y)
            for (int x = 0; x < shown.GetWidth(); ++x)
                count += Near(wxColour(shown.GetRed(x, y), shown.GetGreen(x, y), shown.GetBlue(x, y)),
                              wxColour(fresh.GetRed(x, y), fresh.GetGreen(x, y), fresh.GetBlue(x, y)), 24)
                             ? 0
                             : 1;
        return count;
    };
    const struct {
        const char* way;
        std::function<void()> showLonger, showShorter;
    } ways[] = {
        {"the window's own text", [&] { frame->SetStatusPaneText(longer, measuring); },
         [&] { frame->SetStatusPaneText(shorter, measuring); }},
        {"the pointer's pane", [&] { frame->SetPointerText(longer); }, [&] { frame->SetPointerText(shorter); }},
        {"another window's text, then the window brought forward",
         [&] {
             // The text is given to a window that is not in front, so ShowStatusOf is needed to
             // bring it onto the bar. The way back changes no text; it only switches windows.
             frame->SetStatusPaneText(longer, other);
             frame->ShowStatusOf(other);
         },
         [&] { frame->ShowStatusOf(measuring); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        // Brings each way to the same start: the measuring window's status is shown and its text
        // is empty, whatever the previous way left behind.
        frame->ShowStatusOf(measuring);
        frame->SetStatusPaneText(wxString(), measuring);
        way.showLonger();
        // The full repaint puts the longer text on the screen together with the parts that spill
        // over the edges. If they were never drawn, there would be nothing for the shorter text to
        // leave behind.
        ASSERT_TRUE(repainted().IsOk()) << "the screen cannot be read";
        // For the first way this already is the change under test. For the third the other window
        // is in front, so this text waits until showShorter brings the measuring window forward.
        frame->SetStatusPaneText(shorter, measuring);
        way.showShorter();
        // Must be taken before repainted is called, because the full repaint would wipe away the
        // very remains that the comparison looks for.
        const wxImage shown = screen();
        EXPECT_EQ(differing(shown, repainted()), 0);
    }
}
