/*
 * Counts the entities of a drawing by layer, shows the counts in a grid and turns ticks on layers
 * into picks in the drawing control. Recount walks the entities once and rebuilds the records and
 * the rows from them; CountLayerEntities stops there, while RefreshLayerSelection goes on to pick
 * the ticked layers and colour the rows. The control of the last recount is remembered, and the
 * tool bar and tick handlers act on it, doing nothing while there is none. The rows hold plain
 * pointers into m_mapLayers, so records and rows have to be replaced together.
 */
#include "drawing/DialogCeng.h"

#include "Ordaline/CadEntities.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/control/Ordaline.h"
#include "ui/GridLineColours.h"
#include "ui/TickList.h"
#include "ui/XPToolBar.h"
#include "platform/DialogPlacement.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/grid.h>
#include <wx/sizer.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The count an entity kind adds to, or null for a kind the window leaves out.
int CENG_DATA::* KindCount(int kind)
{
    // A pointer to member lets the walk raise the right count with one increment, whatever the
    // kind. A kind without a case is left out of the total as well, and PickLayer skips it by the
    // same test, so a tick picks the kinds that the row counts.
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
    m_toolBar = frame::CreateTickListToolBar(
        this, IDC_TOOLBAR, {frame::kTickRefresh, frame::kTickAll, frame::kTickInvert, frame::kTickClear});
    const wxSize client(900, 400);
    // The rectangle starts below the tool bar and serves until the sizer takes over the placing of
    // the grid window.
    m_grid->Create(wxRect(wxPoint(0, m_toolBar->GetSize().y), client), this, IDC_GRID);
    platform::SetUpVuRaVO(*m_grid);
    std::vector<platform::VuRaVOColumn> columns = {{wxString::FromUTF8("序号"), 40},
                                                   {wxString::FromUTF8("选"), 25},
                                                   {wxString::FromUTF8("图层名称"), 235}};
    // These eight headers become columns 3 to 10 and must stay in the order of kCountColumns,
    // which Recount walks in step with the column number.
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
    }, frame::kTickRefresh);
    // The command is captured by value, because the loop variable is gone by the time a button is
    // pressed.
    for (int command : {frame::kTickAll, frame::kTickInvert, frame::kTickClear})
        Bind(wxEVT_TOOL, [this, command](wxCommandEvent&) { OnChangeTicks(command); }, command);
    Bind(EVT_VURAVO_CELL_CHECKBOX_CHECKED, [this](CVuRaVOEvent& event) {
        // Check box events of other columns are ignored; only the tick column stands for a layer.
        if (event.nCol == kTickColumn)
            OnTick(event.nRow);
    }, IDC_GRID);
    // The window lives as long as its drawing window; closing only hides it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // A close that cannot be vetoed goes on to the default handling, which destroys the
        // window; merely hiding it would keep alive a dialog that has to go.
        if (!event.CanVeto()) {
            event.Skip();
            return;
        }
        Hide();
    });
    platform::CloseOnEscape(*this);
}

CDialogCeng::~CDialogCeng() = default;

void CDialogCeng::CountLayerEntities(COrdaline& control)
{
    Recount(control, {});
    m_grid->GridRefresh();
}

