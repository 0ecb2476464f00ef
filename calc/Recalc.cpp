#include "calc/Recalc.h"

#include "calc/RowFormula.h"

#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "calc/Formula.h"
#include "calc/RuleLanguage.h"
#include "calc/VariableForm.h"
#include "platform/NumberFormat.h"
#include "platform/Sqlite.h"
#include "platform/SideBySide.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

enum class Variant { Plain, Alt };

using ElementList = std::vector<const CCeliangLine*>;

// The elements of `numbers` that `find` knows, ascending by number; numbers
// it does not know are skipped.
template <class Find>
ElementList LinkedElements(const std::vector<int>& numbers, Find find)
{
    ElementList list;
    list.reserve(numbers.size());
    for (const int number : numbers) {
        if (const CCeliangLine* element = find(number))
            list.push_back(element);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const CCeliangLine* a, const CCeliangLine* b) { return a->iNum < b->iNum; });
    return list;
}

ElementList LinkedElements(const calc::ElementMap& elements, const std::vector<int>& numbers)
{
    return LinkedElements(numbers, [&](int number) -> const CCeliangLine* {
        const auto found = elements.find(number);
        return found == elements.end() ? nullptr : found->second;
    });
}

calc::RuleOptions OptionsFor(Variant variant, calc::RowKind kind)
{
    calc::RuleOptions options;  // full-width digits are folded in every variant
    if (variant == Variant::Plain) {
        options.takeBraces = false;
        options.xPlusYAsSymbols = false;
    } else if (kind == calc::RowKind::Related) {
        options.emptyIsXBeforeBraces = true;
    }
    return options;
}

// `value` receives the formula's value when the check evaluation found it.
int MainFormula(Variant variant, const Project& project, const RowData& row, const ElementList& elements,
                calc::TermCounter& counter, std::string& formula, std::optional<double>* value = nullptr)
{
    std::string tail;
    calc::PartSetup setup = calc::PrepareRule(calc::Builder::RecalcMain, calc::RowKind::Main,
                                              OptionsFor(variant, calc::RowKind::Main), row, project, tail);
    setup.gSkipsDeleted = true;

    calc::PartOutcome outcome = calc::BuildPart(setup, elements, tail, counter);
    formula = std::move(outcome.formula);
    if (value != nullptr)
        *value = outcome.value;
    if (outcome.mixed)
        return -1;
    return outcome.evaluation.value_or(0);
}

// `linkedCount` is the number of element numbers the row took from its main row.
int RelatedFormula(Variant variant, const Project& project, const RowData& row, int linkedCount,
                   const ElementList& elements, const std::string& mainValue, const std::string& thickness,
                   calc::TermCounter& counter, std::string& formula)
{
    std::string tail;
    calc::PartSetup setup = calc::PrepareRule(calc::Builder::RecalcRelated, calc::RowKind::Related,
                                              OptionsFor(variant, calc::RowKind::Related), row, project, tail);
    setup.gSkipsDeleted = true;
    setup.relatedG = calc::FormatRowValue(calc::ReadNumber(mainValue), row.strDian);
    setup.heightText = thickness;
    setup.linkedCount = linkedCount;

    calc::PartOutcome outcome = calc::BuildPart(setup, elements, tail, counter);
    formula = std::move(outcome.formula);
    return outcome.mixed ? -1 : 0;
}

// The value of a main row's stored formula, as its related rows take it.
std::string StoredValue(const Project& project, const RowData& main)
{
    std::string formula = main.strGong;
    CutAtEquals(formula);
    std::string value;
    EvaluateExpression(&project.m_mapVariables, formula, 1.0, value, calc::DecimalsForValues(main.strDian));
    return value;
}

// What a row stores after a recalculation.
struct StoredText
{
    int result = 0;     // the evaluator's result
    std::string gong;   // formula "=" value, or the message for missing parameters
    // The value written after the "=", when reading gong back gives it: the
    // formula holds no "=" of its own. Related rows take it as G.
    std::optional<std::string> value;
    // The formula has a value: a row whose new text has none is not
    // rewritten by a project recalculation.
    bool computed = false;
};

