// The floor of showing the project register as a tree (the start-up's and
// the manager window's): the least any program must do to show it.
#pragma once

#include "bench/BenchTiming.h"
#include "Ordaline/ProjectDatabase.h"
#include "platform/Sqlite.h"

#include <wx/frame.h>
#include <wx/string.h>
#include <wx/treectrl.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace benchdata {

// The tree nodes of one registered project by its folder: its name, then
// its drawings' names.
using ProjectNodes = std::function<std::vector<std::string>(const std::string& folder)>;

// A registered project's name from its database's project record, as a
// program that has not loaded it must read it.
inline std::vector<std::string> ProjectRecordNodes(const std::string& folder)
{
    namespace fs = std::filesystem;
    platform::Database db = platform::Database::Open(
        fs::path(folder) / fs::path(std::string(ordaline::kProjectDatabaseName)), platform::OpenMode::ReadOnly);
    auto record = db.Prepare("SELECT strName, strProjectType FROM Project");
    if (!record.Step())
        throw std::runtime_error("a registered project without its record");
    return {record.GetText(0)};
}

// The settings database opened and its register read; every registered
// project's nodes (`nodesOf`) and the directories put into a plain
// wxTreeCtrl in a frame of its own, its root opened and painted as the
// program's tree is shown. Seconds;
// `nodes` is how many the tree holds.
inline double RegisterTreeFloor(const std::filesystem::path& settings, const ProjectNodes& nodesOf,
                                std::size_t& nodes)
{
    const auto start = std::chrono::steady_clock::now();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "floor", wxPoint(0, 0), wxSize(400, 800));
    auto* tree = new wxTreeCtrl(frame, wxID_ANY);
    frame->Show();
    const wxTreeItemId root = tree->AddRoot("工程");
    tree->Freeze();
    std::map<std::string, wxTreeItemId> directories;
    const auto project = [&](const wxTreeItemId& parent, const std::string& folder) {
        const std::vector<std::string> names = nodesOf(folder);
        const wxTreeItemId item = tree->AppendItem(parent, wxString::FromUTF8(names.at(0)));
        for (std::size_t i = 1; i < names.size(); ++i)
            tree->AppendItem(item, wxString::FromUTF8(names[i]));
    };
    {
        platform::Database db = platform::Database::Open(settings, platform::OpenMode::ReadOnly);
        for (auto q = db.Prepare("SELECT strFlag, strName, strPath FROM Set_Mulu"); q.Step();) {
            if (q.GetText(0) == "1")
                directories[q.GetText(1)] = tree->AppendItem(root, wxString::FromUTF8(q.GetText(1)));
            else
                project(root, q.GetText(2));
        }
        for (auto q = db.Prepare("SELECT strName, strPath FROM Set_Mulu_Gongcheng"); q.Step();) {
            const auto directory = directories.find(q.GetText(0));
            project(directory == directories.end() ? root : directory->second, q.GetText(1));
        }
    }
    // Shown as the program shows it: the root open on the directories and
    // the projects outside them.
    tree->Expand(root);
    tree->Thaw();
    tree->Update();
    const double seconds = benchtiming::Seconds(start);
    nodes = tree->GetCount();
    frame->Destroy();
    return seconds;
}

}  // namespace benchdata
