#include "drawing/panes/PropertiesWnd.h"
#include "settings/store/ProgramState.h"
#include "settings/store/SettingsDatabase.h"
#include "calc/Formula.h"
#include "calc/IncrementVariables.h"
#include "calc/RowFormula.h"
#include "calc/RuleLanguage.h"
#include "drawing/panes/RowFieldChecks.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/JisuanshiShow.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/RowUpdates.h"
#include "drawing/UndoReplay.h"
#include "drawing/VeltranoView.h"
#include "libraries/records/LibraryRecords.h"
#include "libraries/records/NormLibrary.h"
#include "Ordaline/ColumnSetters.h"
#include "Ordaline/ProjectReads.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/TrimBlanks.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string AddDataToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    return std::to_string(day.tm_year + 1900) + "年" + std::to_string(day.tm_mon + 1) + "月" +
           std::to_string(day.tm_mday) + "日";
}

// A related item's expression with its value when it is more than a number.
std::string AddDataWithValue(const Project& project, const std::string& expression, int decimals)
{
    if (!calc::ContainsAny(expression, "*+-/"))
        return expression;
    std::string value;
    EvaluateExpression(&project.m_mapVariables, expression, 1.0, value, decimals);
    return expression + "=" + value;
}

// A child row of `parent` from a related item; the caller gives it its id.
std::unique_ptr<RowData> AddDataChildRow(const RelatedItemInput& item, const RowData& parent, std::string formula,
                                         int review)
{
    auto child = MakeRelatedRow(item, parent, {item.location, parent.strXishu, parent.strDian, {}});
    child->strDrawName = parent.strDrawName;
    child->strGong = std::move(formula);
    if (review)
        child->iDelFlag = review;
    return child;
}

}  // namespace

std::unique_ptr<RowData> MakeRelatedRow(const RelatedItemInput& item, const RowData& parent,
                                        const RelatedRowChoices& choices)
{
    auto child = std::make_unique<RowData>();
    child->strMingcheng = item.name;
    child->strGuige = choices.location;
    child->strXGongshi = item.rule;
    child->strNeirong = item.feature;
    child->strDinge = item.increment;
    child->strQingdan = item.deduction;
    child->strDingeCode = item.normCode;
    child->strQingdanCode = item.billCode;
    child->strDanwei = item.unit;
    child->strHoudu = item.thickness;
    child->strXishu = item.multiple.empty() ? choices.multiple : item.multiple;
    child->strFenbu = parent.strFenbu;
    child->strBuwei = parent.strBuwei;
    child->strXitong = parent.strXitong;
    child->strZhilu = parent.strZhilu;
    child->strDian = choices.decimals;
    child->strBeizhu = choices.use;
    return child;
}

// What the steps of one add share: the row the page gives, the measured
// elements and what making the row settled.
struct CPropertiesWnd::AddDataRun {
    AddDataRun(Project& p, COrdaline& c, const SettingsBlock& s) : project(p), cad(c), settings(s) {}

    Project& project;
    COrdaline& cad;
    const SettingsBlock& settings;
    std::unique_ptr<RowData> row;
    std::string location;
    int decimals = 0;
    int review = 0;
    std::vector<CCeliangLine*> elements;
    std::vector<std::unique_ptr<RowData>> children;
    RowData* modified = nullptr;
    RowData* added = nullptr;   // the row made, once its step holds it
    std::vector<std::unique_ptr<CHEXIAO_XIUGAI_TUYUAN>> lengthMoves;
    bool itemAdded = false;
};

