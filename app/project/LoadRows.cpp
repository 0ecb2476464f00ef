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
#include <string>

bool LoadProjectRows(wxWindow* parent, Project& project)
{
    const auto U = [](const char* utf8) { return wxString::FromUTF8(utf8); };
    if (!project.pTable->listRow.empty())
        return true;
    ProjectLoadReport report;
    try {
        ManageFile store;
        int rows = 0;
        try {
            rows = store.Access_CountRows(project.Db());
        } catch (const platform::DbError& e) {
            throw ordaline::ProjectDatabaseErrorFor(e, project.Db().Path());
        }
        if (rows == 0) {
            // Nothing to read: the check of a project without rows is quick.
            ordaline::CheckProjectDatabase(project.Db());
            return true;
        }
        const std::string limit = Program().AppSettings.m_setBeifen.strVal;
        RunWithJindu(
            parent, [&](JinduState& progress) { report = LoadProjectRowsThread(project, progress, limit); },
            rows + 1);
    } catch (const ordaline::ProjectDatabaseError& e) {
        project.pTable->listRow.clear();
        platform::ShowMessage(U("工程“") + platform::ToWx(project.strName) + U("”无法打开：\n") +
                                  platform::ToWx(platform::FailureText(e)) +
                                  U("\n工程文件没有改动，可以在“工程备份数据管理”中恢复备份。"),
                              platform::MessageButtons::Ok, platform::MessageIcon::Error, parent);
        return false;
    } catch (const std::exception& e) {
        project.pTable->listRow.clear();
        platform::ShowMessage(U("工程“") + platform::ToWx(project.strName) + U("”的数据读取失败：\n") +
                                  platform::ToWx(platform::FailureText(e)),
                              platform::MessageButtons::Ok, platform::MessageIcon::Error, parent);
        return false;
    }
    if (!report.backupError.empty())
        platform::ShowMessage(U("工程“") + platform::ToWx(project.strName) + U("”已打开，但自动备份失败：\n") +
                                  platform::ToWx(report.backupError),
                              platform::MessageButtons::Ok, platform::MessageIcon::Warning, parent);
    return true;
}
