#include "Ordaline/DwgReader.h"

#include "Ordaline/DxfReader.h"
#include "platform/AtomicFile.h"
#include "platform/ProgramFolder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace ordaline {

namespace {

// The converter's scratch folders: "brevanta-dwg-<pid>-<tail>".
constexpr std::string_view kScratchPrefix = "brevanta-dwg";

// The file versions the converter reads: R14, 2000, 2004, 2007, 2010, 2013
// and 2018 (which later versions still write).
constexpr std::array<std::string_view, 7> kReadVersions = {"AC1014", "AC1015", "AC1018", "AC1021",
                                                           "AC1024", "AC1027", "AC1032"};

// The converter's exit codes (tools/dwg2dxf/dwg2dxf.mjs).
enum ConverterExit {
    kNotDwg = 3,
    kUnknownVersion = 4,
    kDamaged = 5,
    kCannotWrite = 6,
    kObjectsLost = 7,
    kReaderMissing = 8,
};

// How a missing piece of the DWG reader gets back: a program built from
// source gets Node.js and LibreDWG from scripts/setup.sh and the copy into
// the program folder from the build; an installed one from its installer.
constexpr const char* kInstallAdvice =
    "从源代码构建时，请运行scripts/setup.sh（它会安装Node.js和转换程序所需的软件包）后重新构建；"
    "否则请重新安装本程序。";

std::string NodeMissingMessage() {
    return "没有找到Node.js，无法读取DWG格式的图纸：DWG转换程序要用它运行。请安装Node.js"
           "（例如在终端中运行 sudo apt-get install nodejs）后再添加图纸；" +
           std::string(kInstallAdvice);
}

std::string ScriptMissingMessage(const fs::path& script) {
    return "没有找到DWG转换程序（" + (script.empty() ? std::string("dwg2dxf/dwg2dxf.mjs") : script.string()) +
           "），无法读取DWG格式的图纸。" + kInstallAdvice;
}

std::string ReaderMissingMessage() {
    return "DWG转换程序旁没有DWG读取组件（LibreDWG，程序文件夹中的dwg2dxf/wasm），或者它已不完整，"
           "无法读取DWG格式的图纸。" +
           std::string(kInstallAdvice);
}

// The heads of drawings older than R14: R1.x and R2.x ("AC1.40", "AC2.10"),
// MicroCAD ("MC0.0") and R2.5 to R13 ("AC1002" … "AC1012").
bool IsOldDwgHead(std::string_view head) {
    if (head.rfind("AC1.", 0) == 0 || head.rfind("AC2.", 0) == 0 || head.rfind("MC0.0", 0) == 0)
        return true;
    return head.size() == 6 && head.rfind("AC10", 0) == 0 && head.compare("AC1014") < 0;
}

std::string TooOldMessage(const std::string& head) {
    return "DWG图纸的版本太旧（R14之前，" + head + "），无法读取，只能读取R14至2018版本的DWG图纸。请在CAD软件中将图纸另存为较新的版本后再添加。";
}

// A drawing the converter read only in part is refused: a quantity taken
// off a drawing with entities missing would be short without a sign, and so
// would one counted through a block (a lamp) short of an entity. The
// converter tells "lost READ DECLARED ERRORS [BLOCK]" (see dwg2dxf.mjs).
std::string ObjectsLostMessage(const std::string& report) {
    long long read = -1, declared = -1, bits = 0;
    // The converter's line is the last one starting so, after whatever
    // Node.js may have said before it; a block name may hold the word too.
    std::string line;
    {
        std::istringstream lines(report);
        for (std::string each; std::getline(lines, each);)
            if (each.rfind("lost ", 0) == 0)
                line = each;
    }
    std::istringstream in(line);
    std::string word;
    in >> word >> read >> declared >> bits;
    const bool told = word == "lost" && !in.fail();
    std::string block;
    if (told) {
        std::getline(in >> std::ws, block);
        while (!block.empty() && (block.back() == '\r' || block.back() == ' '))
            block.pop_back();
    }
    const std::string where = block.empty() ? "图纸" : "图块“" + block + "”";
    std::string what;
    if (!told)
        what = "部分对象无法读取";
    else if (declared >= 0)
        what = where + "记有" + std::to_string(declared) + "个图元，只能读出其中" + std::to_string(read) + "个，其余" +
               std::to_string(declared - read) + "个已丢失";
    else if (read == 0)
        what = (block.empty() ? std::string() : where + "的") + "图元从第1个起就已断开，无法读出";
    else if (read > 0)
        what = (block.empty() ? std::string() : where + "的") + "图元在第" + std::to_string(read) +
               "个之后断开，其后有图元已丢失";
    else
        what = "部分图元的类型或所引用的图层、图块已无法读取";
    return "DWG图纸已损坏（" + what + "），为免少算工程量，没有读取此图纸。请打开原图纸检查或修复后再添加。";
}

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

void RemoveLeftoverDwgFolders(const fs::path& in) {
    platform::RemoveEndedScratchFolders(in, kScratchPrefix);
}

bool IsDwgHead(std::string_view head) {
    return head.rfind("AC10", 0) == 0 || IsOldDwgHead(head);
}

std::string ConvertDwgToDxf(const std::string& path, const DwgConverter& converter, platform::ChildResult* run) {
    const fs::path source = fs::absolute(platform::Utf8Path(path));
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        throw CadReadError("无法打开图纸文件。");
    const std::uintmax_t size = fs::file_size(source, ec);
    std::string head(6, '\0');
    {
        std::ifstream in(source, std::ios::binary);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<size_t>(in.gcount()));
    }
    if (!IsDwgHead(head))
        throw CadReadError("文件不是DWG格式的图纸，可能已损坏。");
    if (IsOldDwgHead(head))
        throw CadReadError(TooOldMessage(head));
    if (std::find(kReadVersions.begin(), kReadVersions.end(), head) == kReadVersions.end())
        throw CadReadError("不支持此版本的DWG图纸（" + head + "），只能读取R14至2018版本的DWG图纸。");

