// The frame of a drawing window (template "Veltrano"): an MDI child of the
// main frame whose view, CVeltranoView, shows one drawing of a project.
#pragma once

#include "ui/DockManager.h"
#include "ui/DrawingWindowLink.h"
#include "ui/PendingMeasurement.h"
#include "libraries/records/LibraryRecords.h"
#include "settings/SettingsListener.h"

#include <wx/aui/framemanager.h>
#include <wx/dialog.h>
#include <wx/docmdi.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <functional>
#include <memory>
#include <filesystem>
#include <string>

// The centre pane that holds the CAD control: it keeps the control over its
// whole client area and hands the control's drawing events to the view.
class CCadHost : public wxWindow {
public:
    explicit CCadHost(wxWindow* parent);
    // Where the drawing events go (the view); none, or a view already gone, drops them.
    void SetEventTarget(wxEvtHandler* target) { m_pTarget = target; }
    // Fits the children to the client area.
    void FitChildren();

private:
    wxWeakRef<wxEvtHandler> m_pTarget;
};

class COrdaline;
class COutputWnd;
class CPropertiesWnd;
class CJisuanshiShow;
class CDialogCeng;
class CVeltranoView;
class RowData;

class CChildFrame;

// The drawing window that holds `pane` (or a window inside a pane), in
// any dock state: a floating pane lives in a frame of its own, which the
// window's pane manager owns. Null when the window is in no drawing window.
CChildFrame* FrameOfPane(const wxWindow* pane);

// Takes the frame's copy of the item templates from their owner
// (Program().ItemTemplates(), which makes the file when missing) and has the
// frame told when another window saves them. Every opener of a drawing
// window calls it once the window exists.
void LoadItemTemplateFile(CChildFrame& frame);

class CChildFrame : public wxDocMDIChildFrame,
                    public CPendingMeasurementHolder,
                    public CSettingsListener,
                    public DrawingWindowLink {
public:
    CChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent);
    ~CChildFrame() override;

    // What the table window asks of the drawing window.
    void ShowOnlyRows(const std::function<bool(const RowData&)>& shown) override;
    void BringForward() override { Raise(); }

    CDockManager& GetAuiManager() { return m_aui; }
    // After laying out a size change the frame paints with its next paint
    // (see CPaneLayoutManager).
    void Update() override;
    // The window in the middle, where the drawing is shown.
    CCadHost* GetCanvas() const { return m_wndCanvas; }

    // The view's CAD control once its window exists, else null.
    COrdaline* GetCadControl() const;

    // Elements drawn on the canvas and not yet added to the project, other
    // than those of the row in change.
    bool HoldsPendingMeasurement() const override;
    // The row the data-add page holds for change, named; empty when none.
    std::string RowInChangeName() const override;
    void PutBackRowInChange() override;

    // The settings window opened from this window: the project's type, the
    // page's element sizes, and each saved page re-applied to the panes.
    bool SettingsProjectType(std::string& type) const override;
    void ReadSettingsElementSizes(std::array<float, 6>& sizes) override;
    void SettingsChanged(SettingsChange change, const std::array<float, 6>& sizes) override;

    // The docking panes: data-add page (150), data table (149), formula pane (220).
    CPropertiesWnd* m_wndAddPage = nullptr;
    COutputWnd* m_wndOutput = nullptr;
    CJisuanshiShow* m_wndJisuanshi = nullptr;

    // The layer window while it is open, else null.
    CDialogCeng* LayerDialog() const;
    // The layer window, made the first time (it then lives with the frame).
    CDialogCeng& MakeLayerDialog();
    // The main toolbar's drawing box: the project's drawings, the shown one chosen.
    void FillDrawingBox();

    // Undo and redo availability of the window.
    int m_iUndoEnabled = 0;
    int m_iRedoEnabled = 0;

    // The window's copy of the item templates (null before
    // LoadItemTemplateFile), which the template editor changes in place, and
    // the copy as read from the owner: a save hands the owner what differs
    // between the two. When any window saved, the copy is the owner's new
    // content with the edits not yet saved made on it again.
    std::unique_ptr<LibraryMap> m_pTemplateLibrary;
    LibraryMap m_templatesRead;
    // Hands the owner the user's changes of the copy; throws
    // TemplateFileError when they could not be written (the copy keeps them).
    void SaveItemTemplates();
    // The owner's content changed (this window's save or another's).
    void ItemTemplatesChanged();
    int m_iTemplatesListener = 0;
    bool m_bSavingTemplates = false;
    // The project's norm library by "【" project type "】" volume name: null
    // until the library browser or a code box first needs it
    // (NormLibrary).
    std::unique_ptr<LibraryMap> m_mapNormLibrary;
    // The norm library of the project the window shows, read the first time
    // something needs it; null without a project.
    LibraryMap* NormLibrary();

    // The workbook of the last Excel export and its sheet's name (UTF-8).
    std::filesystem::path m_strExportPath;
    std::string m_strExportName;

    // The rows the window shows changed: the data table wrote, added,
    // removed or moved lines. Whatever the command, the formula pane and
    // the project's row counts follow from here, once the burst of changes
    // is over (one call queued per burst, never served while a worker owns
    // the rows), so a refill of a large drawing costs them one refresh.
    void RowsChanged();

