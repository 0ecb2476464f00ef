// COrdaline: the CAD control of the drawing window. It draws the base
// drawing and the measurement elements, takes the mouse and the keys on the
// drawing and reports to its parent (the drawing view) with DrawingEvent,
// synchronously, one event at a time.
//
// Its state is its own: the drawing window, the panes and the tests ask and
// tell it through named functions, each of which takes the control's lock,
// a recursive mutex (a handler that holds it may call back into the
// control), so a reader on another thread sees each fact, or each group of
// settings, whole. For several steps under one lock a caller takes it with
// LockData(). The control's own tools and tool windows (the friends below)
// work on its members directly, under the same lock. Painting only tries
// the lock; while another thread holds it the window shows the cached
// picture.
//
// Inside: the view transform (ViewTransform), the renderer (CadRenderer),
// the spatial indexes (CadIndex.h) and the active tool (CadTool, one class
// per mouse mode) are separate classes; this class routes events to them.
#pragma once

#include "Ordaline/CadModel.h"
#include "Ordaline/control/CadIndex.h"
#include "Ordaline/control/CadRenderer.h"
#include "Ordaline/control/CadSnap.h"
#include "Ordaline/control/CadTool.h"
#include "Ordaline/control/ViewTransform.h"

#include <wx/window.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CCeliangLine;
class Drawing;

namespace ordaline {
class ArcTool;
class AreaTool;
class AttributeBox;
class BasePasteTool;
class BoxSelectTool;
class BreakTool;
class DuctTool;
class DuctWindow;
class ElementPasteTool;
class FindWindow;
class ItemPicker;
class MoveTool;
class RiserTool;
class RulerTool;
class SelectTool;
namespace wiring {
class CWiringDlg;
class WiringSession;
class WiringTool;
}  // namespace wiring
}  // namespace ordaline
class JinduState;
class wxTopLevelWindow;
class Project;
class RowData;

// An element colour (red, green, blue 0..255).
struct CAD_COLOR {
    int red = 0, green = 255, blue = 0;
};

// One batch-count group: the marks of one block name and their row.
struct BlockGroup {
    std::string strBlockName;
    std::map<int, CCeliangLine*> mapElements;
    RowData* pRow = nullptr;
};

// A numbered count group made by a counting tool.
struct CountGroup {
    std::list<CCeliangLine*> listElements;
    std::string strItemName, strLocation, strFloor, strRoom, strSystem, strBranch, strUse, strUnit, strMultiple;
};

// A named count group made by a counting tool.
struct NamedGroup {
    std::string strItemName, strLocation, strUnit;
    std::list<CCeliangLine*> listElements;
};

// One circuit of a wiring run: the texts of its row, the line numbers
// (iLineCount) of its elements the row takes (key 0: the risers; the
// largest key is the wires the row's rule multiplies by), its elements
// (those still in the current measurement are linked) and the slot where
// the view puts the row it made.
struct LineGroup {
    std::string strRoom, strItemName, strLocation;
    std::map<int, int> mapLines;
    std::vector<CCeliangLine*> listElements;
    RowData* pRow = nullptr;
};

// Every circuit of one 完成, handed to the view with 311: stored together
// as one undo step, or none of them.
struct LineGroups {
    std::vector<LineGroup> groups;
};

// The tool operations that take the mouse while they wait for the user
// (BeginOperation); kOpNone when none runs.
enum ControlOperation : int {
    kOpNone = 0,
    kOpBreak,             // 测量线打断: waiting for the cutting element
    kOpElectricWiring,    // 电气快速布线
    kOpFireWiring,        // 消防快速布线
    kOpSystemWiring,      // 根据系统布线
    kOpFireAlarmWiring,   // 消防电布线
    kOpDuct,              // 通风管道快速布线
    kOpPastePlacement,    // the copied elements follow the pointer (Ctrl+V)
};

namespace ordaline {

// The quick-wiring settings (设备距离, 断线长度, 配线根数, the riser heights
// at sprinkler heads and at boxes, and what cuts a run at a room: circle,
// block, closed polyline, line crossing), given to the control in one call.
struct WiringSettings {
    float fShebei = 0, fDuanxian = 0;
    int iPeixian = 0;
    std::string strLiguanPlt, strLiguanPdx;
    int iYuan = 0, iKuai = 0, iDuoduanxian = 0, iJiaodian = 0;
    bool operator==(const WiringSettings&) const = default;
};

// The tolerances of the tools: joint distance, parallel-duplicate
// distance, break angle.
struct PrecisionSettings {
    float fDianDian = 0, fChongfu = 0, fDuanxianDu = 0;
    bool operator==(const PrecisionSettings&) const = default;
};

// What a selection takes along (lines, risers) and whether an edited I
// value gives the wiring windows their wire count.
struct SyncSettings {
    int iSelectXian = 0, iSelectLiguan = 0, iXiugaiXian = 0;
    bool operator==(const SyncSettings&) const = default;
};

// The paste frame of copied base entities: their extent while it follows
// the pointer.
struct PasteFrame {
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
};

}  // namespace ordaline

