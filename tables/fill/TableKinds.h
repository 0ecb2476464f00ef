// The four table kinds (UTF-8): what a table window shows and fills. The
// project tree gives only the summary and the detail nodes of their own.
#pragma once

inline constexpr const char* kSummaryTable = "工程量汇总表";
inline constexpr const char* kBillSummaryTable = "工程量清单汇总表";
inline constexpr const char* kStatisticsTable = "工程量统计表";
inline constexpr const char* kDetailTable = "工程量计算明细表";
