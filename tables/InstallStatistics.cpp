/*
 * Counts pipes, Y parts and ducts into temporary rows, adds those rows up by name and location,
 * and shows the sums in the table window's grid dialog. OnInstallationStatistics is the entry: for
 * risers and Y parts RecalcInstallationLines must first fill m_StatRows from the drawings before
 * FillInstallationStatistics groups them, while FillDuctSizeStatistics makes its rows and groups
 * them in one go. Both kinds of row carry a formula in strGong, which GroupStatisticsRows values
 * through StatisticsRowValue. m_StatRows is shared by all of this and has to be empty between two
 * statistics, so it is cleared after grouping and again when an exception ends the run.
 */
#include "tables/InstallStatistics.h"

#include "settings/store/ProgramState.h"
#include "ui/DialogJindu.h"
#include "calc/Formula.h"
#include "calc/Recalc.h"
#include "calc/RuleLanguage.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "platform/Message.h"
#include "platform/NumberFormat.h"
#include "platform/TextOrder.h"
#include "platform/WxText.h"
#include "tables/DialogGrid.h"
#include "tables/TableView.h"
#include "tables/fill/TableFill.h"
#include "ui/CommandIds.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

// A plain substring search that minds case: "PVC20" holds "PVC", "pvc20" does not.
bool HoldsAny(const std::string& text, std::initializer_list<std::string_view> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

struct DuctClass {
    int upTo;
    const char* text;
};
// Keep the bounds ascending: DuctSizeClass takes the first one that fits, and the position here is
// also the sort rank of a class. The texts must differ from each other, since DuctClassIndex finds
// a class again by its text alone.
constexpr std::array<DuctClass, 7> kDuctClasses = {{
    {320, "D(b) <= 320"},
    {450, "320 < D(b) <= 450"},
    {630, "450 < D(b) <= 630"},
    {1000, "630 < D(b) <= 1000"},
    {1250, "1000 < D(b) <= 1250"},
    {2000, "1250 < D(b) <= 2000"},
    {4000, "2000 < D(b) <= 4000"},
}};

// The place of a size class in the class table, past its end for any other text.
size_t DuctClassIndex(const std::string& text)
{
    size_t i = 0;
    while (i < kDuctClasses.size() && text != kDuctClasses[i].text)
        ++i;
    return i;
}

bool IsSizeCharacter(char c)
{
    // In UTF-8 the bytes of Chinese characters and of × lie outside these ranges, so they separate
    // numbers and never join them.
    return (c >= '0' && c <= '9') || c == '.';
}

}  // namespace

bool KeepStatisticsElement(CCeliangLine& element, StatisticsKind kind)
{
    // L and X are compared as texts, not as numbers, so an empty X or an X of "0.0" is kept.
    if (kind == StatisticsKind::Risers)
        return element.iFlag == element_kind::kRiser && element.strL != "1" && element.strX != "0";
    // Y values are read from lines, arcs and risers alone.
    const bool yKind = element.iFlag == element_kind::kLine || element.iFlag == element_kind::kArc ||
                       element.iFlag == element_kind::kRiser;
    if (!yKind || element.strY.empty())
        return false;
    // This changes the caller's element, so the formula built later from "X+Y" sees it: with X 3
    // and Y 2 the row gets 0 and 2, not 3 and 2. The risers branch returns earlier and leaves its
    // element as read.
    element.strX = "0";
    return true;
}

bool IsStatisticsRow(const RowData& row, StatisticsKind kind)
{
    // A search, not a comparison: a rule such as "(X+Y)*2" counts too, whereas the riser rules
    // below must match in full.
    if (kind == StatisticsKind::YParts)
        return calc::FoldFullWidth(row.strXGongshi, false).find("X+Y") != std::string::npos;
    if (row.strXGongshi != "X" && row.strXGongshi != "X*W")
        return false;
    // The space keeps a keyword from forming across the seam, as a name ending in "P" and a
    // location starting with "C" would otherwise give "PC".
    const std::string text = calc::FoldFullWidth(row.strMingcheng + " " + row.strGuige, false);
    const bool pipe = row.IsChild() ? HoldsAny(text, {"PC", "PVC", "SC", "管", "DN", "DE"})
                                    : HoldsAny(text, {"PC", "PVC", "管", "DN", "DE"});
    // A wire word outweighs a pipe word: 电缆保护管 holds 管 but also 电缆, and is left out.
    return pipe && !HoldsAny(text, {"线", "电缆"});
}