class COrdaline : public wxWindow {
    // The control's own tools and tool windows work on its state directly,
    // under its lock; everyone else asks through the functions below.
    friend class ordaline::ArcTool;
    friend class ordaline::AreaTool;
    friend class ordaline::AttributeBox;
    friend class ordaline::BasePasteTool;
    friend class ordaline::BoxSelectTool;
    friend class ordaline::BreakTool;
    friend class ordaline::DuctTool;
    friend class ordaline::DuctWindow;
    friend class ordaline::ElementPasteTool;
    friend class ordaline::FindWindow;
    friend class ordaline::ItemPicker;
    friend class ordaline::MoveTool;
    friend class ordaline::RiserTool;
    friend class ordaline::RulerTool;
    friend class ordaline::SelectTool;
    friend class ordaline::wiring::CWiringDlg;
    friend class ordaline::wiring::WiringSession;
    friend class ordaline::wiring::WiringTool;
    friend void ordaline::gesture::Clear(COrdaline&);
    friend CCeliangLine* ordaline::gesture::NewPreview(const COrdaline&);
    friend void ordaline::gesture::SetPreview(COrdaline&, CCeliangLine*);
    friend void ordaline::gesture::PaintPreview(COrdaline&, cairo_t*);
    friend std::list<CadPoint*>& ordaline::gesture::Points(COrdaline&);
    friend int& ordaline::gesture::Step(COrdaline&);

public:
    COrdaline();
    ~COrdaline() override;

    // The style bits are accepted for the callers' sake; only the border bit
    // (0x00800000) is used.
    bool Create(const wxRect& rect, wxWindow* parent, wxWindowID id, long style);

    // ---- what the window, the panes and the tests ask and tell --------------
    // Each function below takes the control's lock itself.
    // The context of the shown drawing: the program folder (before Create),
    // the project and the drawing's name and file.
    void SetProgramFolder(const std::string& folder);
    std::string ProgramFolder();
    void SetProjectContext(Project* project, const std::string& drawingName, const std::string& drawFile);
    // The project alone (its folder and type with it), for a control shown
    // without a drawing window.
    void SetCurrentProject(Project* project);
    Project* CurrentProject();
    std::string DrawingName();
    std::string DrawFile();
    std::string ProjectType();
    // The drawing shown (ShowDrawing), or null.
    Drawing* ShownDrawing();
    // Shows a model without a drawing (the benchmarks' plans); null shows none.
    void SetModel(CCadManage* model);
    // The model shown, or null (Dissect() is its dissected drawing).
    CCadManage* Model();

    // Settings the program gives the control, each group whole.
    void SetWiringSettings(const ordaline::WiringSettings& wiring);
    ordaline::WiringSettings WiringSettingsNow();
    void SetPrecisionSettings(const ordaline::PrecisionSettings& precision);
    ordaline::PrecisionSettings PrecisionSettingsNow();
    void SetSyncSettings(const ordaline::SyncSettings& sync);
    ordaline::SyncSettings SyncSettingsNow();
    // The default texts of new elements; whether a click adds to the
    // selection (1) or replaces it (0).
    void SetElementDefaults(const std::array<std::string, 14>& texts);
    std::array<std::string, 14> ElementDefaults();
    void SetAddOnClick(int add);
    int AddOnClick();
    // The base colour of the grey mode.
    void SetBaseColour(const CAD_COLOR& colour);
    CAD_COLOR BaseColour();
    // The colour new elements take.
    void SetCurrentColour(const CAD_COLOR& colour);
    CAD_COLOR CurrentColour();
    // The base drawing's opacity (1 opaque … 0); repaints.
    void SetBaseOpacity(float opacity);
    float BaseOpacity();
    // 1: added elements cannot be selected.
    void SetLockAdded(int lock);
    int LockAdded();
    // The sizes the elements are drawn with (s3, s4, s5, s1, s2, s6).
    std::array<float, 6> ElementSizes();

