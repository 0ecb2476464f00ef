// What a window's change does to the records as another window left them:
// list changes (value lists, added items) and the increment variables'
// edits, each made on what is stored at the save.
#include "project/ProjectRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Each case works out the change from what this window read and left, without looking at the
// stored list, and only then applies it to the stored list. The expected column is therefore a
// three-way merge: this window's own edits are carried over, and whatever it did not touch stays
// as the other window stored it.
TEST(ProjectRecordsTest, AListChangeKeepsWhatAnotherWindowChangedMeanwhile)
{
    struct Case {
        const char* name;
        Texts read;      // what this window read
        Texts left;      // what the user left in it
        Texts stored;    // what is stored at the save (another window's change in it)
        Texts expected;
    };
    // In the rename row, reading A, B and leaving B yields only "take A out". Applied to the
    // stored A, B1 it gives B1, and the B this window merely kept is not put back. In the
    // rename-of-a-removed-value row, A1 has no A left to replace, so it is inserted at its place
    // before B.
    const Case cases[] = {
        {"nothing changed writes nothing back", {"A", "B"}, {"A", "B"}, {"B", "C"}, {"B", "C"}},
        {"an addition beside another's", {"A"}, {"A", "X"}, {"A", "Y"}, {"A", "X", "Y"}},
        {"a removal beside another's rename", {"A", "B"}, {"B"}, {"A", "B1"}, {"B1"}},
        {"a kept value another removed stays removed", {"A", "B"}, {"A", "B", "X"}, {"A"}, {"A", "X"}},
        {"a move keeps another's addition after it", {"A", "B", "C"}, {"C", "B", "A"}, {"A", "B", "C", "D"},
         {"C", "B", "A", "D"}},
        {"a rename another removed comes in renamed", {"A", "B"}, {"A1", "B"}, {"B"}, {"A1", "B"}},
        {"a value both added is there once", {"A"}, {"A", "X"}, {"A", "X"}, {"A", "X"}},
        {"a repeated value is taken out once", {"A", "A"}, {"A"}, {"A", "A", "Y"}, {"A", "Y"}},
    };
    for (const Case& c : cases) {
        const ListChange<std::string> change = ListChangeBetween(c.read, c.left);
        // The change must be empty exactly when both lists are equal, order included. A, B, C
        // turned into C, B, A holds the same values and still counts as a change.
        EXPECT_EQ(change.Empty(), c.read == c.left) << c.name;
        EXPECT_EQ(ApplyListChange(c.stored, change), c.expected) << c.name;
    }
}

TEST(ProjectRecordsTest, IncrementEditsAreMadeOnTheVariablesAsStored)
{
    using K = IncrementEdit::Kind;
    // The variable at position 3 belongs to 人工 but is stored after the one of 材料, so grouping is
    // visible in the results: it moves up to position 2 and 损耗 moves down to 3.
    const IncrementTable stored{{"人工", "材料"},
                                {{"人工", "系数", "2", "", 0},
                                 {"人工", "工日", "8", "天", 1},
                                 {"材料", "损耗", "0.05", "", 2},
                                 {"人工", "加班", "1", "", 3}}};
    // Flattens a table to lines so that one comparison covers everything: first the categories in
    // order, then each variable as position, category, name, value and remark, for example "1
    // 人工&工日=8/天".
    const auto texts = [](const IncrementTable& t) {
        Texts out;
        for (const std::string& c : t.categories)
            out.push_back("[" + c + "]");
        for (const ZJ_Val& v : t.values)
            out.push_back(std::to_string(v.iShunxu) + " " + v.strLeibie + "&" + v.strName + "=" + v.strVal + "/" +
                          v.strBeizhu);
        return out;
    };
    struct Case {
        const char* name;
        // The fourth member carries the new content, which is a value, a remark or a new name
        // depending on the kind. The fifth is the remark of an added variable, and the last lists
        // the names for the two ordering kinds.
        std::vector<IncrementEdit> edits;
        Texts expected;
    };
    // Edits run one after another on the result of the previous one: the remark edit in the
    // renaming case addresses 人力, a category that exists only once the first edit has run.
    // Positions are counted again from 0 at the end, so removing 人工 leaves 损耗 at 0 instead of 3.
    const Case cases[] = {
        {"no edit groups the values by category",
         {},
         {"[人工]", "[材料]", "0 人工&系数=2/", "1 人工&工日=8/天", "2 人工&加班=1/", "3 材料&损耗=0.05/"}},
        {"a value set keeps the other window's",
         {{K::SetValue, "人工", "工日", "9", {}, {}}},
         {"[人工]", "[材料]", "0 人工&系数=2/", "1 人工&工日=9/天", "2 人工&加班=1/", "3 材料&损耗=0.05/"}},
        {"a renamed category takes the variables another window added",
         {{K::RenameCategory, "人工", {}, "人力", {}, {}}, {K::SetRemark, "人力", "系数", "乘", {}, {}}},
         {"[人力]", "[材料]", "0 人力&系数=2/乘", "1 人力&工日=8/天", "2 人力&加班=1/", "3 材料&损耗=0.05/"}},
        {"edits of what another window removed change nothing",
         {{K::SetValue, "人工", "夜班", "3", {}, {}},
          {K::RenameVariable, "机械", "台班", "台时", {}, {}},
          {K::RemoveVariable, "人工", "夜班", {}, {}, {}}},
         {"[人工]", "[材料]", "0 人工&系数=2/", "1 人工&工日=8/天", "2 人工&加班=1/", "3 材料&损耗=0.05/"}},
        {"an added variable goes to its category, a new category after the others",
         {{K::AddVariable, "材料", "运费", "30", "元", {}}, {K::AddVariable, "机械", "台班", "5", "", {}}},
         {"[人工]", "[材料]", "[机械]", "0 人工&系数=2/", "1 人工&工日=8/天", "2 人工&加班=1/",
          "3 材料&损耗=0.05/", "4 材料&运费=30/元", "5 机械&台班=5/"}},
        {"a renamed variable does not take a name another has",
         {{K::RenameVariable, "人工", "加班", "系数", {}, {}}, {K::RenameVariable, "人工", "工日", "工时", {}, {}}},
         {"[人工]", "[材料]", "0 人工&系数=2/", "1 人工&工时=8/天", "2 人工&加班=1/", "3 材料&损耗=0.05/"}},
        {"moves put the named first and keep the others after them",
         {{K::OrderCategories, {}, {}, {}, {}, {"材料", "人工"}}, {K::OrderVariables, "人工", {}, {}, {}, {"工日"}}},
         {"[材料]", "[人工]", "0 材料&损耗=0.05/", "1 人工&工日=8/天", "2 人工&系数=2/", "3 人工&加班=1/"}},
        {"a removed category takes its variables",
         {{K::RemoveCategory, "人工", {}, {}, {}, {}}},
         {"[材料]", "0 材料&损耗=0.05/"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(ApplyIncrementEdits(stored, c.edits)), c.expected) << c.name;

    // Records stored twice by earlier saves are read once, the value stored last.
    const IncrementTable doubled{{"人工", "人工"}, {{"人工", "系数", "1.2", "", 0}, {"人工", "系数", "2", "乘", 1}}};
    // Even an empty list of edits brings the table into order: the doubled category becomes one,
    // and of 1.2 and 2 the later value stays with its remark, at position 0.
    EXPECT_EQ(texts(ApplyIncrementEdits(doubled, {})), (Texts{"[人工]", "0 人工&系数=2/乘"}));
}

}  // namespace
