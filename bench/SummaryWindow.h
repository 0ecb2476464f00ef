// Opens the quantity summary window over a drawing window's project, as a
// user's first summary does, for the benchmarks that time work inside it.
#pragma once

#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "app/manager/WindowOpeners.h"
#include "bench/DeleteScenario.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"

#include <stdexcept>
#include <utility>

namespace benchsummary {

// The summary window's frame and view, after its first fill; throws when
// either is missing.
inline std::pair<CTableFrame*, CTableView*> OpenSummaryWindow(Project& project, wxEventLoop& loop)
{
    auto* frame = dynamic_cast<CTableFrame*>(
        OpenTableWindow(wxGetApp().GetMainFrame(), project.pTable.get(), "工程量汇总表"));
    if (!frame)
        throw std::runtime_error("the table window did not open");
    deletescenario::RunPending(loop);
    auto* view = dynamic_cast<CTableView*>(frame->GetView());
    if (!view)
        throw std::runtime_error("the table window has no view");
    return {frame, view};
}

}  // namespace benchsummary