    // Values handed in by the window's events.
    // The drawing's scale (X, Y), from the drawing's 比例尺 texts.
    void SetScale(float x, float y);
    std::pair<float, float> Scale();
    // Control units per drawing unit, the divisor of the live length.
    float UnitFactor();
    void SetUnitFactor(float factor);
    // The toolbar's riser height (205), and a height the drawing used.
    void SetRiserHeight(const std::string& height);
    std::string RiserHeight();
    void NoteRiserHeight(const std::string& height);
    bool UsedRiserHeight(const std::string& height);
    // The value of the 数值 box × 1000 (500).
    void SetLengthValue(float value);
    float LengthValue();
    // The height box × 1000 and whether a height was given (504).
    void SetHeightValue(float value, bool given);
    float HeightValue();
    bool HeightGiven();
    // Whether elements were copied for a paste (303).
    void SetElementsCopied(int copied);
    int ElementsCopied();
    // The lists the count and length tool windows offer (305, 501).
    void AddItemName(const std::string& name);
    // Empties the floors, rooms, systems, branches, items and locations.
    void EmptyItemLists();
    void SetLocations(const std::vector<std::string>& locations);
    void AddLocation(const std::string& location);
    // Appends the project's floors, rooms, systems and branches.
    void AddPlaceLists(const std::vector<std::string>& floors, const std::vector<std::string>& rooms,
                       const std::vector<std::string>& systems, const std::vector<std::string>& branches);
    std::vector<std::string> ItemNames();
    std::vector<std::string> Locations();
    std::vector<std::string> Floors();
    std::vector<std::string> Rooms();
    // The find window's history of searched texts (the project's list
    // 底图文字查找, kept by the view); unset, it lasts as long as the window.
    // `write` answers whether the text was kept.
    void SetFindHistory(std::function<std::vector<std::string>()> read, std::function<bool(const std::string&)> write);
    // The history as the find window offers it (empty when unset), and a
    // searched text kept in it as the find window keeps one: false when the
    // history refused it, which the find window then does not offer.
    std::vector<std::string> FindHistory() const;
    bool RememberFindText(const std::string& text) const;

    // The mode and the state of what the user does.
    int MouseMode();
    int PreviousMouseMode();
    int ReturnMouseMode();
    int Segmented();
    int SubMode();
    // Forgets the mode before a measuring command (what MeasureNewElements
    // resets once the elements are made).
    void ResetMeasuringHistory();
    // The gesture: its step and its clicked points; the preview element
    // drawn (or null) and its companion.
    int TempState();
    std::size_t TempPointCount();
    CCeliangLine* TempObject();
    // 1 blocks the mode commands and guarded tools (a paste follows the pointer).
    int PasteState();
    void SetPasteState(int state);
    // Arms the base paste: the copied entities' extent follows the pointer in
    // mode 50, and the mode before it comes back once the point is picked.
    void ArmBasePaste(const ordaline::PasteFrame& frame);
    // The extent of what a paste places (base entities or elements).
    void SetPasteFrame(const ordaline::PasteFrame& frame);
    ordaline::PasteFrame PasteFrameNow();
    int SavedMouseMode();
    // The point the last paste placement was clicked at.
    CadPoint PickedPoint();
    // 1 while a tool owns the current measurement.
    int AddBlocked();
    // 1 while the fire quick-wiring window is open.
    int FireWiringOpen();
    // The tool operation running (kOpNone when none) and the one before.
    bool OperationRunning();
    int Operation();
    int PreviousOperation();
    // The cutting element of the break, or null.
    CCeliangLine* CuttingElement();
    void SetCuttingElement(CCeliangLine* element);
    // Snapping (F9 toggles it).
    bool SnapOn() const { return m_bSnapOn; }
    void SetSnap(bool on) { m_bSnapOn = on; }
    // The view transform (UI thread only); SetTransform repaints.
    const ordaline::ViewTransform& Transform() const { return m_view; }
    void SetTransform(const ordaline::ViewTransform& view);

    // The element lists, beyond the functions further below.
    // Takes the element out of the current measurement; true when it was there.
    bool RemoveFromCurrentMeasurement(const CCeliangLine& element);
    void ClearCurrentMeasurement();
    // The current measurement by number (a copy).
    std::map<int, CCeliangLine*> CurrentMeasurement();
    std::size_t CurrentCount();
    bool HasSelection();
    std::size_t SelectionCount();
    // The first selected element, or null.
    CCeliangLine* FirstSelected();
    bool IsSelected(const CCeliangLine* element);
    // The selection list edited without its marks (the commit object's
    // replay keeps the marks itself): the element listed before `before`
    // (at the end when null); taken out, returning its successor (null at
    // the end), or nothing when it was not listed.
    void ListSelected(CCeliangLine* element, const CCeliangLine* before = nullptr);
    std::optional<CCeliangLine*> UnlistSelected(CCeliangLine* element);
    bool HasPicks();
    // The picks again after the entity array was rebuilt (the old entries
    // are gone; the marks moved with the entities): the list as given.
    void RepickAfterMove(std::vector<CAD_META*> picked);
    // Picks the entity at that place of the list (the commit object's
    // inverse of an unpick).
    void PickAt(CAD_META* entity, std::size_t position);
    std::size_t PickCount();
    // The row set by 601 (shown by the selection), or null; a row that goes
    // away is dropped with DropCurrentRow.
    RowData* CurrentRow();
    void SetCurrentRow(RowData* row);
    void DropCurrentRow(const RowData* row);
    // The row taken out of the table for change (修改选中行), or null: its
    // elements are the current measurement's until it is added again or
    // goes back, and a count mark of it still counts its point as the row's.
    const RowData* RowInChange();
    void SetRowInChange(const RowData* row);
    // Whether the element is one of the row in change's, in the current
    // measurement.
    bool OfRowInChange(const CCeliangLine& element);
    // The count marks of all rows and of the box and cabinet rows (651).
    void SetCountMarks(std::map<int, CCeliangLine*> counts, std::map<int, CCeliangLine*> boxes);
    std::map<int, CCeliangLine*> CountMarks();
    std::map<int, CCeliangLine*> BoxMarks();
    // What the counting tools handed over (507, 508, 316, 309): copies, and
    // the ready-made rows taken out of the control.
    std::map<int, CountGroup> CountGroups();
    std::map<std::string, NamedGroup> NamedGroups();
    std::map<std::string, BlockGroup> BlockGroups();
    std::list<RowData*> TakePendingRows();
    std::list<RowData*> PendingRows();
    std::size_t PendingRowCount();
    // The pieces the last break made (510); emptied by the view.
    std::vector<CCeliangLine*> BreakPieces();
    void ClearBreakPieces();
    void AddBreakPiece(CCeliangLine* piece);
    // The texts the find window hands over for rows (650).
    std::list<std::string> FoundTexts();
    void SetFoundTexts(std::list<std::string> texts);
    // The wiring tools' pipe rows (shown in their window).
    std::list<RowData*> PipeRows();

private:
    // ---- context handed in ----------------------------------------------
    std::string m_strProgramFolder;
    Project* m_pCurrentProject = nullptr;
    std::string m_strProjectFolder, m_strProjectType, m_strDrawingName, m_strDrawFile;
    Drawing* m_pDrawing = nullptr;
    CCadManage* m_pCadManage = nullptr;   // the shown drawing's model; null until one is given