// The keyword form of a row over its elements, with its value: the text the
// data-add page gave the row when it added it. `describe`: the terms are
// followed by their elements' descriptions.
StoredText KeywordText(const Project& project, const RowData& row, bool related, const std::string& rule,
                       const ElementList& elements, std::size_t linked, bool describe)
{
    StoredText out;
    const int decimals = calc::DecimalsForValues(row.strDian);
    KeywordExpression built =
        BuildKeywordExpression(rule, elements, linked, decimals, project.iShenji == 1, describe, related);
    std::string value;
    out.computed = !built.terms.empty() &&
                   EvaluateExpression(&project.m_mapVariables, built.text, 1.0, value, decimals) == kEvalOk &&
                   !value.empty();
    const bool readsBack = built.text.find('=') == std::string::npos;
    out.gong = std::move(built.text);
    out.gong += "=";
    out.gong += value;
    if (readsBack)
        out.value = std::move(value);
    return out;
}

// A formula as a recalculation sees it: the numbers it may change and the
// rest it keeps, remarks ("[…]", "<…>") left out of the comparison.
struct FormulaShape
{
    std::string skeleton;  // the text without its remarks, each number as '#'
    std::vector<std::string> numbers;
};

bool IsNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

// Walks a formula: `remark` gets each remark whole, `number` each number,
// `other` every other character. An unclosed remark is other text.
template <class Remark, class Number, class Other>
void WalkFormula(std::string_view text, Remark remark, Number number, Other other)
{
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '[' || c == '<') {
            if (const std::size_t close = text.find(c == '[' ? ']' : '>', i + 1); close != std::string_view::npos) {
                remark(text.substr(i, close + 1 - i));
                i = close + 1;
                continue;
            }
        }
        if (IsNumberChar(c)) {
            std::size_t end = i;
            while (end < text.size() && IsNumberChar(text[end]))
                ++end;
            number(text.substr(i, end - i));
            i = end;
            continue;
        }
        other(c);
        ++i;
    }
}

FormulaShape FormulaShapeOf(std::string_view text)
{
    FormulaShape shape;
    WalkFormula(
        text, [](std::string_view) {},
        [&](std::string_view n) {
            shape.skeleton += '#';
            shape.numbers.emplace_back(n);
        },
        [&](char c) { shape.skeleton += c; });
    return shape;
}

bool HasRemark(std::string_view text)
{
    bool found = false;
    WalkFormula(text, [&](std::string_view) { found = true; }, [](std::string_view) {}, [](char) {});
    return found;
}

// A recalculation changes a row's numbers, never the form the row was
// given: the remarks written into its formula stay where they were, the
// "=value" is written only when the row had one, and a quantity written as
// a bare total without a value (the batch count's "3") stays a total. Only
// a formula whose terms no longer match (its rule or its elements changed)
// is replaced by the new one.
void KeepStoredForm(const std::string& stored, StoredText& text)
{
    if (!text.computed || !text.value)
        return;
    const std::size_t equals = stored.find('=');
    const std::string_view before = std::string_view(stored).substr(0, equals);
    const std::string_view formula =
        std::string_view(text.gong).substr(0, text.gong.size() - text.value->size() - 1);
    const FormulaShape was = FormulaShapeOf(before);
    const FormulaShape now = FormulaShapeOf(formula);
    std::string kept;
    if (was.skeleton == now.skeleton) {
        std::size_t next = 0;
        WalkFormula(
            before, [&](std::string_view remark) { kept += remark; },
            [&](std::string_view) { kept += now.numbers[next++]; }, [&](char c) { kept += c; });
    } else if (was.skeleton == "#" && equals == std::string::npos) {
        kept = *text.value;
    } else {
        return;
    }
    if (equals != std::string::npos) {
        kept += '=';
        kept += *text.value;
    }
    text.gong = std::move(kept);
}

