// The item templates of a drawing window: read from the program folder when
// the window opens, offered to the control's counting and length tool
// windows, and looked up when an item or a location is chosen there.
#include "app/manager/DrawingWindowFixture.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "libraries/TemplateFile.h"
#include "Ordaline/ElementEdit.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/BinaryText.h"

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
        MakePlan({{"墙", {0, 0}, {1000, 0}}});
        std::ofstream(Folder() / fs::path(kItemTemplateFileName), std::ios::binary)
            << ItemTemplateFileBytes({
                   {"灯具",
                    {
                        {"吸顶灯", "个", "1", {{"客厅", "增量客厅"}, {"", "整体增量"}, {"卧室", "增量卧室"}}},
                        {"筒灯", "套", "0", {}},
                        {"线管", "m", "1", {}},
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
    cad->m_arrItemNames.clear();
    view->OnDrawingEvent(305, 0);
    view->OnDrawingEvent(305, 0);
    EXPECT_EQ(cad->m_arrItemNames, (std::vector<std::string>{"吸顶灯", "开关", "吸顶灯", "开关"}));
    cad->m_arrItemNames.clear();
    view->OnDrawingEvent(501, 0);
    view->OnDrawingEvent(501, 0);
    EXPECT_EQ(cad->m_arrItemNames, (std::vector<std::string>{"线管", "电线", "线管", "电线"}));

    // 306: the first item of the name gives its unit, its third text and
    // its locations; a size without a location gives its increment and
    // clears the location.
    cad->m_arrLocations = {"旧位置"};
    ItemTemplateQuery chosen{"吸顶灯", "旧位置", "", "", ""};
    view->OnDrawingEvent(306, reinterpret_cast<std::intptr_t>(&chosen));
    EXPECT_EQ(cad->m_arrLocations, (std::vector<std::string>{"客厅", "卧室"}));
    EXPECT_EQ(Texts(chosen), std::make_tuple(std::string("吸顶灯"), std::string(), std::string("个"),
                                             std::string("吸顶灯扣减"), std::string("整体增量")));

    // 307: the chosen location's increment; the locations stay.
    ItemTemplateQuery located{"吸顶灯", "卧室", "", "", ""};
    view->OnDrawingEvent(307, reinterpret_cast<std::intptr_t>(&located));
    EXPECT_EQ(Texts(located), std::make_tuple(std::string("吸顶灯"), std::string("卧室"), std::string("个"),
                                              std::string("吸顶灯扣减"), std::string("增量卧室")));
    EXPECT_EQ(cad->m_arrLocations, (std::vector<std::string>{"客厅", "卧室"}));

    // A name no template has: 306 only empties the locations, 307 changes nothing.
    ItemTemplateQuery unknown{"无此项", "门口", "", "", ""};
    view->OnDrawingEvent(306, reinterpret_cast<std::intptr_t>(&unknown));
    view->OnDrawingEvent(307, reinterpret_cast<std::intptr_t>(&unknown));
    EXPECT_TRUE(cad->m_arrLocations.empty());
    EXPECT_EQ(Texts(unknown), std::make_tuple(std::string("无此项"), std::string("门口"), std::string(),
                                              std::string(), std::string()));
}

}  // namespace
