#include "calc/Recalc.h"

#include "Ordaline/ManageFile.h"
#include "calc/Formula.h"
#include "calc/RuleLanguage.h"
#include "calc/VariableForm.h"
#include "platform/NumberFormat.h"
#include "platform/Sqlite.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace {

enum class Variant { Plain, Alt };

std::vector<const CCeliangLine*> AllElements(const calc::ElementMap& elements, const std::vector<int>& numbers)
{
    std::vector<const CCeliangLine*> list;
    list.reserve(numbers.size());
    for (const int number : numbers) {
        if (const auto found = elements.find(number); found != elements.end())
            list.push_back(found->second.get());
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const CCeliangLine* a, const CCeliangLine* b) { return a->iNum < b->iNum; });
    return list;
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

int MainFormula(Variant variant, const RecalcContext& context, const RowData& row, std::string& formula)
{
    std::string tail;
    calc::PartSetup setup = calc::PrepareRule(calc::Builder::RecalcMain, calc::RowKind::Main,
                                              OptionsFor(variant, calc::RowKind::Main), row, context.project, tail);
    setup.gSkipsDeleted = true;

    calc::TermCounter counter;
    calc::PartOutcome outcome = calc::BuildPart(setup, AllElements(context.elements, row.listCL), tail, counter);
    formula = std::move(outcome.formula);
    if (outcome.mixed)
        return -1;
    return outcome.evaluation.value_or(0);
}

int RelatedFormula(Variant variant, const RecalcContext& context, const RowData& row, const std::string& mainValue,
                   const std::string& thickness, std::string& formula)
{
    std::string tail;
    calc::PartSetup setup = calc::PrepareRule(calc::Builder::RecalcRelated, calc::RowKind::Related,
                                              OptionsFor(variant, calc::RowKind::Related), row, context.project,
                                              tail);
    setup.gSkipsDeleted = true;
    setup.relatedG = calc::FormatRowValue(calc::ReadNumber(mainValue), row.strDian);
    setup.heightText = thickness;
    setup.linkedCount = static_cast<int>(row.listCL.size());

    calc::TermCounter counter;
    calc::PartOutcome outcome =
        calc::BuildPart(setup, AllElements(context.elements, row.listCL), tail, counter);
    formula = std::move(outcome.formula);
    return outcome.mixed ? -1 : 0;
}

// Decimals of a stored formula's value: those of the row, 2 when it has none.
int StoredDecimals(const RowData& row)
{
    return row.strDian.empty() ? 2 : calc::ReadInt(row.strDian);
}

int RowFormula(Variant variant, RowData& row, const RecalcContext& context, const std::string& thickness)
{
    const CValueMap* variables = &context.project.m_mapVariables;
    std::string formula;
    int result;
    if (row.pParent == nullptr) {
        result = MainFormula(variant, context, row, formula);
    } else {
        const RowData& main = *row.pParent;
        std::string mainFormula = main.strGong;
        CutAtEquals(mainFormula);
        std::string mainValue;
        EvaluateExpression(variables, mainFormula, 1.0, mainValue, StoredDecimals(main));
        row.listCL = main.listCL;
        result = RelatedFormula(variant, context, row, mainValue, thickness, formula);
    }
    if (result == -1) {
        row.strGong = calc::kParametersEmptyMessage;
    } else {
        std::string value;
        EvaluateExpression(variables, formula, 1.0, value, StoredDecimals(row));
        row.strGong = std::move(formula);
        row.strGong += "=";
        row.strGong += value;
    }
    return result;
}

double Distance(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

// The rows of the project grouped by drawing name, in list order.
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
    void Keep(RowData& row) { m_saved.push_back({&row, row.strGong, row.listCL}); }
    void Restore()
    {
        for (auto& saved : m_saved) {
            saved.row->strGong = std::move(saved.strGong);
            saved.row->listCL = std::move(saved.listCL);
        }
    }

private:
    struct Saved
    {
        RowData* row;
        std::string strGong;
        std::vector<int> listCL;
    };
    std::vector<Saved> m_saved;
};

