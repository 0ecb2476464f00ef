// The drawing window's commands that act on the CAD control's canvas: the
// mouse modes, the views of the base drawing and its colour, and the
// takeoff tools.
#include "drawing/ChildFrame.h"
#include "drawing/Chexiao.h"

#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "ui/AppFrame.h"
#include "ui/MainToolBar.h"
#include "drawing/VeltranoView.h"
#include "ui/CommandIds.h"
#include "ui/DialogFindChongfu.h"
#include "Ordaline/UndoPayloads.h"
#include "drawing/DialogCeng.h"
#include "drawing/DialogShowSelectRows.h"
#include "drawing/RowsFromDrawing.h"
#include "platform/Message.h"

#include <wx/string.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Steps shared by the commands. A command applies its steps in this order:
// review, window, paste, drop, check, the operation, repaint, focus.
enum Step : unsigned {
    kWindow = 2,    // act only when the control's window exists
    kFocus = 4,     // give the control the keyboard focus afterwards
    kRepaint = 8,   // repaint the whole control afterwards
    kReview = 16,   // refused while the project is under review
    kPaste = 32,    // nothing more while copied elements are being placed
    kPicked = 64,   // only with picked base entities
    kDrop = 128,    // drop the current measurement first, as a step that can be taken back
    kEntities = 256,   // may replace base entities by others: undo steps naming them go
};

// What must hold before a tool runs, and the message when it does not.
enum class Check { None, DevicesAndAddedLines, DeviceAndCurrentLine };

// A menu command that ends in one COrdaline method without arguments. BindControlCommands copies
// the row into its handler; check is named only where a tool needs particular picks or elements.
struct ControlCommand {
    int id;
    unsigned steps;
    void (COrdaline::*operation)();
    Check check = Check::None;
};

