/*
 * Holds the process-wide state behind the main frame's static and free functions: a set of command
 * ids that starts with a fixed list and only grows, and a pointer to the current frame that starts
 * out null.
 */
#include "ui/AppFrame.h"

#include "ui/CommandIds.h"

#include <set>

namespace {

AppFrame* g_appFrame = nullptr;

std::set<int>& BuiltCommands()
{
    // Built on first use, so even a call during static initialisation finds the starting ids.
    static std::set<int> built = [] {
        std::set<int> ids{cmd::ID_CUSTOMIZE,          cmd::ID_WINDOW_MANAGER,
                          cmd::ID_APP_ABOUT,          cmd::ID_APP_EXIT,
                          cmd::ID_VIEW_TOOLBAR,       cmd::ID_VIEW_STATUS_BAR,
                          cmd::ID_VIEW_COLOR_TOOLBAR, cmd::ID_OPEN_TUTORIAL,
                          cmd::ID_OPEN_TUTORIAL_MANAGER, cmd::ID_CALCULATOR,
                          cmd::ID_ONLINE_SUPPORT,     cmd::ID_PATH_SETTINGS,
                          cmd::ID_MY_DOCUMENTS,       cmd::ID_CONTACT,
                          cmd::ID_CLOSE_CHILD,        cmd::ID_CLOSE_DRAWING,
                          cmd::ID_VERSION_UPGRADE,    cmd::ID_NEW_PROJECT};
        for (int look = cmd::kFirstLook; look <= cmd::kLastLook; ++look)
            ids.insert(look);
        return ids;
    }();
    return built;
}

}  // namespace

void AppFrame::MarkCommandsBuilt(std::initializer_list<int> ids)
{
    BuiltCommands().insert(ids.begin(), ids.end());
}

bool AppFrame::IsCommandBuilt(int id)
{
    return BuiltCommands().count(id) != 0;
}

AppFrame* GetAppFrame()
{
    return g_appFrame;
}

// The frame is not owned here; pass null before destroying it, or GetAppFrame() returns a dangling
// pointer.
void SetAppFrame(AppFrame* frame)
{
    g_appFrame = frame;
}
