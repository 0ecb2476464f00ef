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
#include <map>
#include <stdexcept>
#include <string>

namespace benchdata {

// The settings database opened and its register read; every registered
// project's database opened and its project record read (and its drawings'
// names, when `drawings`); the directories, projects (and drawings) put into
// a plain wxTreeCtrl in a frame of its own, painted. Seconds;
// `nodes` is how many the tree holds.
inline double RegisterTreeFloor(const std::filesystem::path& settings, bool drawings, std::size_t& nodes)
{
    namespace fs = std::filesystem;
    const auto start = std::chrono::steady_clock::now();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "floor", wxPoint(0, 0), wxSize(400, 800));
    auto* tree = new wxTreeCtrl(frame, wxID_ANY);
    frame->Show();
    const wxTreeItemId root = tree->AddRoot("工程");
    std::map<std::string, wxTreeItemId> directories;
    const auto project = [&](const wxTreeItemId& parent, const std::string& folder) {
        platform::Database db = platform::Database::Open(
            fs::path(folder) / fs::path(std::string(ordaline::kProjectDatabaseName)), platform::OpenMode::ReadOnly);
        auto record = db.Prepare("SELECT strName, strProjectType FROM Project");
        if (!record.Step())
            throw std::runtime_error("a registered project without its record");
        const wxTreeItemId item = tree->AppendItem(parent, wxString::FromUTF8(record.GetText(0)));
        if (drawings)
            for (auto q = db.Prepare("SELECT strName FROM Drawing ORDER BY iShunxu, iID"); q.Step();)
                tree->AppendItem(item, wxString::FromUTF8(q.GetText(0)));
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
    tree->Update();
    const double seconds = benchtiming::Seconds(start);
    nodes = tree->GetCount();
    frame->Destroy();
    return seconds;
}

}  // namespace benchdata
