// The tool of each mouse mode, in one table. A mode without a tool only
// navigates (wheel, middle button); a new tool is one more line here.
#include "Ordaline/Records.h"
#include "Ordaline/control/ArcAreaTools.h"
#include "Ordaline/control/BasePasteTool.h"
#include "Ordaline/control/CadTool.h"
#include "Ordaline/control/MoveTool.h"
#include "Ordaline/control/PointTools.h"
#include "Ordaline/control/RulerTool.h"
#include "Ordaline/control/SelectionTools.h"

#include <map>

namespace ordaline {

namespace {

template <class Tool>
CadToolFactory ToolOf()
{
    return [] { return std::make_unique<Tool>(); };
}

const std::map<int, CadToolFactory>& ModeToolTable()
{
    static const std::map<int, CadToolFactory> table = {
        {0, ToolOf<SelectTool>()},
        {3, [] { return std::make_unique<RulerTool>(element_kind::kLine, 18, true); }},
        {4, [] { return std::make_unique<RulerTool>(element_kind::kLine, 18, true); }},
        {6, ToolOf<PipeRiserTool>()},
        {7, ToolOf<CountMarkTool>()},
        {8, ToolOf<BaseSelectTool>()},
        {9, ToolOf<DescriptionTool>()},
        {12, ToolOf<ArcTool>()},
        {18, [] { return std::make_unique<RulerTool>(element_kind::kTray, 20, false); }},
        {20, ToolOf<MoveTool>()},
        {28, ToolOf<TrayRiserTool>()},
        {30, ToolOf<AreaTool>()},
        {31, ToolOf<BoxSelectTool>()},
        {50, ToolOf<BasePasteTool>()},
    };
    return table;
}

}  // namespace

std::unique_ptr<CadTool> MakeToolForMode(int mouseMode)
{
    const auto it = ModeToolTable().find(mouseMode);
    return it == ModeToolTable().end() ? nullptr : it->second();
}

}  // namespace ordaline
