/*
 * Reads and writes a drawing project: the SQLite database in its folder, the entity and picture
 * files beside it, and the one-row settings tables. Almost every method takes an open connection
 * and keeps no state of its own; Access_Create and Access_Open put the connection and the folder
 * lock into the Project, and Access_Close lets them go. Stored rows and elements are found by
 * number plus drawing name, and most updates that match no record throw through NotFound. A change
 * of several statements runs in one transaction whose Commit comes last, so an exception leaves
 * before it. SQL column lists, parameter lists and binding functions are matched by position and
 * must change together. ReadModel joins both sources, laying the stored elements over the base
 * drawing from the entity file.
 */
#include "Ordaline/ManageFile.h"

#include "Ordaline/ColumnSetters.h"
#include "Ordaline/EntityFile.h"
#include "Ordaline/Records.h"
#include "platform/AtomicFile.h"
#include "platform/FailureText.h"
#include "platform/OnlyRow.h"
#include "platform/PhaseTimes.h"
#include "platform/ProgramFolder.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Row and RowChild share these columns, in this order.
constexpr const char* kRowColumns =
    "iCount, strQingdan, strDinge, strXitong, strZhilu, strBuwei, strNeirong, strMingcheng, strGuige, "
    "strXishu, strDanwei, strGong, strYuliu1, strHoudu, strDrawName, strYuliu2, strXGongshi, strXR, strFenbu, "
    "strDian, strFlag, iShunxu, strBeizhu, strYuliu3, strShijian, iRowColor, iDelFlag, strXiugai, "
    "strOldJisuanshi, strOldBeishu, strDingeCode, strQingdanCode";
// One mark for each of the 32 names in kRowColumns. A column added there needs a mark here, a
// value in BindRowColumns at the same place, a read in ReadRowColumns and a new
// kChildParentColumn.
constexpr const char* kRowParams =
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?";
// Every field but the key (iCount, strDrawName).
constexpr const char* kRowSet =
    "strQingdan=?, strDinge=?, strXitong=?, strZhilu=?, strBuwei=?, strNeirong=?, strMingcheng=?, strGuige=?, "
    "strXishu=?, strDanwei=?, strGong=?, strYuliu1=?, strHoudu=?, strYuliu2=?, strXGongshi=?, strXR=?, strFenbu=?, "
    "strDian=?, strFlag=?, iShunxu=?, strBeizhu=?, strYuliu3=?, strShijian=?, iRowColor=?, iDelFlag=?, strXiugai=?, "
    "strOldJisuanshi=?, strOldBeishu=?, strDingeCode=?, strQingdanCode=?";

// The 33 element columns in the order BindClColumns binds them. ReadClColumns goes by name
// instead, so this order matters to the INSERT alone.
constexpr const char* kClColumns =
    "dbAngle, dbBeginAngle, dbBx, dbBy, dbEx, dbEy, dbPosX, dbPosY, dbRadii, iDelFlag, iFlag, iLineCount, iNum, "
    "iRowNum, blue, green, red, iPointFlag, dbBBx, dbBBy, dbBEx, dbBEy, strX, strL, strW, strR, strC, strS, strV, "
    "strDrawName, strBeizhu, strY, strXiugaiFlag";
// As many marks as kClColumns has names, 33; SQLite refuses to prepare the INSERT when the two
// counts differ.
constexpr const char* kClParams =
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?";
// The element columns without the key (iNum, strDrawName): 31 parameters, so that in
// Access_UpdataCL the key's two values land on parameters 32 and 33.
constexpr const char* kClSet =
    "dbAngle=?, dbBeginAngle=?, dbBx=?, dbBy=?, dbEx=?, dbEy=?, dbPosX=?, dbPosY=?, dbRadii=?, iDelFlag=?, iFlag=?, "
    "iLineCount=?, iRowNum=?, blue=?, green=?, red=?, iPointFlag=?, dbBBx=?, dbBBy=?, dbBEx=?, dbBEy=?, strX=?, "
    "strL=?, strW=?, strR=?, strC=?, strS=?, strV=?, strBeizhu=?, strY=?, strXiugaiFlag=?";
// The texts and count that Access_UpdataCLValue saves: ten parameters, followed there by the two
// of the key. Geometry, color and the row number are left out and so keep their stored values.
constexpr const char* kClValueSet =
    "strX=?, strL=?, strW=?, strR=?, strC=?, strS=?, strV=?, strY=?, iLineCount=?, strBeizhu=?";

// The 17 drawing columns Access_AddDraw inserts. iShunxu is not among them, because the INSERT
// works it out in SQL from the drawings already stored.
constexpr const char* kDrawColumns =
    "strName, strFileName, strDanwei, strBilichi, strBilichiZ, dbMaxX, dbMaxY, dbMinX, dbMinY, iCLJNum, "
    "dbDimTextHeight, fV, fH, fScale, iGunlun, iInsertNum, iMaxNum";

// Binds values to consecutive parameters.
struct Binder {
    // Held by reference: the statement must outlive the binder, and values bound here stay in it
    // for the caller's Run.
    platform::Statement& s;
    int index;
    template <class T>
    Binder& operator()(const T& value)
    {
        // Moves on after binding, so index is the next free parameter at any moment. Begun at 1
        // and called three times it stands at 4, which is what BindRowColumns and BindRowSet hand
        // back.
        s.Bind(index++, value);
        return *this;
    }
};

// A row with a parent is a related row and lives in RowChild, one without is a main row in Row.
// Every choice of table for a RowData rests on pParent, so it must be set before the row is saved.
const char* RowTable(const RowData& row)
{
    return row.pParent ? "RowChild" : "Row";
}

// Binds the 32 row columns starting at `index`; returns the next index.
int BindRowColumns(platform::Statement& s, int index, const RowData& r, const std::string& drawName)
{
    // The calls below follow kRowColumns name by name. SQLite does not notice two text values
    // swapped here; they would simply be stored in each other's columns.
    Binder b{s, index};
    b(r.iCount);
    b(r.strQingdan)(r.strDinge)(r.strXitong)(r.strZhilu);
    b(r.strBuwei)(r.strNeirong)(r.strMingcheng)(r.strGuige);
    b(r.strXishu)(r.strDanwei)(r.strGong)(r.strYuliu1);
    // The drawing name comes from the argument, not from r.strDrawName, so a caller decides under
    // which drawing the row is stored.
    b(r.strHoudu)(drawName)(r.strYuliu2)(r.strXGongshi);
    b(r.strXR)(r.strFenbu)(r.strDian)(r.strFlag);
    b(r.iShunxu)(r.strBeizhu)(r.strYuliu3)(r.strShijian);
    b(r.iRowColor)(r.iDelFlag)(r.strXiugai);
    b(r.strOldJisuanshi)(r.strOldBeishu);
    b(r.strDingeCode)(r.strQingdanCode);
    // From index 1 the 32 values end at parameter 32 and this is 33; from index 2, as for a
    // related row whose first parameter is its parent's id, it is 34.
    return b.index;
}

// Binds the 30 values of kRowSet, the row columns without iCount and strDrawName, and returns the
// parameter where the key follows: 31 when it began at 1.
int BindRowSet(platform::Statement& s, int index, const RowData& r)
{
    Binder b{s, index};
    b(r.strQingdan)(r.strDinge)(r.strXitong)(r.strZhilu);
    b(r.strBuwei)(r.strNeirong)(r.strMingcheng)(r.strGuige);
    b(r.strXishu)(r.strDanwei)(r.strGong)(r.strYuliu1);
    b(r.strHoudu)(r.strYuliu2)(r.strXGongshi);
    b(r.strXR)(r.strFenbu)(r.strDian)(r.strFlag);
    b(r.iShunxu)(r.strBeizhu)(r.strYuliu3)(r.strShijian);
    b(r.iRowColor)(r.iDelFlag)(r.strXiugai);
    b(r.strOldJisuanshi)(r.strOldBeishu);
    b(r.strDingeCode)(r.strQingdanCode);
    return b.index;
}

// The columns ReadRowColumns reads, by position: iID first, then kRowColumns.
// A reader of thousands of rows reads by position, not by name.
const std::string& RowSelectList()
{
    // Built once, on first use. With iID at position 0, the first name of kRowColumns stands at 1
    // and the last at 32, the numbers ReadRowColumns uses.
    static const std::string list = std::string("iID, ") + kRowColumns;
    return list;
}

// Makes a row from the current record of a SELECT that begins with RowSelectList. Parent, related
// rows and element numbers are not columns of that list; the callers link them afterwards.
std::unique_ptr<RowData> ReadRowColumns(const platform::Statement& s)
{
    // The positions below must stay in step with kRowColumns: a name put into the middle of that
    // list shifts every later number here.
    auto r = std::make_unique<RowData>();
    r->iID = s.GetInt64(0);
    r->iCount = s.GetInt(1);
    r->strQingdan = s.GetText(2);
    r->strDinge = s.GetText(3);
    r->strXitong = s.GetText(4);
    r->strZhilu = s.GetText(5);
    r->strBuwei = s.GetText(6);
    r->strNeirong = s.GetText(7);
    r->strMingcheng = s.GetText(8);
    r->strGuige = s.GetText(9);
    r->strXishu = s.GetText(10);
    r->strDanwei = s.GetText(11);
    r->strGong = s.GetText(12);
    r->strYuliu1 = s.GetText(13);
    r->strHoudu = s.GetText(14);
    // Position 15 is the drawing name, the second half of the row's key. Access_ReadRows compares
    // it when it looks for the main row of a related row.
    r->strDrawName = s.GetText(15);
    r->strYuliu2 = s.GetText(16);
    r->strXGongshi = s.GetText(17);
    r->strXR = s.GetText(18);
    r->strFenbu = s.GetText(19);
    r->strDian = s.GetText(20);
    r->strFlag = s.GetText(21);
    r->iShunxu = s.GetInt(22);
    r->strBeizhu = s.GetText(23);
    r->strYuliu3 = s.GetText(24);
    r->strShijian = s.GetText(25);
    r->iRowColor = s.GetInt(26);
    r->iDelFlag = s.GetInt(27);
    r->strXiugai = s.GetText(28);
    r->strOldJisuanshi = s.GetText(29);
    r->strOldBeishu = s.GetText(30);
    r->strDingeCode = s.GetText(31);
    r->strQingdanCode = s.GetText(32);
    return r;
}

// The related rows' SELECT adds their parent's id after the row columns.
constexpr int kChildParentColumn = 33;

// Binds a full element for the INSERT built from kClColumns and kClParams, starting at parameter
// 1. The outline points are not among them; they go to table Mianji in statements of their own.
void BindClColumns(platform::Statement& s, const CCeliangLine& l, const std::string& drawName)
{
    Binder b{s, 1};
    b(l.dbAngle)(l.dbBeginAngle)(l.dbBx)(l.dbBy)(l.dbEx);
    b(l.dbEy)(l.dbPosX)(l.dbPosY)(l.dbRadii)(l.iDelFlag);
    b(l.iFlag)(l.iLineCount)(l.iNum)(l.iRowNum);
    b(l.color.blue)(l.color.green)(l.color.red)(l.iPointFlag);
    b(l.dbBBx)(l.dbBBy)(l.dbBEx)(l.dbBEy);
    b(l.strX)(l.strL)(l.strW)(l.strR)(l.strC);
    // The drawing name is the argument, as in BindRowColumns; l.strDrawName is not looked at, so
    // an element can be stored under another drawing than the one it was read from.
    b(l.strS)(l.strV)(drawName)(l.strBeizhu)(l.strY);
    b(l.strXiugaiFlag);
}

// Reads by column name, since its callers use SELECT * and the table's own column order is not
// fixed by kClColumns. listPoints stays empty here; the caller fills it from Mianji.
std::unique_ptr<CCeliangLine> ReadClColumns(const platform::Statement& s)
{
    auto l = std::make_unique<CCeliangLine>();
    l->iID = s.GetInt64("iID");
    l->dbAngle = s.GetDouble("dbAngle");
    l->dbBeginAngle = s.GetDouble("dbBeginAngle");
    l->dbBx = s.GetDouble("dbBx");
    l->dbBy = s.GetDouble("dbBy");
    l->dbEx = s.GetDouble("dbEx");
    l->dbEy = s.GetDouble("dbEy");
    l->dbPosX = s.GetDouble("dbPosX");
    l->dbPosY = s.GetDouble("dbPosY");
    l->dbRadii = s.GetDouble("dbRadii");
    l->iDelFlag = s.GetInt("iDelFlag");
    l->iFlag = s.GetInt("iFlag");
    l->iLineCount = s.GetInt("iLineCount");
    l->iNum = s.GetInt("iNum");
    l->iRowNum = s.GetInt("iRowNum");
    l->color.blue = s.GetInt("blue");
    l->color.green = s.GetInt("green");
    l->color.red = s.GetInt("red");
    l->iPointFlag = s.GetInt("iPointFlag");
    l->dbBBx = s.GetDouble("dbBBx");
    l->dbBBy = s.GetDouble("dbBBy");
    l->dbBEx = s.GetDouble("dbBEx");
    l->dbBEy = s.GetDouble("dbBEy");
    l->strX = s.GetText("strX");
    l->strL = s.GetText("strL");
    l->strW = s.GetText("strW");
    l->strR = s.GetText("strR");
    l->strC = s.GetText("strC");
    l->strS = s.GetText("strS");
    l->strV = s.GetText("strV");
    l->strDrawName = s.GetText("strDrawName");
    l->strBeizhu = s.GetText("strBeizhu");
    l->strY = s.GetText("strY");
    l->strXiugaiFlag = s.GetText("strXiugaiFlag");
    return l;
}

// Ends every path on which a record that must exist does not. It does not return, so callers need
// no code after it, and inside a transaction it leaves before the Commit.
[[noreturn]] void NotFound(const std::string& what)
{
    throw platform::DbError(SQLITE_NOTFOUND, "记录不存在：" + what);
}

// An UPDATE that was meant to change exactly one stored record.
void RequireOneChange(platform::Database& db, const std::string& what)
{
    // Must follow the UPDATE directly, because the next statement that changes records replaces
    // the count. SQLite counts a matched record even when the new values equal the old ones, so
    // saving an unchanged record does not end here; more than one match passes too.
    if (db.Changes() == 0)
        NotFound(what);
}

// The text that names a row in an error message, for example "Row iCount=12 strDrawName=A". It is
// not used to look anything up.
std::string RowKeyText(std::string_view table, int iCount, const std::string& drawName)
{
    return std::string(table) + " iCount=" + std::to_string(iCount) + " strDrawName=" + drawName;
}

// Takes the table from the row itself, so a related row is reported under RowChild.
std::string RowKeyText(const RowData& row, const std::string& drawName)
{
    return RowKeyText(RowTable(row), row.iCount, drawName);
}

// The same kind of message text for an element, which is known by its number within a drawing.
std::string ClKeyText(int iNum, const std::string& drawName)
{
    return "celiangbiao iNum=" + std::to_string(iNum) + " strDrawName=" + drawName;
}

// The single record of table Project exists before any column of it is set.
void EnsureProjectRecord(platform::Database& db)
{
    // SELECT 1 yields a record only when the table is empty, so the statement inserts iID 1 once
    // and does nothing afterwards. The setters below update without a WHERE; on an empty table
    // they would change nothing and report no error without this call.
    db.Prepare("INSERT INTO Project(iID) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM Project)").Run();
}

// Stores an element's outline, one record per point. Points already stored for the element are not
// removed here, so Access_UpdataCL calls DeleteOutline first.
void InsertOutline(platform::Database& db, const CCeliangLine& line, const std::string& drawName)
{
    auto insert = db.Prepare("INSERT INTO Mianji(iNum, fX, fY, strDrawName, iShunxu) VALUES(?, ?, ?, ?, ?)");
    int order = 0;
    // iShunxu counts the points from 0. The readers sort by it, so the outline keeps its corner
    // order whatever order the table returns.
    for (const CeliangPoint& p : line.listPoints) {
        insert.BindAll(line.iNum, p.x, p.y, drawName, order).Run();
        ++order;
    }
}

// Removes the points of one element. Finding none is no error, as an element need not have an
// outline.
void DeleteOutline(platform::Database& db, int iNum, const std::string& drawName)
{
    db.Prepare("DELETE FROM Mianji WHERE iNum=? AND strDrawName=?").BindAll(iNum, drawName).Run();
}

// Table and column name of a value list. Names cannot be bound as parameters, so they are put into
// the SQL text, and they come from the literals in ListOf alone.
struct ListTable {
    const char* table;
    const char* column;
};

// Maps a list to where it is stored. There is no default label, which lets a compiler warn about
// an enumerator left out here.
ListTable ListOf(ValueList list)
{
    switch (list) {
    case ValueList::Fenbu: return {"Fenbu", "strFenbu"};
    case ValueList::Buwei: return {"Buwei", "strBuwei"};
    case ValueList::Xitong: return {"Xitong", "strXitong"};
    case ValueList::Zhilu: return {"Zhilu", "strZhilu"};
    case ValueList::Yongtu: return {"Yongtu", "strYongtu"};
    case ValueList::Beishu: return {"Beishu", "strBeishu"};
    case ValueList::Miaoshu: return {"Miaoshu", "strMiaoshu"};
    case ValueList::Yuliu: return {"Yuliu", "strYuliu"};
    case ValueList::Find: return {"FindTable", "strVal"};
    }
    // Reached when the value is none of the enumerators, such as an integer cast to ValueList;
    // without the throw the function would end without a result.
    throw std::invalid_argument("unknown value list");
}

using platform::Utf8Path;

// The first column of the first record as an int, and 0 when there is no record or the value is
// NULL. max() over an empty table gives one record holding NULL, so an empty table and a largest
// value of 0 look the same to the caller.
int ScalarInt(platform::Database& db, const char* sql)
{
    auto q = db.Prepare(sql);
    return (q.Step() && !q.IsNull(0)) ? q.GetInt(0) : 0;
}

