#include "updater/MyFun.h"

#include <curl/curl.h>
#include <sodium.h>
#include <unzip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool InitLibraries()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK && sodium_init() >= 0; });
    return ready;
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

struct Request {
    CurlHandle curl{nullptr, curl_easy_cleanup};
    HeaderList headers{nullptr, curl_slist_free_all};
};

int StopCallback(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* flag = static_cast<const std::atomic<bool>*>(stop);
    return flag && flag->load() ? 1 : 0;
}

// A GET that goes to the server (no cached copy), only over HTTPS with the
// certificate checked, a proxy taken from the environment as libcurl does,
// and ended by a stall or by the stop flag.
bool OpenRequest(Request& request, const std::string& url, const fs::path& caFile,
                 const std::atomic<bool>* stop)
{
    if (!InitLibraries())
        return false;
    request.curl.reset(curl_easy_init());
    if (!request.curl)
        return false;
    for (const char* header : {"Accept: */*", "Cache-Control: no-cache", "Pragma: no-cache"}) {
        curl_slist* grown = curl_slist_append(request.headers.get(), header);
        if (!grown)
            return false;
        request.headers.release();
        request.headers.reset(grown);
    }
    CURL* h = request.curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // runs on a worker thread
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    // A transfer that stalls for 30 s ends; a slow but moving one goes on.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, request.headers.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Novaltic/1.0");
    if (!caFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &StopCallback);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(stop));
    return true;
}

bool AnsweredOk(CURL* h)
{
    long status = 0;
    return curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
}

struct TextSink {
    std::string data;
    std::size_t limit = 0;
};

std::size_t WriteText(char* ptr, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<TextSink*>(user);
    const std::size_t length = size * count;
    if (length > sink->limit - sink->data.size())
        return 0;  // longer than any reply of the service: refused
    sink->data.append(ptr, length);
    return length;
}

struct FileSink {
    std::FILE* file = nullptr;
    CURL* curl = nullptr;
    std::uint64_t done = 0;
    std::uint64_t limit = 0;
    const CMyFun::Progress* progress = nullptr;
    const std::atomic<bool>* stop = nullptr;
};

std::size_t WriteFile(char* ptr, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<FileSink*>(user);
    const std::size_t length = size * count;
    if (sink->stop && sink->stop->load())
        return 0;
    // Counted here, not only against the announced length: a chunked body
    // announces none.
    if (length > sink->limit - sink->done)
        return 0;
    if (std::fwrite(ptr, 1, length, sink->file) != length)
        return 0;
    sink->done += length;
    if (*sink->progress) {
        curl_off_t total = -1;
        curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        (*sink->progress)(sink->done, total > 0 ? static_cast<std::uint64_t>(total) : 0);
    }
    return length;
}

// An entry's name split into its parts, or nothing when the name may not be
// unpacked: absolute, with a drive, a back slash, a control character, an
// empty, "." or ".." part.
std::optional<std::vector<std::string>> EntryParts(std::string_view name)
{
    if (name.empty() || name.front() == '/')
        return std::nullopt;
    for (const char c : name)
        if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return std::nullopt;
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at < name.size()) {
        const std::size_t slash = std::min(name.find('/', at), name.size());
        const std::string_view part = name.substr(at, slash - at);
        if (part.empty() || part == "." || part == "..")
            return std::nullopt;
        parts.emplace_back(part);
        at = slash + 1;
    }
    return parts;
}

struct Entry {
    std::vector<std::string> parts;  // below the dropped top folder
    bool folder = false;
    std::uint64_t size = 0;
    std::optional<mode_t> mode;  // the permission bits an archive made on Unix keeps
};

// The permission bits a file is made with. An archive made on Unix keeps
// them, without setuid, setgid, sticky or write by group and others, and
// always readable and writable by its owner (the next update replaces it).
// Other archives keep none: a program (an ELF file or a "#!" script) is then
// 0755 and anything else 0644.
mode_t FileMode(const std::optional<mode_t>& kept, std::string_view head)
{
    if (kept)
        return (*kept & 0755) | S_IRUSR | S_IWUSR;
    const bool program = head.starts_with("\x7f" "ELF") || head.starts_with("#!");
    return program ? 0755 : 0644;
}

// Makes every folder of parts below base, refusing anything on the way that
// is not a real folder (a link most of all).
bool MakeFolders(const fs::path& base, const std::vector<std::string>& parts, std::size_t count)
{
    fs::path at = base;
    for (std::size_t i = 0; i < count; ++i) {
        at /= parts[i];
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(at, ec);
        if (status.type() == fs::file_type::not_found) {
            if (::mkdir(at.c_str(), 0755) != 0)
                return false;
        } else if (status.type() != fs::file_type::directory) {
            return false;
        }
    }
    return true;
}

class ZipReader {
public:
    explicit ZipReader(const fs::path& path) : m_zip(unzOpen64(path.c_str())) {}
    ~ZipReader()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;
    unzFile get() const { return m_zip; }

private:
    unzFile m_zip;
};

