#include "drawing/DialogCeng.h"

#include "Ordaline/CadEntities.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/control/Ordaline.h"
#include "app/frame/TickList.h"
#include "app/frame/XPToolBar.h"
#include "platform/DialogPlacement.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/grid.h>
#include <wx/sizer.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// The count an entity kind adds to, or null for a kind the window leaves out.
int CENG_DATA::* KindCount(int kind)
{
    switch (kind) {
    case CAD_INSERT::kKind:
        return &CENG_DATA::iBlocks;
    case CAD_CIRCLE::kKind:
        return &CENG_DATA::iCircles;
    case CAD_ARC::kKind:
        return &CENG_DATA::iArcs;
    case CAD_LINE::kKind:
        return &CENG_DATA::iLines;
    case CAD_LWPOLYLINE::kKind:
        return &CENG_DATA::iPolylines;
    case CAD_TEXT::kKind:
    case CAD_MTEXT::kKind:
        return &CENG_DATA::iTexts;
    case CAD_ELLIPSE::kKind:
    case CAD_DIMENSION::kKind:
    case CAD_SOLID::kKind:
    case CAD_HATCH::kKind:
        return &CENG_DATA::iOthers;
    default:
        return nullptr;
    }
}

// Columns 3 to 10, in order.
constexpr int CENG_DATA::* kCountColumns[] = {&CENG_DATA::iTotal,  &CENG_DATA::iBlocks,     &CENG_DATA::iCircles,
                                              &CENG_DATA::iArcs,   &CENG_DATA::iLines,      &CENG_DATA::iPolylines,
                                              &CENG_DATA::iTexts,  &CENG_DATA::iOthers};

}  // namespace

CDialogCeng::CDialogCeng(wxWindow* parent)
    : wxDialog(parent, IDD, wxString::FromUTF8("根据图层选择底图图元对话框"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_grid(std::make_unique<CVuRaVO>())
{
    m_toolBar = frame::CreateTextToolBar(this, IDC_TOOLBAR,
                                         {{kRefresh, "刷新"}, {kTickAll, "全选"}, {kInvert, "反选"}, {kUntickAll, "取消"}});
    const wxSize client(900, 400);
    m_grid->Create(wxRect(wxPoint(0, m_toolBar->GetSize().y), client), this, IDC_GRID);
    platform::SetUpVuRaVO(*m_grid);
    std::vector<platform::VuRaVOColumn> columns = {{wxString::FromUTF8("序号"), 40},
                                                   {wxString::FromUTF8("选"), 25},
                                                   {wxString::FromUTF8("图层名称"), 235}};
    for (const char* header : {"图元总数", "图块数量", "圆数量", "圆弧数量", "直线数量", "多段线数量", "文字数量", "其他数量"})
        columns.push_back({wxString::FromUTF8(header), 75});
    platform::LayOutVuRaVO(*m_grid, columns, 1);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_toolBar, 0, wxEXPAND);
    if (wxGrid* window = m_grid->GetWindow())
        sizer->Add(window, 1, wxEXPAND);
    SetSizer(sizer);
    SetClientSize(client);
    platform::CentreOnOwner(*this);

    Bind(wxEVT_TOOL, [this](wxCommandEvent&) {
        if (m_pControl)
            RefreshLayerSelection(*m_pControl);
    }, kRefresh);
    for (int command : {kTickAll, kInvert, kUntickAll})
        Bind(wxEVT_TOOL, [this, command](wxCommandEvent&) { OnChangeTicks(command); }, command);
    Bind(EVT_VURAVO_CELL_CHECKBOX_CHECKED, [this](CVuRaVOEvent& event) {
        if (event.nCol == kTickColumn)
            OnTick(event.nRow);
    }, IDC_GRID);
    // The window lives as long as its drawing window; closing only hides it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (!event.CanVeto()) {
            event.Skip();
            return;
        }
        Hide();
    });
}

CDialogCeng::~CDialogCeng() = default;

void CDialogCeng::CountLayerEntities(COrdaline& control)
{
    Recount(control);
    m_grid->GridRefresh();
}

