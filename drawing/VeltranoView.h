// The view of a drawing window: shows one drawing of a project in its CAD
// control, which fills the frame's centre pane. Creating the view creates
// its frame, CChildFrame, and the control.
#pragma once

#include <wx/docview.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

struct LengthMode;

class CBu;
class CCeliangLine;
class CChexiao;
class CChildFrame;
class COrdaline;
class Drawing;
class Project;
class ReplayContext;
class RowData;
struct CHEXIAO_XIUGAI_TUYUAN;
struct ElementEditRecord;
struct UndoModifyPayload;

class CVeltranoView : public wxView {
public:
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    // Every way the window closes passes here: a row taken out for change
    // and not added goes back into the table first.
    bool OnClose(bool deleteWindow) override;

    CChildFrame* GetChildFrame() const;
    // The handler of the control's drawing events (also called directly by
    // the window's own code): false when the code has no handler, which
    // leaves a payload offered with it to the control.
    bool OnDrawingEvent(int code, std::intptr_t lParam);
    // Shows m_pDrawing in the control (once the opener has set the records);
    // false, after a message, when the drawing cannot be read.
    bool ShowDrawing();

    // The CAD control; its window belongs to the frame's centre pane.
    COrdaline* m_wndCad = nullptr;

    // The records the window opener gives the view.
    Project* m_pProject = nullptr;
    std::string m_strAppFolderA;      // the program folder (UTF-8)
    std::string m_strProjectFolder;
    std::string m_strFileName;        // the drawing's entity file
    Drawing* m_pDrawing = nullptr;
    std::vector<Project*> m_listProject;  // the registered projects when the window opened
    // Synchronisation settings (Set_Tongbu) and the selection setting (Set_SelectCL).
    int m_iSelectXian = 0;
    int m_iSelectLiguan = 0;
    int m_iXiugaiXian = 0;
    int m_iSelect = 0;
    // The drawing's six measurement sizes, in store order.
    std::array<float, 6> m_fCeliangChicun{};

    // The four undo histories; only the first is recorded into and replayed.
    std::unique_ptr<CChexiao> m_pChexiao, m_pChexiao2, m_pChexiao3, m_pChexiao4;
    // A new step not yet in any history, for MakeStep.
    std::unique_ptr<CBu> NewUndoStep();
    // Puts a made step at the head of the current mode's undo list; only
    // MakeStep does, once the step's redo made the change.
    CBu* PushUndoStep(std::unique_ptr<CBu> step);
    // Makes a change that is recorded whole before it is made: the step's
    // redo replay runs as one whole (one transaction, memory journalled),
    // then the step becomes the newest undo step. A failure shows one
    // message (`failure` with the reason) and leaves the window, its
    // histories and the database as they were.
    bool MakeStep(std::unique_ptr<CBu> step, const wxString& failure);
    // Makes a change the history does not take back (one that keeps no
    // step, or empties the histories) as one whole the way MakeStep makes a
    // step: `work` runs in one ReplayContext (the control's lock, one
    // transaction, memory journalled) and nothing is pushed, so that such a
    // change never orders lock, store, memory and rollback by hand. A
    // failure shows one message (`failure` with the reason, over `parent`
    // or the frame) and leaves memory and the database as they were; what
    // the work noted is redrawn after the commit.
    bool Commit(const std::function<void(ReplayContext&)>& work, const wxString& failure,
                wxWindow* parent = nullptr);
    // Empties every history of the window (each mode's undo and redo lists)
    // and the frame's undo and redo flags: the way of every change that frees
    // rows or elements without a step of its own, so no step is left naming
    // a freed object.
    void ClearUndoHistories();
    // The row the data-add page holds for change (修改选中行) ends its change
    // unadded: it never left the table or the store, and those of its
    // elements still measured come back among the drawing's, their records
    // written as they are, in one commit (one deleted since leaves the row).
    // What closes the window or leaves the drawing calls it. The undo
    // histories go with it. False after the message when the store refused;
    // true when there was no such row.
    bool EndRowChange();
    // Drops the current measurement as a step that can be taken back; with
    // no current measurement nothing changes. The step made, else null.
    CBu* DropCurrentMeasurementWithUndo();
    // A command that dropped the current measurement (`dropped`, the step
    // DropCurrentMeasurementWithUndo made) and then made rows of what its
    // tool found made one action of the user's: the rows' step, the newest
    // right above `dropped`, takes the dropping over and `dropped` goes, so
    // that one 撤销 gives back the measurement with what came before the
    // command. Anything else leaves the history as it is.
    void JoinDroppedMeasurement(const CBu* dropped);
    // Takes the newest step of the current mode back (Undo) or makes the
    // newest undone one again (Redo), as one whole (UndoReplay.cpp).
    void Undo();
    void Redo();

