// The project store: every statement on a project database goes through here.
//
//   ManageFile store(programFolder);                  // cheap; build one per operation
//   store.Access_AddRow(project.Db(), row);           // row and its related rows, one transaction
//   store.Access_UpdataRow(project.Db(), row);        // one row (main or related)
//   auto elements = store.Access_ReadCL(project.Db(), drawing.strName);
//   store.Access_UpdataRecalc(project.Db(), rows, changedElements);  // a whole recalculation
//
// Rules every operation keeps:
// - the project's open platform::Database comes first;
// - values are bound, never put into SQL text; the user's text is stored as
//   typed (quotes included);
// - a write of more than one statement is one transaction (nested calls
//   become savepoints), so it is stored whole or not at all;
// - failures throw (platform::DbError, ordaline::ProjectDatabaseError);
//   nothing reports success after a failed write. "Find" operations return
//   0 when absent and 1 when present.
// - a row belongs to table Row when it has no parent and to RowChild when it
//   has one (RowChild.iRowNum is the parent's iCount); rows and elements are
//   keyed by id and drawing name.
#pragma once

#include "Ordaline/ColumnSetters.h"
#include "Ordaline/EntityFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/ProjectReads.h"
#include "Ordaline/Records.h"
#include "platform/Sqlite.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <string_view>
#include <utility>
#include <vector>

// Record counts of a project database (Access_CountRecords).
struct ProjectRecordCounts {
    std::int64_t rows = 0;       // Row
    std::int64_t children = 0;   // RowChild
    std::int64_t elements = 0;   // celiangbiao
    bool operator==(const ProjectRecordCounts&) const = default;
};

// ---- quantity table window ----------------------------------------------------

// The key of one confirmed quantity (确认量) of a summary row: the summary
// mode (1 to 6), the group texts of that mode (mode 2 room, 3 system, 4
// floor, 5 floor and room, 6 floor and system; the others are not part of
// the key), the item name and location, and the third key text: the row's
// strDinge in the quantity summary, the bill key text in the bill summary.
struct QuerenliangKey {
    int iMode = 1;
    std::string strFenbu;
    std::string strBuwei;
    std::string strXitong;
    std::string strMing;
    std::string strGuige;
    std::string strKey;
    bool operator==(const QuerenliangKey&) const = default;
};

// The norm and bill codes (strDingeCode, strQingdanCode) one row (main or
// related) is to store; the texts are the caller's and must outlive the write.
struct RowCodes {
    const RowData* row = nullptr;
    std::string_view normCode;
    std::string_view billCode;
};

// The two table kinds that keep saved row orders.
enum class PaixuKind {
    Quantity,  // 工程量汇总表: tables Paixu_*
    Bill,      // 工程量清单汇总表: tables Qingdan_Paixu_*
};

// One saved-order record: the texts of the first row behind one summary row
// (strTezheng is the row's strNeirong). A table keeps only the columns of
// its mode and kind; the others read back as ''.
struct PaixuRecord {
    std::string strFenbu;
    std::string strBuwei;
    std::string strXitong;
    std::string strDinge;
    std::string strMing;
    std::string strGuige;
    std::string strQingdan;
    std::string strTezheng;
    bool operator==(const PaixuRecord&) const = default;
};

// One submitted row of a reconciliation as DL_Row stores it (iNum its key).
struct ReconcileRowRecord {
    std::string strFenbu, strBuwei, strXitong;
    std::string strMingcheng, strGuige, strDanwei;
    std::string strGongchengliang;  // the quantity as read; comparisons use it
    double fGong = 0;               // the same read as a number
    int iNum = 0;
    // 1 linked to an own summary row; 2 unlinked by the user, which no
    // matching by texts links again (only a link made by hand).
    int iFlag = 0;
    // The own row it is linked to: group value (of the mode's field), name, location.
    std::string strGLFenbu, strGLBuwei, strGLXitong, strGLMingcheng, strGLGuige;
    // The unit of the line a link was made on (by hand, or carried from
    // such a link): of a name's lines apart by unit the link shows on that
    // one. Empty for a link by texts, and for links stored before it was kept.
    std::string strGLDanwei;
};

