// Reads back what the program's Excel exports wrote: the cell texts of a
// workbook's first sheet and its column widths. A test binary that includes
// this links minizip (PkgConfig::MINIZIP).
#pragma once

#include <minizip/unzip.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// One member of a zip file, empty when it is not there.
inline std::string ZipMember(const std::filesystem::path& zip, const char* name)
{
    unzFile file = unzOpen(zip.c_str());
    if (!file)
        return {};
    std::string bytes;
    if (unzLocateFile(file, name, 0) == UNZ_OK && unzOpenCurrentFile(file) == UNZ_OK) {
        char buffer[4096];
        for (int n; (n = unzReadCurrentFile(file, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(n));
        unzCloseCurrentFile(file);
    }
    unzClose(file);
    return bytes;
}

// The texts between each open and the next close after it, from `from` on
// and before `to`.
inline std::vector<std::string> XmlBetween(const std::string& xml, const std::string& open, const std::string& close,
                                           std::size_t from = 0, std::size_t to = std::string::npos)
{
    std::vector<std::string> found;
    for (std::size_t at = xml.find(open, from); at < to; at = xml.find(open, at)) {
        at += open.size();
        const std::size_t end = xml.find(close, at);
        if (end == std::string::npos)
            break;
        found.push_back(xml.substr(at, end - at));
        at = end;
    }
    return found;
}

// The value of `name="…"` in an element's text, empty when it has none.
inline std::string XmlAttribute(const std::string& element, const std::string& name)
{
    const std::size_t at = element.find(" " + name + "=\"");
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + name.size() + 3;
    return element.substr(start, element.find('"', start) - start);
}

// The first sheet's rows from row 1 on, each cell's text at its column
// (a cell not written reads as empty), shared and inline strings read and
// numbers as stored.
inline std::vector<std::vector<std::string>> SheetRows(const std::filesystem::path& workbook)
{
    std::vector<std::string> shared;
    for (const std::string& item : XmlBetween(ZipMember(workbook, "xl/sharedStrings.xml"), "<si>", "</si>")) {
        const std::size_t text = item.find('>');
        shared.push_back(item.substr(text + 1, item.rfind("</t>") - text - 1));
    }
    const std::string sheet = ZipMember(workbook, "xl/worksheets/sheet1.xml");
    std::vector<std::vector<std::string>> rows;
    for (std::size_t row = sheet.find("<row "); row != std::string::npos; row = sheet.find("<row ", row + 1)) {
        const std::size_t end = sheet.find("</row>", row);
        const std::size_t number = std::stoul(XmlAttribute(sheet.substr(row, sheet.find('>', row) - row), "r"));
        rows.resize(std::max(rows.size(), number));
        std::vector<std::string>& cells = rows[number - 1];
        for (std::size_t cell = sheet.find("<c ", row); cell < end; cell = sheet.find("<c ", cell + 1)) {
            const std::size_t close = sheet.find('>', cell);
            const std::string head = sheet.substr(cell, close - cell);
            std::size_t column = 0;
            for (const char letter : XmlAttribute(head, "r"))
                if (letter >= 'A' && letter <= 'Z')
                    column = column * 26 + static_cast<std::size_t>(letter - 'A' + 1);
            cells.resize(std::max(cells.size(), column));
            const std::string type = XmlAttribute(head, "t");
            if (type == "inlineStr" && head.back() != '/') {
                const std::vector<std::string> text = XmlBetween(sheet, "<t", "</t>", close, end);
                if (!text.empty())
                    cells[column - 1] = text[0].substr(text[0].find('>') + 1);
                continue;
            }
            if (head.back() == '/' || (type != "s" && type != "n" && !type.empty()))
                continue;
            const std::string value = XmlBetween(sheet, "<v>", "</v>", close, end).at(0);
            if (type == "s") {
                const std::size_t index = std::stoul(value);
                cells[column - 1] = index < shared.size() ? shared[index] : "?";
            } else {
                cells[column - 1] = value;  // a number as stored
            }
        }
    }
    return rows;
}

// The width of each sized column (from 1), as Excel shows it: a stored
// width holds the default font's 5 pixels of padding on 7-pixel digits.
inline std::map<int, double> SheetColumnWidths(const std::filesystem::path& workbook)
{
    std::map<int, double> widths;
    const std::string sheet = ZipMember(workbook, "xl/worksheets/sheet1.xml");
    for (const std::string& col : XmlBetween(sheet, "<col ", "/>")) {
        const double stored = std::stod(XmlAttribute(" " + col, "width"));
        const int first = std::stoi(XmlAttribute(" " + col, "min"));
        const int last = std::stoi(XmlAttribute(" " + col, "max"));
        for (int column = first; column <= last; ++column)
            widths[column] = std::round((stored * 7 - 5) / 7 * 100) / 100;
    }
    return widths;
}

}  // namespace testsupport