// One Drawing row of a "SELECT *" statement.
std::unique_ptr<Drawing> ReadDrawingRow(platform::Statement& q)
{
    // Reads by name, because the statement is SELECT * and the table also holds columns not taken
    // here, such as the fChicun sizes that have a reader of their own.
    auto d = std::make_unique<Drawing>();
    d->strName = q.GetText("strName");
    d->strFileName = q.GetText("strFileName");
    d->strDanwei = q.GetText("strDanwei");
    d->strBilichi = q.GetText("strBilichi");
    d->strBilichiZ = q.GetText("strBilichiZ");
    d->dbMaxX = q.GetDouble("dbMaxX");
    d->dbMaxY = q.GetDouble("dbMaxY");
    d->dbMinX = q.GetDouble("dbMinX");
    d->dbMinY = q.GetDouble("dbMinY");
    d->iCLJNum = q.GetInt("iCLJNum");
    d->dbDimTextHeight = q.GetDouble("dbDimTextHeight");
    d->fV = q.GetDouble("fV");
    d->fH = q.GetDouble("fH");
    d->fScale = q.GetDouble("fScale");
    d->iGunlun = q.GetInt("iGunlun");
    d->iInsertNum = q.GetInt("iInsertNum");
    d->iMaxNum = q.GetInt("iMaxNum");
    d->iShunxu = q.GetInt("iShunxu");
    return d;
}

}  // namespace

ManageFile::ManageFile(std::string programFolder) : m_strAppFolder(std::move(programFolder)) {}

// ---- projects ------------------------------------------------------------------

std::unique_ptr<Project> ManageFile::ReadProjectFromFile(const std::string& folder, std::string* reason)
{
    // Opens the project in a connection of its own that closes on return; neither project.lock nor
    // project.database is set. Each failure caught below gives null and, when the caller passed
    // `reason`, a text to show.
    auto project = std::make_unique<Project>();
    project->strFolder = folder;
    // Declared outside the try so that the handlers can name the file in their messages.
    fs::path file;
    try {
        // A name that cannot be a path inside the folder throws invalid_argument, which the last
        // handler turns into the message about the folder.
        file = platform::PathInside(Utf8Path(folder), ordaline::kProjectDatabaseName);
        int version = 0;
        platform::Database db = ordaline::OpenProjectDatabaseForReading(file, &version);
        // A file already at this program's schema version keeps the reading connection. For an
        // older one the assignment puts the connection opened for the upgrade in its place, and
        // the reading below goes through that.
        if (version < ordaline::ProjectSchemaVersion()) {
            // An older file may lack what the reading expects: it is brought
            // up to date first, once.
            db = ordaline::OpenProjectDatabase(file);
        }
        // A DbError from the reading itself is turned into a ProjectDatabaseError, which the outer
        // handlers then catch. Without this inner try it would reach the handler below that
        // reports a failed upgrade.
        try {
            Access_ReadProject(db, *project);
        } catch (const platform::DbError& e) {
            throw ordaline::ProjectDatabaseErrorFor(e, file);
        }
    } catch (const ordaline::ProjectDatabaseError& e) {
        if (reason)
            *reason = e.what();
        return nullptr;
    } catch (const platform::DbError& e) {  // the upgrade failed (rolled back)
        if (reason)
            *reason = "工程数据库无法升级到本程序的版本：" + platform::PathUtf8(file) + "\n" + platform::FailureText(e);
        return nullptr;
    } catch (const std::invalid_argument&) {  // a folder name that cannot hold the database
        if (reason)
            *reason = "工程文件夹无效：" + folder;
        return nullptr;
    }
    // A file may open and be read and still not be a project: a record without a project type is
    // refused here, after the reading, with a message of its own.
    if (project->strProjectType.empty()) {
        if (reason) {
            *reason = "文件不是有效的工程数据库：" + platform::PathUtf8(file);
        }
        return nullptr;
    }
    return project;
}

// Makes the project's database from the seed file and leaves it open in `project`. The seed is
// looked for in the folder given to the constructor, or in the program's own folder when none was
// given.
void ManageFile::Access_Create(Project& project)
{
    const fs::path seedFolder = m_strAppFolder.empty() ? platform::ProgramFolder() : Utf8Path(m_strAppFolder);
    const fs::path file = platform::PathInside(Utf8Path(project.strFolder), ordaline::kProjectDatabaseName);
    // Taken before the database is made and kept in a local until that has worked. If the creation
    // throws, the local lock goes with the exception and `project` is not changed.
    auto lock = ordaline::LockProjectFolder(file.parent_path());
    project.database = ordaline::CreateProjectDatabase(
        file, platform::PathInside(seedFolder, ordaline::kProjectSeedName));
    // The lock is handed over last, once the connection it guards is in place.
    project.lock = std::move(lock);
}

// Opens the project's database for work, in the order lock, open (with `check`), hand over. When
// the lock or the opening throws, `project` is left without a connection, since the old one is
// closed first.
void ManageFile::Access_Open(Project& project, ordaline::ProjectCheck check)
{
    const fs::path file = platform::PathInside(Utf8Path(project.strFolder), ordaline::kProjectDatabaseName);
    // Closes the connection the project had before anything else, so that the checks and upgrades
    // below do not meet it on the same file.
    project.database.reset();
    // Before the file is touched: even a check or an upgrade writes.
    auto lock = ordaline::LockProjectFolder(file.parent_path());
    project.database = ordaline::OpenProjectDatabase(file, check);
    // Kept only after the database has opened. Replacing project.lock drops the lock held before,
    // by which time the new one is already taken.
    project.lock = std::move(lock);
}

// The reverse order of opening: the connection closes while the folder is still locked, so nobody
// who waits for the lock finds the file still in use by this project.
void ManageFile::Access_Close(Project& project) noexcept
{
    project.database.reset();
    project.lock.reset();
}

// Fills the project from its first record, then its drawings. Without a record the fields keep
// what they held; project.pTable is written through and must exist.
void ManageFile::Access_ReadProject(platform::Database& db, Project& project)
{
    auto q = db.Prepare("SELECT * FROM Project ORDER BY iID LIMIT 1");
    if (q.Step()) {
        project.strProjectType = q.GetText("strProjectType");
        project.strName = q.GetText("strName");
        project.pTable->iRowCount = q.GetInt("iRowCount");
        project.iFileCount = q.GetInt("iFileCount");
        project.iShenji = q.GetInt("iShenji");
        project.strSHMima = q.GetText("strSHMima");
        project.iZuiduanFlag = q.GetInt("iZuiduanFlag");
    }
    // Cleared before the drawings are added, so reading into a project a second time does not
    // double them. The drawings come with their stored fields but without a model; LoadDrawing
    // reads that.
    project.listDrawing.clear();
    for (auto& drawing : Access_ReadDraws(db))
        project.AddDrawing(std::move(drawing));
}

// Replaces whatever table Project holds by a single record with iID 1. Drawings, rows and elements
// are not written here.
void ManageFile::Access_WriteProject(platform::Database& db, const Project& project)
{
    // Delete and insert belong together: if the insert failed after a delete of its own, the file
    // would have no project type and ReadProjectFromFile would refuse it.
    platform::Transaction tx(db);
    db.Execute("DELETE FROM Project");
    db.Prepare("INSERT INTO Project(iID, strProjectType, strName, iRowCount, iFileCount, iShenji, strSHMima, "
               "iZuiduanFlag) VALUES(1, ?, ?, ?, ?, ?, ?, ?)")
        .BindAll(project.strProjectType, project.strName, project.pTable ? project.pTable->iRowCount : 0,
                 project.iFileCount, project.iShenji, project.strSHMima, project.iZuiduanFlag)
        .Run();
    tx.Commit();
}

// The pattern of the setters that follow: make sure there is a record, set the column, commit
// both. The transaction keeps the empty record from staying behind when the UPDATE fails.
void ManageFile::Access_SetGongchengName(platform::Database& db, const std::string& name)
{
    platform::Transaction tx(db);
    EnsureProjectRecord(db);
    db.Prepare("UPDATE Project SET strName=?").BindAll(name).Run();
    tx.Commit();
}

// Name and type go in one UPDATE, so no reader sees the new name with the old type.
void ManageFile::Access_SetNameAndType(platform::Database& db, const std::string& name, const std::string& type)
{
    platform::Transaction tx(db);
    EnsureProjectRecord(db);
    db.Prepare("UPDATE Project SET strName=?, strProjectType=?").BindAll(name, type).Run();
    tx.Commit();
}

// Stores the number given. It is not counted from table Row; Access_CountRows does that.
void ManageFile::Access_UpdataProjieRowCount(platform::Database& db, int iRowCount)
{
    platform::Transaction tx(db);
    EnsureProjectRecord(db);
    db.Prepare("UPDATE Project SET iRowCount=?").BindAll(iRowCount).Run();
    tx.Commit();
}

void ManageFile::Access_UpdataProjieFileCount(platform::Database& db, int iFileCount)
{
    platform::Transaction tx(db);
    EnsureProjectRecord(db);
    db.Prepare("UPDATE Project SET iFileCount=?").BindAll(iFileCount).Run();
    tx.Commit();
}

void ManageFile::Access_UpdataShenji(platform::Database& db, int iShenji)
{
    platform::Transaction tx(db);
    EnsureProjectRecord(db);
    db.Prepare("UPDATE Project SET iShenji=?").BindAll(iShenji).Run();
    tx.Commit();
}

void ManageFile::Access_UpdataSHMima(platform::Database& db, const std::string& strSHMima)
{
    platform::Transaction tx(db);
    EnsureProjectRecord(db);
    db.Prepare("UPDATE Project SET strSHMima=?").BindAll(strSHMima).Run();
    tx.Commit();
}

void ManageFile::Access_UpdataZuiduanFlag(platform::Database& db, int iZuiduanFlag)
{
    platform::Transaction tx(db);
    EnsureProjectRecord(db);
    db.Prepare("UPDATE Project SET iZuiduanFlag=?").BindAll(iZuiduanFlag).Run();
    tx.Commit();
}

// Reads back what Access_UpdataProjieRowCount stored; 0 also when there is no project record yet.
int ManageFile::Access_ReadRowCount(platform::Database& db)
{
    return ScalarInt(db, "SELECT iRowCount FROM Project ORDER BY iID LIMIT 1");
}

// The largest main row id over all drawings, 0 when table Row is empty. Ids in RowChild are not
// looked at; Access_ReadMaxChildRowId reads those.
int ManageFile::Access_ReadMaxRowId(platform::Database& db)
{
    return ScalarInt(db, "SELECT max(iCount) FROM Row");
}

// The largest order number of the main rows, the value Access_ReadRows sorts by; 0 for an empty
// table.
int ProjectReads::Access_ReadMaxShunxu(platform::Database& db)
{
    return ScalarInt(db, "SELECT max(iShunxu) FROM Row");
}

int ManageFile::Access_Xiugai(platform::Database& db, const std::string& table, const std::string& column,
                              const std::string& textValue, int intValue, double realValue, int valueKind,
                              const std::string& keyColumn, const std::string& keyText, int keyNumber,
                              int keyKind, const std::string& drawName)
{
    // The three names go into the SQL text, where they cannot be bound, so each must be a table or
    // column that exists. Otherwise nothing is prepared or written.
    if (!db.TableExists(table) || !db.ColumnExists(table, column) || !db.ColumnExists(table, keyColumn))
        throw platform::DbError(SQLITE_ERROR, "没有这样的表或列：" + table + "." + column + " / " + keyColumn);
    // Row and element ids are a drawing's own: a file of an older version
    // numbers them per drawing, so a key without its drawing would write
    // the records of every drawing that uses the same id.
    const bool perDrawing = db.ColumnExists(table, "strDrawName");
    // A drawing name must be given exactly when the table has a strDrawName column. For Row an
    // empty drawing name throws; for a table without that column a name that is given throws as
    // well, rather than being silently ignored.
    if (perDrawing != !drawName.empty())
        throw platform::DbError(SQLITE_ERROR, perDrawing ? "没有指定图纸：" + table + "." + keyColumn
                                                         : "没有这样的列：" + table + ".strDrawName");
    // Parameter 1 is the new value and 2 the key, with the drawing name as 3 when the table has
    // one. The bindings below count on this order.
    std::string sql = "UPDATE " + table + " SET " + column + "=? WHERE " + keyColumn + "=?";
    if (perDrawing)
        sql += " AND strDrawName=?";
    auto update = db.Prepare(sql);
    // valueKind says which of the three value arguments counts: 0 the text, 1 the real number, 2
    // the integer. The other two are ignored. An unknown kind throws before the statement has run.
    switch (valueKind) {
    case 0: update.Bind(1, textValue); break;
    case 1: update.Bind(1, realValue); break;
    case 2: update.Bind(1, intValue); break;
    default: throw std::invalid_argument("Access_Xiugai: unknown value kind");
    }
    // Key kind 0 takes the text and every other number takes keyNumber; unlike valueKind, an
    // unknown kind is not refused.
    if (keyKind == 0)
        update.Bind(2, keyText);
    else
        update.Bind(2, keyNumber);
    if (perDrawing)
        update.Bind(3, drawName);
    update.Run();
    // The number of records changed goes to the caller. Here 0 is an answer and not an exception,
    // unlike in the setters built on SetColumns.
    return db.Changes();
}

namespace {

// The column names put into the statement are the table's own texts, never
// the caller's; every column is checked before the statement runs. SQLite
// keeps the last of a column assigned twice, as setting them in turn would.
template <class Record, std::size_t N, class KeyText>
void SetColumns(platform::Database& db, const std::array<SettableColumn<Record>, N>& table,
                std::span<const ColumnValue> values, const char* tableName, int key, const char* keyColumn,
                const std::string& drawName, const KeyText& keyText)
{
    // No values would make an UPDATE with an empty SET list, which is a syntax error. The call
    // returns instead, without checking that the record exists.
    if (values.empty())
        return;
    std::string sql = std::string("UPDATE ") + tableName + " SET ";
    // Runs parallel to `values`: entry i says whether value i is stored as an integer. It is
    // filled while the SQL is built and read again when the values are bound.
    std::vector<bool> integers;
    integers.reserve(values.size());
    for (const ColumnValue& value : values) {
        // Looks the caller's column name up in the table of settable columns. An unknown one
        // throws here, while nothing has been prepared or changed yet.
        const auto* entry = FindSettableColumn(table, value.column);
        if (!entry)
            throw std::invalid_argument(std::string(tableName) + ": no settable column " + std::string(value.column));
        // Still empty before the first column, so the comma goes between columns. Two columns of
        // Row give "UPDATE Row SET a=?,b=? WHERE iCount=? AND strDrawName=?".
        if (!integers.empty())
            sql += ',';
        sql.append(entry->name).append("=?");
        integers.push_back(entry->storedAsInteger);
    }
    sql.append(" WHERE ").append(keyColumn).append("=? AND strDrawName=?");
    auto update = db.Prepare(sql);
    int index = 0;
    // `index` is raised before each use, so value i goes to parameter i + 1 and index ends at the
    // number of values. With two values the key is bound to 3 and the drawing name to 4.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (integers[i])
            update.Bind(++index, ColumnIntegerValue(*values[i].value));
        else
            update.Bind(++index, *values[i].value);
    update.Bind(index + 1, key).Bind(index + 2, drawName);
    update.Run();
    // The key's text is made only for the message: a change of thousands
    // of rows would build it for nothing.
    if (db.Changes() == 0)
        NotFound(keyText());
}

}  // namespace

// A list of one for Access_SetRowColumns. ColumnValue holds a pointer to the text, which is valid
// here because `value` outlives the call.
void ManageFile::Access_SetRowColumn(platform::Database& db, std::string_view column, const std::string& value,
                                     const RowData& row)
{
    const ColumnValue one{column, &value};
    Access_SetRowColumns(db, {&one, 1}, row);
}

// Changes the stored record only; the RowData is const and the caller brings it up to date. Its
// pParent picks the table, its iCount and strDrawName the record.
void ManageFile::Access_SetRowColumns(platform::Database& db, std::span<const ColumnValue> values,
                                      const RowData& row)
{
    SetColumns(db, kSettableRowColumns, values, RowTable(row), row.iCount, "iCount", row.strDrawName,
               [&row] { return RowKeyText(row, row.strDrawName); });
}

// The element counterpart, with its own table of settable columns. The key is passed as number and
// drawing name, so no element object is needed.
void ManageFile::Access_SetElementColumn(platform::Database& db, std::string_view column, const std::string& value,
                                         int iNum, const std::string& drawName)
{
    const ColumnValue one{column, &value};
    SetColumns(db, kSettableElementColumns, {&one, 1}, "celiangbiao", iNum, "iNum", drawName,
               [&] { return ClKeyText(iNum, drawName); });
}

// ---- rows ------------------------------------------------------------------------

ManageFile::RowWriter::RowWriter(platform::Database& db) : m_db(db) {}

// Prepares the statement on its first use and hands out the same one, reset, from then on. `sql`
// matters on the first call alone, so each optional must be used with one text.
platform::Statement& ManageFile::RowWriter::Kept(std::optional<platform::Statement>& kept, const std::string& sql)
{
    if (!kept)
        kept.emplace(m_db.Prepare(sql));
    return kept->Reset();
}

// Inserts a main row and then its related rows. There is no transaction here; Access_AddRow and
// Access_AddRows put one around it so that a row is not stored without its related rows.
void ManageFile::RowWriter::Add(const RowData& row)
{
    static const std::string sql = std::string("INSERT INTO Row(") + kRowColumns + ") VALUES(" + kRowParams + ")";
    auto& insert = Kept(m_insertRow, sql);
    BindRowColumns(insert, 1, row, row.strDrawName);
    insert.Run();
    // The related rows are stored under this row's iCount, whatever their own pParent says.
    for (const auto& child : row.listChild)
        AddChild(*child, row.iCount);
}

// For a related row on its own, whose main row is found through pParent; without one there is no
// id to store in iRowNum.
void ManageFile::RowWriter::AddChild(const RowData& child)
{
    if (!child.pParent)
        throw std::invalid_argument("Access_AddRowChild: the row has no main row");
    AddChild(child, child.pParent->iCount);
}

void ManageFile::RowWriter::AddChild(const RowData& child, int parentId)
{
    static const std::string sql =
        std::string("INSERT INTO RowChild(iRowNum, ") + kRowColumns + ") VALUES(?, " + kRowParams + ")";
    auto& insert = Kept(m_insertChild, sql);
    // iRowNum is the first column of this INSERT, so the 32 row columns start at parameter 2.
    insert.Bind(1, parentId);
    BindRowColumns(insert, 2, child, child.strDrawName);
    insert.Run();
}