// One name/location correspondence (DL_MingGui): own name and location, then
// the submitted name and 规格.
struct BIDUI_MING_GUI {
    std::string strMing, strGui, strMingS, strGuiS;
};

// Everything the reconciliation tables hold, as read when a table window opens.
struct ReconcileState {
    int iDuiliang = 0;    // the last DL_Flag record's values, 0 without one
    int iDuiliangHz = 0;
    // Submitted group value → own value, in record order (a later record wins).
    std::vector<std::pair<std::string, std::string>> buwei, xitong, fenbu;
    std::vector<std::pair<std::string, BIDUI_MING_GUI>> mingGui;  // by strKey
    std::vector<ReconcileRowRecord> rows;                          // in record order
};

// Database file `file` attached to `db` as `schema` (a plain identifier)
// for the object's life, so that one transaction of `db` writes both files:
// a write that spans two databases then never stops halfway. The program's
// databases keep a rollback journal, with which SQLite commits such a
// transaction in both files or in neither, even when the program is killed
// meanwhile (in WAL mode it would not). Made and ended outside transactions.
class AttachedDatabase {
public:
    AttachedDatabase(platform::Database& db, const std::filesystem::path& file, std::string_view schema);
    ~AttachedDatabase();
    AttachedDatabase(const AttachedDatabase&) = delete;
    AttachedDatabase& operator=(const AttachedDatabase&) = delete;
    const std::string& Schema() const { return m_schema; }

private:
    platform::Database& m_db;
    std::string m_schema;
};

// The reads of ProjectReads are ManageFile's too.
class ManageFile : public ProjectReads {
public:
    // `programFolder` is the program folder (UTF-8; may be empty when the
    // operation needs no file of the program folder).
    explicit ManageFile(std::string programFolder = {});

    // The program folder text; drawing readers reuse it as their version text.
    std::string m_strAppFolder;

    // ---- projects ----------------------------------------------------------

    // A new Project with name, type, folder, review state, counters and its
    // drawings read from the folder's project database (left closed), or
    // null when the folder holds no project this program can read (missing,
    // foreign, damaged or newer file, or an empty project type); `reason`,
    // when given, then receives the message for the user. Reads only the
    // project record: the whole file is checked when the project is opened
    // (Access_Open).
    std::unique_ptr<Project> ReadProjectFromFile(const std::string& folder, std::string* reason = nullptr);
    // Creates the project database of a new project folder from the seed
    // "sysfileDQ.vt" of the program folder and opens it into the project.
    void Access_Create(Project& project);
    // Opens (checked as `check` says, and upgraded if needed) the project
    // database of project.strFolder, with the folder's lock (project.lock):
    // a project another program has open is refused (ProjectInUseError).
    void Access_Open(Project& project, ordaline::ProjectCheck check = ordaline::ProjectCheck::Full);
    // Closes the database and lets the folder's lock go.
    void Access_Close(Project& project) noexcept;
    // Fills the project record (name, type, review flag, password, flags,
    // counters) and the drawing list from the database.
    void Access_ReadProject(platform::Database& db, Project& project);
    // Writes the project record (the one row of table Project).
    void Access_WriteProject(platform::Database& db, const Project& project);
    void Access_SetGongchengName(platform::Database& db, const std::string& name);
    // The project's name and type, as a rename or a type change stores them.
    void Access_SetNameAndType(platform::Database& db, const std::string& name, const std::string& type);
    void Access_UpdataProjieRowCount(platform::Database& db, int iRowCount);
    void Access_UpdataProjieFileCount(platform::Database& db, int iFileCount);
    void Access_UpdataShenji(platform::Database& db, int iShenji);
    void Access_UpdataSHMima(platform::Database& db, const std::string& strSHMima);
    void Access_UpdataZuiduanFlag(platform::Database& db, int iZuiduanFlag);
    int Access_ReadRowCount(platform::Database& db);          // iRowCount, 0 without a record
    int Access_ReadMaxRowId(platform::Database& db);          // max(iCount) of Row, 0 when empty

