// The drawing window's commands of scale, colour and export: the scale from
// two measured lines, the colours of measurement elements and data rows,
// and the two Excel exports.
#include "drawing/ChildFrame.h"

#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "ui/AppFrame.h"
#include "ui/ColourChooser.h"
#include "ui/ColourPresets.h"
#include "ui/MainToolBar.h"
#include "ui/ToolBarButtons.h"
#include "ui/DialogJindu.h"
#include "drawing/Chexiao.h"
#include "drawing/DialogBilichi.h"
#include "drawing/DialogToExcel.h"
#include "drawing/ExportWorkers.h"
#include "drawing/MeasuredValues.h"
#include "export/TableExport.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/UndoReplay.h"
#include "drawing/VeltranoView.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "ui/CommandIds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// A selected measurement line's length in metres as the scale dialog shows it.
std::string ScaleCommandLengthText(const CCeliangLine& e)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", std::hypot(e.dbBx - e.dbEx, e.dbBy - e.dbEy) * 0.001);
    return text;
}

// "drawing:real" of a pair of lengths, "1:1" unless both are given.
std::string ScaleCommandText(const wxString& drawing, const wxString& real)
{
    if (drawing.empty() || real.empty())
        return "1:1";
    return platform::ToUtf8(drawing + ":" + real);
}

}  // namespace

CVeltranoView* CChildFrame::DrawingView() const
{
    return dynamic_cast<CVeltranoView*>(GetView());
}

void CChildFrame::OnSetScale()
{
    COrdaline* control = GetCadControl();
    CVeltranoView* view = DrawingView();
    if (!control || !view || !view->m_pProject || !view->m_pDrawing || control->PasteState() == 1)
        return;
    // The selected lines: the last one mostly across is the horizontal one,
    // the last one mostly upright the vertical one (a diagonal counts across).
    CCeliangLine* horizontal = nullptr;
    CCeliangLine* vertical = nullptr;
    CDialogBilichi dialog(this);
    for (CCeliangLine* e : control->SelectedElements()) {
        if (e->iFlag != element_kind::kLine && e->iFlag != element_kind::kTray)
            continue;
        const bool across = std::fabs(e->dbEx - e->dbBx) >= std::fabs(e->dbEy - e->dbBy);
        (across ? horizontal : vertical) = e;
        (across ? dialog.m_strTuzhiX : dialog.m_strTuzhiY) = platform::ToWx(ScaleCommandLengthText(*e));
    }
    dialog.m_iMode = horizontal || vertical ? 0 : 1;
    if (dialog.ShowModal() != wxID_OK)
        return;

    const struct {
        CCeliangLine* line;
        wxString drawn, real;
    } sides[] = {{horizontal, dialog.m_strTuzhiX, dialog.m_strShijiX}, {vertical, dialog.m_strTuzhiY, dialog.m_strShijiY}};
    CVeltranoView::RecalcOutcome outcome;
    const bool stored = view->Commit(
        [&](ReplayContext& ctx) {
            ctx.SetDrawingScale(ScaleCommandText(sides[0].drawn, sides[0].real),
                                ScaleCommandText(sides[1].drawn, sides[1].real));
            // Each measured line takes its real length where its rule reads
            // it (L in the keyword form, X otherwise).
            std::unordered_set<const CCeliangLine*> given;
            for (const auto& side : sides) {
                if (!side.line || side.drawn.empty() || side.real.empty())
                    continue;
                CCeliangLine& line = *side.line;
                // Still the control's: the dialog kept the window from changing it.
                if (!control->IsSelected(&line))
                    continue;
                ctx.Keep(line);
                LengthTextOf(*view, line) = platform::ToUtf8(side.real);
                given.insert(&line);
                if (ctx.IsStored(&line))
                    ctx.StoreElementValues(line);
            }
            // One drawing, one scale: every other element, stored or of the
            // current measurement, and every row of the drawing follow the
            // new scale in the same step, as 重新计算 would bring them.
            view->MeasureAgainInto(ctx, outcome, given);
            // The current measurement counts in the page's formula, which
            // 添加 stores: it follows, unless a tool holds the measurement.
            if (control->HoldsCurrentElements() && control->AddBlocked() == 0)
                ctx.NoteFormula();
        },
        platform::ToWx("比例设置没有保存。"));
    if (!stored)
        return;
    // Every step recorded lengths and quantities at the old scale: taken
    // back now, one would put a value of that scale beside the new ones
    // (a rule's undo brings back the formula of the line's old length).
    // As after the enlargement, the histories go; the dialog said so.
    view->ClearUndoHistories();
    view->ApplyScaleFactors();
    control->Refresh(false);
    view->ReportRecalculation(outcome);
    control->SetFocus();
}

