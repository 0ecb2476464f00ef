// The drawing window's commands that act on the CAD control's canvas: the
// mouse modes, the views of the base drawing and its colour, and the
// takeoff tools.
#include "drawing/ChildFrame.h"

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

#include <mutex>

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

struct ControlCommand {
    int id;
    unsigned steps;
    void (COrdaline::*operation)();
    Check check = Check::None;
};

constexpr ControlCommand kControlCommands[] = {
    {32957, kWindow | kFocus, &COrdaline::FullShow},
    {37241, kWindow | kFocus, &COrdaline::DiTu_YinchangSelect},
    {37243, kWindow | kFocus, &COrdaline::DiTu_YinchangTuceng},
    {37244, kWindow | kFocus, &COrdaline::DiTu_YinchangXiangtong},
    {37246, kWindow | kFocus, &COrdaline::HuifuDituZhuangtai},
    {37245, kWindow | kFocus, &COrdaline::SaveNowDituZhuangtai},
    {37239, kWindow | kFocus, &COrdaline::DiTu_ShowAll},
    {37240, kWindow | kFocus, &COrdaline::DiTu_ShowSelet},
    {37242, kWindow | kFocus, &COrdaline::DiTu_ShowTuceng},
    {37524, kWindow, &COrdaline::ZhengtiFangda},
    {37348, kWindow | kEntities, &COrdaline::ZhakaiZuheTuyuan},
    {37255, kRepaint | kFocus, &COrdaline::HideCeliangTuyuan},
    {37254, kRepaint | kFocus, &COrdaline::ShowCeliangTuyuan},
    {37256, kRepaint | kFocus, &COrdaline::ShowXiangtongLiguan},
    // The takeoff tools.
    {32937, 0, &COrdaline::FindBegin},
    {32932, 0, &COrdaline::DianqiBuxian},
    {32933, 0, &COrdaline::XiaofangBuxian},
    {32936, kReview | kDrop, &COrdaline::ReadGuanjianBegin},
    {32935, kPaste | kFocus | kPicked, &COrdaline::BuzhiLiguan},
    {32934, kWindow, &COrdaline::AllShushuliang},
    {37308, kReview | kWindow, &COrdaline::AllShushuliang},
    {32931, kFocus, &COrdaline::ShuxingShowBegin},
    {37280, kReview | kWindow | kFocus, &COrdaline::Biangeng},
    {37312, kReview | kPaste, &COrdaline::DaduanXuanzhong},
    {37367, kWindow, &COrdaline::CeliangTuyuanFanzhuan_X},
    {37368, kWindow, &COrdaline::CeliangTuyuanFanzhuan_Y},
    {37247, kPaste | kFocus, &COrdaline::ShushuliangWithCeliangLin, Check::DevicesAndAddedLines},
    {37351, kWindow, &COrdaline::ShushuliangWidthText},
    {37360, kWindow | kDrop, &COrdaline::ShushuliangWithCeliangAdded},
    {37470, kWindow, &COrdaline::ReadTaoguan},
    {37491, 0, &COrdaline::ReadJiexianhe},
    {37468, kWindow, &COrdaline::SelectCeliangSehbei},
    {37248, kPaste | kFocus, &COrdaline::BuzhiLiguanWithCeliangLinOne, Check::DeviceAndCurrentLine},
    {37466, kReview | kPaste | kFocus, &COrdaline::BuzhiliguanWithQiaojiaLiguan},
    {37343, kReview | kWindow | kDrop | kFocus | kPaste, &COrdaline::DianqiBuxianPeidianxiang},
    {37344, kWindow | kFocus | kPaste, &COrdaline::DianqiBuxianXiaofangdian},
    {37414, kReview | kWindow | kRepaint, &COrdaline::AllTuzhiBuxian},
};

