// Another drawing of the project in the same window (the main toolbar's
// drawing box, 32952), a drawing of its own from the picked base entities
// (158, 图纸另存为 37238) and the layer window (652, 图层选择管理器 37520).
#include "ui/AppFrame.h"
#include "ui/VeltranoDoc.h"
#include "ui/CommandIds.h"
#include "ui/MainToolBar.h"
#include "ui/WindowSlots.h"
#include "drawing/ChildFrame.h"
#include "drawing/Chexiao.h"
#include "drawing/DialogCeng.h"
#include "drawing/DialogChaifentuzhi.h"
#include "drawing/DrawingEvents.h"
#include "drawing/ImportDrawing.h"
#include "drawing/JisuanshiShow.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/ProjectReads.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "ui/PendingMeasurement.h"
#include "platform/WxText.h"

#include <wx/app.h>
#include <wx/combobox.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace {

wxComboBox* DrawingCombo()
{
    AppFrame* mainFrame = GetAppFrame();
    return mainFrame ? mainFrame->GetMainToolBar().GetDrawingCombo() : nullptr;
}

// The drawing window that shows `drawing`, if one does.
CChildFrame* SwitchSplitWindowOf(const Drawing& drawing)
{
    AppFrame* mainFrame = GetAppFrame();
    if (!mainFrame)
        return nullptr;
    for (wxMDIChildFrame* child : mainFrame->ChildFrames()) {
        auto* frame = dynamic_cast<CChildFrame*>(child);
        if (!frame || wxTheApp->IsScheduledForDestruction(frame))
            continue;
        const auto* view = dynamic_cast<const CVeltranoView*>(frame->GetView());
        if (view && view->m_pDrawing == &drawing)
            return frame;
    }
    return nullptr;
}

}  // namespace

void CVeltranoView::ReadCeliangChicun()
{
    m_fCeliangChicun.fill(0);
    if (!m_pProject || !m_pProject->database || !m_pDrawing)
        return;
    auto& sizes = m_fCeliangChicun;
    try {
        ProjectReads()
            .Access_ReadCeliangChicun(m_pProject->Db(), m_pDrawing->strName, sizes[0], sizes[1], sizes[2], sizes[3],
                                      sizes[4], sizes[5]);
    } catch (const std::exception&) {
        sizes.fill(0);  // a drawing without a record measures from zero sizes
    }
}

bool CVeltranoView::SwitchDrawing(const std::string& name)
{
    if (!m_wndCad || !m_pProject)
        return false;
    // Nothing recorded on the drawing shown so far may be replayed on
    // another one, and a row in change ends its change, its elements back
    // among the drawing's: when it cannot, the drawing stays.
    if (!EndRowChange())
        return false;
    CChildFrame* frame = GetChildFrame();
    m_wndCad->QuXiaoXuanZe();
    ClearUndoHistories();
    for (std::unique_ptr<CChexiao>* history : {&m_pChexiao, &m_pChexiao2, &m_pChexiao3, &m_pChexiao4})
        *history = std::make_unique<CChexiao>();
    m_wndCad->SetPasteState(0);

    Drawing* target = m_pProject->FindDrawing(name);
    if (!target)
        return false;
    if (target == m_pDrawing)
        return true;
    Drawing* former = m_pDrawing;
    const auto formerSizes = m_fCeliangChicun;
    m_pDrawing = target;
    m_strFileName = target->strFileName;
    m_strProjectFolder = m_pProject->strFolder;
    ReadCeliangChicun();
    // The control reads the drawing from its file when it is not loaded; a
    // drawing that cannot be read leaves the former one shown (after the
    // control's message).
    if (!ShowDrawing()) {
        m_pDrawing = former;
        m_strFileName = former ? former->strFileName : std::string();
        m_fCeliangChicun = formerSizes;
        return false;
    }
    if (auto* document = dynamic_cast<CVeltranoDoc*>(GetDocument())) {
        document->m_pTable = m_pProject->pTable.get();
        document->m_pDrawing = target;
        openers::RetitleDrawing(*target);
    }
    if (frame) {
        // No row of the drawing shown now is chosen yet: the table keeps no
        // selected line, which the formula pane would follow.
        if (frame->m_wndOutput) {
            frame->m_wndOutput->RefreshDataTable();
            frame->m_wndOutput->Grid().GridClearSelection();
        }
        if (frame->m_wndJisuanshi)
            frame->m_wndJisuanshi->ClearFormula();
        if (CDialogCeng* layers = frame->LayerDialog(); layers && layers->IsShown())
            layers->CountLayerEntities(*m_wndCad);
    }
    m_wndCad->Refresh(false);
    return true;
}