    // ---- measured values (MeasuredValues.cpp) ----
    // New elements of a measurement: their values and the height of the
    // toolbar's box, the control's current measurement and one undo step.
    void MeasureNewElements(const std::vector<CCeliangLine*>& elements);
    // The length of each line, tray and arc of `elements` into the value its
    // rule reads it from (LengthTextOf: X, or L in the keyword form); other
    // kinds are left alone. False, after the user was asked to set the
    // scale, when the drawing's scale gives no length.
    bool MeasureLinesIntoX(const std::vector<CCeliangLine*>& elements);
    // Shows the data-add page's formula rebuilt over the selected elements,
    // unless the fire-protection wiring window is open.
    void RefreshAddPageFormula();
    // The counts of the selected elements and picked entities by kind, as
    // the status bar shows them.
    wxString SelectionCountsText();
    // Refills the control's maps of count marks and of box marks (count
    // marks of rows whose name and location hold "箱" or "柜").
    void CollectCountMarks();
    // The length of one line or arc into the value its rule reads it from
    // (LengthTextOf).
    void MeasureElementIntoX(CCeliangLine& e);
    // Whether a line's, tray's or arc's X holds its length (HoldsLengthInX
    // against what it measures now by the drawing's scale, as extended or as
    // the straight distance).
    bool LengthHeldInX(const CCeliangLine& e);
    // What X holds under a rule without a quantity keyword for a line, arc
    // or tray: its length as 重新计算 measures it. None for another kind,
    // or where the scale gives no length.
    std::optional<std::string> LengthTextForX(const CCeliangLine& e) const;
    // The value text `e`'s measured length goes into under `rule` (read as
    // DrawingWindowRule reads it). Under a keyword rule, whose X is a
    // factor, a length X still holds goes back to L first and X becomes 1,
    // so that the length written into L is not multiplied by an older one.
    std::string& LengthTextUnder(CCeliangLine& e, const std::string& rule);
    // The data-add page's rule changed from `ruleBefore`: under a keyword
    // rule the current measurement's elements of no row whose X holds their
    // length take it back into L with X 1; under a rule without a keyword
    // their lines, arcs and trays get their length in X (LengthTextForX).
    // One step that holds the page's rule before and after (its replays
    // show the rule of their side), so that the page's formula and 添加
    // follow the rule it shows.
    void FollowPageRule(const std::string& ruleBefore);
    // The element values that page rule `rule` moves of these elements, as
    // FollowPageRule moves them (records of strL and strX; nothing is
    // changed here), so that a step that gives the page a rule moves them
    // itself.
    std::vector<std::unique_ptr<CHEXIAO_XIUGAI_TUYUAN>> LengthMovesUnder(const std::string& rule,
                                                                        const std::vector<CCeliangLine*>& elements);
    // The ruler's length in the status bar; lParam is ±length × unit factor
    // (SegmentLengthPayload).
    void ShowLength(std::intptr_t value);
    // The toolbar's height to new risers without one (stored in the
    // project's height list), then as MeasureNewElements.
    void ApplyRiserHeight(const std::vector<CCeliangLine*>& elements);
    // The toolbar's height into the control and the project's height list.
    void TakeRiserHeight();
    // An element's length, area or perimeter after its geometry changed.
    void RecomputeElementValues(CCeliangLine& e);
    // The values an element's geometry gives, worked out on it (a copy)
    // and stored nowhere: a line's, tray's or arc's length, an area's area
    // and perimeter; a tray or tray riser loses its extension point. False
    // when the drawing's scale gives none.
    bool MeasureElementValues(CCeliangLine& e);
    // The length of a line or arc into its strL; nothing is stored. False,
    // with strL empty, when the drawing's scale gives no length.
    bool ComputeElementLength(CCeliangLine& e);
    // The control's scale factors from the drawing's scale texts.
    void ApplyScaleFactors();
    // The application's settings and the drawing's sizes into the control.
    void ApplySettings();
    // The project and the drawing into the control.
    void GiveDrawingToControl();
    // The control's length value from an element's strX (evaluated).
    void SetLengthValue(const CCeliangLine& e);
    // The control's height value from the toolbar's height box (evaluated).
    void ReadHeightValue();

