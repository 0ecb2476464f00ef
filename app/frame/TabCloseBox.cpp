/*
 * Puts a close button beside the title on the notebook tab of an MDI child window under GTK. The
 * GTK functions are looked up by name at run time, once, and kept in a table; if one is missing,
 * no button is made. A marker on the tab's label shows that the button is already there, so the
 * function may be called repeatedly. The button owns a copy of the close action and queues it
 * instead of running it inside the click. On other platforms the function just returns false.
 */
#include "app/frame/TabCloseBox.h"

#include <wx/app.h>
#include <wx/mdi.h>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

namespace frame {

#ifdef __WXGTK__

namespace {

// The few toolkit calls a close box needs, found in the running process.
// Widgets and objects are passed as plain pointers: the calls take them as
// pointers of their own types, which are pointers all the same.
struct Toolkit {
    void* (*getTabLabel)(void* notebook, void* page) = nullptr;
    void (*setTabLabel)(void* notebook, void* page, void* label) = nullptr;
    void* (*newBox)(int orientation, int spacing) = nullptr;
    void* (*newLabel)(const char* text) = nullptr;
    void* (*newButton)(const char* text) = nullptr;
    void (*setRelief)(void* button, int relief) = nullptr;
    void (*packStart)(void* box, void* child, int expand, int fill, unsigned padding) = nullptr;
    void (*setTooltip)(void* widget, const char* text) = nullptr;
    void (*showAll)(void* widget) = nullptr;
    unsigned long (*connect)(void* instance, const char* signal, void (*handler)(), void* data,
                             void (*destroy)(void* data, void* closure), int flags) = nullptr;
    void (*setData)(void* object, const char* key, void* data) = nullptr;
    void* (*getData)(void* object, const char* key) = nullptr;
    // True only when every pointer above was found; none of them may be called otherwise.
    bool ok = false;
};

template <class Function>
bool Find(Function& function, const char* name)
{
    // Searches the libraries already loaded into the process. The cast trusts the member's
    // declared type, so each signature in Toolkit must match the real function.
    function = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
    return function != nullptr;
}

const Toolkit& GetToolkit()
{
    static const Toolkit toolkit = [] {
        Toolkit t;
        // The chain stops at the first missing name, which leaves the later pointers null and ok
        // false.
        t.ok = Find(t.getTabLabel, "gtk_notebook_get_tab_label") && Find(t.setTabLabel, "gtk_notebook_set_tab_label") &&
               Find(t.newBox, "gtk_box_new") && Find(t.newLabel, "gtk_label_new") &&
               Find(t.newButton, "gtk_button_new_with_label") && Find(t.setRelief, "gtk_button_set_relief") &&
               Find(t.packStart, "gtk_box_pack_start") && Find(t.setTooltip, "gtk_widget_set_tooltip_text") &&
               Find(t.showAll, "gtk_widget_show_all") && Find(t.connect, "g_signal_connect_data") &&
               Find(t.setData, "g_object_set_data") && Find(t.getData, "g_object_get_data");
        return t;
    }();
    return toolkit;
}

constexpr int kHorizontal = 0;  // GTK_ORIENTATION_HORIZONTAL
constexpr int kNoRelief = 2;    // GTK_RELIEF_NONE

// The press runs the action once the toolkit has finished with the button:
// closing the window takes the tab, and the button, with it.
void OnCloseBoxClicked(void*, void* data)
{
    const auto& action = *static_cast<std::function<void()>*>(data);
    // CallAfter stores its own copy of the action, so the queued call still works after the button
    // and the original action are gone.
    if (wxTheApp)
        wxTheApp->CallAfter(action);
}

void ForgetCloseAction(void* data, void*)
{
    // Runs when the signal connection is destroyed, and frees the function object allocated when
    // the button was connected.
    delete static_cast<std::function<void()>*>(data);
}

}  // namespace

bool EnsureTabCloseBox(wxMDIChildFrame& child, std::function<void()> onClose)
{
    const Toolkit& gtk = GetToolkit();
    wxWindow* client = child.GetParent();
    if (!gtk.ok || !client || !client->GetHandle() || !child.GetHandle())
        return false;
    void* notebook = client->GetHandle();
    void* page = child.GetHandle();
    void* label = gtk.getTabLabel(notebook, page);
    if (!label)
        return false;
    // The label found here is the box from an earlier call if the marker is set. The existing
    // button then keeps its first action, and the new onClose is dropped.
    if (gtk.getData(label, kTabCloseBoxKey))
        return true;
    void* box = gtk.newBox(kHorizontal, 4);
    // The title is copied into the label as it is now; the label does not follow later title
    // changes by itself.
    gtk.packStart(box, gtk.newLabel(child.GetTitle().utf8_str().data()), 1, 1, 0);
    void* button = gtk.newButton("×");
    gtk.setRelief(button, kNoRelief);
    gtk.setTooltip(button, "关闭");
    // Ownership of the heap-allocated action passes to the connection, which hands it to
    // ForgetCloseAction at the end.
    gtk.connect(button, "clicked", reinterpret_cast<void (*)()>(&OnCloseBoxClicked),
                new std::function<void()>(std::move(onClose)), &ForgetCloseAction, 0);
    gtk.packStart(box, button, 0, 0, 0);
    // The marker goes on the box, not the button, because the box is what getTabLabel returns next
    // time.
    gtk.setData(box, kTabCloseBoxKey, button);
    // GTK 3 widgets start hidden, so the box and its children must be shown or the tab would look
    // empty.
    gtk.showAll(box);
    gtk.setTabLabel(notebook, page, box);
    return true;
}

#else

bool EnsureTabCloseBox(wxMDIChildFrame&, std::function<void()>)
{
    return false;
}

#endif

}  // namespace frame
