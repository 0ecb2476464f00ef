// The project store's reads that a window needs beside its changes: a class
// of its own, so that a window which may change the project only through
// its commit object (the drawing window, drawing/UndoReplay.h) can read
// without seeing a single write. ManageFile derives from it, so every other
// caller reads through ManageFile as before.
//
//   const auto texts = ProjectReads().Access_ReadValues(project.Db(), ValueList::Find);
#pragma once

#include "Ordaline/Records.h"
#include "platform/Sqlite.h"

#include <array>
#include <string>
#include <vector>

// The value lists of a project (one table of one text column each).
enum class ValueList {
    Fenbu,    // floors
    Buwei,    // rooms
    Xitong,   // systems
    Zhilu,    // branches
    Yongtu,   // uses
    Beishu,   // multiples
    Miaoshu,  // descriptions
    Yuliu,    // reserved texts
    Find,     // texts looked for in base drawings (FindTable)
};

// The picture copy of a picture drawing lies beside its entity file under
// the entity file's name and ".jpg", whatever the picture's own format:
// "YZN5" gives "YZN5.jpg".
std::string DrawingPictureName(const std::string& entityFile);

// The next free drawing file of a project: "YZN" and the first number from
// `from` (the project's file counter) whose entity file and picture are not
// in the project folder and that no drawing of the project, in memory or
// stored, uses. A file left in the folder is never written over and never
// blocks adding for good. `next` is the counter after the name.
struct FreeDrawingFile {
    std::string name;
    int next = 0;
};
FreeDrawingFile NextDrawingFile(Project& project, int from);

class ProjectReads {
public:
    int Access_ReadMaxShunxu(platform::Database& db);   // max(iShunxu) of Row, 0 when empty
    // The six measurement sizes of a drawing, in store order.
    void Access_ReadCeliangChicun(platform::Database& db, const std::string& drawName, float& s1, float& s2,
                                  float& s3, float& s4, float& s5, float& s6);
    // The list's values in the order they were added.
    std::vector<std::string> Access_ReadValues(platform::Database& db, ValueList list);
    int Access_FindQingdanDingeAdded(platform::Database& db, const std::string& name, const std::string& guige,
                                     const std::string& qingdan, const std::string& dinge,
                                     const std::string& danwei);
    std::vector<std::string> Access_ReadZJLeibie(platform::Database& db);
    std::vector<ZJ_Val> Access_ReadZJVal(platform::Database& db);   // in iShunxu order
    // Every added bill and norm item: name, 规格, bill item, norm item, unit.
    std::vector<std::array<std::string, 5>> Access_ReadQingdanDingeAdded(platform::Database& db);
    // Every added related item: name, 规格, rule, feature, norm item, bill item, unit, H.
    std::vector<std::array<std::string, 8>> Access_ReadXiangguanxiangAdded(platform::Database& db);
};