    // ---- element collections ---------------------------------------------
    std::map<int, CCeliangLine*> m_mapCurrent;                 // storage of the current measurement
    std::map<int, CCeliangLine*>* m_pCurrentMap = &m_mapCurrent;
    std::list<CCeliangLine*> m_listSelected;                    // selection order; m_bSelected set
    std::vector<CAD_META*> m_listPicked;                        // pick order; m_bPicked set
    RowData* m_pCurrentRow = nullptr;
    const RowData* m_pRowInChange = nullptr;
    std::map<int, CCeliangLine*> m_mapCountMarks, m_mapBoxMarks;
    std::map<std::string, int> m_mapRiserHeights;
    std::map<std::string, BlockGroup> m_mapBlockGroups;
    std::map<int, CountGroup> m_mapCountGroups;
    std::map<std::string, NamedGroup> m_mapNamedGroups;
    std::list<RowData*> m_listPendingRows;
    std::list<CCeliangLine*> m_listBreakPieces;
    std::list<std::string> m_listTexts;

    // ---- mode and in-progress state ----------------------------------------
    int m_iMouseMode = 0, m_iPrevMouseMode = 0, m_iReturnMouseMode = 0;
    int m_iSegmented = 0;
    int m_iSubMode = 0;
    CCeliangLine* m_pTempObject = nullptr;    // the element being drawn and its preview (owned)
    std::list<CadPoint*> m_listTempPoints;    // clicked points of the gesture (owned)
    int m_iTempState = 0;
    int m_iPasteState = 0;
    int m_iSavedMouseMode = 0;
    float m_fPasteMinX = 0, m_fPasteMaxX = 0, m_fPasteMinY = 0, m_fPasteMaxY = 0;
    float m_fPickX = 0, m_fPickY = 0;
    float m_fPointerX = 0, m_fPointerY = 0;   // the pointer in the Y-up client frame
    int m_iAddBlocked = 0;                    // 1 while a tool owns the current measurement
    int m_iLockAdded = 0;                     // 1: added elements cannot be selected
    int m_iFireWiringOpen = 0;
    // ---- values handed in by events and panes --------------------------------
    float m_fScaleX = 1, m_fScaleY = 1;
    float m_fUnitFactor = 1000;
    std::string m_strRiserHeight;
    float m_fLengthValue = 0;
    float m_fHeightValue = 0;
    int m_iHeightSet = 0;
    int m_iElementsCopied = 0;
    std::vector<std::string> m_arrFenbu, m_arrBuwei, m_arrXitong, m_arrZhilu, m_arrItemNames, m_arrLocations;
    int iSelectXian = 0, iSelectLiguan = 0, iXiugaiXian = 0;
    float fDianDian = 0, fChongfu = 0, fDuanxianDu = 0;
    // Quick-wiring settings (设备距离, 断线长度, 配线根数, riser heights at
    // heads and boxes, what cuts a run at a room: circle, block, closed
    // polyline, line crossing).
    float fShebei = 0, fDuanxian = 0;
    int iPeixian = 0;
    std::string strLiguanPlt, strLiguanPdx;
    int iYuan = 0, iKuai = 0, iDuoduanxian = 0, iJiaodian = 0;
    // The wire count the wiring windows offer: 0 until a selected element
    // (iSelectXian) or an edited I value (iXiugaiXian) gives one; until
    // then 配线根数 of the settings.
    int m_iLineCountChoice = 0;
    int red = 128, green = 128, blue = 128;   // the base colour (grey mode)
    int iSelect = 0;                          // 1: a click adds to the selection
    float m_fSizes[6] = {0, 0, 0, 0, 0, 0};   // s3, s4, s5, s1, s2, s6
    // The default texts of new measurement elements, in the settings' stored
    // order (L, W, R, C, S, V, the tray group's six, riser description, tray
    // riser description).
    std::array<std::string, 14> m_arrTuyuanMoren;
    CAD_COLOR* m_pCurrentColour = &m_currentColour;
    float m_fBaseOpacity = 1.0f;

