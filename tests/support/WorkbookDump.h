// Reads a workbook back through openpyxl (tests/support/read_workbook.py),
// independently of the writer under test: sheets in order, each cell's
// type ("s" string, "n" number), number format, fill and border colours
// (RRGGBB, "-" none) and value, merges, outline levels, row heights,
// column widths, the frozen pane and the gridlines.
#pragma once

#include "support/BuildPaths.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace testsupport {

struct DumpedCell {
    std::string type, format, fill, border, value;
};

struct DumpedSheet {
    std::string name;
    std::string freeze;                      // "A2", or "-"
    bool gridlines = true;
    bool summaryBelow = true;
    std::vector<std::string> merges;         // "A2:A4"
    std::map<int, int> levels;               // row (from 1) → outline level
    std::map<int, double> heights;           // row (from 1) → points
    std::map<int, double> widths;            // column (from 1) → width as shown
    std::map<std::string, DumpedCell> cells; // "B3" → cell

    // The value of a cell, empty when nothing is there.
    std::string Value(const std::string& at) const
    {
        const auto found = cells.find(at);
        return found == cells.end() ? std::string() : found->second.value;
    }
    const DumpedCell& Cell(const std::string& at) const
    {
        static const DumpedCell none;
        const auto found = cells.find(at);
        return found == cells.end() ? none : found->second;
    }
    int Level(int row) const
    {
        const auto found = levels.find(row);
        return found == levels.end() ? 0 : found->second;
    }
};

// Whether a text (a cell as a grid shows it or as a workbook gives it back)
// is a number and nothing else.
inline bool IsNumberText(const std::string& text)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return *end == '\0';
}

inline std::string DumpUnescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Empty when openpyxl cannot read the file. A test binary that defines
// BREVANTA_WORKBOOK_COLLECTION keeps a copy of every workbook read there
// (for the LibreOffice round trip).
inline std::vector<DumpedSheet> DumpWorkbook(const std::filesystem::path& workbook)
{
#ifdef BREVANTA_WORKBOOK_COLLECTION
    {
        static int count = 0;
        std::error_code ec;
        std::filesystem::create_directories(BREVANTA_WORKBOOK_COLLECTION, ec);
        std::filesystem::copy_file(workbook,
                                   std::filesystem::path(BREVANTA_WORKBOOK_COLLECTION) /
                                       (std::to_string(::getpid()) + "-" + std::to_string(++count) + ".xlsx"),
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
#endif
    const std::string command = std::string("/usr/bin/python3 '") + BREVANTA_TEST_SOURCE_DIR +
                                "/tests/support/read_workbook.py' '" + workbook.string() + "' 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        if (::pclose(pipe) != 0)
            return {};
    }
    std::vector<DumpedSheet> sheets;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            f.push_back(line.substr(start, tab - start));
        f.push_back(line.substr(start));
        if (f[0] == "sheet") {
            sheets.emplace_back().name = DumpUnescape(f.at(1));
            continue;
        }
        if (sheets.empty())
            continue;
        DumpedSheet& sheet = sheets.back();
        if (f[0] == "freeze")
            sheet.freeze = f.at(1);
        else if (f[0] == "gridlines")
            sheet.gridlines = f.at(1) == "1";
        else if (f[0] == "summarybelow")
            sheet.summaryBelow = f.at(1) == "1";
        else if (f[0] == "merge")
            sheet.merges.push_back(f.at(1));
        else if (f[0] == "row") {
            sheet.levels[std::stoi(f.at(1))] = std::stoi(f.at(2));
            if (f.at(3) != "-")
                sheet.heights[std::stoi(f.at(1))] = std::stod(f.at(3));
        } else if (f[0] == "width") {
            // A stored width holds the default font's 5 pixels of padding on 7-pixel digits.
            const double stored = std::stod(f.at(2));
            sheet.widths[std::stoi(f.at(1))] = std::round((stored * 7 - 5) / 7 * 100) / 100;
        } else if (f[0] == "cell") {
            sheet.cells[f.at(1)] = DumpedCell{f.at(2), f.at(3), f.at(4), f.at(5), DumpUnescape(f.at(6))};
        }
    }
    return sheets;
}

}  // namespace testsupport
