// The quick-wiring tools of the drawing control: electrical circuits clicked
// box → devices, sprinkler pipes clicked source → heads, and circuits routed
// from the systems and circuits of the marked rows. A session keeps the
// circuits made so far; the tool takes the clicks, the floating window shows
// the circuits and their texts.
#pragma once

#include "Ordaline/CadModel.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/CadTool.h"

#include <wx/frame.h>
#include <wx/weakref.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class COrdaline;
class wxListCtrl;
class wxListBox;
class wxSpinCtrl;
class wxButton;
class wxComboBox;

namespace ordaline {
class ItemPicker;
}

namespace ordaline::wiring {

enum class WiringKind {
    Electric,    // 电气快速布线: circuits clicked box → devices, all in one 311
    Fire,        // 消防快速布线: sprinkler pipes, one pending row per size (316)
    System,      // 根据系统布线: circuits of the marked rows' systems
    FireAlarm,   // 消防电布线: the same for fire-alarm bus circuits
};

// The texts a circuit's row takes.
struct CircuitTexts {
    std::string strRoom, strItemName, strLocation;
    int iLineCount = 1;
};

struct Circuit {
    std::unique_ptr<RowData> pRow;     // the pipe row while the session runs
    CadPoint start, last;
    std::vector<CCeliangLine*> lines;  // kind-0 segments, in order
    std::vector<int> runOfLine;        // per line: the run (stop) it leads to
    std::vector<bool> stopIsHead;      // per run: whether its stop is a head
    std::vector<CCeliangLine*> risers;
    CadPoint firstDevice;              // where the circuit's room is looked for
    bool hasDevice = false;
    CircuitTexts texts;
    std::string strSystem, strBranch;  // system wiring: the circuit's names
};

// Count marks the view collected (651), checked against the drawing.
struct Mark {
    CCeliangLine* element = nullptr;
    CadPoint at;
    const RowData* row = nullptr;
};

// A system's box and circuits as the marked rows give them.
struct SystemCircuit {
    std::string strSystem, strBranch;
    Mark box;
    std::vector<Mark> devices;
    std::string Label() const { return strSystem + "/" + strBranch; }
};

class WiringSession {
public:
    // `listRows`: the circuits' rows are listed as the control's pipe rows
    // (the tools with a window).
    WiringSession(COrdaline& ctl, WiringKind kind, bool listRows);
    WiringKind Kind() const { return m_kind; }

    // The box (or the sprinkler source) every circuit starts from.
    bool HasStart() const { return m_bHasStart; }
    void SetStart(CadPoint at);
    // A run from the circuit's last point to `at`: its segments (and a
    // riser at a sprinkler head) are made and handed to the view with 33.
    // Returns the elements made (none for a click on the last point).
    std::vector<CCeliangLine*> AddStop(CadPoint at, bool isHead, const CircuitTexts& texts);
    // Closes the circuit in progress (its texts from the window) and starts
    // the next one from the box. False when the circuit has no run yet.
    bool NextCircuit(const CircuitTexts& texts);
    // A whole circuit routed from the box through `devices` in nearest-
    // neighbour order, closed at once.
    void RouteCircuit(CadPoint box, const std::vector<CadPoint>& devices, const CircuitTexts& texts,
                      const std::string& system, const std::string& branch);
    // Hands the result over: every circuit in one 311 (stored all or none),
    // or the pending rows with 316 for sprinkler pipes. The elements the
    // view stored leave the current measurement.
    void Commit(const CircuitTexts& texts, const std::string& pipeItemName);
    // The elements made leave the current measurement: the drawing is as
    // it was.
    void Rollback();

    Circuit* Current() { return m_circuits.empty() ? nullptr : m_circuits.back().get(); }
    // Whether any circuit has a run: something to hand over.
    bool HasRuns() const;

private:
    Circuit& OpenCircuit();
    void ApplyTexts(Circuit& c, const CircuitTexts& texts);
    bool IsLive(const CCeliangLine* element) const;
    std::vector<CCeliangLine*> MadeElements() const;

    COrdaline& m_ctl;
    WiringKind m_kind;
    bool m_bListRows;
    bool m_bHasStart = false;
    CadPoint m_start;
    std::vector<std::unique_ptr<Circuit>> m_circuits;
};

// The count marks of the drawing after 651: the box marks and the other
// marks, each with its row; hidden and deleted marks are left out.
std::vector<Mark> CollectMarks(COrdaline& ctl, bool boxes);
// The systems' circuits that have a box and devices marked, in system and
// circuit order.
std::vector<SystemCircuit> CollectSystemCircuits(COrdaline& ctl);

class CWiringDlg;

// The operation tool: clicks make runs; right click starts the next
// circuit; Esc or the window's 取消 takes everything back.
class WiringTool : public CadTool {
public:
    WiringTool(COrdaline& ctl, WiringKind kind, CWiringDlg* window);
    ~WiringTool() override;