void CPropertiesWnd::OnAddDataToProject()
{
    CVeltranoView* view = View();
    if (!view || !view->m_pProject || !view->m_pDrawing || !view->m_wndCad)
        return;
    Project& project = *view->m_pProject;
    COrdaline& cad = *view->m_wndCad;
    if (cad.FireWiringOpen() == 1) {
        platform::Inform(wxString::FromUTF8("消防快速布线功能对话框已经打开，此时不允许点击数据添加页上的添加按钮！"),
                         this);
        return;
    }
    const auto lock = cad.LockData();
    const SettingsBlock& settings = Program().AppSettings;
    AddDataRun run{project, cad, settings};
    FollowPageRuleOnAdd(*view, run);
    ReadAddedRow(*view, run);
    if (!AddedRowAccepted(run))
        return;
    TakeAddedRowSize(run);

    if (!RememberAddedRowValues(run) || !AddedFormulaAccepted(run) || !BuildAddedChildren(run) ||
        !StoreAddedRow(run))
        return;
    ShowAddedRow(*view, run);
}

// The elements added follow the page's rule: the row in change's whatever
// rule the data table gave the stored row meanwhile (it reads their lengths
// into X for its own rule), and a line pasted into the page with the X its
// source held. The moves are made by the add's step, and the page's
// formula is built over the values they leave, so that the row stores what
// its rule reads and never a length in X beside the one in L.
void CPropertiesWnd::FollowPageRuleOnAdd(CVeltranoView& view, AddDataRun& run)
{
    // Only the row in change's lines take a length into X: a factor the user
    // gave another line under a rule without a keyword is what it reads.
    const std::string rule = PropertyText(m_propRule);
    const bool keyword = !FormulaKeyword(DrawingWindowRule(rule)).empty();
    std::vector<CCeliangLine*> moved;
    for (CCeliangLine* e : run.cad.CurrentElements())
        if (e && (keyword || (m_pRowBeingModified && std::ranges::find(m_pRowBeingModified->listCL, e->iNum) !=
                                                         m_pRowBeingModified->listCL.end())))
            moved.push_back(e);
    run.lengthMoves = view.LengthMovesUnder(rule, moved);
    if (run.lengthMoves.empty())
        return;
    const auto set = [&run](bool moved) {
        for (const auto& move : run.lengthMoves)
            SetElementColumnValue(*move->pElement, move->strColumn, moved ? move->strNew : move->strOld);
    };
    set(true);
    view.RefreshAddPageFormula();
    set(false);
}

// The row as the page gives it, with the elements measured for it.
void CPropertiesWnd::ReadAddedRow(const CVeltranoView& view, AddDataRun& run)
{
    Project& project = run.project;
    COrdaline& cad = run.cad;
    std::unique_ptr<RowData>& row = run.row;
    std::string& location = run.location;
    const auto text = [this](const wxPGProperty* cell) { return cell ? PropertyText(cell) : std::string(); };
    const auto cleaned = [&](const wxPGProperty* cell) { return platform::TrimBlanks(PageQuoted(text(cell))); };

    row = std::make_unique<RowData>();
    row->strNeirong = cleaned(m_propFeature);
    row->strMingcheng = cleaned(m_propName);
    row->strDanwei = cleaned(m_propUnit);
    row->strFenbu = cleaned(m_propFloor);
    row->strBuwei = cleaned(m_propRoom);
    row->strXitong = cleaned(m_propSystem);
    row->strZhilu = cleaned(m_propBranch);
    row->strBeizhu = cleaned(m_propUse);
    row->strShijian = platform::TrimBlanks(text(m_propDate));
    if (row->strShijian.empty())
        row->strShijian = AddDataToday();
    row->strXGongshi = cleaned(m_propRule);
    row->strXishu = PageQuoted(calc::FoldFullWidth(text(m_propMultiple), false));
    row->strDian = platform::TrimBlanks(text(m_propDecimals));
    row->strDinge = platform::TrimBlanks(text(m_propIncrement));
    row->strQingdan = platform::TrimBlanks(text(m_propDeduction));
    row->strDingeCode = m_strDingeCode;
    row->strQingdanCode = m_strQingdanCode;
    row->strDrawName = view.m_pDrawing->strName;
    location = PageQuoted(text(m_propLocation));
    for (const char* colon : {"：", ";", "；"})
        calc::ReplaceAll(location, colon, ":");
    row->strGong = platform::ToUtf8(m_editFormula->GetValue());
    run.decimals = calc::DecimalsForValues(row->strDian);
    run.review = project.iShenji == 1 ? 2 : 0;
    std::vector<CCeliangLine*>& elements = run.elements;
    for (CCeliangLine* e : cad.CurrentElements())
        if (e)
            elements.push_back(e);
}

