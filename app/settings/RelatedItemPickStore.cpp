/*
 * Writes picked texts into a related item's row and reads the rules stored for a project type.
 * Each field maps to a fixed statement, since a column name cannot be bound as a parameter.
 */
#include "app/settings/RelatedItemPickStore.h"

#include "platform/Sqlite.h"

namespace {

const char* RelatedItemPickStoreSql(RelatedItemField field)
{
    switch (field) {
    case RelatedItemField::Location:
        return "UPDATE Xiangguanxiang SET strLeibie = ?1 WHERE iNum = ?2";
    case RelatedItemField::Name:
        return "UPDATE Xiangguanxiang SET strName = ?1 WHERE iNum = ?2";
    case RelatedItemField::Rule:
        return "UPDATE Xiangguanxiang SET strGuize = ?1 WHERE iNum = ?2";
    case RelatedItemField::Unit:
        return "UPDATE Xiangguanxiang SET strDanwei = ?1 WHERE iNum = ?2";
    }
    // Reached only by a value outside the enum.
    return "";
}

}  // namespace

void StoreRelatedItemFields(platform::Database& db, int iNum,
                            const std::vector<std::pair<RelatedItemField, std::string>>& fields)
{
    platform::Transaction transaction(db);
    // A throw here skips Commit, so earlier updates are not kept. When a field appears twice, the
    // later text wins.
    for (const auto& [field, text] : fields)
        db.Prepare(RelatedItemPickStoreSql(field)).BindAll(text, iNum).Run();
    transaction.Commit();
}

std::vector<std::string> ReadRelatedItemRules(platform::Database& db, const std::string& projectType)
{
    std::vector<std::string> rules;
    auto query = db.Prepare("SELECT strGuize FROM Set_Guize WHERE strType = ?1 AND strFlag = ?2 ORDER BY rowid");
    query.BindAll(projectType, std::string("相关项"));
    // No matching rule gives an empty list, not an error.
    while (query.Step())
        rules.push_back(query.GetText(0));
    return rules;
}