// Whether the tool's selection and picks are what it needs; when not, says so.
bool PassesCheck(wxWindow* parent, const COrdaline& control, Check check)
{
    const auto firstPickIsBlock = [&] {
        return !control.m_listPicked.empty() && control.m_listPicked.front()->iKind == CAD_KIND_INSERT;
    };
    const auto isLine = [](const CCeliangLine* e) { return e->iFlag == 0 || e->iFlag == 1; };
    switch (check) {
    case Check::None:
        return true;
    case Check::DevicesAndAddedLines:
        if (firstPickIsBlock() &&
            std::any_of(control.m_listSelected.begin(), control.m_listSelected.end(),
                        [&](const CCeliangLine* e) { return e->iRowNum != -1 && isLine(e); }))
            return true;
        platform::Inform(wxString::FromUTF8("请选中已添加测量线和底图上的设备！"), parent);
        return false;
    case Check::DeviceAndCurrentLine:
        if (firstPickIsBlock() && control.m_pCurrentMap &&
            std::any_of(control.m_pCurrentMap->begin(), control.m_pCurrentMap->end(),
                        [&](const auto& entry) { return isLine(entry.second); }))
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

struct ModeCommand {
    int id;
    int mode;
    ModeGuard guard;
    int segmented;
    int subMode;
};

constexpr ModeCommand kModeCommands[] = {
    {32924, 0, ModeGuard::None, -1, 0},          // 鼠标选择测量状态
    {32925, 4, ModeGuard::Paste, 0, -1},         // 测量尺状态
    {37249, 4, ModeGuard::Paste, 0, -1},         // 连续画线
    {37250, 4, ModeGuard::Paste, 1, -1},         // 分段画线
    {32927, 6, ModeGuard::Paste, -1, -1},        // 布置立管
    {32928, 7, ModeGuard::FireWiring, -1, -1},   // 计数标记
    {32922, 8, ModeGuard::Paste, -1, -1},        // 底图选择状态
    {37337, 9, ModeGuard::Paste, -1, -1},        // 添加描述图元
    {32926, 12, ModeGuard::Paste, -1, 12},       // 画圆弧
    {32929, 18, ModeGuard::Paste, -1, -1},       // 桥架线槽
    {37269, 20, ModeGuard::None, -1, -1},        // 移动测量图元位置
    {37340, 28, ModeGuard::Paste, -1, -1},       // 桥架立管
    {37357, 30, ModeGuard::Paste, -1, -1},       // 测量面积
    {37416, 31, ModeGuard::Paste, -1, -1},       // 区域选择
};

// Base opacity of the transparency commands.
constexpr std::pair<int, float> kOpacityCommands[] = {
    {37382, 1.0f}, {37383, 0.9f}, {37384, 0.8f}, {37385, 0.7f}, {37386, 0.6f}, {37387, 0.5f},
    {37388, 0.4f}, {37389, 0.3f}, {37390, 0.2f}, {37393, 0.1f}, {37392, 0.0f},
};

}  // namespace

bool CChildFrame::RefusedInReview()
{
    auto* view = dynamic_cast<CVeltranoView*>(GetView());
    const Project* project = view ? view->m_pProject : nullptr;
    if (!project || project->iShenji != 1)
        return false;
    platform::Inform(wxString::FromUTF8("审核状态下不允许使用此功能！"), this);
    return true;
}

COrdaline* CChildFrame::GetCadControl() const
{
    auto* view = dynamic_cast<CVeltranoView*>(GetView());
    if (!view || !view->m_wndCad || !view->m_wndCad->GetHandle())
        return nullptr;
    return view->m_wndCad;
}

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
    for (int id : {32960, 37335, 37306, 32991, 37418, 37535, 37536, 37494}) built.push_back(id);
    for (int id : built) AppFrame::MarkCommandsBuilt({id});
}

