// The related items of the data-add page in the settings table
// Xiangguanxiang: one list for the whole program, kept in the order of its
// rows' iShunxu. Only name, location, rule and unit are stored; every write
// is one transaction with bound values and throws platform::DbError when it
// fails (nothing of it is then stored).
#pragma once

#include "platform/Sqlite.h"

#include <string>
#include <vector>

struct Xgx;

namespace relateditems {

// The number a new related item gets: the table's largest iNum plus 1 (1 for
// an empty table), so that a number another window still shows is never
// handed out twice.
int NextNumber(platform::Database& dbSet);

// Adds an empty row numbered `number`, then gives the rows of `order`
// (numbers, top to bottom, the new one among them) iShunxu 1, 2, ...
void InsertAndRenumber(platform::Database& dbSet, int number, const std::vector<int>& order);

// Gives the rows of `order` iShunxu 1, 2, ... (rows moved in the page's grid).
void Renumber(platform::Database& dbSet, const std::vector<int>& order);

// Deletes the rows of those numbers.
void Delete(platform::Database& dbSet, const std::vector<int>& numbers);

// Stores the four stored texts of a record; a row another window deleted
// meanwhile is stored again, after the others.
void StoreTexts(platform::Database& dbSet, const Xgx& record);

// The rules of a project type for one use (Set_Guize, flag "相关项" or
// "主项"), in table order.
std::vector<std::string> ReadRules(platform::Database& dbSet, const std::string& projectType,
                                   const std::string& use = "相关项");

}  // namespace relateditems
