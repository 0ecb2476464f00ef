/*
 * Checks that bytes form a complete item template or norm library by reading through the whole
 * structure and keeping nothing of it. The file functions load the file and pass its bytes to the
 * byte functions, which run a Walker with the layout of the expected format. The Walker reads one
 * stream forward, so an instance serves a single walk. Returning normally means that the contents
 * matched to the last byte; a mismatch is thrown as TemplateFileError.
 */
#include "libraries/TemplateFile.h"

#include "platform/BinaryText.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The two formats share their nesting and differ in the leading mark and in the number of texts
// per item.
struct Layout {
    bool magic;
    int itemTexts;
};

constexpr Layout kTemplateLayout{true, 10};
constexpr Layout kNormLayout{false, 3};
constexpr int kSizeTexts = 3;

// Walks the tree and throws at the first thing that is not there.
class Walker {
public:
    explicit Walker(std::string_view bytes) : m_in(std::string(bytes), std::ios::in | std::ios::binary) {}

    // Each level is a count followed by that many elements: types, categories, items, sizes. An
    // item with 2 sizes has 10 + 2 * 3 = 16 texts in the template layout and 3 + 2 * 3 = 9 in the
    // norm layout. A count of zero is valid and leaves that level empty.
    void Walk(const Layout& layout)
    {
        if (layout.magic) {
            char magic[kItemTemplateMagic.size()] = {};
            if (!m_in.read(magic, sizeof magic) || std::string_view(magic, sizeof magic) != kItemTemplateMagic)
                throw TemplateFileError("文件开头不是模板文件的标记。");
        }
        const std::int32_t types = Count("类型数");
        for (std::int32_t t = 0; t < types; ++t) {
            Text("类型名称");
            const std::int32_t categories = Count("类别数");
            for (std::int32_t c = 0; c < categories; ++c) {
                Text("类别名称");
                const std::int32_t items = Count("项目数");
                for (std::int32_t i = 0; i < items; ++i) {
                    for (int n = 0; n < layout.itemTexts; ++n)
                        Text("项目");
                    const std::int32_t sizes = Count("规格数");
                    for (std::int32_t s = 0; s < sizes; ++s)
                        for (int n = 0; n < kSizeTexts; ++n)
                            Text("规格");
                }
            }
        }
        // Bytes left over mean that the counts do not describe the whole contents.
        if (m_in.peek() != std::char_traits<char>::eof())
            throw TemplateFileError("文件在最后一项之后还有多余的内容。");
    }

private:
    std::int32_t Count(const char* what)
    {
        std::int32_t count = 0;
        try {
            count = platform::ReadInt32(m_in);
        } catch (const platform::BinaryTextError&) {
            throw TemplateFileError(std::string("文件不完整：缺少") + what + "。");
        }
        // A negative count would skip its loop without an error, and the reading would go on as if
        // the list were empty.
        if (count < 0)
            throw TemplateFileError(std::string(what) + "不能是负数。");
        return count;
    }

    void Text(const char* what)
    {
        try {
            platform::ReadBinaryText(m_in);
        } catch (const platform::BinaryTextError& e) {
            throw TemplateFileError(std::string(what) + "的文字无法读取：" + e.what());
        }
    }

    std::istringstream m_in;
};

std::string ReadWhole(const fs::path& file)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec)
        throw TemplateFileError("文件无法读取：" + ec.message());
    // Tested before loading, so an oversized file is refused without filling memory. A file of
    // exactly the limit passes.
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

}  // namespace

void CheckItemTemplateBytes(std::string_view bytes)
{
    Walker(bytes).Walk(kTemplateLayout);
}

void CheckNormLibraryBytes(std::string_view bytes)
{
    Walker(bytes).Walk(kNormLayout);
}

void CheckItemTemplateFile(const fs::path& file)
{
    CheckItemTemplateBytes(ReadWhole(file));
}

void CheckNormLibraryFile(const fs::path& file)
{
    CheckNormLibraryBytes(ReadWhole(file));
}
