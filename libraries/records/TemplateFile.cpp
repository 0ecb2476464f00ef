#include "libraries/records/TemplateFile.h"

#include "platform/AtomicFile.h"
#include "platform/BinaryText.h"

#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"

#include <zlib.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Where each text of an item and of a size goes, in the order the file
// holds them.
using ItemTexts = std::span<std::string MINGCHENG::* const>;
using SizeTexts = std::span<std::string GUIGE::* const>;

constexpr std::string MINGCHENG::* kTemplateItemTexts[] = {
    &MINGCHENG::strDanwei, &MINGCHENG::strChangyongZhu, &MINGCHENG::strName,
    &MINGCHENG::strZhuGuize, &MINGCHENG::strXiangGuize, &MINGCHENG::strNum,
    &MINGCHENG::strXiaoshu, &MINGCHENG::strChangyongXiang, &MINGCHENG::strYuliu9,
    &MINGCHENG::strYuliu10,
};
constexpr std::string MINGCHENG::* kNormItemTexts[] = {
    &MINGCHENG::strDanwei, &MINGCHENG::strNum, &MINGCHENG::strName,
};
constexpr std::string GUIGE::* kSizeTexts[] = {&GUIGE::strZengjia, &GUIGE::strGuige, &GUIGE::strD};

struct TemplateFileLayout {
    bool magic;
    ItemTexts itemTexts;
};

constexpr TemplateFileLayout kTemplateLayout{true, kTemplateItemTexts};
constexpr TemplateFileLayout kNormLayout{false, kNormItemTexts};

// The mark before the checksum at a file's end. A text never holds the byte
// 0xFF and no count a whole file can hold has it before "BVC", so a file
// written without checksum never ends in the mark.
constexpr std::string_view kChecksumMark("\xFF" "BVC", 4);
constexpr size_t kChecksumTrailerBytes = kChecksumMark.size() + 4;

