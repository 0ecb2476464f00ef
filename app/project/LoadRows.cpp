/*
 * Opens a project's database and brings its rows into memory, turning exceptions into message
 * boxes and a bool. OpenProjectOrTell comes first and reads the project record; LoadProjectRows
 * then needs the open database. A failed open closes the database again, and a failed load empties
 * the row table, so that a later call starts from the beginning.
 */
#include "app/project/LoadRows.h"

#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "platform/FailureText.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "project/ProjectLoading.h"
#include "settings/store/ProgramState.h"
#include "ui/DialogJindu.h"

#include <exception>
#include <functional>
#include <string>

bool OpenProjectOrTell(wxWindow* parent, Project& project, ordaline::ProjectCheck check,
                       const std::function<void(ManageFile&, Project&)>& read)
{
    ManageFile store(Program().m_strAppFolderA);
    try {
        store.Access_Open(project, check);
        if (read)
            read(store, project);
        else
            store.Access_ReadProject(project.Db(), project);
    } catch (const std::exception& e) {
        // The failure may have come after the open succeeded, so the database is closed here to
        // leave no half-read project open.
        store.Access_Close(project);
        platform::ShowMessage(platform::ToWx("工程“") + platform::ToWx(project.strName) + platform::ToWx("”无法打开：\n") +
                                  platform::ToWx(platform::FailureText(e)),
                              platform::MessageButtons::Ok, platform::MessageIcon::Warning, parent);
        return false;
    }
    return true;
}

bool LoadProjectRows(wxWindow* parent, Project& project)
{
    // Rows in memory count as loaded. Repeated calls therefore cost nothing and do not append the
    // same rows twice.
    if (!project.pTable->listRow.empty())
        return true;
    ProjectLoadReport report;
    try {
        ManageFile store;
        int rows = 0;
        try {
            rows = store.Access_CountRows(project.Db());
        } catch (const platform::DbError& e) {
            // A database error during counting is turned into a ProjectDatabaseError, so that it
            // reaches the handler below that points the user to the backups.
            throw ordaline::ProjectDatabaseErrorFor(e, project.Db().Path());
        }
        if (rows == 0) {
            // Nothing to read: the check of a project without rows is quick.
            ordaline::CheckProjectDatabase(project.Db());
            return true;
        }
        // The backup limit is copied here, before the work starts, so the worker gets a plain
        // string and does not read the settings itself.
        const std::string limit = Program().AppSettings.m_setBeifen.strVal;
        RunWithJindu(
            parent, [&](JinduState& progress) { report = LoadProjectRowsThread(project, progress, limit); },
            rows + 1);
    } catch (const ordaline::ProjectDatabaseError& e) {
        // Rows read before the failure are dropped, because a partly filled table would pass the
        // test at the top of this function as loaded on the next call.
        project.pTable->listRow.clear();
        platform::ShowMessage(platform::ToWx("工程“") + platform::ToWx(project.strName) + platform::ToWx("”无法打开：\n") +
                                  platform::ToWx(platform::FailureText(e)) +
                                  platform::ToWx("\n工程文件没有改动，可以在“工程备份数据管理”中恢复备份。"),
                              platform::MessageButtons::Ok, platform::MessageIcon::Error, parent);
        return false;
    } catch (const std::exception& e) {
        project.pTable->listRow.clear();
        platform::ShowMessage(platform::ToWx("工程“") + platform::ToWx(project.strName) + platform::ToWx("”的数据读取失败：\n") +
                                  platform::ToWx(platform::FailureText(e)),
                              platform::MessageButtons::Ok, platform::MessageIcon::Error, parent);
        return false;
    }
    // The rows are complete at this point and only the backup failed, so the user is warned and
    // the answer is still true.
    if (!report.backupError.empty())
        platform::ShowMessage(platform::ToWx("工程“") + platform::ToWx(project.strName) + platform::ToWx("”已打开，但自动备份失败：\n") +
                                  platform::ToWx(report.backupError),
                              platform::MessageButtons::Ok, platform::MessageIcon::Warning, parent);
    return true;
}
