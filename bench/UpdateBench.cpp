// The updater's transfer end to end: a signed archive of generated files is
// downloaded from a local HTTPS server after its signed manifest, checked
// against the manifest and unpacked, as the update worker does. The work runs in a child process of
// its own, so its peak memory is measured alone.
//
//   bench_update [megabytes]     (200 by default; aims: at least 100 MB/s,
//                                 peak memory under 50 MB)
#include "updater/MyFun.h"
#include "updater/UpdateManifest.h"

#include "BenchTiming.h"
#include "support/UpdateFixtures.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// The worker's part: manifest, download, check, unpacking.
int RunUpdateChild(const std::string& url, const std::string& publicHex, const fs::path& caFile,
                   const fs::path& folder)
{
    CMyFun fun;
    fun.SetCaFile(caFile);
    const fs::path archive = folder / "update.zip";
    auto phase = std::chrono::steady_clock::now();
    auto lap = [&phase](const char* what) {
        std::printf("  %-34s %9.3f s\n", what, benchtiming::Seconds(phase));
        phase = std::chrono::steady_clock::now();
    };
    const auto text = fun.HttpGetText(url + std::string(novaltic::kManifestSuffix), 4096);
    const auto key = CMyFun::PublicKeyFromHex(publicHex);
    const auto manifest = text && key ? novaltic::ReadSignedManifest(*text, *key) : std::nullopt;
    if (!manifest || fun.HttpDownloadFile(url, archive, {}, manifest->size) != CMyFun::DownloadResult::Done)
        return 10;
    lap("manifest and download");
    const auto digest = novaltic::DigestFile(archive);
    if (!digest || digest->size != manifest->size || digest->sha256 != manifest->sha256)
        return 11;
    lap("checksum");
    if (!fun.ExtractUpdateArchive(archive, folder))
        return 12;
    lap("unpacking");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    if (argc == 6 && std::string(argv[1]) == "--child")
        return RunUpdateChild(argv[2], argv[3], argv[4], argv[5]);

    const int megabytes = argc > 1 ? std::atoi(argv[1]) : benchtiming::SizeFor(200, 2);
    const fs::path work = benchtiming::MakeWorkFolder("bench_update");
    if (work.empty() || megabytes <= 0)
        return 1;
    const fs::path site = work / "site";
    const fs::path temp = work / "temp";
    fs::create_directories(site);
    fs::create_directories(temp);

    // Files of random bytes (they do not compress, so the archive has the
    // size asked for), 10 MB each.
    std::mt19937_64 random(42);
    std::vector<testsupport::ZipEntry> entries{{"update/update.sh", "exit 0\n"}};
    for (int made = 0; made < megabytes; made += 10) {
        std::string content(static_cast<std::size_t>(std::min(10, megabytes - made)) << 20, '\0');
        for (std::size_t i = 0; i + 8 <= content.size(); i += 8) {
            const std::uint64_t value = random();
            std::memcpy(content.data() + i, &value, 8);
        }
        entries.push_back({"update/data/part" + std::to_string(made / 10) + ".bin", std::move(content)});
    }
    testsupport::WriteZip(site / "update.zip", entries);
    entries.clear();
    testsupport::MakerKey maker(work);
    maker.Sign(site / "update.zip");
    const double archiveMb = static_cast<double>(fs::file_size(site / "update.zip")) / (1 << 20);

    testsupport::UpdateServer server(site, work);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execl("/proc/self/exe", argv[0], "--child", server.Url("update.zip").c_str(), maker.PublicHex().c_str(),
              server.CertFile().c_str(), temp.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double seconds = benchtiming::Seconds(start);
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                    fs::file_size(temp / "data" / "part0.bin") ==
                        static_cast<std::uintmax_t>(std::min(10, megabytes)) << 20;

    std::printf("archive %.0f MB, %s\n", archiveMb, ok ? "downloaded, checked and unpacked" : "FAILED");
    benchtiming::Report("download, check, unpacking", seconds, "s", archiveMb / 100.0, "at 100 MB/s");
    std::printf("%-36s %9.1f MB/s   (aim at least 100)%s\n", "throughput", archiveMb / seconds,
                archiveMb / seconds < 100 ? "   UNDER" : "");
    benchtiming::Report("peak memory", static_cast<double>(usage.ru_maxrss) / 1024.0, "MB", 50, "aim under 50 MB",
                        1);
    std::error_code ec;
    fs::remove_all(work, ec);
    return ok ? 0 : 1;
}
