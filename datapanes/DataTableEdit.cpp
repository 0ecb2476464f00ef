// Typed cell edits of the data table: the cell's text into its row, the
// row recomputed where its formula depends on the change, everything stored
// in one transaction, then the grid and one undo step. In review mode the
// column's change flag of the row is set with the same write.
#include "datapanes/OutputWnd.h"

#include "calc/Formula.h"
#include "calc/Recalc.h"
#include "calc/VariableForm.h"
#include "drawing/Chexiao.h"
#include "drawing/RowUpdates.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/UndoPayloads.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr unsigned kDataTableEditChangedCell = 0xF0B0F9;
constexpr unsigned kDataTableEditTicked = 0x00FFFF;
constexpr unsigned kDataTableEditWhite = 0xFFFFFF;
constexpr long kDataTableEditFirstColumn = 4;  // after 序号, 选, 标记, 关联

// How a typed text reaches its field.
enum class DataTableEditKind {
    Text,        // stored as typed
    Amount,      // 增量, 扣减: the row's total follows
    Multiple,    // 倍数: an empty text is refused
    Decimals,    // 小数点: one of "012345", the formula follows
    Rule,        // 计算规则: the formula follows
    Formula,     // 计算式: only for rows whose formula is typed
    Thickness,   // 厚度(m)
    DValue,      // D值: the formula follows
};

struct DataTableEditColumn {
    const char* header;
    std::string RowData::*field;
    const char* name;  // the field's name in an undo record
    int flag;          // its place in strXiugai, -1 for none
    DataTableEditKind kind;
};

constexpr DataTableEditColumn kDataTableEditColumns[] = {
    {"房号", &RowData::strBuwei, "strBuwei", 0, DataTableEditKind::Text},
    {"楼层", &RowData::strFenbu, "strFenbu", 1, DataTableEditKind::Text},
    {"系统", &RowData::strXitong, "strXitong", 2, DataTableEditKind::Text},
    {"支路", &RowData::strZhilu, "strZhilu", 3, DataTableEditKind::Text},
    {"用途", &RowData::strBeizhu, "strBeizhu", 4, DataTableEditKind::Text},
    {"增量", &RowData::strDinge, "strDinge", 5, DataTableEditKind::Amount},
    {"扣减", &RowData::strQingdan, "strQingdan", 6, DataTableEditKind::Amount},
    {"项目特征", &RowData::strNeirong, "strNeirong", 7, DataTableEditKind::Text},
    {"项目名称", &RowData::strMingcheng, "strMingcheng", 8, DataTableEditKind::Text},
    {"项目位置", &RowData::strGuige, "strGuige", 9, DataTableEditKind::Text},
    {"计算规则", &RowData::strXGongshi, "strXGongshi", 10, DataTableEditKind::Rule},
    {"单位", &RowData::strDanwei, "strDanwei", 11, DataTableEditKind::Text},
    {"计算式", &RowData::strGong, "strGong", 12, DataTableEditKind::Formula},
    {"倍数", &RowData::strXishu, "strXishu", 13, DataTableEditKind::Multiple},
    {"D值", &RowData::strXR, "strXR", 14, DataTableEditKind::DValue},
    {"厚度(m)", &RowData::strHoudu, "strHoudu", 15, DataTableEditKind::Thickness},
    {"小数点", &RowData::strDian, "strDian", -1, DataTableEditKind::Decimals},
};

const DataTableEditColumn* DataTableEditColumnOf(const std::string& header)
{
    for (const DataTableEditColumn& column : kDataTableEditColumns)
        if (header == column.header)
            return &column;
    return nullptr;
}

std::string DataTableEditTrim(const std::string& text)
{
    const char* space = " \t\r\n";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

RowData& DataTableEditMain(RowData& row)
{
    return row.pParent ? *row.pParent : row;
}

// The formula of a row whose group has no elements, from its own text:
// a main row's expression with its value, each related row from its rule
// over the main row's value and its own thickness.
void DataTableEditEvaluate(const Project& project, RowData& row)
{
    static const calc::ElementMap kNoElements;
    const RecalcContext context{project, kNoElements};
    const auto related = [&](RowData& child) {
        char thickness[64];
        std::snprintf(thickness, sizeof thickness, "%.3f", std::strtod(child.strHoudu.c_str(), nullptr));
        RecalcRowFormula(child, context, thickness);
    };
    if (row.pParent) {
        related(row);
        return;
    }
    if (row.strGong.empty()) {
        row.strGong = std::string(calc::kParametersEmptyMessage);
    } else {
        const std::string expression = row.strGong.substr(0, row.strGong.find('='));
        std::string value;
        if (EvaluateExpression(&project.m_mapVariables, expression, 1.0, value,
                               row.strDian.empty() ? 2 : calc::ReadInt(row.strDian)) != kEvalOk)
            value.clear();
        row.strGong = expression + "=" + value;
    }
    for (const auto& child : row.listChild)
        related(*child);
}

}  // namespace

void COutputWnd::BindEditCommands()
{
    Bind(EVT_VURAVO_CELL_END_EDIT, &COutputWnd::OnGridCellEndEdit, this, kGridId);
    Bind(EVT_VURAVO_CELL_CHECKBOX_CHECKED, &COutputWnd::OnGridCheckBox, this, kGridId);
}

