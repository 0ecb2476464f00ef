// The item templates of a drawing window: read from the program folder when
// the window opens, offered to the control's counting and length tool
// windows, and looked up when an item or a location is chosen there.
#include "drawing/DrawingWindowFixture.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "libraries/records/TemplateFile.h"
#include "Ordaline/ElementEdit.h"
#include "Ordaline/control/CountingTools.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/WiringTools.h"
#include "platform/BinaryText.h"
#include "platform/WxText.h"

#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <fstream>
#include <sstream>
#include <tuple>

using namespace managertest;

namespace {

struct TemplateSize {
    const char* text;       // the location it stands for
    const char* increment;
};

struct TemplateItem {
    const char* name;
    const char* unit;
    const char* common;     // "1": a common main item
    std::vector<TemplateSize> sizes;
};

struct TemplateCategory {
    const char* name;
    std::vector<TemplateItem> items;
};

// A template file of the type "装修" with these categories.
std::string ItemTemplateFileBytes(const std::vector<TemplateCategory>& categories)
{
    std::ostringstream out;
    const auto count = [&](size_t n) { platform::WriteInt32(out, static_cast<std::int32_t>(n)); };
    const auto text = [&](const std::string& t) { platform::WriteBinaryText(out, t); };
    out << kItemTemplateMagic;
    count(1);
    text("装修");
    count(categories.size());
    for (const TemplateCategory& category : categories) {
        text(category.name);
        count(category.items.size());
        for (const TemplateItem& item : category.items) {
            const std::string name = item.name;
            // Unit, common flag, name, the two rules, the third text, decimals,
            // the related flag and the two kept texts.
            for (const std::string& t : {std::string(item.unit), std::string(item.common), name, std::string("规则"),
                                         std::string(), name + "扣减", std::string("2"), std::string("0"),
                                         std::string(), std::string()})
                text(t);
            count(item.sizes.size());
            for (const TemplateSize& size : item.sizes) {
                text(size.increment);
                text(size.text);
                text("");
            }
        }
    }
    return out.str();
}

class ItemTemplateEventsTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"墙", {0, 0}, {1000, 0}}}, {}, {{"灯", {300, 300}}, {"灯", {700, 300}}});
        std::ofstream(Folder() / fs::path(kItemTemplateFileName), std::ios::binary)
            << ItemTemplateFileBytes({
                   {"灯具",
                    {
                        {"吸顶灯", "个", "1", {{"客厅", "增量客厅"}, {"", "整体增量"}, {"卧室", "增量卧室"}}},
                        {"筒灯", "套", "0", {}},
                        {"线管", "m", "1", {{"SC20", "增量SC20"}, {"SC25", "增量SC25"}}},
                        {"电线", "米", "1", {}},
                        {"地砖", "m2", "1", {}},
                        {"混凝土", "m3", "1", {}},
                        {"钢筋", "kg", "1", {}},
                        {"", "个", "1", {}},
                    }},
                   {"开关",
                    {
                        {"开关", "个", "1", {{"门口", "增量门口"}}},
                        {"吸顶灯", "盏", "0", {{"客厅", "另一个增量"}}},
                        {"踢脚线", "m", "0", {}},
                    }},
               });
        Start();
        frame = OpenPlan();
        ASSERT_NE(frame, nullptr);
        view = dynamic_cast<CVeltranoView*>(frame->GetView());
        ASSERT_NE(view, nullptr);
        cad = view->m_wndCad;
        ASSERT_NE(cad, nullptr);
    }

    // The choices a box of a tool window offers.
    static std::vector<std::string> Choices(wxWindow* window, int id)
    {
        std::vector<std::string> choices;
        if (auto* box = testsupport::FindControl<wxComboBox>(window, id))
            for (const wxString& choice : box->GetStrings())
                choices.push_back(platform::ToUtf8(choice));
        return choices;
    }
    static std::string Value(wxWindow* window, int id)
    {
        if (auto* box = testsupport::FindControl<wxComboBox>(window, id))
            return platform::ToUtf8(box->GetValue());
        auto* text = testsupport::FindControl<wxTextCtrl>(window, id);
        return text ? platform::ToUtf8(text->GetValue()) : std::string("(none)");
    }
    // A choice made from the box's list, as the user picks it.
    static void Choose(wxWindow* window, int id, const char* choice)
    {
        auto* box = testsupport::FindControl<wxComboBox>(window, id);
        ASSERT_NE(box, nullptr) << id;
        const int at = box->FindString(wxString::FromUTF8(choice), true);
        ASSERT_NE(at, wxNOT_FOUND) << choice;
        box->SetSelection(at);
        wxCommandEvent pick(wxEVT_COMBOBOX, id);
        pick.SetEventObject(box);
        pick.SetInt(at);
        pick.SetString(box->GetString(at));
        box->GetEventHandler()->ProcessEvent(pick);
    }

    static auto Texts(const ItemTemplateQuery& q)
    {
        return std::make_tuple(q.strItemName, q.strLocation, q.strUnit, q.strItemText, q.strSizeText);
    }

    CChildFrame* frame = nullptr;
    CVeltranoView* view = nullptr;
    COrdaline* cad = nullptr;
};

