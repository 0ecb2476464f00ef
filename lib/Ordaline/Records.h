// The records of an open project: the project with its database connection,
// its row table with the calculation rows and their related-item rows, the
// measurement elements and the drawings.
//
// Plain structures: owners hold their parts in std::unique_ptr lists, back
// pointers (row to parent row, table to project, drawing to project) are
// plain and never own. Member names are the project database's column names,
// so a column and the member it fills read the same. Texts are UTF-8.
#pragma once

#include "VeltranoMfc/Expression.h"
#include "Ordaline/CadModel.h"
#include "platform/FolderLock.h"
#include "platform/Sqlite.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

class Project;
class ProjectRecords;
class TableClass;

// One value of ZJ_Val (an increment variable).
struct ZJ_Val {
    std::string strLeibie;
    std::string strName;
    std::string strVal;
    std::string strBeizhu;
    int iShunxu = 0;
};

// One calculation row (table Row) or one related-item row of a main row
// (table RowChild, pParent set).
class RowData {
public:
    RowData() = default;
    RowData(const RowData&) = delete;
    RowData& operator=(const RowData&) = delete;

    // The record's key in its table as last read; 0 when not read from the
    // database. Only a hint for fast updates: the stored key below decides.
    std::int64_t iID = 0;
    int iCount = 0;             // row id, unique within the project
    std::string strQingdan;     // 扣减 (deduction the formulas evaluate)
    std::string strDinge;       // 增量 (increment the formulas evaluate)
    std::string strXitong;      // 系统
    std::string strZhilu;       // 支路
    std::string strBuwei;       // 房号
    std::string strNeirong;     // 项目特征
    std::string strMingcheng;   // 项目名称
    std::string strGuige;       // 项目位置
    std::string strXishu;       // 倍数
    std::string strDanwei;      // 单位
    std::string strGong;        // 计算式: formula "=" value
    std::string strYuliu1;      // reserved text kept with the row, not interpreted
    std::string strHoudu;       // 厚度(m)
    std::string strDrawName;    // the drawing the row was measured on
    std::string strYuliu2;      // reserved text kept with the row, not interpreted
    std::string strXGongshi;    // 计算规则
    std::string strXR;          // D值
    std::string strFenbu;       // 楼层
    std::string strDian;        // decimals, "" or "0" to "5"
    std::string strFlag;        // mark flag: "1" marked, "" not
    int iShunxu = 0;            // order in the project's row list
    std::string strBeizhu;      // 用途
    std::string strYuliu3;      // reserved text tied to this very row: copies do not carry it
    std::string strShijian;     // date
    int iRowColor = 0;          // COLORREF 0x00BBGGRR
    int iDelFlag = 0;           // 0 live, 1 deleted in review, 2 added in review
    std::string strXiugai;      // sixteen '0'/'1' review change flags ("" = all '0')
    std::string strOldJisuanshi;  // formula before review
    std::string strOldBeishu;     // multiple before review
    // Norm and bill codes picked from the item libraries; never increments.
    std::string strDingeCode;
    std::string strQingdanCode;

    // Numbers (iNum) of the linked measurement elements, in link order.
    std::vector<int> listCL;
    // Related-item rows (only a main row has them), in their order.
    std::vector<std::unique_ptr<RowData>> listChild;
    // The main row of a related-item row; null for a main row.
    RowData* pParent = nullptr;

    bool IsChild() const noexcept { return pParent != nullptr; }
    // The main row this row stands under: its parent for a related-item
    // row, the row itself for a main row.
    RowData& MainRow() noexcept { return pParent ? *pParent : *this; }
    const RowData& MainRow() const noexcept { return pParent ? *pParent : *this; }
    // Appends a related-item row and makes this row its parent.
    RowData& AddChild(std::unique_ptr<RowData> child);
};