// A new row is both bound and marked built, since BindControlCommands and BindCadCommands walk
// this same table. The order of the flags in a row has no effect, as the handler fixes the order
// of the steps. Two commands may share an operation: ID_COUNT_ALL and ID_COUNT_BATCH both run
// AllShushuliang, but only the second is refused in review.
constexpr ControlCommand kControlCommands[] = {
    {cmd::ID_FULL_VIEW, kWindow | kFocus, &COrdaline::FullShow},
    {cmd::ID_HIDE_SELECTED_BASE, kWindow | kFocus, &COrdaline::DiTu_YinchangSelect},
    {cmd::ID_HIDE_LAYERS_OF_BASE, kWindow | kFocus, &COrdaline::DiTu_YinchangTuceng},
    {cmd::ID_HIDE_SAME_BASE, kWindow | kFocus, &COrdaline::DiTu_YinchangXiangtong},
    {cmd::ID_RESTORE_BASE, kWindow | kFocus, &COrdaline::HuifuDituZhuangtai},
    {cmd::ID_KEEP_BASE_STATE, kWindow | kFocus, &COrdaline::SaveNowDituZhuangtai},
    {cmd::ID_SHOW_ALL_BASE, kWindow | kFocus, &COrdaline::DiTu_ShowAll},
    {cmd::ID_SHOW_SELECTED_BASE, kWindow | kFocus, &COrdaline::DiTu_ShowSelet},
    {cmd::ID_SHOW_LAYERS_OF_BASE, kWindow | kFocus, &COrdaline::DiTu_ShowTuceng},
    {cmd::ID_ENLARGE_BASE, kReview | kWindow, &COrdaline::ZhengtiFangda},
    {cmd::ID_EXPLODE_BLOCK, kWindow | kEntities, &COrdaline::ZhakaiZuheTuyuan},
    {cmd::ID_HIDE_SELECTED_ELEMENTS, kRepaint | kFocus, &COrdaline::HideCeliangTuyuan},
    {cmd::ID_SHOW_SELECTED_ELEMENTS, kRepaint | kFocus, &COrdaline::ShowCeliangTuyuan},
    {cmd::ID_SHOW_SAME_HEIGHT_RISERS, kRepaint | kFocus, &COrdaline::ShowXiangtongLiguan},
    // The takeoff tools.
    {cmd::ID_FIND, 0, &COrdaline::FindBegin},
    {cmd::ID_ELECTRIC_WIRING, 0, &COrdaline::DianqiBuxian},
    {cmd::ID_FIRE_WIRING, 0, &COrdaline::XiaofangBuxian},
    {cmd::ID_READ_FITTINGS, kReview | kDrop, &COrdaline::ReadGuanjianBegin},
    {cmd::ID_QUICK_RISER, kPaste | kFocus | kPicked, &COrdaline::BuzhiLiguan},
    {cmd::ID_COUNT_ALL, kWindow, &COrdaline::AllShushuliang},
    {cmd::ID_COUNT_BATCH, kReview | kWindow, &COrdaline::AllShushuliang},
    {cmd::ID_ELEMENT_PROPERTIES, kFocus, &COrdaline::ShuxingShowBegin},
    {cmd::ID_CHANGE_ELEMENT, kReview | kWindow | kFocus, &COrdaline::Biangeng},
    {cmd::ID_BREAK_LINE, kReview | kPaste, &COrdaline::DaduanXuanzhong},
    {cmd::ID_FLIP_X, kWindow, &COrdaline::CeliangTuyuanFanzhuan_X},
    {cmd::ID_FLIP_Y, kWindow, &COrdaline::CeliangTuyuanFanzhuan_Y},
    {cmd::ID_COUNT_WITH_SELECTED_LINE, kPaste | kFocus, &COrdaline::ShushuliangWithCeliangLin,
     Check::DevicesAndAddedLines},
    {cmd::ID_COUNT_BY_TEXT, kWindow, &COrdaline::ShushuliangWidthText},
    {cmd::ID_COUNT_WITH_ADDED_LINES, kWindow | kDrop, &COrdaline::ShushuliangWithCeliangAdded},
    {cmd::ID_COUNT_CROSSINGS, kWindow, &COrdaline::ReadTaoguan},
    {cmd::ID_READ_JUNCTION_BOXES, 0, &COrdaline::ReadJiexianhe},
    {cmd::ID_COUNT_SAME_DEVICES, kWindow, &COrdaline::SelectCeliangSehbei},
    {cmd::ID_RISER_AT_CURRENT_LINE, kPaste | kFocus, &COrdaline::BuzhiLiguanWithCeliangLinOne,
     Check::DeviceAndCurrentLine},
    {cmd::ID_WIRES_FROM_TRAY_RISERS, kReview | kPaste | kFocus, &COrdaline::BuzhiliguanWithQiaojiaLiguan},
    {cmd::ID_WIRE_BY_SYSTEM, kReview | kWindow | kDrop | kFocus | kPaste,
     &COrdaline::DianqiBuxianPeidianxiang},
    {cmd::ID_FIRE_ELECTRIC_WIRING, kWindow | kFocus | kPaste, &COrdaline::DianqiBuxianXiaofangdian},
    {cmd::ID_WIRE_ALL_DRAWINGS, kReview | kWindow | kRepaint, &COrdaline::AllTuzhiBuxian},
};