// Writes one row's fields, main or related. Related rows are not followed, and iRowNum is not in
// the SET list, so a related row stays under its main row.
void ManageFile::RowWriter::Update(const RowData& row)
{
    static const std::string rowSql = std::string("UPDATE Row SET ") + kRowSet + " WHERE iCount=? AND strDrawName=?";
    static const std::string childSql =
        std::string("UPDATE RowChild SET ") + kRowSet + " WHERE iCount=? AND strDrawName=?";
    // Each table has its own kept statement, so a run that mixes main and related rows does not
    // prepare one again at every change between them.
    auto& update = row.pParent ? Kept(m_updateChild, childSql) : Kept(m_updateRow, rowSql);
    // 31, the parameter after the 30 values of kRowSet; the key takes 31 and 32.
    const int index = BindRowSet(update, 1, row);
    update.Bind(index, row.iCount).Bind(index + 1, row.strDrawName);
    update.Run();
    // The key's text is made only for the message.
    if (m_db.Changes() == 0)
        NotFound(RowKeyText(row, row.strDrawName));
}

// One row with its related rows, all stored or none.
void ManageFile::Access_AddRow(platform::Database& db, const RowData& row)
{
    platform::Transaction tx(db);
    RowWriter(db).Add(row);
    tx.Commit();
}

// A single INSERT, which SQLite makes a transaction of its own when none is open.
void ManageFile::Access_AddRowChild(platform::Database& db, const RowData& child)
{
    RowWriter(db).AddChild(child);
}

// One transaction and one writer for the whole list: the two statements are prepared once, and a
// failure at a late row leaves before the Commit that would keep the earlier ones. The pointers
// must not be null.
void ManageFile::Access_AddRows(platform::Database& db, const std::vector<const RowData*>& rows)
{
    platform::Transaction tx(db);
    RowWriter write(db);
    for (const RowData* row : rows)
        write.Add(*row);
    tx.Commit();
}

// Saves this one row. Its related rows are left as stored; Access_UpdataRowAndChildren takes them
// along.
void ManageFile::Access_UpdataRow(platform::Database& db, const RowData& row)
{
    RowWriter(db).Update(row);
}

// Only updates: a related row not yet stored makes Update throw before the Commit. New ones go
// through Access_AddRowChild first.
void ManageFile::Access_UpdataRowAndChildren(platform::Database& db, const RowData& row)
{
    platform::Transaction tx(db);
    Access_UpdataRow(db, row);
    for (const auto& child : row.listChild)
        Access_UpdataRow(db, *child);
    tx.Commit();
}

// Writes strFlag alone, so that other fields changed in memory but not yet saved stay out of the
// file.
void ManageFile::Access_UpdataRowFlag(platform::Database& db, const RowData& row)
{
    db.Prepare(std::string("UPDATE ") + RowTable(row) + " SET strFlag=? WHERE iCount=? AND strDrawName=?")
        .BindAll(row.strFlag, row.iCount, row.strDrawName)
        .Run();
    RequireOneChange(db, RowKeyText(row, row.strDrawName));
}

namespace {

// The codes to store for the rows of one table, found by a stored row's key
// while SQLite walks the table: keys chained by a hash of iCount in one
// array, a node-based map's allocations costing more than the lookups; of a
// row given twice the later codes win.
class CodesByKey {
public:
    // Indexes the rows of one table: `child` false takes the main rows, true the related ones, and
    // the others are passed over. A key is iCount with the drawing name. `rows` is not copied and
    // must outlive the object.
    CodesByKey(std::span<const RowCodes> rows, bool child) : m_rows(rows)
    {
        // A power of two, at least 16 and at least twice the rows given, which keeps the chains
        // short and lets SlotOf mask instead of divide. For 100 rows it doubles from 16 to 256, as
        // 128 is still below 200.
        std::size_t capacity = 16;
        while (capacity < 2 * rows.size())
            capacity *= 2;
        m_slots.assign(capacity, kNone);
        m_keys.reserve(rows.size());
        for (std::uint32_t i = 0; i < rows.size(); ++i) {
            const RowData& row = *rows[i].row;
            if ((row.pParent != nullptr) != child)
                continue;
            // `link` points at the number to follow: first the slot's, then the `next` of each key
            // in the chain. Where the walk ends, writing through it appends the new key, with no
            // special case for an empty slot.
            std::uint32_t* link = &m_slots[SlotOf(row.iCount)];
            while (*link != kNone && !Same(m_keys[*link], row.iCount, row.strDrawName))
                link = &m_keys[*link].next;
            if (*link != kNone) {
                // The same key again: the entry now points at the later codes and no second key is
                // made, so Size() stays the number of different rows.
                m_keys[*link].index = i;
                continue;
            }
            *link = static_cast<std::uint32_t>(m_keys.size());
            m_keys.push_back({i, kNone, false});
        }
    }

    // Different keys, not rows given. The caller compares it with the number of records SQLite
    // changed.
    std::size_t Size() const { return m_keys.size(); }

    // The codes of the stored row (iCount, drawName), null for a row not given.
    const RowCodes* Find(std::int64_t iCount, std::string_view drawName)
    {
        // SQL asks for a row three times, once in the WHERE and once for each code. The second and
        // third time the key is that of the last hit, and the hash and the chain are skipped.
        if (m_last && m_lastCount == iCount && m_lastName == drawName)
            return m_last;
        // The stored id is 64 bits wide and the keys are int. Without this check 4294967303 would
        // be cut down to 7 and find the codes of row 7.
        if (iCount != static_cast<int>(iCount))
            return nullptr;
        for (std::uint32_t k = m_slots[SlotOf(static_cast<int>(iCount))]; k != kNone; k = m_keys[k].next) {
            const RowCodes& codes = m_rows[m_keys[k].index];
            if (Same(m_keys[k], static_cast<int>(iCount), drawName)) {
                // Remembered for Missing, which names a given row that was not met in the table.
                m_keys[k].found = true;
                m_last = &codes;
                m_lastCount = iCount;
                // A view of the given row's own text. The argument's bytes belong to SQLite and
                // may be gone at the next call, when this view is compared.
                m_lastName = codes.row->strDrawName;
                return m_last;
            }
        }
        return nullptr;
    }

    // A row given that no stored row matched, null if each one did.
    const RowData* Missing() const
    {
        // Meaningful once the UPDATE has walked the table, as Find is what sets the flags.
        for (const Key& key : m_keys)
            if (!key.found)
                return m_rows[key.index].row;
        return nullptr;
    }

private:
    // The largest 32-bit number marks an empty slot and the end of a chain; key 0 is a real key,
    // so 0 could not.
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};
    // Keys refer to rows and to each other by number, so the vector holding them needs no
    // allocation per key.
    struct Key {
        std::uint32_t index;  // into m_rows
        std::uint32_t next;   // the next key of the same slot
        bool found;
    };
    std::size_t SlotOf(int iCount) const
    {
        // Unsigned arithmetic, so the overflow just wraps and a negative id works too. The
        // multiplier is odd, which makes the masked product different for consecutive ids as long
        // as there are no more of them than slots; rows numbered in sequence therefore do not
        // collide.
        return (static_cast<std::uint32_t>(iCount) * 0x9E3779B1u) & (m_slots.size() - 1);
    }
    // iCount first, as the cheaper comparison. Rows of different drawings with the same iCount
    // share a slot, and the name tells them apart.
    bool Same(const Key& key, int iCount, std::string_view drawName) const
    {
        const RowData& row = *m_rows[key.index].row;
        return row.iCount == iCount && row.strDrawName == drawName;
    }

    std::span<const RowCodes> m_rows;
    std::vector<std::uint32_t> m_slots;  // the first key of each hash, chained on
    std::vector<Key> m_keys;
    // The last hit, with its key below. Misses are not remembered, so a null here means that
    // nothing has been found yet.
    const RowCodes* m_last = nullptr;
    std::int64_t m_lastCount = 0;
    std::string_view m_lastName;
};

// Starts the disk on the rollback journal while SQLite still rewrites
// records into it: every record rewritten puts its page's old image there,
// and the commit's sync of the journal otherwise waits for all of it at
// once. Only a start: the commit syncs as before. The journal is opened by
// its name once SQLite has made it; SQLite keeps no lock on it, so our own
// descriptor's close releases none of SQLite's.
class JournalWriteback {
public:
    // An empty path, a database without a file, leaves m_journal empty, and RecordRewritten then
    // does nothing.
    explicit JournalWriteback(const fs::path& database)
        : m_journal(database.empty() ? fs::path() : fs::path(database.string() + "-journal"))
    {
    }
    // Not copyable, because the destructor closes the descriptor and a copy would close it a
    // second time.
    JournalWriteback(const JournalWriteback&) = delete;
    JournalWriteback& operator=(const JournalWriteback&) = delete;
    ~JournalWriteback()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Called once a record: every few thousand records, the journal's pages
    // written so far go to the disk.
    void RecordRewritten()
    {
        // Acts at record 16384, 32768 and so on. In between a call costs one addition and one
        // test.
        if (m_journal.empty() || ++m_records % kRecordsPerStart != 0)
            return;
        // Opened at the first start and not in the constructor, because SQLite may not have
        // created the journal by then. If it fails, the next start tries again.
        if (m_fd < 0)
            m_fd = ::open(m_journal.c_str(), O_RDONLY | O_CLOEXEC);
        // Offset 0 and length 0 mean the whole file. The call starts the writing and does not wait
        // for it to finish; its result is ignored, because the commit's own sync is what makes the
        // data lasting.
        if (m_fd >= 0)
            (void)::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }

private:
    // Too small a step would call the kernel often for few pages, too large a one would leave most
    // of the writing to the commit.
    static constexpr long kRecordsPerStart = 16384;
    fs::path m_journal;
    int m_fd = -1;
    long m_records = 0;
};

// What the SQL function gets as its user data. Both objects are locals of Access_UpdataRowsCodes,
// so the function must be unregistered before they go.
struct RowCodesWrite {
    CodesByKey& codes;
    JournalWriteback& journal;
};

// brevanta_row_codes(iCount, strDrawName, which): which -1 asks whether the row is
// given (1 or 0), 0 its norm code, 1 its bill code.
void RowCodesFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    // The pointer given at registration. It is valid for the one UPDATE the function was
    // registered for.
    auto& write = *static_cast<RowCodesWrite*>(sqlite3_user_data(context));
    auto& codes = write.codes;
    // The text is fetched before its length is asked for: sqlite3_value_text may convert the
    // value, and sqlite3_value_bytes then gives the size of the converted text. A NULL drawing
    // name gives a null pointer and counts as not given.
    const auto* text = sqlite3_value_text(args[1]);
    const RowCodes* found =
        text ? codes.Find(sqlite3_value_int64(args[0]),
                          std::string_view(reinterpret_cast<const char*>(text),
                                           static_cast<std::size_t>(sqlite3_value_bytes(args[1]))))
             : nullptr;
    const int which = sqlite3_value_int(args[2]);
    if (which < 0) {
        // Counted in the WHERE question alone; the two questions for the codes would count the
        // same record three times.
        if (found)
            write.journal.RecordRewritten();
        sqlite3_result_int(context, found ? 1 : 0);
        return;
    }
    // The WHERE lets through only rows that were found, so the SET expressions do not normally
    // come here.
    if (!found) {
        sqlite3_result_null(context);
        return;
    }
    // 0 gives the norm code for strDingeCode and any other number from 1 up the bill code for
    // strQingdanCode.
    const std::string_view code = which == 0 ? found->normCode : found->billCode;
    // The codes outlive the statement: SQLite copies them into the record.
    sqlite3_result_text(context, code.data(), static_cast<int>(code.size()), SQLITE_STATIC);
}

}  // namespace

void ManageFile::Access_UpdataRowsCodes(platform::Database& db, std::span<const RowCodes> rows)
{
    // Most of a large run's rows take new codes: SQLite walks each table
    // once in its stored order and rewrites the records given, their codes
    // looked up in memory by the row's key. A statement per row, or a
    // temporary table of the codes joined in by the row index, costs more in
    // filling and in the index's lookups than the records' own writing. The
    // function lives only for the statement, its codes on this stack.
    platform::Transaction tx(db);
    {
        // Closed before the commit, which deletes the journal.
        JournalWriteback journal(db.Path());
        // Main rows first, then related ones, each table with an index and a function registration
        // of its own. Both passes share the journal object and the transaction, so a row missing
        // in the second pass throws before the first one's changes are committed.
        for (const bool child : {false, true}) {
            CodesByKey codes(rows, child);
            // No given row belongs to this table, so it is not walked at all.
            if (codes.Size() == 0)
                continue;
            // Hands the function this pass's index; the registration below keeps a plain pointer
            // to it.
            RowCodesWrite write{codes, journal};
            const std::string table = child ? "RowChild" : "Row";
            sqlite3* handle = db.Handle();
            if (sqlite3_create_function_v2(handle, "brevanta_row_codes", 3, SQLITE_UTF8, &write, RowCodesFunction,
                                           nullptr, nullptr, nullptr) != SQLITE_OK)
                throw platform::DbError(sqlite3_errcode(handle), sqlite3_errmsg(handle));
            // Takes the function off the connection however the block is left, also when NotFound
            // throws. Declared after `codes` and `write`, it is destroyed before them, so the
            // connection does not keep a pointer to dead objects.
            struct Unregister {
                sqlite3* handle;
                ~Unregister()
                {
                    sqlite3_create_function_v2(handle, "brevanta_row_codes", 3, SQLITE_UTF8, nullptr, nullptr, nullptr,
                                               nullptr, nullptr);
                }
            } unregister{handle};
            // The WHERE question, -1, finds the row and marks it as found; the questions 0 and 1
            // are then answered from the last hit. The temporary statement ends with this
            // expression, before the function is unregistered.
            db.Prepare("UPDATE " + table +
                       " SET strDingeCode=brevanta_row_codes(iCount, strDrawName, 0), "
                       "strQingdanCode=brevanta_row_codes(iCount, strDrawName, 1) "
                       "WHERE brevanta_row_codes(iCount, strDrawName, -1)")
                .Run();
            // Each given row should have matched one stored record. If 500 different rows were
            // given and 499 records changed, one is missing and is named below.
            if (static_cast<std::size_t>(db.Changes()) == codes.Size())
                continue;
            const RowData* missing = codes.Missing();
            // No missing row although the numbers differ means that some key is stored more than
            // once; then the message can name just the table.
            NotFound(missing ? RowKeyText(*missing, missing->strDrawName) : table);
        }
    }
    tx.Commit();
}

// Deletes a row from the drawing `drawName`. A related row goes alone; a main row takes its
// related rows along. Deleting a row that is not stored is no error.
void ManageFile::Access_DelRow(platform::Database& db, const RowData& row, const std::string& drawName)
{
    platform::Transaction tx(db);
    if (row.pParent) {
        db.Prepare("DELETE FROM RowChild WHERE iCount=? AND strDrawName=?").BindAll(row.iCount, drawName).Run();
    } else {
        // Related rows are found through iRowNum, their main row's id. Left behind, they would
        // attach to a later row that took the same id.
        db.Prepare("DELETE FROM RowChild WHERE iRowNum=? AND strDrawName=?").BindAll(row.iCount, drawName).Run();
        db.Prepare("DELETE FROM Row WHERE iCount=? AND strDrawName=?").BindAll(row.iCount, drawName).Run();
        // The row's elements stay in the drawing but belong to no row any more; -1 is the mark the
        // row readers leave out.
        db.Prepare("UPDATE celiangbiao SET iRowNum=-1 WHERE iRowNum=? AND strDrawName=?")
            .BindAll(row.iCount, drawName)
            .Run();
    }
    tx.Commit();
}

// Assigns a stored element to a row, or to none with -1. Whether a row with that id exists is not
// checked here.
void ManageFile::Access_UpdataRowNumOfCL(platform::Database& db, const std::string& drawName, int iNum,
                                         int iRowNum)
{
    db.Prepare("UPDATE celiangbiao SET iRowNum=? WHERE iNum=? AND strDrawName=?")
        .BindAll(iRowNum, iNum, drawName)
        .Run();
    RequireOneChange(db, ClKeyText(iNum, drawName));
}

void ManageFile::Access_ReadRows(platform::Database& db, TableClass& table,
                                 const std::function<void(int)>& progress)
{
    // The rows read replace table.listRow at the end, so a filled table is refused rather than
    // silently thrown away.
    if (!table.listRow.empty())
        throw std::logic_error("Access_ReadRows: the row table is not empty");
    // Rows are found by id and drawing name; ids alone as a fallback for
    // related rows stored under another drawing name. Ids are unique in a
    // project as the program keeps it, so a row is looked up by its id and
    // its drawing name compared; rows that share an id with an earlier one
    // are kept apart and looked through only when there are any.
    const int expected = ScalarInt(db, "SELECT count(*) FROM Row");
    std::unordered_map<int, RowData*> byId;
    // Sized once for the expected rows, so the maps and the vector do not grow in steps while a
    // large project is read.
    byId.reserve(static_cast<std::size_t>(expected));
    std::unordered_multimap<int, RowData*> sameId;
    // Finds a main row by id and drawing name. An id that is not in byId is not in sameId either,
    // since a row goes there only when its id was already taken.
    const auto find = [&](int id, std::string_view drawName) -> RowData* {
        const auto it = byId.find(id);
        if (it == byId.end())
            return nullptr;
        if (it->second->strDrawName == drawName)
            return it->second;
        // Several rows share the id: the first one read did not fit, so the others are tried by
        // name. In a project with unique ids sameId is empty and this costs next to nothing.
        const auto [first, last] = sameId.equal_range(id);
        for (auto other = first; other != last; ++other)
            if (other->second->strDrawName == drawName)
                return other->second;
        return nullptr;
    };
    std::vector<std::unique_ptr<RowData>> rows;
    rows.reserve(static_cast<std::size_t>(expected));
    {
        // iShunxu is the order the user sees; iID settles ties, so equal order numbers give the
        // same sequence at every reading.
        auto q = db.Prepare("SELECT " + RowSelectList() + " FROM Row ORDER BY iShunxu, iID");
        while (q.Step()) {
            auto row = ReadRowColumns(q);
            // emplace keeps the first row of an id and reports false for a later one, which goes
            // to sameId. The raw pointers stay good when the unique_ptr moves into `rows`, because
            // the row itself does not move.
            if (!byId.emplace(row->iCount, row.get()).second)
                sameId.emplace(row->iCount, row.get());
            rows.push_back(std::move(row));
            // A report every 256 rows, often enough for a progress display without calling out for
            // each row.
            if (progress && rows.size() % 256 == 0)
                progress(static_cast<int>(rows.size()));
        }
    }
    {
        // Runs after all main rows are in, since each related row needs its parent. Ordering by
        // iID gives related rows the order in which they were stored.
        auto q = db.Prepare("SELECT " + RowSelectList() + ", iRowNum FROM RowChild ORDER BY iID");
        while (q.Step()) {
            auto child = ReadRowColumns(q);
            const int parentId = q.GetInt(kChildParentColumn);
            RowData* parent = find(parentId, child->strDrawName);
            // No main row has both the id and the drawing name, so the first main row with the id
            // takes the related row. A related row whose id no main row has is not loaded.
            if (const auto it = byId.find(parentId); !parent && it != byId.end())
                parent = it->second;
            if (parent)
                parent->AddChild(std::move(child));
        }
    }
    {
        // Gives every row the numbers of its elements; -1 marks an element without a row. There is
        // no fallback by id alone here: element numbers repeat between drawings, so the drawing
        // must match.
        auto q = db.Prepare("SELECT iRowNum, strDrawName, iNum FROM celiangbiao WHERE iRowNum <> -1 ORDER BY iID");
        std::string drawName;
        while (q.Step()) {
            drawName = q.GetText(1);
            if (RowData* row = find(q.GetInt(0), drawName))
                row->listCL.push_back(q.GetInt(2));
        }
    }
    // Handed over when all three readings have succeeded; an exception before this leaves the
    // table empty, ready for another try.
    table.listRow = std::move(rows);
    // A last report with the full count, as the reports above stop at a multiple of 256.
    if (progress)
        progress(static_cast<int>(table.listRow.size()));
}