// False after the message that refuses the row: a missing name or quantity,
// or a figure of the row or of a ticked related item it could not be counted by.
bool CPropertiesWnd::AddedRowAccepted(AddDataRun& run)
{
    Project& project = run.project;
    const std::unique_ptr<RowData>& row = run.row;
    const std::vector<CCeliangLine*>& elements = run.elements;
    const int review = run.review;
    const auto text = [this](const wxPGProperty* cell) { return cell ? PropertyText(cell) : std::string(); };

    // A formula the page built from a measurement that has since gone (its
    // elements stored by a tool, or dropped) counts nothing now: the page
    // shows what is current, and nothing is added.
    if (elements.empty() && !m_listPageSpans.empty()) {
        if (CVeltranoView* view = View())
            view->RefreshAddPageFormula();
        platform::Inform(wxString::FromUTF8("当前没有测量的图元，数据没有添加。"), this);
        return false;
    }
    if (platform::IsBlank(row->strMingcheng) || row->strGong.empty()) {
        // A measurement that the rule gives nothing of is the rule's fault, not a missing quantity.
        const std::string refusal =
            platform::IsBlank(row->strMingcheng)
                ? std::string()
                : RuleFitRefusal({elements.begin(), elements.end()}, review != 0, calc::FoldFullWidth(text(m_propRule)));
        platform::Inform(refusal.empty() ? wxString::FromUTF8("项目名称、工程量项不能为空！") : platform::ToWx(refusal),
                         this);
        return false;
    }
    // Figures the row could not be counted by are refused before anything is stored.
    IncrementVariables increments;
    try {
        LoadIncrementVariables(increments, project);
    } catch (const std::exception& ex) {
        platform::ShowFailure(this, wxString::FromUTF8("数据未能添加到工程。"), ex);
        return false;
    }
    const CValueMap* variables = &project.m_mapVariables;
    const auto fieldRefusal = [&](const std::string& multiple, const std::string& increment,
                                  const std::string& deduction) {
        std::string refusal = MultipleRefusal(variables, multiple);
        if (refusal.empty())
            refusal = AmountRefusal("增量", increments, variables, increment);
        if (refusal.empty())
            refusal = AmountRefusal("扣减", increments, variables, deduction);
        return refusal;
    };
    // An empty decimals text is a row's own default, as rows taken into the page have it.
    std::string refusal = row->strDian.empty() ? std::string() : DecimalsRefusal(row->strDian);
    if (refusal.empty())
        refusal = fieldRefusal(row->strXishu, row->strDinge, row->strQingdan);
    if (!refusal.empty()) {
        platform::Inform(platform::ToWx(refusal), this);
        return false;
    }
    for (const RelatedItemInput& item : TickedRelatedItems())
        if (const std::string itemRefusal = fieldRefusal(item.multiple.empty() ? row->strXishu : item.multiple,
                                                         item.increment, item.deduction);
            !itemRefusal.empty()) {
            platform::Inform(wxString::Format(wxString::FromUTF8("相关项序号%d，"), static_cast<int>(item.row)) +
                                 platform::ToWx(itemRefusal),
                             this);
            return false;
        }
    return true;
}

