// The columns an undo step or a table window's edit may set one at a time, on
// an element (celiangbiao) or a row (Row / RowChild), and how each is held: as text, or as the integer
// value of the text. Memory and store use the same table, so a column the
// replay can set in memory is exactly a column it can store, and a name that
// is not in the table is refused by both (it never becomes part of a
// statement).
//
//   SetElementColumnValue(line, "strX", "2");     // memory
//   store.Access_SetElementColumn(db, "strX", "2", line.iNum, drawName);  // store
#pragma once

#include "Ordaline/Records.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <string_view>

// A settable column (ColumnSetters.h) and the text it takes; the text is
// the caller's and must outlive the write.
struct ColumnValue {
    std::string_view column;
    const std::string* value = nullptr;
};

template <class Record>
struct SettableColumn {
    std::string_view name;
    std::string Record::* text = nullptr;  // a text member, or
    int Record::* integer = nullptr;       // an integer member; neither: stored only
    bool storedAsInteger = false;
};

inline constexpr std::array<SettableColumn<CCeliangLine>, 11> kSettableElementColumns{{
    {"strX", &CCeliangLine::strX},
    {"strL", &CCeliangLine::strL},
    {"strW", &CCeliangLine::strW},
    {"strR", &CCeliangLine::strR},
    {"strC", &CCeliangLine::strC},
    {"strS", &CCeliangLine::strS},
    {"strV", &CCeliangLine::strV},
    {"strY", &CCeliangLine::strY},
    {"strBeizhu", &CCeliangLine::strBeizhu},
    {"iLineCount", nullptr, &CCeliangLine::iLineCount, true},
    // The link of an element is kept by the caller (row lists and the
    // element's own iRowNum): only the stored column follows here.
    {"iRowNum", nullptr, nullptr, true},
}};

inline constexpr std::array<SettableColumn<RowData>, 24> kSettableRowColumns{{
    {"strDinge", &RowData::strDinge},
    {"strQingdan", &RowData::strQingdan},
    {"strFenbu", &RowData::strFenbu},
    {"strBuwei", &RowData::strBuwei},
    {"strXitong", &RowData::strXitong},
    {"strZhilu", &RowData::strZhilu},
    {"strMingcheng", &RowData::strMingcheng},
    {"strGuige", &RowData::strGuige},
    {"strShijian", &RowData::strShijian},
    {"strBeizhu", &RowData::strBeizhu},
    {"strNeirong", &RowData::strNeirong},
    {"strXishu", &RowData::strXishu},
    {"strDanwei", &RowData::strDanwei},
    {"strGong", &RowData::strGong},
    {"strHoudu", &RowData::strHoudu},
    {"strXGongshi", &RowData::strXGongshi},
    {"strXR", &RowData::strXR},
    {"strDian", &RowData::strDian},
    // The review's change flags, set with the field a data-table edit changes.
    {"strXiugai", &RowData::strXiugai},
    {"iShunxu", nullptr, &RowData::iShunxu, true},
    {"iRowColor", nullptr, &RowData::iRowColor, true},
    // What the table window sets: the mark and the codes.
    {"strFlag", &RowData::strFlag},
    {"strDingeCode", &RowData::strDingeCode},
    {"strQingdanCode", &RowData::strQingdanCode},
}};

// The entry of that exact (case-sensitive) name, or null.
template <class Record, std::size_t N>
const SettableColumn<Record>* FindSettableColumn(const std::array<SettableColumn<Record>, N>& table,
                                                 std::string_view column) noexcept
{
    const auto it = std::find_if(table.begin(), table.end(), [&](const auto& c) { return c.name == column; });
    return it == table.end() ? nullptr : &*it;
}

// The integer a text stands for: leading blanks, an optional sign, decimal
// digits up to the first other character; 0 without digits. A number beyond
// int saturates instead of wrapping.
inline int ColumnIntegerValue(std::string_view text) noexcept
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

namespace column_setters_detail {
template <class Record, std::size_t N>
bool SetColumnValue(const std::array<SettableColumn<Record>, N>& table, Record& record, std::string_view column,
                    std::string_view value)
{
    const auto* entry = FindSettableColumn(table, column);
    if (!entry)
        return false;
    if (entry->text)
        (record.*(entry->text)).assign(value);
    else if (entry->integer)
        record.*(entry->integer) = ColumnIntegerValue(value);
    return true;
}
}  // namespace column_setters_detail

// Sets the element's member of that name to the value (the integer value for
// iLineCount; iRowNum is left alone); false for a column not in the table.
inline bool SetElementColumnValue(CCeliangLine& line, std::string_view column, std::string_view value)
{
    return column_setters_detail::SetColumnValue(kSettableElementColumns, line, column, value);
}

// The same for a row (the integer value for iShunxu).
inline bool SetRowColumnValue(RowData& row, std::string_view column, std::string_view value)
{
    return column_setters_detail::SetColumnValue(kSettableRowColumns, row, column, value);
}

namespace column_setters_detail {
template <class Record, std::size_t N>
bool ColumnHolds(const std::array<SettableColumn<Record>, N>& table, const Record& record, std::string_view column,
                 std::string_view value)
{
    const auto* entry = FindSettableColumn(table, column);
    if (!entry)
        return false;
    if (entry->text)
        return record.*(entry->text) == value;
    return !entry->integer || record.*(entry->integer) == ColumnIntegerValue(value);
}
}  // namespace column_setters_detail

// Whether the row's member of that name holds the value as SetRowColumnValue
// would set it; false for a column not in the table.
inline bool RowColumnHolds(const RowData& row, std::string_view column, std::string_view value)
{
    return column_setters_detail::ColumnHolds(kSettableRowColumns, row, column, value);
}

// The same for an element (a column the setter leaves alone, iRowNum, holds
// any value).
inline bool ElementColumnHolds(const CCeliangLine& line, std::string_view column, std::string_view value)
{
    return column_setters_detail::ColumnHolds(kSettableElementColumns, line, column, value);
}