    // ---- view ------------------------------------------------------------------
    ordaline::ViewTransform m_view;
    // Snapping (F9 toggles; Shift constrains to orthogonal in the tools).
    bool m_bSnapOn = true;
    // The find window's history (SetFindHistory).
    std::function<std::vector<std::string>()> m_findHistoryRead;
    std::function<bool(const std::string&)> m_findHistoryWrite;
    // The tool operation in progress (BeginOperation).
    int m_iOperationFlag = 0;                     // 1 while an operation runs
    int m_iOperation = kOpNone, m_iPrevOperation = kOpNone;
    CCeliangLine* m_pCurrentElement = nullptr;    // the cutting element of the break
    // The wiring tools' pipe rows (shown in their window; the undo history
    // and the view own them).
    std::list<RowData*> m_listPipeRows;

public:

    // ---- operations --------------------------------------------------------------
    // Gives the control a drawing to show (creation, switch): the model is
    // read from the project folder when the drawing has none yet (entity
    // file and stored elements). Returns false with a message when it cannot
    // be read; nothing stored is touched.
    // A damaged entity file is offered to be read again from a drawing file
    // (是/否) through the handler set below, then shown.
    bool ShowDrawing(Drawing& drawing, const std::string& programFolder, const std::string& projectFolder);
    // Reads a drawing whose entity file is damaged again from a drawing file
    // the user picks; true once its entity file is whole again. Set by the
    // program at start-up; without one a damaged file is only told.
    using ReimportHandler = std::function<bool(wxWindow* parent, Drawing& drawing)>;
    static void SetReimportHandler(ReimportHandler handler);
    // Runs the reading and indexing of ShowDrawing and returns once they
    // have ended, rethrowing what they threw. The window hosting the control
    // runs them on a worker under the progress dialog (a large drawing takes
    // seconds); without a runner they run in the call.
    using LongWork = std::function<void(JinduState& progress)>;
    void SetLongWorkRunner(std::function<void(const LongWork& work)> runner) { m_longWorkRunner = std::move(runner); }
    // Sends a drawing event to the parent and returns when it is handled.
    void Send(int code, std::intptr_t payload = 0);
    // Sends an event whose payload the handler takes over (element lists of
    // 18, 19, 20 and 33, edit records, undo payloads): when no handler took
    // the event, `dispose` frees the payload, so nothing is left behind.
    void SendHandOver(int code, std::intptr_t payload, void (*dispose)(std::intptr_t));

    // ---- the control's data under its lock -------------------------------------
    // Each function below takes m_csData itself. A caller that must hold the
    // lock over several steps (the replay of an undo step, a walk that reads
    // the lists and then changes them) takes it with LockData() and keeps
    // the returned lock as long as the steps last. The mutex is recursive:
    // the functions below may be called while it is held.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> LockData() { return std::unique_lock(m_csData); }
    // Copies, in their order: the selected elements; the picked entities.
    std::vector<CCeliangLine*> SelectedElements();
    std::vector<CAD_META*> PickedEntities();
    // The current measurement's elements in number order (a copy); empty
    // without a current map.
    std::vector<CCeliangLine*> CurrentElements();
    // Whether the current measurement holds an element.
    bool HoldsCurrentElements();
    // The current measurement's element of that number, or null.
    CCeliangLine* CurrentElement(int number);
    // Puts the element into the current measurement under its number.
    void AddToCurrentMeasurement(CCeliangLine* element);
    // Whether the gesture has clicked points: an element is being drawn.
    bool IsDrawingElement();
    // The stored element of that number (the shown drawing's), or null.
    CCeliangLine* StoredElement(int number);
    // The stored elements of those numbers in their order (a row's
    // listCL); a number without an element is skipped.
    std::vector<CCeliangLine*> StoredElements(const std::vector<int>& numbers);
    // The text of the base text picked last; empty when none is picked.
    std::string LastPickedText();
    // The sizes the elements are drawn with (s3, s4, s5, s1, s2, s6); repaints.
    void SetElementSizes(const float (&sizes)[6]);