void CChildFrame::ApplyElementColour()
{
    COrdaline* control = GetCadControl();
    CVeltranoView* view = DrawingView();
    AppFrame* mainFrame = GetAppFrame();
    if (!control || !view || !view->m_pProject || !view->m_pDrawing || !mainFrame)
        return;
    const CMFCToolBarMenuColorButton& button = mainFrame->GetMainToolBar().GetColorButton();
    auto payload = std::make_unique<UndoModifyPayload>();
    payload->iVariant = modify_variant::kColours;
    // Added elements and descriptions take the colour; new ones take it
    // when they are added. An element that has the colour already is
    // neither stored nor recorded.
    for (CCeliangLine* e : control->SelectedElements()) {
        if (e->iRowNum == -1 && e->iFlag != element_kind::kDescription)
            continue;
        if (e->color.red == button.red && e->color.green == button.green && e->color.blue == button.blue)
            continue;
        auto record = std::make_unique<CHEXIAO_XIUGAI_YANSE>();
        record->oldRed = e->color.red;
        record->oldGreen = e->color.green;
        record->oldBlue = e->color.blue;
        record->newRed = button.red;
        record->newGreen = button.green;
        record->newBlue = button.blue;
        record->pElement = e;
        payload->colourRecords.push_back(std::move(record));
    }
    // The step's redo gives the colours and stores those of stored elements.
    if (!payload->colourRecords.empty()) {
        std::unique_ptr<CBu> step = view->NewUndoStep();
        step->m_iKind = undo_kind::kModify;
        step->m_payload = std::move(payload);
        view->MakeStep(std::move(step), platform::ToWx("测量图元的颜色没有保存。"));
    }
    control->Refresh(false);
    control->SetFocus();
}

void CChildFrame::SetElementColour(const wxColour& colour)
{
    AppFrame* mainFrame = GetAppFrame();
    COrdaline* control = GetCadControl();
    if (!mainFrame)
        return;
    frame::CMainToolBar& bar = mainFrame->GetMainToolBar();
    bar.GetColorButton().SetColor(colour.Red(), colour.Green(), colour.Blue());
    if (control)
        control->SetCurrentColour(CAD_COLOR{colour.Red(), colour.Green(), colour.Blue()});
    bar.AdjustLayout();
    ApplyElementColour();
}

void CChildFrame::SetRowColour(const wxColour& colour)
{
    if (!m_wndOutput)
        return;
    m_wndOutput->RowColourButton().SetColor(colour.Red(), colour.Green(), colour.Blue());
    m_wndOutput->RowColourButton().Redraw();
    m_wndOutput->SetSelectedRowColour();
}

