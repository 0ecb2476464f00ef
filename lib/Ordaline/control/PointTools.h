// The tools that place one element per click: risers (mode 6), tray risers
// (mode 28), count marks (mode 7) and descriptions (mode 9). CadTools.cpp
// maps the modes to them.
#pragma once

#include "Ordaline/control/CadTool.h"

#include <wx/event.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <cstddef>
#include <functional>
#include <string>

class RowData;

namespace ordaline {

// What every point tool shares: Esc or a right click with nothing in
// progress returns to mode 0.
class PointTool : public CadTool {
public:
    void OnRightDown(COrdaline&, const ToolPoint&) override;
    bool OnKey(COrdaline&, int keyCode, bool ctrl, bool shift, bool alt) override;
    bool WantsSnaps() const override { return true; }

protected:
    // Whether a gesture is open (the description's text entry).
    virtual bool InProgress() const { return false; }
};

// The point of a click when only some snap kinds (SnapKind bits) count:
// the control's snap when it is one of them, else the best snap of those
// kinds near the pointer, else the pointer.
CadPoint SnappedTo(COrdaline& ctl, const ToolPoint& p, unsigned kinds);

// A riser of that kind (2 or 28) standing at `at`, with the toolbar's height
// when the view gave one (send 504 first); null when no drawing is shown.
CCeliangLine* NewRiser(COrdaline& ctl, int kind, CadPoint at);
// A count mark at `at` (its begin and end are the point too); null when no
// drawing is shown.
CCeliangLine* NewMark(COrdaline& ctl, CadPoint at);
// Whether a count mark of a row named `item` (shown or hidden, not deleted
// in review) stands within `tol` of `at`: a run before counted that point
// already.
bool MarkedAt(COrdaline& ctl, CadPoint at, double tol, const std::string& item);
// The row of a count mark standing within `tol` of `at` (as MarkedAt) that
// `accept` takes, or null.
const RowData* MarkRowAt(COrdaline& ctl, CadPoint at, double tol, const std::function<bool(const RowData&)>& accept);
// What a counting tool says when it ends ("读取管件：找到管件3个，其中新的1个，
// 生成数据行1行"): how many `what` it found, how many of them no run before
// counted, and the rows made of those.
std::string CountReport(const std::string& tool, const std::string& what, std::size_t found, std::size_t fresh,
                        std::size_t rows);

// Modes 6 and 28: a click places a riser of that kind at the insertion
// point or line end under the pointer, at the toolbar's height.
class RiserTool : public PointTool {
public:
    explicit RiserTool(int kind) : m_kind(kind) {}
    void Activate(COrdaline&) override;
    void OnLeftDown(COrdaline&, const ToolPoint&) override;

private:
    int m_kind;
    // The height of the last riser placed (× 1000), to tell a new height.
    bool m_bPlaced = false;
    float m_fLastHeight = 0;
};

class PipeRiserTool : public RiserTool {
public:
    PipeRiserTool() : RiserTool(2) {}
};

class TrayRiserTool : public RiserTool {
public:
    TrayRiserTool() : RiserTool(28) {}
};

// Mode 7: a click places a count mark, on a block reference at its
// insertion point.
class CountMarkTool : public PointTool {
public:
    void OnLeftDown(COrdaline&, const ToolPoint&) override;
};

class DescriptionTool;

// The description's in-place text entry. It reports to its tool until the
// tool lets it go, so a tool that is gone is never called.
class DescriptionEntry : public wxTextCtrl {
public:
    DescriptionEntry(wxWindow* parent, const wxPoint& at, const wxSize& size, DescriptionTool* owner);
    void Release() { m_owner = nullptr; }

private:
    void OnEnter(wxCommandEvent&);
    void OnKeyDown(wxKeyEvent&);
    void OnFocusLost(wxFocusEvent&);

    DescriptionTool* m_owner;
};

// Mode 9: a click opens a text entry at the point; Enter (or leaving it with
// text) stores a description element there, Esc drops it.
class DescriptionTool : public PointTool {
public:
    ~DescriptionTool() override;
    void OnLeftDown(COrdaline&, const ToolPoint&) override;
    bool OnKey(COrdaline&, int keyCode, bool ctrl, bool shift, bool alt) override;
    void Cancel(COrdaline&) override;

    // The open text entry, or null.
    wxTextCtrl* Entry() const { return m_entry.get(); }
    // Closes the entry; with `commit` a non-blank text becomes the element.
    void CloseEntry(bool commit);

protected:
    bool InProgress() const override { return m_entry.get() != nullptr; }

private:
    COrdaline* m_ctl = nullptr;
    wxWeakRef<DescriptionEntry> m_entry;
    CadPoint m_at;
};

}  // namespace ordaline