void CDialogCeng::Recount(COrdaline& control)
{
    m_pControl = &control;
    // The rows point at the records: they go first.
    m_grid->RowSetCount(1);
    m_mapLayers.clear();
    {
        std::lock_guard lock(control.m_csData);
        if (DissectCadFile* drawing = control.Dissect()) {
            CENG_DATA* last = nullptr;   // runs of one layer are common
            for (const CAD_META& meta : drawing->m_arrEntities) {
                int CENG_DATA::*count = meta.pEntity ? KindCount(meta.iKind) : nullptr;
                if (!count)
                    continue;
                const std::string& layer = meta.pEntity->strLayer;
                if (!last || last->strName != layer) {
                    std::unique_ptr<CENG_DATA>& record = m_mapLayers[layer];
                    if (!record) {
                        record = std::make_unique<CENG_DATA>();
                        record->strName = layer;
                    }
                    last = record.get();
                }
                ++last->iTotal;
                ++(last->*count);
            }
        }
    }
    m_grid->RowSetCount(static_cast<long>(m_mapLayers.size()) + 1);
    long row = 1;
    for (const auto& [name, record] : m_mapLayers) {
        m_grid->CellSetText(row, kNumberColumn, std::to_string(row));
        m_grid->CellSetControl(row, kTickColumn, platform::kVuRaVOTickBox);
        m_grid->CellSetReadOnly(row, kTickColumn, 0);
        m_grid->CellSetValue(row, kTickColumn, wxString());
        m_grid->CellSetItemPtr(row, kTickColumn, record.get());
        m_grid->CellSetText(row, kNameColumn, name);
        long column = kTotalColumn;
        for (int CENG_DATA::*count : kCountColumns) {
            if (record.get()->*count != 0)
                m_grid->CellSetText(row, column, std::to_string(record.get()->*count));
            ++column;
        }
        ++row;
    }
    for (long column : {long(kNumberColumn), long(kNameColumn)})
        m_grid->ColumnGetObject(column).SetiReadOnly(1);
    for (long column = kTotalColumn; column <= kOthersColumn; ++column) {
        CDiDaColumn object = m_grid->ColumnGetObject(column);
        object.SetnAlign(6);
        object.SetiReadOnly(1);
        object.SetcrTextColor(platform::Rgb(0, 0, 255));
    }
}

void CDialogCeng::RefreshLayerSelection(COrdaline& control)
{
    std::set<std::string> ticked;
    for (long row = 1; row < m_grid->RowGetCount(); ++row)
        if (m_grid->CellGetChecked(row, kTickColumn))
            if (const auto* record = m_grid->CellGetItemPtr<CENG_DATA>(row, kTickColumn))
                ticked.insert(record->strName);
    Recount(control);
    std::lock_guard lock(control.m_csData);
    PickLayers(control, ticked);
    std::set<std::string> handPicked;
    for (const CAD_META* meta : control.m_listPicked)
        if (meta && meta->pEntity && !ticked.count(meta->pEntity->strLayer))
            handPicked.insert(meta->pEntity->strLayer);
    for (long row = 1; row < m_grid->RowGetCount(); ++row) {
        const auto* record = m_grid->CellGetItemPtr<CENG_DATA>(row, kTickColumn);
        if (ticked.count(record->strName)) {
            m_grid->CellSetChecked(row, kTickColumn, 1);
            PaintRow(row, kTickedColour);
        } else {
            PaintRow(row, handPicked.count(record->strName) ? kHandPickedColour : kUntickedColour);
        }
    }
    m_grid->GridRefresh();
    control.Refresh(false);
}

void CDialogCeng::PickLayers(COrdaline& control, const std::set<std::string>& layers)
{
    if (layers.empty())
        return;
    std::lock_guard lock(control.m_csData);
    DissectCadFile* drawing = control.Dissect();
    if (!drawing)
        return;
    std::vector<CAD_META*> toPick;
    for (CAD_META& meta : drawing->m_arrEntities)
        if (meta.pEntity && !meta.pEntity->m_bPicked && KindCount(meta.iKind) && layers.count(meta.pEntity->strLayer))
            toPick.push_back(&meta);
    control.PickEntities(toPick, COrdaline::SelectHow::Add);
}

void CDialogCeng::OnTick(long row)
{
    COrdaline* control = m_pControl;
    const auto* record = m_grid->CellGetItemPtr<CENG_DATA>(row, kTickColumn);
    if (!control || !record)
        return;
    if (m_grid->CellGetChecked(row, kTickColumn)) {
        PaintRow(row, kTickedColour);
        PickLayers(*control, {record->strName});
    } else {
        PaintRow(row, kUntickedColour);
        std::lock_guard lock(control->m_csData);
        std::vector<CAD_META*> toDrop;
        for (CAD_META* meta : control->m_listPicked)
            if (meta && meta->pEntity && meta->pEntity->strLayer == record->strName)
                toDrop.push_back(meta);
        // Every one of them is picked, so toggling drops exactly these.
        control->PickEntities(toDrop, COrdaline::SelectHow::Toggle);
    }
    m_grid->GridRefresh();
    control->Refresh(false);
}

void CDialogCeng::OnChangeTicks(int command)
{
    COrdaline* control = m_pControl;
    if (!control)
        return;
    frame::ChangeTicks(*m_grid, kTickColumn,
                       command == kTickAll ? frame::TickChange::TickAll
                       : command == kInvert ? frame::TickChange::Invert
                                            : frame::TickChange::ClearAll);
    // The refresh paints the rows. Hand picks go too: afterwards exactly the ticked layers are picked.
    {
        std::lock_guard lock(control->m_csData);
        control->QuXiaoXuanZe();
    }
    RefreshLayerSelection(*control);
}

void CDialogCeng::PaintRow(long row, unsigned colour)
{
    m_grid->RowSetBackColor(row, colour);
}
