// Printing a table window through the toolkit's "Print to File" printer into
// a PDF that poppler reads back; the test machine has no print server.
#pragma once

#include "platform/vuravo/VuRaVOPrint.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <wx/gtk/print.h>
#include <wx/print.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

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

// A word poppler reads from a page, with its box in points from the page's
// top left.
struct PdfWord {
    int page = 0;
    double left = 0, top = 0, right = 0, bottom = 0;
    std::string text;
};

inline std::vector<PdfWord> PdfWords(const std::filesystem::path& pdf)
{
    const std::string boxes = CommandOutput("pdftotext -bbox " + Quoted(pdf) + " -");
    static const std::regex item(
        R"re(<page |<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    std::vector<PdfWord> words;
    int page = 0;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), item); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (!m[1].matched) {
            ++page;
            continue;
        }
        std::string text = m[5];
        for (const auto& [entity, character] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"},
                                                std::pair{"&quot;", "\""}, std::pair{"&apos;", "'"},
                                                std::pair{"&amp;", "&"}})
            for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
                text.replace(at, std::string(entity).size(), character);
        words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), text});
    }
    return words;
}

// The printed lines as a reader follows them: the words of a page whose tops
// lie within a quarter of a line of each other, left to right. A cell whose
// text wraps over two lines prints them half a line above and below its
// row's other cells, which are one line still.
inline std::vector<std::string> PdfLines(std::vector<PdfWord> words)
{
    std::sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
        return a.page != b.page ? a.page < b.page : a.top < b.top;
    });
    std::vector<std::vector<const PdfWord*>> lines;
    for (const PdfWord& word : words) {
        const PdfWord* first = lines.empty() ? nullptr : lines.back().front();
        if (first && first->page == word.page &&
            std::abs(word.top - first->top) < std::min(first->bottom - first->top, word.bottom - word.top) / 4)
            lines.back().push_back(&word);
        else
            lines.push_back({&word});
    }
    std::vector<std::string> texts;
    for (std::vector<const PdfWord*>& line : lines) {
        std::sort(line.begin(), line.end(), [](const PdfWord* a, const PdfWord* b) { return a->left < b->left; });
        std::string& text = texts.emplace_back();
        for (const PdfWord* word : line)
            text += (text.empty() ? "" : " ") + word->text;
    }
    return texts;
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
