/*
 * Shows the quantities of the table rows behind the elements selected in the drawing, either row
 * by row or summed in groups. ReadSelectedRows copies those rows and works out their formulas; the
 * Setup and Fill methods of both views draw on the copies alone, so changing the view needs no new
 * read. A click goes the other way, from a grid line to its copies and from them to the elements
 * to select. The copies belong to m_mapRows, while m_listRows, m_summaryLines and the detail lines
 * only point at them, so a new read must be followed by RefreshView.
 */
#include "drawing/DialogShowSelectRows.h"

#include "settings/store/ProgramState.h"
#include "ui/DialogJindu.h"
#include "calc/Formula.h"
#include "calc/IncrementVariables.h"
#include "calc/RowFormula.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/ChildFrame.h"
#include "drawing/DialogToExcel.h"
#include "drawing/ExportWorkers.h"
#include "export/TableExport.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/DialogPlacement.h"
#include "platform/NumberFormat.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/radiobut.h>

#include <algorithm>
#include <mutex>
#include <unordered_set>

// What a detail column shows of a copy.
struct CDialogShowSelectRows::DetailColumn {
    // Text columns read their field straight from the copy; for the other kinds field is null and
    // WriteDetailRow supplies the text.
    enum Kind { Text, Formula, Subtotal, Total };
    const char* header;
    int SetRow::*width;
    Kind kind;
    std::string RowData::*field;  // Text only
};

namespace {

using DetailColumn = CDialogShowSelectRows::DetailColumn;

// Every column after 序号, each shown while its width setting is above 0
// ("合计" follows the "小计" setting).
const DetailColumn kShowSelectDetailColumns[] = {
    {"增量", &SetRow::iDinge, DetailColumn::Text, &RowData::strDinge},
    {"扣减", &SetRow::iQingdan, DetailColumn::Text, &RowData::strQingdan},
    {"楼层", &SetRow::iFenbu, DetailColumn::Text, &RowData::strFenbu},
    {"房号", &SetRow::iBuwei, DetailColumn::Text, &RowData::strBuwei},
    {"系统", &SetRow::iXitong, DetailColumn::Text, &RowData::strXitong},
    {"支路", &SetRow::iZhilu, DetailColumn::Text, &RowData::strZhilu},
    {"用途", &SetRow::iYongtu, DetailColumn::Text, &RowData::strBeizhu},
    {"项目特征", &SetRow::iTezheng, DetailColumn::Text, &RowData::strNeirong},
    {"项目名称", &SetRow::iMingcheng, DetailColumn::Text, &RowData::strMingcheng},
    {"项目位置", &SetRow::iGuige, DetailColumn::Text, &RowData::strGuige},
    {"单位", &SetRow::iDanwei, DetailColumn::Text, &RowData::strDanwei},
    {"厚度(m)", &SetRow::iH, DetailColumn::Text, &RowData::strHoudu},
    {"D值", &SetRow::iD, DetailColumn::Text, &RowData::strXR},
    {"小数点", &SetRow::iDian, DetailColumn::Text, &RowData::strDian},
    {"计算规则", &SetRow::iGuize, DetailColumn::Text, &RowData::strXGongshi},
    {"计算式", &SetRow::iGong, DetailColumn::Formula, nullptr},
    {"小计", &SetRow::iXiaoji, DetailColumn::Subtotal, nullptr},
    {"倍数", &SetRow::iBeishu, DetailColumn::Text, &RowData::strXishu},
    {"合计", &SetRow::iXiaoji, DetailColumn::Total, nullptr},
};

// Both views use these two sizes, so the header and the number column stay as they are when the
// view changes.
constexpr int kShowSelectHeaderHeight = 26;
constexpr int kShowSelectNumberWidth = 50;

// The viewer's copy of a row: its texts (not its codes or reserved texts),
// id, order and mark, an empty formula and no elements; review state,
// change flags and colour those of a new row. Related copies are made by
// the caller.
std::unique_ptr<RowData> ShowSelectCopy(const RowData& source)
{
    // The whole text mask is taken and the unwanted texts are cut out of it, so a text later added
    // to kTexts is copied without a change here.
    constexpr RowFields kTaken = (row_fields::kTexts & ~(row_fields::kDingeCode | row_fields::kQingdanCode |
                                                         row_fields::kYuliu1 | row_fields::kYuliu2)) |
                                 row_fields::kCount | row_fields::kShunxu;
    auto copy = std::make_unique<RowData>();
    CopyRowFields(*copy, source, kTaken);
    return copy;
}

// The formula as the grid shows it: before its first "=".
std::string ShowSelectFormula(const RowData& copy)
{
    // The cut is made on a string of its own, so strGong keeps its full text: "12*3=36" is shown
    // as "12*3".
    std::string formula = copy.strGong;
    CutAtEquals(formula);
    return formula;
}

}  // namespace