void CChildFrame::BindControlCommands()
{
    for (const ControlCommand& command : kControlCommands) {
        Bind(wxEVT_MENU, [this, command](wxCommandEvent&) {
            if ((command.steps & kReview) && RefusedInReview())
                return;
            COrdaline* control = GetCadControl();
            if (!control)
                return;
            if ((command.steps & kPaste) && control->m_iPasteState == 1) {
                if (command.steps & kFocus)
                    control->SetFocus();
                return;
            }
            if (command.steps & kDrop)
                if (auto* view = dynamic_cast<CVeltranoView*>(GetView()))
                    view->DropCurrentMeasurementWithUndo();
            if ((command.steps & kPicked) && control->m_listPicked.empty()) {
                platform::Inform(wxString::FromUTF8("请先在底图上选中设备！"), this);
                return;
            }
            if (!PassesCheck(this, *control, command.check)) {
                control->SetFocus();
                return;
            }
            using Entities = std::pair<const CAD_META*, std::size_t>;
            const DissectCadFile* plan = control->Dissect();
            const auto entitiesOf = [plan] {
                return plan ? Entities{plan->m_arrEntities.data(), plan->m_arrEntities.size()} : Entities{};
            };
            const Entities entitiesBefore = entitiesOf();
            (control->*command.operation)();
            // The exploded references are hidden in their parts now: a step
            // that picked one would pick what the drawing no longer shows.
            if ((command.steps & kEntities) && entitiesOf() != entitiesBefore)
                if (auto* view = dynamic_cast<CVeltranoView*>(GetView()))
                    view->ClearUndoHistories();
            if (command.steps & kRepaint)
                control->Refresh(true);
            if (command.steps & kFocus)
                control->SetFocus();
        }, command.id);
    }
}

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
    }, 37335);
    // 通风管道快速布线 starts from a clear selection.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (RefusedInReview())
            return;
        COrdaline* control = GetCadControl();
        if (!control)
            return;
        if (control->m_iPasteState != 1) {
            control->QuXiaoXuanZe();
            control->Refresh(true);
            control->Tongfeng_BuxianDlg();
        }
        control->SetFocus();
    }, 37306);
    // 桥架快速布线 asks first.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (RefusedInReview())
            return;
        COrdaline* control = GetCadControl();
        if (!control || !platform::AskYesNo(wxString::FromUTF8("是否执行桥架快速布线功能？"), this))
            return;
        control->SetFocus();
        control->ShengchengCLWithQjQjlg();
    }, 32991);
    // 查找重复测量图元: select or recolour the duplicates.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        COrdaline* control = GetCadControl();
        if (!control)
            return;
        CDialogFindChongfu dialog(this);
        if (dialog.ShowModal() != wxID_OK)
            return;
        auto colour = std::make_unique<CAD_COLOR>(CAD_COLOR{dialog.GetRed(), dialog.GetGreen(), dialog.GetBlue()});
        control->FindChongfu(dialog.m_iMode, colour.get());
    }, 37418);
}

void CChildFrame::BindModeCommands()
{
    for (const ModeCommand& command : kModeCommands) {
        Bind(wxEVT_MENU, [this, command](wxCommandEvent&) {
            COrdaline* control = GetCadControl();
            if (!control)
                return;
            control->SetFocus();
            if (command.guard == ModeGuard::Paste && control->m_iPasteState == 1)
                return;
            if (command.guard == ModeGuard::FireWiring && control->m_iFireWiringOpen == 1)
                return;
            control->SetMouseMode(command.mode, command.segmented, command.subMode);
        }, command.id);
    }
    for (const auto& [id, opacity] : kOpacityCommands) {
        Bind(wxEVT_MENU, [this, opacity](wxCommandEvent&) {
            if (COrdaline* control = GetCadControl()) {
                control->m_fBaseOpacity = opacity;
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
        const bool grey = mainFrame->m_iBaseColourFlag == 1;
        bar.SetButtonImage(bar.CommandToIndex(32960), grey ? 83 : 37);
        mainFrame->m_iBaseColourFlag = grey ? 0 : 1;
        if (DissectCadFile* dissect = control->Dissect())
            dissect->m_iGrey = grey ? 1 : 0;
        control->ReSetBitmap();
        control->SetFocus();
    }, 32960);
}

void CChildFrame::BindBaseDrawingCommands()
{
    // 底图 复制 and 粘贴 reach the view as the control's events, so the
    // menu and the control take one way.
    for (const auto& [id, code] : {std::pair{37535, 322}, std::pair{37536, 323}}) {
        Bind(wxEVT_MENU, [this, code](wxCommandEvent&) {
            if (COrdaline* control = GetCadControl())
                control->Send(code);
        }, id);
    }
    // 生成配电箱数量: rows with count marks from the picked texts.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (RefusedInReview())
            return;
        if (auto* view = dynamic_cast<CVeltranoView*>(GetView()))
            GenerateDistributionBoxRows(*view);
    }, 37494);
}

