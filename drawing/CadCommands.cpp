// The drawing window's commands that act on the CAD control's canvas: the
// mouse modes, the views of the base drawing and its colour.
#include "drawing/ChildFrame.h"

#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "app/VeltranoDoc.h"
#include "app/frame/MainToolBar.h"
#include "drawing/VeltranoView.h"
#include "platform/Message.h"

#include <utility>

namespace {

// Steps shared by the commands, in the order each command names them.
enum Step : unsigned {
    kClear = 1,    // clear the control's frame-command flag
    kWindow = 2,   // act only when the control's window exists
    kFocus = 4,    // give the control the keyboard focus afterwards
    kRepaint = 8,  // repaint the whole control afterwards
};

struct ControlCommand {
    int id;
    unsigned steps;
    void (COrdaline::*operation)();
};

constexpr ControlCommand kControlCommands[] = {
    {32957, kWindow | kFocus, &COrdaline::FullShow},
    {37241, kClear | kWindow | kFocus, &COrdaline::DiTu_YinchangSelect},
    {37243, kClear | kWindow | kFocus, &COrdaline::DiTu_YinchangTuceng},
    {37244, kClear | kWindow | kFocus, &COrdaline::DiTu_YinchangXiangtong},
    {37246, kClear | kWindow | kFocus, &COrdaline::HuifuDituZhuangtai},
    {37245, kClear | kWindow | kFocus, &COrdaline::SaveNowDituZhuangtai},
    {37239, kClear | kWindow | kFocus, &COrdaline::DiTu_ShowAll},
    {37240, kClear | kWindow | kFocus, &COrdaline::DiTu_ShowSelet},
    {37242, kClear | kWindow | kFocus, &COrdaline::DiTu_ShowTuceng},
    {37524, kWindow, &COrdaline::ZhengtiFangda},
    {37348, kWindow, &COrdaline::ZhakaiZuheTuyuan},
    {37255, kClear | kRepaint | kFocus, &COrdaline::HideCeliangTuyuan},
    {37254, kClear | kRepaint | kFocus, &COrdaline::ShowCeliangTuyuan},
};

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
    {32928, 7, ModeGuard::FireWiring, -1, -1},   // 计数标记
    {32922, 8, ModeGuard::Paste, -1, -1},        // 底图选择状态
    {37337, 9, ModeGuard::Paste, -1, -1},        // 添加描述图元
    {32926, 12, ModeGuard::Paste, -1, 12},       // 画圆弧
    {37269, 20, ModeGuard::None, -1, -1},        // 移动测量图元位置
    {37357, 30, ModeGuard::Paste, -1, -1},       // 测量面积
    {37416, 31, ModeGuard::Paste, -1, -1},       // 区域选择
};

// Base opacity of the transparency commands.
constexpr std::pair<int, float> kOpacityCommands[] = {
    {37382, 1.0f}, {37383, 0.9f}, {37384, 0.8f}, {37385, 0.7f}, {37386, 0.6f}, {37387, 0.5f},
    {37388, 0.4f}, {37389, 0.3f}, {37390, 0.2f}, {37393, 0.1f}, {37392, 0.0f},
};

}  // namespace

COrdaline* CChildFrame::GetCadControl() const
{
    auto* view = dynamic_cast<CVeltranoView*>(GetView());
    if (!view || !view->m_wndCad || !view->m_wndCad->GetHandle())
        return nullptr;
    return view->m_wndCad;
}

void CChildFrame::BindCadCommands()
{
    for (const ControlCommand& command : kControlCommands) {
        Bind(wxEVT_MENU, [this, command](wxCommandEvent&) {
            COrdaline* control = GetCadControl();
            if (!control)
                return;
            if (command.steps & kClear)
                control->m_bFrameCommandFlag = 0;
            (control->*command.operation)();
            if (command.steps & kRepaint)
                control->Refresh(true);
            if (command.steps & kFocus)
                control->SetFocus();
        }, command.id);
    }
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
            control->m_bFrameCommandFlag = 0;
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
        CMainFrame* mainFrame = wxGetApp().GetMainFrame();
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

    std::vector<int> built;
    for (const auto& command : kControlCommands) built.push_back(command.id);
    for (const auto& command : kModeCommands) built.push_back(command.id);
    for (const auto& [id, opacity] : kOpacityCommands) built.push_back(id);
    built.push_back(32960);
    for (int id : built) CMainFrame::MarkCommandsBuilt({id});

    // Keys of the drawing window that reach these commands.
    wxAcceleratorEntry keys[] = {{wxACCEL_NORMAL, WXK_F2, 32922}, {wxACCEL_NORMAL, WXK_F3, 32924},
                                 {wxACCEL_NORMAL, WXK_F4, 32925}, {wxACCEL_NORMAL, WXK_F5, 37357},
                                 {wxACCEL_NORMAL, WXK_F6, 32928}, {wxACCEL_ALT, 'X', 37348}};
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));
}
