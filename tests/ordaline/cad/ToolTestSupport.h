// Support of the measuring tools' window tests: a real control on a frame
// under Xvfb whose parent records the drawing events and takes over the
// element lists of 18, 19, 20 and 33 as the view does, a drawing of given
// base entities, and the pointer and keys driven through the X server.
#pragma once

#include "Ordaline/DrawingEvent.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "support/WxTestUtil.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace tooltest {

using namespace std::chrono_literals;

struct ToolEvent {
    int code = 0;
    std::intptr_t payload = 0;
    std::vector<CCeliangLine*> elements;   // the handed-over list of 18, 19, 20, 33
};

// The control's parent: records every event. Like the view it takes over
// the element lists of 18, 19, 20 and 33 and the undo payloads (kept for
// the test until the recorder goes); every other event it leaves unhandled,
// so the control frees what it offered (pending rows of 316, block groups
// of 309) as it does when no view is there.
class EventRecorder : public wxWindow {
public:
    explicit EventRecorder(wxWindow* parent) : wxWindow(parent, wxID_ANY)
    {
        Bind(EVT_DRAWING_EVENT, [this](DrawingEvent& e) {
            ToolEvent event{e.GetCode(), e.GetPayload(), {}};
            // The list lives until onEvent has seen it, as the view's handler reads it.
            std::unique_ptr<std::vector<CCeliangLine*>> list;
            if (e.GetCode() == 18 || e.GetCode() == 19 || e.GetCode() == 20 || e.GetCode() == 33) {
                list.reset(reinterpret_cast<std::vector<CCeliangLine*>*>(e.GetPayload()));
                if (list)
                    event.elements = *list;
            }
            if (onEvent)
                onEvent(e);
            const bool taken = TakeOver(e.GetCode(), e.GetPayload());
            events.push_back(std::move(event));
            if (!taken)
                e.Skip();
        });
    }
    std::vector<int> Codes(bool withLengths = false) const
    {
        std::vector<int> codes;
        for (const ToolEvent& e : events)
            if (withLengths || e.code != 4)
                codes.push_back(e.code);
        return codes;
    }
    // Every element handed over so far, in order.
    std::vector<CCeliangLine*> Elements() const
    {
        std::vector<CCeliangLine*> all;
        for (const ToolEvent& e : events)
            all.insert(all.end(), e.elements.begin(), e.elements.end());
        return all;
    }
    // The payload of the n-th event of that code (an undo payload the
    // recorder took over), or null.
    template <class Payload>
    Payload* PayloadOf(int code, int n = 0) const
    {
        for (const ToolEvent& e : events)
            if (e.code == code && n-- == 0)
                return reinterpret_cast<Payload*>(e.payload);
        return nullptr;
    }
    std::vector<ToolEvent> events;
    std::function<void(DrawingEvent&)> onEvent;   // a handler's extra work (e.g. answering 504)

private:
    template <class Payload>
    void Keep(std::intptr_t payload)
    {
        m_kept.emplace_back(reinterpret_cast<Payload*>(payload), [](void* p) { delete static_cast<Payload*>(p); });
    }
    bool TakeOver(int code, std::intptr_t payload)
    {
        switch (code) {
        case 18: case 19: case 20: case 33:
            return true;
        case 300: case 513: case 519:
            Keep<UndoModifyPayload>(payload);
            return true;
        case 512:
            Keep<UndoCurrentPayload>(payload);
            return true;
        case 514:
            Keep<UndoAddPayload>(payload);
            return true;
        case 511:
            return true;
        case 515:
            Keep<UndoReplacePayload>(payload);
            return true;
        default:
            return false;
        }
    }
    std::vector<std::shared_ptr<void>> m_kept;
};

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "tool", wxPoint(40, 40), wxSize(900, 640));
        m_log = new EventRecorder(m_frame);
        m_ctl = new COrdaline();
        ASSERT_TRUE(m_ctl->Create(wxRect(0, 0, 800, 500), m_log, 1035, 0x5081000D));
        m_frame->Show();
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return m_ctl->IsShownOnScreen(); }));
        testsupport::RunEventLoopFor(100ms);
        m_drawing.strName = "一层";
        m_drawing.pCadManage = std::make_unique<CCadManage>(std::string());
    }
    void TearDown() override
    {
        wxUIActionSimulator().KeyUp(WXK_SHIFT);
        wxUIActionSimulator().KeyUp(WXK_CONTROL);
        wxWeakRef<wxFrame> frame(m_frame);
        m_frame->Destroy();
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !frame; }));
    }

    DissectCadFile& Model() { return m_drawing.pCadManage->Dissect(); }

    // Shows the drawing (add base entities to Model() first) framed on the
    // box (0,0)–(w,h) in drawing units, one unit per pixel by default.
    void Show(double w = 800, double h = 500)
    {
        Model().RebuildIndex();
        Model().ComputeExtents();
        ASSERT_TRUE(m_ctl->ShowDrawing(m_drawing, "", ""));
        ordaline::ViewTransform view = m_ctl->Transform();
        view.m_dZoom = 1;
        view.m_dOffsetX = 0;
        view.m_dOffsetY = 0;
        m_ctl->SetTransform(view);
        (void)w, (void)h;
        m_ctl->Refresh();
        testsupport::RunEventLoopFor(50ms);
        m_log->events.clear();
    }
    // A base line on layer "0".
    CAD_META& AddLine(CadPoint a, CadPoint b)
    {
        auto e = std::make_unique<CAD_LINE>();
        e->id = Model().NewId();
        e->strLayer = "0";
        e->ptBegin = a;
        e->ptEnd = b;
        Model().m_arrEntities.push_back(CAD_META{CAD_KIND_LINE, std::move(e)});
        return Model().m_arrEntities.back();
    }

    wxPoint Screen(double x, double y) const
    {
        double sx = 0, sy = 0;
        m_ctl->Transform().WorldToScreen(x, y, sx, sy);
        return m_ctl->ClientToScreen(wxPoint(static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy))));
    }
    void MoveTo(double x, double y)
    {
        wxUIActionSimulator().MouseMove(Screen(x, y));
        testsupport::RunEventLoopFor(40ms);
    }
    // A click at a drawing point; clicks far enough apart in time never make
    // a double click.
    void Click(double x, double y, int button = wxMOUSE_BTN_LEFT)
    {
        MoveTo(x, y);
        wxUIActionSimulator().MouseClick(button);
        testsupport::RunEventLoopFor(450ms);
    }
    void DoubleClick(double x, double y)
    {
        MoveTo(x, y);
        wxUIActionSimulator().MouseDblClick();
        testsupport::RunEventLoopFor(450ms);
    }
    void Key(int key)
    {
        m_ctl->SetFocus();
        testsupport::RunEventLoopFor(30ms);
        wxUIActionSimulator().Char(key);
        testsupport::RunEventLoopFor(80ms);
    }

    wxFrame* m_frame = nullptr;
    EventRecorder* m_log = nullptr;
    COrdaline* m_ctl = nullptr;
    Drawing m_drawing;
};

}  // namespace tooltest