CDialogShowSelectRows::CDialogShowSelectRows(wxWindow* parent, CVeltranoView* view)
    : wxDialog(parent, IDD, wxString::FromUTF8("工程量查看"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pView(view)
{
    const wxPoint top = ConvertDialogToPixels(wxPoint(7, 7));
    m_pDetail = new wxRadioButton(this, IDC_DETAIL, wxString::FromUTF8("明细"), top, wxDefaultSize, wxRB_GROUP);
    m_pSummary = new wxRadioButton(this, IDC_SUMMARY, wxString::FromUTF8("汇总"),
                                   wxPoint(m_pDetail->GetRect().GetRight() + 12, top.y));
    auto* reread = new wxButton(this, IDC_REREAD, wxString::FromUTF8("重新读取选中图元数据"),
                                wxPoint(m_pSummary->GetRect().GetRight() + 24, top.y - 4));
    auto* exportButton = new wxButton(this, IDC_EXPORT, wxString::FromUTF8("输出到excel表中"),
                                      wxPoint(reread->GetRect().GetRight() + 8, top.y - 4));
    // The grid starts 6 pixels below the lowest of these controls, whatever their height in the
    // current font. OnSize uses the same value.
    m_iGridTop = std::max({m_pDetail->GetRect().GetBottom(), reread->GetRect().GetBottom(),
                           exportButton->GetRect().GetBottom()}) + 6;

    const wxSize client = ConvertDialogToPixels(wxSize(480, 260));
    m_wndGrid.Create(wxRect(0, m_iGridTop, client.x, client.y - m_iGridTop), this, IDC_GRID,
                     wxBORDER_SIMPLE | wxTAB_TRAVERSAL);
    SetClientSize(client);
    // The summary is the first view.
    m_pSummary->SetValue(true);

    m_pDetail->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnBnClickedDetail(); });
    m_pSummary->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnBnClickedSummary(); });
    reread->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedReread(); });
    exportButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedExportExcel(); });
    Bind(EVT_GRID_ROW_CLICKED, [this](wxCommandEvent& event) { OnGridRowClicked(event.GetInt()); }, IDC_GRID);
    // A row dragged in the grid moves nothing here; the dialog is painted anew.
    Bind(EVT_GRID_ROWDRAGGED, [this](wxCommandEvent&) { Refresh(); }, IDC_GRID);
    Bind(wxEVT_SIZE, &CDialogShowSelectRows::OnSize, this);
    // The event is not skipped, so closing only hides the dialog and it can be shown again.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    // Escape takes the same way out as closing. Other keys must be skipped, or they would never
    // reach the controls.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            OnCancel();
        else
            event.Skip();
    });
    platform::CentreOnOwner(*this);
}

CDialogShowSelectRows::~CDialogShowSelectRows() = default;

bool CDialogShowSelectRows::IsDetailShown() const
{
    // No separate flag is kept: the radio button itself says which view is on, and RefreshView and
    // the click handler both go by it.
    return m_pDetail->GetValue();
}

