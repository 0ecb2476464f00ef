// What the reconciliation code of the quantity table view shares: the keys
// under which own and submitted rows meet, the work folder of a submitted
// project and the writing of one link into a summary row.
#pragma once

#include "tables/SummaryEntries.h"

#include <filesystem>
#include <memory>
#include <string>

class CTableFrame;
class CTableView;
class Project;
class RowData;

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

// Grid row `row` of the summary shows its link to `link`: the submitted
// quantity, the difference to the row's 工程量 and its ratio (empty within
// ±0.003, "新增" against 0), the submitted name (carrying the link as item
// data), 规格 and unit.
void WriteReconcileLinkCells(CTableView& view, long row, const DUILIANG_ROW& link);

// The table window's reconciliation commands 37502, 37504, 37506, 37525 and
// the unlinking ones (37505-37515 but 37506 and 37508) reach its view.
void BindReconcileCommands(CTableFrame& frame);