// The stored fields of a row, one bit each. Each kind of copy takes over
// its own set (a split keeps the source's review state, a paste its date,
// the recycle bin its formula and elements), so a copy names its set here
// rather than listing members: a field added to the row is added once.
using RowFields = std::uint64_t;
namespace row_fields {
inline constexpr RowFields kCount = 1ULL << 0;
inline constexpr RowFields kQingdan = 1ULL << 1;
inline constexpr RowFields kDinge = 1ULL << 2;
inline constexpr RowFields kXitong = 1ULL << 3;
inline constexpr RowFields kZhilu = 1ULL << 4;
inline constexpr RowFields kBuwei = 1ULL << 5;
inline constexpr RowFields kNeirong = 1ULL << 6;
inline constexpr RowFields kMingcheng = 1ULL << 7;
inline constexpr RowFields kGuige = 1ULL << 8;
inline constexpr RowFields kXishu = 1ULL << 9;
inline constexpr RowFields kDanwei = 1ULL << 10;
inline constexpr RowFields kGong = 1ULL << 11;
inline constexpr RowFields kYuliu1 = 1ULL << 12;
inline constexpr RowFields kHoudu = 1ULL << 13;
inline constexpr RowFields kDrawName = 1ULL << 14;
inline constexpr RowFields kYuliu2 = 1ULL << 15;
inline constexpr RowFields kXGongshi = 1ULL << 16;
inline constexpr RowFields kXR = 1ULL << 17;
inline constexpr RowFields kFenbu = 1ULL << 18;
inline constexpr RowFields kDian = 1ULL << 19;
inline constexpr RowFields kFlag = 1ULL << 20;
inline constexpr RowFields kShunxu = 1ULL << 21;
inline constexpr RowFields kBeizhu = 1ULL << 22;
inline constexpr RowFields kYuliu3 = 1ULL << 23;
inline constexpr RowFields kShijian = 1ULL << 24;
inline constexpr RowFields kRowColor = 1ULL << 25;
inline constexpr RowFields kDelFlag = 1ULL << 26;
inline constexpr RowFields kXiugai = 1ULL << 27;
inline constexpr RowFields kOldJisuanshi = 1ULL << 28;
inline constexpr RowFields kOldBeishu = 1ULL << 29;
inline constexpr RowFields kDingeCode = 1ULL << 30;
inline constexpr RowFields kQingdanCode = 1ULL << 31;
inline constexpr RowFields kCL = 1ULL << 32;  // listCL
// What the row says about the measured item: increments, codes, the texts
// a user types and the drawing it was measured on; not its id, order,
// formula, date, colour, review state or elements.
inline constexpr RowFields kTexts = kQingdan | kDinge | kDingeCode | kQingdanCode | kXitong | kZhilu | kBuwei |
                                    kNeirong | kMingcheng | kGuige | kXishu | kDanwei | kYuliu1 | kHoudu |
                                    kDrawName | kYuliu2 | kXGongshi | kXR | kFenbu | kDian | kBeizhu | kFlag;
inline constexpr RowFields kAll = (kCL << 1) - 1;
}  // namespace row_fields

// Copies the chosen fields of `from` into `to`, leaving the others as they
// are. The record key, the related rows and the parent are never copied:
// they say where a row is, not what it holds.
void CopyRowFields(RowData& to, const RowData& from, RowFields fields);

// Calls `visit` with the row, then with each of its related rows in their
// order: the walk of everything a main row stands for. `Row` is RowData or
// const RowData; a related row is handed over as the same.
template <class Row, class Visit>
void ForEachRowPart(Row& row, Visit&& visit)
{
    visit(row);
    for (const auto& child : row.listChild)
        visit(static_cast<Row&>(*child));
}

// Colour record of an element; a new element is white.
struct CeliangColor {
    int red = 255;
    int green = 255;
    int blue = 255;
};

// One point of an area element's outline.
struct CeliangPoint {
    double x = 0;
    double y = 0;
};

// The kinds of measurement element, CCeliangLine::iFlag. The numbers are
// stored in project files (celiangbiao.iFlag) and never change.
namespace element_kind {
inline constexpr int kLine = 0;
inline constexpr int kArc = 1;
inline constexpr int kRiser = 2;
inline constexpr int kCount = 3;         // a count mark
inline constexpr int kTray = 8;          // a cable tray run
inline constexpr int kDescription = 9;   // a text note, never linked to a row
inline constexpr int kTrayRiser = 28;
inline constexpr int kArea = 30;         // an outline, its points in listPoints
}  // namespace element_kind

// One measurement element (table celiangbiao), keyed by iNum within its drawing.
class CCeliangLine {
public:
    // The record's key in celiangbiao as last read; 0 when not read. Only a
    // hint for fast updates: (strDrawName, iNum) decides.
    std::int64_t iID = 0;
    double dbAngle = 0;         // swept angle of an arc, degrees
    double dbBeginAngle = 0;
    double dbBx = 0, dbBy = 0;  // begin point
    double dbEx = 0, dbEy = 0;  // end point
    double dbPosX = 0, dbPosY = 0;  // label / mark position
    double dbRadii = 0;         // radius of an arc
    int iDelFlag = 0;           // 0 live, 1 deleted in review, 2 added in review
    int iFlag = element_kind::kLine;  // the element's kind, element_kind
    int iLineCount = 0;
    int iNum = 0;               // element number, unique within the drawing
    int iRowNum = -1;           // linked row id, -1 when not linked
    CeliangColor color;         // stored as columns blue, green, red
    int iPointFlag = 0;         // extensions in use: 0 none, 1 begin, 2 end, 3 both
    double dbBBx = 0, dbBBy = 0;  // begin extension point
    double dbBEx = 0, dbBEy = 0;  // end extension point
    std::string strX;           // coefficient: the element's multiple in formulas
    std::string strL;           // L值 (length)
    std::string strW;           // W值 (height)
    std::string strR;           // R值
    std::string strC;           // C值
    std::string strS;           // S值 (area)
    std::string strV;           // V值
    std::string strDrawName;
    std::string strBeizhu;      // description (描述)
    std::string strY;
    std::string strXiugaiFlag;  // change mark

