// The four levels of every item library tree: project type or norm volume
// (FENLEI), category or chapter (LEIBIE), item (MINGCHENG), size
// (GUIGE). Each level owns the level below it; back pointers lead upwards.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct FENLEI;
struct LEIBIE;
struct MINGCHENG;
class RowData;
class TableClass;

struct GUIGE {
    std::string strGuige;      // size (规格)
    std::string strZengjia;    // increment code
    std::string strD;          // D value
    MINGCHENG* pMingcheng = nullptr;
    // The record of the item templates as read that this one is a copy of
    // (ItemTemplates.h); 0 for one the user made. Never written to a file.
    int iOrigin = 0;
};

struct MINGCHENG {
    std::string strName;
    std::string strDanwei;     // unit
    std::string strNum;        // code
    std::vector<std::unique_ptr<GUIGE>> listGuige;
    std::string strXiaoshu;    // decimals text
    std::string strZhuGuize;   // main rule (norm items: the work content)
    std::string strXiangGuize; // related rule (norm items: the features)
    std::string strChangyongZhu;   // "1": a common main item
    std::string strChangyongXiang; // "1": a common related item
    // Two texts of a template item that the program keeps for whoever wrote
    // them: read with the item and written back with it, never shown.
    std::string strYuliu9;
    std::string strYuliu10;
    LEIBIE* pLeibie = nullptr;
    std::string strVal;        // value, when the record stands for an increment value
    std::string strBeizhu;     // remark
    int iOrigin = 0;           // as GUIGE::iOrigin
};

struct LEIBIE {
    std::string strName;
    std::vector<std::unique_ptr<MINGCHENG>> listMingcheng;
    FENLEI* pFenlei = nullptr;
    int iOrigin = 0;           // as GUIGE::iOrigin
};

struct FENLEI {
    std::string strName;
    std::vector<std::unique_ptr<LEIBIE>> listLeibie;
};

// A library: its types by name (a later type of the same name replaces the
// earlier one), each owning the tree beneath it.
using LibraryMap = std::map<std::string, std::unique_ptr<FENLEI>>;

// The first category of the type whose name is exactly `name` (letter case
// counts), or null; null for no type.
LEIBIE* FindTemplateCategory(const FENLEI* type, std::string_view name);
// The same among a list of categories that belongs to no type (the
// data-add page's increment categories).
LEIBIE* FindTemplateCategory(const std::vector<std::unique_ptr<LEIBIE>>& categories, std::string_view name);
// The first item of the category whose name is exactly `name`, or null; null
// for no category.
MINGCHENG* FindTemplateItem(const LEIBIE* category, std::string_view name);
// The first size of the item whose text is exactly `name`, or null; null for
// no item.
GUIGE* FindListEntryByName(std::string_view name, const MINGCHENG* item);
// The D value a library gives an item's size with an increment: in each
// category the first item named `name`, of its sizes the first whose text is
// `size`, whose increment code is `increment` and whose D value is not
// empty; the first found, empty when none.
std::string FindSizeDValue(const LibraryMap& library, std::string_view name, std::string_view size,
                           std::string_view increment);

// The bill item a code stands for: a code of 12 characters is its item's
// 9-character code followed by a serial of 3, so its first 9; any other code
// as it is.
std::string_view BillItemCode(std::string_view code);

// A bill code some rows of the project hold, with the unit and feature
// (项目特征) that the bill summary groups it by.
struct BillCodeUse {
    std::string_view code;
    std::string_view unit;
    std::string_view feature;
};

// The code rows of this unit and feature take when a bill item is picked for
// them. A library item's code of 9 digits gets a serial of 3, so that the
// rows group with the project's other rows of that item: the code those rows
// give the same unit and feature when some do; else the rows' own code when
// it is of this item and no other row holds it; else the lowest serial no
// other row of the item holds. `others` are the project's other rows' codes.
// Any other picked code is taken as it is.
std::string SerialBillCode(std::string_view picked, std::string_view unit, std::string_view feature,
                           std::string_view current, const std::vector<BillCodeUse>& others);

// SerialBillCode for the rows of one change that take picked bill items,
// one row after another: `row` gives the unit, feature and current code;
// every row of `project` (main and related) but the `own` rows the others,
// together with the codes that rows of the same change took before it. The
// project's codes are gathered once, by item, when a first 9-digit item is
// picked: a change of many rows costs no walk of the project per row.
class ProjectBillCodes {
public:
    ProjectBillCodes(const TableClass& project, std::span<RowData* const> own = {});
    ProjectBillCodes(const ProjectBillCodes&) = delete;
    ProjectBillCodes& operator=(const ProjectBillCodes&) = delete;
    ~ProjectBillCodes();

    // The code the row takes; it counts as given for the rows after it.
    std::string Give(std::string_view picked, const RowData& row);

private:
    struct Item;
    Item& ItemOf(std::string_view itemCode);
    void Gather();

    const TableClass& m_project;
    std::span<RowData* const> m_own;
    bool m_gathered = false;
    std::unordered_map<std::string, std::unique_ptr<Item>> m_items;  // by the item's 9 digits
};

// ProjectBillCodes for a single row.
std::string ProjectBillCode(std::string_view picked, const RowData& row, const TableClass& project,
                            std::span<RowData* const> own);

// New rows, not yet the project's, each with its related rows: a bill code
// of a picked item's 9 digits takes its 12-digit form through
// ProjectBillCode, row after row, so that rows of the item with the same
// unit and feature share one code and the others take serials of their own.
void GiveProjectBillCodes(std::span<RowData* const> rows, const TableClass& project);

// The bill library's (清单库) item names by their codes, for whatever shows
// the item a row's bill code stands for. Where a code is given twice the
// later one in library order stands.
class BillItemNames {
public:
    BillItemNames() = default;
    explicit BillItemNames(const std::vector<std::unique_ptr<FENLEI>>& volumes);
    // The name of the item a bill code stands for: a code of 12 characters
    // is the item's 9-character code followed by a serial and is found by
    // its first 9, any other code as it is; null when the library has none.
    const std::string* Find(std::string_view code) const;

private:
    std::unordered_map<std::string, std::string> m_names;
};