// ---- elements ---------------------------------------------------------------------

ManageFile::ElementInserter::ElementInserter(platform::Database& db)
    : m_insert(db.Prepare(std::string("INSERT INTO celiangbiao(") + kClColumns + ") VALUES(" + kClParams + ")")),
      m_outline(db.Prepare("INSERT INTO Mianji(iNum, fX, fY, strDrawName, iShunxu) VALUES(?, ?, ?, ?, ?)"))
{
}

void ManageFile::ElementInserter::Add(const CCeliangLine& line, const std::string& drawName)
{
    // Reset first, because the kept statement has already run for the element before and cannot be
    // bound again until then.
    BindClColumns(m_insert.Reset(), line, drawName);
    m_insert.Run();
    int order = 0;
    // Numbers the points from 0 as InsertOutline does, but through a statement kept for all
    // elements instead of one prepared anew each time.
    for (const CeliangPoint& p : line.listPoints)
        m_outline.BindAll(line.iNum, p.x, p.y, drawName, order++).Run();
}

// The element and its outline points are stored together or not at all.
void ManageFile::Access_AddCL(platform::Database& db, const CCeliangLine& line, const std::string& drawName)
{
    platform::Transaction tx(db);
    ElementInserter(db).Add(line, drawName);
    tx.Commit();
}

// One transaction and one pair of prepared statements for the whole list, all of it stored under
// `drawName`.
void ManageFile::Access_AddCLs(platform::Database& db, const std::vector<const CCeliangLine*>& lines,
                               const std::string& drawName)
{
    platform::Transaction tx(db);
    ElementInserter insert(db);
    for (const CCeliangLine* line : lines)
        insert.Add(*line, drawName);
    tx.Commit();
}

// Writes all fields of a stored element, found by number and drawing name. The key itself does not
// change, and an element not stored throws.
void ManageFile::Access_UpdataCL(platform::Database& db, const CCeliangLine& line, const std::string& drawName)
{
    platform::Transaction tx(db);
    auto update = db.Prepare(std::string("UPDATE celiangbiao SET ") + kClSet + " WHERE iNum=? AND strDrawName=?");
    // The 31 values follow kClSet; iNum and the drawing name then fill the two marks of the WHERE.
    Binder b{update, 1};
    b(line.dbAngle)(line.dbBeginAngle)(line.dbBx)(line.dbBy);
    b(line.dbEx)(line.dbEy)(line.dbPosX)(line.dbPosY);
    b(line.dbRadii)(line.iDelFlag)(line.iFlag)(line.iLineCount);
    b(line.iRowNum)(line.color.blue)(line.color.green)(line.color.red);
    b(line.iPointFlag)(line.dbBBx)(line.dbBBy)(line.dbBEx);
    b(line.dbBEy)(line.strX)(line.strL)(line.strW);
    b(line.strR)(line.strC)(line.strS)(line.strV);
    b(line.strBeizhu)(line.strY)(line.strXiugaiFlag);
    b(line.iNum)(drawName);
    update.Run();
    // Asked before the outline statements, whose own counts would replace this one. It also keeps
    // points from being stored for an element that does not exist.
    RequireOneChange(db, ClKeyText(line.iNum, drawName));
    // For an area the stored points are replaced as a whole, since corners may have been added,
    // moved or removed. For the other kinds the stored points are left alone.
    if (line.iFlag == element_kind::kArea) {
        DeleteOutline(db, line.iNum, drawName);
        InsertOutline(db, line, drawName);
    }
    tx.Commit();
}

// Saves the measured texts, the line count and the remark without touching geometry, color or the
// row the element belongs to.
void ManageFile::Access_UpdataCLValue(platform::Database& db, const CCeliangLine& line, const std::string& drawName)
{
    db.Prepare(std::string("UPDATE celiangbiao SET ") + kClValueSet + " WHERE iNum=? AND strDrawName=?")
        .BindAll(line.strX, line.strL, line.strW, line.strR, line.strC, line.strS, line.strV, line.strY,
                 line.iLineCount, line.strBeizhu, line.iNum, drawName)
        .Run();
    RequireOneChange(db, ClKeyText(line.iNum, drawName));
}

// Saves the color alone. The parameters run red, green, blue here, while kClSet has blue first.
void ManageFile::Access_UpdataCL_COLOR(platform::Database& db, const CCeliangLine& line, const std::string& drawName)
{
    db.Prepare("UPDATE celiangbiao SET red=?, green=?, blue=? WHERE iNum=? AND strDrawName=?")
        .BindAll(line.color.red, line.color.green, line.color.blue, line.iNum, drawName)
        .Run();
    RequireOneChange(db, ClKeyText(line.iNum, drawName));
}

// Deletes the element with its outline points. A later element given the same number would
// otherwise read the old points as its own. An element not stored is no error.
void ManageFile::Access_DelCL(platform::Database& db, const CCeliangLine& line, const std::string& drawName)
{
    platform::Transaction tx(db);
    db.Prepare("DELETE FROM celiangbiao WHERE iNum=? AND strDrawName=?").BindAll(line.iNum, drawName).Run();
    DeleteOutline(db, line.iNum, drawName);
    tx.Commit();
}

std::vector<std::unique_ptr<CCeliangLine>> ManageFile::Access_ReadCL(platform::Database& db,
                                                                      const std::string& drawName)
{
    // The elements of one drawing in number order, each with its outline points. Two queries are
    // joined in memory, which spares a query per element.
    std::vector<std::unique_ptr<CCeliangLine>> lines;
    // In number order: the (strDrawName, iNum) index serves both the filter and
    // the order, where ordering by iID made the planner scan the whole table.
    auto q = db.Prepare("SELECT * FROM celiangbiao WHERE strDrawName=? ORDER BY iNum");
    q.BindAll(drawName);
    while (q.Step())
        lines.push_back(ReadClColumns(q));
    // Outline points come in number order too: one walk along both lists
    // hands each point to its element (numbers are unique in a drawing).
    auto points = db.Prepare("SELECT iNum, fX, fY FROM Mianji WHERE strDrawName=? ORDER BY iNum, iShunxu, iID");
    points.BindAll(drawName);
    // Both lists rise by number, so this iterator only moves forward. With elements 3, 5, 7 and
    // points of 3, 4, 5 it stands at 3, moves to 5 for point 4 and then stays there for point 5.
    auto line = lines.begin();
    while (points.Step()) {
        const int num = points.GetInt(0);
        while (line != lines.end() && (*line)->iNum < num)
            ++line;
        // Past the last element, and the points still to come have numbers at least as high, so
        // none of them can belong to an element.
        if (line == lines.end())
            break;
        // A point whose number no element has, like the 4 in the example, is passed over.
        if ((*line)->iNum == num)
            (*line)->listPoints.push_back({points.GetDouble(1), points.GetDouble(2)});
    }
    return lines;
}

std::vector<std::unique_ptr<CCeliangLine>> ManageFile::Access_ReadCLOf(platform::Database& db,
                                                                        const std::string& drawName,
                                                                        std::span<const int> numbers)
{
    // Reads chosen elements in the order of `numbers`. One that is not stored is left out, so the
    // result may be shorter than the request; a number given twice is read twice.
    std::vector<std::unique_ptr<CCeliangLine>> lines;
    // Both statements are prepared once and bound anew for each number. This suits a few elements,
    // while Access_ReadCL reads a whole drawing with two queries.
    auto q = db.Prepare("SELECT * FROM celiangbiao WHERE strDrawName=? AND iNum=?");
    auto points = db.Prepare("SELECT fX, fY FROM Mianji WHERE strDrawName=? AND iNum=? ORDER BY iShunxu, iID");
    for (int number : numbers) {
        q.BindAll(drawName, number);
        if (!q.Step())
            continue;
        // The reference is used before the next emplace_back, which may move the vector's
        // contents.
        auto& line = lines.emplace_back(ReadClColumns(q));
        points.BindAll(drawName, number);
        while (points.Step())
            line->listPoints.push_back({points.GetDouble(0), points.GetDouble(1)});
    }
    return lines;
}

void ManageFile::Access_ReadCLForRecalc(platform::Database& db, const std::string& drawName,
                                        std::vector<CCeliangLine>& lines)
{
    // Emptied but not released, so a caller that passes the same vector for drawing after drawing
    // reuses its memory.
    lines.clear();
    // Only the columns the recalculation reads, taken by position: this runs
    // for every element of a project, and every column decoded, looked up by
    // name or copied costs time there.
    auto q = db.Prepare("SELECT iID, iNum, iFlag, iDelFlag, iPointFlag, iLineCount, dbBx, dbBy, dbEx, dbEy, dbBBx, "
                        "dbBBy, dbBEx, dbBEy, dbRadii, dbAngle, strX, strY, strL, strW, strR, strC, strS, strV "
                        "FROM celiangbiao WHERE strDrawName=? ORDER BY iNum");
    q.BindAll(drawName);
    while (q.Step()) {
        // Fields not selected above keep their default values, and no outline points are read.
        // Save such an element with Access_UpdataRecalc, which writes strX and strL alone;
        // Access_UpdataCL would overwrite the other columns with the defaults.
        CCeliangLine& l = lines.emplace_back();
        // Kept so that Access_UpdataRecalc can go to the record directly. The positions follow the
        // SELECT list above.
        l.iID = q.GetInt64(0);
        l.iNum = q.GetInt(1);
        l.iFlag = q.GetInt(2);
        l.iDelFlag = q.GetInt(3);
        l.iPointFlag = q.GetInt(4);
        l.iLineCount = q.GetInt(5);
        l.dbBx = q.GetDouble(6);
        l.dbBy = q.GetDouble(7);
        l.dbEx = q.GetDouble(8);
        l.dbEy = q.GetDouble(9);
        l.dbBBx = q.GetDouble(10);
        l.dbBBy = q.GetDouble(11);
        l.dbBEx = q.GetDouble(12);
        l.dbBEy = q.GetDouble(13);
        l.dbRadii = q.GetDouble(14);
        l.dbAngle = q.GetDouble(15);
        l.strX = q.GetText(16);
        l.strY = q.GetText(17);
        l.strL = q.GetText(18);
        l.strW = q.GetText(19);
        l.strR = q.GetText(20);
        l.strC = q.GetText(21);
        l.strS = q.GetText(22);
        l.strV = q.GetText(23);
        // Not selected, since the WHERE already fixes it. Access_UpdataRecalc needs it as part of
        // the key.
        l.strDrawName = drawName;
    }
}

// The largest element number of a drawing, or -1 when it has none, so that an empty drawing
// differs from one whose only element has number 0.
int ManageFile::Access_ReadMaxCLNum(platform::Database& db, const std::string& drawName)
{
    auto q = db.Prepare("SELECT max(iNum) FROM celiangbiao WHERE strDrawName=?");
    q.BindAll(drawName);
    return (q.Step() && !q.IsNull(0)) ? q.GetInt(0) : -1;
}

// Stores the drawing's element counter, from which ReadModel starts when it works out the next
// free number.
void ManageFile::Access_UpdataCLCount(platform::Database& db, const std::string& drawName, int iCLJNum)
{
    db.Prepare("UPDATE Drawing SET iCLJNum=? WHERE strName=?").BindAll(iCLJNum, drawName).Run();
    RequireOneChange(db, "Drawing strName=" + drawName);
}

void ManageFile::Access_UpdataRecalc(platform::Database& db, std::span<const RowData* const> rows,
                                     std::span<const CCeliangLine* const> lines)
{
    // Each record is first looked for by the key it was read with, which
    // spares the index lookup (a third of the time on large projects); the
    // stored key must still match, so a stale or copied iID falls back to the
    // lookup by key.
    platform::Transaction tx(db);
    // Four statements: main or related row, each by iID with the key as a check, or by the key
    // alone. Prepared once, they serve the whole list.
    auto updateRowById = db.Prepare("UPDATE Row SET strGong=? WHERE iID=? AND iCount=? AND strDrawName=?");
    auto updateChildById = db.Prepare("UPDATE RowChild SET strGong=? WHERE iID=? AND iCount=? AND strDrawName=?");
    auto updateRow = db.Prepare("UPDATE Row SET strGong=? WHERE iCount=? AND strDrawName=?");
    auto updateChild = db.Prepare("UPDATE RowChild SET strGong=? WHERE iCount=? AND strDrawName=?");
    for (const RowData* row : rows) {
        // An iID of 0 or less cannot point at a record read from the file, so the direct way is
        // skipped.
        if (row->iID > 0) {
            auto& byId = row->pParent ? updateChildById : updateRowById;
            byId.BindAll(row->strGong, row->iID, row->iCount, row->strDrawName).Run();
            // Exactly one record matched both the iID and the key, and the row is done. No match
            // means the iID is stale, and the update below goes by the key.
            if (db.Changes() == 1)
                continue;
        }
        auto& update = row->pParent ? updateChild : updateRow;
        update.BindAll(row->strGong, row->iCount, row->strDrawName).Run();
        // Neither way found the row: the throw comes before the Commit that would keep the updates
        // made so far.
        RequireOneChange(db, RowKeyText(*row, row->strDrawName));
    }
    auto updateLineById =
        db.Prepare("UPDATE celiangbiao SET strX=?, strL=? WHERE iID=? AND iNum=? AND strDrawName=?");
    auto updateLine = db.Prepare("UPDATE celiangbiao SET strX=?, strL=? WHERE iNum=? AND strDrawName=?");
    // Elements go the same two ways as rows. Each carries its own drawing name, so one call can
    // hold elements of several drawings.
    for (const CCeliangLine* l : lines) {
        if (l->iID > 0) {
            updateLineById.BindAll(l->strX, l->strL, l->iID, l->iNum, l->strDrawName).Run();
            if (db.Changes() == 1)
                continue;
        }
        updateLine.BindAll(l->strX, l->strL, l->iNum, l->strDrawName).Run();
        RequireOneChange(db, ClKeyText(l->iNum, l->strDrawName));
    }
    tx.Commit();
}

// ---- drawings -----------------------------------------------------------------------

void ManageFile::Access_AddDraw(platform::Database& db, const Drawing& d)
{
    // The new drawing goes to the end: its iShunxu is one more than the largest stored, and 1 in
    // an empty table, because coalesce turns the NULL of max() into 0.
    db.Prepare(std::string("INSERT INTO Drawing(") + kDrawColumns +
               ", iShunxu) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
               "(SELECT coalesce(max(iShunxu), 0) + 1 FROM Drawing))")
        .BindAll(d.strName, d.strFileName, d.strDanwei, d.strBilichi, d.strBilichiZ, d.dbMaxX, d.dbMaxY, d.dbMinX,
                 d.dbMinY, d.iCLJNum, d.dbDimTextHeight, d.fV, d.fH, d.fScale, d.iGunlun, d.iInsertNum, d.iMaxNum)
        .Run();
}

// Saves a drawing's fields, found by name. Neither the name nor the place in the order is written;
// Access_UpdataDrawName and Access_UpdataDrawOrder change those.
void ManageFile::Access_UpdataDraw(platform::Database& db, const Drawing& d)
{
    db.Prepare("UPDATE Drawing SET strFileName=?, strDanwei=?, strBilichi=?, strBilichiZ=?, dbMaxX=?, dbMaxY=?, "
               "dbMinX=?, dbMinY=?, iCLJNum=?, dbDimTextHeight=?, fV=?, fH=?, fScale=?, iGunlun=?, iInsertNum=?, "
               "iMaxNum=? WHERE strName=?")
        .BindAll(d.strFileName, d.strDanwei, d.strBilichi, d.strBilichiZ, d.dbMaxX, d.dbMaxY, d.dbMinX, d.dbMinY,
                 d.iCLJNum, d.dbDimTextHeight, d.fV, d.fH, d.fScale, d.iGunlun, d.iInsertNum, d.iMaxNum, d.strName)
        .Run();
    RequireOneChange(db, "Drawing strName=" + d.strName);
}

namespace {

// A schema name checked for SQL text (names cannot be bound).
std::string CheckedSchema(std::string_view schema)
{
    // A name that is not a plain identifier throws before any SQL text is made of it.
    if (!platform::IsPlainIdentifier(schema))
        throw platform::DbError(SQLITE_MISUSE, "not a schema name: " + std::string(schema));
    return std::string(schema);
}

}  // namespace

