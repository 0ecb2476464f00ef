// The quantity table window's store: confirmed quantities and saved row orders.
#include "StoreFixture.h"

#include <algorithm>
#include <functional>
#include <vector>

using namespace ordaline_test;

namespace {

using TableStoreTest = StoreTest;

// The three operations of one summary mode, called with every group text
// of a row in the key, so that the mode's own choice shows.
struct QuerenliangMode {
    // The loops below use 1 to 6; 0, 7 and -1 are rejected with std::invalid_argument.
    int mode;
    // The group members that belong to the mode's key.
    std::vector<std::string RowData::*> groups;

    // Fills all three groups whatever the mode, so leaving out the unused ones is up to the store.
    // The values are positional and all but the mode are strings: two swapped entries would still
    // compile and mix up the columns.
    QuerenliangKey KeyOf(const RowData& r) const
    {
        return {mode, r.strFenbu, r.strBuwei, r.strXitong, r.strMingcheng, r.strGuige, r.strDinge};
    }
    std::string get(ManageFile& s, platform::Database& db, const RowData& r) const
    {
        return s.Access_Get_Querenliang(db, KeyOf(r));
    }
    void del(ManageFile& s, platform::Database& db, const RowData& r) const { s.Access_Del_Querenliang(db, KeyOf(r)); }
    void add(ManageFile& s, platform::Database& db, const RowData& r, const std::string& v) const
    {
        s.Access_Add_Querenliang(db, KeyOf(r), v);
    }
};

// The expected grouping, written out by hand rather than asked of the store, so a wrong column
// choice there shows as a mismatch. Name, specification and strDinge are in the key of all six
// modes and are therefore not listed.
std::vector<QuerenliangMode> QuerenliangModes()
{
    using R = RowData;
    return {
        {1, {}},
        {2, {&R::strBuwei}},
        {3, {&R::strXitong}},
        {4, {&R::strFenbu}},
        {5, {&R::strFenbu, &R::strBuwei}},
        {6, {&R::strFenbu, &R::strXitong}},
    };
}

// Every text is different, so a value bound to the wrong column cannot match by accident. The
// quotes, the "￥" and the "*" must work as plain data in a key, not as SQL syntax or a pattern.
void FillKeyTexts(RowData& row)
{
    row.strFenbu = "一层";
    row.strBuwei = "卫生间 'A'";
    row.strXitong = "照明";
    row.strMingcheng = "灯具 \"吸顶\"";
    row.strGuige = "客厅￥北";
    row.strDinge = "2*3";
}

}  // namespace

TEST_F(TableStoreTest, ConfirmedQuantitiesAreKeptPerModeAndKey)
{
    const std::vector<QuerenliangMode> modes = QuerenliangModes();
    for (const QuerenliangMode& m : modes) {
        SCOPED_TRACE(m.mode);
        // Each mode starts from an empty table, since the row counts of 1 and 0 below cover the
        // whole table and not one mode.
        Db().Execute("DELETE FROM Querenliang");
        RowData row;
        FillKeyTexts(row);
        // A key without a row reads as an empty string, not as an error.
        EXPECT_EQ(m.get(store, Db(), row), "");
        m.del(store, Db(), row);  // nothing to remove: no failure
        m.add(store, Db(), row, "8");
        m.add(store, Db(), row, "9.5");  // replaces
        EXPECT_EQ(m.get(store, Db(), row), "9.5");
        EXPECT_EQ(Count("SELECT count(*) FROM Querenliang"), 1);

        // One read gives the mode's keys as the single reads meet them: the
        // groups of other modes blank.
        QuerenliangKey stored{m.mode, {}, {}, {}, row.strMingcheng, row.strGuige, row.strDinge};
        // Copies only the mode's own groups into the expected key. In mode 5 strFenbu and strBuwei
        // are filled and strXitong stays empty. The last branch takes any other member for
        // strXitong, so a further group would need a branch of its own.
        for (auto group : m.groups) {
            std::string QuerenliangKey::*member = group == &RowData::strFenbu   ? &QuerenliangKey::strFenbu
                                                  : group == &RowData::strBuwei ? &QuerenliangKey::strBuwei
                                                                                : &QuerenliangKey::strXitong;
            stored.*member = row.*group;
        }
        using Read = std::vector<std::pair<QuerenliangKey, std::string>>;
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(store.Access_ReadQuerenliang(Db(), m.mode), (Read{{stored, "9.5"}}));
        // Steps to the next mode and wraps round: 1 gives 2, 6 gives 1. The result stays within 1
        // to 6, so the read returns an empty list instead of throwing.
        EXPECT_TRUE(store.Access_ReadQuerenliang(Db(), m.mode % 6 + 1).empty());

        // The other modes do not see it.
        for (const QuerenliangMode& other : modes) {
            if (other.mode != m.mode) {
                EXPECT_EQ(other.get(store, Db(), row), "") << "mode " << other.mode;
            }
        }

        // Each part of the mode's key tells keys apart; the groups it does
        // not use do not.
        std::vector<std::string RowData::*> parts = m.groups;
        parts.insert(parts.end(), {&RowData::strMingcheng, &RowData::strGuige, &RowData::strDinge});
        for (auto part : {&RowData::strFenbu, &RowData::strBuwei, &RowData::strXitong, &RowData::strMingcheng,
                          &RowData::strGuige, &RowData::strDinge}) {
            // A fresh row for each part, so exactly one text differs from the stored key.
            RowData changed;
            FillKeyTexts(changed);
            changed.*part += "'";
            const bool inKey = std::find(parts.begin(), parts.end(), part) != parts.end();
            // In mode 2 a changed strBuwei finds nothing, while a changed strFenbu still finds
            // "9.5".
            EXPECT_EQ(m.get(store, Db(), changed), inKey ? "" : "9.5");
        }

        m.del(store, Db(), row);
        EXPECT_EQ(m.get(store, Db(), row), "");
        EXPECT_EQ(Count("SELECT count(*) FROM Querenliang"), 0);
    }
}

