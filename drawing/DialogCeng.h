// 根据图层选择底图图元对话框 (图层选择管理器): the layers of the drawing's
// base map, each with the number of its entities by kind. Ticking a layer
// picks its entities in the drawing control, unticking drops that layer's
// picks; the ticks are the user's and survive 刷新, not a recount.
//
//   CDialogCeng& dialog = frame->MakeLayerDialog();   // hidden, kept with the frame
//   dialog.CountLayerEntities(control);
//   dialog.RefreshLayerSelection(control);
//   dialog.Show();
#pragma once


#include <wx/dialog.h>
#include <wx/weakref.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class COrdaline;
struct CAD_META;
class CVuRaVO;
class CXPToolBar;

// The counts of one layer.
struct CENG_DATA {
    std::string strName;
    int iTotal = 0;
    int iBlocks = 0;
    int iCircles = 0;
    int iArcs = 0;
    int iLines = 0;
    int iPolylines = 0;
    int iTexts = 0;
    int iOthers = 0;
};

class CDialogCeng : public wxDialog {
public:
    enum { IDD = 600 };
    enum ControlId { IDC_GRID = 37521, IDC_TOOLBAR = 457 };
    // Grid columns.
    enum Column { kNumberColumn = 0, kTickColumn = 1, kNameColumn = 2, kTotalColumn = 3, kOthersColumn = 10 };
    // The colour (COLORREF) of an unticked row whose layer holds hand picks;
    // ticked and plain rows take the colours of every tick list
    // (ui/GridLineColours.h).
    static constexpr unsigned kHandPickedColour = 0xFFC133;

    explicit CDialogCeng(wxWindow* parent);
    ~CDialogCeng() override;

    // Counts the base entities of the control's drawing per layer and fills
    // the grid afresh, with no ticks.
    void CountLayerEntities(COrdaline& control);
    // Keeps the ticked layers (all dropped when keepTicks is false: the
    // recount of opening), counts afresh, picks the ticked layers' entities
    // and paints light blue the unticked layers holding picks.
    void RefreshLayerSelection(COrdaline& control, bool keepTicks = true);

    CVuRaVO& Grid() { return *m_grid; }

private:
    struct LayerWalk {
        std::vector<CAD_META*> toPick;         // on the ticked layers, not yet picked
        std::set<std::string> handPicked;      // unticked layers holding picks
    };
    // Counts and fills the grid with no ticks in one walk of the entities.
    LayerWalk Recount(COrdaline& control, const std::set<std::string>& ticked);
    void OnTick(long row);
    void OnChangeTicks(int command);
    // Picks (under the control's lock) every counted entity of the layer.
    static void PickLayer(COrdaline& control, const std::string& layer);
    void PaintRow(long row, unsigned colour);

    // The grid rows point at these records, so the grid, declared after
    // them, goes first.
    std::map<std::string, std::unique_ptr<CENG_DATA>> m_mapLayers;
    std::unique_ptr<CVuRaVO> m_grid;
    CXPToolBar* m_toolBar = nullptr;
    wxWeakRef<COrdaline> m_pControl;   // the control last counted
};