// Deletes a drawing with everything stored under its name, in the main database or in one attached
// under `schema`. Its files in the project folder are not touched, and a name that is not stored
// is no error.
void ManageFile::Access_DelDraw(platform::Database& db, const std::string& drawName, std::string_view schema)
{
    // With its dot the prefix takes the place of {} in each text: schema main gives "DELETE FROM
    // main.Row WHERE strDrawName=?".
    const std::string prefix = CheckedSchema(schema) + ".";
    platform::Transaction tx(db);
    // The five tables that carry the drawing name come first and the drawing's own record last. A
    // new table with a strDrawName column must be added here and in Access_UpdataDrawName.
    for (const char* sql : {"DELETE FROM {}celiangbiao WHERE strDrawName=?", "DELETE FROM {}Mianji WHERE strDrawName=?",
                            "DELETE FROM {}RowChild WHERE strDrawName=?", "DELETE FROM {}Row WHERE strDrawName=?",
                            "DELETE FROM {}ZhuguanZhiguan WHERE strDrawName=?", "DELETE FROM {}Drawing WHERE strName=?"}) {
        std::string text = sql;
        text.replace(text.find("{}"), 2, prefix);
        db.Prepare(text).BindAll(drawName).Run();
    }
    tx.Commit();
}

void ManageFile::Access_UpdataDrawName(platform::Database& db, const std::string& oldName,
                                       const std::string& newName)
{
    // The name is the link between a drawing and its records, so all six tables change in one
    // transaction; a part of them would leave rows and elements without their drawing.
    platform::Transaction tx(db);
    db.Prepare("UPDATE Drawing SET strName=? WHERE strName=?").BindAll(newName, oldName).Run();
    // Checked for table Drawing alone, before the others are touched. The updates that follow may
    // well match nothing, as a drawing can be without rows or elements.
    RequireOneChange(db, "Drawing strName=" + oldName);
    for (const char* sql : {"UPDATE celiangbiao SET strDrawName=? WHERE strDrawName=?",
                            "UPDATE Mianji SET strDrawName=? WHERE strDrawName=?",
                            "UPDATE RowChild SET strDrawName=? WHERE strDrawName=?",
                            "UPDATE Row SET strDrawName=? WHERE strDrawName=?",
                            "UPDATE ZhuguanZhiguan SET strDrawName=? WHERE strDrawName=?"})
        db.Prepare(sql).BindAll(newName, oldName).Run();
    tx.Commit();
}

// Attaches a second database file to the connection for the life of the object. The schema name is
// checked in the initializer, before it becomes part of the SQL; the file path is bound. If ATTACH
// throws, the destructor does not run, so nothing is detached that was not attached.
AttachedDatabase::AttachedDatabase(platform::Database& db, const std::filesystem::path& file, std::string_view schema)
    : m_db(db), m_schema(CheckedSchema(schema))
{
    db.Prepare("ATTACH DATABASE ? AS " + m_schema).BindAll(platform::PathUtf8(file)).Run();
}

// Uses m_db, so the connection must outlive this object. SQLite may refuse to detach, for example
// while a statement still reads from the schema; the error stays here, because an exception
// leaving a destructor would end the program.
AttachedDatabase::~AttachedDatabase()
{
    try {
        m_db.Prepare("DETACH DATABASE " + m_schema).Run();
    } catch (const platform::DbError&) {
        // Detached when the connection closes.
    }
}

std::vector<std::unique_ptr<Drawing>> ManageFile::Access_ReadDraws(platform::Database& db)
{
    // The drawings in the user's order, ties by iID, as stored fields without their models.
    std::vector<std::unique_ptr<Drawing>> drawings;
    auto q = db.Prepare("SELECT * FROM Drawing ORDER BY iShunxu, iID");
    while (q.Step()) {
        drawings.push_back(ReadDrawingRow(q));
    }
    return drawings;
}

// Gives the drawings the order of `names`, numbered from 1. A name that is not stored throws
// before the Commit; a drawing left out of the list keeps its old number, so the caller should
// pass them all.
void ManageFile::Access_UpdataDrawOrder(platform::Database& db, std::span<const std::string> names)
{
    platform::Transaction tx(db);
    auto update = db.Prepare("UPDATE Drawing SET iShunxu=? WHERE strName=?");
    int order = 0;
    for (const std::string& name : names) {
        // Raised before use: the first name gets 1, which fits Access_AddDraw, whose first drawing
        // also gets 1.
        update.BindAll(++order, name).Run();
        RequireOneChange(db, "Drawing strName=" + name);
    }
    tx.Commit();
}

// Stores two of the drawing's counters without rewriting its other fields from memory.
void ManageFile::Access_Updata_MaxNum(platform::Database& db, int iMaxNum, int iInsertNum,
                                      const std::string& drawName)
{
    db.Prepare("UPDATE Drawing SET iMaxNum=?, iInsertNum=? WHERE strName=?")
        .BindAll(iMaxNum, iInsertNum, drawName)
        .Run();
    RequireOneChange(db, "Drawing strName=" + drawName);
}

// The two scale texts go together in one UPDATE, so the file does not hold a new one beside an old
// one.
void ManageFile::Access_SetBilichi(platform::Database& db, const std::string& drawName,
                                   const std::string& strBilichi, const std::string& strBilichiZ)
{
    db.Prepare("UPDATE Drawing SET strBilichi=?, strBilichiZ=? WHERE strName=?")
        .BindAll(strBilichi, strBilichiZ, drawName)
        .Run();
    RequireOneChange(db, "Drawing strName=" + drawName);
}

void ProjectReads::Access_ReadCeliangChicun(platform::Database& db, const std::string& drawName, float& s1,
                                          float& s2, float& s3, float& s4, float& s5, float& s6)
{
    // The six sizes are read apart from the other drawing fields, which ReadDrawingRow takes
    // without them. An unknown drawing throws, and the output arguments are then left as they
    // were.
    auto q = db.Prepare("SELECT fChicun1, fChicun2, fChicun3, fChicun4, fChicun5, fChicun6 FROM Drawing "
                        "WHERE strName=?");
    q.BindAll(drawName);
    if (!q.Step())
        NotFound("Drawing strName=" + drawName);
    s1 = static_cast<float>(q.GetDouble("fChicun1"));
    s2 = static_cast<float>(q.GetDouble("fChicun2"));
    s3 = static_cast<float>(q.GetDouble("fChicun3"));
    s4 = static_cast<float>(q.GetDouble("fChicun4"));
    s5 = static_cast<float>(q.GetDouble("fChicun5"));
    s6 = static_cast<float>(q.GetDouble("fChicun6"));
}

// Writes the six columns that Access_ReadCeliangChicun reads. The drawing's record must exist
// already; it is not made here.
void ManageFile::Access_WriteCeliangChicun(platform::Database& db, const std::string& drawName, float s1,
                                           float s2, float s3, float s4, float s5, float s6)
{
    db.Prepare("UPDATE Drawing SET fChicun1=?, fChicun2=?, fChicun3=?, fChicun4=?, fChicun5=?, fChicun6=? "
               "WHERE strName=?")
        .BindAll(s1, s2, s3, s4, s5, s6, drawName)
        .Run();
    RequireOneChange(db, "Drawing strName=" + drawName);
}

// ---- value lists -----------------------------------------------------------------------

void ManageFile::Access_WriteValue(platform::Database& db, ValueList list, const std::string& value)
{
    // Adds a value unless the list already has it. ?1 stands twice in the statement and is bound
    // once, so the text inserted is the same one that was looked for.
    const ListTable t = ListOf(list);
    // FindTable has no unique column: the check keeps each value once there too.
    db.Prepare(std::string("INSERT INTO ") + t.table + "(" + t.column + ") SELECT ?1 WHERE NOT EXISTS (SELECT 1 FROM " +
               t.table + " WHERE " + t.column + "=?1)")
        .BindAll(value)
        .Run();
}

// Makes the list exactly `values`, in that order. A value given twice is stored once, at its first
// place, since Access_WriteValue skips the second.
void ManageFile::Access_ReplaceValues(platform::Database& db, ValueList list, const std::vector<std::string>& values)
{
    const ListTable t = ListOf(list);
    platform::Transaction tx(db);
    db.Prepare(std::string("DELETE FROM ") + t.table).Run();
    for (const std::string& value : values)
        Access_WriteValue(db, list, value);
    tx.Commit();
}

// 1 when the list holds exactly this text, 0 otherwise.
int ManageFile::Access_FindValue(platform::Database& db, ValueList list, const std::string& value)
{
    const ListTable t = ListOf(list);
    auto q = db.Prepare(std::string("SELECT 1 FROM ") + t.table + " WHERE " + t.column + "=? LIMIT 1");
    q.BindAll(value);
    return q.Step() ? 1 : 0;
}

// The values in the order they were stored, which after Access_ReplaceValues is the order the
// caller gave.
std::vector<std::string> ProjectReads::Access_ReadValues(platform::Database& db, ValueList list)
{
    const ListTable t = ListOf(list);
    std::vector<std::string> values;
    auto q = db.Prepare(std::string("SELECT ") + t.column + " FROM " + t.table + " ORDER BY iID");
    while (q.Step())
        values.push_back(q.GetText(0));
    return values;
}

// A pair that breaks a uniqueness rule of the table is skipped without an error, so writing a
// known one again does nothing.
void ManageFile::Access_WriteLiguan(platform::Database& db, const std::string& name, const std::string& liguan)
{
    db.Prepare("INSERT OR IGNORE INTO Liguan(strName, strLiguan) VALUES(?, ?)").BindAll(name, liguan).Run();
}

// Goes by strLiguan alone, so records with that text are deleted whatever name they carry.
void ManageFile::Access_DelLiguan(platform::Database& db, const std::string& liguan)
{
    db.Prepare("DELETE FROM Liguan WHERE strLiguan=?").BindAll(liguan).Run();
}

// Replaces the whole table by the texts given. The names stored with the old entries go too,
// because the caller passes none.
void ManageFile::Access_ReplaceLiguan(platform::Database& db, const std::vector<std::string>& liguan)
{
    platform::Transaction tx(db);
    db.Prepare("DELETE FROM Liguan").Run();
    for (const std::string& value : liguan)
        Access_WriteLiguan(db, "", value);
    tx.Commit();
}

// In the order stored, so a list written by Access_ReplaceLiguan comes back in the caller's order.
std::vector<std::string> ManageFile::Access_ReadLiguan(platform::Database& db)
{
    std::vector<std::string> values;
    auto q = db.Prepare("SELECT strLiguan FROM Liguan ORDER BY iID");
    while (q.Step())
        values.push_back(q.GetText(0));
    return values;
}

// Adds one item of five texts. One that the table's uniqueness rule rejects is skipped silently;
// Access_FindQingdanDingeAdded tells beforehand whether it is there.
void ManageFile::Access_WriteQingdanDingeAdded(platform::Database& db, const std::string& name,
                                               const std::string& guige, const std::string& qingdan,
                                               const std::string& dinge, const std::string& danwei)
{
    db.Prepare("INSERT OR IGNORE INTO QingdandingeAdded(strName, strGuige, strQingdan, strDinge, strDanwei) "
               "VALUES(?, ?, ?, ?, ?)")
        .BindAll(name, guige, qingdan, dinge, danwei)
        .Run();
}

// All five texts must be equal for a hit, so an item that differs in the unit alone counts as
// another one.
int ProjectReads::Access_FindQingdanDingeAdded(platform::Database& db, const std::string& name,
                                             const std::string& guige, const std::string& qingdan,
                                             const std::string& dinge, const std::string& danwei)
{
    auto q = db.Prepare("SELECT 1 FROM QingdandingeAdded WHERE strName=? AND strGuige=? AND strQingdan=? AND "
                        "strDinge=? AND strDanwei=? LIMIT 1");
    q.BindAll(name, guige, qingdan, dinge, danwei);
    return q.Step() ? 1 : 0;
}

namespace {
// Eight columns shared by the tables XiangguanxiangAdded and Xiangguanxiang. The INSERTs, the
// WHERE below and the arrays read back all follow this order.
constexpr const char* kXgxColumns = "strName, strGuige, strGuize, strTezheng, strDinge, strQingdan, strDanwei, strH";
// Tests the eight columns in the same order, so a find and a write bind the same arguments in the
// same way.
constexpr const char* kXgxWhere =
    " WHERE strName=? AND strGuige=? AND strGuize=? AND strTezheng=? AND strDinge=? AND strQingdan=? AND "
    "strDanwei=? AND strH=? LIMIT 1";
}  // namespace

// Adds one combination of the eight texts; one that the table already holds under its uniqueness
// rule is left as it is.
void ManageFile::Access_WriteXiangguanxiangAdded(platform::Database& db, const std::string& name,
                                                 const std::string& guige, const std::string& guize,
                                                 const std::string& tezheng, const std::string& dinge,
                                                 const std::string& qingdan, const std::string& danwei,
                                                 const std::string& h)
{
    db.Prepare(std::string("INSERT OR IGNORE INTO XiangguanxiangAdded(") + kXgxColumns +
               ") VALUES(?, ?, ?, ?, ?, ?, ?, ?)")
        .BindAll(name, guige, guize, tezheng, dinge, qingdan, danwei, h)
        .Run();
}

// 1 when a record equals the combination in all eight texts, otherwise 0.
int ManageFile::Access_FindXiangguanxiangAdded(platform::Database& db, const std::string& name,
                                               const std::string& guige, const std::string& guize,
                                               const std::string& tezheng, const std::string& dinge,
                                               const std::string& qingdan, const std::string& danwei,
                                               const std::string& h)
{
    auto q = db.Prepare(std::string("SELECT 1 FROM XiangguanxiangAdded") + kXgxWhere);
    q.BindAll(name, guige, guize, tezheng, dinge, qingdan, danwei, h);
    return q.Step() ? 1 : 0;
}

// The same write as Access_WriteXiangguanxiangAdded, but into table Xiangguanxiang. The two tables
// are kept apart, so a combination may stand in both.
void ManageFile::Access_WriteXiangguanxiang(platform::Database& db, const std::string& name,
                                            const std::string& guige, const std::string& guize,
                                            const std::string& tezheng, const std::string& dinge,
                                            const std::string& qingdan, const std::string& danwei,
                                            const std::string& h)
{
    db.Prepare(std::string("INSERT OR IGNORE INTO Xiangguanxiang(") + kXgxColumns +
               ") VALUES(?, ?, ?, ?, ?, ?, ?, ?)")
        .BindAll(name, guige, guize, tezheng, dinge, qingdan, danwei, h)
        .Run();
}

// Looks in Xiangguanxiang alone; the added combinations have a search of their own.
int ManageFile::Access_FindXiangguanxiang(platform::Database& db, const std::string& name,
                                          const std::string& guige, const std::string& guize,
                                          const std::string& tezheng, const std::string& dinge,
                                          const std::string& qingdan, const std::string& danwei,
                                          const std::string& h)
{
    auto q = db.Prepare(std::string("SELECT 1 FROM Xiangguanxiang") + kXgxWhere);
    q.BindAll(name, guige, guize, tezheng, dinge, qingdan, danwei, h);
    return q.Step() ? 1 : 0;
}

// ---- increment variables ------------------------------------------------------------------

std::vector<std::string> ProjectReads::Access_ReadZJLeibie(platform::Database& db)
{
    // The category names in the order Access_WriteZJ inserted them.
    std::vector<std::string> values;
    auto q = db.Prepare("SELECT strLeibie FROM ZJ_Leibie ORDER BY iID");
    while (q.Step())
        values.push_back(q.GetText(0));
    return values;
}

std::vector<ZJ_Val> ProjectReads::Access_ReadZJVal(platform::Database& db)
{
    std::vector<ZJ_Val> values;
    // Sorted by the stored order number first; iID settles ties in the order of insertion.
    auto q = db.Prepare("SELECT strLeibie, strName, strVal, strBeizhu, iShunxu FROM ZJ_Val ORDER BY iShunxu, iID");
    while (q.Step())
        values.push_back({q.GetText("strLeibie"), q.GetText("strName"), q.GetText("strVal"), q.GetText("strBeizhu"),
                          q.GetInt("iShunxu")});
    return values;
}

void ManageFile::Access_WriteZJ(platform::Database& db, std::span<const std::string> categories,
                                std::span<const ZJ_Val> values)
{
    // Categories and values are replaced together, so the values do not end up beside categories
    // from another save.
    platform::Transaction tx(db);
    db.Execute("DELETE FROM ZJ_Leibie; DELETE FROM ZJ_Val;");
    auto insertCategory = db.Prepare("INSERT INTO ZJ_Leibie(strLeibie) VALUES(?)");
    for (const std::string& c : categories)
        insertCategory.BindAll(c).Run();
    auto insertValue = db.Prepare("INSERT INTO ZJ_Val(strLeibie, strName, strVal, strBeizhu, iShunxu) "
                                  "VALUES(?, ?, ?, ?, ?)");
    // The order number is the one the value carries, not its place in the span, and
    // Access_ReadZJVal sorts by it. The caller must have set it.
    for (const ZJ_Val& v : values)
        insertValue.BindAll(v.strLeibie, v.strName, v.strVal, v.strBeizhu, v.iShunxu).Run();
    tx.Commit();
}

// ---- pipes and blocks -----------------------------------------------------------------------

void ManageFile::Access_AddZhuguanOrZhiguan(platform::Database& db, int iNum, const std::string& drawName,
                                            int iFlag)
{
    // Marks an element of a drawing with a flag. A mark that the table's uniqueness rule rejects
    // as a repeat is ignored.
    db.Prepare("INSERT OR IGNORE INTO ZhuguanZhiguan(iNum, strDrawName, iFlag) VALUES(?, ?, ?)")
        .BindAll(iNum, drawName, iFlag)
        .Run();
}

// Removes the mark with this very flag; a mark of the same element with another flag stays.
void ManageFile::Access_DeleteZhuguanOrZhiguan(platform::Database& db, int iNum, const std::string& drawName,
                                               int iFlag)
{
    db.Prepare("DELETE FROM ZhuguanZhiguan WHERE iNum=? AND strDrawName=? AND iFlag=?")
        .BindAll(iNum, drawName, iFlag)
        .Run();
}

// Stores the name that belongs to a block. A block may have several pairs over time; which of them
// counts is settled by Access_ReadBolckName.
void ManageFile::Access_WriteBolckName(platform::Database& db, const std::string& blockName,
                                       const std::string& mingcheng)
{
    // Written again, a pair becomes the newest: the read takes the name given last.
    db.Prepare("INSERT OR REPLACE INTO BlockName(strBlockName, strMingcheng) VALUES(?, ?)")
        .BindAll(blockName, mingcheng)
        .Run();
}

// The pair with the highest iID wins, among those whose name is not empty. No pair at all gives an
// empty text.
std::string ManageFile::Access_ReadBolckName(platform::Database& db, const std::string& blockName)
{
    auto q = db.Prepare("SELECT strMingcheng FROM BlockName WHERE strBlockName=? AND strMingcheng<>'' "
                        "ORDER BY iID DESC LIMIT 1");
    q.BindAll(blockName);
    return q.Step() ? q.GetText(0) : std::string();
}

