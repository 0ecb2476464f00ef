// What a window's save makes of the item templates another window changed
// since it read them: only the user's changes, made on the content as it
// is then, records found by their origin and then by name.
#include "libraries/records/ItemTemplates.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The type 装修 with the category 客厅 holding 地砖 (unit m2, sizes 800 and
// 600) and 踢脚线 (unit m); the origins as an owner gives them.
LibraryMap Stored()
{
    LibraryMap library;
    auto type = std::make_unique<FENLEI>();
    type->strName = "装修";
    auto category = std::make_unique<LEIBIE>();
    category->strName = "客厅";
    category->iOrigin = 1;
    int origin = 1;
    for (const auto& [name, unit, sizes] :
         std::vector<std::tuple<const char*, const char*, std::vector<const char*>>>{
             {"地砖", "m2", {"800", "600"}}, {"踢脚线", "m", {}}}) {
        auto item = std::make_unique<MINGCHENG>();
        item->strName = name;
        item->strDanwei = unit;
        item->iOrigin = ++origin;
        for (const char* text : sizes) {
            auto size = std::make_unique<GUIGE>();
            size->strGuige = text;
            size->iOrigin = ++origin;
            item->listGuige.push_back(std::move(size));
        }
        category->listMingcheng.push_back(std::move(item));
    }
    type->listLeibie.push_back(std::move(category));
    library["装修"] = std::move(type);
    return CopyLibrary(library);
}

std::vector<std::unique_ptr<MINGCHENG>>& Items(LibraryMap& library)
{
    return library.at("装修")->listLeibie.front()->listMingcheng;
}

// Each item as "name unit rule: size size".
std::vector<std::string> Outline(LibraryMap& library)
{
    std::vector<std::string> lines;
    for (const auto& item : Items(library)) {
        std::string line = item->strName + " " + item->strDanwei + " " + item->strZhuGuize + ":";
        for (const auto& size : item->listGuige)
            line += " " + size->strGuige;
        lines.push_back(line);
    }
    return lines;
}

void AddSize(MINGCHENG& item, const char* text)
{
    auto size = std::make_unique<GUIGE>();
    size->strGuige = text;
    size->pMingcheng = &item;
    item.listGuige.push_back(std::move(size));
}

TEST(ItemTemplatesTest, ASaveMakesOnlyTheUsersChangesOnWhatAnotherWindowSaved)
{
    using Edit = std::function<void(LibraryMap&)>;
    struct Case {
        const char* what;
        Edit other;   // saved first, by another window
        Edit mine;    // made on the same read, saved second
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"one window sets the unit, the other the rule of one item",
         [](LibraryMap& l) { Items(l)[0]->strDanwei = "m"; },
         [](LibraryMap& l) { Items(l)[0]->strZhuGuize = "面积"; },
         {"地砖 m 面积: 800 600", "踢脚线 m :"}},
        {"a size added under an item the other window renamed",
         [](LibraryMap& l) { Items(l)[0]->strName = "地板砖"; },
         [](LibraryMap& l) { AddSize(*Items(l)[0], "300"); },
         {"地板砖 m2 : 800 600 300", "踢脚线 m :"}},
        {"items swapped in one window, a size removed in the other",
         [](LibraryMap& l) { Items(l)[0]->listGuige.erase(Items(l)[0]->listGuige.begin()); },
         [](LibraryMap& l) { std::swap(Items(l)[0], Items(l)[1]); },
         {"踢脚线 m :", "地砖 m2 : 600"}},
        {"an item removed in one window, changed in the other: it stays removed",
         [](LibraryMap& l) { Items(l).erase(Items(l).begin()); },
         [](LibraryMap& l) { Items(l)[0]->strDanwei = "块"; },
         {"踢脚线 m :"}},
        {"an item added in each window after the first",
         [](LibraryMap& l) {
             auto item = std::make_unique<MINGCHENG>();
             item->strName = "吊顶";
             Items(l).insert(Items(l).begin() + 1, std::move(item));
         },
         [](LibraryMap& l) {
             auto item = std::make_unique<MINGCHENG>();
             item->strName = "墙纸";
             Items(l).insert(Items(l).begin() + 1, std::move(item));
         },
         {"地砖 m2 : 800 600", "墙纸  :", "吊顶  :", "踢脚线 m :"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LibraryMap read = Stored();
        LibraryMap theirs = CopyLibrary(read), mine = CopyLibrary(read);
        c.other(theirs);
        c.mine(mine);
        LibraryMap current = Stored();
        ApplyItemTemplateChange(current, read, theirs);
        ApplyItemTemplateChange(current, read, mine);
        EXPECT_EQ(Outline(current), c.expected);
        EXPECT_FALSE(SameLibrary(read, mine));
    }
}

}  // namespace