void CDialogShowSelectRows::ReadSelectedRows()
{
    // The list goes before the map that owns what it points at. Detail lines may still hold old
    // addresses until the view is filled again, which is why CopyOfDetailRow checks them.
    m_listRows.clear();
    m_mapRows.clear();
    m_strReadDrawing.clear();
    COrdaline* cad = m_pView ? m_pView->m_wndCad : nullptr;
    // With nothing to read, the lists stay empty and RefreshView shows just the header.
    if (!cad || !m_pView->m_pProject || !m_pView->m_pDrawing)
        return;
    m_strReadDrawing = m_pView->m_pDrawing->strName;
    // Held to the end of the method, because the selection and then the drawing's element map are
    // read until the last formula is worked out.
    const auto lock = cad->LockData();
    DissectCadFile* drawing = cad->Dissect();

    // Each row id the selection names is looked up once in the table's
    // index (rows of the drawing shown only), not once per element; the
    // elements of one row mostly follow each other.
    const TableClass& table = *m_pView->m_pProject->pTable;
    std::unordered_set<int> notShown;  // ids without a row of the drawing shown
    // Starts at -1, the id of elements without a row; those are skipped before the comparison, so
    // the first real id always differs.
    int lastId = -1;
    RowData* last = nullptr;
    for (const CCeliangLine* e : cad->SelectedElements()) {
        const int id = e->iRowNum;
        if (id == -1)
            continue;
        // For elements with ids 7, 7, 9, 7 the table is searched twice: the second 7 reuses last,
        // and the final one finds its copy in m_mapRows.
        if (id != lastId) {
            lastId = id;
            last = nullptr;
            if (auto found = m_mapRows.find(id); found != m_mapRows.end()) {
                last = found->second.get();
            } else if (!notShown.count(id)) {
                const RowData* source = table.FindRow(id);
                // A row of another drawing counts as missing, and its id is remembered so that
                // further elements naming it cost no search.
                if (source && source->strDrawName == m_strReadDrawing) {
                    std::unique_ptr<RowData> copy = ShowSelectCopy(*source);
                    // The children come along with their row, though the elements are noted on the
                    // copy looked up, not on the children.
                    for (const auto& child : source->listChild)
                        copy->AddChild(ShowSelectCopy(*child));
                    last = m_mapRows.emplace(id, std::move(copy)).first->second.get();
                } else {
                    notShown.insert(id);
                }
            }
        }
        // Numbers are kept rather than pointers, so a later click looks the elements up afresh
        // instead of following addresses that may have gone.
        if (last)
            last->listCL.push_back(e->iNum);
    }

    std::vector<RowData*> mains;
    mains.reserve(m_mapRows.size());
    for (auto& [id, copy] : m_mapRows)
        mains.push_back(copy.get());
    // Rows with the same order number are sorted by id, so the sequence does not change from one
    // read to the next.
    std::sort(mains.begin(), mains.end(), [](const RowData* a, const RowData* b) {
        return a->iShunxu != b->iShunxu ? a->iShunxu < b->iShunxu : a->iCount < b->iCount;
    });
    // Stands in when the control has no drawing, so that elements can be a reference in both
    // cases.
    static const calc::ElementMap kNoElements;
    const calc::ElementMap& elements = drawing ? drawing->m_mapCeliang : kNoElements;
    const Project& project = *m_pView->m_pProject;
    for (RowData* copy : mains)
        ForEachRowPart(*copy, [&](RowData& part) {
            // Children are listed as well as main rows: the summary counts each of them, while the
            // detail view passes over them here and reaches them through their parent.
            m_listRows.push_back(&part);
            // Must come after the selection walk. The copies start with an empty formula, and it
            // can be built only once listCL is complete.
            UpdateRowExpression(part, project, elements);
        });
}

void CDialogShowSelectRows::RefreshView()
{
    if (IsDetailShown()) {
        // Setup comes first, since it empties the grid and chooses the columns that Fill then
        // writes.
        SetupDetailColumns();
        FillDetailRows();
    } else {
        SetupSummaryColumns();
        FillSummaryRows();
    }
}

void CDialogShowSelectRows::SetupDetailColumns()
{
    // The widths are read at each setup, so a changed setting takes effect at the next change of
    // view or reread.
    const SetRow& widths = Program().AppSettings.m_setRow;
    m_detailColumns.clear();
    for (const DetailColumn& column : kShowSelectDetailColumns)
        if (widths.*column.width > 0)
            m_detailColumns.push_back(&column);
    m_summaryLines.clear();
    m_wndGrid.DeleteAllItems();
    // One more than the chosen columns, for the number column; entry i of m_detailColumns is
    // therefore grid column i + 1.
    m_wndGrid.SetColumnCount(static_cast<int>(m_detailColumns.size()) + 1);
    m_wndGrid.SetRowCount(1);
    m_wndGrid.SetFixedRowCount(1);
    m_wndGrid.SetFixedColumnCount(1);
    m_wndGrid.SetRowHeight(0, kShowSelectHeaderHeight);
    m_wndGrid.SetItemText(0, 0, wxString::FromUTF8("序号"));
    m_wndGrid.SetColumnWidth(0, kShowSelectNumberWidth);
    for (std::size_t i = 0; i < m_detailColumns.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        m_wndGrid.SetItemText(0, column, wxString::FromUTF8(m_detailColumns[i]->header));
        m_wndGrid.SetColumnWidth(column, widths.*m_detailColumns[i]->width);
    }
}