    void OnLeftDown(COrdaline&, const ToolPoint&) override;
    void OnRightDown(COrdaline&, const ToolPoint&) override;
    void OnMove(COrdaline&, const ToolPoint&, bool) override;
    void PaintOverlay(COrdaline&, cairo_t*) override;
    bool OnKey(COrdaline&, int keyCode, bool, bool, bool) override;
    void Cancel(COrdaline&) override;

    // What a click at `at` does (the tests call it without the pointer).
    void ClickAt(CadPoint at);
    // Ctrl+click: the added element under the pointer (a count mark
    // excepted) gives its row (601), whose texts and wires the window
    // takes for the circuit being wired. False when no such element is there.
    bool TakeRowAt(CadPoint at);
    void NextCircuit();
    void Finish();
    void Abort();
    // System wiring: routes the circuit picked in the window.
    void RouteSystemCircuit(const SystemCircuit& circuit);

    // The circuit being wired ("system/circuit"), or "" when none.
    std::string CircuitText();
    std::string Prompt() const override;

private:
    // The end of the session: 522 with the closing mode, the window
    // hidden, the operation ended. Once only.
    void Close();
    CircuitTexts Texts() const;
    // True for a name that is not blank; otherwise the refusal is shown.
    bool NameGiven(const std::string& name) const;
    std::vector<Mark> m_boxes, m_marks;
    std::set<std::string> m_routed;   // system circuits routed already
    COrdaline& m_ctl;
    WiringSession m_session;
    wxWeakRef<CWiringDlg> m_window;
    bool m_bClosed = false;
    CadPoint m_pointer;
    bool m_bPointer = false;
};

// The floating window of a wiring tool.
class CWiringDlg : public wxFrame {
public:
    enum ControlId {
        IDC_CIRCUITS = 1101,
        IDC_SYSTEMS = 1102,
        IDC_ROOM = 1103,
        IDC_ITEM = 1104,
        IDC_LOCATION = 1105,
        IDC_LINECOUNT = 1106,
        IDC_NEXT = 1107,
        IDC_FINISH = 1108,
        IDC_CANCEL = 1109,
        IDC_ROUTE = 1110,
    };
    CWiringDlg(wxWindow* parent, COrdaline& ctl, WiringKind kind);
    ~CWiringDlg() override;
    WiringKind Kind() const { return m_kind; }

    // The window of that kind of the control, made on first use.
    static CWiringDlg* Of(COrdaline& ctl, WiringKind kind);
    // The window if it was made, else null.
    static CWiringDlg* Find(COrdaline& ctl, WiringKind kind);

    void Attach(WiringTool* tool) { m_pTool = tool; }
    WiringTool* Tool() const { return m_pTool; }
    // A new session: texts back to their defaults, lists filled (the
    // length items and the rooms, 501).
    void Reset(const std::vector<SystemCircuit>& systems);
    // The texts of a row the user clicked, and its wires.
    void TakeRow(const RowData& row, int lineCount);
    // Shows the pipe rows of the control and the circuits.
    void RefreshCircuits();
    CircuitTexts Texts() const;
    // 配线根数 shows `count` (windows without the field ignore it).
    void ShowLineCount(int count);
    std::string PipeItemName() const;

private:
    void OnSystemPicked();
    COrdaline& m_ctl;
    WiringKind m_kind;
    WiringTool* m_pTool = nullptr;
    std::vector<SystemCircuit> m_systems;
    wxListCtrl* m_circuits = nullptr;
    wxListBox* m_systemList = nullptr;
    wxComboBox *m_room = nullptr, *m_item = nullptr, *m_location = nullptr;
    wxSpinCtrl* m_lineCount = nullptr;
    std::unique_ptr<ItemPicker> m_picker;
};

// The name of the room that holds `at` (the settings say which boundaries
// make rooms), or "".
std::string RoomOf(COrdaline& ctl, CadPoint at);

// Opens a wiring tool with its window (send 651, 522 with the open mode).
void StartWiring(COrdaline& ctl, WiringKind kind);

}  // namespace ordaline::wiring
