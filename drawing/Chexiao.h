// The drawing window's undo history: steps (CBu), each with the payload
// of its kind, kept per mode in undo and redo lists (CChexiao). A step owns
// its payload; while its change is in effect it also owns what the change
// took out of the drawing, the table or the current measurement, and while
// it is undone what the change brought in (destroying a step frees those).
#pragma once

#include "Ordaline/UndoPayloads.h"

#include <list>
#include <memory>
#include <vector>

class CChildFrame;
class CVeltranoView;
class Drawing;
class Project;

// The kinds of undo step, CBu::m_iKind: which payload the step holds.
namespace undo_kind {
inline constexpr int kAdd = 1;       // m_pAdd
inline constexpr int kDelete = 2;    // m_pDelete
inline constexpr int kModify = 3;    // m_pModify
inline constexpr int kCurrent = 4;   // m_pCurrent
inline constexpr int kChange = 5;    // m_pChange
inline constexpr int kSplit = 6;     // m_pSplit
inline constexpr int kOrder = 7;     // m_pOrder
inline constexpr int kPaste = 8;     // m_pPaste
inline constexpr int kReplace = 9;   // m_pReplace
inline constexpr int kBreak = 10;    // m_pBreak
}  // namespace undo_kind

class CBu {
public:
    CBu() = default;
    CBu(const CBu&) = delete;
    CBu& operator=(const CBu&) = delete;
    virtual ~CBu();

    int m_iKind = 0;   // an undo_kind; 0 until the creator sets it
    std::unique_ptr<UndoDeletePayload> m_pDelete;                        // kind 2
    std::unique_ptr<UndoAddPayload> m_pAdd;                              // kind 1
    std::unique_ptr<UndoModifyPayload> m_pModify;                        // kind 3
    std::unique_ptr<UndoCurrentPayload> m_pCurrent;                      // kind 4
    std::unique_ptr<UndoChangePayload> m_pChange;                        // kind 5
    std::unique_ptr<std::vector<std::unique_ptr<CHEXIAO_CAIFEN_CL>>> m_pSplit;   // kind 6
    std::unique_ptr<std::vector<std::unique_ptr<CHEXIAO_SHUNXU_ROW>>> m_pOrder;  // kind 7
    std::unique_ptr<UndoPastePayload> m_pPaste;                          // kind 8
    std::unique_ptr<UndoReplacePayload> m_pReplace;                      // kind 9
    std::unique_ptr<UndoBreakPayload> m_pBreak;                          // kind 10
    CVeltranoView* m_pView = nullptr;
    CChildFrame* m_pFrame = nullptr;
    Project* m_pProject = nullptr;
    Drawing* m_pDrawing = nullptr;
    int m_iUndone = 0;   // 1 while the change is undone (kept in every mode)
    // The mode the step was recorded in. Only a mode-0 step frees the
    // elements it lists: in the control's own modes the control shares
    // them, and mode 2 is short-lived (the drawing's pool frees them).
    int m_iMode = 0;
    // The rows this step holds while it owns them: a row is taken out of the
    // table (TableClass::RemoveVal) or its parent's child rows and moved
    // here, and moved back when the replay restores it. The payloads only
    // point at rows; a row listed there but not held here still belongs to
    // the table and is never freed by the step.
    std::vector<std::unique_ptr<RowData>> m_ownedRows;
};

using StepList = std::list<std::unique_ptr<CBu>>;   // newest step at the front

class CChexiao {
public:
    CChexiao() = default;
    CChexiao(const CChexiao&) = delete;
    CChexiao& operator=(const CChexiao&) = delete;
    virtual ~CChexiao();

    int m_iMode = 0;   // 0 to 3
    StepList m_listUndo0, m_listRedo0;
    StepList m_listUndo1, m_listRedo1;
    StepList m_listUndo2, m_listRedo2;
    StepList m_listUndo3, m_listRedo3;

    StepList& UndoList(int mode);
    StepList& RedoList(int mode);
    // How many steps mode 0 keeps.
    static constexpr std::size_t kMode0Limit = 10;
};