namespace {

// The selection commands: which current elements each one selects.
struct SelectCurrentCommand {
    int id;
    bool (*accepts)(const CCeliangLine& element);
};

constexpr SelectCurrentCommand kSelectCurrentCommands[] = {
    {37251, [](const CCeliangLine&) { return true; }},                                // 选中当前测量图元
    {37253, [](const CCeliangLine& e) { return e.iFlag == 0 || e.iFlag == 1; }},     // 选中当前测量线
    {37252, [](const CCeliangLine& e) { return e.iFlag == 2; }},                      // the current risers
};

}  // namespace

CDialogCeng* CChildFrame::LayerDialog() const
{
    return dynamic_cast<CDialogCeng*>(m_dlgCeng.get());
}

CDialogCeng& CChildFrame::MakeLayerDialog()
{
    CDialogCeng* dialog = LayerDialog();
    if (!dialog) {
        dialog = new CDialogCeng(this);
        m_dlgCeng = dialog;
    }
    return *dialog;
}

void CChildFrame::BindSelectCurrentCommands()
{
    for (const SelectCurrentCommand& command : kSelectCurrentCommands) {
        Bind(wxEVT_MENU, [this, command](wxCommandEvent&) {
            COrdaline* control = GetCadControl();
            if (!control)
                return;
            auto payload = std::make_unique<UndoCurrentPayload>();
            {
                std::lock_guard lock(control->m_csData);
                payload->selectedBefore.assign(control->m_listSelected.begin(), control->m_listSelected.end());
                payload->pickedBefore = UndoEntitiesOf(control->m_listPicked);
                control->QuXiaoXuanZe();
                for (const auto& [number, element] : *control->m_pCurrentMap)
                    if (command.accepts(*element))
                        payload->selected.push_back(element);
                control->SelectElements(payload->selected, COrdaline::SelectHow::Add);
                control->Send(150);
            }
            control->Refresh(true);
            control->SetFocus();
            // Nothing was selected before or after: nothing to undo.
            if (payload->selected.empty() && payload->selectedBefore.empty() && payload->picked.empty() &&
                payload->pickedBefore.empty())
                return;
            // The undo history takes the step over; without it the control frees it.
            control->SendHandOver(512, reinterpret_cast<std::intptr_t>(payload.release()),
                                  DisposePayload<UndoCurrentPayload>);
        }, command.id);
    }
}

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
        if (mainFrame->m_iLockFlag) {
            control->m_iLockAdded = 0;
            bar.SetButtonImage(position, cmd::IMAGE_LOCK_OPEN);
            mainFrame->m_iLockFlag = 0;
            return;
        }
        bool stillSelected = false;
        {
            std::lock_guard lock(control->m_csData);
            control->m_iLockAdded = 1;
            std::vector<CCeliangLine*> added;
            for (CCeliangLine* element : control->m_listSelected)
                if (element->iRowNum != -1)
                    added.push_back(element);
            control->SelectElements(added, COrdaline::SelectHow::Toggle);
            stillSelected = !control->m_listSelected.empty();
        }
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
        bool anyAdded = false;
        {
            std::lock_guard lock(control->m_csData);
            anyAdded = std::any_of(control->m_listSelected.begin(), control->m_listSelected.end(),
                                   [](const CCeliangLine* e) { return e->iRowNum != -1; });
        }
        if (!anyAdded) {
            platform::Inform(wxString::FromUTF8("请选中要查看的已添加测量图元！"), this);
            return;
        }
        auto* dialog = dynamic_cast<CDialogShowSelectRows*>(m_dlgShowSelectRows.get());
        if (!dialog) {
            dialog = new CDialogShowSelectRows(this, view);
            m_dlgShowSelectRows = dialog;
        }
        dialog->ReadSelectedRows();
        dialog->Show();
        dialog->RefreshView();
    }, 37314);

    // 图层选择管理器.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        COrdaline* control = GetCadControl();
        if (!control)
            return;
        if (CVeltranoView* view = DrawingView())
            view->ShowLayerDialog();
    }, 37520);

    AppFrame::MarkCommandsBuilt({37251, 37252, 37253, cmd::ID_LOCK, 37314, 37520});
}
