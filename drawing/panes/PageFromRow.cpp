// A data row into the data-add page: 提取 copies the row's values and child
// rows into the page as a template, 修改选中行 takes the row itself into the
// page for change (it stays stored until its change is added).
#include "drawing/panes/PropertiesWnd.h"
#include "ui/AppFrame.h"
#include "settings/store/ProgramState.h"
#include "ui/MainToolBar.h"
#include "ui/ToolBarButtons.h"
#include "settings/store/AppSettings.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/VeltranoView.h"
#include "libraries/XiangguanxiangDlg.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A related-item cell a child row fills: the column's header, the child's
// field, its extraction flag, and whether the cell gets the drop-down
// button when the row is taken out for change (extraction gives it to
// every cell it fills).
struct RelatedCellFill {
    const wchar_t* header;
    std::string RowData::*field;
    int SetTiqu::*flag;
    bool button;
    bool extracted;   // extraction fills it
};

constexpr RelatedCellFill kRelatedCellFills[] = {
    {L"项目名称", &RowData::strMingcheng, &SetTiqu::iMingcheng, true, true},
    {L"项目位置", &RowData::strGuige, &SetTiqu::iGuige, true, true},
    {L"计算规则", &RowData::strXGongshi, &SetTiqu::iGuize, true, true},
    {L"增量", &RowData::strDinge, &SetTiqu::iDinge, false, true},
    {L"扣减", &RowData::strQingdan, &SetTiqu::iQingdan, true, true},
    {L"单位", &RowData::strDanwei, &SetTiqu::iDanwei, true, true},
    {L"倍数", &RowData::strXishu, &SetTiqu::iBeishu, false, false},
};

// The formula edit shows its last line, where the value stands.
void ShowFormula(wxTextCtrl* edit, const std::string& text)
{
    if (!edit)
        return;
    edit->ChangeValue(platform::ToWx(text));
    edit->ShowPosition(edit->GetLastPosition());
}

// The main row of the data table's selected line (its first selected
// cell), or null without one or on the header.
RowData* SelectedMainRow(const COutputWnd& table, const CVuRaVO& grid)
{
    long line = -1, column = -1;
    if (grid.GridGetSelectedCount() <= 0 || !grid.GridGetSelectedCell(0, &line, &column) || line < 1)
        return nullptr;
    return table.MainRowOfLine(line);
}

}  // namespace

void CPropertiesWnd::SetRowBeingModified(RowData* row)
{
    m_pRowBeingModified = row;
    if (CVeltranoView* view = View(); view && view->m_wndCad)
        view->m_wndCad->SetRowInChange(row);
}

std::string CPropertiesWnd::NameOfRowInChange(const RowData& row)
{
    std::string name = "“" + row.strMingcheng + "”";
    if (!row.strGong.empty())
        name += "（" + row.strGong + "）";
    return name;
}

void CPropertiesWnd::UntickRelatedRows()
{
    for (long row = 1; row < m_gridRelated.RowGetCount(); ++row)
        m_gridRelated.CellSetChecked(row, 1, 0);
}

void CPropertiesWnd::SetPropertiesFromRow(const RowData& row, bool all)
{
    const SetTiqu& take = Program().AppSettings.m_setTiqu;
    const auto put = [this, all](int flag, wxPGProperty* property, const std::string& text) {
        if (all || flag == 1)
            SetPropertyText(property, platform::ToWx(text));
    };
    put(take.iTezheng, m_propFeature, row.strNeirong);
    put(take.iMingcheng, m_propName, row.strMingcheng);
    if (all) {
        SetPropertyText(m_propLocation, platform::ToWx(row.strGuige));
    } else if (take.iGuige == 1) {
        // The D value has a cell of its own only where the page shows that
        // cell; else the location carries it after a colon.
        std::string location = row.strGuige;
        if (!row.strXR.empty() && Program().AppSettings.m_setZhuxiang.iD != 0)
            SetPropertyText(m_propDValue, platform::ToWx(row.strXR));
        else if (!row.strXR.empty())
            location += ":" + row.strXR;
        SetPropertyText(m_propLocation, platform::ToWx(location));
    }
    put(take.iDinge, m_propIncrement, row.strDinge);
    put(take.iQingdan, m_propDeduction, row.strQingdan);
    put(take.iDanwei, m_propUnit, row.strDanwei);
    put(take.iBuwei, m_propRoom, row.strBuwei);
    put(take.iXitong, m_propSystem, row.strXitong);
    put(take.iZhilu, m_propBranch, row.strZhilu);
    put(take.iGuize, m_propRule, row.strXGongshi);
    put(take.iXiaoshu, m_propDecimals, row.strDian);
    put(take.iFenbu, m_propFloor, row.strFenbu);
    put(take.iYongtu, m_propUse, row.strBeizhu);
    put(take.iBeishu, m_propMultiple, row.strXishu);
}

