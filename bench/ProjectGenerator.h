// Generated projects for the benchmarks: real rows, related rows and
// elements written through the store, as the program writes them.
#pragma once

#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "platform/Sqlite.h"

#include <filesystem>
#include <memory>
#include <string>

namespace benchdata {

inline constexpr int kDrawings = 20;
inline constexpr int kElementsPerRow = 3;

// A project database in `folder` (which must exist) made through the store:
// rows with every text column filled as a real project has them, related
// rows on every third row, `elementsPerRow` elements per row, kDrawings
// drawings (entity files "YZN1", "YZN2", ... by name; the files themselves
// are not written).
inline void GenerateProject(const std::filesystem::path& folder, const std::string& name, int rowCount,
                            int elementsPerRow = kElementsPerRow)
{
    ManageFile store;
    Project project;
    project.strFolder = folder.string();
    project.strName = name;
    project.strProjectType = "装修";
    store.Access_Create(project);
    platform::Database& db = project.Db();
    store.Access_WriteProject(db, project);
    platform::Transaction tx(db);
    const int rowsPerDrawing = rowCount / kDrawings;
    int rowId = 0;
    int childId = rowCount;
    for (int d = 0; d < kDrawings; ++d) {
        Drawing drawing;
        drawing.strName = "图纸" + std::to_string(d + 1);
        drawing.strFileName = "YZN" + std::to_string(d + 1);
        drawing.strBilichi = "1:100";
        store.Access_AddDraw(db, drawing);
        int element = 0;
        const int rows = d + 1 == kDrawings ? rowCount - rowsPerDrawing * (kDrawings - 1) : rowsPerDrawing;
        for (int r = 0; r < rows; ++r) {
            RowData row;
            row.iCount = ++rowId;
            row.iShunxu = rowId;
            row.strDrawName = drawing.strName;
            row.strMingcheng = "项目名称" + std::to_string(rowId % 97);
            row.strGuige = "项目位置" + std::to_string(rowId % 13);
            row.strFenbu = std::to_string(rowId % 7 + 1) + "层";
            row.strBuwei = "房间" + std::to_string(rowId % 31);
            row.strXGongshi = "(X+Y)*2";
            row.strGong = "(3.600+2.800)*2=12.80";
            row.strXishu = "1";
            row.strDanwei = "m2";
            row.strDian = "2";
            row.strShijian = "2024年3月5日";
            row.strXiugai = "0000000000000000";
            for (int e = 0; e < elementsPerRow; ++e) {
                CCeliangLine line;
                line.iNum = ++element;
                line.iRowNum = row.iCount;
                line.dbBx = element % 37;
                line.dbEx = line.dbBx + 1000;
                line.strX = "1";
                line.strL = "3.6";
                line.strW = "2.8";
                store.Access_AddCL(db, line, drawing.strName);
            }
            if (rowId % 3 == 0) {
                for (int c = 0; c < 2; ++c) {
                    auto child = std::make_unique<RowData>();
                    child->iCount = ++childId;
                    child->strDrawName = drawing.strName;
                    child->strMingcheng = "相关项" + std::to_string(c);
                    child->strXGongshi = "G*0.5";
                    child->strGong = "6.40=6.40";
                    child->strDian = "2";
                    row.AddChild(std::move(child));
                }
            }
            store.Access_AddRow(db, row);
        }
    }
    tx.Commit();
}

}  // namespace benchdata