CDialogCeng::LayerWalk CDialogCeng::Recount(COrdaline& control, const std::set<std::string>& ticked)
{
    m_pControl = &control;
    // The rows point at the records: they go first.
    m_grid->RowSetCount(1);
    m_mapLayers.clear();
    LayerWalk walk;
    {
        // RefreshLayerSelection already holds this lock when it calls here, so the lock must be
        // one that the same thread can take twice. The block ends it before the grid is filled,
        // which needs only the records.
        const auto lock = control.LockData();
        if (DissectCadFile* drawing = control.Dissect()) {
            // One walk counts, finds the ticked layers' entities not yet
            // picked and the other layers holding picks (a mark is set
            // exactly while the entity is in the control's picked list).
            // Names are looked up by hash; runs of one layer are common.
            struct Layer {
                CENG_DATA* record;
                bool ticked;
                bool picked = false;
            };
            std::unordered_map<std::string, Layer> layers;
            // Points at a map element. An unordered_map does not move its elements when it grows,
            // so the pointer stays good while later layers are added.
            Layer* last = nullptr;
            for (CAD_META& meta : drawing->m_arrEntities) {
                if (!meta.pEntity)
                    continue;
                const std::string& layer = meta.pEntity->strLayer;
                int CENG_DATA::*count = KindCount(meta.iKind);
                // An uncounted kind creates no record, so a layer holding nothing else gets no
                // row. Its picks are still noted, so that a layer which has a row through other
                // entities is coloured for them.
                if (!count) {
                    if (meta.pEntity->m_bPicked && !ticked.count(layer))
                        walk.handPicked.insert(layer);
                    continue;
                }
                // The map is searched only when the layer changes: entities on layers A, A, A, B
                // need two lookups, not four.
                if (!last || last->record->strName != layer) {
                    auto [at, added] = layers.try_emplace(layer);
                    if (added) {
                        auto record = std::make_unique<CENG_DATA>();
                        record->strName = layer;
                        at->second = {record.get(), ticked.count(layer) != 0, false};
                        m_mapLayers.emplace(layer, std::move(record));
                    }
                    last = &at->second;
                }
                // Two lines and a circle on one layer give iTotal 3, iLines 2 and iCircles 1.
                ++last->record->iTotal;
                ++(last->record->*count);
                if (last->ticked) {
                    if (!meta.pEntity->m_bPicked)
                        walk.toPick.push_back(&meta);
                } else if (meta.pEntity->m_bPicked) {
                    last->picked = true;
                }
            }
            for (const auto& [name, layer] : layers)
                if (layer.picked)
                    walk.handPicked.insert(name);
        }
    }
    // Drawing is off while the cells are written and comes back on at the end; the callers then
    // call GridRefresh.
    m_grid->GridSetAllowDraw(0);
    // Row 0 is the header, so three layers need four rows, and the layers take rows 1 to 3 in the
    // name order of the map.
    m_grid->RowSetCount(static_cast<long>(m_mapLayers.size()) + 1);
    long row = 1;
    for (const auto& [name, record] : m_mapLayers) {
        m_grid->CellSetText(row, kNumberColumn, std::to_string(row));
        m_grid->CellSetControl(row, kTickColumn, platform::kVuRaVOTickBox);
        m_grid->CellSetReadOnly(row, kTickColumn, 0);
        m_grid->CellSetValue(row, kTickColumn, wxString());
        // The tick cell carries the record's address, from which the tick handler and the refresh
        // learn the layer of a row.
        m_grid->CellSetItemPtr(row, kTickColumn, record.get());
        m_grid->CellSetText(row, kNameColumn, name);
        long column = kTotalColumn;
        for (int CENG_DATA::*count : kCountColumns) {
            // A zero is not written, so a number appears only for the kinds that the layer has.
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
    m_grid->GridSetAllowDraw(1);
    return walk;
}

void CDialogCeng::RefreshLayerSelection(COrdaline& control, bool keepTicks)
{
    // The ticks are saved by name, since the recount destroys the records and rows they belong to.
    // A ticked layer that is no longer found gets no row, and its tick is lost.
    std::set<std::string> ticked;
    if (keepTicks)
        for (long row = 1; row < m_grid->RowGetCount(); ++row)
            if (m_grid->CellGetChecked(row, kTickColumn))
                if (const auto* record = m_grid->CellGetItemPtr<CENG_DATA>(row, kTickColumn))
                    ticked.insert(record->strName);
    // Held from the walk until the picking is done: toPick holds addresses of elements of the
    // drawing's entity list, which must not change in between.
    const auto lock = control.LockData();
    const LayerWalk walk = Recount(control, ticked);
    // Adding leaves the hand picks on other layers standing. It touches ticked layers only, so the
    // handPicked set made before it still holds when the rows are painted.
    if (!walk.toPick.empty())
        control.PickEntities(walk.toPick, COrdaline::SelectHow::Add);
    const std::set<std::string>& handPicked = walk.handPicked;
    for (long row = 1; row < m_grid->RowGetCount(); ++row) {
        const auto* record = m_grid->CellGetItemPtr<CENG_DATA>(row, kTickColumn);
        // Each row after the header was given its record by Recount, so the pointer is used
        // without a test.
        if (ticked.count(record->strName)) {
            m_grid->CellSetChecked(row, kTickColumn, 1);
            PaintRow(row, frame::kTickedLineColour);
        } else {
            PaintRow(row, handPicked.count(record->strName) ? kHandPickedColour : frame::kPlainLineColour);
        }
    }
    m_grid->GridRefresh();
    control.Refresh(false);
}

void CDialogCeng::PickLayer(COrdaline& control, const std::string& layer)
{
    const auto lock = control.LockData();
    DissectCadFile* drawing = control.Dissect();
    if (!drawing)
        return;
    std::vector<CAD_META*> toPick;
    // Entities already picked are left out, so ticking a layer with some hand picks adds just the
    // rest.
    for (CAD_META& meta : drawing->m_arrEntities)
        if (meta.pEntity && !meta.pEntity->m_bPicked && KindCount(meta.iKind) && meta.pEntity->strLayer == layer)
            toPick.push_back(&meta);
    control.PickEntities(toPick, COrdaline::SelectHow::Add);
}

void CDialogCeng::OnTick(long row)
{
    COrdaline* control = m_pControl;
    const auto* record = m_grid->CellGetItemPtr<CENG_DATA>(row, kTickColumn);
    // The weak reference turns null when the control is destroyed, so a late tick then does
    // nothing.
    if (!control || !record)
        return;
    if (m_grid->CellGetChecked(row, kTickColumn)) {
        PaintRow(row, frame::kTickedLineColour);
        PickLayer(*control, record->strName);
    } else {
        PaintRow(row, frame::kPlainLineColour);
        // The picks are gathered before any is dropped, so the picked list is not walked while
        // PickEntities changes it. KindCount is not asked here: picks of uncounted kinds on the
        // layer are dropped too.
        std::vector<CAD_META*> toDrop;
        for (CAD_META* meta : control->PickedEntities())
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
    // The ticks must change before the refresh, which reads from the grid which layers to pick.
    frame::ChangeTicks(*m_grid, kTickColumn,
                       command == frame::kTickAll ? frame::TickChange::TickAll
                       : command == frame::kTickInvert ? frame::TickChange::Invert
                                            : frame::TickChange::ClearAll);
    // The refresh paints the rows. Hand picks go too: afterwards exactly the ticked layers are picked.
    control->QuXiaoXuanZe();
    RefreshLayerSelection(*control);
}

void CDialogCeng::PaintRow(long row, unsigned colour)
{
    m_grid->RowSetBackColor(row, colour);
}