    void ResetCursor();
    void OnKeyDown(unsigned nChar, unsigned nRepCnt, unsigned nFlags);
    // Clears the whole selection: selected elements and picked entities.
    void QuXiaoXuanZe();
    // Brings the selected elements into view in the client area less w on
    // the right and h at the bottom.
    void ShowFanwei(float w, float h);
    // Selects the element of that number (stored or current).
    void SetAddDataState(int iNum);
    // Redraws the cached picture of the base drawing.
    void ReSetBitmap();
    void ReaderText(CAD_TEXT* text);
    void ReaderText(CAD_MTEXT* text);
    // Zooms to the base drawing's extents with the elements', in the part
    // of the canvas the shown tool windows leave (FreeViewArea).
    void FullShow();
    // Scales the base drawing and its elements about the origin.
    void ZhengtiFangda();
    // Explodes the picked block references.
    void ZhakaiZuheTuyuan();
    // Base-drawing visibility.
    void DiTu_YinchangSelect();
    void DiTu_YinchangTuceng();
    void DiTu_YinchangXiangtong();
    void DiTu_ShowSelet();
    void DiTu_ShowTuceng();
    void DiTu_ShowAll();
    void SaveNowDituZhuangtai();
    void HuifuDituZhuangtai();
    // Measurement-element visibility.
    void HideCeliangTuyuan();
    void ShowCeliangTuyuan();
    void ShowXiangtongLiguan();

    // ---- tool operations (the frame applies its guards before calling) ----
    // The floating attribute box of the selected elements.
    void ShuxingShowBegin();
    void ShuxingShowBeginCheck();
    void ShuxingHideBegin();
    void MoveShuxingWeizhi(int x, int y);
    // Ends the tool operation in progress, if any, then clears the selection.
    void EndOperation();
    // Finding base texts.
    void FindBegin();
    // Counting.
    void AllShushuliang();
    void ShushuliangWithCeliangLin();
    void ShushuliangWithCeliangAdded();
    void ShushuliangWidthText();
    void ReadTaoguan();
    void ReadJiexianhe();
    void ReadGuanjianBegin();
    void SelectCeliangSehbei();
    // Risers.
    void BuzhiLiguan();
    void BuzhiLiguanWithCeliangLinOne();
    void BuzhiliguanWithQiaojiaLiguan();
    // Wiring.
    void DianqiBuxian();
    void XiaofangBuxian();
    void DianqiBuxianPeidianxiang();
    void DianqiBuxianXiaofangdian();
    void AllTuzhiBuxian();
    void ShengchengCLWithQjQjlg();
    void GeipaishuiAddRow(RowData* row);
    void GeipaishuiDelRow(RowData* row);
    std::string GetXitongEndText();
    // Ducts.
    void Tongfeng_BuxianDlg();
    void TF_Yanchang(float len);
    // Breaking, changing, mirroring, duplicates.
    void DaduanXuanzhong();
    int DaduanWidthNowCeliang(CCeliangLine* element);
    void Biangeng();
    void CeliangTuyuanFanzhuan_X();
    void CeliangTuyuanFanzhuan_Y();
    void FindChongfu(int mode, CAD_COLOR* colour);

