// A project on disk with drawings, rows, related rows and elements, and a
// fresh Project object opened on it the way the project tree opens one.
#pragma once

#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "platform/Sqlite.h"
#include "support/WxTestUtil.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace loadingtest {

namespace fs = std::filesystem;

inline fs::path U8(const std::string& text)
{
    return fs::path(std::u8string(text.begin(), text.end()));
}

inline std::tm Time(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

class ProjectOnDisk : public testing::Test {
protected:
    fs::path Folder() const { return m_folder.Path() / "工程"; }
    fs::path DatabaseFile() const { return Folder() / U8(std::string(ordaline::kProjectDatabaseName)); }

    // `rows` main rows spread over drawings "一层" and "二层" (their order
    // numbers descending, so iShunxu order differs from insertion order);
    // every third row carries two related rows; each row links two elements.
    void Create(int rows)
    {
        fs::create_directories(Folder());
        ManageFile store;
        Project project;
        project.strFolder = Folder().string();
        project.strName = "测试工程";
        project.strProjectType = "装修";
        store.Access_Create(project);
        platform::Database& db = project.Db();
        store.Access_WriteProject(db, project);
        for (const char* name : {"一层", "二层"}) {
            Drawing drawing;
            drawing.strName = name;
            store.Access_AddDraw(db, drawing);
        }
        platform::Transaction tx(db);
        int childId = 1000;
        int element[2] = {0, 0};
        for (int i = 1; i <= rows; ++i) {
            const int d = i % 2;
            RowData row;
            row.iCount = i;
            row.iShunxu = rows - i;
            row.strDrawName = d ? "一层" : "二层";
            row.strMingcheng = "项目" + std::to_string(i);
            row.strGong = "2*" + std::to_string(i) + "=" + std::to_string(2 * i);
            row.strXishu = std::to_string(i % 3 + 1);
            row.strXiugai = "0100000000000000";
            row.strOldBeishu = "旧" + std::to_string(i);
            for (int e = 0; e < 2; ++e) {
                CCeliangLine line;
                line.iNum = ++element[d];
                line.iRowNum = i;
                store.Access_AddCL(db, line, row.strDrawName);
            }
            if (i % 3 == 0) {
                for (int c = 0; c < 2; ++c) {
                    auto child = std::make_unique<RowData>();
                    child->iCount = ++childId;
                    child->strDrawName = row.strDrawName;
                    child->strMingcheng = "相关" + std::to_string(i) + "-" + std::to_string(c);
                    child->strGong = "1=" + std::to_string(c);
                    child->strXishu = "3";
                    row.AddChild(std::move(child));
                }
            }
            store.Access_AddRow(db, row);
        }
        tx.Commit();
    }

    // What the tree does on the first click: open, read record and drawings.
    // The tree opens with ProjectCheck::Light and leaves the check of the
    // whole file to the load; a test of that check opens the same way.
    std::unique_ptr<Project> Open(ordaline::ProjectCheck check = ordaline::ProjectCheck::Full)
    {
        auto project = std::make_unique<Project>();
        project->strFolder = Folder().string();
        ManageFile store;
        store.Access_Open(*project, check);
        store.Access_ReadProject(project->Db(), *project);
        return project;
    }

    platform::Database Db() { return platform::Database::Open(DatabaseFile(), platform::OpenMode::ReadWrite); }

    // The first value of a query's first row (-1 / "" without a row); the
    // statement is finished on return, so it holds no lock afterwards.
    static int Count(platform::Database& db, const char* sql)
    {
        auto q = db.Prepare(sql);
        return q.Step() ? q.GetInt(0) : -1;
    }
    static std::string Text(platform::Database& db, const char* sql)
    {
        auto q = db.Prepare(sql);
        return q.Step() ? q.GetText(0) : std::string();
    }

private:
    testsupport::TempFolder m_folder;
};

}  // namespace loadingtest
