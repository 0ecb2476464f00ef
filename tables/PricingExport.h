// 计价格式导出 (37431): the summary as pricing software takes it, one line
// per code under a line per group, into the table's grid dialog, where
// 编号对应名称 completes the names and 37430 writes the workbook.
#pragma once

#include <string>
#include <vector>

class JinduState;

// What one summary row gives the export, copied on the user-interface thread.
struct PricingEntry {
    enum class Kind {
        Item,     // a quantity-summary row, or a bill-summary row without bill code
        Bill,     // a bill row of the bill summary
        Norm,     // a norm line under the bill row before it
        Heading,  // the bill summary's heading over its rows without bill code
    };
    Kind kind = Kind::Item;
    std::string floor, room, system;  // strFenbu, strBuwei, strXitong of its first row
    // Item: its rows' norm codes; Bill: the bill code; Norm: the norm code.
    std::string code;
    std::string name;     // as the row shows it; a heading's text
    std::string feature;  // a bill row's 项目特征
    // Item: its rows' locations, each once (JoinedRowTexts): the line's
    // quantity counts them all.
    std::string location;
    std::string unit;
    std::string quantity;  // SummaryQuantityText of the entry
    bool unevaluated = false;  // a row of it has no value (counted 0)
};

// The columns of the export: 序号, 编号, 项目名称, in the bill summary
// 项目特征描述, then 项目位置, 单位, 工程量.
std::vector<std::string> PricingColumns(bool billSummary);

// The lines of the export, one text per column, one group per value in the
// order group values are listed (CompareGroupValues; "空" for the rows
// without one, last): modes 2, 3, 4 a group line (room, system, floor)
// before its lines; modes 5 and 6 a floor line once per floor and a room (5)
// or system (6) line before each of its groups; then a numbered line per
// item or bill row in the table's order, each norm line unnumbered under its
// bill row with its own quantity; the heading line within each group before
// the first of its rows under the heading. Modes outside 1 to 6 give no
// line. Each line steps the progress, whose total is the number of lines.
// `unevaluated`, when given, gets per line whether it is the line of an
// entry with a row without value (the summary's pink).
std::vector<std::vector<std::string>> PricingLines(const std::vector<PricingEntry>& entries, int mode,
                                                   bool billSummary, JinduState& progress,
                                                   std::vector<char>* unevaluated = nullptr);