// The new strGong of a main row (main null) or of a related row of `main`,
// over the elements already looked up; the row itself is left as it is.
// A keyword rule gives the keyword form, any other the variable form.
// `keepForm`: the row keeps the form of its formula (KeepStoredForm), and a
// keyword row written with its elements' descriptions is written so again.
// `emptyRuleIsArea`: an empty rule is 面积, as the drawing window reads it.
StoredText NewStoredText(Variant variant, const Project& project, const RowData& row, const RowData* main,
                         const ElementList& elements, const std::string& mainValue, const std::string& thickness,
                         calc::TermCounter& counter, bool keepForm = false, bool emptyRuleIsArea = false)
{
    const std::size_t linked = (main != nullptr ? main->listCL : row.listCL).size();
    // A group without elements (a related row written by hand) is read as
    // the variable form, as before there were keyword rows.
    if (const std::string rule = KeywordRuleOf(row, emptyRuleIsArea); !rule.empty() && !elements.empty()) {
        StoredText out = KeywordText(project, row, main != nullptr, rule, elements, linked,
                                     keepForm && HasRemark(row.strGong));
        if (keepForm)
            KeepStoredForm(row.strGong, out);
        return out;
    }
    StoredText out;
    std::string formula;
    std::optional<double> checked;
    out.result = main == nullptr ? MainFormula(variant, project, row, elements, counter, formula, &checked)
                                 : RelatedFormula(variant, project, row, static_cast<int>(linked), elements,
                                                  mainValue, thickness, counter, formula);
    if (out.result == -1) {
        out.gong = calc::kParametersEmptyMessage;
        return out;
    }
    // A formula the check evaluation gave a value is not evaluated again.
    std::string value;
    if (checked)
        WriteEvaluatedValue(*checked, calc::DecimalsForValues(row.strDian), value);
    else
        EvaluateExpression(&project.m_mapVariables, formula, 1.0, value, calc::DecimalsForValues(row.strDian));
    out.computed = !value.empty();
    const bool readsBack = formula.find('=') == std::string::npos;
    out.gong = std::move(formula);
    out.gong += "=";
    out.gong += value;
    if (readsBack)
        out.value = std::move(value);
    if (keepForm)
        KeepStoredForm(row.strGong, out);
    return out;
}

// The new strGong of the row over the elements of its group, the row left
// as it is.
StoredText RowStoredText(Variant variant, const RowData& row, const RecalcContext& context,
                         const std::string& thickness, bool keep)
{
    const RowData* main = row.pParent;
    const std::vector<int>& numbers = main != nullptr ? main->listCL : row.listCL;
    const ElementList elements = LinkedElements(context.elements, numbers);
    const std::string mainValue = main != nullptr ? StoredValue(context.project, *main) : std::string();
    calc::TermCounter counter;
    return NewStoredText(variant, context.project, row, main, elements, mainValue, thickness, counter, keep,
                         context.emptyRuleIsArea);
}

// `keep`: a new text without a value leaves the row as it was, and the row
// keeps the form of its formula.
int RowFormula(Variant variant, RowData& row, const RecalcContext& context, const std::string& thickness,
               bool keep = false, bool* computed = nullptr)
{
    const RowData* main = row.pParent;
    StoredText text = RowStoredText(variant, row, context, thickness, keep);
    if (computed != nullptr)
        *computed = text.computed;
    if (keep && !text.computed)
        return text.result;
    if (main != nullptr)
        row.listCL = main->listCL;
    row.strGong = std::move(text.gong);
    return text.result;
}

