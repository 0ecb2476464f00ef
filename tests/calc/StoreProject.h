// A project with a real project database in a folder of its own, removed
// after the test.
#pragma once

#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace calctest {

class StoreProject
{
public:
    StoreProject()
    {
        // mkdtemp writes the folder's final name over the X characters, so it needs this writable
        // string and not a temporary.
        std::string pattern = (std::filesystem::temp_directory_path() / "calc-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_folder = pattern;
        const auto file = m_folder / std::filesystem::path(ordaline::kProjectDatabaseName);
        // The seed has to be in place before the database is opened from the same path.
        ordaline::WriteProjectSeed(file);
        project.strFolder = m_folder.string();
        project.strName = "测试";
        project.strProjectType = "装修";
        project.database = ordaline::OpenProjectDatabase(file);
        ManageFile().Access_WriteProject(project.Db(), project);
    }
    ~StoreProject()
    {
        // Closes this project's handle before its file is deleted.
        project.database.reset();
        // The error code keeps remove_all from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    StoreProject(const StoreProject&) = delete;
    StoreProject& operator=(const StoreProject&) = delete;

    Project project;

private:
    std::filesystem::path m_folder;
};

}  // namespace calctest