    // ---- for tools -------------------------------------------------------------
    // Deletes the element being drawn, its preview and the clicked points
    // (hold the lock: LockData).
    void DropTempObjects();
    // A new measurement element of that kind in the drawing's pool: the next
    // number from the counter, not linked (iRowNum −1), the current colour,
    // shown. It is in no map: the view puts new elements into the current
    // measurement. Null when no drawing is shown. Lines, arcs and risers
    // take the default texts of the measuring group, trays and tray risers,
    // and what a tool lays inside trays (`inTray`), those of the tray group;
    // risers and tray risers take their description.
    CCeliangLine* NewElement(int kind, bool inTray = false);
    // Makes `count` (when positive) the wire count the wiring windows
    // offer, the open ones at once.
    void ChooseLineCount(int count);
    // The wire count chosen so far (0: none, the settings' 配线根数 holds).
    int LineCountChoice();
    // A wiring window takes the current measurement (no linking of it
    // meanwhile); `fire` marks the fire quick-wiring window open.
    void OwnCurrentMeasurement(bool fire);
    // The wiring window closed: the current measurement is free again.
    void ReleaseCurrentMeasurement();
    // A ready-made row for 316 (its elements' numbers set).
    void AddPendingRow(RowData* row);
    // Hands numbered count groups to the view (507), then forgets them.
    void SendCountGroups(std::map<int, CountGroup> groups);
    // Hands named count groups to the view (508), then forgets them.
    void SendNamedGroups(std::map<std::string, NamedGroup> groups);
    // The paste at the pointer (Ctrl+Shift+V): where it goes.
    void SetPickedPoint(CadPoint at);
    // The pointer in the Y-up client frame.
    CadPoint PointerNow();
    // Hands finished elements to the view (18, 19, 20 or 33) as a new
    // std::vector<CCeliangLine*> that the handler takes over.
    void SendNewElements(int code, std::vector<CCeliangLine*> elements);
    // Runs `send` while the current measurement holds only `elements` (the
    // handler of 316 links, then drops, whatever it holds); afterwards what
    // the handler left of `elements` (nothing stored: a refused step, no
    // handler) stays only if the measurement held it before, and what it
    // held before comes back (then 603, so the data-add page shows it).
    void SendWithOnly(const std::vector<CCeliangLine*>& elements, const std::function<void()>& send);
    // Hands the ready-made rows of m_listPendingRows (their elements'
    // numbers set, the elements already in the current measurement) to the
    // view with 316, the current measurement holding only `elements`; the
    // rows no view took are freed and the list is emptied.
    void SendPendingRows(const std::vector<CCeliangLine*>& elements);
    // The lists a count (305) or length (501) tool window offers: the
    // project's floors, rooms, systems and branches and the common items
    // of that kind, emptied first because the view appends to them.
    void FillItemLists(int code);
    // Code 4 while a segment is drawn: ±L·F (SegmentLengthPayload), F =
    // m_fUnitFactor, negative when the segment is steeper than 45°; the
    // view takes |v| / F as the length in drawing units.
    void SendLength(double dx, double dy);
    DissectCadFile* Dissect();                 // the shown drawing's model, or null
    ordaline::BaseEntityIndex& BaseIndex() { return m_baseIndex; }
    // The index of stored and current elements (rebuilt when stale).
    const ordaline::ElementIndex& Elements();
    void ElementsChanged() { m_bElementIndexStale = true; }
    // The base picture is out of date (entities moved, hidden, exploded).
    void BaseChanged();
    // How often the base picture of a drawing has been drawn whole since
    // the control was made: on a large drawing each is a wait the user sees,
    // so tests count them.
    std::size_t BaseRenderCount() const { return m_iBaseRenders; }
    // The base picture shows the present view of the drawing: no drawing of
    // it is pending (a paint or idle time would make one).
    bool BasePictureCurrent() const { return m_pBaseSurface && !m_bBaseStale && m_baseView == m_view; }
    // While held, paints show the background and no drawing of the plan is
    // made: its window is laying itself out and the size may still change.
    // Released, the control paints again.
    void HoldPlan(bool held);
    // Picking aperture in drawing units.
    double Aperture() const;
    ordaline::CadRenderer& Renderer() { return m_renderer; }
    ordaline::ElementStyle ElementStyleNow() const;
    // Where the control reports the pointer's drawing coordinates.
    void SetStatusSink(std::function<void(const wxString&)> sink) { m_statusSink = std::move(sink); }
    // Where the control says what the user does next or what a command
    // did (the status bar's first pane).
    void SetPromptSink(std::function<void(const wxString&)> sink) { m_promptSink = std::move(sink); }
    // Shows what a command did (UTF-8).
    void ShowReport(const std::string& text);
    // Shows the active tool's next step when it changed; empty once the
    // tool needs no word any more.
    void UpdatePrompt();
    // The active tool's step last shown (UTF-8): a live length is shown
    // beside it, so the user keeps seeing what to click next.
    const std::string& CurrentPrompt() const { return m_strPrompt; }
    // Mode switch as the frame's commands do it (the only way the mode
    // changes; the mode's tool is made here). `segmented` and `subMode` (when not −1) are the
    // command's extra assignments, made after the history has read the old
    // m_iSegmented.
    void SetMouseMode(int mode, int segmented = -1, int subMode = -1);
    // The tool that takes the mouse and keys now: the operation's while
    // one runs, else the mode's.
    ordaline::CadTool* ActiveTool() { return m_pOperationTool ? m_pOperationTool.get() : m_tool.get(); }

    // ---- the tool operation in progress ----------------------------------------
    // An operation that waits for clicks (the break's cutting element, the
    // wiring and duct tools, the paste placement) takes the mouse and keys
    // from the mode's tool until EndOperation; a mode switch, a drawing
    // switch and Esc (unless the tool takes it) end it.
    void BeginOperation(int operation, std::unique_ptr<ordaline::CadTool> tool);

    // ---- the control's floating tool windows -------------------------------------
    // Made on first use as floating children of the control's top-level
    // window and destroyed with the control; the drawing switch is refused
    // while one is shown.
    void AddToolWindow(wxWindow* window) { m_arrToolWindows.push_back(window); }
    // Shows a tool window of the control; the first time beside the
    // canvas's top right corner, over the drawing, never over the menu and
    // toolbars. Later it opens where the user left it. While it shows, a
    // plan shown whole (FullShow) fits beside it.
    void ShowToolWindow(wxTopLevelWindow& window);
    const std::vector<wxWindow*>& ToolWindows() const { return m_arrToolWindows; }
    bool IsToolWindowShown() const;