    // Sets one column of the records that match a key: the general setter.
    // valueKind 0 text, 1 real, 2 integer; keyKind 0 text key, 1 number key.
    // A table with strDrawName (rows, related rows, elements) is written
    // only for the drawing named, and one of them without a drawing name
    // throws DbError before anything runs, as does a name for a table
    // without the column. Table and column must be existing plain names.
    // Returns the number of records changed.
    int Access_Xiugai(platform::Database& db, const std::string& table, const std::string& column,
                      const std::string& textValue, int intValue, double realValue, int valueKind,
                      const std::string& keyColumn, const std::string& keyText, int keyNumber, int keyKind,
                      const std::string& drawName);

    // ---- rows ----------------------------------------------------------------

    // One column of a row (RowChild for a row with a parent, Row otherwise,
    // keyed by iCount and strDrawName) or of element iNum of a drawing. The
    // column must be one of ColumnSetters.h: anything else throws
    // std::invalid_argument before a statement runs. iShunxu, iLineCount and
    // iRowNum take the integer value of the text (ColumnIntegerValue), the
    // others the text itself. Throws DbError when no record matches.
    void Access_SetRowColumn(platform::Database& db, std::string_view column, const std::string& value,
                             const RowData& row);
    // Several columns of a row in one statement, each as Access_SetRowColumn
    // stores it (a column named twice keeps its last value); none, nothing.
    void Access_SetRowColumns(platform::Database& db, std::span<const ColumnValue> values, const RowData& row);
    void Access_SetElementColumn(platform::Database& db, std::string_view column, const std::string& value,
                                 int iNum, const std::string& drawName);


    // Stores a main row in Row and each of its related rows in RowChild.
    void Access_AddRow(platform::Database& db, const RowData& row);
    // Stores one related row (its pParent must be set).
    void Access_AddRowChild(platform::Database& db, const RowData& child);
    // Stores many main rows with their related rows, each statement
    // prepared once (a paste of thousands of rows).
    void Access_AddRows(platform::Database& db, const std::vector<const RowData*>& rows);
    // Stores every field of one row (main or related) over its record.
    void Access_UpdataRow(platform::Database& db, const RowData& row);
    // The row writes above (Access_AddRow, Access_AddRowChild,
    // Access_UpdataRow) with each statement prepared at its first use and
    // kept, for rows written one at a time inside the caller's open
    // transaction (an undo's replay writes thousands between its other
    // writes). Add stores a main row with its related rows, AddChild one
    // related row (as Access_AddRowChild); Update throws DbError when no
    // record matches.
    class RowWriter {
    public:
        explicit RowWriter(platform::Database& db);
        void Add(const RowData& row);
        void AddChild(const RowData& child);
        void Update(const RowData& row);

    private:
        void AddChild(const RowData& child, int parentId);
        platform::Statement& Kept(std::optional<platform::Statement>& kept, const std::string& sql);
        platform::Database& m_db;
        std::optional<platform::Statement> m_insertRow, m_insertChild, m_updateRow, m_updateChild;
    };
    // The row and all its related rows, in one transaction.
    void Access_UpdataRowAndChildren(platform::Database& db, const RowData& row);
    // Stores the mark flag (strFlag).
    void Access_UpdataRowFlag(platform::Database& db, const RowData& row);
    // Stores the codes of many rows in one transaction, by one UPDATE of Row
    // and one of RowChild whatever the number of rows. A row given twice
    // stores its last codes. Throws DbError, and stores nothing, when a
    // row has no record.
    void Access_UpdataRowsCodes(platform::Database& db, std::span<const RowCodes> rows);
    // Deletes a row. A main row takes its related rows along and its elements
    // of that drawing become unlinked (iRowNum -1); a related row goes alone.
    void Access_DelRow(platform::Database& db, const RowData& row, const std::string& drawName);
    // Links element iNum of a drawing to a row id (-1 unlinks).
    void Access_UpdataRowNumOfCL(platform::Database& db, const std::string& drawName, int iNum, int iRowNum);
    // Reads every main row in iShunxu order into table.listRow (which must be
    // empty), each with its related rows and linked element numbers, in three
    // queries whatever the number of rows. `progress`, when given, is called
    // with the number of main rows read so far.
    void Access_ReadRows(platform::Database& db, TableClass& table,
                         const std::function<void(int)>& progress = {});