// ---- row loading, backups, review mode --------------------------------------------------------

int ManageFile::Access_CountRows(platform::Database& db)
{
    // Counts the records stored, while Access_ReadRowCount returns the number kept in the project
    // record; the two need not agree.
    return ScalarInt(db, "SELECT count(*) FROM Row");
}

// The largest id among the related rows, 0 when there are none. Together with Access_ReadMaxRowId
// it tells which ids are in use.
int ManageFile::Access_ReadMaxChildRowId(platform::Database& db)
{
    return ScalarInt(db, "SELECT max(iCount) FROM RowChild");
}

ProjectRecordCounts ManageFile::Access_CountRecords(platform::Database& db)
{
    // Three counts in one statement, so they belong to the same moment. Access_Backup takes them
    // from the project and from the copy and requires them to be equal.
    auto q = db.Prepare("SELECT (SELECT count(*) FROM Row), (SELECT count(*) FROM RowChild), "
                        "(SELECT count(*) FROM celiangbiao)");
    ProjectRecordCounts counts;
    if (q.Step()) {
        counts.rows = q.GetInt64(0);
        counts.children = q.GetInt64(1);
        counts.elements = q.GetInt64(2);
    }
    return counts;
}

namespace {

// Whether the file of `db` holds every committed change, so that a copy of
// its bytes taken under a read lock is the database: outside a transaction
// of the connection, and with a rollback journal (in WAL mode the latest
// changes may still be in the log beside it).
bool FileHoldsTheDatabase(platform::Database& db)
{
    // An empty name means a database in memory or a temporary one, with no file to copy.
    // Autocommit off means a transaction is open, whose changes may not be in the file yet, and
    // the BEGIN of the byte copy would fail inside it.
    const char* name = sqlite3_db_filename(db.Handle(), "main");
    if (!name || !*name || !sqlite3_get_autocommit(db.Handle()))
        return false;
    // Only WAL is ruled out here; the copy then goes through SQLite's backup interface instead.
    auto mode = db.Prepare("PRAGMA journal_mode");
    return mode.Step() && mode.GetText(0) != "wal";
}

// Copies the bytes of the database file of `db` to the new file `target`
// and starts writing them to disk (ForceToDisk waits for them, so the copy
// is checked meanwhile); the caller holds a read transaction, so no writer
// changes the file meanwhile. The bytes are read through the connection's
// own file handle: a second handle would not do, since closing it drops
// every lock the process holds on the file (POSIX record locks belong to the
// process and the file), the read locks of all its connections with them.
// Returns an empty text, or why the copy failed.
std::string CopyDatabaseBytes(platform::Database& db, const fs::path& target)
{
    sqlite3_file* file = nullptr;
    // Asks SQLite for the file object behind the connection. pMethods is null while that file is
    // not open, and calling through it would crash.
    if (sqlite3_file_control(db.Handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return "数据库文件无法读取";
    // The size is read under the caller's read lock, so it stays right until the last chunk has
    // been read.
    sqlite3_int64 size = 0;
    if (const int rc = file->pMethods->xFileSize(file, &size); rc != SQLITE_OK)
        return sqlite3_errstr(rc);
    // O_EXCL makes the call fail when the target exists by now, even if it appeared after the
    // check in Access_Backup; an existing file is not overwritten.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::generic_category().message(errno);
    // Closes the new file and passes the message on. The message is made from errno while the
    // argument is evaluated, before close can change errno.
    const auto failed = [fd](std::string why) {
        ::close(fd);
        return why;
    };
    // 1 MiB at a time, or less for a smaller file: a file of 2.5 MiB takes two full reads and one
    // of half a MiB. An empty file makes an empty buffer and no read.
    constexpr sqlite3_int64 kChunk = 1 << 20;
    std::vector<char> buffer(static_cast<std::size_t>(std::min(size, kChunk)));
    for (sqlite3_int64 offset = 0; offset < size;) {
        // Cut to what is left, as xRead reports an error when it is asked for bytes past the end
        // of the file.
        const int length = static_cast<int>(std::min(size - offset, kChunk));
        if (const int rc = file->pMethods->xRead(file, buffer.data(), length, offset); rc != SQLITE_OK)
            return failed(sqlite3_errstr(rc));
        // write may take fewer bytes than it is given, so the rest is offered again. A call
        // interrupted by a signal is repeated, and one that writes nothing counts as an
        // input/output error, which keeps the loop from running forever.
        for (int written = 0; written < length;) {
            const ssize_t n = ::write(fd, buffer.data() + written, static_cast<std::size_t>(length - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return failed(std::generic_category().message(n < 0 ? errno : EIO));
            written += static_cast<int>(n);
        }
        offset += length;
    }
    // Starts the disk on the whole file without waiting, so that much of it is written by the time
    // ForceToDisk asks.
    if (::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) != 0)
        return failed(std::generic_category().message(errno));
    // Some file systems report a failed write only on close, so its result counts as well.
    if (::close(fd) != 0)
        return std::generic_category().message(errno);
    return {};
}

// Waits until the file's bytes are on the disk; returns an empty text, or
// why they are not.
std::string ForceToDisk(const fs::path& file)
{
    // A new descriptor is enough: fsync works on the file, so it also covers what was written
    // through the descriptor that CopyDatabaseBytes has closed.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::generic_category().message(errno);
    const int synced = ::fsync(fd);
    // Saved at once, because the close that follows may set errno itself.
    const int err = errno;
    ::close(fd);
    return synced == 0 ? std::string() : std::generic_category().message(err);
}

}  // namespace

// Writes a copy of the project's database to `target`, which must not exist yet, and accepts it
// only when it opens, passes SQLite's check and has the same record counts. Any failure throws and
// removes the copy.
void ManageFile::Access_Backup(platform::Database& db, const fs::path& target)
{
    std::error_code ec;
    // Stands before the try on purpose: the handler at the end deletes `target`, and here that
    // would be somebody's earlier backup. A path whose existence cannot be determined is refused
    // too.
    if (fs::exists(target, ec) || ec)
        throw platform::DbError(SQLITE_CANTOPEN, "备份文件已存在：" + target.string());
    // Gives each failure one form of message with the target's path and leaves by throwing, so the
    // code after a call needs no else.
    const auto fail = [&](int code, const std::string& why) {
        throw platform::DbError(code, "备份失败（" + target.string() + "）：" + why);
    };
    try {
        ProjectRecordCounts expected;
        // Chooses the way of copying and is asked for again at the end, when only the byte copy
        // needs a sync of its own.
        const bool byteCopy = FileHoldsTheDatabase(db);
        if (byteCopy) {
            // The file's bytes under one read transaction, with the counts
            // the copy must show: the database as it was at one moment. A
            // byte copy is several times as fast as copying page by page.
            db.Execute("BEGIN");
            std::string why;
            try {
                // BEGIN alone takes no lock; this first read does, and the transaction holds it
                // until COMMIT. So the count must come before the bytes, and both see the same
                // state.
                expected = Access_CountRecords(db);
                why = CopyDatabaseBytes(db, target);
            } catch (...) {
                // The connection is the caller's and must not be left inside a transaction. An
                // error of the ROLLBACK is dropped so that the first one goes on.
                try {
                    db.Execute("ROLLBACK");
                } catch (const platform::DbError&) {
                    // The copy's own failure is the one to report.
                }
                throw;
            }
            // The read transaction ends before the result is looked at; throwing first would leave
            // it open on the caller's connection.
            db.Execute("COMMIT");
            if (!why.empty())
                fail(SQLITE_IOERR, why);
        } else {
            expected = Access_CountRecords(db);
            // SQLite's backup interface writes through a second connection, which creates the file
            // and closes at the end of this block, before the copy is checked.
            platform::Database copy = platform::Database::Open(target, platform::OpenMode::ReadWriteCreate);
            sqlite3_backup* backup = sqlite3_backup_init(copy.Handle(), "main", db.Handle(), "main");
            if (!backup)
                fail(sqlite3_errcode(copy.Handle()), sqlite3_errmsg(copy.Handle()));
            // One step copies every page under one read lock: the copy is
            // the database as it was at one moment.
            const int step = sqlite3_backup_step(backup, -1);
            // Called after a failed step as well, because it is what frees the backup object. The
            // step's code is reported first, as the more exact one.
            const int finish = sqlite3_backup_finish(backup);
            if (step != SQLITE_DONE)
                fail(step, sqlite3_errstr(step));
            if (finish != SQLITE_OK)
                fail(finish, sqlite3_errmsg(copy.Handle()));
        }
        // The copy is read back as a restore would read it.
        platform::Database check = platform::Database::Open(target, platform::OpenMode::ReadOnly);
        {
            // A block of its own, so the statement is finished before the counting. A sound
            // database answers with a single record saying ok; other answers describe what is
            // damaged.
            auto quick = check.Prepare("PRAGMA quick_check");
            if (!quick.Step() || quick.GetText(0) != "ok")
                fail(SQLITE_CORRUPT, "副本未通过完整性检查");
        }
        // quick_check looks at the structure; the counts show that the copy holds as many rows,
        // related rows and elements as the project did.
        if (Access_CountRecords(check) != expected)
            fail(SQLITE_CORRUPT, "副本的记录数与工程不符");
        // Waits for the disk in the byte copy alone, where the bytes were written past SQLite; in
        // the other case SQLite wrote the file itself.
        if (const std::string why = byteCopy ? ForceToDisk(target) : std::string(); !why.empty())
            fail(SQLITE_IOERR, why);
    } catch (...) {
        // The connections opened in the try are closed by now, as unwinding comes before the
        // handler. An error of the removal goes into `ec`, so the exception passed on is the
        // original one.
        fs::remove(target, ec);
        throw;
    }
}

// Turns review mode on and keeps, for every row, the present strGong and strXishu as the old
// values to compare with. Calling it again takes the then current values and replaces those kept
// before.
void ManageFile::Access_ShenjiOn(platform::Database& db)
{
    platform::Transaction tx(db);
    EnsureProjectRecord(db);
    db.Prepare("UPDATE Project SET iShenji=1").Run();
    db.Prepare("UPDATE Row SET strOldJisuanshi=strGong, strOldBeishu=strXishu").Run();
    db.Prepare("UPDATE RowChild SET strOldJisuanshi=strGong, strOldBeishu=strXishu").Run();
    tx.Commit();
}

// Turns review mode off and removes for good what was only marked with iDelFlag=1. The order
// matters: the statements that look up a marked row or element must run before that record itself
// is deleted.
void ManageFile::Access_ShenjiOff(platform::Database& db)
{
    platform::Transaction tx(db);
    EnsureProjectRecord(db);
    db.Prepare("UPDATE Project SET iShenji=0").Run();
    // Related rows go with their main row, as Access_DelRow takes them:
    // left behind they would be read as related rows of another row with
    // the same id.
    db.Prepare("DELETE FROM RowChild WHERE iDelFlag=1 OR EXISTS (SELECT 1 FROM Row r WHERE r.iDelFlag=1 "
               "AND r.iCount=RowChild.iRowNum AND r.strDrawName=RowChild.strDrawName)")
        .Run();
    // An element that is not marked but belongs to a marked row stays and is set to no row, as
    // Access_DelRow does. Marked elements are left out, since they are deleted below.
    db.Prepare("UPDATE celiangbiao SET iRowNum=-1 WHERE iDelFlag<>1 AND EXISTS (SELECT 1 FROM Row r WHERE "
               "r.iDelFlag=1 AND r.iCount=celiangbiao.iRowNum AND r.strDrawName=celiangbiao.strDrawName)")
        .Run();
    // Only now, as both statements above find their records through the marked rows.
    db.Prepare("DELETE FROM Row WHERE iDelFlag=1").Run();
    // The outline points go before their elements for the same reason: once the element is gone,
    // nothing tells that its points are to go.
    db.Prepare("DELETE FROM Mianji WHERE EXISTS (SELECT 1 FROM celiangbiao c WHERE c.iDelFlag=1 "
               "AND c.iNum=Mianji.iNum AND c.strDrawName=Mianji.strDrawName)")
        .Run();
    db.Prepare("DELETE FROM celiangbiao WHERE iDelFlag=1").Run();
    tx.Commit();
}

// The text kept by Access_UpdataSHMima, or an empty one when there is no project record.
std::string ManageFile::Access_ReadSHMima(platform::Database& db)
{
    auto q = db.Prepare("SELECT strSHMima FROM Project ORDER BY iID DESC LIMIT 1");
    return q.Step() ? q.GetText(0) : std::string();
}

// The text written last, or an empty one when none was written. `markDb` need not be a project:
// table Biaozhi is all that is read.
std::string ManageFile::Access_ReadBiaozhi(platform::Database& markDb)
{
    auto q = markDb.Prepare("SELECT strFlag FROM Biaozhi ORDER BY iID DESC LIMIT 1");
    return q.Step() ? q.GetText(0) : std::string();
}

// Adds a record and leaves the older ones; the reading takes the highest iID. `schema` lets the
// mark go into an attached database in the same transaction as other changes.
void ManageFile::Access_WriteBiaozhi(platform::Database& markDb, const std::string& strFlag, std::string_view schema)
{
    markDb.Prepare("INSERT INTO " + CheckedSchema(schema) + ".Biaozhi(strFlag) VALUES(?)").BindAll(strFlag).Run();
}

// ---- deleted, restored and pasted drawings ------------------------------------------------

std::vector<std::unique_ptr<RowData>> ManageFile::Access_ReadRowsOfDraw(platform::Database& db,
                                                                        const std::string& drawName)
{
    // The rows of one drawing with their related rows and element numbers, built as in
    // Access_ReadRows. Within a drawing the id is enough to find a row, so no names are compared.
    std::vector<std::unique_ptr<RowData>> rows;
    std::unordered_map<int, RowData*> byId;
    {
        auto q = db.Prepare("SELECT " + RowSelectList() + " FROM Row WHERE strDrawName=? ORDER BY iShunxu, iID");
        q.BindAll(drawName);
        while (q.Step()) {
            auto row = ReadRowColumns(q);
            // When an id occurs twice, the first row keeps it here and gets the related rows and
            // elements; the second is still returned, without them.
            byId.emplace(row->iCount, row.get());
            rows.push_back(std::move(row));
        }
    }
    {
        auto q = db.Prepare("SELECT " + RowSelectList() + ", iRowNum FROM RowChild WHERE strDrawName=? ORDER BY iID");
        q.BindAll(drawName);
        while (q.Step()) {
            auto child = ReadRowColumns(q);
            // A related row whose main row is not among this drawing's rows is left out; there is
            // no search in other drawings.
            if (auto it = byId.find(q.GetInt(kChildParentColumn)); it != byId.end())
                it->second->AddChild(std::move(child));
        }
    }
    {
        // Elements in the order they were stored, which becomes the order of each row's listCL.
        auto q = db.Prepare("SELECT iRowNum, iNum FROM celiangbiao WHERE strDrawName=? AND iRowNum <> -1 "
                            "ORDER BY iID");
        q.BindAll(drawName);
        while (q.Step())
            if (auto it = byId.find(q.GetInt(0)); it != byId.end())
                it->second->listCL.push_back(q.GetInt(1));
    }
    return rows;
}

// The stored fields of one drawing without its model, or null when the name is unknown.
std::unique_ptr<Drawing> ManageFile::Access_ReadDraw(platform::Database& db, const std::string& drawName)
{
    auto q = db.Prepare("SELECT * FROM Drawing WHERE strName=?");
    q.BindAll(drawName);
    if (!q.Step())
        return nullptr;
    return ReadDrawingRow(q);
}

// 1 when a drawing uses the text as its name or as its file name. NextDrawingFile asks this so
// that a new file name clashes with neither.
int ManageFile::Access_FindDrawNameOrFile(platform::Database& db, const std::string& text)
{
    auto q = db.Prepare("SELECT 1 FROM Drawing WHERE strName=? OR strFileName=? LIMIT 1");
    q.BindAll(text, text);
    return q.Step() ? 1 : 0;
}

// The names alone, in the same order as Access_ReadDraws, in the form Access_UpdataDrawOrder
// takes.
std::vector<std::string> ManageFile::Access_ReadDrawNames(platform::Database& db)
{
    std::vector<std::string> names;
    auto q = db.Prepare("SELECT strName FROM Drawing ORDER BY iShunxu, iID");
    while (q.Step())
        names.push_back(q.GetText(0));
    return names;
}

// The marks of one drawing as pairs of element number and flag, in the order they were made, ready
// to be written again with Access_AddZhuguanOrZhiguan.
std::vector<std::pair<int, int>> ManageFile::Access_ReadZhuguanZhiguan(platform::Database& db,
                                                                       const std::string& drawName)
{
    std::vector<std::pair<int, int>> marks;
    auto q = db.Prepare("SELECT iNum, iFlag FROM ZhuguanZhiguan WHERE strDrawName=? ORDER BY iID");
    q.BindAll(drawName);
    while (q.Step())
        marks.emplace_back(q.GetInt(0), q.GetInt(1));
    return marks;
}

std::vector<std::array<std::string, 5>> ProjectReads::Access_ReadQingdanDingeAdded(platform::Database& db)
{
    // Each item holds its five texts in the order of the SELECT list.
    // Access_ReplaceQingdanDingeAdded hands them back by the same positions, so the order here and
    // the argument order there belong together.
    std::vector<std::array<std::string, 5>> items;
    auto q = db.Prepare("SELECT strName, strGuige, strQingdan, strDinge, strDanwei FROM QingdandingeAdded "
                        "ORDER BY iID");
    while (q.Step()) {
        std::array<std::string, 5>& item = items.emplace_back();
        for (int i = 0; i < 5; ++i)
            item[static_cast<size_t>(i)] = q.GetText(i);
    }
    return items;
}

std::vector<std::array<std::string, 8>> ProjectReads::Access_ReadXiangguanxiangAdded(platform::Database& db)
{
    // The eight texts of an item stand in the order of kXgxColumns, the order
    // Access_ReplaceXiangguanxiangAdded counts on.
    std::vector<std::array<std::string, 8>> items;
    auto q = db.Prepare(std::string("SELECT ") + kXgxColumns + " FROM XiangguanxiangAdded ORDER BY iID");
    while (q.Step()) {
        std::array<std::string, 8>& item = items.emplace_back();
        for (int i = 0; i < 8; ++i)
            item[static_cast<size_t>(i)] = q.GetText(i);
    }
    return items;
}

void ManageFile::Access_ReplaceQingdanDingeAdded(platform::Database& db,
                                                 const std::vector<std::array<std::string, 5>>& rows)
{
    // Deletes and writes the whole list in one transaction. Items that repeat under the table's
    // uniqueness rule are stored once, since the write ignores them.
    platform::Transaction tx(db);
    db.Execute("DELETE FROM QingdandingeAdded");
    for (const auto& r : rows)
        Access_WriteQingdanDingeAdded(db, r[0], r[1], r[2], r[3], r[4]);
    tx.Commit();
}

void ManageFile::Access_ReplaceXiangguanxiangAdded(platform::Database& db,
                                                   const std::vector<std::array<std::string, 8>>& rows)
{
    // As for the five-text items: the old list is gone only if the whole new one is in.
    platform::Transaction tx(db);
    db.Execute("DELETE FROM XiangguanxiangAdded");
    for (const auto& r : rows)
        Access_WriteXiangguanxiangAdded(db, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
    tx.Commit();
}

// ---- drawing entity files ------------------------------------------------------

std::string DrawingPictureName(const std::string& entityFile)
{
    // The one place that makes the picture's name from the entity file's: YZN3 gives YZN3.jpg.
    // Reading a drawing and choosing a free name both depend on it.
    return entityFile + ".jpg";
}

// Finds a file name for a new drawing and returns it with the number to go on from. Nothing is
// created or reserved, so a caller that needs several names passes the returned number as the next
// `from`.
FreeDrawingFile NextDrawingFile(Project& project, int from)
{
    ManageFile store;
    const std::filesystem::path folder = platform::Utf8Path(project.strFolder);
    const auto nameOf = [](int n) { return "YZN" + std::to_string(n); };
    // A number is free when no entity file, no picture, no drawing in memory and no stored drawing
    // uses its name. If YZN0 exists as a file and YZN1.jpg as a picture, a search from 0 gives
    // YZN2 and 3. A negative start counts as 0.
    const int n = *platform::FirstFreeNumber(std::max(from, 0), [&](int number) {
        const std::string name = nameOf(number);
        return platform::PathExists(platform::PathInside(folder, name)) ||
               platform::PathExists(platform::PathInside(folder, DrawingPictureName(name))) ||
               std::any_of(project.listDrawing.begin(), project.listDrawing.end(),
                           [&](const auto& drawing) { return drawing->strFileName == name; }) ||
               store.Access_FindDrawNameOrFile(project.Db(), name);
    });
    return {nameOf(n), n + 1};
}

void ManageFile::WriteDrawingFile(const std::filesystem::path& file, const DissectCadFile& dissect)
{
    ordaline::WriteDrawingFile(file, dissect);
}

void ManageFile::ReadDrawing(std::span<const std::uint8_t> bytes, Drawing& drawing,
                             const std::string& pictureFileName, const ordaline::PassedBytes& passed)
{
    // Parsed into a new model that replaces drawing.pCadManage at the end, so bytes that cannot be
    // parsed leave the drawing as it was.
    auto manage = std::make_unique<CCadManage>(m_strAppFolder);
    ordaline::ParseDrawing(bytes, manage->Dissect(), passed);
    // Points every picture entity at the name the picture has in this project, whatever name the
    // entity data carried. A picture meta without an entity is passed over, as there is nothing to
    // set.
    for (auto& meta : manage->Dissect().m_arrEntities)
        if (meta.iKind == CAD_KIND_PICTURE && meta.pEntity)
            static_cast<CAD_PICTURE&>(*meta.pEntity).strFileName = pictureFileName;
    drawing.pCadManage = std::move(manage);
}

namespace {

// In one sized read: the file is as big as the drawing.
std::unique_ptr<ordaline::EntityFileBytes> ReadEntityFile(const fs::path& file)
{
    // Turns a file system error into a CadReadError with a message for the user, telling a file
    // that is missing from one that exists but cannot be read.
    try {
        return std::make_unique<ordaline::EntityFileBytes>(file);
    } catch (const fs::filesystem_error&) {
        if (!platform::PathExists(file))
            throw CadReadError("图纸文件不存在：" + platform::PathUtf8(file));
        throw CadReadError("无法读取图纸文件：" + platform::PathUtf8(file));
    }
}

}  // namespace

// Reads the base drawing from its entity file into a new model, without the project's elements;
// ReadModel adds those.
std::unique_ptr<CCadManage> ManageFile::ReadBase(const fs::path& projectFolder, const std::string& fileName) const
{
    // A drawing without an entity file (none was ever written for it) shows
    // no base drawing, only its elements.
    if (fileName.empty())
        return std::make_unique<CCadManage>(m_strAppFolder);
    fs::path entityFile, pictureFile;
    // PathInside refuses a name that does not stay within the project folder; the error is passed
    // on as a CadReadError, the kind that ReadEntityFile throws as well.
    try {
        entityFile = platform::PathInside(projectFolder, fileName);
        pictureFile = platform::PathInside(projectFolder, DrawingPictureName(fileName));
    } catch (const std::invalid_argument&) {
        throw CadReadError("图纸文件名无效：" + fileName);
    }
    // ReadDrawing puts its result into a Drawing, so an empty one serves as the holder and the
    // finished model is taken out of it at the end.
    Drawing scratch;
    {
        // The block ends the life of the file's bytes before the rest is done. While parsing, the
        // callback already releases the part that has been read, so the bytes and the model need
        // not both be in memory whole.
        const std::unique_ptr<ordaline::EntityFileBytes> bytes = ReadEntityFile(entityFile);
        platform::PhaseMark("entity file in memory");
        ManageFile(m_strAppFolder).ReadDrawing(bytes->Bytes(), scratch, DrawingPictureName(fileName),
                                               [&](std::size_t passed) { bytes->Release(passed); });
    }
    DissectCadFile& dissect = scratch.pCadManage->Dissect();
    const bool picture = std::any_of(dissect.m_arrEntities.begin(), dissect.m_arrEntities.end(), [](const CAD_META& meta) {
        return meta.iKind == CAD_KIND_PICTURE && meta.pEntity;
    });
    // The path is noted when the drawing really contains a picture entity. The picture file itself
    // is not opened here, so a missing one does not fail the reading.
    if (picture)
        dissect.m_strPicture = platform::PathUtf8(pictureFile);
    // The move is needed: pCadManage is a member of a local, not a local itself, so a plain return
    // would try to copy the unique_ptr.
    return std::move(scratch.pCadManage);
}

// Replaces the drawing's model once the new one is complete; if ReadModel throws, the old model
// stays.
void ManageFile::LoadDrawing(platform::Database& db, const fs::path& projectFolder, Drawing& drawing)
{
    drawing.pCadManage = ReadModel(db, projectFolder, drawing);
}

std::unique_ptr<CCadManage> ManageFile::ReadModel(platform::Database& db, const fs::path& projectFolder,
                                                  const Drawing& drawing)
{
    // Everything is built beside the drawing and handed over at the end, so
    // a failure anywhere leaves the drawing as it was.
    std::unique_ptr<CCadManage> base = ReadBase(projectFolder, drawing.strFileName);
    platform::PhaseMark("base read");
    DissectCadFile& dissect = base->Dissect();
    // Starts from the stored counter and rises past the largest number found: a counter of 5 with
    // elements up to 9 gives 10. A counter that lags behind the elements thus does not lead to a
    // number being given twice.
    int next = drawing.iCLJNum;
    for (auto& element : Access_ReadCL(db, drawing.strName)) {
        // The model takes ownership of the element; the raw pointer that comes back is for the map
        // by number and the comparison below.
        CCeliangLine* line = dissect.AdoptCeliang(std::move(element));
        dissect.m_mapCeliang.emplace(line->iNum, line);
        // At the largest int the number is kept as it is, since adding 1 would overflow, which is
        // undefined for signed integers.
        if (line->iNum >= next)
            next = line->iNum < std::numeric_limits<int>::max() ? line->iNum + 1 : line->iNum;
    }
    dissect.m_iCeliangNum = next;
    platform::PhaseMark("elements read");
    return base;
}

// ---- the settings database's one-row tables ------------------------------------

void ManageFile::Access_Updata_Set_Beishu(platform::Database& db, int iBeishu)
{
    // The Access_Updata_Set_ methods that follow work alike: the column names and the values after
    // them are matched by position, so a new column needs its value at the same place.
    platform::RewriteOnlyRow(db, "Set_Beishu", {"iBeishu"}, iBeishu);
}

// The three tolerances go in one call, so saving one of them means passing the present values of
// the other two.
void ManageFile::Access_Updata_Set_Jingdu(platform::Database& db, double fDianDian, double fChongfu,
                                          double fDuanxianDu)
{
    platform::RewriteOnlyRow(db, "Set_Jingdu", {"fDianDian", "fChongfu", "fDuanxianDu"}, fDianDian, fChongfu,
                             fDuanxianDu);
}

// Three switches of one table, written together; the values stand in the order of the names.
void ManageFile::Access_Updata_Set_Tongbu(platform::Database& db, int iSelectXian, int iSelectLiguan,
                                          int iXiugaiXian)
{
    platform::RewriteOnlyRow(db, "Set_Tongbu", {"iSelectXian", "iSelectLiguan", "iXiugaiXian"}, iSelectXian,
                             iSelectLiguan, iXiugaiXian);
}

void ManageFile::Access_Updata_Set_Xiala(platform::Database& db, int iZhuAdded, int iZhuMoban, int iXiangAdded,
                                         int iXiangMoban)
{
    platform::RewriteOnlyRow(db, "Set_Xiala", {"iZhuAdded", "iZhuMoban", "iXiangAdded", "iXiangMoban"}, iZhuAdded,
                             iZhuMoban, iXiangAdded, iXiangMoban);
}

// The array has no names of its own: v[0] is iTezheng, v[1] iMingcheng and so on to v[8], iHoudu.
// Whoever fills it must keep to this order.
void ManageFile::Access_Updata_Set_Xiangguanxiang(platform::Database& db, const std::array<int, 9>& v)
{
    platform::RewriteOnlyRow(db, "Set_Xiangguanxiang",
                             {"iTezheng", "iMingcheng", "iGuige", "iQingdan", "iDinge", "iDanwei", "iGuize",
                              "iBeishu", "iHoudu"},
                             v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

// Sixteen values by position. The first eight have the same names as in Set_Xiangguanxiang, then
// the order differs; v[14] is iD and v[15] iShijian.
void ManageFile::Access_Updata_Set_Zhuxiang(platform::Database& db, const std::array<int, 16>& v)
{
    platform::RewriteOnlyRow(db, "Set_Zhuxiang",
                             {"iTezheng", "iMingcheng", "iGuige", "iQingdan", "iDinge", "iDanwei", "iGuize",
                              "iBeishu", "iXiaoshu", "iYongtu", "iFenbu", "iBuwei", "iXitong", "iZhilu", "iD",
                              "iShijian"},
                             v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13],
                             v[14], v[15]);
}

// The first fourteen positions have the same names as in Access_Updata_Set_Zhuxiang; v[14] and
// v[15] are iXiang and iJisuanshi here, so an array made for one table does not fit the other.
void ManageFile::Access_Updata_Set_Tiqu(platform::Database& db, const std::array<int, 16>& v)
{
    platform::RewriteOnlyRow(db, "Set_Tiqu",
                             {"iTezheng", "iMingcheng", "iGuige", "iQingdan", "iDinge", "iDanwei", "iGuize",
                              "iBeishu", "iXiaoshu", "iYongtu", "iFenbu", "iBuwei", "iXitong", "iZhilu", "iXiang",
                              "iJisuanshi"},
                             v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13],
                             v[14], v[15]);
}

// Eight integers in a row that the compiler cannot tell apart: first the two switches, then one
// color as red, green, blue, then the second in the same order.
void ManageFile::Access_Updata_Set_DituCeliang(platform::Database& db, int iDituColor, int iLock, int red, int green,
                                               int blue, int redCL, int greenCL, int blueCL)
{
    platform::RewriteOnlyRow(db, "Set_DituCeliang",
                             {"iDituColor", "iLock", "red", "green", "blue", "redCL", "greenCL", "blueCL"},
                             iDituColor, iLock, red, green, blue, redCL, greenCL, blueCL);
}

// Mixes numbers and texts; the values follow the names one to one, which the compiler checks
// neither in count against the table nor in meaning.
void ManageFile::Access_Updata_Set_Buxian(platform::Database& db, double fShebei, double fDuanxian, int iPeixian,
                                          const std::string& strLiguanPlt, const std::string& strLiguanPdx,
                                          int iYuan, int iKuai, int iDuoduanxian, int iJiaodian)
{
    platform::RewriteOnlyRow(db, "Set_Buxian",
                             {"fShebei", "fDuanxian", "iPeixian", "strLiguanPlt", "strLiguanPdx", "iYuan", "iKuai",
                              "iDuoduanxian", "iJiaodian"},
                             fShebei, fDuanxian, iPeixian, strLiguanPlt, strLiguanPdx, iYuan, iKuai, iDuoduanxian,
                             iJiaodian);
}

// ---- quantity table window: confirmed quantities -----------------------------------------

namespace {

// The key with the group texts its mode does not use left out, so that a
// caller holding a whole row's texts and one holding only the mode's meet
// the same record.
QuerenliangKey NormalQuerenliangKey(const QuerenliangKey& key)
{
    // Modes run from 1 to 6. Another number throws, so no record is stored under a mode that could
    // not be asked for again.
    if (key.iMode < 1 || key.iMode > 6)
        throw std::invalid_argument("summary mode out of range: " + std::to_string(key.iMode));
    QuerenliangKey normal = key;
    // Which group texts count: strFenbu in modes 4, 5 and 6, strBuwei in 2 and 5, strXitong in 3
    // and 6, none in mode 1. In mode 5 a key with all three texts therefore loses strXitong alone.
    const bool floor = key.iMode == 4 || key.iMode == 5 || key.iMode == 6;
    const bool room = key.iMode == 2 || key.iMode == 5;
    const bool system = key.iMode == 3 || key.iMode == 6;
    if (!floor)
        normal.strFenbu.clear();
    if (!room)
        normal.strBuwei.clear();
    if (!system)
        normal.strXitong.clear();
    return normal;
}

}  // namespace

// The confirmed quantity stored for the key, or an empty text when there is none. The key is
// normalized first, as in the write and the delete, since otherwise a text the mode does not use
// would keep the record from being found.
std::string ManageFile::Access_Get_Querenliang(platform::Database& db, const QuerenliangKey& key)
{
    const QuerenliangKey k = NormalQuerenliangKey(key);
    auto q = db.Prepare("SELECT strVal FROM Querenliang WHERE iMode=? AND strFenbu=? AND strBuwei=? AND strXitong=? "
                        "AND strMing=? AND strGuige=? AND strKey=?");
    q.BindAll(k.iMode, k.strFenbu, k.strBuwei, k.strXitong, k.strMing, k.strGuige, k.strKey);
    return q.Step() ? q.GetText("strVal") : std::string();
}

// Removes the confirmed quantity of the key; a key without one is no error.
void ManageFile::Access_Del_Querenliang(platform::Database& db, const QuerenliangKey& key)
{
    const QuerenliangKey k = NormalQuerenliangKey(key);
    db.Prepare("DELETE FROM Querenliang WHERE iMode=? AND strFenbu=? AND strBuwei=? AND strXitong=? "
               "AND strMing=? AND strGuige=? AND strKey=?")
        .BindAll(k.iMode, k.strFenbu, k.strBuwei, k.strXitong, k.strMing, k.strGuige, k.strKey)
        .Run();
}

// Inserts the value or, when the key has a record, replaces its text. ON CONFLICT needs a
// uniqueness rule over exactly these seven columns, and the normalized key is what makes two saves
// of the same group meet in one record.
void ManageFile::Access_Add_Querenliang(platform::Database& db, const QuerenliangKey& key, const std::string& value)
{
    const QuerenliangKey k = NormalQuerenliangKey(key);
    db.Prepare("INSERT INTO Querenliang(iMode, strFenbu, strBuwei, strXitong, strMing, strGuige, strKey, strVal) "
               "VALUES(?, ?, ?, ?, ?, ?, ?, ?) "
               "ON CONFLICT(iMode, strFenbu, strBuwei, strXitong, strMing, strGuige, strKey) "
               "DO UPDATE SET strVal=excluded.strVal")
        .BindAll(k.iMode, k.strFenbu, k.strBuwei, k.strXitong, k.strMing, k.strGuige, k.strKey, value)
        .Run();
}

std::vector<std::pair<QuerenliangKey, std::string>> ManageFile::Access_ReadQuerenliang(platform::Database& db,
                                                                                       int mode)
{
    // Made for the range check alone: the call below throws for a mode outside 1 to 6, and its
    // result is not needed. Without it a wrong mode would look like an empty list.
    QuerenliangKey modeOnly;
    modeOnly.iMode = mode;
    NormalQuerenliangKey(modeOnly);
    auto q = db.Prepare("SELECT strFenbu, strBuwei, strXitong, strMing, strGuige, strKey, strVal FROM Querenliang "
                        "WHERE iMode=?");
    q.BindAll(mode);
    std::vector<std::pair<QuerenliangKey, std::string>> records;
    while (q.Step()) {
        QuerenliangKey key;
        // Not selected, as the WHERE fixes it; set here so that the key can be passed straight to
        // the other methods.
        key.iMode = mode;
        key.strFenbu = q.GetText("strFenbu");
        key.strBuwei = q.GetText("strBuwei");
        key.strXitong = q.GetText("strXitong");
        key.strMing = q.GetText("strMing");
        key.strGuige = q.GetText("strGuige");
        key.strKey = q.GetText("strKey");
        records.emplace_back(std::move(key), q.GetText("strVal"));
    }
    return records;
}

// ---- quantity table window: saved row orders ----------------------------------------------

namespace {

// The saved-order tables and their columns, in the order the records name
// them; every SQL text below is built from these fixed names only.
struct PaixuTable {
    // One saved-order table. `members` and `columns` run parallel: entry i names a field of
    // PaixuRecord and the column that holds it.
    std::string name;
    std::vector<std::string PaixuRecord::*> members;
    std::vector<const char*> columns;
};

// Finds the table for a kind and a mode. All twelve are described once, on the first call, and the
// reference returned stays valid until the program ends.
const PaixuTable& PaixuTableOf(PaixuKind kind, int mode)
{
    static const std::array<PaixuTable, 12> tables = [] {
        using R = PaixuRecord;
        // The group columns that one mode puts before the columns common to all tables.
        struct Group {
            const char* word;
            std::vector<std::pair<std::string R::*, const char*>> columns;
        };
        // In the order of the modes 1 to 6, with the same group texts per mode as in
        // NormalQuerenliangKey: mode 5, for instance, has strFenbu and strBuwei. The index
        // computed below counts on this order.
        const std::array<Group, 6> groups{{
            {"Ming", {}},
            {"Buwei", {{&R::strBuwei, "strBuwei"}}},
            {"Xitong", {{&R::strXitong, "strXitong"}}},
            {"Fenbu", {{&R::strFenbu, "strFenbu"}}},
            {"FenbuBuwei", {{&R::strFenbu, "strFenbu"}, {&R::strBuwei, "strBuwei"}}},
            {"FenbuXitong", {{&R::strFenbu, "strFenbu"}, {&R::strXitong, "strXitong"}}},
        }};
        std::array<PaixuTable, 12> made;
        // First the six plain tables, then the six with Qingdan in their name, so the bill tables
        // begin at index 6.
        for (int bill = 0; bill < 2; ++bill) {
            for (size_t m = 0; m < groups.size(); ++m) {
                PaixuTable& table = made[static_cast<size_t>(bill) * 6 + m];
                table.name = std::string(bill ? "Qingdan_Paixu_" : "Paixu_") + groups[m].word;
                // A copy, because the common columns are appended to it and the group is used
                // again in the second round.
                auto columns = groups[m].columns;
                columns.insert(columns.end(), {{&R::strDinge, "strDinge"}, {&R::strMing, "strMing"}, {&R::strGuige, "strGuige"}});
                // The bill tables tell rows apart by two more texts. Paixu_Buwei has strBuwei,
                // strDinge, strMing, strGuige; Qingdan_Paixu_Buwei has the same and then
                // strQingdan and strTezheng.
                if (bill)
                    columns.insert(columns.end(), {{&R::strQingdan, "strQingdan"}, {&R::strTezheng, "strTezheng"}});
                for (const auto& [member, column] : columns) {
                    table.members.push_back(member);
                    table.columns.push_back(column);
                }
            }
        }
        return made;
    }();
    // Checked before the subtraction below, where a mode of 0 would become a huge unsigned index.
    if (mode < 1 || mode > 6)
        throw std::invalid_argument("summary mode out of range: " + std::to_string(mode));
    // The bill kind with mode 5 gives 6 + 4 = 10, the entry made for Qingdan_Paixu_FenbuBuwei.
    return tables[(kind == PaixuKind::Bill ? 6 : 0) + static_cast<size_t>(mode - 1)];
}

// "a, b, c" or "a=? AND b=?" style lists of the table's columns.
std::string JoinColumns(const PaixuTable& table, const char* suffix, const char* separator)
{
    // For Paixu_Ming the suffix "=?" with the separator " AND " gives "strDinge=? AND strMing=?
    // AND strGuige=?". The separator goes before every column but the first.
    std::string text;
    for (const char* column : table.columns) {
        if (!text.empty())
            text += separator;
        text += column;
        text += suffix;
    }
    return text;
}

// Binds the record's texts from parameter `first` on; a statement that ran
// before is reset first when `first` is 1.
void BindPaixu(platform::Statement& s, int first, const PaixuTable& table, const PaixuRecord& record)
{
    // Starting at 1 means a new run of the statement. From a later parameter the record is the
    // second half of one run, as in Access_RenamePaixu, and a reset has already been done.
    if (first == 1)
        s.Reset();
    int index = first;
    // `record.*member` reads the field the table names, so the values follow the same order as the
    // columns in the SQL.
    for (auto member : table.members)
        s.Bind(index++, record.*member);
}

}  // namespace

// The saved rows in their order, which is that of iID. Fields of the record that this table has no
// column for stay empty.
std::vector<PaixuRecord> ManageFile::Access_ReadPaixu(platform::Database& db, PaixuKind kind, int mode)
{
    const PaixuTable& table = PaixuTableOf(kind, mode);
    auto q = db.Prepare("SELECT " + JoinColumns(table, "", ", ") + " FROM " + table.name + " ORDER BY iID");
    std::vector<PaixuRecord> records;
    while (q.Step()) {
        PaixuRecord& record = records.emplace_back();
        for (size_t i = 0; i < table.members.size(); ++i)
            record.*table.members[i] = q.GetText(table.columns[i]);
    }
    return records;
}

// Replaces the saved order of one kind and mode by `records`. No order number is stored: the
// sequence of insertion, read back by iID, is the order.
void ManageFile::Access_WritePaixu(platform::Database& db, PaixuKind kind, int mode,
                                   std::span<const PaixuRecord> records)
{
    const PaixuTable& table = PaixuTableOf(kind, mode);
    // One mark per column, as the number differs from table to table: three for Paixu_Ming, seven
    // for Qingdan_Paixu_FenbuBuwei.
    std::string params;
    for (size_t i = 0; i < table.columns.size(); ++i)
        params += i ? ", ?" : "?";
    platform::Transaction tx(db);
    db.Execute("DELETE FROM " + table.name);
    auto insert = db.Prepare("INSERT INTO " + table.name + "(" + JoinColumns(table, "", ", ") + ") VALUES(" +
                             params + ")");
    for (const PaixuRecord& record : records) {
        BindPaixu(insert, 1, table, record);
        insert.Run();
    }
    tx.Commit();
}

// Forgets the saved order of this kind and mode; the other eleven tables keep theirs.
void ManageFile::Access_DelPaixu(platform::Database& db, PaixuKind kind, int mode)
{
    db.Execute("DELETE FROM " + PaixuTableOf(kind, mode).name);
}

// Changes the texts of the saved rows equal to `from` into those of `to`, so that a renamed row
// keeps its place in the order. Returns how many changed; 0 means that there was no such row.
int ManageFile::Access_RenamePaixu(platform::Database& db, PaixuKind kind, int mode, const PaixuRecord& from,
                                   const PaixuRecord& to)
{
    const PaixuTable& table = PaixuTableOf(kind, mode);
    auto update = db.Prepare("UPDATE " + table.name + " SET " + JoinColumns(table, "=?", ", ") + " WHERE " +
                             JoinColumns(table, "=?", " AND "));
    // The column list stands twice in the statement. With the three columns of Paixu_Ming, `to`
    // fills parameters 1 to 3 of the SET and `from` 4 to 6 of the WHERE.
    BindPaixu(update, 1, table, to);
    BindPaixu(update, static_cast<int>(table.members.size()) + 1, table, from);
    update.Run();
    return db.Changes();
}

// ---- reconciliation ------------------------------------------------------------------

namespace {

// Sixteen columns in the order ReconcileInsertRow binds them. The reading uses the same list but
// takes the values by name.
constexpr const char* kReconcileRowColumns =
    "strFenbu, strBuwei, strXitong, strMingcheng, strGuige, strDanwei, strGongchengliang, fGong, iNum, iFlag, "
    "strGLFenbu, strGLBuwei, strGLXitong, strGLMingcheng, strGLGuige, strGLDanwei";

// The group table of a kind word with its key and own-value columns; null
// for another word.
struct ReconcileGroupTable {
    // Everything here goes into SQL text apart from `word`, which is compared with the kind a
    // caller passes.
    const char* word;
    const char* table;
    const char* key;
    const char* own;
};
// The words are matched exactly, so they must stay the same as the texts callers pass as the kind.
constexpr ReconcileGroupTable kReconcileGroupTables[] = {
    {"楼层", "DL_Buwei", "strBuwei", "strBuweiS"},
    {"系统", "DL_Xitong", "strXitong", "strXitongS"},
    {"房号", "DL_Fenbu", "strFenbu", "strFenbuS"},
};

// Null means a word without a group table; callers must test for it before they build any SQL.
const ReconcileGroupTable* ReconcileGroupTableOf(const std::string& word)
{
    for (const ReconcileGroupTable& table : kReconcileGroupTables)
        if (word == table.word)
            return &table;
    return nullptr;
}

// Prepared once by the caller and then run for each row through ReconcileInsertRow.
platform::Statement ReconcileRowInsert(platform::Database& db)
{
    return db.Prepare(std::string("INSERT INTO DL_Row (") + kReconcileRowColumns +
                      ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
}

// Binds and runs one row. The values follow kReconcileRowColumns, with the quantity both as text
// and as number.
void ReconcileInsertRow(platform::Statement& insert, const ReconcileRowRecord& r)
{
    insert.BindAll(r.strFenbu, r.strBuwei, r.strXitong, r.strMingcheng, r.strGuige, r.strDanwei, r.strGongchengliang,
                   r.fGong, r.iNum, r.iFlag, r.strGLFenbu, r.strGLBuwei, r.strGLXitong, r.strGLMingcheng,
                   r.strGLGuige, r.strGLDanwei)
        .Run();
}

// Leaves DL_Flag with one record. Deleting and inserting are two statements, so the callers put a
// transaction around them.
void ReconcileWriteFlags(platform::Database& db, int iDuiliang, int iDuiliangHz)
{
    db.Execute("DELETE FROM DL_Flag");
    db.Prepare("INSERT INTO DL_Flag (iDuiliang, iDuiliangHz) VALUES (?, ?)").BindAll(iDuiliang, iDuiliangHz).Run();
}

// Reads a group table as pairs of submitted value and own value, in the order they were saved.
std::vector<std::pair<std::string, std::string>> ReconcileReadPairs(platform::Database& db, const char* table,
                                                                    const char* key, const char* own)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    auto query = db.Prepare(std::string("SELECT ") + key + ", " + own + " FROM " + table + " ORDER BY iID");
    while (query.Step())
        pairs.emplace_back(query.GetText(key), query.GetText(own));
    return pairs;
}

}  // namespace

ReconcileState ManageFile::Access_ReadReconcileState(platform::Database& db)
{
    // Collects the whole reconciliation: the two modes, the group and name correspondences and the
    // rows. The statements run one after another without a transaction of their own.
    ReconcileState state;
    auto flags = db.Prepare("SELECT iDuiliang, iDuiliangHz FROM DL_Flag ORDER BY iID");
    // Runs through all flag records and so keeps the last one; with none the state's defaults
    // stay.
    while (flags.Step()) {
        state.iDuiliang = flags.GetInt("iDuiliang");
        state.iDuiliangHz = flags.GetInt("iDuiliangHz");
    }
    state.buwei = ReconcileReadPairs(db, "DL_Buwei", "strBuwei", "strBuweiS");
    state.xitong = ReconcileReadPairs(db, "DL_Xitong", "strXitong", "strXitongS");
    state.fenbu = ReconcileReadPairs(db, "DL_Fenbu", "strFenbu", "strFenbuS");
    auto names = db.Prepare("SELECT strKey, strMing, strGui, strMingS, strGuiS FROM DL_MingGui ORDER BY iID");
    while (names.Step())
        state.mingGui.emplace_back(names.GetText("strKey"),
                                   BIDUI_MING_GUI{names.GetText("strMing"), names.GetText("strGui"),
                                                  names.GetText("strMingS"), names.GetText("strGuiS")});
    auto rows = db.Prepare(std::string("SELECT ") + kReconcileRowColumns + " FROM DL_Row ORDER BY iID");
    while (rows.Step()) {
        ReconcileRowRecord& r = state.rows.emplace_back();
        r.strFenbu = rows.GetText("strFenbu");
        r.strBuwei = rows.GetText("strBuwei");
        r.strXitong = rows.GetText("strXitong");
        r.strMingcheng = rows.GetText("strMingcheng");
        r.strGuige = rows.GetText("strGuige");
        r.strDanwei = rows.GetText("strDanwei");
        r.strGongchengliang = rows.GetText("strGongchengliang");
        r.fGong = rows.GetDouble("fGong");
        r.iNum = rows.GetInt("iNum");
        r.iFlag = rows.GetInt("iFlag");
        r.strGLFenbu = rows.GetText("strGLFenbu");
        r.strGLBuwei = rows.GetText("strGLBuwei");
        r.strGLXitong = rows.GetText("strGLXitong");
        r.strGLMingcheng = rows.GetText("strGLMingcheng");
        r.strGLGuige = rows.GetText("strGLGuige");
        r.strGLDanwei = rows.GetText("strGLDanwei");
    }
    return state;
}

// The transaction keeps the table from being left empty between the delete and the insert.
void ManageFile::Access_SaveReconcileFlags(platform::Database& db, int iDuiliang, int iDuiliangHz)
{
    platform::Transaction tx(db);
    ReconcileWriteFlags(db, iDuiliang, iDuiliangHz);
    tx.Commit();
}

// Rewrites one row found by its iNum. A number that is not stored changes nothing and is not
// reported.
void ManageFile::Access_UpdateReconcileRow(platform::Database& db, const ReconcileRowRecord& r)
{
    db.Prepare("UPDATE DL_Row SET strFenbu=?, strBuwei=?, strXitong=?, strMingcheng=?, strGuige=?, strDanwei=?, "
               "strGongchengliang=?, fGong=?, iFlag=?, strGLFenbu=?, strGLBuwei=?, strGLXitong=?, strGLMingcheng=?, "
               "strGLGuige=?, strGLDanwei=? WHERE iNum=?")
        .BindAll(r.strFenbu, r.strBuwei, r.strXitong, r.strMingcheng, r.strGuige, r.strDanwei, r.strGongchengliang,
                 r.fGong, r.iFlag, r.strGLFenbu, r.strGLBuwei, r.strGLXitong, r.strGLMingcheng, r.strGLGuige,
                 r.strGLDanwei, r.iNum)
        .Run();
}

namespace {

// DL_Row becomes `count` rows, `rowAt(i)` each, and DL_Flag (mode, summary
// mode), in one transaction.
template <class RowAt>
void ReconcileReplaceRows(platform::Database& db, std::size_t count, RowAt rowAt, int iDuiliang, int iDuiliangHz)
{
    // The rows and the modes that belong to them change together. `rowAt` hides whether the caller
    // has records or pointers to records, so both overloads share this code.
    platform::Transaction tx(db);
    db.Execute("DELETE FROM DL_Row");
    // One statement for every row: an import stores a sheet's hundred
    // thousand rows here.
    auto insert = ReconcileRowInsert(db);
    // The index order becomes the order of iID, in which Access_ReadReconcileState returns the
    // rows.
    for (std::size_t i = 0; i < count; ++i)
        ReconcileInsertRow(insert, rowAt(i));
    ReconcileWriteFlags(db, iDuiliang, iDuiliangHz);
    tx.Commit();
}

}  // namespace

// For rows held one after another in memory. The lambda names its return type as a reference,
// because without it every row would be copied.
void ManageFile::Access_ReplaceReconcileRows(platform::Database& db, std::span<const ReconcileRowRecord> rows,
                                             int iDuiliang, int iDuiliangHz)
{
    ReconcileReplaceRows(db, rows.size(), [rows](std::size_t i) -> const ReconcileRowRecord& { return rows[i]; },
                         iDuiliang, iDuiliangHz);
}

// For rows that live elsewhere and are given by pointer, which spares collecting them first; none
// of the pointers may be null.
void ManageFile::Access_ReplaceReconcileRows(platform::Database& db, std::span<const ReconcileRowRecord* const> rows,
                                             int iDuiliang, int iDuiliangHz)
{
    ReconcileReplaceRows(db, rows.size(), [rows](std::size_t i) -> const ReconcileRowRecord& { return *rows[i]; },
                         iDuiliang, iDuiliangHz);
}

// Empties all five data tables and sets both modes to 0 in one transaction, so no correspondences
// remain for rows that are gone.
void ManageFile::Access_ClearReconciliation(platform::Database& db)
{
    platform::Transaction tx(db);
    ReconcileWriteFlags(db, 0, 0);
    for (const char* table : {"DL_MingGui", "DL_Row", "DL_Buwei", "DL_Xitong", "DL_Fenbu"})
        db.Execute(std::string("DELETE FROM ") + table);
    tx.Commit();
}

void ManageFile::Access_SaveGroupCorrespondence(platform::Database& db, const std::string& kind,
                                                const std::string& submitted, const std::string& own,
                                                const std::string& previous)
{
    // A kind without a group table is ignored: nothing is written and no error is raised.
    const ReconcileGroupTable* table = ReconcileGroupTableOf(kind);
    if (!table)
        return;
    const std::string del = std::string("DELETE FROM ") + table->table + " WHERE " + table->key + " = ?";
    platform::Transaction tx(db);
    // Removes the old entry under its previous value and whatever stands under the new one.
    // Changing A into B when B already exists thus leaves a single entry for B, with the new own
    // value.
    db.Prepare(del).BindAll(previous).Run();
    db.Prepare(del).BindAll(submitted).Run();
    db.Prepare(std::string("INSERT INTO ") + table->table + " (" + table->key + ", " + table->own + ") VALUES (?, ?)")
        .BindAll(submitted, own)
        .Run();
    tx.Commit();
}

// Deleting before inserting keeps one entry per key. The entry saved again gets a new record and
// so moves to the end of the order read.
void ManageFile::Access_SaveNameSpecCorrespondence(platform::Database& db, const std::string& key,
                                                   const BIDUI_MING_GUI& c)
{
    platform::Transaction tx(db);
    db.Prepare("DELETE FROM DL_MingGui WHERE strKey = ?").BindAll(key).Run();
    db.Prepare("INSERT INTO DL_MingGui (strKey, strMing, strGui, strMingS, strGuiS) VALUES (?, ?, ?, ?, ?)")
        .BindAll(key, c.strMing, c.strGui, c.strMingS, c.strGuiS)
        .Run();
    tx.Commit();
}

// The name kind goes by strKey in DL_MingGui, the group kinds by the key column of their table;
// another kind does nothing. The rows in DL_Row are not touched.
void ManageFile::Access_DeleteCorrespondence(platform::Database& db, const std::string& kind, const std::string& value)
{
    if (kind == "项目名称") {
        db.Prepare("DELETE FROM DL_MingGui WHERE strKey = ?").BindAll(value).Run();
    } else if (const ReconcileGroupTable* table = ReconcileGroupTableOf(kind)) {
        db.Prepare(std::string("DELETE FROM ") + table->table + " WHERE " + table->key + " = ?").BindAll(value).Run();
    }
}
