// Printing a table window through the toolkit's "Print to File" printer into
// a PDF that poppler reads back; the test machine has no print server.
#pragma once

#include "platform/vuravo/VuRaVOPrint.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <wx/gtk/print.h>
#include <wx/print.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace printtest {

// The standard output of a command, or "" when it fails.
inline std::string CommandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        if (::pclose(pipe) != 0)
            return {};
    }
    return out;
}

inline std::string Quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

inline int PdfPages(const std::filesystem::path& pdf)
{
    const std::string info = CommandOutput("pdfinfo " + Quoted(pdf) + " 2>/dev/null");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

// The text of a PDF as poppler lays it out.
inline std::string PdfText(const std::filesystem::path& pdf)
{
    return CommandOutput("pdftotext -layout " + Quoted(pdf) + " -");
}

// Presses 打印 in the toolkit's print dialog once it shows with its printer
// chosen, as a user does; counts the presses.
inline gboolean PressPrintInTheDialog(gpointer presses)
{
    GList* windows = gtk_window_list_toplevels();
    bool pressed = false;
    for (GList* at = windows; at && !pressed; at = at->next) {
        if (!GTK_IS_PRINT_UNIX_DIALOG(at->data) ||
            !gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(at->data)))
            continue;
        gtk_dialog_response(GTK_DIALOG(at->data), GTK_RESPONSE_OK);
        ++*static_cast<int*>(presses);
        pressed = true;
    }
    g_list_free(windows);
    return pressed ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

// Chooses the file printer writing `pdf` in the shared printer set-up, and
// presses 打印 in the print dialog the next command shows; `presses` counts
// the presses and must live until the dialog has shown.
inline bool ChooseFilePrinter(const std::filesystem::path& pdf, int& presses)
{
    g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
    platform::GridPrinterSetup& setup = platform::SharedGridPrinterSetup();
    wxPrintData& data = setup.data.GetPrintData();
    // The file printer goes by its name in the toolkit's language.
    const char* filePrinter = g_dgettext("gtk30", "Print to File");
    data.SetPrinterName(wxString::FromUTF8(filePrinter));
    data.ConvertToNative();
    auto* native = dynamic_cast<wxGtkPrintNativeData*>(data.GetNativeData());
    if (!native)
        return false;
    GtkPrintSettings* settings = native->GetPrintConfig();
    gtk_print_settings_set_printer(settings, filePrinter);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gchar* uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    presses = 0;
    g_timeout_add(100, PressPrintInTheDialog, &presses);
    return true;
}

}  // namespace printtest