// Whether the tool's selection and picks are what it needs; when not, says so.
bool PassesCheck(wxWindow* parent, COrdaline& control, Check check)
{
    // Only the first pick is looked at, so a block picked second does not count. HasPicks has to
    // come first, because front() on an empty list is undefined.
    const auto firstPickIsBlock = [&] {
        return control.HasPicks() && control.PickedEntities().front()->iKind == CAD_KIND_INSERT;
    };
    const auto isLine = [](const CCeliangLine* e) {
        return e->iFlag == element_kind::kLine || e->iFlag == element_kind::kArc;
    };
    switch (check) {
    case Check::None:
        return true;
    case Check::DevicesAndAddedLines:
        // One and the same element must be a line or arc and already have a row. A selected riser
        // with iRowNum 5 beside a line with iRowNum -1 therefore fails and brings the message.
        if (firstPickIsBlock() &&
            std::ranges::any_of(control.SelectedElements(),
                                [&](const CCeliangLine* e) { return e->iRowNum != -1 && isLine(e); }))
            return true;
        platform::Inform(wxString::FromUTF8("请选中已添加测量线和底图上的设备！"), parent);
        return false;
    case Check::DeviceAndCurrentLine:
        // Here the line comes from the current measurement, not from the selection, and it needs
        // no row number.
        if (firstPickIsBlock() && std::ranges::any_of(control.CurrentElements(), isLine))
            return true;
        platform::Inform(wxString::FromUTF8("请在有当前测量线的状态下选中设备布置立管！"), parent);
        return false;
    }
    return true;
}

// Mouse-mode commands of the canvas: command, mode, what blocks it (the
// paste state, the fire-protection wiring window, or nothing), the ruler's
// segmented state and the sub-mode it sets (−1 none).
enum class ModeGuard { None, Paste, FireWiring };

// guard is used up by the handler in BindModeCommands; mode, segmented and subMode go to
// SetMouseMode as they stand in the row.
struct ModeCommand {
    int id;
    int mode;
    ModeGuard guard;
    int segmented;
    int subMode;
};

// ID_RULER_MODE and ID_CONTINUOUS_LINE carry the same values and so do the same; ID_SEGMENTED_LINE
// differs from them only in segmented being 1. Only ID_SELECT_MODE and ID_DRAW_ARC pass a
// sub-mode.
constexpr ModeCommand kModeCommands[] = {
    {cmd::ID_SELECT_MODE, 0, ModeGuard::None, -1, 0},            // 鼠标选择测量状态
    {cmd::ID_RULER_MODE, 4, ModeGuard::Paste, 0, -1},            // 测量尺状态
    {cmd::ID_CONTINUOUS_LINE, 4, ModeGuard::Paste, 0, -1},       // 连续画线
    {cmd::ID_SEGMENTED_LINE, 4, ModeGuard::Paste, 1, -1},        // 分段画线
    {cmd::ID_PLACE_RISER, 6, ModeGuard::Paste, -1, -1},          // 布置立管
    {cmd::ID_COUNT_MARK, 7, ModeGuard::FireWiring, -1, -1},      // 计数标记
    {cmd::ID_BASE_SELECT_MODE, 8, ModeGuard::Paste, -1, -1},     // 底图选择状态
    {cmd::ID_DESCRIPTION_ELEMENT, 9, ModeGuard::Paste, -1, -1},  // 添加描述图元
    {cmd::ID_DRAW_ARC, 12, ModeGuard::Paste, -1, 12},            // 画圆弧
    {cmd::ID_TRAY_MODE, 18, ModeGuard::Paste, -1, -1},           // 桥架线槽
    {cmd::ID_MOVE_ELEMENTS, 20, ModeGuard::None, -1, -1},        // 移动测量图元位置
    {cmd::ID_TRAY_RISER, 28, ModeGuard::Paste, -1, -1},          // 桥架立管
    {cmd::ID_MEASURE_AREA, 30, ModeGuard::Paste, -1, -1},        // 测量面积
    {cmd::ID_AREA_SELECT, 31, ModeGuard::Paste, -1, -1},         // 区域选择
};

// Base opacity of the transparency commands.
constexpr std::pair<int, float> kOpacityCommands[] = {
    {cmd::ID_TRANSPARENCY_0, 1.0f},  {cmd::ID_TRANSPARENCY_10, 0.9f},  {cmd::ID_TRANSPARENCY_20, 0.8f},
    {cmd::ID_TRANSPARENCY_30, 0.7f}, {cmd::ID_TRANSPARENCY_40, 0.6f},  {cmd::ID_TRANSPARENCY_50, 0.5f},
    {cmd::ID_TRANSPARENCY_60, 0.4f}, {cmd::ID_TRANSPARENCY_70, 0.3f},  {cmd::ID_TRANSPARENCY_80, 0.2f},
    {cmd::ID_TRANSPARENCY_90, 0.1f}, {cmd::ID_TRANSPARENCY_100, 0.0f},
};

}  // namespace