std::uint32_t LibraryChecksum(std::string_view bytes)
{
    return static_cast<std::uint32_t>(
        ::crc32_z(::crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// The records of a file: the bytes before its checksum when it ends in one,
// refused when they do not give that checksum; else all of them (a file
// written before library files had checksums, or by another program).
std::string_view RecordBytes(std::string_view bytes)
{
    if (bytes.size() < kChecksumTrailerBytes ||
        bytes.substr(bytes.size() - kChecksumTrailerBytes, kChecksumMark.size()) != kChecksumMark)
        return bytes;
    const std::string_view records = bytes.substr(0, bytes.size() - kChecksumTrailerBytes);
    std::uint32_t stored = 0;
    for (size_t i = 0; i < 4; ++i)
        stored |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[bytes.size() - 4 + i])) << (8 * i);
    if (LibraryChecksum(records) != stored)
        throw TemplateFileError("文件的校验和不符：内容在写入之后被改动过，或已损坏。");
    return records;
}

// The one walk over a library file, for the check before a file is put in
// place and for the reading of the file in use alike. It throws at the
// first thing that is not there; what it met before stays in the map it
// fills (none when it only checks). Counts are never trusted: every record
// is made only once its bytes were read.
class TemplateFileParser {
public:
    TemplateFileParser(std::istream& in, LibraryMap* into) : m_in(in), m_into(into) {}

    void Parse(const TemplateFileLayout& layout)
    {
        if (layout.magic) {
            char magic[kItemTemplateMagic.size()] = {};
            if (!m_in.read(magic, sizeof magic) || std::string_view(magic, sizeof magic) != kItemTemplateMagic)
                throw TemplateFileError("文件开头不是模板文件的标记。");
        }
        const std::int32_t types = Count("类型数");
        for (std::int32_t t = 0; t < types; ++t) {
            FENLEI* type = AddType(Text("类型名称"));
            const std::int32_t categories = Count("类别数");
            for (std::int32_t c = 0; c < categories; ++c) {
                LEIBIE* category = AddCategory(type, Text("类别名称"));
                const std::int32_t items = Count("项目数");
                for (std::int32_t i = 0; i < items; ++i) {
                    MINGCHENG* item = AddItem(category, layout.itemTexts);
                    const std::int32_t sizes = Count("规格数");
                    for (std::int32_t s = 0; s < sizes; ++s)
                        AddSize(item);
                }
            }
        }
    }

    bool AtEnd() { return m_in.peek() == std::char_traits<char>::eof(); }

private:
    std::int32_t Count(const char* what)
    {
        std::int32_t count = 0;
        try {
            count = platform::ReadInt32(m_in);
        } catch (const platform::BinaryTextError&) {
            throw TemplateFileError(std::string("文件不完整：缺少") + what + "。");
        }
        if (count < 0)
            throw TemplateFileError(std::string(what) + "不能是负数。");
        return count;
    }

    std::string Text(const char* what)
    {
        try {
            return platform::ReadBinaryText(m_in);
        } catch (const platform::BinaryTextError& e) {
            switch (e.Reason()) {
            case platform::BinaryTextError::Kind::Ended:
                throw TemplateFileError(std::string(what) + "不完整：文件在一段文字中间结束。");
            case platform::BinaryTextError::Kind::Length:
                throw TemplateFileError(std::string(what) + "的文字长度无效（应在0到" +
                                        std::to_string(platform::kMaxBinaryTextBytes) + "字节之间）。");
            case platform::BinaryTextError::Kind::NotGbk:
                throw TemplateFileError(std::string(what) + "的文字含有无法识别的字符。");
            case platform::BinaryTextError::Kind::Other:
                break;
            }
            throw TemplateFileError(std::string(what) + "的文字无法读取。");
        }
    }

    // Each returns the new record, or null when only checking.
    FENLEI* AddType(std::string name)
    {
        if (!m_into)
            return nullptr;
        auto type = std::make_unique<FENLEI>();
        type->strName = name;
        FENLEI* added = type.get();
        (*m_into)[std::move(name)] = std::move(type);
        return added;
    }

    LEIBIE* AddCategory(FENLEI* type, std::string name)
    {
        if (!type)
            return nullptr;
        auto category = std::make_unique<LEIBIE>();
        category->strName = std::move(name);
        category->pFenlei = type;
        type->listLeibie.push_back(std::move(category));
        return type->listLeibie.back().get();
    }

    MINGCHENG* AddItem(LEIBIE* category, ItemTexts texts)
    {
        auto item = std::make_unique<MINGCHENG>();
        for (std::string MINGCHENG::* text : texts)
            (*item).*text = Text("项目");
        if (!category)
            return nullptr;
        item->pLeibie = category;
        category->listMingcheng.push_back(std::move(item));
        return category->listMingcheng.back().get();
    }

    void AddSize(MINGCHENG* item)
    {
        auto size = std::make_unique<GUIGE>();
        for (std::string GUIGE::* text : SizeTexts(kSizeTexts))
            (*size).*text = Text("规格");
        if (!item)
            return;
        size->pMingcheng = item;
        item->listGuige.push_back(std::move(size));
    }

    std::istream& m_in;
    LibraryMap* m_into;
};

void CheckLibraryBytes(std::string_view bytes, const TemplateFileLayout& layout)
{
    std::istringstream in(std::string(RecordBytes(bytes)), std::ios::in | std::ios::binary);
    TemplateFileParser parser(in, nullptr);
    parser.Parse(layout);
    if (!parser.AtEnd())
        throw TemplateFileError("文件在最后一项之后还有多余的内容。");
}

std::string ReadWhole(const fs::path& file)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec)
        throw TemplateFileError("文件无法读取（文件不存在、没有权限或所在位置无法访问）。");
    if (size > kMaxLibraryFileBytes)
        throw TemplateFileError("文件太大，不是本软件的库文件。");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw TemplateFileError("文件无法打开。");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw TemplateFileError("文件读取失败。");
    return bytes;
}

// Checks the item template file a save is to replace, as
// CheckItemTemplateFile does. A file that starts as a template file and ends
// in the checksum of its records holds the bytes a save wrote, and a save
// writes only what reads whole: its walk, which costs as much as reading the
// library, is left to the files without one (written before files had
// checksums, or by another program).
void CheckItemTemplateInPlace(const fs::path& file)
{
    const std::string bytes = ReadWhole(file);
    const std::string_view records = RecordBytes(bytes);  // throws when the checksum is not the records'
    if (records.size() < bytes.size() && records.substr(0, kItemTemplateMagic.size()) == kItemTemplateMagic)
        return;
    CheckItemTemplateBytes(bytes);
}

// Today's time as a name part, "20260101-093005".
std::string TimeStamp()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

void TemplateFileWriteText(std::ostream& out, const std::string& utf8)
{
    try {
        platform::WriteBinaryText(out, utf8);  // converts once: the check is the conversion
    } catch (const platform::BinaryTextError&) {
        const std::string problem = LibraryTextProblem(utf8);
        if (problem.empty())
            throw;
        throw TemplateFileError("“" + utf8.substr(0, 60) + "”" + problem);
    }
}

void WriteCount(std::ostream& out, size_t count)
{
    if (count > static_cast<size_t>(INT32_MAX))
        throw TemplateFileError("记录太多，无法写入模板文件。");
    platform::WriteInt32(out, static_cast<std::int32_t>(count));
}

}  // namespace

