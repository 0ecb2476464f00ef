// 计价格式导出 (37431): the summary as pricing software takes it, one line
// per code under a line per group, into the table's grid dialog, where
// 编号对应名称 completes the names and 37430 writes the workbook.
#pragma once

#include <string>
#include <vector>

class JinduState;

inline constexpr int kPricingExportCommand = 37431;

// What one summary row gives the export, copied on the user-interface thread.
struct PricingEntry {
    std::string floor, room, system;  // strFenbu, strBuwei, strXitong of its first row
    std::string name, location, unit;
    std::string quantity;             // SummaryQuantityText of the entry
    std::string normCode, billCode;   // strDingeCode, strQingdanCode of its first row
};

// The lines of the export (序号, 编号, 项目名称, 项目位置, 单位, 工程量):
// modes 2, 3, 4 a group line (room, system, floor) where the key changes;
// modes 5 and 6 a floor line and a room (5) or system (6) line at each
// change of floor and the second line alone at a change of that key; then
// per entry its norm code line, after its bill code line in the bill
// summary when it has one. Modes outside 1 to 6 give no line. Each line
// steps the progress, whose total is the number of lines.
std::vector<std::vector<std::string>> PricingLines(const std::vector<PricingEntry>& entries, int mode,
                                                   bool billSummary, JinduState& progress);
