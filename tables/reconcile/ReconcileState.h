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

// The key under which own and submitted rows meet: the quantity summary's
// own key of the mode (SummaryMaps::JoinLevelTexts) from a name, a location
// and the mode's group value, the location a part of it only `withLocation`
// (项目位置参与汇总). Both sides are grouped and matched by it, so an own
// summary row is never compared with a part of what it sums; of the rows
// under it a line meets those whose units meet its own
// (ReconcileUnitsMeet).
std::string ReconcileKeyOf(int summaryMode, bool withLocation, const std::string& name, const std::string& location,
                           const std::string& group);
// Whether a submitted row's unit and an own line's may be compared: equal,
// or one of them not given (a sheet without a unit column). 4 m against 4 套
// is no difference of 0.
bool ReconcileUnitsMeet(const std::string& submitted, const std::string& own);
// The group value of a row in a reconciliation summary mode (2 strBuwei,
// 3 strXitong, 4 strFenbu; "" otherwise).
std::string ReconcileOwnGroup(const RowData& row, int summaryMode);
// The key of an own row; the same of a submitted row's own texts, and of the
// own row a submitted row is linked to.
std::string ReconcileOwnKey(const RowData& row, int summaryMode, bool withLocation);
std::string ReconcileSubmittedKey(const ReconcileRowRecord& row, int summaryMode, bool withLocation);
std::string ReconcileLinkedKey(const ReconcileRowRecord& row, int summaryMode, bool withLocation);

// "工程Veltrano对量" in the project's folder: the submitted project's copy.
std::filesystem::path ReconcileWorkFolder(const Project& project);
// The submitted project of a folder, opened and its rows read; null with
// `reason` set when the folder holds no project this program reads. Throws
// when the database fails while it is read. Touches no window.
std::unique_ptr<Project> ReadSubmittedProjectCopy(const std::filesystem::path& folder, std::string& reason);
// Each row of a submitted project, main rows each followed by their related
// rows, as the summary takes its own.
void ForEachSubmittedProjectRow(Project& project, const std::function<void(RowData&)>& visit);
// The submitted project's rows summed as the quantity summary sums its own
// in `summaryMode`: per the mode's group, item name and, only
// `withLocation`, 规格 (empty otherwise), in the order of those levels; each
// submitted row carries its rows, is numbered from 1 and holds its quantity
// as the summary sums its own. Throws when the project's increment
// variables cannot be read. Touches no window.
std::vector<std::unique_ptr<DUILIANG_ROW>> SummarizeSubmittedProject(Project& project, int summaryMode,
                                                                     bool withLocation);

// Grid row `row` of the summary shows its link to `links` (one or more
// submitted rows under the row's key, the first carrying the link as item
// data of "(送审)名称"): their quantity summed and shown with the decimals
// of the rows behind it, its difference to the row's quantity (the
// confirmed one when the row has one) and ratio by calc::CompareQuantity,
// the first one's name and unit, and the 规格 they share.
void WriteReconcileLinkCells(CTableView& view, long row, const std::vector<const DUILIANG_ROW*>& links);

// The table window's reconciliation commands 37502, 37504, 37506, 37525 and
// the unlinking ones (37505-37515 but 37506 and 37508) reach its view.
void BindReconcileCommands(CTableFrame& frame);