std::string LibraryTextProblem(std::string_view utf8)
{
    std::string gbk;
    try {
        gbk = platform::Utf8ToGbk(utf8);
    } catch (const platform::CodePageError&) {
        return "含有模板文件不能保存的字符。";
    }
    if (gbk.size() > platform::kMaxBinaryTextBytes)
        return "太长（最多" + std::to_string(platform::kMaxBinaryTextBytes) + "字节，汉字每个2字节）。";
    return {};
}

std::string ItemTemplateBytes(const LibraryMap& library)
{
    std::ostringstream out(std::ios::out | std::ios::binary);
    out << kItemTemplateMagic;
    WriteCount(out, library.size());
    for (const auto& [key, type] : library) {
        TemplateFileWriteText(out, type ? type->strName : key);
        WriteCount(out, type ? type->listLeibie.size() : 0);
        if (!type)
            continue;
        for (const auto& category : type->listLeibie) {
            TemplateFileWriteText(out, category->strName);
            WriteCount(out, category->listMingcheng.size());
            for (const auto& item : category->listMingcheng) {
                for (std::string MINGCHENG::* text : kTemplateItemTexts)
                    TemplateFileWriteText(out, (*item).*text);
                WriteCount(out, item->listGuige.size());
                for (const auto& size : item->listGuige)
                    for (std::string GUIGE::* text : kSizeTexts)
                        TemplateFileWriteText(out, (*size).*text);
            }
        }
    }
    std::string bytes = std::move(out).str();
    const std::uint32_t checksum = LibraryChecksum(bytes);
    bytes.append(kChecksumMark);
    for (size_t i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((checksum >> (8 * i)) & 0xFFu));
    return bytes;
}

void SaveItemTemplateLibrary(const fs::path& file, const LibraryMap& library)
{
    const std::string bytes = ItemTemplateBytes(library);
    try {
        if (platform::PathExists(file)) {
            try {
                CheckItemTemplateInPlace(file);
            } catch (const TemplateFileError&) {
                // What the program could not read whole is the user's work
                // all the same: it goes aside, never under the new file.
                fs::path kept = file;
                kept += ".damaged-" + TimeStamp();
                platform::CopyFileAtomically(file, kept);
            }
        }
        platform::WriteFileAtomically(file, bytes);
    } catch (const fs::filesystem_error&) {
        throw TemplateFileError("模板文件无法写入（所在文件夹不允许写入、磁盘已满或文件正被使用）：" +
                                platform::PathUtf8(file));
    }
}

std::string NormVolumeKey(std::string_view projectType, std::string_view volume)
{
    constexpr std::string_view open = "【", close = "】";
    if (volume.substr(0, open.size()) == open && volume.find(close) != std::string_view::npos)
        return std::string(volume);
    std::string key;
    key.reserve(open.size() + projectType.size() + close.size() + volume.size());
    key.append(open).append(projectType).append(close).append(volume);
    return key;
}

LibraryMap LoadNormLibrary(const fs::path& file, std::string_view projectType)
{
    LibraryMap read;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return read;
    try {
        TemplateFileParser(in, &read).Parse(kNormLayout);
    } catch (const TemplateFileError&) {
        // A damaged file: the volumes before the damage are kept.
    }
    LibraryMap library;
    for (auto& [name, volume] : read) {
        std::string key = NormVolumeKey(projectType, name);
        volume->strName = key;
        library[std::move(key)] = std::move(volume);
    }
    return library;
}

void CheckItemTemplateBytes(std::string_view bytes)
{
    CheckLibraryBytes(bytes, kTemplateLayout);
}

void CheckNormLibraryBytes(std::string_view bytes)
{
    CheckLibraryBytes(bytes, kNormLayout);
}

void CheckItemTemplateFile(const fs::path& file)
{
    CheckItemTemplateBytes(ReadWhole(file));
}

void CheckNormLibraryFile(const fs::path& file)
{
    CheckNormLibraryBytes(ReadWhole(file));
}

LibraryMap LoadItemTemplateLibrary(const fs::path& file)
{
    LibraryMap library;
    try {
        if (!platform::PathExists(file)) {
            // A new template file: one type "装修" without categories.
            LibraryMap fresh;
            fresh[std::string(kDecorationTemplate)] = std::make_unique<FENLEI>();
            fresh.begin()->second->strName = kDecorationTemplate;
            platform::WriteFileAtomically(file, ItemTemplateBytes(fresh));
        }
    } catch (const fs::filesystem_error&) {
        return library;  // a program folder we may not write to: no templates
    }
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return library;
    try {
        TemplateFileParser(in, &library).Parse(kTemplateLayout);
    } catch (const TemplateFileError&) {
        // A damaged or cut-off file: what came before the damage is kept
        // (nothing when the start is not a template file's).
    }
    return library;
}