    // ---- elements --------------------------------------------------------------

    // Stores an element under a drawing name, with an area's outline.
    void Access_AddCL(platform::Database& db, const CCeliangLine& line, const std::string& drawName);
    // Stores many elements under a drawing name, with areas' outlines, each
    // statement prepared once.
    void Access_AddCLs(platform::Database& db, const std::vector<const CCeliangLine*>& lines,
                       const std::string& drawName);
    // The inserts of Access_AddCL prepared once, for elements stored one at
    // a time inside the caller's open transaction (an undo's replay stores
    // thousands between its other writes).
    class ElementInserter {
    public:
        explicit ElementInserter(platform::Database& db);
        void Add(const CCeliangLine& line, const std::string& drawName);

    private:
        platform::Statement m_insert;
        platform::Statement m_outline;
    };
    // Stores every column of an element (and rewrites an area's outline).
    void Access_UpdataCL(platform::Database& db, const CCeliangLine& line, const std::string& drawName);
    // Stores the value columns only: strX, strL, strW, strR, strC, strS, strV,
    // strY, iLineCount, strBeizhu.
    void Access_UpdataCLValue(platform::Database& db, const CCeliangLine& line, const std::string& drawName);
    void Access_UpdataCL_COLOR(platform::Database& db, const CCeliangLine& line, const std::string& drawName);
    void Access_DelCL(platform::Database& db, const CCeliangLine& line, const std::string& drawName);
    // Every element of a drawing in stored order (outlines included), strDrawName set.
    std::vector<std::unique_ptr<CCeliangLine>> Access_ReadCL(platform::Database& db, const std::string& drawName);
    // The elements of those numbers a drawing stores, as Access_ReadCL reads
    // them, in the order given; a number without a record is passed over.
    std::vector<std::unique_ptr<CCeliangLine>> Access_ReadCLOf(platform::Database& db, const std::string& drawName,
                                                               std::span<const int> numbers);
    // A drawing's elements as a recalculation uses them, ascending by number,
    // into `lines` (emptied first; its storage is reused): iID, iNum, iFlag,
    // iDelFlag, iPointFlag, iLineCount, the geometry (ends, extension points,
    // radius, angle) and the values strX, strY, strL, strW, strR, strC, strS,
    // strV; strDrawName is `drawName`. The other members keep their defaults
    // (no outline, colour, position, description or change mark).
    void Access_ReadCLForRecalc(platform::Database& db, const std::string& drawName,
                                std::vector<CCeliangLine>& lines);
    // max(iNum) of a drawing's elements, -1 when it has none.
    int Access_ReadMaxCLNum(platform::Database& db, const std::string& drawName);
    void Access_UpdataCLCount(platform::Database& db, const std::string& drawName, int iCLJNum);

    // The recalculation's store: the formula strGong of many rows and the
    // measured values strX and strL of many elements (the only values a recalculation
    // changes; Access_UpdataRow and Access_UpdataCLValue write everything),
    // each under its own strDrawName, in one transaction with one prepared
    // statement per table.
    void Access_UpdataRecalc(platform::Database& db, std::span<const RowData* const> rows,
                             std::span<const CCeliangLine* const> lines);

    // ---- drawings --------------------------------------------------------------

    // Appends a drawing record (after the project's other drawings).
    void Access_AddDraw(platform::Database& db, const Drawing& drawing);
    // Stores every column of the drawing record of drawing.strName.
    void Access_UpdataDraw(platform::Database& db, const Drawing& drawing);
    // Removes the drawing with its rows, related rows, elements and outlines,
    // from the database `db` has attached as `schema` when one is given.
    void Access_DelDraw(platform::Database& db, const std::string& drawName, std::string_view schema = "main");
    // Renames a drawing with its rows, related rows, elements and outlines.
    void Access_UpdataDrawName(platform::Database& db, const std::string& oldName, const std::string& newName);
    // Every drawing record, in drawing order; pProject left null.
    std::vector<std::unique_ptr<Drawing>> Access_ReadDraws(platform::Database& db);
    // Stores the drawing order: names in their new order.
    void Access_UpdataDrawOrder(platform::Database& db, std::span<const std::string> names);
    void Access_Updata_MaxNum(platform::Database& db, int iMaxNum, int iInsertNum, const std::string& drawName);
    void Access_SetBilichi(platform::Database& db, const std::string& drawName, const std::string& strBilichi,
                           const std::string& strBilichiZ);
    void Access_WriteCeliangChicun(platform::Database& db, const std::string& drawName, float s1, float s2,
                                   float s3, float s4, float s5, float s6);