std::optional<std::vector<Entry>> CheckedEntries(unzFile zip, std::uint64_t maxBytes)
{
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    for (int rc = unzGoToFirstFile(zip); rc != UNZ_END_OF_LIST_OF_FILE; rc = unzGoToNextFile(zip)) {
        if (rc != UNZ_OK)
            return std::nullopt;
        unz_file_info64 info{};
        char name[1024];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof name)
            return std::nullopt;
        const std::string_view text(name, info.size_filename);
        auto parts = EntryParts(text);
        if (!parts || (info.flag & 1) != 0)  // bit 0: encrypted
            return std::nullopt;
        // Archives made on Unix keep the file's mode in the high half of
        // the external attributes: only plain files and folders are taken.
        const bool madeOnUnix = (info.version >> 8) == 3;
        const auto unixMode = static_cast<unsigned>(info.external_fa >> 16);
        const unsigned mode = unixMode & S_IFMT;
        if (madeOnUnix && mode != 0 && mode != S_IFREG && mode != S_IFDIR)
            return std::nullopt;
        total += info.uncompressed_size;
        if (total > maxBytes)
            return std::nullopt;
        Entry entry;
        entry.folder = text.back() == '/';
        entry.size = info.uncompressed_size;
        if (madeOnUnix && (unixMode & 07777) != 0)
            entry.mode = static_cast<mode_t>(unixMode & 07777);
        if (text.find('/') != std::string_view::npos)
            parts->erase(parts->begin());
        entry.parts = std::move(*parts);
        if (entry.folder && entry.size != 0)
            return std::nullopt;
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool WriteEntry(unzFile zip, const fs::path& target, const Entry& entry)
{
    const std::uint64_t size = entry.size;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (status.type() == fs::file_type::directory)
        return false;
    if (status.type() != fs::file_type::not_found && ::unlink(target.c_str()) != 0)
        return false;
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        ::close(fd);
        return false;
    }
    std::vector<char> buffer(1 << 18);
    std::string head;  // the first bytes, which tell a program
    std::uint64_t written = 0;
    bool ok = true;
    while (ok) {
        const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n == 0)
            break;
        // A stream that inflates beyond its declared size is refused.
        ok = n > 0 && (written += static_cast<std::uint64_t>(n)) <= size;
        if (ok && head.size() < 4)
            head.append(buffer.data(), std::min<std::size_t>(4 - head.size(), static_cast<std::size_t>(n)));
        for (std::size_t done = 0; ok && done < static_cast<std::size_t>(n);) {
            const ssize_t w = ::write(fd, buffer.data() + done, static_cast<std::size_t>(n) - done);
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            if (ok)
                done += static_cast<std::size_t>(w);
        }
    }
    // Closing checks the entry's CRC.
    ok = unzCloseCurrentFile(zip) == UNZ_OK && ok && written == size;
    // Set after writing, and not through open(), so the umask plays no part.
    ok = ok && ::fchmod(fd, FileMode(entry.mode, head)) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

}  // namespace

std::optional<std::string> CMyFun::HttpGetText(const std::string& url, std::size_t limit)
{
    Request request;
    if (!OpenRequest(request, url, m_caFile, m_stop))
        return std::nullopt;
    TextSink sink;
    sink.limit = limit;
    CURL* h = request.curl.get();
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 30000L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteText);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    if (curl_easy_perform(h) != CURLE_OK || !AnsweredOk(h))
        return std::nullopt;
    return std::move(sink.data);
}

CMyFun::DownloadResult CMyFun::HttpDownloadFile(const std::string& url, const fs::path& file,
                                                const Progress& progress, std::uint64_t maxBytes)
{
    Request request;
    if (!OpenRequest(request, url, m_caFile, m_stop))
        return DownloadResult::Failed;
    ::unlink(file.c_str());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    std::FILE* out = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!out) {
        if (fd >= 0)
            ::close(fd);
        return DownloadResult::Failed;
    }
    std::setvbuf(out, nullptr, _IOFBF, 1 << 20);
    FileSink sink{out, request.curl.get(), 0, maxBytes, &progress, m_stop};
    CURL* h = request.curl.get();
    // An announced length over the limit is refused before any byte.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::min<std::uint64_t>(maxBytes, INT64_MAX)));
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteFile);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = curl_easy_perform(h);
    const bool closed = std::fclose(out) == 0;
    if (Stopped())
        return DownloadResult::Stopped;
    return rc == CURLE_OK && closed && AnsweredOk(h) ? DownloadResult::Done : DownloadResult::Failed;
}

std::optional<std::string> CMyFun::PublicKeyFromHex(std::string_view hex)
{
    if (!InitLibraries() || hex.size() != 2 * crypto_sign_PUBLICKEYBYTES)
        return std::nullopt;
    std::string key(crypto_sign_PUBLICKEYBYTES, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_hex2bin(reinterpret_cast<unsigned char*>(key.data()), key.size(), hex.data(), hex.size(),
                       nullptr, &length, &end) != 0 ||
        length != key.size() || end != hex.data() + hex.size())
        return std::nullopt;
    return key;
}

bool CMyFun::ExtractUpdateArchive(const fs::path& archive, const fs::path& folder, std::uint64_t maxBytes)
{
    ZipReader zip(archive);
    if (!zip.get())
        return false;
    const auto entries = CheckedEntries(zip.get(), maxBytes);
    if (!entries)
        return false;
    std::size_t index = 0;
    for (int rc = unzGoToFirstFile(zip.get()); rc == UNZ_OK; rc = unzGoToNextFile(zip.get()), ++index) {
        if (Stopped() || index >= entries->size())
            return false;
        const Entry& entry = (*entries)[index];
        if (entry.parts.empty())
            continue;  // the top folder itself
        if (entry.folder) {
            if (!MakeFolders(folder, entry.parts, entry.parts.size()))
                return false;
            continue;
        }
        if (!MakeFolders(folder, entry.parts, entry.parts.size() - 1))
            return false;
        fs::path target = folder;
        for (const auto& part : entry.parts)
            target /= part;
        if (!WriteEntry(zip.get(), target, entry))
            return false;
    }
    return index == entries->size();
}
