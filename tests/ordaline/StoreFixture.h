// A project folder of its own for each test, with a project database made
// from the build's seed.
#pragma once

#include "support/BuildPaths.h"
#include "support/TempDir.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ordaline_test {

inline std::filesystem::path ProgramDir()
{
    return std::filesystem::path(ORDALINE_TEST_PROGRAM_DIR);
}

inline std::filesystem::path SeedPath()
{
    return ProgramDir() / std::filesystem::path(u8"sysfileDQ.vt");
}

inline std::string Utf8(const std::filesystem::path& path)
{
    // u8string yields char8_t text, which does not convert to std::string; copying it element by
    // element keeps the UTF-8 bytes as they are.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::string ReadBytes(const std::filesystem::path& file)
{
    // Binary mode keeps line ends untranslated, so two files can be compared byte for byte; a file
    // that does not open reads as an empty string.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class TempDir : public testsupport::TempDir {
public:
    TempDir() : testsupport::TempDir("ordaline") {}
};

// A new project in "<temp>/【电】一号楼" with its database open.
class StoreTest : public ::testing::Test {
protected:
    StoreTest() : store(Utf8(ProgramDir()))
    {
        folder = temp.Path() / std::filesystem::path(u8"【电】一号楼");
        std::filesystem::create_directories(folder);
        project.strFolder = Utf8(folder);
        project.strName = "一号楼";
        project.strProjectType = "电气设备安装工程";
        // Creating comes first: the next call writes through project.Db(), which needs the
        // database to be open.
        store.Access_Create(project);
        store.Access_WriteProject(project.Db(), project);
    }

    platform::Database& Db() { return project.Db(); }

    int Count(const char* sql)
    {
        auto q = Db().Prepare(sql);
        // A query without a result row gives -1, which no count(*) can return, so it cannot pass
        // for an empty table.
        return q.Step() ? q.GetInt(0) : -1;
    }

    // Declared first and so destroyed last: project, which holds the open database inside this
    // folder, goes before it.
    TempDir temp;
    std::filesystem::path folder;
    ManageFile store;
    Project project;
};

}  // namespace ordaline_test
