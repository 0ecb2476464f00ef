/*
 * Stores the rows of Xiangguanxiang, where iNum identifies a row and iShunxu gives its position. A
 * number from NextNumber goes to InsertAndRenumber, and StoreTexts fills that row later. The two
 * renumbering calls share a helper that opens no transaction, so each wraps it in its own.
 * ReadRules only queries Set_Guize.
 */
#include "settings/store/RelatedItemStore.h"
#include "libraries/records/Xgx.h"

namespace relateditems {

int NextNumber(platform::Database& dbSet)
{
    // MAX is NULL on an empty table, hence the COALESCE. Nothing is reserved: two calls without an
    // insert between them return the same number.
    auto query = dbSet.Prepare("SELECT COALESCE(MAX(iNum), 0) + 1 FROM Xiangguanxiang");
    query.Step();
    return query.GetInt(0);
}

namespace {

// For order {5, 2, 9}, row 5 gets 1, row 2 gets 2 and row 9 gets 3. Rows left out keep their old
// iShunxu.
void RelatedItemStoreOrder(platform::Database& dbSet, const std::vector<int>& order)
{
    auto update = dbSet.Prepare("UPDATE Xiangguanxiang SET iShunxu=? WHERE iNum=?");
    int position = 0;
    for (int number : order)
        update.BindAll(++position, number).Run();
}

}  // namespace

void InsertAndRenumber(platform::Database& dbSet, int number, const std::vector<int>& order)
{
    platform::Transaction transaction(dbSet);
    dbSet.Prepare("INSERT INTO Xiangguanxiang (iNum) VALUES (?)").BindAll(number).Run();
    RelatedItemStoreOrder(dbSet, order);
    transaction.Commit();
}

void Renumber(platform::Database& dbSet, const std::vector<int>& order)
{
    platform::Transaction transaction(dbSet);
    RelatedItemStoreOrder(dbSet, order);
    transaction.Commit();
}

void Delete(platform::Database& dbSet, const std::vector<int>& numbers)
{
    platform::Transaction transaction(dbSet);
    auto remove = dbSet.Prepare("DELETE FROM Xiangguanxiang WHERE iNum=?");
    for (int number : numbers)
        remove.BindAll(number).Run();
    transaction.Commit();
}

void StoreTexts(platform::Database& dbSet, const Xgx& record)
{
    platform::Transaction transaction(dbSet);
    // The record's strWeizhi is kept in column strLeibie.
    dbSet.Prepare("UPDATE Xiangguanxiang SET strName=?, strLeibie=?, strGuize=?, strDanwei=? WHERE iNum=?")
        .BindAll(record.strName, record.strWeizhi, record.strGuize, record.strDanwei, record.iNum)
        .Run();
    // SQLite counts matched rows even when the values are unchanged, so zero means the row is
    // absent.
    if (dbSet.Changes() == 0)
        dbSet.Prepare("INSERT INTO Xiangguanxiang (iNum, iShunxu, strName, strLeibie, strGuize, strDanwei) "
                      "VALUES (?, (SELECT COALESCE(MAX(iShunxu), 0) + 1 FROM Xiangguanxiang), ?, ?, ?, ?)")
            .BindAll(record.iNum, record.strName, record.strWeizhi, record.strGuize, record.strDanwei)
            .Run();
    transaction.Commit();
}

std::vector<std::string> ReadRules(platform::Database& dbSet, const std::string& projectType, const std::string& use)
{
    std::vector<std::string> rules;
    auto query = dbSet.Prepare("SELECT strGuize FROM Set_Guize WHERE strType = ?1 AND strFlag = ?2 ORDER BY rowid");
    query.BindAll(projectType, use);
    while (query.Step())
        rules.push_back(query.GetText(0));
    return rules;
}

}  // namespace relateditems