void COutputWnd::OnGridCheckBox(CVuRaVOEvent& event)
{
    if (event.nCol == 1 && event.nRow >= 1)
        m_grid.RowSetBackColor(event.nRow, event.iChecked == 1 ? kDataTableEditTicked : kDataTableEditWhite);
}

void COutputWnd::OnGridCellEndEdit(CVuRaVOEvent& event)
{
    const long line = event.nRow;
    const long at = event.nCol;
    RowData* row = RowOfLine(line);
    CVeltranoView* view = View();
    if (line < 1 || at < kDataTableEditFirstColumn || !row || !view || !view->m_pProject ||
        !view->m_pProject->database)
        return;
    const DataTableEditColumn* column = DataTableEditColumnOf(platform::ToUtf8(m_grid.CellGetValue(0, at)));
    if (!column)
        return;
    Project& project = *view->m_pProject;
    RowData& main = DataTableEditMain(*row);
    const bool fromElements = !main.listCL.empty();
    std::string& field = (*row).*(column->field);
    const std::string typed = platform::ToUtf8(m_grid.CellGetValue(line, at));
    std::string text = DataTableEditTrim(typed);
    // Refused input: the stored value goes back into the cell.
    const auto putBack = [&](const std::string& value) { m_grid.CellSetValue(line, at, platform::ToWx(value)); };
    bool recompute = false;
    switch (column->kind) {
    case DataTableEditKind::Multiple:
        if (text.empty())
            return putBack(field);
        break;
    case DataTableEditKind::Decimals:
        if (text.size() != 1 || std::string_view("012345").find(text[0]) == std::string_view::npos)
            return putBack(field);
        recompute = true;
        break;
    case DataTableEditKind::Rule:
        if (text.empty()) {
            text = "面积";
            putBack(text);
        }
        recompute = true;
        break;
    case DataTableEditKind::Formula:
        if (fromElements)
            return putBack(field.substr(0, field.find('=')));
        text = DataTableEditTrim(typed.substr(0, typed.find('=')));
        recompute = true;
        break;
    case DataTableEditKind::DValue:
        recompute = true;
        break;
    default:
        break;
    }
    // The formula is recomputed even when typed unchanged: its variables
    // may have changed since.
    if (column->kind != DataTableEditKind::Formula && text == field)
        return;

    // The rows whose texts this edit may change, as they are now.
    std::vector<RowData*> group{&main};
    for (const auto& child : main.listChild)
        group.push_back(child.get());
    std::vector<std::string> formulasBefore;
    for (const RowData* r : group)
        formulasBefore.push_back(r->strGong);
    const std::string before = field;
    const std::string flagsBefore = row->strXiugai;
    const std::string expressionBefore = before.substr(0, before.find('='));

    field = text;
    if (recompute && !fromElements)
        DataTableEditEvaluate(project, *row);
    const bool flagged = column->flag >= 0 && project.iShenji == 1 && row->iDelFlag != 1 && row->iDelFlag != 2 &&
                         (column->kind != DataTableEditKind::Formula || text != expressionBefore);
    if (flagged) {
        if (row->strXiugai.size() < 16)
            row->strXiugai.resize(16, '0');
        row->strXiugai[static_cast<std::size_t>(column->flag)] = '1';
    }
    RowRollback keep;
    keep.Keep(main);
    try {
        platform::Database& db = project.Db();
        ManageFile store(view->m_strAppFolderA);
        platform::Transaction tx(db);
        if (recompute && fromElements) {
            RecomputeRow(*view, main);
            StoreRowWithChildren(*view, store, db, main);
        } else if (recompute) {
            for (RowData* r : group)
                store.Access_UpdataRow(db, *r);
        } else {
            store.Access_UpdataRow(db, *row);
        }
        tx.Commit();
    } catch (const std::exception& e) {
        keep.Restore();
        field = before;
        row->strXiugai = flagsBefore;
        putBack(column->kind == DataTableEditKind::Formula ? expressionBefore : before);
        platform::ShowFailure(this, wxString::FromUTF8("修改没有保存。"), e);
        return;
    }

    // One step: the field, then each formula the edit changed, so that the
    // replay, which recomputes only from elements, ends on these texts.
    auto payload = std::make_unique<UndoModifyPayload>();
    payload->iVariant = 4;
    const auto record = [&](const char* name, const std::string& old, const std::string& now, RowData* r) {
        auto change = std::make_unique<CHEXIAO_XIUGAI_ROW>();
        change->strColumn = name;
        change->strOld = old;
        change->strNew = now;
        change->pRow = r;
        payload->rowRecords.push_back(std::move(change));
    };
    record(column->name, before, field, row);
    // The replay rebuilds a changed rule or decimals from elements, which a
    // typed formula does not have: such formulas are recorded even unchanged.
    for (std::size_t i = 0; i < group.size(); ++i) {
        const bool typedFormula = recompute && !fromElements;
        if ((typedFormula || group[i]->strGong != formulasBefore[i]) &&
            !(column->kind == DataTableEditKind::Formula && group[i] == row))
            record("strGong", formulasBefore[i], group[i]->strGong, group[i]);
    }
    CBu* step = view->BeginUndoStep();
    step->m_iKind = 3;
    step->m_pModify = std::move(payload);
    project.iChanged = 1;

    UpdateRowInTable(&main, LineOfRow(&main));
    if (row != &main && LineOfRow(&main) < 0)
        UpdateRowInTable(row, line);
    if (flagged)
        m_grid.CellSetBackColor(line, at, kDataTableEditChangedCell);
}