std::unique_ptr<RowData> MakeStatisticsRow(const RowData& source, std::vector<int> elements)
{
    auto row = std::make_unique<RowData>();
    row->listCL = std::move(elements);
    // The field mask has no quantity formula in it; strGong stays unset until
    // EvaluateStatisticsRow writes it for the elements held in listCL.
    CopyRowFields(*row, source,
                  row_fields::kXGongshi | row_fields::kMingcheng | row_fields::kGuige | row_fields::kXishu |
                      row_fields::kDanwei | row_fields::kDian);
    return row;
}

int EvaluateStatisticsRow(RowData& row, const Project& project, const calc::ElementMap& elements)
{
    // The form that keeps "X+Y" whole: the Y parts are what it adds to X.
    std::string formula;
    const int result = RecalcMainRowFormulaAlt(RecalcContext{project, elements}, row, formula);
    if (result == -1) {
        // The row stays in the statistic with a formula worth 0, so its name and location still
        // get a grid line even if no other row shares them.
        row.strGong = "0";
        return result;
    }
    std::string value;
    EvaluateExpression(&project.m_mapVariables, formula, 1.0, value, calc::DecimalsForValues(row.strDian));
    // The formula is stored ahead of its value, as in "3+2=5", and StatisticsRowValue later
    // evaluates the part before the equals sign again.
    row.strGong = formula + "=" + value;
    return result;
}

double StatisticsRowValue(const RowData& row, const CValueMap* variables)
{
    std::string formula = row.strGong;
    // Takes "3+2=5" back to "3+2". Duct rows arrive here with the formula that SummaryRowFormula
    // gave them, and an empty one counts as "0".
    CutAtEquals(formula);
    if (formula.empty())
        formula = "0";
    double value = 0;
    if (EvaluateValue(variables, formula, 1.0, value) != kEvalOk)
        return 0;
    // Counted as every table counts the row: at its own decimals.
    return calc::CountedQuantity(value, calc::RowMultiple(variables, row.strXishu).value_or(0.0), row.strDian);
}

