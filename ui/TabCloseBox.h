// Close boxes on the tabs of the main frame's child windows.
//
// The child windows are pages of the toolkit's notebook, whose tabs the
// framework shows as plain labels (and makes plain again whenever a title
// changes). The box is put into the tab through the toolkit itself; where the
// client area is not the toolkit's notebook the tab keeps its label and the
// window closes by its menu, its toolbar button and its keys.
//
//   frame::EnsureTabCloseBox(*child, [ref = wxWeakRef(child)] { ... close ref ... });
#pragma once

#include <functional>

class wxMDIChildFrame;

namespace frame {

// The key under which a tab's label box keeps its close button.
inline constexpr const char* kTabCloseBoxKey = "brevanta-tab-close-box";

// Gives the tab of `child` its title and a close box that runs `onClose`
// when pressed, unless the tab has one already. Returns whether the tab has
// a close box now.
bool EnsureTabCloseBox(wxMDIChildFrame& child, std::function<void()> onClose);

}  // namespace frame
