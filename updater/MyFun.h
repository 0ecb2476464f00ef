// The updater's toolbox: HTTPS queries and downloads, the maker's public key,
// the careful unpacking of an update archive, and small file operations.
// Nothing here touches a window; the dialog's worker calls it. The small file
// operations (MyFunFiles.cpp) need no outside library: the install uses them.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class CMyFun {
public:
    // The largest update-info reply and signature file taken.
    static constexpr std::size_t kReplyLimit = 64 * 1024;
    // The most an archive may unpack to, and the largest archive fetched.
    static constexpr std::uint64_t kMaxUnpackedBytes = 4ull << 30;
    static constexpr std::uint64_t kMaxArchiveBytes = 2ull << 30;

    CMyFun() = default;
    virtual ~CMyFun() = default;
    CMyFun(const CMyFun&) = delete;
    CMyFun& operator=(const CMyFun&) = delete;

    // A certificate file (PEM) to trust instead of the system's authorities,
    // for a maker who signs the server's certificate himself; empty: the
    // system's.
    void SetCaFile(std::filesystem::path caFile) { m_caFile = std::move(caFile); }
    // Transfers end soon after *stop becomes true.
    void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }

    // The body of an HTTPS GET answered with status 200, at most limit bytes;
    // nothing on any failure (no connection, another status, a longer body,
    // a stop).
    std::optional<std::string> HttpGetText(const std::string& url, std::size_t limit = kReplyLimit);

    enum class DownloadResult { Done, Failed, Stopped };
    // done and total bytes (total 0 when the server does not say), after
    // each piece that reached the file.
    using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;
    // Streams the body of an HTTPS GET answered with status 200 into file
    // (made anew). A body longer than maxBytes fails as soon as it passes
    // that many, whether the server announced its length or not. A failure
    // or a stop may leave a part of it.
    DownloadResult HttpDownloadFile(const std::string& url, const std::filesystem::path& file,
                                    const Progress& progress, std::uint64_t maxBytes = kMaxArchiveBytes);

    // The key of its 64 hex digits, or nothing.
    static std::optional<std::string> PublicKeyFromHex(std::string_view hex);

    // Unpacks the ZIP archive into folder with each entry's first folder
    // dropped ("update/bin/a" lands as "bin/a"). Every entry is checked
    // before anything is written: an absolute name, a drive, "." or ".."
    // parts, a back slash, a link or other special file, an encrypted entry
    // or more than maxBytes in all refuse the whole archive. Files are made
    // anew and folders on the way must be real folders, so nothing lands
    // outside folder. Files keep the permission bits an archive made on Unix
    // gives them, never setuid, setgid or writable by others; without them
    // a program (ELF or "#!") is made 0755, anything else 0644. False on any
    // failure (entries written before a failing one stay).
    bool ExtractUpdateArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                              std::uint64_t maxBytes = kMaxUnpackedBytes);

    // Deletes every file and link in folder and its subfolders, never
    // following a link. Keeps the folders, or, when removeItself, removes
    // the emptied folders and folder itself and returns whether that worked.
    static bool EmptyFolder(const std::filesystem::path& folder, bool removeItself);
    static bool PathExists(const std::filesystem::path& path);
    // The running program file, or an empty path when it cannot be read.
    static std::filesystem::path GetModuleFilePath();

private:
    bool Stopped() const { return m_stop && m_stop->load(); }

    std::filesystem::path m_caFile;
    const std::atomic<bool>* m_stop = nullptr;
};