double Distance(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

// The measured length of a line or an arc, or nothing (see RecalcLineLength).
std::optional<std::string> RemeasuredLength(const CCeliangLine& e, std::string_view horizontalScale,
                                     std::string_view verticalScale, int shortest)
{
    if (e.iFlag != element_kind::kLine && e.iFlag != element_kind::kArc)
        return std::nullopt;
    double length = 0.0;
    if (shortest == 0) {
        length = e.iFlag == element_kind::kLine ? Distance(e.dbBx, e.dbBy, e.dbEx, e.dbEy)
                                                : e.dbRadii * 3.1415926 * e.dbAngle / 180;
        if (e.iPointFlag == 1 || e.iPointFlag == 3)
            length += Distance(e.dbBx, e.dbBy, e.dbBBx, e.dbBBy);
        if (e.iPointFlag == 2 || e.iPointFlag == 3)
            length += Distance(e.dbBEx, e.dbBEy, e.dbEx, e.dbEy);
    } else {
        switch (e.iPointFlag) {
        case 1: length = Distance(e.dbEx, e.dbEy, e.dbBBx, e.dbBBy); break;
        case 2: length = Distance(e.dbBEx, e.dbBEy, e.dbBx, e.dbBy); break;
        case 3: length = Distance(e.dbBEx, e.dbBEy, e.dbBBx, e.dbBBy); break;
        default: length = Distance(e.dbBx, e.dbBy, e.dbEx, e.dbEy); break;
        }
    }
    const bool wide = std::fabs(e.dbEx - e.dbBx) >= std::fabs(e.dbEy - e.dbBy);
    std::string_view scale = wide ? horizontalScale : verticalScale;
    if (scale.empty())
        scale = wide ? verticalScale : horizontalScale;
    const auto scaled = ScaleLength(length, scale);
    if (!scaled)
        return std::nullopt;
    return platform::FormatFixed(*scaled, 6);
}

// The main rows of the project that link elements, grouped by drawing name,
// in list order.
std::unordered_map<std::string, std::vector<RowData*>> RowsByDrawing(const Project& project)
{
    std::unordered_map<std::string, std::vector<RowData*>> rows;
    for (const auto& row : project.pTable->listRow) {
        if (!row->listCL.empty())
            rows[row->strDrawName].push_back(row.get());
    }
    return rows;
}

// Undoes the in-memory changes of a recalculation whose store failed.
class RowSnapshot
{
public:
    // Sets the row's formula and, when given, its element numbers, keeping
    // what they replace.
    void Replace(RowData& row, std::string&& gong, const std::vector<int>* numbers)
    {
        Saved& saved = m_saved.emplace_back();
        saved.row = &row;
        saved.strGong = std::exchange(row.strGong, std::move(gong));
        if (numbers != nullptr) {
            saved.listCL = std::move(row.listCL);
            row.listCL = *numbers;
        }
    }
    // Takes over what another snapshot keeps.
    void Take(RowSnapshot& other)
    {
        m_taken.push_back(std::move(other.m_saved));
        other.m_saved.clear();
        for (auto& taken : other.m_taken)
            m_taken.push_back(std::move(taken));
        other.m_taken.clear();
    }
    void Restore()
    {
        m_taken.push_back(std::move(m_saved));
        m_saved.clear();
        for (auto& taken : m_taken) {
            for (auto& saved : taken) {
                saved.row->strGong = std::move(saved.strGong);
                if (saved.listCL)
                    saved.row->listCL = std::move(*saved.listCL);
            }
        }
        m_taken.clear();
    }

private:
    struct Saved
    {
        RowData* row = nullptr;
        std::string strGong;
        std::optional<std::vector<int>> listCL;  // only where the numbers were replaced
    };
    std::vector<Saved> m_saved;
    std::vector<std::vector<Saved>> m_taken;  // whole lists, so taking over copies nothing
};

// One drawing's share of a recalculation. The calling thread reads the
// elements, a worker computes the texts, the calling thread stores them: the
// computing never touches the database, and each row and element belongs to
// exactly one drawing's work, so a worker and the calling thread never share
// a record.
struct DrawingWork
{
    const Drawing* drawing = nullptr;
    std::vector<CCeliangLine> elements;          // ascending by number
    const std::vector<RowData*>* rows = nullptr;  // its main rows that link elements; null for none

    // Results of the computing.
    std::vector<const CCeliangLine*> remeasured;  // every line and arc measured again
    std::vector<const CCeliangLine*> changedElements;
    std::vector<const RowData*> changedRows;
    RowSnapshot snapshot;  // the rows changed in memory, as they were
    std::vector<const RowData*> keptRows;  // rows whose formula gave no value: left as they were
    int elementsWithoutScale = 0;
    int missingElements = 0;

    // Ready for the next drawing; the element storage is kept for reuse.
    void Start(const Drawing& next, const std::vector<RowData*>* nextRows)
    {
        drawing = &next;
        rows = nextRows;
        remeasured.clear();
        changedElements.clear();
        changedRows.clear();
        keptRows.clear();
        elementsWithoutScale = 0;
        missingElements = 0;
    }

    const CCeliangLine* Find(int number) const
    {
        const auto found = std::lower_bound(elements.begin(), elements.end(), number,
                                            [](const CCeliangLine& e, int n) { return e.iNum < n; });
        return found != elements.end() && found->iNum == number ? &*found : nullptr;
    }

    // A text the recalculation gives the row: kept in memory, and stored when
    // it differs from the text the row had (a row that would be rewritten
    // with the same text is left alone).
    // A text without a value never replaces the row's formula: the row is
    // kept as it was and told to the user.
    void Apply(RowData& row, StoredText&& text, const std::vector<int>* mainNumbers)
    {
        if (!text.computed) {
            keptRows.push_back(&row);
            return;
        }
        std::string& gong = text.gong;
        const bool gongChanges = row.strGong != gong;
        const bool numbersChange = mainNumbers != nullptr && row.listCL != *mainNumbers;
        if (!gongChanges && !numbersChange)
            return;
        snapshot.Replace(row, std::move(gong), numbersChange ? mainNumbers : nullptr);
        if (gongChanges)
            changedRows.push_back(&row);
    }
};

// Re-measures the drawing's lines and arcs (for 555) and rebuilds the
// formulas of its rows. Pure computing on the work's own records.
void Compute(DrawingWork& work, const Project& project, Variant variant, bool remeasure, bool keepRemeasured)
{
    if (remeasure) {
        const Drawing& drawing = *work.drawing;
        // Each element's length goes where its row's rule reads it; an
        // element of no row is measured as the variable form measures. An
        // element that a keyword row shares with others keeps X as that
        // row's factor.
        std::unordered_map<int, const std::string*> rules;
        if (work.rows != nullptr)
            for (const RowData* row : *work.rows)
                for (const int number : row->listCL) {
                    const auto [at, added] = rules.emplace(number, &row->strXGongshi);
                    if (!added && FormulaKeyword(calc::FoldFullWidth(*at->second)).empty())
                        at->second = &row->strXGongshi;
                }
        static const std::string kNoRule;
        for (CCeliangLine& element : work.elements) {
            const bool extendedLine =
                element.iFlag == element_kind::kLine && element.iPointFlag >= 1 && element.iPointFlag <= 3;
            if (!extendedLine && element.iFlag != element_kind::kArc)
                continue;
            std::optional<std::string> length =
                RemeasuredLength(element, drawing.strBilichi, drawing.strBilichiZ, project.iZuiduanFlag);
            if (!length) {
                ++work.elementsWithoutScale;
                continue;
            }
            if (keepRemeasured)
                work.remeasured.push_back(&element);
            const auto rule = rules.find(element.iNum);
            std::string& measured = MeasuredLengthText(element, rule == rules.end() ? kNoRule : *rule->second);
            // An element measured to the text it has is not rewritten.
            if (*length != measured) {
                measured = std::move(*length);
                work.changedElements.push_back(&element);
            }
        }
    }
    if (work.rows == nullptr)
        return;
    calc::TermCounter counter;
    for (RowData* row : *work.rows) {
        const ElementList elements = LinkedElements(row->listCL, [&](int number) { return work.Find(number); });
        work.missingElements += static_cast<int>(row->listCL.size() - elements.size());
        if (elements.empty())
            continue;
        double thickness = calc::ReadNumber(row->strHoudu);
        StoredText text = NewStoredText(variant, project, *row, nullptr, elements, {},
                                        platform::FormatFixed(thickness, 3), counter, true);
        // The value a related row takes as G is that of the main row's
        // stored formula; reading it back would give the value just written.
        const std::string mainValue =
            text.computed && text.value ? *text.value : StoredValue(project, *row);
        work.Apply(*row, std::move(text), nullptr);
        for (const auto& child : row->listChild) {
            thickness += calc::ReadNumber(child->strHoudu);
            StoredText childText = NewStoredText(variant, project, *child, row, elements, mainValue,
                                                 platform::FormatFixed(thickness, 3), counter, true);
            work.Apply(*child, std::move(childText), &row->listCL);
        }
    }
}

// Runs Compute for one drawing on a worker while the calling thread reads
// and stores; on a single processor it runs on the calling thread when
// waited for. The destructor waits, so no worker outlives the records it
// changes.
class ComputeTask
{
public:
    ComputeTask() = default;
    ComputeTask(const ComputeTask&) = delete;
    ComputeTask& operator=(const ComputeTask&) = delete;
    ~ComputeTask()
    {
        // A work that never started (single processor) is not run at all.
        if (m_future.valid() && m_future.wait_for(std::chrono::seconds(0)) != std::future_status::deferred)
            m_future.wait();
    }

    void Start(DrawingWork& work, const Project& project, Variant variant, bool remeasure, bool keepRemeasured)
    {
        // A worker only pays off with a second processor.
        static const bool kWorker = platform::UsableProcessors() > 1;
        auto task = [&work, &project, variant, remeasure, keepRemeasured] {
            Compute(work, project, variant, remeasure, keepRemeasured);
        };
        try {
            m_future = std::async(kWorker ? std::launch::async : std::launch::deferred, task);
        } catch (const std::system_error&) {
            // No thread to be had: the calling thread does the work, later.
            m_future = std::async(std::launch::deferred, task);
        }
    }
    // Waits for the work and rethrows its failure.
    void Finish() { m_future.get(); }

private:
    std::future<void> m_future;
};

// The seconds since `start`, which then restarts at now: one lap of a phase.
double LapSeconds(std::chrono::steady_clock::time_point& start)
{
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - start).count();
    start = now;
    return seconds;
}