RecalcReport Recalculate(Project& project, Variant variant, bool remeasure, const LoadedElementsLookup& loaded)
{
    RecalcReport report;
    platform::Database& db = project.Db();
    ManageFile store;
    const auto rowsByDrawing = RowsByDrawing(project);
    RowSnapshot snapshot;
    // Copies into windows' element maps happen only once the store has taken them.
    std::vector<std::pair<CCeliangLine*, std::string>> loadedUpdates;

    try {
        platform::Transaction transaction(db);
        for (const auto& drawing : project.listDrawing) {
            calc::ElementMap elements;
            for (auto& element : store.Access_ReadCL(db, drawing->strName)) {
                const int number = element->iNum;
                elements.try_emplace(number, std::move(element));
            }

            std::vector<const CCeliangLine*> remeasured;
            if (remeasure) {
                calc::ElementMap* open = loaded ? loaded(*drawing) : nullptr;
                for (auto& [number, element] : elements) {
                    const bool extendedLine = element->iFlag == 0 && element->iPointFlag >= 1 && element->iPointFlag <= 3;
                    if (!extendedLine && element->iFlag != 1)
                        continue;
                    if (!RecalcLineLength(*element, drawing->strBilichi, drawing->strBilichiZ, project.iZuiduanFlag)) {
                        ++report.elementsWithoutScale;
                        continue;
                    }
                    remeasured.push_back(element.get());
                    if (open != nullptr) {
                        if (const auto found = open->find(number); found != open->end())
                            loadedUpdates.emplace_back(found->second.get(), element->strX);
                    }
                }
            }

            std::vector<const RowData*> changed;
            const RecalcContext context{project, elements};
            if (const auto rows = rowsByDrawing.find(drawing->strName); rows != rowsByDrawing.end()) {
                for (RowData* row : rows->second) {
                    int found = 0;
                    for (const int number : row->listCL)
                        found += elements.count(number) != 0 ? 1 : 0;
                    report.missingElements += static_cast<int>(row->listCL.size()) - found;
                    if (found == 0)
                        continue;
                    double thickness = calc::ReadNumber(row->strHoudu);
                    snapshot.Keep(*row);
                    RowFormula(variant, *row, context, platform::FormatFixed(thickness, 3));
                    changed.push_back(row);
                    for (const auto& child : row->listChild) {
                        thickness += calc::ReadNumber(child->strHoudu);
                        snapshot.Keep(*child);
                        RowFormula(variant, *child, context, platform::FormatFixed(thickness, 3));
                        changed.push_back(child.get());
                    }
                }
            }
            if (!changed.empty() || !remeasured.empty())
                store.Access_UpdataRecalc(db, changed, remeasured);
            report.rowsStored += static_cast<int>(changed.size());
            report.elementsStored += static_cast<int>(remeasured.size());
        }
        transaction.Commit();
    } catch (...) {
        snapshot.Restore();
        throw;
    }
    for (auto& [element, strX] : loadedUpdates)
        element->strX = std::move(strX);
    return report;
}

}  // namespace

bool RecalcLineLength(CCeliangLine& element, std::string_view horizontalScale, std::string_view verticalScale,
                      int shortest)
{
    const CCeliangLine& e = element;
    if (e.iFlag != 0 && e.iFlag != 1)
        return false;
    double length = 0.0;
    if (shortest == 0) {
        length = e.iFlag == 0 ? Distance(e.dbBx, e.dbBy, e.dbEx, e.dbEy) : e.dbRadii * 3.1415926 * e.dbAngle / 180;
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
        return false;
    element.strX = platform::FormatFixed(*scaled, 6);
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

int RecalcMainRowFormula(const RecalcContext& context, const RowData& row, std::string& formula)
{
    return MainFormula(Variant::Plain, context, row, formula);
}

int RecalcMainRowFormulaAlt(const RecalcContext& context, const RowData& row, std::string& formula)
{
    return MainFormula(Variant::Alt, context, row, formula);
}

int RecalcRelatedRowFormula(const RecalcContext& context, const RowData& row, const std::string& mainValue,
                            const std::string& thickness, std::string& formula)
{
    return RelatedFormula(Variant::Plain, context, row, mainValue, thickness, formula);
}

int RecalcRelatedRowFormulaAlt(const RecalcContext& context, const RowData& row, const std::string& mainValue,
                               const std::string& thickness, std::string& formula)
{
    return RelatedFormula(Variant::Alt, context, row, mainValue, thickness, formula);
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