    // ---- the settings database's one-row tables ------------------------------
    // Each rewrites the one row of its Set_* table on the settings database
    // (a table without a row gets one), values in the table's column order.
    void Access_Updata_Set_Beishu(platform::Database& db, int iBeishu);
    void Access_Updata_Set_Jingdu(platform::Database& db, double fDianDian, double fChongfu, double fDuanxianDu);
    void Access_Updata_Set_Tongbu(platform::Database& db, int iSelectXian, int iSelectLiguan, int iXiugaiXian);
    void Access_Updata_Set_Xiala(platform::Database& db, int iZhuAdded, int iZhuMoban, int iXiangAdded,
                                 int iXiangMoban);
    // iTezheng, iMingcheng, iGuige, iQingdan, iDinge, iDanwei, iGuize, iBeishu, iHoudu
    void Access_Updata_Set_Xiangguanxiang(platform::Database& db, const std::array<int, 9>& values);
    // iTezheng, iMingcheng, iGuige, iQingdan, iDinge, iDanwei, iGuize, iBeishu,
    // iXiaoshu, iYongtu, iFenbu, iBuwei, iXitong, iZhilu, iD, iShijian
    void Access_Updata_Set_Zhuxiang(platform::Database& db, const std::array<int, 16>& values);
    // iTezheng, iMingcheng, iGuige, iQingdan, iDinge, iDanwei, iGuize, iBeishu,
    // iXiaoshu, iYongtu, iFenbu, iBuwei, iXitong, iZhilu, iXiang, iJisuanshi
    void Access_Updata_Set_Tiqu(platform::Database& db, const std::array<int, 16>& values);
    void Access_Updata_Set_DituCeliang(platform::Database& db, int iDituColor, int iLock, int red, int green,
                                       int blue, int redCL, int greenCL, int blueCL);
    void Access_Updata_Set_Buxian(platform::Database& db, double fShebei, double fDuanxian, int iPeixian,
                                  const std::string& strLiguanPlt, const std::string& strLiguanPdx, int iYuan,
                                  int iKuai, int iDuoduanxian, int iJiaodian);

    // ---- value lists -------------------------------------------------------------