// The size (D value) of the row and its location without it.
void CPropertiesWnd::TakeAddedRowSize(AddDataRun& run)
{
    const SettingsBlock& settings = run.settings;
    const std::unique_ptr<RowData>& row = run.row;
    std::string& location = run.location;
    const auto text = [this](const wxPGProperty* cell) { return cell ? PropertyText(cell) : std::string(); };

    // "name:25" carries the D value after the colon when the D cell gives none.
    const std::string dCell = platform::TrimBlanks(text(m_propDValue));
    if (settings.m_setZhuxiang.iD == 1 && !dCell.empty()) {
        row->strXR = dCell;
    } else if (const auto colon = location.find(':'); colon != std::string::npos) {
        const std::string rest = location.substr(colon + 1);
        if (rest.empty()) {
            location.erase(colon);
        } else if (rest.find_first_not_of("0123456789.") == std::string::npos) {
            row->strXR = rest;
            location.erase(colon);
        } else {
            row->strXR = FindLibraryCode(row->strMingcheng, location, row->strDinge);
        }
    } else {
        row->strXR = FindLibraryCode(row->strMingcheng, location, row->strDinge);
    }
    row->strGuige = location;
}

// The page's values the project remembers for the next rows; false after
// the message when the store refused.
bool CPropertiesWnd::RememberAddedRowValues(AddDataRun& run)
{
    CVeltranoView* view = View();
    const RowData& row = *run.row;
    if (!view)
        return false;

    // The remembered values stand whatever becomes of the row: their own
    // commit, which no undo takes back.
    return view->Commit(
        [&row](ReplayContext& ctx) {
            const std::pair<ValueList, const std::string*> remembered[] = {
                {ValueList::Fenbu, &row.strFenbu},   {ValueList::Buwei, &row.strBuwei},
                {ValueList::Xitong, &row.strXitong}, {ValueList::Zhilu, &row.strZhilu},
                {ValueList::Yongtu, &row.strBeizhu}, {ValueList::Beishu, &row.strXishu}};
            for (const auto& [list, text] : remembered)
                if (!text->empty())
                    ctx.RememberListText(list, *text);
        },
        wxString::FromUTF8("数据未能添加到工程。"), this);
}

// False after the message when the row's formula gives no value.
bool CPropertiesWnd::AddedFormulaAccepted(AddDataRun& run)
{
    Project& project = run.project;
    const std::unique_ptr<RowData>& row = run.row;

    double value = 0;
    NoValueCause cause = NoValueCause::NoName;
    std::string refusal;
    const std::string formula = row->strGong.substr(0, row->strGong.find('='));
    switch (EvaluateValue(&project.m_mapVariables, formula, 1.0, value, &cause)) {
    case kEvalRemarkUnbalanced:
        refusal = "注释中的符号不匹配！";
        break;
    case kEvalSyntax:
        // A bracket is the usual slip in a long formula: say so, naming the
        // field the user typed it into: the rule, when the formula the page
        // built from it carries the rule's slip, else the formula.
        refusal = BracketRefusal("主项公式", formula);
        if (!refusal.empty() && m_propRule)
            if (std::string inRule = BracketRefusal("计算规则", PropertyText(m_propRule)); !inRule.empty())
                refusal = std::move(inRule);
        if (refusal.empty())
            refusal = "主项公式错误！";
        break;
    case kEvalNoValue:
        refusal = cause == NoValueCause::DivisionByZero ? "除数为0！"
                  : cause == NoValueCause::TooBig       ? "主项公式的数值太大！"
                                                        : "主项公式中有没有值的名称！";
        break;
    default:
        break;
    }
    if (!refusal.empty())
        platform::Inform(platform::ToWx(refusal), this);
    return refusal.empty();
}

