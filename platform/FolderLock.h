// A lock file that tells other running programs, on this computer or on
// another one sharing the folder, that a folder is in use and by whom.
//
// The file holds its holder (user, computer, process, time) and, while held,
// an advisory lock (flock) on it. Taking it creates the file whole, holder
// written and lock set, under its name in one step, so that no one sees a
// half-made lock. A lock file left by a run that ended without removing it is
// stale and is taken over: on this computer that is when its process is gone
// or no longer holds the advisory lock; a file that names no holder (empty
// or cut) when no process holds its advisory lock. A lock made on another computer is
// never judged stale here, as advisory locks over a network share cannot be
// trusted; the refusal names the file so that the user can remove it once
// that computer has let the folder go.
//
//   std::shared_ptr<platform::FolderLock> lock = platform::TakeFolderLock(folder / "x.lock");
//   // ... the folder is ours until the last copy of `lock` goes
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace platform {

struct LockHolder {
    std::string user;
    std::string host;
    long pid = 0;
    std::string since;  // local time the lock was taken, "YYYY-MM-DD HH:MM"

    // This process.
    static LockHolder Current();
};

// Another holder has the lock (or a file that cannot be judged stale stands
// in its place).
class FolderLockedError : public std::runtime_error {
public:
    FolderLockedError(LockHolder holder, std::filesystem::path file);
    const LockHolder& Holder() const noexcept { return m_holder; }
    const std::filesystem::path& File() const noexcept { return m_file; }

private:
    LockHolder m_holder;
    std::filesystem::path m_file;
};

class FolderLock {
public:
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // Removes the lock file (when it is still ours) and lets the lock go.
    ~FolderLock();

    const std::filesystem::path& File() const noexcept { return m_file; }

private:
    friend std::shared_ptr<FolderLock> TakeFolderLock(const std::filesystem::path&, const LockHolder&);
    FolderLock(std::filesystem::path file, int fd, long pid) : m_file(std::move(file)), m_fd(fd), m_pid(pid) {}
    std::filesystem::path m_file;
    int m_fd;
    long m_pid;  // the holder's process
};

// Takes the lock file `file` for `me`. Within one process the lock is shared:
// a second take by the same holder process gives the same lock. Throws
// FolderLockedError when another holds it, std::system_error when the file
// cannot be made (a folder that cannot be written).
std::shared_ptr<FolderLock> TakeFolderLock(const std::filesystem::path& file,
                                           const LockHolder& me = LockHolder::Current());

// Whether another running program holds the lock file `file` (one made on
// another computer counts as held), without taking it: a check for work
// that only tidies up and must leave a folder in use alone.
bool FolderLockHeldByAnother(const std::filesystem::path& file, const LockHolder& me = LockHolder::Current());

// The holder written in a lock file; an empty holder (pid 0) when the file
// is missing or holds no holder.
LockHolder ReadLockHolder(const std::filesystem::path& file);

}  // namespace platform
