#include "project/ProjectNames.h"

#include "platform/BinaryText.h"
#include "platform/CodePage.h"

namespace {

// The longest folder name the file systems we run on accept, in bytes.
constexpr size_t kMaxFolderNameBytes = 255;

// What every stored name refuses: control characters, "." and "..",
// characters the system code page cannot hold (names are also written into
// the program's own files), and a name that with `prefixBytes` before it is
// longer than a folder name may be.
std::string StoredNameRefusal(std::string_view name, std::size_t prefixBytes)
{
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return "名称中不能包含控制字符！";
    }
    if (name == "." || name == "..")
        return "名称不能是“.”或“..”！";
    std::string gbk;
    try {
        gbk = platform::Utf8ToGbk(name);
    } catch (const platform::CodePageError&) {
        return "名称中有无法保存的字符，或者名称太长！";
    }
    if (gbk.size() > platform::kMaxBinaryTextBytes || prefixBytes + name.size() > kMaxFolderNameBytes)
        return "名称中有无法保存的字符，或者名称太长！";
    return {};
}

}  // namespace

std::string ForbiddenCharactersMessage()
{
    std::string text = "名称中不能包含以下字符";
    for (const char* c : kForbiddenNameCharacters)
        text += c;
    return text;
}

std::string FolderNameRefusal(std::string_view name, std::string_view prefix)
{
    if (name.empty())
        return "名称不能为空！";
    for (const char* c : kForbiddenNameCharacters)
        if (name.find(c) != std::string_view::npos)
            return ForbiddenCharactersMessage();
    return StoredNameRefusal(name, prefix.size());
}

std::string DrawingNameRefusal(std::string_view name)
{
    if (name.find_first_of("/\\") != std::string_view::npos)
        return "图纸名称中不能包含“/”或“\\”！";
    if (std::string refusal = StoredNameRefusal(name, 0); !refusal.empty())
        return "图纸" + refusal;
    return {};
}

std::string ProjectTypeTag(std::string_view type)
{
    if (type == "通风空调工程")
        return "【风】";
    if (type == "电气设备安装工程")
        return "【电】";
    if (type == "给排水、采暖、燃气工程")
        return "【水】";
    if (type == "消防工程")
        return "【消】";
    return {};
}

std::string ProjectNodeLabel(std::string_view type, std::string_view name)
{
    return ProjectTypeTag(type) + std::string(name);
}

std::string NewProjectFolderName(std::string_view type, std::string_view name)
{
    const std::string tag = ProjectTypeTag(type);
    return tag.empty() ? std::string(kNewProjectFolderPrefix) + std::string(name) : std::string(name) + tag;
}