RecalcReport Recalculate(Project& project, Variant variant, bool remeasure, const LoadedElementsLookup& loaded)
{
    RecalcReport report;
    platform::Database& db = project.Db();
    ManageFile store;
    const auto rowsByDrawing = RowsByDrawing(project);
    const auto& drawings = project.listDrawing;
    // The drawing being computed and the next one, being read meanwhile.
    std::array<DrawingWork, 2> works;
    RowSnapshot snapshot;
    // Copies into windows' element maps happen only once the store has taken them.
    struct LoadedUpdate
    {
        CCeliangLine* element;
        std::string strX, strL;
    };
    std::vector<LoadedUpdate> loadedUpdates;
    const bool keepRemeasured = remeasure && static_cast<bool>(loaded);

    try {
        platform::Transaction transaction(db);
        ComputeTask computing;  // declared after the transaction: waited for before any rollback
        auto clock = std::chrono::steady_clock::now();
        auto read = [&](size_t index) {
            const Drawing& drawing = *drawings[index];
            const auto rows = rowsByDrawing.find(drawing.strName);
            DrawingWork& work = works[index % 2];
            work.Start(drawing, rows == rowsByDrawing.end() ? nullptr : &rows->second);
            store.Access_ReadCLForRecalc(db, drawing.strName, work.elements);
            report.seconds.reading += LapSeconds(clock);
        };
        if (!drawings.empty()) {
            read(0);
            computing.Start(works[0], project, variant, remeasure, keepRemeasured);
        }
        for (size_t index = 0; index < drawings.size(); ++index) {
            DrawingWork& work = works[index % 2];
            const bool more = index + 1 < drawings.size();
            if (more)
                read(index + 1);
            computing.Finish();
            snapshot.Take(work.snapshot);
            report.seconds.computing += LapSeconds(clock);
            if (more)
                computing.Start(works[(index + 1) % 2], project, variant, remeasure, keepRemeasured);

            if (calc::ElementMap* open = keepRemeasured ? loaded(*work.drawing) : nullptr) {
                for (const CCeliangLine* element : work.remeasured) {
                    if (const auto found = open->find(element->iNum); found != open->end())
                        loadedUpdates.push_back(LoadedUpdate{found->second, element->strX, element->strL});
                }
            }
            if (!work.changedRows.empty() || !work.changedElements.empty())
                store.Access_UpdataRecalc(db, work.changedRows, work.changedElements);
            report.rowsStored += static_cast<int>(work.changedRows.size());
            report.elementsStored += static_cast<int>(work.changedElements.size());
            report.elementsWithoutScale += work.elementsWithoutScale;
            report.missingElements += work.missingElements;
            report.keptRows.insert(report.keptRows.end(), work.keptRows.begin(), work.keptRows.end());
            report.seconds.storing += LapSeconds(clock);
        }
        transaction.Commit();
        report.seconds.committing += LapSeconds(clock);
    } catch (...) {
        // The worker has been waited for: the rows it changed are all in a snapshot.
        for (auto& work : works)
            snapshot.Take(work.snapshot);
        snapshot.Restore();
        throw;
    }
    for (auto& update : loadedUpdates) {
        update.element->strX = std::move(update.strX);
        update.element->strL = std::move(update.strL);
    }
    return report;
}

}  // namespace