void CChildFrame::RunExcelExport(int command)
{
    CVeltranoView* view = DrawingView();
    if (!view || !m_wndOutput)
        return;
    bool split = false;
    const std::string drawing = view->m_pDrawing ? view->m_pDrawing->strName : std::string();
    if (command == cmd::ID_EXPORT_QUANTITIES) {
        CDialogToExcelView dialog(this, view->m_pProject, drawing.empty() ? "工程量" : drawing + "-工程量");
        if (dialog.ShowModal() != wxID_OK)
            return;
        m_strExportPath = dialog.TargetFile();
        m_strExportName = platform::ToUtf8(dialog.m_strName);
        split = dialog.m_iRiser == 1;
    } else {
        CDialogToExcel dialog(this, view->m_pProject, drawing.empty() ? "数据表" : drawing + "-数据表");
        if (dialog.ShowModal() != wxID_OK)
            return;
        m_strExportPath = dialog.TargetFile();
        m_strExportName = platform::ToUtf8(dialog.m_strName);
    }
    // The worker gets a copy of the table (the riser texts computed here):
    // the rows stay the window's.
    CVuRaVO& grid = m_wndOutput->Grid();
    const ExportSheet sheet = split ? DrawingQuantitiesWorkbookSheet(grid, *view, m_strExportName)
                                    : DataTableWorkbookSheet(grid, m_strExportName);
    const std::filesystem::path target = m_strExportPath;
    RunWorkbookExport(this, target, [&](JinduState& progress) {
        WriteExportSheet(progress, sheet, target);
        return true;
    }, static_cast<int>(grid.RowGetCount()));
}

void CChildFrame::BindScaleColourCommands()
{
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnSetScale(); }, cmd::ID_SET_SCALE);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ApplyElementColour(); }, cmd::ID_ELEMENT_COLOUR);
    for (const frame::ColourPreset& preset : frame::kColourPresets) {
        const wxColour colour(preset.red, preset.green, preset.blue);
        Bind(wxEVT_MENU, [this, colour](wxCommandEvent&) { SetElementColour(colour); }, preset.elementCommand);
        Bind(wxEVT_MENU, [this, colour](wxCommandEvent&) { SetRowColour(colour); }, preset.rowCommand);
    }
    // "更多": the chooser starts from black; the button shows magenta until a
    // colour is chosen, and stays so when none is.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        AppFrame* mainFrame = GetAppFrame();
        if (!mainFrame)
            return;
        frame::CMainToolBar& bar = mainFrame->GetMainToolBar();
        bar.GetColorButton().SetColor(255, 0, 255);
        wxColour colour(0, 0, 0);
        if (frame::ChooseColour(this, colour)) {
            SetElementColour(colour);
            return;
        }
        bar.AdjustLayout();
        if (COrdaline* control = GetCadControl())
            control->SetFocus();
    }, cmd::ID_ELEMENT_COLOUR_MORE);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (!m_wndOutput)
            return;
        CMFCToolBarMenuColorButton& button = m_wndOutput->RowColourButton();
        button.SetColor(255, 0, 255);
        button.Redraw();
        wxColour colour(0, 0, 0);
        if (frame::ChooseColour(this, colour))
            SetRowColour(colour);
    }, cmd::ID_ROW_COLOUR_MORE);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (m_wndOutput)
            m_wndOutput->ClearSelectedRowColour();
    }, cmd::ID_ROW_COLOUR_CLEAR);
    for (int command : {cmd::ID_EXPORT_QUANTITIES, cmd::ID_EXPORT_TO_EXCEL})
        Bind(wxEVT_MENU, [this, command](wxCommandEvent&) { RunExcelExport(command); }, command);

    AppFrame::MarkCommandsBuilt({cmd::ID_SET_SCALE, cmd::ID_ELEMENT_COLOUR, cmd::ID_ELEMENT_COLOUR_MORE,
                                   cmd::ID_ROW_COLOUR_MORE, cmd::ID_ROW_COLOUR_CLEAR, cmd::ID_EXPORT_QUANTITIES,
                                   cmd::ID_EXPORT_TO_EXCEL});
    for (const frame::ColourPreset& preset : frame::kColourPresets)
        AppFrame::MarkCommandsBuilt({preset.elementCommand, preset.rowCommand});
}