    if (converter.node.empty())
        throw CadReadError(NodeMissingMessage());
    std::error_code scriptError;
    if (converter.script.empty() || !fs::is_regular_file(converter.script, scriptError))
        throw CadReadError(ScriptMissingMessage(converter.script));

    std::optional<platform::ScratchFolder> scratch;
    try {
        scratch.emplace(kScratchPrefix);
    } catch (const std::system_error& error) {
        throw CadReadError("无法在临时文件夹中建立读取DWG图纸所需的文件：" + std::string(std::strerror(error.code().value())));
    }
    const fs::path output = scratch->Path() / "drawing.dxf";
    const fs::path log = scratch->Path() / "converter.log";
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
    // The limit is on the converter's processor time, which a busy machine
    // does not stretch; the clock only guards against a converter that
    // hangs without computing.
    limits.cpuLimit = TimeLimitFor(converter, size);
    limits.timeLimit = limits.cpuLimit * 4;
    limits.memoryBytes = converter.memoryBytes;
    const platform::ChildResult result = platform::RunChildProcess(argv, limits, log);
    if (run)
        *run = result;

    using End = platform::ChildResult::End;
    switch (result.end) {
    case End::NotStarted:
        throw CadReadError("无法启动DWG转换程序：" + std::string(std::strerror(result.code)));
    case End::CpuLimit:
        throw CadReadError("读取DWG图纸超过了" + std::to_string((limits.cpuLimit.count() + 999) / 1000) +
                           "秒的时间限制，文件可能已损坏。");
    case End::TimedOut:
        throw CadReadError("DWG转换程序在" + std::to_string(limits.timeLimit.count() / 1000) +
                           "秒内没有结束，超过了时间限制，文件可能已损坏。");
    case End::Signalled:
    case End::Stopped:  // no stop request is given here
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
    case kObjectsLost: {
        std::string report;
        try {
            report = platform::ReadWholeFile(log);
        } catch (const fs::filesystem_error&) {
            // Worded without the counts below.
        }
        throw CadReadError(ObjectsLostMessage(report));
    }
    case kDamaged: {
        std::string report;
        try {
            report = platform::ReadWholeFile(log);
        } catch (const fs::filesystem_error&) {
            // Worded without the cause.
        }
        // A section whose check sum is wrong may read as a drawing that is
        // not the one drawn: nothing of it is taken.
        if (report.find("wrong CRC") != std::string::npos)
            throw CadReadError("DWG图纸已损坏（校验码不符，读出的图元可能与原图不同），为免算错工程量，没有读取此图纸。"
                               "请打开原图纸检查或修复后再添加。");
        throw CadReadError("DWG图纸已损坏或含有无法识别的内容，无法读取。");
    }
    case kReaderMissing:
        throw CadReadError(ReaderMissingMessage());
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