    // Adds a value unless the list has it already.
    void Access_WriteValue(platform::Database& db, ValueList list, const std::string& value);
    // Replaces the list whole, in one transaction: the values in the order
    // given, each kept once. On a failure the list stays as it was.
    void Access_ReplaceValues(platform::Database& db, ValueList list, const std::vector<std::string>& values);
    int Access_FindValue(platform::Database& db, ValueList list, const std::string& value);
    void Access_WriteFenbu(platform::Database& db, const std::string& v) { Access_WriteValue(db, ValueList::Fenbu, v); }
    void Access_WriteBuwei(platform::Database& db, const std::string& v) { Access_WriteValue(db, ValueList::Buwei, v); }
    void Access_WriteXitong(platform::Database& db, const std::string& v) { Access_WriteValue(db, ValueList::Xitong, v); }
    void Access_WriteZhilu(platform::Database& db, const std::string& v) { Access_WriteValue(db, ValueList::Zhilu, v); }
    void Access_WriteYongtu(platform::Database& db, const std::string& v) { Access_WriteValue(db, ValueList::Yongtu, v); }
    void Access_WriteBeishu(platform::Database& db, const std::string& v) { Access_WriteValue(db, ValueList::Beishu, v); }
    void Access_WriteMiaoshu(platform::Database& db, const std::string& v) { Access_WriteValue(db, ValueList::Miaoshu, v); }
    void Access_WriteYuliu(platform::Database& db, const std::string& v) { Access_WriteValue(db, ValueList::Yuliu, v); }
    void Access_Write_Find(platform::Database& db, const std::string& v) { Access_WriteValue(db, ValueList::Find, v); }
    std::vector<std::string> Access_Read_Find(platform::Database& db) { return Access_ReadValues(db, ValueList::Find); }
    int Access_FindBeishu(platform::Database& db, const std::string& v) { return Access_FindValue(db, ValueList::Beishu, v); }
    // Risers: a name (callers pass "") and the riser text.
    void Access_WriteLiguan(platform::Database& db, const std::string& name, const std::string& liguan);
    void Access_DelLiguan(platform::Database& db, const std::string& liguan);
    std::vector<std::string> Access_ReadLiguan(platform::Database& db);
    // Replaces the risers whole (names ""), as Access_ReplaceValues does.
    void Access_ReplaceLiguan(platform::Database& db, const std::vector<std::string>& liguan);
    // Added bill and norm items: name, 规格, bill item, norm item, unit.
    void Access_WriteQingdanDingeAdded(platform::Database& db, const std::string& name, const std::string& guige,
                                       const std::string& qingdan, const std::string& dinge,
                                       const std::string& danwei);
    // Added related items (XiangguanxiangAdded) and related items (Xiangguanxiang):
    // name, 规格, rule, feature, norm item, bill item, unit, H.
    void Access_WriteXiangguanxiangAdded(platform::Database& db, const std::string& name, const std::string& guige,
                                         const std::string& guize, const std::string& tezheng,
                                         const std::string& dinge, const std::string& qingdan,
                                         const std::string& danwei, const std::string& h);
    int Access_FindXiangguanxiangAdded(platform::Database& db, const std::string& name, const std::string& guige,
                                       const std::string& guize, const std::string& tezheng,
                                       const std::string& dinge, const std::string& qingdan,
                                       const std::string& danwei, const std::string& h);
    void Access_WriteXiangguanxiang(platform::Database& db, const std::string& name, const std::string& guige,
                                    const std::string& guize, const std::string& tezheng, const std::string& dinge,
                                    const std::string& qingdan, const std::string& danwei, const std::string& h);
    int Access_FindXiangguanxiang(platform::Database& db, const std::string& name, const std::string& guige,
                                  const std::string& guize, const std::string& tezheng, const std::string& dinge,
                                  const std::string& qingdan, const std::string& danwei, const std::string& h);

    // ---- increment variables -------------------------------------------------------

    // Replaces both lists whole.
    void Access_WriteZJ(platform::Database& db, std::span<const std::string> categories,
                        std::span<const ZJ_Val> values);

    // ---- pipes and blocks -----------------------------------------------------------

    void Access_AddZhuguanOrZhiguan(platform::Database& db, int iNum, const std::string& drawName, int iFlag);
    void Access_DeleteZhuguanOrZhiguan(platform::Database& db, int iNum, const std::string& drawName, int iFlag);
    void Access_WriteBolckName(platform::Database& db, const std::string& blockName, const std::string& mingcheng);
    // The item name last given to the block, "" when it has none.
    std::string Access_ReadBolckName(platform::Database& db, const std::string& blockName);

    // ---- row loading, backups, review mode -------------------------------------------

    // Number of main rows (records of Row).
    int Access_CountRows(platform::Database& db);
    // max(iCount) of RowChild, 0 when empty.
    int Access_ReadMaxChildRowId(platform::Database& db);
    // The record counts a faithful copy of the database must show as well.
    ProjectRecordCounts Access_CountRecords(platform::Database& db);
    // Writes a copy of the open database to `target` (which must not exist)
    // and checks it: opened read-only, it must pass quick_check and hold as
    // many rows, related rows and elements as the database. Outside a
    // transaction of `db` the copy is the file's bytes, taken under a read
    // transaction and forced to disk; inside one (or in WAL mode) it is made
    // with SQLite's online backup. Either holds the database as it was at one
    // moment. Throws DbError when any of it fails, leaving no file.
    void Access_Backup(platform::Database& db, const std::filesystem::path& target);

