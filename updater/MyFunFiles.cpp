// CMyFun's small file operations. They use no outside library, so the
// install and the main program's start, which tidies what an update left,
// link them without libcurl, libsodium or minizip.
#include "updater/MyFun.h"

#include <system_error>

namespace fs = std::filesystem;

bool CMyFun::EmptyFolder(const fs::path& folder, bool removeItself)
{
    std::error_code ec;
    if (fs::symlink_status(folder, ec).type() != fs::file_type::directory)
        return false;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statEc;
        if (it->symlink_status(statEc).type() == fs::file_type::directory)
            EmptyFolder(it->path(), removeItself);
        else
            fs::remove(it->path(), statEc);  // a link goes, never what it points at
    }
    if (!removeItself)
        return true;
    return fs::remove(folder, ec) && !ec;
}

bool CMyFun::PathExists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

fs::path CMyFun::GetModuleFilePath()
{
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
}
