// The drawing window's undo history: steps (CBu), each with the payload
// of its kind, kept per mode in undo and redo lists (CChexiao). A step owns
// its payload; while its change is in effect it also owns what the change
// took out of the drawing, the table or the current measurement, and while
// it is undone what the change brought in (destroying a step frees those).
#pragma once

#include "Ordaline/UndoPayloads.h"

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

class CChildFrame;
class CVeltranoView;
class Drawing;
class Project;

// The kinds of undo step, CBu::m_iKind: which payload the step holds.
namespace undo_kind {
inline constexpr int kAdd = 1;       // UndoAddPayload
inline constexpr int kDelete = 2;    // UndoDeletePayload
inline constexpr int kModify = 3;    // UndoModifyPayload
inline constexpr int kCurrent = 4;   // UndoCurrentPayload
inline constexpr int kChange = 5;    // UndoChangePayload
inline constexpr int kSplit = 6;     // UndoSplitPayload
inline constexpr int kOrder = 7;     // UndoOrderPayload
inline constexpr int kPaste = 8;     // UndoPastePayload
inline constexpr int kReplace = 9;   // UndoReplacePayload
inline constexpr int kBreak = 10;    // UndoBreakPayload
}  // namespace undo_kind

// A step's payload, at the index of its kind (none before the creator gives
// it one). Payloads are held by pointer: one the control hands over stays
// where the control made it.
using UndoPayload =
    std::variant<std::monostate, std::unique_ptr<UndoAddPayload>, std::unique_ptr<UndoDeletePayload>,
                 std::unique_ptr<UndoModifyPayload>, std::unique_ptr<UndoCurrentPayload>,
                 std::unique_ptr<UndoChangePayload>, std::unique_ptr<UndoSplitPayload>,
                 std::unique_ptr<UndoOrderPayload>, std::unique_ptr<UndoPastePayload>,
                 std::unique_ptr<UndoReplacePayload>, std::unique_ptr<UndoBreakPayload>>;
template <int Kind, class P>
inline constexpr bool kUndoPayloadOfKind =
    std::is_same_v<std::variant_alternative_t<Kind, UndoPayload>, std::unique_ptr<P>>;
static_assert(std::variant_size_v<UndoPayload> == undo_kind::kBreak + 1 &&
              kUndoPayloadOfKind<undo_kind::kAdd, UndoAddPayload> &&
              kUndoPayloadOfKind<undo_kind::kDelete, UndoDeletePayload> &&
              kUndoPayloadOfKind<undo_kind::kModify, UndoModifyPayload> &&
              kUndoPayloadOfKind<undo_kind::kCurrent, UndoCurrentPayload> &&
              kUndoPayloadOfKind<undo_kind::kChange, UndoChangePayload> &&
              kUndoPayloadOfKind<undo_kind::kSplit, UndoSplitPayload> &&
              kUndoPayloadOfKind<undo_kind::kOrder, UndoOrderPayload> &&
              kUndoPayloadOfKind<undo_kind::kPaste, UndoPastePayload> &&
              kUndoPayloadOfKind<undo_kind::kReplace, UndoReplacePayload> &&
              kUndoPayloadOfKind<undo_kind::kBreak, UndoBreakPayload>);

class CBu {
public:
    CBu() = default;
    CBu(const CBu&) = delete;
    CBu& operator=(const CBu&) = delete;
    virtual ~CBu();

    // The payload when the step holds one of type P, else null.
    template <class P>
    P* Payload()
    {
        const auto* held = std::get_if<std::unique_ptr<P>>(&m_payload);
        return held ? held->get() : nullptr;
    }
    template <class P>
    const P* Payload() const
    {
        const auto* held = std::get_if<std::unique_ptr<P>>(&m_payload);
        return held ? held->get() : nullptr;
    }
    // Gives the step a new, empty payload of type P in place of any other.
    template <class P>
    P& NewPayload()
    {
        return *m_payload.emplace<std::unique_ptr<P>>(std::make_unique<P>());
    }

    int m_iKind = 0;   // an undo_kind; 0 until the creator sets it
    UndoPayload m_payload;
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
    // The rule the data-add page's measurement followed when the step was
    // made (none in a window without the page): its lines hold their
    // lengths in X under a rule without a quantity keyword, in L under one
    // with. A replay that brings elements back into the measurement gives
    // the page this rule again, so that a rule chosen meanwhile with
    // nothing measured does not read a length in X as a factor of L.
    std::optional<std::string> m_followedRule;
};

using StepList = std::list<std::unique_ptr<CBu>>;   // newest step at the front

class CChexiao {
public:
    CChexiao() = default;
    CChexiao(const CChexiao&) = delete;
    CChexiao& operator=(const CChexiao&) = delete;
    virtual ~CChexiao();

    int m_iMode = 0;   // 0 to 3

    // A mode's steps, newest first. Only the history changes them: a step
    // joins through CVeltranoView::PushUndoStep (which only MakeStep calls,
    // once the step is made), moves with its replay and leaves when the
    // history is cleared.
    const StepList& UndoList(int mode) const;
    const StepList& RedoList(int mode) const;
    // The newest step of the mode's undo list (`undo`) or redo list moved to
    // the front of the other; nothing when the list is empty.
    void MoveNewest(int mode, bool undo);
    // The mode's undo list (`undo`) or redo list emptied; its steps go to
    // the caller, which lets them go.
    StepList TakeSteps(int mode, bool undo);
    // The step under the newest one of the mode's undo list, when it is
    // `under`, goes: one user action the control handed over in two events
    // (a tool's new elements, then its rows of them) is one step, the
    // newest, whose undo takes back what both did. `under` must own nothing
    // in its state (a step in effect that only brought elements in).
    void DropUnderNewest(int mode, const CBu& under);
    // How many steps mode 0 keeps.
    static constexpr std::size_t kMode0Limit = 10;

private:
    friend class CVeltranoView;   // PushUndoStep
    StepList& Steps(int mode, bool undo);

    StepList m_listUndo0, m_listRedo0;
    StepList m_listUndo1, m_listRedo1;
    StepList m_listUndo2, m_listRedo2;
    StepList m_listUndo3, m_listRedo3;
};