    // ---- selection core (the tools change the lists only through these) -------
    enum class SelectHow {
        Replace,   // the given ones become the selection
        Add,       // appended, those already in it stay where they are
        Toggle,    // those in it leave, the others are appended
    };
    // Under the lock; an element or entity is never listed twice. True when
    // the list changed.
    bool SelectElements(const std::vector<CCeliangLine*>& elements, SelectHow how);
    bool PickEntities(const std::vector<CAD_META*>& entities, SelectHow how);
    // Whether a click or a box may select the element: shown, and not an
    // added one while added elements are locked.
    bool AcceptsElement(const CCeliangLine& element) const;
    // Whether the element is the current measurement's element of its
    // number (*m_pCurrentMap); false without a current map. The caller
    // holds the lock (LockData).
    bool InCurrentMeasurement(const CCeliangLine& element) const;
    // Moves the picture by window pixels; the cached picture is shifted and
    // drawn again only once EndPan says the gesture is over.
    void PanBy(double dx, double dy);
    void EndPan();

private:
    // The lock of the lists the window shares with its tools and the drawing
    // window. Code outside the control takes it through LockData() or the
    // functions that take it themselves (below Send).
    std::recursive_mutex m_csData;

    void OnPaint(wxPaintEvent&);
    void OnSize(wxSizeEvent&);
    void OnMouse(wxMouseEvent&);
    void OnWheel(wxMouseEvent&);
    void OnKey(wxKeyEvent&);
    void OnIdle(wxIdleEvent&);
    void OnCaptureLost(wxMouseCaptureLostEvent&);
    void EnsureTool();
    ordaline::ToolPoint MakePoint(const wxMouseEvent& e);
    void HandleKey(int keyCode, bool ctrl, bool shift, bool alt);
    // The cached base picture: drawn at the present view, and painted.
    void RenderBase();
    void PaintBase(cairo_t* cr);
    void PaintOverlays(cairo_t* cr);
    // Pulls the drawing back when a pan or zoom pushed it out of the window.
    void KeepDrawingInView();
    bool ContentBox(ordaline::WorldBox& box);
    // The part of the client area a whole-plan view fits `box` into: beside
    // the shown tool windows placed over the canvas (the part where the box
    // shows largest), the whole area when none covers it.
    wxRect FreeViewArea(const ordaline::WorldBox& box) const;
    // Unmarks without repainting (QuXiaoXuanZe and the drawing switch).
    void ClearLists(bool unmark);

    // The colour new elements take (what m_pCurrentColour points at).
    CAD_COLOR m_currentColour;
    ordaline::CadRenderer m_renderer;
    ordaline::BaseEntityIndex m_baseIndex;
    ordaline::ElementIndex m_elementIndex;
    bool m_bElementIndexStale = true;
    std::unique_ptr<ordaline::CadTool> m_tool;
    std::unique_ptr<ordaline::CadTool> m_pOperationTool;
    // An operation tool that ended inside its own handler: freed later.
    std::unique_ptr<ordaline::CadTool> m_pRetiredOperationTool;
    // Ends the operation without touching the selection (mode and drawing switch).
    void StopOperation();
    std::vector<wxWindow*> m_arrToolWindows;
    int m_iToolMode = -1;
    std::function<void(const wxString&)> m_statusSink;
    std::function<void(const wxString&)> m_promptSink;
    std::string m_strPrompt;                    // the step last shown
    std::vector<wxWindow*> m_arrPlacedToolWindows;

    // The cached base picture and the transform it was drawn at.
    cairo_surface_t* m_pBaseSurface = nullptr;
    ordaline::ViewTransform m_baseView;
    bool m_bBaseStale = true;
    bool m_bPlanHeld = false;
    std::size_t m_iBaseRenders = 0;
    std::function<void(const LongWork&)> m_longWorkRunner;
    void RunLongWork(const LongWork& work);
    // The view shows the whole drawing and the user has not moved it since:
    // a new size fits it again (the window is laid out after it is given a drawing).
    bool m_bFitOnSize = false;
    // The view FullShow made last: a view set any other way since is the
    // user's, which a tool window shown or hidden leaves alone.
    ordaline::ViewTransform m_fittedView;
    bool ShowsWholePlan() const { return m_bFitOnSize && m_view == m_fittedView; }
    // When the pointer last moved the view: the picture is drawn again once
    // the wheel or the pan has rested a moment, not between two notches.
    std::chrono::steady_clock::time_point m_lastNavigation;
    // Middle-button pan in progress.
    bool m_bPanning = false;
    wxPoint m_panFrom;
    // Left or middle button held with the mouse captured.
    bool m_bLeftCaptured = false;
    // The pointer, for the crosshair and the snap marker.
    bool m_bPointerIn = false;
    wxPoint m_pointer;
    ordaline::SnapResult m_snap;
    // What the element index was built from: rebuilt when this changes too.
    const void* m_elementSource[2] = {nullptr, nullptr};
    std::size_t m_elementCounts[2] = {0, 0};

    wxDECLARE_EVENT_TABLE();
};
