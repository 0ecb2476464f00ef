/*
 * Under GTK 3, cuts the padding of toolbar buttons with a style sheet installed once and matched
 * by widget name; elsewhere it does nothing.
 */
#include "drawing/panes/PageBarStyle.h"

#include <wx/toolbar.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

void NarrowToolButtons(wxToolBar& bar)
{
#ifdef __WXGTK3__
    // One style for the screen, reaching the bars that carry its name.
    static const bool styled = [] {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css,
                                        "#brevanta-narrow-tools { padding: 0; }"
                                        "#brevanta-narrow-tools button { padding: 2px; min-width: 0; min-height: 0; }",
                                        -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        // The screen holds its own reference to the provider, so the style outlives this one.
        g_object_unref(css);
        return true;
    }();
    (void)styled;
    // Must equal the name in the sheet's selectors.
    gtk_widget_set_name(bar.GetHandle(), "brevanta-narrow-tools");
#else
    (void)bar;
#endif
}