private:
    // What RowsChanged promised: the formula pane shows the current row as
    // it is, and the windows that count the project's rows count again.
    void FollowChangedRows();
    bool m_bRowsChanged = false;
    bool m_bFollowQueued = false;

    // The canvas commands: selection modes, base-drawing views, opacity,
    // grey, the takeoff tools.
    void BindCadCommands();
    // The control's takeoff commands of kControlCommands, run in their steps.
    void BindControlCommands();
    // The wiring and duct tools with steps of their own, and the duplicate finder.
    void BindToolCommands();
    // The mouse modes, the base drawing's opacity and its grey.
    void BindModeCommands();
    // The base drawing's copy and paste, and the distribution box rows.
    void BindBaseDrawingCommands();
    // The selection commands, the element lock and the windows that show
    // the selection's rows and the drawing's layers.
    void BindSelectionCommands();
    // The commands that select the current elements of a kind, each an undo step.
    void BindSelectCurrentCommands();
    // The scale, the colours of elements and rows, the Excel exports
    // (ScaleColourCommands.cpp).
    void BindScaleColourCommands();
    void OnSetScale();
    // The element colour button's colour to the selected added elements and
    // descriptions, stored and recorded as one step.
    void ApplyElementColour();
    // A colour into the element colour button and the control, then applied.
    void SetElementColour(const wxColour& colour);
    // A colour into the row colour button, then given to the selected rows.
    void SetRowColour(const wxColour& colour);
    // 32941 (data export) or 37121 (summary export).
    void RunExcelExport(int command);
    CVeltranoView* DrawingView() const;
    // 重新计算 (37300) and the colours by I value (37463), ElementEdits.cpp.
    void BindElementEditCommands();
    // 拆分工程量 (37364), SplitQuantities.cpp.
    void BindSplitCommands();
    // The drawing box (32952) and 图纸另存为 (37238), SwitchSplitDrawing.cpp.
    void BindDrawingSwitchCommands();
    // A drawing chosen in the drawing box: another window that shows it comes
    // to the top, else this window switches to it after the questions the
    // close asks; a tool window that is shown keeps the drawing.
    void OnDrawingBox(wxCommandEvent& event);
    // Closing, the panes' places, the notebook, the key forward to the
    // drawing and 切换到汇总表视图.
    void BindFrameCommands();
    // The window's keys (its accelerator table).
    void BindKeys();
    // Whether the focused window of this window uses Enter itself.
    bool FocusKeepsEnter() const;
    // Whether the focus is in a grid whose current cell F2 opens for typing
    // (or whose editor is open).
    bool FocusKeepsF2() const;
    // 撤销 and 重复, enabled by m_iUndoEnabled and m_iRedoEnabled (UndoReplay.cpp).
    void BindUndoCommands();
    // 退出: asks about a pending measurement or a row taken out for change.
    void OnCloseWindow(wxCommandEvent& event);
    // Whether the window's project is under review, after saying that the
    // command is not allowed then.
    bool RefusedInReview();
    // The main toolbar shows the drawing window's buttons.
    void OnChildActivate(wxActivateEvent& event);

    // The command of the Enter key, which is 添加数据到工程 only where the
    // focused window does not use the key.
    const int m_iEnterKeyCommand = wxWindow::NewControlId();
    // The command of F2, which is 底图选择状态 only where no grid cell opens.
    const int m_iF2KeyCommand = wxWindow::NewControlId();
    CDockManager m_aui;
    CCadHost* m_wndCanvas = nullptr;
    // The windows of the selection's rows and of the layers, while open.
    wxWeakRef<wxDialog> m_dlgShowSelectRows;
    wxWeakRef<wxDialog> m_dlgCeng;
};