    // Review mode on: iShenji 1, and the formula and multiple of every row and
    // related row copied into strOldJisuanshi and strOldBeishu; one transaction.
    void Access_ShenjiOn(platform::Database& db);
    // Review mode off: iShenji 0, and what was deleted during the review
    // (iDelFlag 1) removed for good: rows with their related rows, related
    // rows, elements with their outlines; live elements of a removed row are
    // unlinked (iRowNum -1). One transaction.
    void Access_ShenjiOff(platform::Database& db);
    // strSHMima of the project record, "" without a record.
    std::string Access_ReadSHMima(platform::Database& db);
    // The mark database's check copy of the review password: strFlag of the
    // last Biaozhi record, "" when there is none; and adding it.
    std::string Access_ReadBiaozhi(platform::Database& markDb);
    void Access_WriteBiaozhi(platform::Database& markDb, const std::string& strFlag, std::string_view schema = "main");

    // ---- drawing entity files (their format: lib/Ordaline/EntityFile.h) ---------

    // Writes a drawing's entity file whole (temporary file, then rename); throws
    // ordaline::EntityFileError (a std::runtime_error) on failure and leaves no
    // file behind. Texts are GBK, or UTF-8 throughout when one cannot be GBK.
    void WriteDrawingFile(const std::filesystem::path& file, const DissectCadFile& dissect);
    // Builds drawing.pCadManage from the bytes of its entity file (no bytes: an
    // empty drawing); the picture (kind 18) refers to `pictureFileName` beside
    // it. Throws CadReadError on a damaged, truncated or foreign file and then
    // leaves the drawing untouched. `passed`: as ordaline::ParseDrawing's.
    void ReadDrawing(std::span<const std::uint8_t> bytes, Drawing& drawing, const std::string& pictureFileName,
                     const ordaline::PassedBytes& passed = {});
    // Loads a drawing for the drawing window: its entity file from the
    // project folder (ReadDrawing; a drawing without file name has no base
    // drawing) and its stored elements (Access_ReadCL, outlines included)
    // into the element pool and map; the element counter is the drawing's
    // iCLJNum, raised above every stored number; a picture drawing's
    // m_strPicture names its picture copy. A manager the drawing had goes,
    // with its elements. Throws CadReadError (damaged or missing file, a file
    // name leaving the folder), std::bad_alloc (too big for memory) or
    // DbError, and then leaves the drawing untouched.
    void LoadDrawing(platform::Database& db, const std::filesystem::path& projectFolder, Drawing& drawing);
    // The model LoadDrawing gives the drawing, handed back instead and the
    // drawing left alone: a worker reads it beside the window, and the UI
    // thread gives it to the drawing. Throws what LoadDrawing throws.
    std::unique_ptr<CCadManage> ReadModel(platform::Database& db, const std::filesystem::path& projectFolder,
                                          const Drawing& drawing);
    // The base drawing read from the entity file `fileName` (no database:
    // any thread may read it); throws what LoadDrawing throws.
    std::unique_ptr<CCadManage> ReadBase(const std::filesystem::path& projectFolder, const std::string& fileName) const;

    // ---- deleted, restored and pasted drawings ------------------------------------------

    // The main rows of one drawing in row order (iShunxu, then storage), each
    // with its related rows of the same drawing name and its linked element
    // numbers.
    std::vector<std::unique_ptr<RowData>> Access_ReadRowsOfDraw(platform::Database& db, const std::string& drawName);
    // The drawing record of that name (every column), or null; pProject null.
    std::unique_ptr<Drawing> Access_ReadDraw(platform::Database& db, const std::string& drawName);
    // 1 when a drawing record has that text as its name or its file name, else 0.
    int Access_FindDrawNameOrFile(platform::Database& db, const std::string& text);
    // The drawing names in drawing order.
    std::vector<std::string> Access_ReadDrawNames(platform::Database& db);
    // The drawing's main and branch pipe marks as (iNum, iFlag) pairs.
    std::vector<std::pair<int, int>> Access_ReadZhuguanZhiguan(platform::Database& db, const std::string& drawName);
    // Replace the added items whole with `rows` (in the readers' column
    // order), in one transaction: on failure the tables stay as they were.
    void Access_ReplaceQingdanDingeAdded(platform::Database& db, const std::vector<std::array<std::string, 5>>& rows);
    void Access_ReplaceXiangguanxiangAdded(platform::Database& db,
                                           const std::vector<std::array<std::string, 8>>& rows);