// Returns true only after the user has been told, so a caller can simply return. Without a drawing
// view or a project the answer is false, and the caller's own check for a control or view decides
// what happens.
bool CChildFrame::RefusedInReview()
{
    auto* view = dynamic_cast<CVeltranoView*>(GetView());
    const Project* project = view ? view->m_pProject : nullptr;
    if (!project || project->iShenji != 1)
        return false;
    platform::Inform(wxString::FromUTF8("审核状态下不允许使用此功能！"), this);
    return true;
}

// Returns null when the frame's view is not a drawing view, when the control has not been made,
// and when its native window does not exist. The handlers ask again at each use instead of keeping
// the pointer, and must test the result.
COrdaline* CChildFrame::GetCadControl() const
{
    auto* view = dynamic_cast<CVeltranoView*>(GetView());
    if (!view || !view->m_wndCad || !view->m_wndCad->GetHandle())
        return nullptr;
    return view->m_wndCad;
}

// Binds the four groups first and then reports the same ids to AppFrame as built. The commands of
// BindSelectionCommands are not collected here; that method marks its own.
void CChildFrame::BindCadCommands()
{
    BindControlCommands();
    BindToolCommands();
    BindModeCommands();
    BindBaseDrawingCommands();

    std::vector<int> built;
    for (const auto& command : kControlCommands) built.push_back(command.id);
    for (const auto& command : kModeCommands) built.push_back(command.id);
    for (const auto& [id, opacity] : kOpacityCommands) built.push_back(id);
    // These commands have handlers written out by hand and appear in no table, so a further one of
    // that kind has to be added to this list as well as bound.
    for (int id :
         {cmd::ID_BASE_COLOUR, cmd::ID_EXTEND_DUCT, cmd::ID_VENT_WIRING, cmd::ID_TRAY_WIRING,
          cmd::ID_FIND_DUPLICATES, cmd::ID_COPY_BASE, cmd::ID_PASTE_BASE, cmd::ID_DISTRIBUTION_BOXES})
        built.push_back(id);
    for (int id : built) AppFrame::MarkCommandsBuilt({id});
}

void CChildFrame::BindControlCommands()
{
    for (const ControlCommand& command : kControlCommands) {
        Bind(wxEVT_MENU, [this, command](wxCommandEvent&) {
            // Tested before the control is fetched, so a project under review gets its message
            // even when the window has no control.
            if ((command.steps & kReview) && RefusedInReview())
                return;
            COrdaline* control = GetCadControl();
            if (!control)
                return;
            // Leaves before the drop below, so the current measurement survives a command given
            // while copies are being placed. The focus still goes back to the canvas if the row
            // asks for it.
            if ((command.steps & kPaste) && control->PasteState() == 1) {
                if (command.steps & kFocus)
                    control->SetFocus();
                return;
            }
            auto* view = dynamic_cast<CVeltranoView*>(GetView());
            // Stays null without kDrop or without a view. The pick test and PassesCheck come after
            // this, and no row combines kDrop with kPicked or a Check; one that did would lose the
            // current measurement even when the tool is then refused.
            const CBu* dropped = (command.steps & kDrop) && view ? view->DropCurrentMeasurementWithUndo() : nullptr;
            if ((command.steps & kPicked) && !control->HasPicks()) {
                platform::Inform(wxString::FromUTF8("请先在底图上选中设备！"), this);
                return;
            }
            if (!PassesCheck(this, *control, command.check)) {
                // Given whether or not the row has kFocus, so the user can go on to select on the
                // canvas what the message asked for.
                control->SetFocus();
                return;
            }
            using Entities = std::pair<const CAD_META*, std::size_t>;
            // Taken once, before the operation, and read again through the lambda afterwards, so
            // an operation must leave this DissectCadFile alive. When it is null both readings are
            // empty and equal, and the undo histories stay.
            const DissectCadFile* plan = control->Dissect();
            const auto entitiesOf = [plan] {
                return plan ? Entities{plan->m_arrEntities.data(), plan->m_arrEntities.size()} : Entities{};
            };
            // Holds the array's address and count, not its contents. Going from 10 entities to 14,
            // or keeping 10 at a new address, makes the later comparison unequal and clears the
            // undo histories of a kEntities command.
            const Entities entitiesBefore = entitiesOf();
            (control->*command.operation)();
            // Runs only once the operation has returned. A non-null dropped came from the view, so
            // the view needs no test of its own here.
            if (dropped)
                view->JoinDroppedMeasurement(dropped);
            // The exploded references are hidden in their parts now: a step
            // that picked one would pick what the drawing no longer shows.
            if ((command.steps & kEntities) && entitiesOf() != entitiesBefore && view)
                view->ClearUndoHistories();
            if (command.steps & kRepaint)
                control->Refresh(true);
            if (command.steps & kFocus)
                control->SetFocus();
        }, command.id);
    }
}

