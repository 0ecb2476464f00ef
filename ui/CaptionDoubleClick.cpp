#include "ui/CaptionDoubleClick.h"

#include <wx/app.h>
#include <wx/gdicmn.h>
#include <wx/toplevel.h>

#include <utility>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace frame {

#ifdef __WXGTK__

namespace {

struct Hook {
    wxTopLevelWindow* frame;
    std::function<void()> action;
};

// Heard before the frame's own press handler, which takes every press on
// the caption to start a move and lets no other handler see it.
gboolean OnCaptionEvent(GtkWidget* widget, GdkEvent* event, gpointer data)
{
    if (event->type != GDK_2BUTTON_PRESS || event->button.button != 1 ||
        event->button.window != gtk_widget_get_window(widget))
        return FALSE;
    const auto& hook = *static_cast<Hook*>(data);
    const int caption = hook.frame->ClientToScreen(wxPoint(0, 0)).y - hook.frame->GetScreenPosition().y;
    if (event->button.y >= caption)
        return FALSE;
    // Later: the action may take the frame, whose widget is handling this.
    if (wxTheApp)
        wxTheApp->CallAfter(hook.action);
    return TRUE;
}

void ForgetCaptionHook(gpointer data, GClosure*)
{
    delete static_cast<Hook*>(data);
}

}  // namespace

bool OnCaptionDoubleClick(wxTopLevelWindow& frame, std::function<void()> action)
{
    GtkWidget* window = frame.GetHandle();
    if (!window || !GTK_IS_BIN(window))
        return false;
    // The frame draws its caption on the box that holds its client area.
    GtkWidget* box = gtk_bin_get_child(GTK_BIN(window));
    if (!box)
        return false;
    gtk_widget_add_events(box, GDK_BUTTON_PRESS_MASK);
    g_signal_connect_data(box, "event", G_CALLBACK(&OnCaptionEvent), new Hook{&frame, std::move(action)},
                          &ForgetCaptionHook, GConnectFlags(0));
    return true;
}

#else

bool OnCaptionDoubleClick(wxTopLevelWindow&, std::function<void()>)
{
    return false;
}

#endif

}  // namespace frame
