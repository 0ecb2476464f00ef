// A started program whose registered projects hold drawings with entity
// files, pictures, rows, related rows and measurement elements, and helpers
// that read what the databases and folders hold afterwards.
#pragma once

#include "app/drawings/DeleteDrawings.h"
#include "app/drawings/DialogLaji.h"
#include "app/drawings/PasteDrawings.h"
#include "project/RecycleBin.h"
#include "app/manager/ManagerFixture.h"
#include "Ordaline/CadEntities.h"
#include "Ordaline/ProjectDatabase.h"
#include "ui/CommandIds.h"

#include <fstream>
#include <iterator>

namespace bintest {

using namespace managertest;

// What a drawing of a test project holds.
struct DrawingSetup {
    std::string name;
    bool picture = false;
    int rows = 2;  // main rows (at most 5), each with one related row and one element
};

inline std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline fs::path U8(const std::string& text)
{
    return fs::path(std::u8string(text.begin(), text.end()));
}

class RecycleBinTest : public ManagerTest {
protected:
    // Project "A" (一层 with its picture, 二层) registered and open, and 一层
    // deleted into the bin as the user confirms it; the project's folder.
    std::string OpenAWithFirstFloorDeleted()
    {
        const std::string folder = MakeBinProject("A", "A", {{"一层", true}, {"二层"}});
        WriteRegister([&](platform::Database& db) { AddRoot(db, folder); });
        StartOpen();
        m_messages.Answer(platform::MessageAnswer::Yes);
        RunOn({"A", "一层"}, CManageTreeWnd::ID_DELETE_DRAWING);
        return folder;
    }
    void SetUp() override
    {
        ManagerTest::SetUp();
        RegisterDrawingBinCommands();
    }

    // A project in folder projects/<folder> named `name` of type "装修",
    // whose drawing number n (from 1) has the entity file "YZN<n>" (bytes
    // kept in m_entityBytes under "<folder>/<drawing name>"), row ids from 10 * n (related rows from 10 * n + 5)
    // and order numbers from 100 * n. Its row-id counter and drawing-file counter are past them.
    std::string MakeBinProject(const std::string& folderName, const std::string& name,
                               const std::vector<DrawingSetup>& drawings)
    {
        const fs::path folder = Folder() / "projects" / U8(folderName);
        fs::create_directories(folder);
        ManageFile store(Folder().string());
        Project project;
        project.strFolder = folder.string();
        project.strName = name;
        project.strProjectType = "装修";
        project.iFileCount = static_cast<int>(drawings.size()) + 1;
        project.pTable->iRowCount = 10 * static_cast<int>(drawings.size()) + 9;
        store.Access_Create(project);
        store.Access_WriteProject(project.Db(), project);
        store.Access_UpdataProjieRowCount(project.Db(), project.pTable->iRowCount);
        store.Access_UpdataProjieFileCount(project.Db(), project.iFileCount);
        int n = 0;
        for (const DrawingSetup& setup : drawings) {
            ++n;
            Drawing d;
            d.strName = setup.name;
            d.strFileName = "YZN" + std::to_string(n);
            d.strDanwei = "mm";
            d.strBilichi = "1:" + std::to_string(100 * n);
            d.dbMaxX = 1000.5 * n;
            d.iCLJNum = 10 + n;
            d.fScale = 1.5 * n;
            store.Access_AddDraw(project.Db(), d);
            // An entity file of one line, its end telling the drawings apart.
            DissectCadFile dissect;
            auto line = std::make_unique<CAD_LINE>();
            line->id = 1;
            line->strLayer = name + "/" + setup.name;
            line->ptEnd = {static_cast<double>(n), 1};
            dissect.m_arrEntities.push_back(CAD_META{CAD_KIND_LINE, std::move(line)});
            dissect.RebuildIndex();
            store.WriteDrawingFile(folder / d.strFileName, dissect);
            m_entityBytes[folderName + "/" + setup.name] = ReadAll(folder / d.strFileName);
            if (setup.picture)
                std::ofstream(folder / (d.strFileName + ".jpg"), std::ios::binary) << "picture of " << setup.name;
            for (int r = 0; r < setup.rows; ++r) {
                RowData row;
                row.iCount = 10 * n + r;
                row.iShunxu = 100 * n + r;
                row.strDrawName = setup.name;
                row.strMingcheng = setup.name + " item " + std::to_string(r);
                row.strGong = "1+" + std::to_string(r);
                row.strBeizhu = "use " + std::to_string(r);
                row.strYuliu3 = "tied";
                row.iDelFlag = 2;
                row.strFlag = "1";
                row.strShijian = "2020-01-01";
                row.iRowColor = 255;
                auto child = std::make_unique<RowData>();
                child->iCount = 10 * n + 5 + r;
                child->strDrawName = setup.name;
                child->strMingcheng = "related " + std::to_string(r);
                child->strBeizhu = "own use";
                row.AddChild(std::move(child));
                store.Access_AddRow(project.Db(), row);
                CCeliangLine line;
                line.iNum = r + 1;
                line.iFlag = r == 0 ? 30 : 0;
                line.iRowNum = row.iCount;
                line.strL = std::to_string(2.5 * (r + 1));
                if (line.iFlag == 30)
                    line.listPoints = {{0, 0}, {1, 0}, {1, 1}};
                store.Access_AddCL(project.Db(), line, setup.name);
            }
            // An element linked to no row.
            CCeliangLine loose;
            loose.iNum = 50;
            store.Access_AddCL(project.Db(), loose, setup.name);
        }
        store.Access_Close(project);
        return project.strFolder;
    }

