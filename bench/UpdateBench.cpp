// The updater's transfer end to end: a signed archive of generated files is
// downloaded from a local HTTPS server after its signed manifest, checked
// against the manifest and unpacked, as the update worker does, beside the
// floor of the same archive fetched, digested and unpacked through the bare
// libraries (aim under 1.5 ×). Each runs in a child process of its own, so
// its peak memory is measured alone.
//
//   bench_update [megabytes]     (200 by default; aims: at least 100 MB/s,
//                                 peak memory under 50 MB)
#include "updater/MyFun.h"
#include "updater/UpdateManifest.h"

#include "BenchTiming.h"
#include "support/UpdateFixtures.h"

#include <curl/curl.h>
#include <sodium.h>
#include <unzip.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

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

// The floor: the same bytes through bare libraries, nothing checked but
// what the result needs: the archive fetched over the same HTTPS into a
// file (libcurl), its SHA-256 (libsodium) and each entry unpacked into its
// file (minizip). Folders of the entries are made as met.
int RunFloorChild(const std::string& url, const fs::path& caFile, const fs::path& folder)
{
    const fs::path archive = folder / "update.zip";
    std::FILE* out = std::fopen(archive.c_str(), "wb");
    CURL* h = curl_easy_init();
    if (!out || !h)
        return 20;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024L);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, out);
    const CURLcode got = curl_easy_perform(h);
    curl_easy_cleanup(h);
    std::fclose(out);
    if (got != CURLE_OK || sodium_init() < 0)
        return 21;
    std::vector<unsigned char> buffer(1 << 20);
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::FILE* in = std::fopen(archive.c_str(), "rb");
    if (!in)
        return 22;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;)
        crypto_hash_sha256_update(&state, buffer.data(), n);
    std::fclose(in);
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, hash);

    unzFile zip = unzOpen64(archive.c_str());
    if (!zip)
        return 23;
    int status = 0;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK && status == 0; rc = unzGoToNextFile(zip)) {
        char name[512];
        if (unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK) {
            status = 24;
            break;
        }
        const fs::path target = folder / fs::path(name).lexically_relative("update");
        fs::create_directories(target.parent_path());
        std::FILE* file = std::fopen(target.c_str(), "wb");
        if (!file)
            status = 25;
        for (int n; file && (n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0;)
            std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), file);
        if (file)
            std::fclose(file);
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return status;
}

// Runs this program again with `arguments` in a child process and waits;
// true when it ended well. `seconds` is the wall clock, `peak` its peak
// memory in MB.
bool RunChild(const char* self, const std::vector<std::string>& arguments, double& seconds, double& peak)
{
    std::vector<char*> argv{const_cast<char*>(self)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    seconds = benchtiming::Seconds(start);
    peak = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    if (argc == 6 && std::string(argv[1]) == "--child")
        return RunUpdateChild(argv[2], argv[3], argv[4], argv[5]);
    if (argc == 5 && std::string(argv[1]) == "--floor")
        return RunFloorChild(argv[2], argv[3], argv[4]);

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
    const fs::path floorFolder = work / "floor";
    fs::create_directories(floorFolder);
    double floorSeconds = 0, floorPeak = 0;
    const bool floorOk = RunChild(argv[0], {"--floor", server.Url("update.zip"), server.CertFile().string(),
                                            floorFolder.string()},
                                  floorSeconds, floorPeak) &&
                         fs::file_size(floorFolder / "data" / "part0.bin") ==
                             static_cast<std::uintmax_t>(std::min(10, megabytes)) << 20;
    fs::remove_all(floorFolder);
    double seconds = 0, peak = 0;
    const bool ok = RunChild(argv[0], {"--child", server.Url("update.zip"), maker.PublicHex(),
                                       server.CertFile().string(), temp.string()},
                             seconds, peak) &&
                    fs::file_size(temp / "data" / "part0.bin") ==
                        static_cast<std::uintmax_t>(std::min(10, megabytes)) << 20;

    std::printf("archive %.0f MB, %s\n", archiveMb, ok ? "downloaded, checked and unpacked" : "FAILED");
    std::printf("%-36s %9.3f s   %s\n", "floor: bare fetch, digest, unzip", floorSeconds, floorOk ? "" : "FAILED");
    benchtiming::Report("download, check, unpacking", seconds, "s", archiveMb / 100.0, "at 100 MB/s");
    benchtiming::ReportRatio("ratio update/floor", seconds, floorSeconds);
    std::printf("%-36s %9.1f MB/s   (aim at least 100)%s\n", "throughput", archiveMb / seconds,
                archiveMb / seconds < 100 ? "   UNDER" : "");
    benchtiming::Report("peak memory", peak, "MB", 50, "aim under 50 MB", 1);
    std::printf("%-36s %9.1f MB\n", "floor's peak memory", floorPeak);
    std::error_code ec;
    fs::remove_all(work, ec);
    return ok && floorOk ? 0 : 1;
}