int ParseSizeNumber(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    std::vector<std::string_view> numbers;
    // Each pass drops the text before the next run of digits and dots, stores that run and drops
    // it as well. The stored views point into the caller's text and are read before returning.
    for (int pass = 0; pass < 16; ++pass) {
        const auto start = std::find_if(text.begin(), text.end(), IsSizeCharacter);
        if (start == text.end())
            break;
        text.remove_prefix(static_cast<size_t>(start - text.begin()));
        const auto end = std::find_if_not(text.begin(), text.end(), IsSizeCharacter);
        const size_t length = static_cast<size_t>(end - text.begin());
        numbers.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    // The sign tells the caller how many numbers there were, which the value alone could not.
    // "500×320×1" has three numbers and ends at the 0 below.
    if (numbers.size() == 1)
        return -calc::ReadInt(numbers[0]);
    if (numbers.size() == 2)
        return std::max(calc::ReadInt(numbers[0]), calc::ReadInt(numbers[1]));
    return 0;
}

std::string DuctSizeClass(int size)
{
    // The first bound that is not exceeded wins: 450 gives "320 < D(b) <= 450" and 451 the next
    // class. There is no lower check, so 0 or a negative size would land in the first class;
    // MakeDuctRow rules those out beforehand.
    for (const DuctClass& entry : kDuctClasses)
        if (size <= entry.upTo)
            return entry.text;
    return {};
}

std::unique_ptr<RowData> MakeDuctRow(const RowData& row, const IncrementVariables& increments, bool review)
{
    const std::string& name = row.strMingcheng;
    if (name.find("风") == std::string::npos || name.find("管") == std::string::npos)
        return nullptr;
    const bool circular = name.find("圆") != std::string::npos;
    // The joined text is a temporary that lives to the end of this statement, long enough for the
    // view ParseSizeNumber takes of it.
    const int n = ParseSizeNumber(name + row.strGuige);
    // Flipping the sign lets one range check test both the shape and the size. A circular D400
    // parses to -400 and becomes 400. A circular name with two numbers turns negative, and a
    // rectangular one with a single number stays negative, so both fail below.
    const int size = circular ? -n : n;
    if (size < 1 || size > 4000)
        return nullptr;
    auto duct = std::make_unique<RowData>();
    // Name and location are replaced by kind and size class, so that ducts of different names and
    // sizes fall into one group: 500×320 and 630×400 both count under "450 < D(b) <= 630".
    duct->strMingcheng = circular ? "圆形风管" : "矩形风管";
    duct->strGuige = DuctSizeClass(size);
    duct->strXishu = row.strXishu;
    duct->strDian = row.strDian;
    duct->strDanwei = "m2";
    duct->strGong = SummaryRowFormula(row, increments, review);
    return duct;
}

std::vector<StatisticsLine> GroupStatisticsRows(const std::vector<std::unique_ptr<RowData>>& rows,
                                                const CValueMap* variables, bool bySizeClass)
{
    std::vector<StatisticsLine> lines;
    // Maps name and then location to a position in lines. Positions stay valid while lines grows,
    // which pointers would not, but the sort below breaks them, so it has to wait until every row
    // is added.
    std::unordered_map<std::string, std::unordered_map<std::string, size_t>> index;
    for (const auto& row : rows) {
        auto& places = index[row->strMingcheng];
        // The size before the push is the position the new line will get. For a known pair
        // try_emplace changes nothing and returns the earlier position.
        auto [place, added] = places.try_emplace(row->strGuige, lines.size());
        if (added)
            lines.push_back({row->strMingcheng, row->strGuige, row->strDanwei, 0});
        StatisticsLine& line = lines[place->second];
        line.quantity = calc::AddQuantity(line.quantity, StatisticsRowValue(*row, variables));
        // One row counted at 3 decimals makes the whole line show 3, even if the others have 2.
        line.decimals = std::max(line.decimals, calc::CountedDecimals(row->strDian));
    }
    // Stable, so lines that compare equal keep the order in which their first rows came.
    std::stable_sort(lines.begin(), lines.end(), [bySizeClass](const StatisticsLine& a, const StatisticsLine& b) {
        if (const int byName = platform::CompareGbkOrder(a.name, b.name); byName != 0)
            return byName < 0;
        // A text outside the class table ranks after the last class.
        if (bySizeClass)
            return DuctClassIndex(a.location) < DuctClassIndex(b.location);
        return platform::CompareGbkOrder(a.location, b.location) < 0;
    });
    return lines;
}

// ---- the table window's commands ---------------------------------------

namespace {

// The statistics table: 序号, 项目名称, 项目位置, 单位, 工程量; the number
// and the name go into a workbook as text.
void ShowStatisticsTable(CTableView& view, const std::vector<StatisticsLine>& lines)
{
    if (!view.m_pGridDialog)
        return;
    const SetKuandu& widths = Program().AppSettings.m_setKuandu;
    const std::vector<GridDialogColumn> columns = {{"序号", 50, true},
                                                   {"项目名称", widths.iMing, true},
                                                   {"项目位置", widths.iGuige},
                                                   {"单位", widths.iDanwei},
                                                   {"工程量", widths.iGong}};
    std::vector<std::vector<std::string>> texts;
    texts.reserve(lines.size());
    // The number is taken before the line is pushed, so counting starts at 1.
    for (const StatisticsLine& line : lines)
        texts.push_back({std::to_string(texts.size() + 1), line.name, line.location, line.unit,
                         platform::FormatFixed(line.quantity, line.decimals)});
    view.m_pGridDialog->ShowTable(columns, texts, false);
}

// Points into the project, so it may be used only while the project lives; null when there is no
// table or no project.
const CValueMap* VariablesOf(const CTableView& view)
{
    const TableClass* table = view.GetTable();
    return table && table->pProject ? &table->pProject->m_mapVariables : nullptr;
}

}  // namespace

void CTableView::RecalcInstallationLines(int flag)
{
    const TableClass* table = GetTable();
    const Project* project = table ? table->pProject : nullptr;
    if (!project)
        return;
    if (!m_Database)
        throw std::runtime_error("无法打开工程数据库。");
    const StatisticsKind kind = flag == 0 ? StatisticsKind::Risers : StatisticsKind::YParts;
    ManageFile store;
    for (const auto& drawing : project->listDrawing) {
        // This vector owns the elements, and the map below only points at them. Both end with this
        // drawing, so its rows must be evaluated before the loop moves on.
        const std::vector<std::unique_ptr<CCeliangLine>> read = store.Access_ReadCL(*m_Database, drawing->strName);
        calc::ElementMap elements;
        for (const auto& element : read)
            if (KeepStatisticsElement(*element, kind))
                elements[element->iNum] = element.get();
        if (elements.empty())
            continue;
        // Marks where this drawing's rows begin. Earlier rows were evaluated against the elements
        // of their own drawing and must not be evaluated again with this map.
        const size_t first = m_StatRows.size();
        // A related row counts by the elements of its main row.
        const auto choose = [&](const RowData& row, const std::vector<int>& numbers) {
            if (!IsStatisticsRow(row, kind))
                return;
            // Only the kept elements go into the new row: of 3, 7 and 9 with 3 filtered out, 7 and
            // 9 remain. A row left with none makes no statistics row.
            std::vector<int> held;
            for (const int number : numbers)
                if (elements.count(number))
                    held.push_back(number);
            if (!held.empty())
                m_StatRows.push_back(MakeStatisticsRow(row, std::move(held)));
        };
        for (const auto& row : table->listRow) {
            if (row->listCL.empty() || row->strDrawName != drawing->strName)
                continue;
            ForEachRowPart(*row, [&](RowData& part) { choose(part, row->listCL); });
        }
        for (size_t i = first; i < m_StatRows.size(); ++i)
            EvaluateStatisticsRow(*m_StatRows[i], *project, elements);
    }
}

void CTableView::FillInstallationStatistics()
{
    const std::vector<StatisticsLine> lines = GroupStatisticsRows(m_StatRows, VariablesOf(*this), false);
    // The lines hold their own copies of the texts and sums, so the rows can go before the table
    // is shown.
    m_StatRows.clear();
    ShowStatisticsTable(*this, lines);
}

void CTableView::FillDuctSizeStatistics()
{
    const TableClass* table = GetTable();
    const Project* project = table ? table->pProject : nullptr;
    const IncrementVariables& increments = PaneIncrementsOf(project);
    const bool review = project && project->iShenji == 1;
    // Only rows in scope are counted here and no drawing is read, unlike the other two statistics,
    // which walk the whole table.
    for (const RowData* row : m_ScopeRows)
        if (std::unique_ptr<RowData> duct = MakeDuctRow(*row, increments, review))
            m_StatRows.push_back(std::move(duct));
    const std::vector<StatisticsLine> lines = GroupStatisticsRows(m_StatRows, VariablesOf(*this), true);
    m_StatRows.clear();
    ShowStatisticsTable(*this, lines);
}

void CTableView::OnInstallationStatistics(int command)
{
    if (IsJinduRunning())
        return;
    try {
        if (command == cmd::ID_RISER_STATISTICS || command == cmd::ID_Y_PART_STATISTICS) {
            RecalcInstallationLines(command == cmd::ID_RISER_STATISTICS ? 0 : 1);
            FillInstallationStatistics();
        } else if (command == cmd::ID_DUCT_STATISTICS) {
            FillDuctSizeStatistics();
        }
    } catch (const std::exception& e) {
        // A failure can come after some drawings have already added rows; left in place, they
        // would be counted in the next statistic.
        m_StatRows.clear();
        platform::ShowFailure(GetFrame(), wxString::FromUTF8("无法统计：测量图元读取失败。"), e);
    }
}
