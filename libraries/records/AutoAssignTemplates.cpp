/*
 * Reads, checks and rewrites the database of assignment rules. A rule belongs to a category
 * through the category's name in its strLeibie column; there is no numeric key, so names must be
 * unique for the link to be clear. Opening and checking both confirm the expected tables first,
 * which lets the read and write functions use the columns without testing them. The order of
 * categories and rules is the rowid order, which a rewrite renews by inserting them in list order.
 */
#include "libraries/records/AutoAssignTemplates.h"

#include "platform/DatabaseFile.h"
#include "platform/FailureText.h"
#include "platform/ProgramFolder.h"

#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Has to stay in the same order as ZIDONG_QD_DE::Texts(), because ReadAutoAssignRules pairs them
// by index: entry 3, strDataDinge, fills the fourth text.
constexpr const char* kRuleColumns[] = {"strData",     "strQingdanNum", "strQingdanName", "strDataDinge",
                                        "strTiaojian", "strVal",        "strFenwei"};

void CheckAutoAssignTables(platform::Database& db)
{
    bool whole = db.TableExists("Data_Leibie") && db.ColumnExists("Data_Leibie", "strLeibie") &&
                 db.TableExists("Data_Duiying") && db.ColumnExists("Data_Duiying", "strLeibie");
    for (const char* column : kRuleColumns)
        whole = whole && db.ColumnExists("Data_Duiying", column);
    // One message covers whatever is absent; after the first miss the remaining lookups are
    // skipped.
    if (!whole)
        throw AutoAssignFileError("文件中没有自动套用模板的数据表（Data_Leibie、Data_Duiying）。");
}

}  // namespace

// The pointers lead into this object, so they are valid only while it stays where it is. Both
// overloads must list the members in the same order.
std::array<std::string*, 7> ZIDONG_QD_DE::Texts()
{
    return {&strData, &strQingdanNum, &strQingdanName, &strDataDinge, &strTiaojian, &strVal, &strFenwei};
}

std::array<const std::string*, 7> ZIDONG_QD_DE::Texts() const
{
    return {&strData, &strQingdanNum, &strQingdanName, &strDataDinge, &strTiaojian, &strVal, &strFenwei};
}

fs::path AutoAssignDatabasePath()
{
    return platform::ProgramPath(kAutoAssignDatabaseName);
}

platform::Database OpenAutoAssignDatabase(const fs::path& file)
{
    std::error_code ec;
    // With the error code form, a path that cannot be examined counts as not found instead of
    // throwing a filesystem error.
    if (!fs::is_regular_file(file, ec))
        throw AutoAssignFileError("没有找到自动套定额模板文件。");
    try {
        platform::Database db = platform::Database::Open(file, platform::OpenMode::ReadWrite);
        CheckAutoAssignTables(db);
        return db;
    } catch (const platform::DbError& e) {
        throw AutoAssignFileError(platform::FailureText(e));
    }
}

void CheckAutoAssignFile(const fs::path& file, JinduState* progress)
{
    try {
        // Finding the tables reads a few pages only; the rules are in the others.
        platform::CheckDatabaseFileWhole(file, progress);
        platform::Database db = platform::Database::Open(file, platform::OpenMode::ReadOnly);
        CheckAutoAssignTables(db);
    } catch (const platform::DbError& e) {
        throw AutoAssignFileError(platform::FailureText(e));
    }
}

std::vector<std::string> ReadAutoAssignCategories(platform::Database& db)
{
    std::vector<std::string> names;
    auto query = db.Prepare("SELECT strLeibie FROM Data_Leibie ORDER BY rowid");
    while (query.Step())
        names.push_back(query.GetText("strLeibie"));
    return names;
}

// Runs one query per given name, so a name passed twice returns its rules twice.
std::vector<ZIDONG_QD_DE> ReadAutoAssignRules(platform::Database& db, const std::vector<std::string>& categories)
{
    std::vector<ZIDONG_QD_DE> rules;
    for (const std::string& category : categories) {
        auto query = db.Prepare(
            "SELECT strData, strQingdanNum, strQingdanName, strDataDinge, strTiaojian, strVal, strFenwei "
            "FROM Data_Duiying WHERE strLeibie = ? ORDER BY rowid");
        query.BindAll(category);
        while (query.Step()) {
            // The reference and the text pointers are used only within this pass; the next
            // emplace_back may move the rules to new storage.
            ZIDONG_QD_DE& rule = rules.emplace_back();
            const auto texts = rule.Texts();
            for (size_t i = 0; i < texts.size(); ++i)
                *texts[i] = query.GetText(kRuleColumns[i]);
        }
    }
    return rules;
}

AutoAssignTemplates ReadAutoAssignTemplates(platform::Database& db)
{
    AutoAssignTemplates templates;
    std::set<std::string> seen;
    for (const std::string& name : ReadAutoAssignCategories(db)) {
        // Both entries of a repeated name would match the same rules. A name stored twice with 3
        // rules would load as 6, and the next write would store all 6.
        if (!seen.insert(name).second)
            continue;
        auto category = std::make_unique<ZIDONG_QD_DE_FENLEI>();
        category->strLeibie = name;
        for (ZIDONG_QD_DE& rule : ReadAutoAssignRules(db, {name}))
            category->listRule.push_back(std::make_unique<ZIDONG_QD_DE>(std::move(rule)));
        templates.push_back(std::move(category));
    }
    return templates;
}

void WriteAutoAssignTemplates(platform::Database& db, const AutoAssignTemplates& templates)
{
    platform::Transaction tx(db);
    db.Execute("DELETE FROM Data_Leibie");
    db.Execute("DELETE FROM Data_Duiying");
    for (const auto& category : templates) {
        // The name is written both here and into the rules below; the two must agree or the rules
        // will not be found again.
        db.Prepare("INSERT INTO Data_Leibie (strLeibie) VALUES (?)").BindAll(category->strLeibie).Run();
        for (const auto& rule : category->listRule)
            db.Prepare("INSERT INTO Data_Duiying (strData, strQingdanNum, strQingdanName, strDataDinge, "
                       "strTiaojian, strVal, strFenwei, strLeibie) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                .BindAll(rule->strData, rule->strQingdanNum, rule->strQingdanName, rule->strDataDinge,
                         rule->strTiaojian, rule->strVal, rule->strFenwei, category->strLeibie)
                .Run();
    }
    // Until this line the deletions and insertions are not final, so an exception on the way keeps
    // the old tables.
    tx.Commit();
}
