#include "ui/DrawingWindowLink.h"

#include <utility>

namespace {

DrawingWindowOpener& DrawingWindowLinkOpener()
{
    static DrawingWindowOpener opener;
    return opener;
}

}  // namespace

void SetDrawingWindowOpener(DrawingWindowOpener opener)
{
    DrawingWindowLinkOpener() = std::move(opener);
}

DrawingWindowLink* OpenDrawingWindowLink(Drawing& drawing)
{
    const DrawingWindowOpener& opener = DrawingWindowLinkOpener();
    return opener ? opener(drawing) : nullptr;
}
