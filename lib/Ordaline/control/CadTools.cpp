// The tool of each mouse mode, in one table. A mode without a tool only
// navigates (wheel, middle button); a new tool is one more line here.
#include "Ordaline/control/CadTool.h"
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
        {3, [] { return std::make_unique<RulerTool>(0, 18, true); }},
        {4, [] { return std::make_unique<RulerTool>(0, 18, true); }},
        {8, ToolOf<BaseSelectTool>()},
        {18, [] { return std::make_unique<RulerTool>(8, 20, false); }},
        {31, ToolOf<BoxSelectTool>()},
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