const IncrementVariables& CDialogShowSelectRows::Increments() const
{
    // Static, because a reference is returned: it must still exist after the call when there is no
    // frame or output pane to ask.
    static const IncrementVariables kNoVariables;
    const CChildFrame* frame = m_pView ? m_pView->GetChildFrame() : nullptr;
    return frame && frame->m_wndOutput ? frame->m_wndOutput->IncrementValues() : kNoVariables;
}

void CDialogShowSelectRows::WriteDetailRow(int line, const RowData& copy, const wxString& number)
{
    const CValueMap* variables = m_pView && m_pView->m_pProject ? &m_pView->m_pProject->m_mapVariables : nullptr;
    const IncrementVariables& increments = Increments();
    const std::string formula = ShowSelectFormula(copy);
    // The subtotal, with the increment and deduction the row shows, with the
    // row's decimals; the total is the subtotal times the multiple, with the
    // same decimals (2 when the row has none, nothing for a decimals text
    // the row does not accept), as the data table writes them. A formula
    // that does not evaluate leaves the subtotal empty; an increment or
    // deduction naming a variable without value shows what it names there,
    // as the data table does.
    const int decimals = calc::DecimalsForValues(copy.strDian);
    std::string subtotal, total;
    double value = 0;
    if (EvaluateValue(variables, FormulaWithIncrements(increments, formula, copy.strDinge, copy.strQingdan), 1.0,
                      value) == kEvalOk)
        WriteEvaluatedValue(value, decimals, subtotal);
    else
        value = 0;
    // A multiple that gives no value counts as 0 and makes the total 0. A value of 12.5 with the
    // multiple 2 gives 25.
    WriteEvaluatedValue(calc::RowTotal(value, calc::RowMultiple(variables, copy.strXishu).value_or(0.0), decimals),
                        decimals, total);
    // Done after the total, so the error text replaces the subtotal alone and the total keeps its
    // number.
    if (std::string errors = IncrementErrors(increments, copy.strDinge, copy.strQingdan); !errors.empty())
        subtotal = std::move(errors);

    // The address lets a click find its copy again through CopyOfDetailRow.
    m_wndGrid.SetRowData(line, reinterpret_cast<std::intptr_t>(&copy));
    m_wndGrid.SetItemText(line, 0, number);
    for (std::size_t i = 0; i < m_detailColumns.size(); ++i) {
        const DetailColumn& column = *m_detailColumns[i];
        const std::string* text = nullptr;
        switch (column.kind) {
        case DetailColumn::Text: text = &(copy.*column.field); break;
        case DetailColumn::Formula: text = &formula; break;
        case DetailColumn::Subtotal: text = &subtotal; break;
        case DetailColumn::Total: text = &total; break;
        }
        m_wndGrid.SetItemText(line, static_cast<int>(i) + 1, platform::ToWx(*text));
    }
}

void CDialogShowSelectRows::FillDetailRows()
{
    // One repaint at the end, not one per cell.
    wxGridUpdateLocker noRepaint(m_wndGrid.GetWindow());
    // The list holds main rows and children alike, so its size plus the header is the number of
    // lines needed.
    m_wndGrid.SetRowCount(static_cast<int>(m_listRows.size()) + 1);
    int line = 1, n = 0;
    for (const RowData* copy : m_listRows) {
        if (copy->IsChild())
            continue;
        ++n;
        // A main row with two children followed by another main row is numbered 1, 1.1, 1.2, 2.
        WriteDetailRow(line++, *copy, wxString::Format("%d", n));
        int k = 0;
        for (const auto& child : copy->listChild)
            WriteDetailRow(line++, *child, wxString::Format("%d.%d", n, ++k));
    }
}

void CDialogShowSelectRows::SetupSummaryColumns()
{
    // FillSummaryRows writes columns 0 to 4 by number, so the order here and there must agree.
    static constexpr std::pair<const char*, int> kColumns[] = {
        {"序号", kShowSelectNumberWidth}, {"增量", 80}, {"项目名称", 200}, {"单位", 40}, {"工程量", 90}};
    m_detailColumns.clear();
    m_summaryLines.clear();
    m_wndGrid.DeleteAllItems();
    m_wndGrid.SetColumnCount(static_cast<int>(std::size(kColumns)));
    m_wndGrid.SetRowCount(1);
    m_wndGrid.SetFixedRowCount(1);
    m_wndGrid.SetFixedColumnCount(1);
    m_wndGrid.SetRowHeight(0, kShowSelectHeaderHeight);
    for (int column = 0; column < static_cast<int>(std::size(kColumns)); ++column) {
        m_wndGrid.SetItemText(0, column, wxString::FromUTF8(kColumns[column].first));
        m_wndGrid.SetColumnWidth(column, kColumns[column].second);
    }
}