    // ---- element and row events (ElementEvents.cpp, RowEvents.cpp) ----
    // Deletes the selected elements from their rows, the store and the
    // control (one undo step); in review mode marks them instead.
    void DeleteSelectedElements();
    // Stores an element the control changed and recomputes its row.
    void StoreUpdatedElement(CCeliangLine& e);
    // Takes the selected elements out of their rows into the current
    // measurement (one undo step); flag 1 drops the current measurement first.
    void TakeElementsOutOfRows(std::intptr_t flag);
    // Breaks the highlighted lines and trays at the control's cutting
    // element (510): the pieces take the cut elements' places in the store,
    // the element map and their rows; one undo step (BreakElements.cpp).
    void BreakByCurrentElement();

    // ---- restoring and backup (RestoreBackup.cpp) ----
    // Event 653: once the review password (when one is set) was given, takes
    // the review deletion back from the selected linked elements and from
    // their rows, with the related rows deleted with a row; one transaction,
    // then the grid and the drawing. A failed write changes nothing and
    // shows one message.
    void RestoreDeletedData();
    // Command 37498: a checked copy of the open project database, with its
    // drawing files, as BackupFileName(now) in the project folder, never
    // over an existing backup; then old backups beyond the setting
    // m_setBeifen go, never the new one. Returns whether the backup was
    // written; a failure shows one message and leaves the folder as it was.
    bool BackupProject();

