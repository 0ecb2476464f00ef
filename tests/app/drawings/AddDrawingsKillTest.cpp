// Adding and replacing drawings killed between writing a drawing's files
// and storing its record: the next load of the project leaves exactly the
// files its drawing records name in the folder.
#include "app/manager/ManagerFixture.h"
#include "app/drawings/AddDrawings.h"
#include "app/drawings/DialogAddDraw.h"
#include "project/ProjectLoading.h"
#include "platform/JinduState.h"
#include "platform/WxText.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "support/KilledChild.h"

#include <wx/image.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace managertest;

namespace {

void WriteDxf(const fs::path& file)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n墙\n10\n0\n20\n0\n30\n0\n11\n100\n21\n50\n31\n0\n0\nENDSEC\n0\nEOF\n";
}

// The drawing files directly in a project folder, scratch files included.
std::set<std::string> DrawingFiles(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (const std::string name = entry.path().filename().string(); name.starts_with("YZN"))
            names.insert(name);
    return names;
}

// The files the project's drawing records own: each entity file, and its
// picture copy where one is there.
std::set<std::string> OwnedFiles(Project& project, const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& drawing : ManageFile().Access_ReadDraws(project.Db())) {
        names.insert(drawing->strFileName);
        if (fs::exists(folder / (drawing->strFileName + ".jpg")))
            names.insert(drawing->strFileName + ".jpg");
    }
    return names;
}

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class AddDrawingsKillTest : public ManagerTest {
protected:
    // The project of `folder` opened and read for `use`, then closed.
    void WithProject(const fs::path& folder, const std::function<void(Project&)>& use)
    {
        Project project;
        project.strFolder = folder.string();
        ManageFile store(Folder().string());
        store.Access_Open(project);
        store.Access_ReadProject(project.Db(), project);
        use(project);
        store.Access_Close(project);
    }

    // The next opening and load of the project, as clicking it does; `check`
    // sees the project while it is open.
    void LoadAndClose(const fs::path& folder, const std::function<void(Project&)>& check)
    {
        WithProject(folder, [&](Project& project) {
            OwnJinduState progress;
            LoadProjectRowsThread(project, progress, "不限");
            check(project);
        });
    }
};

TEST_F(AddDrawingsKillTest, AnAddKilledBeforeItsRecordIsStoredLeavesNoFileBehindAfterTheNextLoad)
{
    const struct {
        const char* place;
        bool picture;
    } cases[] = {
        {"drawing.add.written", false},
        {"drawing.add.written", true},
        {"drawing.add.copied", true},
    };
    const fs::path sources = Folder() / "sources";
    fs::create_directories(sources);
    WriteDxf(sources / "平面.dxf");
    wxImage image(16, 12);
    image.SetRGB(wxRect(0, 0, 16, 12), 200, 30, 40);
    ASSERT_TRUE(image.SaveFile(platform::PathToWx(sources / "照片.jpg"), wxBITMAP_TYPE_JPEG));

    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.place) + (c.picture ? " picture" : " dxf"));
        const fs::path folder = MakeProject(std::string("K") + c.place + (c.picture ? "p" : "d"), {"一层"});
        // A replace killed before: its new file was written, and another
        // had set the old file aside but not put the new one in place.
        std::ofstream(folder / "YZN1.new") << "new entity file";
        const testsupport::ChildEnd end = testsupport::RunKilledAt(c.place, [&] {
            WithProject(folder, [&](Project& project) {
                AddDrawingsJob job;
                job.pProject = &project;
                job.strAppFolder = Folder().string();
                job.files = {{"二层", sources / (c.picture ? "照片.jpg" : "平面.dxf")}};
                OwnJinduState progress;
                AddDrawingsResult result;
                AddDrawingThread(progress, job, result);
            });
        });
        ASSERT_EQ(end, testsupport::ChildEnd::Killed);
        EXPECT_TRUE(DrawingFiles(folder).size() > 2u) << "the kill left the new drawing's files";

        LoadAndClose(folder, [&](Project& project) {
            EXPECT_EQ(DrawingFiles(folder), OwnedFiles(project, folder));
            EXPECT_EQ(DrawingFiles(folder), (std::set<std::string>{"YZN1"}));
        });
    }
}

// A replace killed at each step: the next load leaves the drawing's files
// as its record says, the old ones where the record was not stored and the
// new ones where it was, and nothing else. Leftovers without a note (a run
// before notes were written) put the old file back only where the target
// is missing.
TEST_F(AddDrawingsKillTest, AReplaceKilledAtAnyStepLeavesTheFilesItsRecordNames)
{
    const fs::path sources = Folder() / "sources";
    fs::create_directories(sources);
    WriteDxf(sources / "平面.dxf");
    const struct {
        const char* place;
        bool stored;
    } cases[] = {
        {"drawing.replace.noted", false},
        {"drawing.replace.swapped", false},
        {"drawing.replace.stored", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        const fs::path folder = MakeProject(std::string("R") + c.place, {"一层", "二层"});
        const std::string before = ReadBytes(folder / "YZN1");
        const testsupport::ChildEnd end = testsupport::RunKilledAt(c.place, [&] {
            WithProject(folder, [&](Project& project) {
                ReplaceDrawingJob job;
                job.pProject = &project;
                job.pDrawing = project.FindDrawing("一层");
                job.path = sources / "平面.dxf";
                job.strAppFolder = Folder().string();
                OwnJinduState progress;
                ReplaceDrawingResult result;
                ReplaceDrawingThread(progress, job, result);
            });
        });
        ASSERT_EQ(end, testsupport::ChildEnd::Killed);

        LoadAndClose(folder, [&](Project& project) {
            EXPECT_EQ(DrawingFiles(folder), (std::set<std::string>{"YZN1", "YZN2"}));
            const auto stored = ManageFile().Access_ReadDraws(project.Db());
            ASSERT_EQ(stored.size(), 2u);
            // The fixture's extents were the old drawing's; the new one is 100 wide.
            EXPECT_EQ(stored[0]->dbMaxX == 100, c.stored);
            EXPECT_EQ(ReadBytes(folder / "YZN1") == before, !c.stored);
        });
    }

    const fs::path folder = MakeProject("R", {"一层", "二层"});
    const std::string before = ReadBytes(folder / "YZN1");
    fs::rename(folder / "YZN1", folder / "YZN1.old");
    std::ofstream(folder / "YZN1.new") << "new entity file";
    std::ofstream(folder / "YZN2.old") << "the file YZN2 replaced";
    std::ofstream(folder / "YZN9") << "an added drawing's file, never stored";
    LoadAndClose(folder, [&](Project&) {
        EXPECT_EQ(DrawingFiles(folder), (std::set<std::string>{"YZN1", "YZN2"}));
        EXPECT_EQ(ReadBytes(folder / "YZN1"), before);
    });
}

}  // namespace