    // Outline of an area element (iFlag 30), in outline order (table Mianji).
    std::vector<CeliangPoint> listPoints;

    // State of the drawing control only, never stored.
    int m_bSelected = 0;       // in the control's selection
    int m_bShown = 1;          // drawn and pickable
    int m_bHighlight = 0;      // offered to an operation (the break)
    int m_bDrawSelected = 0;   // selected on the drawing (box selection)
    // The value being edited in the attribute box (code 509): its caption
    // (系数, 长度, 高度, 面积) and the view's evaluation of it.
    std::string m_strAttrName, m_strAttrValue;
};

// One drawing of a project (table Drawing).
class Drawing {
public:
    std::string strName;        // unique within the project; strDrawName of its rows and elements
    std::string strFileName;    // entity file in the project folder ("YZN%d")
    std::string strDanwei;      // unit
    std::string strBilichi;     // horizontal scale "a:b", "" when not set
    std::string strBilichiZ;    // vertical scale "a:b", "" when not set
    double dbMaxX = 0, dbMaxY = 0, dbMinX = 0, dbMinY = 0;  // extent
    int iCLJNum = 0;            // next free element number
    double dbDimTextHeight = 0;
    double fV = 0, fH = 0, fScale = 0;
    int iGunlun = 0;
    int iInsertNum = 0;
    int iMaxNum = 0;
    int iShunxu = 0;            // order among the project's drawings

    Project* pProject = nullptr;  // owner, not owned
    // The dissected drawing; null while the drawing is not loaded.
    std::unique_ptr<CCadManage> pCadManage;
};

// The project's list of main rows.
class TableClass {
public:
    TableClass() = default;
    TableClass(const TableClass&) = delete;
    TableClass& operator=(const TableClass&) = delete;

    std::vector<std::unique_ptr<RowData>> listRow;
    Project* pProject = nullptr;  // owner, not owned
    int iRowCount = 0;            // highest row id given so far; a new row takes iRowCount + 1

    // The main row with that id, or null. Found through an index of row
    // positions kept beside the list: when the list changed under it, the
    // row is looked for near its old position first, then in the whole
    // list, and the entry is put right. Row ids are unique in a project.
    RowData* FindRow(int iCount) const noexcept;
    // Takes a main row out of the list and hands it to the caller; null when
    // the row is not in the list.
    std::unique_ptr<RowData> RemoveVal(const RowData* row);
    // Takes these main rows out of the list in one pass and hands them to the
    // caller in list order; rows not in the list are left out.
    std::vector<std::unique_ptr<RowData>> RemoveRows(const std::vector<RowData*>& rows);

private:
    mutable std::mutex m_indexLock;
    mutable std::unordered_map<int, std::size_t> m_rowIndex;   // row id → position of its first row
};

class ProjectNotOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One open project.
class Project {
public:
    Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;
    ~Project();

    std::string strName;          // project name
    std::string strProjectType;   // "电气设备安装工程", "装修", ...
    std::string strFolder;        // the project folder (UTF-8 path text)

    // Held while the database is open (and let go after it): rows are
    // written back whole from memory, so a second program on the same
    // folder would undo this one's changes, and this one its.
    std::shared_ptr<platform::FolderLock> lock;
    // The open project database; empty while closed.
    std::optional<platform::Database> database;
    // The open database; throws ProjectNotOpenError when it is closed.
    platform::Database& Db();

    std::unique_ptr<TableClass> pTable;  // always set; pTable->pProject == this
    int iShenji = 0;              // review flag: 1 in review mode
    std::string strSHMima;        // review password as stored (scrambled)
    int iZuiduanFlag = 0;         // 1: lines and arcs measured as straight distance
    int iChanged = 0;             // 1 once an element change of a drawing was stored since opening
    int iFileCount = 0;           // number of the next drawing file
    std::vector<std::unique_ptr<Drawing>> listDrawing;  // in stored order
    // Whether a drawing pointer kept elsewhere is still one of this project's.
    bool HoldsDrawing(const Drawing* drawing) const;

    // Variables handed to CExpression; the program never fills it.
    CValueMap m_mapVariables;

    // The one owner of the records every window of the project shares
    // (increment variables, value lists, added items): made on first need
    // by RecordsOf (project/ProjectRecords.h), kept alive by the windows
    // that listen to it.
    std::shared_ptr<ProjectRecords> records;

    // The drawing of that name, or null.
    Drawing* FindDrawing(const std::string& name) const noexcept;
    // Appends a drawing and makes this project its owner.
    Drawing& AddDrawing(std::unique_ptr<Drawing> drawing);
};
// Records complete.