// Binds the tools that need more than a table row can hold: an argument, a question, a dialog or
// some preparation. Their guards are therefore written out in each handler; the three that extend
// or wire refuse in review, while the search for duplicates does not ask.
void CChildFrame::BindToolCommands()
{
    // 通风管道延伸: the reach of the extension is fixed.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (RefusedInReview())
            return;
        if (COrdaline* control = GetCadControl()) {
            control->TF_Yanchang(2500.0f);
            control->SetFocus();
        }
    }, cmd::ID_EXTEND_DUCT);
    // 通风管道快速布线 starts from a clear selection.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (RefusedInReview())
            return;
        COrdaline* control = GetCadControl();
        if (!control)
            return;
        // While copies are being placed the selection is kept and the tool does not start; only
        // the focus moves. Otherwise the selection is cleared and a repaint requested before the
        // tool opens, so it cannot begin with elements selected earlier.
        if (control->PasteState() != 1) {
            control->QuXiaoXuanZe();
            control->Refresh(true);
            control->Tongfeng_BuxianDlg();
        }
        control->SetFocus();
    }, cmd::ID_VENT_WIRING);
    // 桥架快速布线 asks first.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (RefusedInReview())
            return;
        COrdaline* control = GetCadControl();
        // The control is tested first, so the question is never put when there is nothing to act
        // on. Answering no leaves the focus and the drawing alone.
        if (!control || !platform::AskYesNo(wxString::FromUTF8("是否执行桥架快速布线功能？"), this))
            return;
        // Given before the operation, unlike in the handlers above, so nothing here takes the
        // focus back from a window the operation may leave open.
        control->SetFocus();
        control->ShengchengCLWithQjQjlg();
    }, cmd::ID_TRAY_WIRING);
    // 查找重复测量图元: select or recolour the duplicates.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        COrdaline* control = GetCadControl();
        if (!control)
            return;
        CDialogFindChongfu dialog(this);
        if (dialog.ShowModal() != wxID_OK)
            return;
        // The colour belongs to this handler and is freed when it ends. FindChongfu gets a bare
        // pointer, so it may use the colour during the call but must not keep it.
        auto colour = std::make_unique<CAD_COLOR>(CAD_COLOR{dialog.GetRed(), dialog.GetGreen(), dialog.GetBlue()});
        control->FindChongfu(dialog.m_iMode, colour.get());
    }, cmd::ID_FIND_DUPLICATES);
}

