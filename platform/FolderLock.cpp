#include "platform/FolderLock.h"

#include "platform/RunningProcess.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::mutex g_heldLock;
std::map<std::string, std::weak_ptr<FolderLock>> g_held;  // by absolute file path

[[noreturn]] void ThrowErrno(int error, const std::string& what, const fs::path& file)
{
    throw std::system_error(error, std::generic_category(), what + " " + file.string());
}

std::string HolderText(const LockHolder& holder)
{
    std::ostringstream out;
    out << "user=" << holder.user << "\nhost=" << holder.host << "\npid=" << holder.pid
        << "\nsince=" << holder.since << "\n";
    return out.str();
}

LockHolder ParseHolder(const std::string& text)
{
    LockHolder holder;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        if (key == "user")
            holder.user = std::move(value);
        else if (key == "host")
            holder.host = std::move(value);
        else if (key == "since")
            holder.since = std::move(value);
        else if (key == "pid") {
            try {
                holder.pid = std::stol(value);
            } catch (const std::exception&) {
                holder.pid = 0;
            }
        }
    }
    return holder;
}

// At most a small file is read: a lock file is a few lines.
std::string ReadSmall(int fd)
{
    std::string text;
    char buffer[512];
    off_t offset = 0;
    while (text.size() < 4096) {
        const ssize_t got = pread(fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
        offset += got;
    }
    return text;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return fsync(fd) == 0 || errno == EINVAL;
}

// A lock file that names no computer tells nothing about who made it.
bool Unnamed(const LockHolder& holder)
{
    return holder.host.empty();
}

// Whether the name `file` still names the file open as `fd`.
bool SameFile(int fd, const fs::path& file)
{
    struct stat open {}, named {};
    return fstat(fd, &open) == 0 && stat(file.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// A filesystem that refuses advisory locks leaves only the holder text to go by.
bool LockFd(int fd)
{
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno != EWOULDBLOCK;
    }
    return true;
}

// Sets the advisory lock on the new file `fd` and writes the holder; on
// failure the file is closed and removed.
void LockAndWrite(int fd, const fs::path& file, const std::string& text)
{
    if (LockFd(fd) && WriteAll(fd, text))
        return;
    const int error = errno;
    close(fd);
    unlink(file.c_str());
    ThrowErrno(error, "cannot write", file);
}

// Makes `file` whole (holder written, advisory lock set) or returns -1 when a
// file of that name exists. A fresh file appears under its name only once
// complete (a hard link of a finished scratch file); where the filesystem has
// no hard links it is created in place.
int CreateWhole(const fs::path& file, const LockHolder& me)
{
    static int s_counter = 0;
    const fs::path scratch = file.parent_path() / (file.filename().string() + "." + me.host + "." +
                                                   std::to_string(me.pid) + "." + std::to_string(++s_counter));
    const std::string text = HolderText(me);
    int fd = open(scratch.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        ThrowErrno(errno, "cannot create", scratch);
    LockAndWrite(fd, scratch, text);
    if (link(scratch.c_str(), file.c_str()) == 0) {
        unlink(scratch.c_str());
        return fd;
    }
    const int linkError = errno;
    close(fd);
    unlink(scratch.c_str());
    if (linkError == EEXIST)
        return -1;
    if (linkError != EPERM && linkError != EOPNOTSUPP && linkError != ENOSYS && linkError != EMLINK)
        ThrowErrno(linkError, "cannot create", file);

    fd = open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            return -1;
        ThrowErrno(errno, "cannot create", file);
    }
    LockAndWrite(fd, file, text);
    return fd;
}

// Judges the lock file that stands in the way: removes it and returns true
// when it is stale, else throws FolderLockedError naming its holder.
bool RemoveStale(const fs::path& file, const LockHolder& me)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;  // let go meanwhile
        ThrowErrno(errno, "cannot read", file);
    }
    const LockHolder holder = ParseHolder(ReadSmall(fd));
    // Held while judged, so that of two programs taking over at once only
    // one removes the file.
    const bool letGo = flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool here = holder.host == me.host;
    // This process's own file under a name it does not hold (a copy, or a
    // folder moved while held) is a leftover too. A file that names no
    // computer (emptied or cut by a crash of the disk or the share) can only
    // be judged by its advisory lock.
    const bool stale = Unnamed(holder) ? letGo
                                       : here && (letGo || holder.pid == me.pid || !ProcessRunning(holder.pid));
    if (!stale) {
        close(fd);
        throw FolderLockedError(holder, file);
    }
    if (SameFile(fd, file))
        unlink(file.c_str());
    close(fd);
    return true;
}

std::string NowText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

}  // namespace

LockHolder LockHolder::Current()
{
    LockHolder me;
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name)
        me.user = entry->pw_name;
    else if (const char* name = std::getenv("USER"))
        me.user = name;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        me.host = host;
    me.pid = static_cast<long>(getpid());
    me.since = NowText();
    return me;
}

FolderLockedError::FolderLockedError(LockHolder holder, fs::path file)
    : std::runtime_error(file.string() + " is held by " + holder.user + "@" + holder.host + " (process " +
                         std::to_string(holder.pid) + ")"),
      m_holder(std::move(holder)),
      m_file(std::move(file))
{
}

FolderLock::~FolderLock()
{
    if (SameFile(m_fd, m_file))
        unlink(m_file.c_str());
    close(m_fd);
}

std::shared_ptr<FolderLock> TakeFolderLock(const fs::path& file, const LockHolder& me)
{
    std::error_code ec;
    fs::path absolute = fs::weakly_canonical(fs::absolute(file, ec), ec);
    if (ec)
        absolute = file;
    std::lock_guard guard(g_heldLock);
    std::erase_if(g_held, [](const auto& entry) { return entry.second.expired(); });
    if (auto held = g_held[absolute.string()].lock(); held && held->m_pid == me.pid)
        return held;
    // Two stale files in a row means someone else is taking it at the same time.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = CreateWhole(absolute, me);
        if (fd >= 0) {
            std::shared_ptr<FolderLock> lock(new FolderLock(absolute, fd, me.pid));
            g_held[absolute.string()] = lock;
            return lock;
        }
        RemoveStale(absolute, me);
    }
    throw FolderLockedError(ReadLockHolder(absolute), absolute);
}

bool FolderLockHeldByAnother(const fs::path& file, const LockHolder& me)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno != ENOENT;  // unreadable: left alone as if held
    const LockHolder holder = ParseHolder(ReadSmall(fd));
    const bool letGo = flock(fd, LOCK_SH | LOCK_NB) == 0;
    close(fd);
    if (Unnamed(holder))
        return !letGo;
    if (holder.host != me.host)
        return true;
    if (holder.pid == me.pid)
        return false;
    return !letGo && ProcessRunning(holder.pid);
}

LockHolder ReadLockHolder(const fs::path& file)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    LockHolder holder = ParseHolder(ReadSmall(fd));
    close(fd);
    return holder;
}

}  // namespace platform
