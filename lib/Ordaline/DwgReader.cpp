#include "Ordaline/DwgReader.h"

#include "Ordaline/DxfReader.h"
#include "platform/AtomicFile.h"
#include "platform/ProgramFolder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace ordaline {

namespace {

// The file versions the converter reads: R14, 2000, 2004, 2007, 2010, 2013
// and 2018 (which later versions still write).
constexpr std::array<std::string_view, 7> kReadVersions = {"AC1014", "AC1015", "AC1018", "AC1021",
                                                           "AC1024", "AC1027", "AC1032"};

// The converter's exit codes (tools/dwg2dxf/dwg2dxf.mjs).
enum ConverterExit { kNotDwg = 3, kUnknownVersion = 4, kDamaged = 5, kCannotWrite = 6 };

// A folder of our own in the temporary folder for the converted drawing and
// the converter's output, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "brevanta-dwg-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw CadReadError("无法在临时文件夹中建立读取DWG图纸所需的文件：" + std::string(std::strerror(errno)));
        m_path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

std::chrono::milliseconds TimeLimitFor(const DwgConverter& converter, std::uintmax_t bytes) {
    if (converter.timeLimit.count() > 0)
        return converter.timeLimit;
    return std::chrono::milliseconds(30'000 + static_cast<std::int64_t>(bytes / (1 << 20)) * 5'000);
}

}  // namespace

DwgConverter ProgramDwgConverter() {
    DwgConverter converter;
    converter.node = platform::FindOnPath("node");
    if (converter.node.empty())
        converter.node = platform::FindOnPath("nodejs");
    const fs::path script = platform::ProgramPath("dwg2dxf/dwg2dxf.mjs");
    std::error_code ec;
    if (fs::is_regular_file(script, ec))
        converter.script = script;
    return converter;
}

bool IsDwgHead(std::string_view head) {
    return head.rfind("AC10", 0) == 0;
}

std::string ConvertDwgToDxf(const std::string& path, const DwgConverter& converter, platform::ChildResult* run) {
    const fs::path source = fs::absolute(platform::Utf8Path(path));
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        throw CadReadError("无法打开图纸文件：" + path);
    const std::uintmax_t size = fs::file_size(source, ec);
    std::string head(6, '\0');
    {
        std::ifstream in(source, std::ios::binary);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<size_t>(in.gcount()));
    }
    if (!IsDwgHead(head))
        throw CadReadError("文件不是DWG格式的图纸，可能已损坏。");
    if (std::find(kReadVersions.begin(), kReadVersions.end(), head) == kReadVersions.end())
        throw CadReadError("不支持此版本的DWG图纸（" + head + "），只能读取R14至2018版本的DWG图纸。");

    std::error_code scriptError;
    if (converter.node.empty() || converter.script.empty() || !fs::is_regular_file(converter.script, scriptError))
        throw CadReadError("没有找到DWG转换程序（Node.js和dwg2dxf），无法读取DWG格式的图纸，请重新安装本程序。");

    ScratchFolder scratch;
    const fs::path output = scratch.Path() / "drawing.dxf";
    const fs::path log = scratch.Path() / "converter.log";
    // Only the baseline compiler for the wasm reader: V8 would otherwise
    // optimise it on background threads and make the process wait for them
    // at its end, ten seconds and more for a small drawing.
    const std::vector<std::string> argv = {converter.node.string(),
                                           "--liftoff-only",
                                           "--max-old-space-size=1024",
                                           converter.script.string(),
                                           source.string(),
                                           output.string()};
    platform::ChildLimits limits;
    limits.timeLimit = TimeLimitFor(converter, size);
    limits.memoryBytes = converter.memoryBytes;
    const platform::ChildResult result = platform::RunChildProcess(argv, limits, log);
    if (run)
        *run = result;

    using End = platform::ChildResult::End;
    switch (result.end) {
    case End::NotStarted:
        throw CadReadError("无法启动DWG转换程序：" + std::string(std::strerror(result.code)));
    case End::TimedOut:
        throw CadReadError("读取DWG图纸超过了" + std::to_string(limits.timeLimit.count() / 1000) +
                           "秒的时间限制，文件可能已损坏。");
    case End::Signalled:
        throw CadReadError("DWG转换程序意外结束，图纸可能已损坏或过大。");
    case End::Exited:
        break;
    }
    switch (result.code) {
    case 0:
        break;
    case kNotDwg:
        throw CadReadError("文件不是DWG格式的图纸，可能已损坏。");
    case kUnknownVersion:
        throw CadReadError("不支持此版本的DWG图纸，只能读取R14至2018版本的DWG图纸。");
    case kDamaged:
        throw CadReadError("DWG图纸已损坏或含有无法识别的内容，无法读取。");
    case kCannotWrite:
        throw CadReadError("无法写入转换后的图纸，请检查临时文件夹的剩余空间。");
    default:
        // Node ends with 134 when it runs out of memory under the cap.
        throw CadReadError("DWG转换程序意外结束，图纸可能已损坏或过大。");
    }
    std::string dxf;
    try {
        dxf = platform::ReadWholeFile(output);
    } catch (const fs::filesystem_error&) {
        // No output is a failed conversion, told below.
    }
    if (dxf.empty())
        throw CadReadError("DWG图纸已损坏或含有无法识别的内容，无法读取。");
    return dxf;
}

bool ReadDwgFile(const std::string& path, bool skipHatch, bool paperSpace, DissectCadFile& out,
                 const DwgConverter& converter) {
    out.Clear();
    const std::string dxf = ConvertDwgToDxf(path, converter);
    return ReadDxfText(dxf, skipHatch, paperSpace, out);
}

}  // namespace ordaline