// Binds the mouse modes, the base opacity and the switch between own colours and grey. The first
// two come from tables; the colour switch has a handler of its own because it also changes state
// and a button on the main frame.
void CChildFrame::BindModeCommands()
{
    for (const ModeCommand& command : kModeCommands) {
        Bind(wxEVT_MENU, [this, command](wxCommandEvent&) {
            COrdaline* control = GetCadControl();
            if (!control)
                return;
            // Comes before the guards, so a refused mode command still brings the user back to the
            // canvas.
            control->SetFocus();
            // Each guard looks at one state only: ID_COUNT_MARK is held back by the fire wiring
            // window but not by a paste, and a row with ModeGuard::None passes both tests.
            if (command.guard == ModeGuard::Paste && control->PasteState() == 1)
                return;
            if (command.guard == ModeGuard::FireWiring && control->FireWiringOpen() == 1)
                return;
            // ID_SEGMENTED_LINE arrives as SetMouseMode(4, 1, -1) and ID_DRAW_ARC as
            // SetMouseMode(12, -1, 12).
            control->SetMouseMode(command.mode, command.segmented, command.subMode);
        }, command.id);
    }
    // The commands name transparency while the control takes opacity, its complement:
    // ID_TRANSPARENCY_30 sets 0.7f and ID_TRANSPARENCY_100 sets 0.0f.
    for (const auto& [id, opacity] : kOpacityCommands) {
        Bind(wxEVT_MENU, [this, opacity = opacity](wxCommandEvent&) {
            if (COrdaline* control = GetCadControl()) {
                control->SetBaseOpacity(opacity);
                control->Refresh(true);
            }
        }, id);
    }
    // 底图颜色显示设置: own colours and grey take turns; the first use after
    // the window became active always gives the own colours.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        COrdaline* control = GetCadControl();
        AppFrame* mainFrame = GetAppFrame();
        if (!control || !mainFrame)
            return;
        auto& bar = mainFrame->GetMainToolBar();
        // The flag holds what the next use does. At 1 this use gives grey: image 83, m_iGrey 1,
        // flag back to 0. At 0 it gives own colours: image 37, m_iGrey 0, flag 1. The flag is the
        // main frame's and shared by the drawing windows, while m_iGrey belongs to one drawing.
        const bool grey = mainFrame->m_iBaseColourFlag == 1;
        bar.SetButtonImage(bar.CommandToIndex(cmd::ID_BASE_COLOUR), grey ? 83 : 37);
        mainFrame->m_iBaseColourFlag = grey ? 0 : 1;
        if (DissectCadFile* dissect = control->Dissect())
            dissect->m_iGrey = grey ? 1 : 0;
        // Must follow the change of m_iGrey, so that what is rebuilt already sees the new colour
        // state.
        control->ReSetBitmap();
        control->SetFocus();
    }, cmd::ID_BASE_COLOUR);
}

void CChildFrame::BindBaseDrawingCommands()
{
    // 底图 复制 and 粘贴 reach the view as the control's events, so the
    // menu and the control take one way.
    for (const auto& [id, code] : {std::pair{cmd::ID_COPY_BASE, 322}, std::pair{cmd::ID_PASTE_BASE, 323}}) {
        // Code 323 only arms the paste; the copies enter the drawing with event 321, after a point
        // has been picked.
        Bind(wxEVT_MENU, [this, code = code](wxCommandEvent&) {
            if (COrdaline* control = GetCadControl())
                control->Send(code);
        }, id);
    }
    // 生成配电箱数量: rows with count marks from the picked texts.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        // Refused in review because the command generates rows.
        if (RefusedInReview())
            return;
        if (auto* view = dynamic_cast<CVeltranoView*>(GetView()))
            GenerateDistributionBoxRows(*view);
    }, cmd::ID_DISTRIBUTION_BOXES);
}