    // ---- splitting quantities (SplitQuantities.cpp) ----
    // What "数据设置" answered for the last split, kept for the next: the
    // texts of 项目名称, 项目位置, 楼层, 房号, 系统, 支路, 描述, 倍数 and 日期
    // (empty: not re-set; " ": re-set to empty), whether the new rows follow
    // their source rows, the multiple's mode (0 replace, 1 add, 2 multiply)
    // and the seven text fields' modes (0 replace, 1 before, 2 after).
    struct SplitOptions {
        std::array<std::string, 9> texts;
        int iAppendAfter = 0;
        int iMultipleMode = 0;
        std::array<int, 7> modes{};
    };
    SplitOptions m_splitOptions;
    // Event 600 and 37364: after a backup, the selected linked elements
    // leave their rows for new copies of them (with the re-set values), in
    // one transaction under the progress dialog; one undo step of kind 6.
    // Refused in review; a failed backup or write changes nothing.
    void SplitQuantities();
    // Runs "数据设置" and takes its answers into m_splitOptions; false when
    // it was not ended with 重新设置 (the texts are then empty).
    bool TakeSplitOptions();
    // ---- base-drawing copy and paste (BaseCopyPaste.cpp) ----
    // Duplicates the picked base entities into the application's copy buffer (322).
    void CopyBaseElements();
    // Starts placing the copy (the control's mode 50), or says that nothing
    // was copied (323).
    void BeginBasePaste();
    // Puts the copy at the control's picked point and stores the drawing
    // record and the entity file together (321); a failure leaves the
    // drawing and the buffer as they were, with one message.
    void PasteBaseElements();
    // ---- element edits (ElementEdits.cpp) ----
    // After the attribute box changed the selected elements (code 30, with
    // its record; null after the scale changed): the stored ones and their
    // rows are stored, the rows recomputed and shown anew; with a record one
    // undo step of the old and new values, and in a project of type
    // "给排水、采暖、燃气工程" an I value of 0 to 9 gives its colour.
    void OnElementEdited(std::unique_ptr<ElementEditRecord> record);
    // The measured value of every linked line, arc and tray of the drawing
    // from its geometry and the drawing's scale (重新计算), with the rows
    // they are in, as one undo step of what changed (none when nothing
    // did); in review a changed value is marked "(比例)". The status bar
    // says how many rows were recomputed and how many kept their formula.
    void RecalculateElements();
    // What a recalculation did: the status bar and the messages say it
    // after the commit.
    struct RecalcOutcome {
        int skipped = 0;      // elements whose length the scale cannot give
        int recomputed = 0;   // rows recomputed
        bool changed = false;
        std::vector<const RowData*> kept;   // rows whose formula has no value, kept as they were
    };
    // 重新计算 worked out on copies: each element value (L or X, the
    // review's "(比例)") and row formula it changes, old and new, as the
    // records of a row-values step.
    // The elements in `given` keep the length they hold (设置比例's lines,
    // which take the real length typed for them).
    void RecalculationRecords(UndoModifyPayload& payload, RecalcOutcome& outcome,
                              const std::unordered_set<const CCeliangLine*>& given = {});
    // The same made inside the caller's commit, for a command whose change
    // the recalculation completes (the enlargement, a paste into rows), and
    // what the user is told of it after the commit.
    void RecalculateInto(ReplayContext& ctx, RecalcOutcome& outcome,
                         const std::unordered_set<const CCeliangLine*>& given = {});
    void ReportRecalculation(const RecalcOutcome& outcome);
    // One drawing, one scale: after its scale or its geometry changed,
    // every stored element and every element of the current measurement
    // is measured again inside the caller's commit, areas and lines no row
    // holds here (a stored one's values stored when they change), linked
    // lines with their rows (RecalculateInto). The elements in `given` keep
    // the length they hold.
    void MeasureAgainInto(ReplayContext& ctx, RecalcOutcome& outcome,
                          const std::unordered_set<const CCeliangLine*>& given = {});
    // Every stored element of the shown drawing and every element of the
    // current measurement, each once.
    std::vector<CCeliangLine*> DrawingAndCurrentElements();
    // 放大底图及底图上的测量图元 (317): the base drawing, every stored
    // element and the current measurement scaled about the origin by
    // `factor`, their values measured again and their rows recomputed, the
    // elements, rows, drawing record and entity file stored, all in one
    // commit; then the undo histories are emptied. A failure is one message
    // and changes nothing.
    void EnlargeDrawing(double factor);
    // The colour of its I value from the settings to every shown line, arc
    // and riser of the drawing, as one undo step of what changed.
    void RecolourElementsByIValue();

    // ---- switching and splitting drawings (SwitchSplitDrawing.cpp) ----
    // The shown drawing's six measurement sizes from the store into
    // m_fCeliangChicun (zero when it has none).
    void ReadCeliangChicun();
    // Shows the project's drawing `name` (UTF-8) in this window. Whatever
    // the name, the selection, the page's row taken out for change, the
    // paste state and every undo history go first. False when the project
    // has no such drawing or it cannot be read (the former one stays).
    bool SwitchDrawing(const std::string& name);
    // Event 158 (图纸另存为): asks for a name, then the picked base entities
    // become a new drawing of the project (ImportDrawing.h), which joins the
    // project's list, its tree and the drawing box once it is stored.
    void SplitDrawing();
    // Event 652: the layer window, counted anew with the picks' layers ticked.
    void ShowLayerDialog();

    // ---- selection display (SelectionDisplay.cpp) ----
    // A picked element's formula: in the data-add page when it is in the
    // current measurement, else its row's formula in the formula pane.
    void OnElementPicked(CCeliangLine* e);
    // The row of the shown drawing an element is linked to (the row with
    // its row id, found through the table's index); null when the element
    // is not linked or no row of this drawing has the id.
    RowData* FindRowOfElement(const CCeliangLine& e);

    CVeltranoView();
    ~CVeltranoView() override;

private:
    LengthMode MeasureMode(bool straightAllowed) const;
    // A length into target ("%f"); empty and false when the scale gives none.
    bool SetElementLength(CCeliangLine& e, std::string& target, bool straightAllowed);
    bool SetAreaValues(CCeliangLine& e);

    wxDECLARE_DYNAMIC_CLASS(CVeltranoView);
};
