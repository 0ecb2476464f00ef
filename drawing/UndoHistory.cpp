#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/DrawingEvents.h"
#include "drawing/VeltranoView.h"

#include "Ordaline/Records.h"

CBu::~CBu() = default;

CChexiao::~CChexiao()
{
    // Mode 0's undo list first, then its redo list, mode 2's, mode 1's, mode 3's.
    for (StepList* list : {&m_listUndo0, &m_listRedo0, &m_listUndo2, &m_listRedo2, &m_listUndo1, &m_listRedo1,
                           &m_listUndo3, &m_listRedo3})
        list->clear();
}

StepList& CChexiao::UndoList(int mode)
{
    switch (mode) {
    case 1: return m_listUndo1;
    case 2: return m_listUndo2;
    case 3: return m_listUndo3;
    default: return m_listUndo0;
    }
}

StepList& CChexiao::RedoList(int mode)
{
    switch (mode) {
    case 1: return m_listRedo1;
    case 2: return m_listRedo2;
    case 3: return m_listRedo3;
    default: return m_listRedo0;
    }
}

CBu* CVeltranoView::BeginUndoStep()
{
    CChildFrame* frame = GetChildFrame();
    if (frame) {
        frame->m_iUndoEnabled = 1;
        frame->m_iRedoEnabled = 0;
    }
    CChexiao& history = *m_pChexiao;
    StepList& undo = history.UndoList(history.m_iMode);
    undo.push_front(std::make_unique<CBu>());
    CBu* step = undo.front().get();
    if (history.m_iMode == 0 && undo.size() > CChexiao::kMode0Limit)
        undo.pop_back();
    step->m_pView = this;
    step->m_pFrame = frame;
    step->m_pDrawing = m_pDrawing;
    step->m_pProject = m_pDrawing ? m_pDrawing->pProject : nullptr;
    history.RedoList(history.m_iMode).clear();
    return step;
}

void RegisterUndoEvents(DrawingEventTable&)
{
}