namespace {

// The selection commands: which current elements each one selects.
struct SelectCurrentCommand {
    int id;
    // A plain function pointer, so the lambdas in the table below must not capture anything.
    bool (*accepts)(const CCeliangLine& element);
};

constexpr SelectCurrentCommand kSelectCurrentCommands[] = {
    {cmd::ID_SELECT_CURRENT_ELEMENTS, [](const CCeliangLine&) { return true; }},  // 选中当前测量图元
    {cmd::ID_SELECT_CURRENT_LINES,
     [](const CCeliangLine& e) {
         // Arcs count as lines, as they do in PassesCheck.
         return e.iFlag == element_kind::kLine || e.iFlag == element_kind::kArc;
     }},  // 选中当前测量线
    {cmd::ID_SELECT_CURRENT_RISERS,
     [](const CCeliangLine& e) { return e.iFlag == element_kind::kRiser; }},  // the current risers
};

}  // namespace

// Returns null when m_dlgCeng holds nothing or a window of another type.
CDialogCeng* CChildFrame::LayerDialog() const
{
    return dynamic_cast<CDialogCeng*>(m_dlgCeng.get());
}

// Makes the dialog on first need with this frame as its parent and keeps it in m_dlgCeng; later
// calls return the same one, so its state lasts between uses.
CDialogCeng& CChildFrame::MakeLayerDialog()
{
    CDialogCeng* dialog = LayerDialog();
    if (!dialog) {
        dialog = new CDialogCeng(this);
        m_dlgCeng = dialog;
    }
    return *dialog;
}

// Each handler only gathers the state before and the elements to select. The change itself is made
// by the undo step given to MakeStep, so doing it and taking it back rest on the same payload.
void CChildFrame::BindSelectCurrentCommands()
{
    for (const SelectCurrentCommand& command : kSelectCurrentCommands) {
        Bind(wxEVT_MENU, [this, command](wxCommandEvent&) {
            COrdaline* control = GetCadControl();
            CVeltranoView* view = DrawingView();
            if (!control || !view)
                return;
            auto payload = std::make_unique<UndoCurrentPayload>();
            {
                // Covers the gathering only and is released at the end of the block, before
                // MakeStep carries out the change.
                const auto lock = control->LockData();
                payload->selectedBefore = control->SelectedElements();
                payload->pickedBefore = UndoEntitiesOf(control->PickedEntities());
                for (CCeliangLine* element : control->CurrentElements())
                    if (command.accepts(*element))
                        payload->selected.push_back(element);
            }
            // Nothing was selected before or after: nothing changes, nothing to undo.
            const bool changes = !(payload->selected.empty() && payload->selectedBefore.empty() &&
                                   payload->picked.empty() && payload->pickedBefore.empty());
            // With nothing selected or picked and one riser as the current measurement,
            // ID_SELECT_CURRENT_LINES leaves all four lists empty and makes no step. A single pick
            // beforehand fills pickedBefore, so a step is made although no element becomes
            // selected.
            if (changes) {
                // The step's redo drops what was selected and picked and
                // selects the current measurement's elements the command takes.
                std::unique_ptr<CBu> step = view->NewUndoStep();
                step->m_iKind = undo_kind::kCurrent;
                // The payload is moved away here, so nothing below may read it; changes was worked
                // out beforehand for that reason.
                step->m_payload = std::move(payload);
                if (!view->MakeStep(std::move(step), wxString::FromUTF8("选择没有改变。")))
                    return;
            }
            // Reached also when there was nothing to change, but not when MakeStep refused the
            // step.
            control->Send(150);
            control->Refresh(true);
            control->SetFocus();
        }, command.id);
    }
}

