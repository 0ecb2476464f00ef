// A double click on the caption of a floating pane's frame. The toolkit
// draws that caption itself and keeps its presses for moving the frame, so
// the window never hears of them.
//
//   frame::OnCaptionDoubleClick(*floatingFrame, [] { ... dock the pane ... });
#pragma once

#include <functional>

class wxTopLevelWindow;

namespace frame {

// Runs `action` (after the click, from the event loop) when the left button
// is double-clicked on the band of `frame` above its client area. False
// when the toolkit offers no way to hear it.
bool OnCaptionDoubleClick(wxTopLevelWindow& frame, std::function<void()> action);

}  // namespace frame
