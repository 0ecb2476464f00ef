// What the reconciliation code of the quantity table view shares: the keys
// under which own and submitted rows meet, the work folder of a submitted
// project and the writing of one link into a summary row.
#pragma once

#include "tables/fill/SummaryEntries.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CTableFrame;
class CTableView;
class Project;
class RowData;

// Name, location and group as one key: no two triples of texts give one.
std::string ReconcileKeyOf(const std::string& name, const std::string& location, const std::string& group);
// The group value of a row in a reconciliation summary mode (2 strBuwei,
// 3 strXitong, 4 strFenbu; "" otherwise).
std::string ReconcileOwnGroup(const RowData& row, int summaryMode);
// Name, location and the mode's group value of an own row, as one key; the
// same texts of a submitted row, and of the own row a submitted row is
// linked to, give the same key.
std::string ReconcileOwnKey(const RowData& row, int summaryMode);
std::string ReconcileSubmittedKey(const ReconcileRowRecord& row, int summaryMode);
std::string ReconcileLinkedKey(const ReconcileRowRecord& row, int summaryMode);

// "工程Veltrano对量" in the project's folder: the submitted project's copy.
std::filesystem::path ReconcileWorkFolder(const Project& project);
// The submitted project of a folder, opened and its rows read; null with
// `reason` set when the folder holds no project this program reads. Throws
// when the database fails while it is read. Touches no window.
std::unique_ptr<Project> ReadSubmittedProjectCopy(const std::filesystem::path& folder, std::string& reason);
// Each row of a submitted project, main rows each followed by their related
// rows, as the summary takes its own.
void ForEachSubmittedProjectRow(Project& project, const std::function<void(RowData&)>& visit);
// The submitted project's rows summed per item name, 规格 and the summary
// mode's group, in the order of those levels: each submitted row carries
// its rows, is numbered from 1 and holds its quantity as the summary sums
// its own. Throws when the project's increment variables cannot be read.
// Touches no window.
std::vector<std::unique_ptr<DUILIANG_ROW>> SummarizeSubmittedProject(Project& project, int summaryMode);

// Grid row `row` of the summary shows its link to `link`: the submitted
// quantity, the difference to the row's 工程量 and its ratio (empty within
// ±0.003, "新增" against 0), the submitted name (carrying the link as item
// data), 规格 and unit.
void WriteReconcileLinkCells(CTableView& view, long row, const DUILIANG_ROW& link);

// The table window's reconciliation commands 37502, 37504, 37506, 37525 and
// the unlinking ones (37505-37515 but 37506 and 37508) reach its view.
void BindReconcileCommands(CTableFrame& frame);