// The child rows of the ticked related items; false after the message that
// refuses one of them (or after the keyword message), none made then.
bool CPropertiesWnd::BuildAddedChildren(AddDataRun& run)
{
    Project& project = run.project;
    const std::unique_ptr<RowData>& row = run.row;
    const std::vector<CCeliangLine*>& elements = run.elements;
    const int decimals = run.decimals;
    const int review = run.review;

    // Every related item is checked before anything is given an id, so a
    // refused add leaves the row under change and the counter as they were.
    std::vector<std::unique_ptr<RowData>>& children = run.children;
    for (const RelatedItemInput& item : TickedRelatedItems()) {
        if (platform::IsBlank(item.name) || item.rule.empty()) {
            platform::Inform(wxString::Format(wxString::FromUTF8("相关项序号%d，名称和计算规则不能为空！"),
                                              static_cast<int>(item.row)),
                             this);
            return false;
        }
        // A related row without a quantity is no row: the rule is refused with the one that fits.
        if (const std::string ruleRefusal = RuleFitRefusal({elements.begin(), elements.end()}, review != 0, item.rule);
            !ruleRefusal.empty()) {
            platform::Inform(wxString::Format(wxString::FromUTF8("相关项序号%d，"), static_cast<int>(item.row)) +
                                 platform::ToWx(ruleRefusal),
                             this);
            return false;
        }
        const std::string expression = BuildRelatedItemExpression(item.rule, row->strDian);
        // A rule without a keyword was refused with its message: no row of it.
        if (FormulaKeyword(item.rule).empty())
            return false;
        auto child = AddDataChildRow(item, *row, AddDataWithValue(project, expression, decimals), review);
        child->strXR = row->strXR;
        child->strBeizhu = row->strBeizhu;
        child->strShijian = row->strShijian;
        children.push_back(std::move(child));
    }
    return true;
}

// Makes the row with its children and its elements through its undo step
// (kind 1, variant 2), whose redo stores and links them in one transaction;
// false after the message when the store refused, nothing changed.
bool CPropertiesWnd::StoreAddedRow(AddDataRun& run)
{
    CVeltranoView* view = View();
    Project& project = run.project;
    COrdaline& cad = run.cad;
    std::unique_ptr<RowData>& row = run.row;
    if (!view)
        return false;

    // The row and its children are the step's until its redo brings them
    // into the table: their ids and links are given here.
    run.modified = m_pRowBeingModified;
    int id = project.pTable->iRowCount;
    if (run.modified) {
        row->iCount = run.modified->iCount;
        row->iShunxu = run.modified->iShunxu;
    } else {
        row->iCount = ++id;
        row->iShunxu = NextRowOrder();
        row->iDelFlag = run.review;
    }
    for (const CCeliangLine* e : run.elements)
        row->listCL.push_back(e->iNum);
    for (auto& child : run.children) {
        child->iCount = ++id;
        child->listCL = row->listCL;
        row->AddChild(std::move(child));
    }
    run.children.clear();
    // A bill item picked on the page (the browser, a code box, a common
    // group) carries the library's 9 digits: the rows take the 12-digit code
    // the project's rows of the item hold, so a bill summary shows it once.
    RowData* const made[] = {row.get()};
    GiveProjectBillCodes(made, *project.pTable);
    try {
        run.itemAdded = !ProjectReads().Access_FindQingdanDingeAdded(project.Db(), row->strMingcheng, row->strGuige,
                                                            row->strQingdan, row->strDinge, row->strDanwei);
    } catch (const std::exception& ex) {
        platform::ShowFailure(this, wxString::FromUTF8("数据未能添加到工程。"), ex);
        return false;
    }

    const CAD_COLOR colour = cad.CurrentColour();
    std::unique_ptr<CBu> step = view->NewUndoStep();
    step->m_iKind = undo_kind::kAdd;
    auto payload =
        UndoAddPayload::Linking(add_variant::kPageRow, row.get(), run.elements, {colour.red, colour.green, colour.blue});
    payload->pModifiedRow = run.modified;
    payload->lengthMoves = std::move(run.lengthMoves);
    step->m_payload = std::move(payload);
    run.added = row.get();
    step->m_ownedRows.push_back(std::move(row));
    return view->MakeStep(std::move(step), wxString::FromUTF8("数据未能添加到工程。"));
}

