/*
 * Asks for files and folders on behalf of commands, each request going first to a replaceable
 * function and otherwise to the program's dialogs. One shared set of these functions serves the
 * whole process, and an empty member falls through to the real dialog. Saving does more than the
 * others: it completes the name and may ask about replacing a file.
 */
#include "ui/FileChoosers.h"

#include "platform/Message.h"
#include "platform/WxText.h"
#include "ui/FileDialogs.h"

#include <wx/utils.h>

#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

ProjectCommandChoosers& Choosers()
{
    // Built on first use, with empty members, so the real dialogs serve until
    // SetProjectCommandChoosers puts something here.
    static ProjectCommandChoosers choosers;
    return choosers;
}

}  // namespace

bool ShowFolder(const fs::path& folder)
{
    // A replaced openFolder reports nothing back, so the call counts as shown.
    if (Choosers().openFolder) {
        Choosers().openFolder(folder);
        return true;
    }
    return wxLaunchDefaultApplication(platform::PathToWx(folder));
}

ProjectCommandChoosers SetProjectCommandChoosers(ProjectCommandChoosers choosers)
{
    ProjectCommandChoosers previous = std::move(Choosers());
    Choosers() = std::move(choosers);
    return previous;
}

fs::path ChooseFileToSave(wxWindow* parent, const char* title, const wxString& defaultName, const wxString& filter,
                          const std::string& extension, bool anyOtherEnding, const fs::path& folder)
{
    fs::path chosen;
    if (Choosers().saveFile) {
        chosen = Choosers().saveFile(parent, defaultName, filter);
    } else {
        frame::FileRequest request;
        request.title = title;
        request.filter = filter;
        request.defaultName = defaultName;
        request.folder = folder;
        request.save = true;
        if (const std::vector<fs::path> files = frame::AskForFiles(parent, request); !files.empty())
            chosen = files.front();
    }
    // With extension ".mb", "plan" goes on to become "plan.mb", while "plan.MB" returns as it is
    // because case is ignored. "plan.v2" also returns unchanged, unless anyOtherEnding is set;
    // then it becomes "plan.v2.mb".
    if (chosen.empty() || (chosen.has_extension() && !anyOtherEnding) ||
        platform::ToWx(chosen.extension().string()).IsSameAs(platform::ToWx(extension), false))
        return chosen;
    chosen += extension;
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be checked counts as absent, and no
    // question is asked.
    if (fs::exists(chosen, ec) &&
        !platform::AskYesNo(platform::ToWx("“") + platform::PathToWx(chosen) + platform::ToWx("”已存在，是否替换？"), parent))
        return {};
    return chosen;
}

void InformExportedTo(wxWindow* parent, const fs::path& file)
{
    platform::Inform(platform::ToWx("已导出到：") + platform::PathToWx(file), parent);
}

fs::path ChooseFileToOpen(wxWindow* parent, const char* title, const wxString& filter)
{
    if (Choosers().openFile)
        return Choosers().openFile(parent, filter);
    frame::FileRequest request;
    request.title = title;
    request.filter = filter;
    const std::vector<fs::path> files = frame::AskForFiles(parent, request);
    return files.empty() ? fs::path() : files.front();
}

fs::path ChooseFolderToOpen(wxWindow* parent, const char* title)
{
    if (Choosers().chooseFolder)
        return Choosers().chooseFolder(parent, platform::ToWx(title));
    return frame::AskForFolder(parent, title);
}