    // Starts the program and opens every registered project with its rows,
    // so that clicks on its nodes run no progress dialog of their own.
    void StartOpen()
    {
        Start();
        for (const auto& project : App().m_listProject)
            ASSERT_TRUE(Pane()->EnsureProjectOpen(*project));
        testsupport::RunEventLoopFor(50ms);
    }

    std::map<std::string, std::string> m_entityBytes;

    platform::Database& BinDb() { return *App().m_pRecycleProject->database; }
    fs::path BinFolder() const { return Folder() / U8(std::string(ordaline::kRecycleFolderName)); }
    std::vector<std::string> BinEntries() { return drawingbin::ListBinEntries(BinDb()); }

    // Selects a node as a click does, then runs a tree command.
    void RunOn(const std::vector<std::string>& path, int command)
    {
        const wxTreeItemId item = Find(path);
        ASSERT_TRUE(item.IsOk());
        Click(item);
        Pane()->OnProjectTreeCommand(command);
        testsupport::RunEventLoopFor(50ms);
    }

    // Right-clicks a node; while its menu is up, runs `meanwhile` and then
    // the command chosen (0: none), as choosing it from the menu does.
    void RightClick(const std::vector<std::string>& path, int command, const std::function<void()>& meanwhile = {})
    {
        const wxTreeItemId item = Find(path);
        ASSERT_TRUE(item.IsOk());
        const wxPoint point = IconPoint(item);
        bool shown = false;
        auto previous = CManageTreeWnd::SetMenuPresenter([&](wxWindow&, wxMenu&, const wxPoint&) {
            shown = true;
            if (meanwhile)
                meanwhile();
            if (command)
                Pane()->OnProjectTreeCommand(command);
        });
        Mouse(wxEVT_RIGHT_DOWN, point, false);
        const bool done = testsupport::RunEventLoopUntil([&] { return shown; }, 10s);
        CManageTreeWnd::SetMenuPresenter(std::move(previous));
        ASSERT_TRUE(done);
        testsupport::RunEventLoopFor(50ms);
    }

    // Runs the recycle-bin dialog with `inside` inside its modal loop; the
    // dialog is ended afterwards unless `inside` ended it.
    void WithBinDialog(const std::function<void(CDialogLaji&)>& inside)
    {
        CDialogLaji* shown = nullptr;
        wxTheApp->CallAfter([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CDialogLaji*>(window))
                    shown = dialog;
            ASSERT_NE(shown, nullptr);
            inside(*shown);
            if (shown->IsModal())
                shown->EndModal(wxID_CANCEL);
        });
        Pane()->RunCommandHandler(cmd::ID_RECYCLE_BIN);
        testsupport::RunEventLoopFor(50ms);
    }

    static long RowOf(CDialogLaji& dialog, const std::string& entry)
    {
        for (long row = 1; row < dialog.m_grid.RowGetCount(); ++row)
            if (platform::ToUtf8(dialog.m_grid.CellGetValue(row, CDialogLaji::COL_NAME)) == entry)
                return row;
        return -1;
    }

    static void ClickRestore(CDialogLaji& dialog, long row)
    {
        CVuRaVOEvent click(EVT_VURAVO_CELL_BTN_LCLICK_DOWN, CDialogLaji::IDC_GRID);
        click.nRow = row;
        click.nCol = CDialogLaji::COL_RESTORE;
        dialog.GetEventHandler()->ProcessEvent(click);
    }

    static void Tool(CDialogLaji& dialog, int id)
    {
        wxCommandEvent tool(wxEVT_TOOL, id);
        dialog.GetEventHandler()->ProcessEvent(tool);
    }

    static int Count(platform::Database& db, const std::string& sql, const std::string& name)
    {
        auto q = db.Prepare(sql);
        q.BindAll(name);
        return q.Step() ? q.GetInt(0) : 0;
    }
    static int RowsOf(platform::Database& db, const std::string& name)
    {
        return Count(db, "SELECT count(*) FROM Row WHERE strDrawName=?", name);
    }
    static int ChildrenOf(platform::Database& db, const std::string& name)
    {
        return Count(db, "SELECT count(*) FROM RowChild WHERE strDrawName=?", name);
    }
    static int ElementsOf(platform::Database& db, const std::string& name)
    {
        return Count(db, "SELECT count(*) FROM celiangbiao WHERE strDrawName=?", name);
    }
};

}  // namespace bintest