TEST_F(ItemTemplateEventsTest, TheToolWindowsGetTheCommonItemsOfTheirKindAndTheTemplatesOfAChosenItem)
{
    // The window holds the program folder's templates as they were when it opened.
    ASSERT_NE(frame->m_pTemplateLibrary, nullptr);
    ASSERT_EQ(frame->m_pTemplateLibrary->count("装修"), 1u);
    const FENLEI& decoration = *frame->m_pTemplateLibrary->at("装修");
    ASSERT_EQ(decoration.listLeibie.size(), 2u);
    EXPECT_EQ(decoration.listLeibie[1]->strName, "开关");
    EXPECT_EQ(decoration.listLeibie[1]->listMingcheng.size(), 3u);

    // Counting tools (305) get the common items counted in pieces, length
    // tools (501) those measured in metres; each event appends.
    cad->EmptyItemLists();
    view->OnDrawingEvent(305, 0);
    view->OnDrawingEvent(305, 0);
    EXPECT_EQ(cad->ItemNames(), (std::vector<std::string>{"吸顶灯", "开关", "吸顶灯", "开关"}));
    cad->EmptyItemLists();
    view->OnDrawingEvent(501, 0);
    view->OnDrawingEvent(501, 0);
    EXPECT_EQ(cad->ItemNames(), (std::vector<std::string>{"线管", "电线", "线管", "电线"}));

    // 306: the first item of the name gives its unit, its third text and
    // its locations; a size without a location gives its increment and
    // clears the location.
    cad->SetLocations({"旧位置"});
    ItemTemplateQuery chosen{"吸顶灯", "旧位置", "", "", ""};
    view->OnDrawingEvent(306, reinterpret_cast<std::intptr_t>(&chosen));
    EXPECT_EQ(cad->Locations(), (std::vector<std::string>{"客厅", "卧室"}));
    EXPECT_EQ(Texts(chosen), std::make_tuple(std::string("吸顶灯"), std::string(), std::string("个"),
                                             std::string("吸顶灯扣减"), std::string("整体增量")));

    // 307: the chosen location's increment; the locations stay.
    ItemTemplateQuery located{"吸顶灯", "卧室", "", "", ""};
    view->OnDrawingEvent(307, reinterpret_cast<std::intptr_t>(&located));
    EXPECT_EQ(Texts(located), std::make_tuple(std::string("吸顶灯"), std::string("卧室"), std::string("个"),
                                              std::string("吸顶灯扣减"), std::string("增量卧室")));
    EXPECT_EQ(cad->Locations(), (std::vector<std::string>{"客厅", "卧室"}));

    // A name no template has: 306 only empties the locations, 307 changes nothing.
    ItemTemplateQuery unknown{"无此项", "门口", "", "", ""};
    view->OnDrawingEvent(306, reinterpret_cast<std::intptr_t>(&unknown));
    view->OnDrawingEvent(307, reinterpret_cast<std::intptr_t>(&unknown));
    EXPECT_TRUE(cad->Locations().empty());
    EXPECT_EQ(Texts(unknown), std::make_tuple(std::string("无此项"), std::string("门口"), std::string(),
                                              std::string(), std::string()));
}