std::string KeptRowsText(const std::vector<const RowData*>& rows)
{
    constexpr std::size_t kNamed = 5;
    std::string text = "有 " + std::to_string(rows.size()) +
                       " 行的计算规则和测量图元算不出工程量，保留了原来的计算式，请检查这些行的计算规则和图元：";
    for (std::size_t i = 0; i < rows.size() && i < kNamed; ++i) {
        const RowData& row = *rows[i];
        text += "\n";
        if (row.pParent != nullptr)
            text += row.pParent->strMingcheng + " - ";
        text += row.strMingcheng + "（" + row.strDrawName + "）";
    }
    if (rows.size() > kNamed)
        text += "\n……";
    return text;
}

bool RecalcLineLength(CCeliangLine& element, std::string_view horizontalScale, std::string_view verticalScale,
                      int shortest)
{
    std::optional<std::string> x = RemeasuredLength(element, horizontalScale, verticalScale, shortest);
    if (!x)
        return false;
    element.strX = std::move(*x);
    return true;
}

int RecalcRowFormula(RowData& row, const RecalcContext& context, const std::string& thickness)
{
    return RowFormula(Variant::Plain, row, context, thickness);
}

int RecalcRowFormulaAlt(RowData& row, const RecalcContext& context, const std::string& thickness)
{
    return RowFormula(Variant::Alt, row, context, thickness);
}