// The row made is the table's: the data table shows it, and the page is
// ready for the next.
void CPropertiesWnd::ShowAddedRow(CVeltranoView& view, AddDataRun& run)
{
    const SettingsBlock& settings = run.settings;
    const RowData* added = run.added;
    run.project.iChanged = 1;
    if (CChildFrame* frame = view.GetChildFrame(); frame && frame->m_wndOutput) {
        COutputWnd& table = *frame->m_wndOutput;
        if (!run.modified)
            table.ShowNewLines(added);
        else if (const long line = table.LineOfRow(added); line > 0) {
            table.Grid().GridSelectRow(line);
            table.Grid().RowSetTop(line);
        }
    }
    if (run.itemAdded && settings.m_setXiala.iZhuMoban != 1)
        m_bAddedItemsStale = 1;
    m_editFormula->ChangeValue(wxString());
    m_listPageSpans.clear();
    if (settings.m_setBeishu.iBeishu == 1)
        SetPropertyText(m_propMultiple, "1");
}

bool CPropertiesWnd::AddRelatedItemRows(std::span<RowData* const> parents)
{
    CVeltranoView* view = View();
    if (!view || !view->m_pProject || !view->m_pProject->pTable || !view->m_pDrawing)
        return false;
    Project& project = *view->m_pProject;
    const std::vector<RelatedItemInput> items = TickedRelatedItems();
    if (items.empty())
        return false;
    const int review = project.iShenji == 1 ? 2 : 0;

    // The rows are the step's until its redo brings them under their main
    // rows: their ids, formulas and links are given here.
    std::unique_ptr<CBu> step = view->NewUndoStep();
    step->m_iKind = undo_kind::kAdd;
    UndoAddPayload& added = step->NewPayload<UndoAddPayload>();
    added.iVariant = add_variant::kRelatedRows;
    int id = project.pTable->iRowCount;
    for (RowData* parent : parents) {
        if (!parent || (review && parent->iDelFlag == 1))
            continue;
        const int decimals = calc::DecimalsForValues(parent->strDian);
        for (const RelatedItemInput& item : items) {
            const std::string expression = BuildRelatedItemExpressionForRow(*parent, item.rule, parent->strDian);
            auto child = AddDataChildRow(item, *parent, AddDataWithValue(project, expression, decimals), review);
            child->strDrawName = view->m_pDrawing->strName;
            child->listCL = parent->listCL;
            child->iCount = ++id;
            child->pParent = parent;
            added.rows.push_back(child.get());
            step->m_ownedRows.push_back(std::move(child));
        }
    }
    if (added.rows.empty())
        return false;
    GiveProjectBillCodes(added.rows, *project.pTable);

    const wxString failure = wxString::FromUTF8("相关项未能添加。");
    // The remembered rules of the settings are another database: kept even
    // when the rows fail.
    try {
        if (std::optional<platform::Database>& dbSet = Program().m_dbSet)
            for (const RelatedItemInput& item : items)
                StoreRuleOnce(*dbSet, project.strProjectType, item.rule, "相关项");
    } catch (const std::exception& ex) {
        platform::ShowFailure(this, failure, ex);
        return false;
    }
    if (!view->MakeStep(std::move(step), failure))
        return false;
    project.iChanged = 1;
    return true;
}

std::string CPropertiesWnd::FindLibraryCode(const std::string& name, const std::string& location,
                                            const std::string& increment) const
{
    auto* frame = FrameOfPane(this);
    if (!frame)
        return {};
    // The project's norm library speaks first; the item templates fill in
    // what it does not know.
    for (const LibraryMap* library : {frame->NormLibrary(), frame->m_pTemplateLibrary.get()})
        if (library)
            if (std::string d = FindSizeDValue(*library, name, location, increment); !d.empty())
                return d;
    return {};
}
