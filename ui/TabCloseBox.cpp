/*
 * Replaces a notebook tab's plain label with a box holding the child's title and a close button.
 * The button owns a heap copy of the action, and a press queues that action on the application
 * instead of running it inside the click signal. Elsewhere than GTK nothing is built and the
 * answer is false.
 */
#include "ui/TabCloseBox.h"

#include <wx/app.h>
#include <wx/mdi.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace frame {

#ifdef __WXGTK__

namespace {

// The press runs the action once the toolkit has finished with the button:
// closing the window takes the tab, and the button, with it.
void OnCloseBoxClicked(GtkButton*, gpointer data)
{
    const auto& action = *static_cast<std::function<void()>*>(data);
    // CallAfter stores its own copy of the action, so the queued call still works after
    // ForgetCloseAction has deleted the button's copy along with the signal connection.
    if (wxTheApp)
        wxTheApp->CallAfter(action);
}

void ForgetCloseAction(gpointer data, GClosure*)
{
    delete static_cast<std::function<void()>*>(data);
}

}  // namespace

bool EnsureTabCloseBox(wxMDIChildFrame& child, std::function<void()> onClose)
{
    wxWindow* client = child.GetParent();
    if (!client || !GTK_IS_NOTEBOOK(client->GetHandle()) || !child.GetHandle())
        return false;
    GtkNotebook* notebook = GTK_NOTEBOOK(client->GetHandle());
    GtkWidget* page = child.GetHandle();
    GtkWidget* label = gtk_notebook_get_tab_label(notebook, page);
    if (!label)
        return false;
    // The mark sits on the label box, not on the page: a tab given a plain label again carries no
    // mark and gets a new box.
    if (g_object_get_data(G_OBJECT(label), kTabCloseBoxKey))
        return true;
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    gtk_box_pack_start(GTK_BOX(box), gtk_label_new(child.GetTitle().utf8_str().data()), TRUE, TRUE, 0);
    GtkWidget* button = gtk_button_new_with_label("×");
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    gtk_widget_set_tooltip_text(button, "关闭");
    g_signal_connect_data(button, "clicked", G_CALLBACK(&OnCloseBoxClicked),
                          new std::function<void()>(std::move(onClose)), &ForgetCloseAction, GConnectFlags(0));
    gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
    g_object_set_data(G_OBJECT(box), kTabCloseBoxKey, button);
    gtk_widget_show_all(box);
    gtk_notebook_set_tab_label(notebook, page, box);
    return true;
}

#else

bool EnsureTabCloseBox(wxMDIChildFrame&, std::function<void()>)
{
    return false;
}

#endif

}  // namespace frame