bool RecalcRowKeepingFormula(RowData& row, const RecalcContext& context, const std::string& thickness)
{
    bool computed = false;
    RowFormula(Variant::Plain, row, context, thickness, true, &computed);
    return computed;
}

bool RecalcRowKeepingFormulaAlt(RowData& row, const RecalcContext& context, const std::string& thickness)
{
    bool computed = false;
    RowFormula(Variant::Alt, row, context, thickness, true, &computed);
    return computed;
}

std::string HandedDownThickness(const RowData& row)
{
    const RowData& main = row.MainRow();
    double thickness = calc::ReadNumber(main.strHoudu);
    for (const auto& child : main.listChild) {
        if (&row == &main)
            break;
        thickness += calc::ReadNumber(child->strHoudu);
        if (child.get() == &row)
            break;
    }
    return platform::FormatFixed(thickness, 3);
}

std::optional<double> RecalcValue(const RowData& row, const RecalcContext& context, const std::string& thickness)
{
    const StoredText text = RowStoredText(Variant::Plain, row, context, thickness, false);
    if (!text.computed)
        return std::nullopt;
    return calc::ReadNumber(text.value ? *text.value : text.gong.substr(text.gong.rfind('=') + 1));
}

int RecalcMainRowFormula(const RecalcContext& context, const RowData& row, std::string& formula)
{
    calc::TermCounter counter;
    return MainFormula(Variant::Plain, context.project, row, LinkedElements(context.elements, row.listCL), counter,
                       formula);
}

int RecalcMainRowFormulaAlt(const RecalcContext& context, const RowData& row, std::string& formula)
{
    calc::TermCounter counter;
    return MainFormula(Variant::Alt, context.project, row, LinkedElements(context.elements, row.listCL), counter,
                       formula);
}

int RecalcRelatedRowFormula(const RecalcContext& context, const RowData& row, const std::string& mainValue,
                            const std::string& thickness, std::string& formula)
{
    calc::TermCounter counter;
    return RelatedFormula(Variant::Plain, context.project, row, static_cast<int>(row.listCL.size()),
                          LinkedElements(context.elements, row.listCL), mainValue, thickness, counter, formula);
}

int RecalcRelatedRowFormulaAlt(const RecalcContext& context, const RowData& row, const std::string& mainValue,
                               const std::string& thickness, std::string& formula)
{
    calc::TermCounter counter;
    return RelatedFormula(Variant::Alt, context.project, row, static_cast<int>(row.listCL.size()),
                          LinkedElements(context.elements, row.listCL), mainValue, thickness, counter, formula);
}

RecalcReport RecalcProjectRows(Project& project)
{
    return Recalculate(project, Variant::Plain, false, {});
}

RecalcReport RecalcProjectRowsAlt(Project& project)
{
    return Recalculate(project, Variant::Alt, false, {});
}

RecalcReport RecalcLinesAndRows(Project& project, const LoadedElementsLookup& loaded)
{
    return Recalculate(project, Variant::Plain, true, loaded);
}