    // ---- quantity table window: confirmed quantities ------------------------------------

    // The stored text of a key, "" when it holds none. Group texts the mode
    // does not use are ignored, so every caller's key form meets the same
    // record. A mode outside 1-6 throws std::invalid_argument.
    std::string Access_Get_Querenliang(platform::Database& db, const QuerenliangKey& key);
    // Removes the key's text; a key holding nothing stays as it is.
    void Access_Del_Querenliang(platform::Database& db, const QuerenliangKey& key);
    // Stores the value under the key, replacing what it held.
    void Access_Add_Querenliang(platform::Database& db, const QuerenliangKey& key, const std::string& value);
    // Every stored key of a summary mode (1-6, else std::invalid_argument)
    // with its text, in one read: a table fill looks its keys up in these
    // instead of asking once per key.
    std::vector<std::pair<QuerenliangKey, std::string>> Access_ReadQuerenliang(platform::Database& db, int mode);

    // ---- quantity table window: saved row orders ------------------------------------------
    // On the table window's own connection. The table is chosen by kind and
    // summary mode (1 to 6; anything else throws std::invalid_argument).
    // Texts are bound, so quotes are stored and matched as typed.

    // The records of a table in the order they were written.
    std::vector<PaixuRecord> Access_ReadPaixu(platform::Database& db, PaixuKind kind, int mode);
    // Replaces a table's records by these, in this order; one transaction, so
    // a failure leaves the old order.
    void Access_WritePaixu(platform::Database& db, PaixuKind kind, int mode, std::span<const PaixuRecord> records);
    // Empties a table.
    void Access_DelPaixu(platform::Database& db, PaixuKind kind, int mode);
    // Gives every record equal to `from` (in the table's columns) the texts
    // of `to`; returns the number of records changed.
    int Access_RenamePaixu(platform::Database& db, PaixuKind kind, int mode, const PaixuRecord& from,
                           const PaixuRecord& to);
    // ---- reconciliation (DL_ tables) ----------------------------------------------------
    // Texts are bound, so quotes and "￥" are stored as typed; each write of
    // more than one statement is one transaction.

    ReconcileState Access_ReadReconcileState(platform::Database& db);
    // DL_Flag becomes the one record (mode, summary mode).
    void Access_SaveReconcileFlags(platform::Database& db, int iDuiliang, int iDuiliangHz);
    // Rewrites the record of row.iNum.
    void Access_UpdateReconcileRow(platform::Database& db, const ReconcileRowRecord& row);
    // An import: DL_Row becomes `rows` and DL_Flag (mode, summary mode), all
    // or nothing.
    void Access_ReplaceReconcileRows(platform::Database& db, std::span<const ReconcileRowRecord> rows,
                                     int iDuiliang, int iDuiliangHz);
    // The same from rows kept elsewhere (the view's submitted rows), in order.
    void Access_ReplaceReconcileRows(platform::Database& db, std::span<const ReconcileRowRecord* const> rows,
                                     int iDuiliang, int iDuiliangHz);
    // Clear-all: DL_Flag 0, 0 and the five other tables emptied, all or nothing.
    void Access_ClearReconciliation(platform::Database& db);
    // The group correspondence of a kind word ("楼层" DL_Buwei, "系统"
    // DL_Xitong, "房号" DL_Fenbu): the records of `previous` and `submitted`
    // give way to (submitted, own). Another word writes nothing.
    void Access_SaveGroupCorrespondence(platform::Database& db, const std::string& kind, const std::string& submitted,
                                        const std::string& own, const std::string& previous);
    // The DL_MingGui record of `key` becomes this one.
    void Access_SaveNameSpecCorrespondence(platform::Database& db, const std::string& key,
                                           const BIDUI_MING_GUI& correspondence);
    // Deletes one correspondence: "房号", "系统", "楼层" by submitted value,
    // "项目名称" by DL_MingGui key; another word deletes nothing.
    void Access_DeleteCorrespondence(platform::Database& db, const std::string& kind, const std::string& value);
};
// Store operations complete.