void CDialogShowSelectRows::FillSummaryRows()
{
    const CValueMap* variables = m_pView && m_pView->m_pProject ? &m_pView->m_pProject->m_mapVariables : nullptr;
    const IncrementVariables& increments = Increments();
    // Groups by name, increment and location, in order of first appearance.
    std::vector<HUIZONG_ROW> groups;
    std::unordered_map<std::string, std::size_t> groupOf;
    for (const RowData* copy : m_listRows) {
        // The copy's value counts the increment and deduction the grids show.
        const std::string value =
            FormulaWithIncrements(increments, ShowSelectFormula(*copy), copy->strDinge, copy->strQingdan);
        // Each copy counts as every table counts its row: with its own decimals.
        double evaluated = 0;
        EvaluateValue(variables, value, 1.0, evaluated);
        // Each copy enters the sum as text already fixed to its own decimals, so the summary adds
        // the figures as rounded per row and not the raw values.
        const std::string term =
            platform::FormatFixed(calc::CountedQuantity(evaluated, calc::RowMultiple(variables, copy->strXishu).value_or(0.0),
                                                        copy->strDian),
                                  calc::CountedDecimals(copy->strDian));

        const std::string key = copy->strMingcheng + " " + copy->strDinge + copy->strGuige;
        // The map stores an index and not a pointer, because push_back may move the groups in
        // memory.
        auto [found, added] = groupOf.emplace(key, groups.size());
        if (added)
            groups.push_back(HUIZONG_ROW{copy, {}, true});
        HUIZONG_ROW& group = groups[found->second];
        // One copy without a mark is enough to clear the flag for the whole group.
        if (copy->strFlag.empty())
            group.bAllMarked = false;
        auto terms = std::find_if(group.mapTerms.begin(), group.mapTerms.end(),
                                  [copy](const HUIZONG_ROW::Terms& t) { return t.strGuige == copy->strGuige; });
        if (terms == group.mapTerms.end())
            terms = group.mapTerms.insert(group.mapTerms.end(), HUIZONG_ROW::Terms{copy->strGuige, {}, {}});
        // A negative term brings its own sign.
        if (!terms->strTerms.empty() && term.find('-') == std::string::npos)
            terms->strTerms += "+";
        // Quantities 5, -2 and 3 with two decimals join to "5.00-2.00+3.00", which evaluates to 6.
        terms->strTerms += term;
        terms->copies.push_back(copy);
    }

    wxGridUpdateLocker noRepaint(m_wndGrid.GetWindow());
    std::size_t lines = 1;
    for (const HUIZONG_ROW& group : groups)
        lines += group.mapTerms.size();
    m_wndGrid.SetRowCount(static_cast<int>(lines));
    // Entry 0 belongs to the header and stays empty, so an index into m_summaryLines is the same
    // as the grid row.
    m_summaryLines.assign(lines, {});
    int line = 1;
    for (const HUIZONG_ROW& group : groups) {
        for (const HUIZONG_ROW::Terms& terms : group.mapTerms) {
            std::string quantity;
            EvaluateExpression(variables, terms.strTerms, 1.0, quantity, 2);
            m_wndGrid.SetItemOwnVal(line, 0, line);
            m_wndGrid.SetItemOwnFlag(line, 0, group.bAllMarked ? 1 : 0);
            m_wndGrid.SetItemText(line, 0, wxString::Format("%d", line));
            // Increment, name and unit are taken from the first copy of the group. The unit is not
            // part of the key, so it does not split groups.
            m_wndGrid.SetItemText(line, 1, platform::ToWx(group.pFirstRow->strDinge));
            m_wndGrid.SetItemText(line, 2, platform::ToWx(group.pFirstRow->strMingcheng + " " + terms.strGuige));
            m_wndGrid.SetItemText(line, 3, platform::ToWx(group.pFirstRow->strDanwei));
            m_wndGrid.SetItemText(line, 4, platform::ToWx(quantity));
            m_summaryLines[line] = terms.copies;
            ++line;
        }
    }
}

void CDialogShowSelectRows::OnBnClickedDetail()
{
    // Nothing is read here: the copies of the last read are laid out another way, and a changed
    // selection shows only after OnBnClickedReread.
    if (!m_pDetail->GetValue() || !m_pView)
        return;
    SetupDetailColumns();
    FillDetailRows();
}

