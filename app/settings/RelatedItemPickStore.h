// What the data-add page's pickers store of a related item in the settings
// table Xiangguanxiang: the columns a pick may change, bound, in one
// transaction per pick.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {
class Database;
}

enum class RelatedItemField {
    Location,  // strLeibie
    Name,      // strName
    Rule,      // strGuize
    Unit,      // strDanwei
};

// Stores the texts into the columns of the related item iNum; every text or
// none. Throws platform::DbError.
void StoreRelatedItemFields(platform::Database& db, int iNum,
                            const std::vector<std::pair<RelatedItemField, std::string>>& fields);

// The rules of a project type for related items (Set_Guize, flag 相关项),
// in table order. Throws platform::DbError.
std::vector<std::string> ReadRelatedItemRules(platform::Database& db, const std::string& projectType);
