// The settings window from a drawing window: 32939 builds the tree and the
// 22 pages, the window paints once and Esc closes it (saving nothing, as no
// page was chosen).
//
//   bench_settings [runs]   (default 5; medians. Run under Xvfb)
//
//   floor     a bare wxDialog with a tree and 22 hidden panels holding as
//             many plain check boxes as the pages hold controls, shown
//             modally to its first paint and closed
//   settings  the settings window the same way (limit 0.25 s, ratio to the
//             floor aimed under 1.5)
//
// Each run checks that its window really opened with all its pages.
#include "app/VeltranoApp.h"
#include "bench/BenchTiming.h"
#include "bench/DeleteScenario.h"
#include "bench/ProjectGenerator.h"
#include "drawing/ChildFrame.h"
#include "settings/DialogVtSet.h"
#include "settings/SettingsPages.h"
#include "ui/CommandIds.h"

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/treectrl.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

using benchtiming::Median;
using benchtiming::Seconds;

constexpr int kPages = 22;

// The controls the pages hold, all levels.
int CountControls(wxWindow* window)
{
    int count = 0;
    for (wxWindow* child : window->GetChildren())
        count += 1 + CountControls(child);
    return count;
}

// Shows `dialog` modally, paints it once and closes it; seconds from the
// start of `open` to the end of the modal loop.
double TimeModal(const std::function<void()>& open, const std::function<wxDialog*()>& find,
                 const std::function<void(wxDialog&)>& close)
{
    bool closed = false;
    const auto start = std::chrono::steady_clock::now();
    wxTheApp->CallAfter([&] {
        wxDialog* dialog = find();
        if (!dialog)
            return;
        dialog->Update();
        close(*dialog);
        closed = true;
    });
    open();
    const double seconds = Seconds(start);
    if (!closed)
        throw std::runtime_error("the window did not open");
    return seconds;
}

CDialogVtSet* FindSettingsWindow()
{
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* window = dynamic_cast<CDialogVtSet*>(top); window && window->IsModal())
            return window;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchtiming::SizeFor(5, 1);
    const fs::path work = benchtiming::MakeWorkFolder("bench_settings");
    if (work.empty())
        return 1;
    int status = 0;
    try {
        const fs::path project = work / "source";
        fs::create_directories(project);
        benchdata::GenerateProject(project, deletescenario::kProjectName, 20, 2);
        const DissectCadFile noEntities;
        ManageFile(platform::ProgramFolder().string()).WriteDrawingFile(project / "YZN1", noEntities);
        std::vector<double> floorTimes, settingsTimes;
        int controls = 0;
        deletescenario::RunInDrawingWindow(project, work, argv[0], [&](Project&, CVeltranoView& view, DissectCadFile&,
                                                                       wxEventLoop&) {
            CChildFrame* frame = view.GetChildFrame();
            // The real window first, to learn how many controls its pages hold.
            for (int run = 0; run <= runs; ++run) {
                int pages = 0;
                const double seconds = TimeModal(
                    [&] {
                        wxCommandEvent command(wxEVT_MENU, cmd::ID_SETTINGS_WINDOW);
                        frame->GetEventHandler()->ProcessEvent(command);
                    },
                    [&]() -> wxDialog* { return FindSettingsWindow(); },
                    [&](wxDialog& dialog) {
                        controls = 0;
                        pages = 0;
                        for (wxWindow* child : dialog.GetChildren())
                            if (dynamic_cast<CSettingsPage*>(child)) {
                                ++pages;
                                controls += CountControls(child);
                            }
                        wxKeyEvent escape(wxEVT_CHAR_HOOK);
                        escape.m_keyCode = WXK_ESCAPE;
                        dialog.GetEventHandler()->ProcessEvent(escape);
                    });
                if (pages != kPages)
                    throw std::runtime_error("the settings window holds " + std::to_string(pages) + " pages");
                if (run > 0)  // the first run warms the caches
                    settingsTimes.push_back(seconds);
            }
            for (int run = 0; run <= runs; ++run) {
                std::unique_ptr<wxDialog> bare;
                const double seconds = TimeModal(
                    [&] {
                        bare = std::make_unique<wxDialog>(frame, wxID_ANY, "floor");
                        auto* tree = new wxTreeCtrl(bare.get(), wxID_ANY, wxPoint(10, 10), wxSize(200, 400));
                        const wxTreeItemId root = tree->AddRoot("root");
                        for (int page = 0; page < kPages; ++page)
                            tree->AppendItem(root, wxString::Format("page %d", page));
                        int made = 0;
                        for (int page = 0; page < kPages; ++page) {
                            auto* panel = new wxPanel(bare.get(), wxID_ANY, wxPoint(220, 10), wxSize(500, 400));
                            for (int n = page; n < controls; n += kPages, ++made)
                                new wxCheckBox(panel, wxID_ANY, wxString::Format("box %d", n),
                                               wxPoint(5, 5 + (n / kPages) * 20));
                            panel->Hide();
                        }
                        if (made != controls)
                            throw std::runtime_error("the floor holds another number of controls");
                        bare->SetClientSize(740, 420);
                        bare->ShowModal();
                    },
                    [&]() -> wxDialog* { return bare.get(); }, [](wxDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
                if (run > 0)
                    floorTimes.push_back(seconds);
            }
            return 0.0;
        });
        const double floor = Median(floorTimes);
        const double settings = Median(settingsTimes);
        std::printf("pages %d, controls in them %d, runs %d (medians)\n", kPages, controls, runs);
        std::printf("%-36s %9.3f s\n", "floor (bare dialog, plain controls)", floor);
        benchtiming::Report("settings window, first paint + Esc", settings, "s", 0.25, "limit 0.25 s");
        benchtiming::ReportRatio("settings window / floor", settings, floor, 1.5);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_settings: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return status;
}
