// The file dialogs of the program: every file the user picks to read or
// names to write goes through AskForFiles, every folder through
// AskForFolder. Each dialog has a Chinese title naming what is picked
// ("选择要添加的图纸", "导出到Excel文件"), and starts in a folder the user can
// write: the last folder a file dialog was confirmed in (remembered in the
// user's profile), else the home folder; never the program folder.
//
//   const auto files = frame::AskForFiles(this, {.title = "选择定额库文件", .filter = "定额库文件 (*.de35)|*.de35"});
//   if (files.empty()) return;   // cancelled
#pragma once

#include <wx/string.h>

#include <filesystem>
#include <functional>
#include <vector>

class wxWindow;

namespace frame {

struct FileRequest {
    const char* title = "";       // UTF-8, Chinese: what is picked
    wxString filter;              // "图纸文件|*.dwg;*.dxf"
    wxString defaultName;         // the name offered when saving
    std::filesystem::path folder; // where to start when no folder is remembered (the project's)
    bool save = false;            // a file to write (the dialog asks before replacing one)
    bool multiple = false;        // several files to read
};

// Shows the file dialog; the files chosen, none when the user cancelled.
// The folder of the chosen files becomes the next dialogs' start.
std::vector<std::filesystem::path> AskForFiles(wxWindow* parent, const FileRequest& request);

// The folder picker titled `title` (UTF-8, Chinese), starting at `start`
// (the file dialogs' start when empty); empty when the user cancelled.
std::filesystem::path AskForFolder(wxWindow* parent, const char* title, const wxString& start = wxString());

// A folder the user wrote into or read from through a dialog of the
// program's own (an export's target folder) becomes the next start; the
// program folder never does.
void RememberFileDialogFolder(const std::filesystem::path& folder);

// Where the next file dialog starts: the folder remembered, when it still is
// a folder outside the program folder, else `fallback` under the same terms,
// else the user's home folder.
std::filesystem::path FileDialogStartFolder(const std::filesystem::path& fallback = {});

// Test seam: answers each request in place of the dialogs (AskForFolder
// passes a request whose filter is empty and whose title is the picker's).
// Returns the previous one; an empty function brings the dialogs back.
using FileDialogAnswer = std::function<std::vector<std::filesystem::path>(const FileRequest&)>;
FileDialogAnswer SetFileDialogAnswer(FileDialogAnswer answer);

}  // namespace frame
