/*
 * Reads files whole and replaces them so that a name leads either to the old content or to the
 * finished new one. A replacement is built under a scratch name in the same folder and then
 * renamed over the target, which is a single step only within one file system. The scratch name
 * carries the process number and a running count, and the sweep for leftovers parses that same
 * pattern, so the two must change together. A caller that builds the scratch itself first asks for
 * its path, fills it, then hands it over for the rename.
 */
#include "platform/AtomicFile.h"

#include "platform/RunningProcess.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

fs::path ScratchName(const fs::path& file)
{
    // The process number keeps two programs apart and the atomic count the threads of one: process
    // 412 gets ".tmp412-0", then ".tmp412-1".
    static std::atomic<unsigned> counter{0};
    fs::path scratch = file;
    scratch += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return scratch;
}

}  // namespace

std::string ReadWholeFile(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw fs::filesystem_error("cannot open", file, std::error_code(errno, std::system_category()));
    struct stat info {};
    std::string bytes;
    int error = 0;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else {
        // The size is fixed here, so bytes appended later are not read; the last resize drops the
        // zeros left over when fewer arrive.
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = errno;
                break;
            }
            if (n == 0)
                break;   // shorter than it was a moment ago
            done += static_cast<size_t>(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    if (error != 0)
        throw fs::filesystem_error("cannot read", file, std::error_code(error, std::system_category()));
    return bytes;
}

void WriteFileAtomically(const fs::path& file, std::string_view bytes)
{
    const fs::path scratch = ScratchName(file);
    // O_EXCL makes the open fail when the scratch name is already taken, so nothing under that
    // name is written over.
    const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        throw fs::filesystem_error("cannot create", scratch, std::error_code(errno, std::generic_category()));
    // The error number comes in as an argument because closing and removing may set errno anew.
    // The exception names the target, not the scratch.
    const auto fail = [&](const char* what, int err) {
        std::error_code ignored;
        fs::remove(scratch, ignored);
        throw fs::filesystem_error(what, file, std::error_code(err, std::generic_category()));
    };
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            fail("cannot write", err);
        }
        done += static_cast<size_t>(n);
    }
    // The bytes must be on disk before the rename; otherwise a power cut could leave the new name
    // on a file whose data never arrived.
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        fail("cannot write", err);
    }
    // Some file systems report a failed write only at close, so the old file is not replaced until
    // this has succeeded.
    if (::close(fd) != 0)
        fail("cannot write", errno);
    std::error_code ec;
    fs::rename(scratch, file, ec);
    if (ec)
        fail("cannot replace", ec.value());
}

void CopyFileAtomically(const fs::path& from, const fs::path& to)
{
    const fs::path scratch = ScratchName(to);
    try {
        // A scratch left by an ended process that had the same number may hold this name; it is
        // overwritten instead of stopping the copy.
        fs::copy_file(from, scratch, fs::copy_options::overwrite_existing);
        fs::rename(scratch, to);
    } catch (...) {
        RemoveQuietly(scratch);
        throw;
    }
}

void RemoveDeadScratchFiles(const fs::path& folder) noexcept
{
    std::vector<fs::path> dead;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // "<name>.tmp<pid>-<n>", as ScratchName gives them, or a journal
        // SQLite kept beside one.
        for (const std::string_view journal : {"-journal", "-wal", "-shm"})
            if (name.ends_with(journal)) {
                name.resize(name.size() - journal.size());
                break;
            }
        // For "plan.db.tmp412-3-wal" the journal ending is already off, the tail is "412-3" and
        // the owner is process 412. A name that begins with ".tmp" has no file name before it and
        // is skipped.
        const std::size_t tmp = name.rfind(".tmp");
        if (tmp == std::string::npos || tmp == 0)
            continue;
        const std::string tail = name.substr(tmp + 4);
        const std::size_t dash = tail.find('-');
        // The tail must be digits, one dash, digits: "412-", "-3" and "412-3-1" are all left
        // alone, as they may be a user's own files.
        if (dash == 0 || dash == std::string::npos || dash + 1 == tail.size() ||
            tail.find_first_not_of("0123456789-") != std::string::npos || tail.find('-', dash + 1) != std::string::npos)
            continue;
        const long pid = std::strtol(tail.substr(0, dash).c_str(), nullptr, 10);
        // A running program may be in the middle of its own replacement.
        if (pid <= 0 || pid == ::getpid() || ProcessRunning(pid))
            continue;
        std::error_code statError;
        // The status is that of the entry itself, so a link or folder with a matching name stays.
        // Removal waits until the listing is done, so the folder does not change under the
        // iterator.
        if (fs::is_regular_file(fs::symlink_status(it->path(), statError)))
            dead.push_back(it->path());
    }
    for (const fs::path& file : dead)
        RemoveQuietly(file);
}

fs::path ScratchPathBeside(const fs::path& file)
{
    return ScratchName(file);
}

void ReplaceWithScratch(const fs::path& scratch, const fs::path& file)
{
    const auto fail = [&](const char* what, int err) {
        RemoveQuietly(scratch);
        throw fs::filesystem_error(what, file, std::error_code(err, std::generic_category()));
    };
    const int fd = ::open(scratch.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot write", errno);
    // fsync works on the file, not on the descriptor that wrote it, so this read-only one also
    // flushes what the caller wrote through another.
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        fail("cannot write", err);
    }
    ::close(fd);
    std::error_code ec;
    fs::rename(scratch, file, ec);
    if (ec)
        fail("cannot replace", ec.value());
}

bool PathExists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::optional<int> FirstFreeNumber(int from, const std::function<bool(int)>& held, int last)
{
    for (int n = from; n <= last; ++n) {
        if (!held(n))
            return n;
        // Leaving before the increment keeps n from overflowing when last is the largest int.
        if (n == last)
            break;
    }
    return std::nullopt;
}

void RemoveQuietly(const fs::path& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

}  // namespace platform