void CDialogShowSelectRows::OnBnClickedSummary()
{
    if (!m_pSummary->GetValue() || !m_pView)
        return;
    SetupSummaryColumns();
    FillSummaryRows();
}

void CDialogShowSelectRows::OnBnClickedReread()
{
    ReadSelectedRows();
    RefreshView();
}

const RowData* CDialogShowSelectRows::CopyOfDetailRow(int row) const
{
    // The stored address is only compared with the held copies, and is not followed until it has
    // been found among them.
    const auto* copy = reinterpret_cast<const RowData*>(m_wndGrid.GetRowData(row));
    // Only a copy still held: a grid row never leads to a freed one.
    if (!copy || std::find(m_listRows.begin(), m_listRows.end(), copy) == m_listRows.end())
        return nullptr;
    return copy;
}

void CDialogShowSelectRows::OnGridRowClicked(int row)
{
    // Row 0 is the header and stands for no copy.
    if (row <= 0 || row >= m_wndGrid.GetRowCount())
        return;
    if (IsDetailShown()) {
        if (const RowData* copy = CopyOfDetailRow(row))
            SelectElementsOf({copy});
    } else if (static_cast<std::size_t>(row) < m_summaryLines.size()) {
        SelectElementsOf(m_summaryLines[row]);
    }
}

void CDialogShowSelectRows::SelectElementsOf(const std::vector<const RowData*>& copies)
{
    COrdaline* cad = m_pView ? m_pView->m_wndCad : nullptr;
    // Element numbers name elements of the drawing the copies were read on.
    if (!cad || !m_pView->m_pDrawing || m_pView->m_pDrawing->strName != m_strReadDrawing)
        return;
    {
        const auto lock = cad->LockData();
        // Cleared first, so a click replaces the selection although the elements are added below.
        cad->QuXiaoXuanZe();
        if (!cad->Dissect())
            return;
        std::vector<CCeliangLine*> elements;
        std::unordered_set<const RowData*> seen;
        for (const RowData* copy : copies) {
            // The element numbers sit on the main copy, so a child leads to its parent. The seen
            // set stops a main row and its children on one summary line from bringing the same
            // elements twice.
            const RowData* owner = copy->IsChild() ? copy->pParent : copy;
            if (!seen.insert(owner).second)
                continue;
            for (CCeliangLine* element : cad->StoredElements(owner->listCL))
                elements.push_back(element);
        }
        cad->SelectElements(elements, COrdaline::SelectHow::Add);
    }
    // Called after the block has released the lock, so the data is not held while the repaint is
    // asked for.
    cad->Refresh(false);
}

void CDialogShowSelectRows::OnBnClickedExportExcel()
{
    CDialogToExcel dialog(this, m_pView ? m_pView->m_pProject : nullptr, "选中图元工程量");
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_strExportPath = dialog.TargetFile();
    m_strExportName = platform::ToUtf8(dialog.m_strName);
    // Taken from the grid as it stands, so the export holds the view that is on. It is built
    // before the export starts, so the writing step needs no access to the grid.
    const ExportSheet sheet = SelectedRowsWorkbookSheet(m_wndGrid, m_strExportName);
    // The function refers to the local sheet, so it must have finished by the time this call
    // returns.
    RunWorkbookExport(this, m_strExportPath, [&](JinduState& progress) {
        WriteExportSheet(progress, sheet, m_strExportPath);
        return true;
    }, m_wndGrid.GetRowCount());
}

void CDialogShowSelectRows::OnSize(wxSizeEvent& event)
{
    // Skipped so that the dialog's own size handling still runs.
    event.Skip();
    if (wxGrid* window = m_wndGrid.GetWindow()) {
        const wxSize client = GetClientSize();
        // When the dialog is made shorter than the grid's top, say 20 against 40, the height is
        // held at 0 instead of -20.
        window->SetSize(0, m_iGridTop, client.x, std::max(0, client.y - m_iGridTop));
    }
}

void CDialogShowSelectRows::OnCancel()
{
    // The grid's rows go with the copies they point at.
    if (m_wndGrid.GetRowCount() > 1)
        m_wndGrid.SetRowCount(1);
    // Both lists point into m_mapRows and are emptied before the copies are freed. The dialog
    // lives on hidden and without data, so ReadSelectedRows and RefreshView have to run before it
    // has rows to show again.
    m_summaryLines.clear();
    m_listRows.clear();
    m_mapRows.clear();
    Hide();
}