// Binds the commands that work on the selection. They share the control's selected elements and
// their iRowNum, where -1 stands for an element not yet added to a row.
void CChildFrame::BindSelectionCommands()
{
    BindSelectCurrentCommands();

    // 测量图元加锁: the button's state is the main frame's, for every
    // drawing window; the lock itself is this window's control's.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        COrdaline* control = GetCadControl();
        AppFrame* mainFrame = GetAppFrame();
        if (!control || !mainFrame)
            return;
        control->SetFocus();
        auto& bar = mainFrame->GetMainToolBar();
        const int position = bar.CommandToIndex(cmd::ID_LOCK);
        // Unlocking touches no selection, so this branch sends no selection event, asks for no
        // repaint and returns early.
        if (mainFrame->m_iLockFlag) {
            control->SetLockAdded(0);
            bar.SetButtonImage(position, cmd::IMAGE_LOCK_OPEN);
            mainFrame->m_iLockFlag = 0;
            return;
        }
        // Declared outside the locked block because the event that depends on it is sent after the
        // data lock has been released.
        bool stillSelected = false;
        {
            const auto lock = control->LockData();
            control->SetLockAdded(1);
            std::vector<CCeliangLine*> added;
            // The added elements go into a list of their own first, since SelectElements changes
            // the very selection this loop walks.
            for (CCeliangLine* element : control->SelectedElements())
                if (element->iRowNum != -1)
                    added.push_back(element);
            // Everything in the list is selected at this point, so toggling deselects it. With
            // selected elements of rows 3, -1 and 8, those of 3 and 8 are dropped, the one with -1
            // stays, and stillSelected becomes true.
            control->SelectElements(added, COrdaline::SelectHow::Toggle);
            stillSelected = control->HasSelection();
        }
        // In that example 150 is sent; had all three been added, the selection would be empty and
        // 151 would go out.
        control->Send(stillSelected ? 150 : 151);
        control->Refresh(false);
        bar.SetButtonImage(position, cmd::IMAGE_LOCK_CLOSED);
        mainFrame->m_iLockFlag = 1;
    }, cmd::ID_LOCK);

    // 显示选中测量图元工程量: the rows of the selected added elements.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        COrdaline* control = GetCadControl();
        auto* view = dynamic_cast<CVeltranoView*>(GetView());
        if (!control || !view || !view->m_pProject)
            return;
        const std::vector<CCeliangLine*> selected = control->SelectedElements();
        // One added element is enough: iRowNum values -1 and 4 open the dialog, while -1 and -1,
        // or an empty selection, bring the message.
        const bool anyAdded =
            std::any_of(selected.begin(), selected.end(), [](const CCeliangLine* e) { return e->iRowNum != -1; });
        if (!anyAdded) {
            platform::Inform(wxString::FromUTF8("请选中要查看的已添加测量图元！"), this);
            return;
        }
        auto* dialog = dynamic_cast<CDialogShowSelectRows*>(m_dlgShowSelectRows.get());
        // Made once and then reused, so it keeps the view it was given at creation.
        if (!dialog) {
            dialog = new CDialogShowSelectRows(this, view);
            m_dlgShowSelectRows = dialog;
        }
        // Read on every use and before showing, so a reused dialog does not come up with the rows
        // of an earlier selection.
        dialog->ReadSelectedRows();
        dialog->Show();
        dialog->RefreshView();
    }, cmd::ID_SHOW_ELEMENT_QUANTITIES);

    // 图层选择管理器.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        COrdaline* control = GetCadControl();
        // The control is not used further; its absence just means there is no canvas for the layer
        // dialog to serve.
        if (!control)
            return;
        if (CVeltranoView* view = DrawingView())
            view->ShowLayerDialog();
    }, cmd::ID_LAYER_MANAGER);

    // Listed by hand, unlike the tables walked in BindCadCommands: a new row in
    // kSelectCurrentCommands must be added here too, or it is bound without being marked built.
    AppFrame::MarkCommandsBuilt({cmd::ID_SELECT_CURRENT_ELEMENTS, cmd::ID_SELECT_CURRENT_RISERS,
                                 cmd::ID_SELECT_CURRENT_LINES, cmd::ID_LOCK, cmd::ID_SHOW_ELEMENT_QUANTITIES,
                                 cmd::ID_LAYER_MANAGER});
}