// 根据输入文字数数量 offers the common items counted in pieces; the chosen
// item gives its locations and unit, and the row of the counted texts is
// that item at that location.
TEST_F(ItemTemplateEventsTest, TheCountByTextWindowOffersCountItemsAndTheChosenItemsLocations)
{
    using ordaline::counting::CDialogCountText;
    cad->EmptyItemLists();
    cad->AddItemName("前一个窗口的");
    const std::size_t rowsBefore = view->m_pProject->pTable->listRow.size();
    std::vector<std::string> items, locations;
    std::string unitTyped, unitChosen;
    WhenModalShown<CDialogCountText>([&](CDialogCountText& dialog) {
        items = Choices(&dialog, CDialogCountText::IDC_ITEM);
        testsupport::FindControl<wxTextCtrl>(&dialog, CDialogCountText::IDC_TEXT)->SetValue(wxString::FromUTF8("灯"));
        testsupport::FindControl<wxTextCtrl>(&dialog, CDialogCountText::IDC_UNIT)->SetValue(wxString::FromUTF8("台"));
        unitTyped = Value(&dialog, CDialogCountText::IDC_UNIT);
        Choose(&dialog, CDialogCountText::IDC_ITEM, "吸顶灯");
        locations = Choices(&dialog, CDialogCountText::IDC_LOCATION);
        unitChosen = Value(&dialog, CDialogCountText::IDC_UNIT);
        Choose(&dialog, CDialogCountText::IDC_LOCATION, "卧室");
        PressOk(dialog);
    });
    Command(frame, 37351);
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(items, (std::vector<std::string>{"吸顶灯", "开关"})) << "the lists are the window's own";
    EXPECT_EQ(locations, (std::vector<std::string>{"客厅", "卧室"}));
    EXPECT_EQ(unitTyped, "台");
    EXPECT_EQ(unitChosen, "个");
    const auto& rows = view->m_pProject->pTable->listRow;
    ASSERT_EQ(rows.size(), rowsBefore + 1);
    const RowData& row = *rows.back();
    EXPECT_EQ(std::make_tuple(row.strMingcheng, row.strGuige, row.strDanwei, row.listCL.size()),
              std::make_tuple(std::string("吸顶灯"), std::string("卧室"), std::string("个"), std::size_t{2}));
    auto stored = view->m_pProject->Db().Prepare("SELECT strMingcheng, strGuige FROM Row WHERE iCount=?");
    stored.BindAll(row.iCount);
    ASSERT_TRUE(stored.Step());
    EXPECT_EQ(stored.GetText(0), "吸顶灯");
    EXPECT_EQ(stored.GetText(1), "卧室");
}

// A wiring window offers the common items measured in metres and the
// chosen item's locations; the circuit's row takes what was chosen.
TEST_F(ItemTemplateEventsTest, TheWiringWindowOffersLengthItemsAndTheChosenItemsLocations)
{
    using ordaline::wiring::CWiringDlg;
    view->m_pDrawing->strBilichi = "1:1";
    view->OnDrawingEvent(196, 0);
    Command(frame, 32932);
    CWiringDlg* window = CWiringDlg::Find(*cad, ordaline::wiring::WiringKind::Electric);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsShown());
    EXPECT_EQ(Choices(window, CWiringDlg::IDC_ITEM), (std::vector<std::string>{"线管", "电线"}));
    EXPECT_TRUE(Choices(window, CWiringDlg::IDC_LOCATION).empty());
    Choose(window, CWiringDlg::IDC_ITEM, "线管");
    EXPECT_EQ(Choices(window, CWiringDlg::IDC_LOCATION), (std::vector<std::string>{"SC20", "SC25"}));
    Choose(window, CWiringDlg::IDC_LOCATION, "SC25");

    const std::size_t rowsBefore = view->m_pProject->pTable->listRow.size();
    ClickOver(*cad, 0, 200);
    ClickOver(*cad, 800, 200);
    ASSERT_TRUE(testsupport::PressButton(*window, CWiringDlg::IDC_FINISH));
    testsupport::RunEventLoopFor(50ms);
    const auto& rows = view->m_pProject->pTable->listRow;
    ASSERT_EQ(rows.size(), rowsBefore + 1);
    EXPECT_EQ(rows.back()->strMingcheng, "线管");
    EXPECT_EQ(rows.back()->strGuige, "SC25");
    EXPECT_FALSE(rows.back()->listCL.empty());

    // Opened again, the window asks for its lists anew: they are not doubled.
    Command(frame, 32932);
    EXPECT_EQ(Choices(window, CWiringDlg::IDC_ITEM), (std::vector<std::string>{"线管", "电线"}));
    EXPECT_TRUE(Choices(window, CWiringDlg::IDC_LOCATION).empty());
    ASSERT_TRUE(testsupport::PressButton(*window, CWiringDlg::IDC_CANCEL));
}

}  // namespace
