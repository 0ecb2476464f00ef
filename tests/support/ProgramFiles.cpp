/*
 * Walks a build folder once, each folder before its contents, and sorts entries by kind and owner
 * execute bit.
 */
#include "support/ProgramFiles.h"

namespace fs = std::filesystem;

namespace testsupport {

// `target` must exist already, as a file directly in `source` may come before any folder. The link
// stores its path as given, so `source` should be absolute.
void CopyRunTimeFiles(const fs::path& source, const fs::path& target)
{
    for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), source);
        if (it->is_directory()) {
            if (it.depth() == 0 && relative == fs::path(u8"配置")) {
                // `continue` alone would still descend into the folder.
                it.disable_recursion_pending();
                continue;
            }
            fs::create_directories(target / relative);
        } else if (it->is_regular_file() &&
                   (it->status().permissions() & fs::perms::owner_exec) == fs::perms::none) {
            fs::copy_file(it->path(), target / relative);
        } else if (relative == fs::path("brevanta-xlsread")) {
            // The .xls reader the program runs, as the build made it.
            fs::create_symlink(it->path(), target / relative);
        }
    }
}

}  // namespace testsupport
