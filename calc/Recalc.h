// Recalculation of a whole project from its stored measurement elements,
// without a drawing window: every row's formula is rebuilt from its rule and
// elements and stored as formula "=" value.
//
// Three commands of the project tree run it: RecalcProjectRows (547),
// RecalcProjectRowsAlt (548, which also takes the rule's braces apart and
// keeps "(X+Y)" and "X+Y" whole) and RecalcLinesAndRows (555, which first
// re-measures lines and arcs from their geometry: into L for rows in the
// keyword form, whose X is a factor, into X for the others, as
// MeasuredLengthText decides).
//
// A row may name an element number that is not stored for its drawing: that
// number is skipped. A main row none of whose element numbers is stored is
// left unchanged with its related rows, like a row without elements. A row or
// element whose recalculated text equals the text it has is not rewritten.
//
// A row whose rule holds a quantity keyword ("面积", "长度", "长度*高度",
// "个数", "体积") is rebuilt in the keyword form, exactly as the data-add
// page wrote it (BuildKeywordExpression); every other rule in the variable
// form. A row whose new formula has no value keeps the one it had and is
// listed in the report. A recalculation changes the numbers of a formula,
// not its form: the remarks written into it stay, and a quantity written as
// a bare total (the batch count's "3") stays a total; a formula whose terms
// no longer match its rule and elements is written anew.
#pragma once

#include "Ordaline/Records.h"
#include "calc/RowFormula.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The elements the row evaluators look rows up in (the stored elements of
// the drawing being recalculated) and the project they belong to.
struct RecalcContext
{
    const Project& project;
    const calc::ElementMap& elements;
    // The drawing window's 重新计算 reads an empty rule as its formula
    // builder does, as 面积 (DrawingWindowRule); the project's
    // recalculation reads it as X.
    bool emptyRuleIsArea = false;
};

// What a recalculation did.
struct RecalcReport
{
    int rowsStored = 0;            // main and related rows whose formula changed, written back
    int elementsStored = 0;        // lines and arcs whose re-measured value changed, written back
    int elementsWithoutScale = 0;  // lines and arcs left as they were: the drawing's scale text is unusable
    int missingElements = 0;       // element numbers of rows not stored for their drawing
    // Rows whose rule and elements give no value (no element has the value
    // the rule needs, a variable without a value, a formula that does not
    // evaluate): they keep the formula they had, for the user to be told.
    // The project's own rows, in project order.
    std::vector<const RowData*> keptRows;

    // Where the calling thread spent its time, in seconds; for measurements.
    struct Seconds
    {
        double reading = 0;     // reading the elements
        double computing = 0;   // re-measuring and building formulas, or waiting for them
        double storing = 0;     // writing rows and elements
        double committing = 0;  // the final commit
    } seconds;
};

// The element map of a drawing that is open in a window, or null when it is
// not; the re-measured values of 555 are copied into it.
using LoadedElementsLookup = std::function<calc::ElementMap*(const Drawing&)>;

// What the user is told of rows a recalculation kept: how many, and the
// first few by name (a related-item row after its main row's) and drawing.
std::string KeptRowsText(const std::vector<const RowData*>& rows);

// Each runs over the project's drawings in order and stores the rows (and
// for 555 the elements) of the whole project in one transaction. On a store
// failure the error propagates, the database is left as it was and so are the
// rows in memory. The project's database must be open. All database work and
// the `loaded` calls happen on the calling thread; the formulas of one drawing
// are built on a worker meanwhile, so nothing else may touch the project's
// rows until the call returns.
RecalcReport RecalcProjectRows(Project& project);
RecalcReport RecalcProjectRowsAlt(Project& project);
RecalcReport RecalcLinesAndRows(Project& project, const LoadedElementsLookup& loaded = {});

// Re-measures a line or an arc: strX becomes its scaled length with six
// decimals. shortest 0 follows the element's extensions, otherwise the
// straight distance between its outer points is taken. Returns false and
// leaves the element unchanged for other kinds and for a scale text that is
// not usable.
bool RecalcLineLength(CCeliangLine& element, std::string_view horizontalScale,
                      std::string_view verticalScale, int shortest);

// Rebuilds and evaluates the row's formula and sets strGong to formula "="
// value ("等参数为空，请检查蓝色测量图元并赋值" when the evaluator returned
// -1). A related-item row first takes a copy of its main row's element
// numbers and the value of its main row's stored formula. Returns the
// evaluator's result.
int RecalcRowFormula(RowData& row, const RecalcContext& context, const std::string& thickness);
int RecalcRowFormulaAlt(RowData& row, const RecalcContext& context, const std::string& thickness);

// As RecalcRowFormula, for a recalculation that must not lose a formula: a
// row whose new formula has no value keeps its formula (and its element
// numbers) and false is returned.
bool RecalcRowKeepingFormula(RowData& row, const RecalcContext& context, const std::string& thickness);
bool RecalcRowKeepingFormulaAlt(RowData& row, const RecalcContext& context, const std::string& thickness);
// The thickness (H) a recalculation hands the row, with three decimals: its
// main row's 厚度 and those of the related rows down to it.
std::string HandedDownThickness(const RowData& row);

// The value of the formula RecalcRowFormula would give the row, none when
// that formula would have none; the row is left as it is.
std::optional<double> RecalcValue(const RowData& row, const RecalcContext& context, const std::string& thickness);

// The formula of a main row over all its elements, of any kind. Returns the
// result of the check evaluation (0 when none was made), -1 for a rule
// mixing G with element variables.
int RecalcMainRowFormula(const RecalcContext& context, const RowData& row, std::string& formula);
int RecalcMainRowFormulaAlt(const RecalcContext& context, const RowData& row, std::string& formula);

// The formula of a related-item row; G is the main row's value, H the
// thickness handed down. Returns 0, or -1 for row and element variables mixed.
int RecalcRelatedRowFormula(const RecalcContext& context, const RowData& row, const std::string& mainValue,
                            const std::string& thickness, std::string& formula);
int RecalcRelatedRowFormulaAlt(const RecalcContext& context, const RowData& row, const std::string& mainValue,
                               const std::string& thickness, std::string& formula);