TEST_F(TableStoreTest, ConfirmedQuantityModeOutOfRangeRunsNothing)
{
    // The values just outside the range at both ends, and a negative one.
    for (int mode : {0, 7, -1})
        EXPECT_THROW(store.Access_Add_Querenliang(Db(), {mode, {}, {}, {}, "灯具", "", ""}, "1"),
                     std::invalid_argument);
    EXPECT_EQ(Count("SELECT count(*) FROM Querenliang"), 0);
    for (int mode : {0, 7}) {
        EXPECT_THROW(store.Access_ReadQuerenliang(Db(), mode), std::invalid_argument);
    }
}

TEST_F(TableStoreTest, SavedOrdersKeepTheirRecordsInWrittenOrder)
{
    // Quotes, "￥" and a duplicate are stored and read back as written.
    const PaixuRecord a{"一层", "卫生间 'A'", "照明", "2*3", "灯具 \"吸顶\"", "客厅", "030412001", "吸顶灯"};
    const PaixuRecord b{"二层", "厨房", "插座", "4", "开关", "门边￥左", "030404034", "单控"};
    const PaixuRecord c{"一层", "", "", "", "'", "", "", ""};
    // b stands first and last, and the order is not sorted: a table that sorted its records or
    // dropped duplicates would fail the comparison.
    const std::vector<PaixuRecord> written{b, a, c, b};

    for (PaixuKind kind : {PaixuKind::Quantity, PaixuKind::Bill}) {
        for (int mode = 1; mode <= 6; ++mode) {
            SCOPED_TRACE(testing::Message() << "bill " << (kind == PaixuKind::Bill) << " mode " << mode);
            // A table keeps only the texts of its own columns.
            auto kept = [&](PaixuRecord r) {
                // Works on its own copy of the record, so the originals stay complete for the next
                // mode. Mode 1 keeps none of the three groups; mode 6 keeps strFenbu and
                // strXitong.
                if (mode != 4 && mode != 5 && mode != 6)
                    r.strFenbu.clear();
                if (mode != 2 && mode != 5)
                    r.strBuwei.clear();
                if (mode != 3 && mode != 6)
                    r.strXitong.clear();
                if (kind == PaixuKind::Quantity) {
                    r.strQingdan.clear();
                    r.strTezheng.clear();
                }
                return r;
            };
            store.Access_WritePaixu(Db(), kind, mode, std::vector<PaixuRecord>{a});
            // Four records must remain; appending to the earlier write would leave five.
            store.Access_WritePaixu(Db(), kind, mode, written);  // replaces the whole order
            std::vector<PaixuRecord> expected;
            for (const PaixuRecord& r : written)
                expected.push_back(kept(r));
            EXPECT_EQ(store.Access_ReadPaixu(Db(), kind, mode), expected);

            // A rename reaches every equal record and no other.
            PaixuRecord renamed = b;
            renamed.strMing = "开关 '双联'";
            // b is passed with all its texts, even those this table does not keep, so the match
            // has to rest on the kept columns alone. The records a, b and c differ in the columns
            // every table keeps, so exactly the two copies of b are counted, even in mode 1.
            EXPECT_EQ(store.Access_RenamePaixu(Db(), kind, mode, b, renamed), 2);
            // Positions 0 and 3 are those of b in the written order; a rename leaves the sequence
            // as it was.
            expected[0] = expected[3] = kept(renamed);
            EXPECT_EQ(store.Access_ReadPaixu(Db(), kind, mode), expected);

            store.Access_DelPaixu(Db(), kind, mode);
            EXPECT_TRUE(store.Access_ReadPaixu(Db(), kind, mode).empty());
        }
    }
    EXPECT_THROW(store.Access_ReadPaixu(Db(), PaixuKind::Quantity, 0), std::invalid_argument);
}

TEST_F(TableStoreTest, AFailedWriteKeepsTheStoredOrderAndQuantities)
{
    const PaixuRecord a{"", "", "", "", "灯具", "", "", ""};
    const PaixuRecord b{"", "", "", "", "开关", "", "", ""};
    store.Access_WritePaixu(Db(), PaixuKind::Quantity, 1, std::vector<PaixuRecord>{a, b});
    store.Access_Add_Querenliang(Db(), {1, {}, {}, {}, "灯具", "", ""}, "8");

    // A second connection to the same database file, on which every write fails.
    auto readOnly = platform::Database::Open(folder / std::filesystem::path(ordaline::kProjectDatabaseName),
                                             platform::OpenMode::ReadOnly);
    // Replacing an order means removing the old one too. The new list is shorter than the stored
    // one, so a replacement that got through, wholly or in part, would show in the read below.
    EXPECT_THROW(store.Access_WritePaixu(readOnly, PaixuKind::Quantity, 1, std::vector<PaixuRecord>{b}),
                 platform::DbError);
    EXPECT_THROW(store.Access_Add_Querenliang(readOnly, {1, {}, {}, {}, "灯具", "", ""}, "9"), platform::DbError);
    // Read through the connection whose writes failed, which shows that it still works afterwards
    // and sees the old values.
    EXPECT_EQ(store.Access_ReadPaixu(readOnly, PaixuKind::Quantity, 1), (std::vector<PaixuRecord>{a, b}));
    EXPECT_EQ(store.Access_Get_Querenliang(readOnly, {1, {}, {}, {}, "灯具", "", ""}), "8");
}
