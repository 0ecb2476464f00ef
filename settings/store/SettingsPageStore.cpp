/*
 * Saves settings in SQLite by replacing the contents of a table, or of one project type's rules,
 * instead of comparing old rows with new ones. One-row tables mostly go through
 * platform::RewriteOnlyRow; lists are deleted and inserted again, so the order of insertion
 * carries the order of the entries. Functions that take a SettingsBlock assign to it last, so an
 * exception from the database leaves the values in memory as they were. The others write only the
 * database, and the copy in memory is left to the caller. ReadRules reads back what StoreRules
 * wrote.
 */
#include "settings/store/SettingsPageStore.h"

#include "Ordaline/ManageFile.h"
#include "platform/OnlyRow.h"

namespace settingsdb {

void StoreHuizong(platform::Database& db, const SetHuizong& v)
{
    // Names and values are matched by position: a column added to the name list needs its value at
    // the same place among the arguments.
    platform::RewriteOnlyRow(db, "Set_Huizong",
                             {"iNameGuige", "iDinge", "iFenbu", "iBuwei", "iXitong", "iDanwei", "iQueren", "iQingdan",
                              "iTezheng"},
                             v.iNameGuige, v.iDinge, v.iFenbu, v.iBuwei, v.iXitong, v.iDanwei, v.iQueren, v.iQingdan,
                             v.iTezheng);
}

void StoreTongji(platform::Database& db, const SetTongji& v)
{
    platform::RewriteOnlyRow(db, "Set_Tongji", {"iDinge", "iMingcheng", "iGuige", "iDanwei", "iQingdan", "iTezheng"},
                             v.iDinge, v.iMingcheng, v.iGuige, v.iDanwei, v.iQingdan, v.iTezheng);
}

void StoreMingxi(platform::Database& db, const SetMingxi& v)
{
    // With sixteen columns the two lists are easy to shift against each other: iJisuanshi, for
    // example, is tenth in both.
    platform::RewriteOnlyRow(db, "Set_Mingxi",
                             {"iFenbu", "iBuwei", "iXitong", "iZhilu", "iYongtu", "iDinge", "iMingcheng", "iGuige",
                              "iDanwei", "iJisuanshi", "iXiaoji", "iBeishu", "iHeji", "iZongji", "iQingdan",
                              "iTezheng"},
                             v.iFenbu, v.iBuwei, v.iXitong, v.iZhilu, v.iYongtu, v.iDinge, v.iMingcheng, v.iGuige,
                             v.iDanwei, v.iJisuanshi, v.iXiaoji, v.iBeishu, v.iHeji, v.iZongji, v.iQingdan,
                             v.iTezheng);
}

void StoreXiala(platform::Database& db, const SetXiala& x, const SetQingdanDinge& q)
{
    // The transaction spans both writes, so a failure in Set_QingdanDinge also undoes the
    // Set_Xiala change made just before it.
    platform::Transaction transaction(db);
    ManageFile().Access_Updata_Set_Xiala(db, x.iZhuAdded, x.iZhuMoban, x.iXiangAdded, x.iXiangMoban);
    platform::RewriteOnlyRow(db, "Set_QingdanDinge", {"iQingdan", "iDinge"}, q.iQingdan, q.iDinge);
    transaction.Commit();
}

void StoreCeliang(platform::Database& db, const SetCeliang& celiang, const SetSelectCL& selectCL)
{
    platform::Transaction transaction(db);
    platform::RewriteOnlyRow(db, "Set_Celiang", {"iMiaoshu"}, celiang.iMiaoshu);
    platform::RewriteOnlyRow(db, "Set_SelectCL", {"iSelect"}, selectCL.iSelect);
    transaction.Commit();
}

void StoreBeifen(platform::Database& db, SettingsBlock& settings, const std::string& value)
{
    platform::RewriteOnlyRow(db, "Set_Beifen", {"strVal"}, value);
    settings.m_setBeifen.strVal = value;
}

void StoreTuyuanMoren(platform::Database& db, SettingsBlock& settings, const SetTuyuanMoren& v)
{
    platform::RewriteOnlyRow(db, "Set_Tuyuan_Moren",
                             {"strL", "strW", "strR", "strC", "strS", "strV", "strQjL", "strQjW", "strQjR", "strQjC",
                              "strQjS", "strQjV", "strLiguan", "strQjLiguan"},
                             v.strL, v.strW, v.strR, v.strC, v.strS, v.strV, v.strQjL, v.strQjW, v.strQjR, v.strQjC,
                             v.strQjS, v.strQjV, v.strLiguan, v.strQjLiguan);
    settings.m_setTuyuanMoren = v;
}

void StoreColorI(platform::Database& db, SettingsBlock& settings, const std::array<SetColor, 10>& colours)
{
    // Rewritten whole: a table with missing, extra or reordered rows would
    // otherwise read back other colours than the ones saved.
    platform::Transaction transaction(db);
    db.Prepare("DELETE FROM Set_ColorI").Run();
    auto insert = db.Prepare("INSERT INTO Set_ColorI (iI, iRed, iGreen, iBlue) VALUES (?, ?, ?, ?)");
    // The index serves as both iI and insertion order: colours[3] becomes the fourth row, with iI
    // 3.
    for (int i = 0; i < static_cast<int>(colours.size()); ++i) {
        insert.BindAll(i, colours[i].iRed, colours[i].iGreen, colours[i].iBlue).Run();
    }
    transaction.Commit();
    settings.m_setColorI = colours;
}

namespace {

// Replaces a whole one-column table with `texts` in their order; `insertSql` must have exactly one
// placeholder. An empty vector leaves the table empty.
void RewriteList(platform::Database& db, const char* clear, const char* insertSql,
                 const std::vector<std::string>& texts)
{
    platform::Transaction transaction(db);
    db.Prepare(clear).Run();
    auto insert = db.Prepare(insertSql);
    for (const std::string& text : texts) {
        insert.BindAll(text).Run();
    }
    transaction.Commit();
}

}  // namespace

void StoreFenzu(platform::Database& db, SettingsBlock& settings, const std::vector<std::string>& levels)
{
    RewriteList(db, "DELETE FROM Set_Fenzu", "INSERT INTO Set_Fenzu (strVal) VALUES (?)", levels);
    // Reached only once RewriteList has committed, so the list in memory does not run ahead of the
    // table.
    settings.m_listFenzu = levels;
}

void StorePaixu(platform::Database& db, SettingsBlock& settings, const std::vector<std::string>& columns)
{
    RewriteList(db, "DELETE FROM Set_Paixu", "INSERT INTO Set_Paixu (strName) VALUES (?)", columns);
    settings.m_listPaixu = columns;
}

std::vector<RuleEntry> ReadRules(platform::Database& db, const std::string& type)
{
    std::vector<RuleEntry> rules;
    auto query = db.Prepare("SELECT strGuize, strBeizhu, strFlag FROM Set_Guize WHERE strType=? ORDER BY rowid");
    query.BindAll(type);
    // The query yields strBeizhu before strFlag while RuleEntry declares strFlag first, hence the
    // column order 0, 2, 1. A type without rules gives an empty vector.
    while (query.Step())
        rules.push_back({query.GetText(0), query.GetText(2), query.GetText(1)});
    return rules;
}

void StoreRules(platform::Database& db, const std::string& type, const std::vector<RuleEntry>& rules)
{
    platform::Transaction transaction(db);
    // Clears this type only; an empty `rules` therefore removes all its rules. The new rows get
    // ascending rowids, which is how ReadRules returns them in the vector's order.
    db.Prepare("DELETE FROM Set_Guize WHERE strType=?").BindAll(type).Run();
    auto insert = db.Prepare("INSERT INTO Set_Guize (strType, strGuize, strFlag, strBeizhu) VALUES (?, ?, ?, ?)");
    for (const RuleEntry& rule : rules) {
        insert.BindAll(type, rule.strGuize, rule.strFlag, rule.strBeizhu).Run();
    }
    transaction.Commit();
}

}  // namespace settingsdb
