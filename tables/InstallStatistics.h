// Installation statistics of the quantity table window, shown in its grid
// dialog: riser pipes (37488: the risers of the pipe rows ruled "X" or
// "X*W"), Y parts (37489: the Y values of the rows ruled with "X+Y") and
// duct sizes (37496: the ducts of the table by kind and size class).
//
// A statistic makes rows of its own (never stored), each carrying a formula;
// rows of one name and location add up into one grid line:
//
//   CTableView::RecalcInstallationLines(0);   // rows from every drawing's risers
//   CTableView::FillInstallationStatistics(); // grouped into the grid dialog
#pragma once

#include "VeltranoMfc/Expression.h"
#include "calc/IncrementVariables.h"
#include "calc/RowFormula.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CCeliangLine;
class Project;
class RowData;

enum class StatisticsKind { Risers = 0, YParts = 1 };

// Whether an element of a drawing takes part: a riser (kind 2) whose L is not
// "1" and whose X is not "0"; for the Y parts a line, arc or riser with a Y,
// whose X is then taken as "0" so that only Y counts.
bool KeepStatisticsElement(CCeliangLine& element, StatisticsKind kind);

// Whether a row counts: for the risers its rule is exactly "X" or "X*W" and
// its name and location name a pipe (PC, PVC, 管, DN, DE; a related row also
// SC) but no wire (线, 电缆); for the Y parts its rule holds "X+Y".
bool IsStatisticsRow(const RowData& row, StatisticsKind kind);

// A statistics row for `source` over the element numbers given: its rule,
// name, location, multiple, unit and decimals.
std::unique_ptr<RowData> MakeStatisticsRow(const RowData& source, std::vector<int> elements);

// Builds the row's formula over the elements the map holds and sets strGong
// to formula "=" value (with the row's decimals, those of the row it was made
// for), or "0" when the formula cannot be built. Returns the builder's result.
int EvaluateStatisticsRow(RowData& row, const Project& project, const calc::ElementMap& elements);

// The quantity a statistics row adds: its formula's value counted as every
// table counts a row (calc::CountedQuantity: at the row's decimals, times
// its multiple), 0 for a formula that does not evaluate.
double StatisticsRowValue(const RowData& row, const CValueMap* variables);

// The one number of a size text as a negative (D400 gives -400), the larger
// of two (500×320 gives 500), 0 for none or more than two (at most 16 are
// read). Digits and "." make a number; its integer part counts.
int ParseSizeNumber(std::string_view text);

// The size class of a duct size ("320 < D(b) <= 450"), empty above 4000.
std::string DuctSizeClass(int size);

// The duct statistics row of a table row whose name holds 风 and 管, or null
// when it is no duct of a readable size up to 4000: a circular duct (圆 in
// the name) has one number in name and location, a rectangular one two.
// It counts the row's formula with its increment and deduction, as every
// table counts the row (`review`: a row deleted in review counts 0).
std::unique_ptr<RowData> MakeDuctRow(const RowData& row, const IncrementVariables& increments, bool review);

// One grid line of a statistic.
struct StatisticsLine {
    std::string name;
    std::string location;
    std::string unit;      // of the group's first row
    double quantity = 0;   // the sum of the group's rows
    // Shown with the most decimals of its rows, at least 2, as the other
    // tables show a line: every digit it counted.
    int decimals = 2;
};

// The rows grouped by name and location. Installation statistics: names,
// then locations, in text order; duct statistics: kinds in text order, each
// by size class.
std::vector<StatisticsLine> GroupStatisticsRows(const std::vector<std::unique_ptr<RowData>>& rows,
                                                const CValueMap* variables, bool bySizeClass);
