// Workbooks put together part by part, for what producers write that
// libxlsxwriter never does (cells without positions, inline strings,
// errors) and for hostile files. A test binary that includes this links
// minizip (PkgConfig::MINIZIP).
#pragma once

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

inline void WriteZip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& parts)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, bytes] : parts) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

inline const char* const kRootRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
inline const char* const kWorkbook =
    R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="表一" sheetId="1" r:id="rId1"/></sheets></workbook>)";
inline const char* const kWorkbookRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/a.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/></Relationships>)";

inline std::string SheetXml(const std::string& rows)
{
    return R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
           rows + "</sheetData></worksheet>";
}

inline std::string StringsXml(const std::string& items)
{
    return R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + items + "</sst>";
}

// A workbook of one sheet "表一" whose sheet part and shared strings are
// given.
inline void WriteHandMadeWorkbook(const std::filesystem::path& path, const std::string& sheet,
                                  const std::string& strings = StringsXml(""))
{
    WriteZip(path, {{"_rels/.rels", kRootRels},
                    {"xl/workbook.xml", kWorkbook},
                    {"xl/_rels/workbook.xml.rels", kWorkbookRels},
                    {"xl/worksheets/a.xml", sheet},
                    {"xl/strings.xml", strings}});
}

// A workbook of one sheet of submitted rows: a header row 项目名称, 规格型号,
// 单位, 工程量 (unless `header` is false) and the given rows under it, their
// 工程量 number cells.
inline void WriteSheet(const std::filesystem::path& path, const std::vector<std::array<std::string, 4>>& rows,
                       bool header = true)
{
    auto cell = [](char column, int row, const std::string& text) {
        return std::string("<c r=\"") + column + std::to_string(row) + "\" t=\"inlineStr\"><is><t>" + text +
               "</t></is></c>";
    };
    std::string xml;
    std::vector<std::array<std::string, 4>> all;
    if (header)
        all.push_back({"项目名称", "规格型号", "单位", "工程量"});
    all.insert(all.end(), rows.begin(), rows.end());
    for (size_t r = 0; r < all.size(); ++r) {
        const int number = static_cast<int>(r) + 1;
        xml += "<row r=\"" + std::to_string(number) + "\">";
        for (int c = 0; c < 4; ++c)
            xml += (r > 0 || !header) && c == 3 ? std::string("<c r=\"D") + std::to_string(number) + "\"><v>" + all[r][c] + "</v></c>"
                                   : cell(static_cast<char>('A' + c), number, all[r][c]);
        xml += "</row>";
    }
    WriteHandMadeWorkbook(path, SheetXml(xml));
}

}  // namespace testsupport