void CVeltranoView::SplitDrawing()
{
    if (!m_wndCad || !m_pProject || !m_pDrawing)
        return;
    CDialogChaifentuzhi dialog(GetFrame(), *m_pProject);
    if (dialog.ShowModal() != wxID_OK)
        return;
    Project& project = *m_pProject;
    // The new drawing joins the project, its tree and the drawing box only
    // once its file and record are stored: a failed split leaves no trace.
    auto drawing = std::make_unique<Drawing>();
    drawing->strName = platform::ToUtf8(dialog.m_strName);
    // A stray file under the counter's name is passed over, not refused.
    FreeDrawingFile file = NextDrawingFile(project, project.iFileCount);
    drawing->strFileName = std::move(file.name);
    drawing->strDanwei = m_pDrawing->strDanwei;
    drawing->strBilichi = m_pDrawing->strBilichi;
    drawing->pProject = &project;
    if (!ImportDrawingIntoProject(*this, *drawing, dialog.m_iHide, file.next))
        return;
    int lastOrder = 0;
    for (const auto& d : project.listDrawing)
        lastOrder = std::max(lastOrder, d->iShunxu);
    drawing->iShunxu = lastOrder + 1;
    Drawing& added = project.AddDrawing(std::move(drawing));
    openers::SyncDrawingNodes(project);
    if (wxComboBox* box = DrawingCombo())
        box->Append(platform::ToWx(added.strName));
}

void CVeltranoView::ShowLayerDialog()
{
    CChildFrame* frame = GetChildFrame();
    if (!frame || !m_wndCad)
        return;
    CDialogCeng& dialog = frame->MakeLayerDialog();
    // Counted afresh with no ticks, hand picks painted: one walk.
    dialog.RefreshLayerSelection(*m_wndCad, false);
    dialog.Show();
}

void CChildFrame::FillDrawingBox()
{
    wxComboBox* box = DrawingCombo();
    if (!box)
        return;
    box->Clear();
    const CVeltranoView* view = DrawingView();
    if (!view || !view->m_pProject)
        return;
    for (const auto& drawing : view->m_pProject->listDrawing)
        box->Append(platform::ToWx(drawing->strName));
    if (view->m_pDrawing)
        box->SetStringSelection(platform::ToWx(view->m_pDrawing->strName));
}

void CChildFrame::OnDrawingBox(wxCommandEvent& event)
{
    COrdaline* control = GetCadControl();
    CVeltranoView* view = DrawingView();
    if (!control || !view || !view->m_pProject || !view->m_pDrawing)
        return;
    Drawing* chosen = view->m_pProject->FindDrawing(platform::ToUtf8(event.GetString()));
    // While a tool window works on the drawing shown, the drawing stays.
    if (!chosen || control->IsToolWindowShown()) {
        FillDrawingBox();
        return;
    }
    if (CChildFrame* shown = SwitchSplitWindowOf(*chosen)) {
        shown->Activate();
        shown->FillDrawingBox();
        return;
    }
    // What the switch does is asked about as the close asks about it: the
    // row in change stays as stored, a pending measurement is dropped.
    const std::string row = RowInChangeName();
    const bool goOn =
        (row.empty() || platform::AskYesNo(wxString::FromUTF8(RowInChangeQuestion(row, "切换图纸")), this)) &&
        (!HoldsPendingMeasurement() ||
         platform::AskYesNo(wxString::FromUTF8("图形区还存在当前测量图元没有添加到工程，是否继续切换图纸？"), this));
    if (goOn)
        view->SwitchDrawing(chosen->strName);
    FillDrawingBox();
}

void CChildFrame::BindDrawingSwitchCommands()
{
    Bind(wxEVT_MENU, &CChildFrame::OnDrawingBox, this, cmd::ID_DRAWING_COMBO);
    // 图纸另存为 goes the way of the control's own request.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (CVeltranoView* view = DrawingView())
            view->OnDrawingEvent(158, 0);
    }, cmd::ID_SAVE_DRAWING_AS);
    AppFrame::MarkCommandsBuilt({cmd::ID_DRAWING_COMBO, cmd::ID_SAVE_DRAWING_AS});
}

void RegisterDrawingSwitchEvents(DrawingEventTable& table)
{
    table.Add(158, [](CVeltranoView& view, std::intptr_t) { view.SplitDrawing(); });
    table.Add(652, [](CVeltranoView& view, std::intptr_t) { view.ShowLayerDialog(); });
}