void CPropertiesWnd::PutChildRowsAsRelatedItems(const RowData& row, bool extraction)
{
    const SetTiqu& take = Program().AppSettings.m_setTiqu;
    const int nameColumn = FindColumnByHeader(L"项目名称");
    const int locationColumn = FindColumnByHeader(L"项目位置");
    // A column the grid does not show counts as equal.
    const auto sameItem = [&](long line, const RowData& child) {
        return (nameColumn < 0 || m_gridRelated.CellGetValue(line, nameColumn) == platform::ToWx(child.strMingcheng)) &&
               (locationColumn < 0 ||
                m_gridRelated.CellGetValue(line, locationColumn) == platform::ToWx(child.strGuige));
    };
    if (extraction)
        UntickRelatedRows();
    if (m_pRelatedItemDlg)
        m_pRelatedItemDlg->Hide();
    // The row's items change the page only: the related-item template the
    // grid's records hold is the user's, changed by its own commands alone.
    // An unticked item the grid shows below the rows placed so far is taken
    // up to its place; any other becomes a row of the page without record.
    m_gridRelated.GridSetAllowDraw(0);
    long k = 0;
    for (const auto& child : row.listChild) {
        long shown = -1;
        for (long line = k + 1; line < m_gridRelated.RowGetCount() && shown < 0; ++line)
            if (m_gridRelated.CellGetChecked(line, 1) == 0 && sameItem(line, *child))
                shown = line;
        if (shown > k + 1) {
            std::vector<long> order;
            for (long line = 1; line < m_gridRelated.RowGetCount(); ++line)
                if (line != shown)
                    order.push_back(line);
            order.insert(order.begin() + k, shown);
            m_gridRelated.RowSetOrder(order);
        } else if (shown < 0) {
            m_gridRelated.RowInsert(k, 1, 1);
            DressRelatedRow(k + 1);
        }
        const long line = ++k;
        m_gridRelated.CellSetControl(line, 1, platform::kVuRaVOTickBox);
        m_gridRelated.CellSetReadOnly(line, 1, 0);
        m_gridRelated.CellSetValue(line, 1, wxString());
        m_gridRelated.CellSetChecked(line, 1, 1);
        for (const RelatedCellFill& cell : kRelatedCellFills) {
            const int column = FindColumnByHeader(cell.header);
            if (column < 0 || (extraction && (!cell.extracted || take.*(cell.flag) != 1)))
                continue;
            m_gridRelated.CellSetValue(line, column, platform::ToWx((*child).*(cell.field)));
            if (extraction || cell.button)
                m_gridRelated.CellSetControl(line, column, platform::kVuRaVODropDownButton);
        }
    }
    StripeRelatedRows();
    m_gridRelated.GridSetAllowDraw(1);
}

void COutputWnd::FillAddPageFromRow(const RowData* row)
{
    auto* frame = FrameOfPane(this);
    CPropertiesWnd* page = frame ? frame->m_wndAddPage : nullptr;
    if (!row || !page)
        return;
    const SetTiqu& take = Program().AppSettings.m_setTiqu;
    page->UntickRelatedRows();
    page->SetPropertiesFromRow(*row, false);
    // The rule taken is the page's rule as a typed one is: the current
    // measurement follows it and the page's formula is built from it; a
    // taken formula then stands in its place.
    if (take.iGuize == 1)
        page->ShowRebuiltPageFormula();
    if (take.iJisuanshi == 1)
        ShowFormula(page->FormulaText(), row->strGong);
    if (take.iXiang == 1)
        page->PutChildRowsAsRelatedItems(*row, true);
}

void COutputWnd::OnExtract()
{
    if (RowData* row = SelectedMainRow(*this, m_grid))
        FillAddPageFromRow(row);
}

