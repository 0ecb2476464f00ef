// How commands ask for files and folders and show a folder: through
// choosers tests replace, else the program's file dialogs and the system.
#pragma once

#include <wx/string.h>

#include <filesystem>
#include <functional>
#include <string>

class wxWindow;

// How the commands ask for files and folders and how they show a folder in
// the system's file browser. An empty member uses the real dialog or the
// system; tests replace them. Filters are in the file dialog's form
// ("模板文件 (*.mb)|*.mb"); an empty path means the user cancelled.
struct ProjectCommandChoosers {
    std::function<std::filesystem::path(wxWindow* parent, const wxString& filter)> openFile;
    std::function<std::filesystem::path(wxWindow* parent, const wxString& defaultName, const wxString& filter)>
        saveFile;
    std::function<std::filesystem::path(wxWindow* parent, const wxString& title)> chooseFolder;
    std::function<void(const std::filesystem::path& folder)> openFolder;
};

// Replaces the choosers; returns the previous ones.
ProjectCommandChoosers SetProjectCommandChoosers(ProjectCommandChoosers choosers);

// Asks for an existing file (filter as above) or a folder through the
// choosers, else through the program's file dialogs titled `title` (UTF-8,
// Chinese, naming what is picked); an empty path means the user cancelled.
std::filesystem::path ChooseFileToOpen(wxWindow* parent, const char* title, const wxString& filter);
std::filesystem::path ChooseFolderToOpen(wxWindow* parent, const char* title);

// Asks for a file to write through the choosers' saveFile (the file dialog,
// which asks before replacing a file, when it is empty). A name chosen
// without an extension gets `extension` (".mb"); the dialog did not ask
// about that name, so when such a file exists the user is asked here. An
// empty path means the user cancelled or kept the file. `anyOtherEnding`:
// also a name with another extension gets `extension` added. `folder`: where
// the dialog starts when the user has no last folder (the project's).
std::filesystem::path ChooseFileToSave(wxWindow* parent, const char* title, const wxString& defaultName,
                                       const wxString& filter, const std::string& extension,
                                       bool anyOtherEnding = false, const std::filesystem::path& folder = {});

// A command that wrote a file a user chose says so once it is done:
// "已导出到：<file>". Shown only after the whole file was written.
void InformExportedTo(wxWindow* parent, const std::filesystem::path& file);

// Shows folder in the system's file browser (the choosers' openFolder when
// set); false when the system could not.
bool ShowFolder(const std::filesystem::path& folder);
