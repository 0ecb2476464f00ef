/*
 * Runs the file and folder dialogs and keeps the folder they start in. AskForFiles takes its start
 * from FileDialogStartFolder and, once files are chosen, passes their folder to
 * RememberFileDialogFolder, so one answer steers the next dialog. The folder is kept in the
 * wxConfig profile and checked again when read, since it may have gone in the meantime. An
 * installed answer function replaces both dialogs.
 */
#include "ui/FileDialogs.h"

#include "ui/PathDialog.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"

#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/utils.h>

#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace frame {

namespace {

constexpr const char* kLastFolderKey = "FileDialogs/LastFolder";

FileDialogAnswer& Answer()
{
    static FileDialogAnswer answer;
    return answer;
}

}  // namespace

void RememberFileDialogFolder(const fs::path& folder)
{
    // A refused folder leaves the one remembered before in place.
    if (folder.empty() || !folder.is_absolute() || platform::IsInProgramFolder(folder))
        return;
    // Get may return null when there is no config object; the folder is then simply not kept.
    // Flush writes it out at once instead of at exit.
    if (wxConfigBase* profile = wxConfigBase::Get()) {
        profile->Write(kLastFolderKey, platform::PathToWx(folder));
        profile->Flush();
    }
}

fs::path FileDialogStartFolder(const fs::path& fallback)
{
    // is_directory with an error_code gives false instead of throwing, so a drive that is gone
    // only moves the choice on to the next candidate.
    const auto usable = [](const fs::path& folder) {
        std::error_code ec;
        return folder.is_absolute() && fs::is_directory(folder, ec) && !platform::IsInProgramFolder(folder);
    };
    if (wxConfigBase* profile = wxConfigBase::Get()) {
        wxString remembered;
        if (profile->Read(kLastFolderKey, &remembered) && !remembered.empty() &&
            usable(platform::WxToPath(remembered)))
            return platform::WxToPath(remembered);
    }
    if (usable(fallback))
        return fallback;
    return platform::WxToPath(wxGetHomeDir());
}

std::vector<fs::path> AskForFiles(wxWindow* parent, const FileRequest& request)
{
    std::vector<fs::path> files;
    if (Answer()) {
        files = Answer()(request);
    } else {
        // wxFD_MULTIPLE belongs to open dialogs only, so a request that sets both save and
        // multiple gets a plain save dialog.
        long style = request.save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST;
        if (request.multiple && !request.save)
            style |= wxFD_MULTIPLE;
        wxFileDialog dialog(parent, platform::ToWx(request.title),
                            platform::PathToWx(FileDialogStartFolder(request.folder)), request.defaultName,
                            request.filter, style);
        // Cancelling returns before the folder is noted, so the start stays as it was.
        if (dialog.ShowModal() != wxID_OK)
            return files;
        wxArrayString paths;
        dialog.GetPaths(paths);
        for (const wxString& path : paths)
            files.push_back(platform::WxToPath(path));
    }
    if (!files.empty())
        RememberFileDialogFolder(files.front().parent_path());
    return files;
}

// Unlike AskForFiles, this does not remember the folder picked; a caller that wants it as the next
// start calls RememberFileDialogFolder.
fs::path AskForFolder(wxWindow* parent, const char* title, const wxString& start)
{
    fs::path folder;
    if (Answer()) {
        FileRequest request;
        request.title = title;
        const std::vector<fs::path> answered = Answer()(request);
        if (!answered.empty())
            folder = answered.front();
    } else {
        CPathDialog picker(platform::ToWx(title), wxString(),
                           start.empty() ? platform::PathToWx(FileDialogStartFolder()) : start, parent);
        if (picker.DoModal() == wxID_OK)
            folder = platform::WxToPath(picker.GetPathName());
    }
    return folder;
}

FileDialogAnswer SetFileDialogAnswer(FileDialogAnswer answer)
{
    return std::exchange(Answer(), std::move(answer));
}

}  // namespace frame