void COutputWnd::OnModifySelectedRow()
{
    auto* frame = FrameOfPane(this);
    CVeltranoView* view = View();
    CPropertiesWnd* page = frame ? frame->m_wndAddPage : nullptr;
    if (!view || !page || !view->m_pProject || !view->m_pDrawing || !view->m_wndCad || !view->m_wndCad->Dissect())
        return;
    if (view->m_pProject->iShenji == 1) {
        platform::Inform(wxString::FromUTF8("审核状态下不允许使用此功能！"), frame);
        return;
    }
    // One row at a time: the page and the current measurement hold one
    // row's change.
    if (const RowData* held = page->m_pRowBeingModified) {
        platform::Inform(wxString::FromUTF8("数据行" + CPropertiesWnd::NameOfRowInChange(*held) +
                                            "正在修改，请先把它添加到工程，再修改其他数据行。"),
                         frame);
        return;
    }
    COrdaline& cad = *view->m_wndCad;
    cad.EndOperation();
    page->UntickRelatedRows();
    RowData* row = SelectedMainRow(*this, m_grid);
    if (!row)
        return;

    // The whole change is recorded first and made by the step's own redo,
    // so that the undo is exactly its inverse and a failure changes nothing.
    auto record = std::make_unique<CHEXIAO_XIUGAI_SHUJUHANG>();
    record->pRow = row;
    record->pModifyRowBefore = page->m_pRowBeingModified;
    const CCeliangLine* first = nullptr;
    CeliangColor firstColour{};
    {
        const auto lock = cad.LockData();
        record->selectedBefore = cad.SelectedElements();
        record->pickedBefore = UndoEntitiesOf(cad.PickedEntities());
        const auto& map = cad.Dissect()->m_mapCeliang;
        for (int number : row->listCL) {
            const auto it = map.find(number);
            if (it == map.end())
                continue;
            CCeliangLine* e = it->second;
            if (!first) {
                first = e;
                firstColour = e->color;
            }
            auto colour = std::make_unique<CHEXIAO_XIUGAI_YANSE>();
            colour->oldRed = e->color.red;
            colour->oldGreen = e->color.green;
            colour->oldBlue = e->color.blue;
            colour->newRed = 0, colour->newGreen = 255, colour->newBlue = 0;
            colour->pElement = e;
            record->rowElements.push_back(std::move(colour));
        }
        // The current measurement keeps one family: counts and measured
        // lines are never added as one row.
        if (first && cad.HoldsCurrentElements()) {
            const bool holdsCount = std::ranges::any_of(
                cad.CurrentElements(), [](const CCeliangLine* e) { return e->iFlag == element_kind::kCount; });
            if ((first->iFlag == element_kind::kCount) != holdsCount)
                for (CCeliangLine* e : cad.CurrentElements())
                    record->currentBefore.push_back(e);
        }
    }
    auto payload = std::make_unique<UndoModifyPayload>();
    payload->iVariant = modify_variant::kTakenOut;
    {
        // The page takes the row's rule, and the measurement it then holds
        // (the row's elements and what stays measured beside them) follows
        // it as it follows a typed rule: the lengths that rule moves into
        // or out of X move in this step, so that one 撤销 gives back both.
        const auto lock = cad.LockData();
        std::vector<CCeliangLine*> measured;
        for (const auto& colour : record->rowElements)
            measured.push_back(colour->pElement);
        for (CCeliangLine* e : cad.CurrentElements())
            if (e && !view->FindRowOfElement(*e) && std::ranges::find(record->currentBefore, e) == record->currentBefore.end()) {
                measured.push_back(e);
                // The row's rule colours what its formula takes and never
                // takes a colour back: each element staying measured beside
                // the row keeps the colour it had, for the undo to give back.
                auto colour = std::make_unique<CHEXIAO_XIUGAI_YANSE>();
                colour->oldRed = colour->newRed = e->color.red;
                colour->oldGreen = colour->newGreen = e->color.green;
                colour->oldBlue = colour->newBlue = e->color.blue;
                colour->pElement = e;
                payload->colourRecords.push_back(std::move(colour));
            }
        payload->elementRecords = view->LengthMovesUnder(row->strXGongshi, measured);
    }
    payload->takenOutRows.push_back(std::move(record));
    payload->pageRule = UndoModifyPayload::PageRule{page->PropertyText(page->m_propRule), row->strXGongshi};
    std::unique_ptr<CBu> step = view->NewUndoStep();
    step->m_iKind = undo_kind::kModify;
    step->m_payload = std::move(payload);
    if (!view->MakeStep(std::move(step), wxString::FromUTF8("未能把数据行提取到数据添加页，数据没有改变。")))
        return;

    if (first) {
        if (AppFrame* mainFrame = GetAppFrame()) {
            CMFCToolBarMenuColorButton& button = mainFrame->GetMainToolBar().GetColorButton();
            button.SetColor(firstColour.red, firstColour.green, firstColour.blue);
            button.Redraw();
        }
    }
    page->SetPropertiesFromRow(*row, true);
    page->PutChildRowsAsRelatedItems(*row, false);
    // The row's rule is the page's rule as a typed one is: the current
    // measurement follows it (a length held in X moves out of it) and the
    // formula is built from it. The row's own formula stands only where the
    // rule builds none and the measurement is the row's alone: over other
    // elements it would count what it never counted.
    page->ShowRebuiltPageFormula();
    if (platform::ToUtf8(page->FormulaText()->GetValue()).empty()) {
        std::vector<int> measured;
        for (const CCeliangLine* e : cad.CurrentElements())
            measured.push_back(e->iNum);
        std::vector<int> own = row->listCL;
        std::ranges::sort(measured);
        std::ranges::sort(own);
        if (measured == own)
            ShowFormula(page->FormulaText(), row->strGong);
    }
    cad.Refresh(true);
}
