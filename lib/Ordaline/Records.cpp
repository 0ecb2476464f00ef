#include "Ordaline/Records.h"

#include <algorithm>

RowData& RowData::AddChild(std::unique_ptr<RowData> child)
{
    child->pParent = this;
    listChild.push_back(std::move(child));
    return *listChild.back();
}

RowData* TableClass::FindRow(int iCount) const noexcept
{
    for (const auto& row : listRow)
        if (row->iCount == iCount)
            return row.get();
    return nullptr;
}

std::unique_ptr<RowData> TableClass::RemoveVal(const RowData* row)
{
    auto it = std::find_if(listRow.begin(), listRow.end(),
                           [row](const std::unique_ptr<RowData>& r) { return r.get() == row; });
    if (it == listRow.end())
        return nullptr;
    std::unique_ptr<RowData> taken = std::move(*it);
    listRow.erase(it);
    return taken;
}

Project::Project() : pTable(std::make_unique<TableClass>())
{
    pTable->pProject = this;
}

Project::~Project() = default;

bool Project::HoldsDrawing(const Drawing* drawing) const
{
    for (const auto& d : listDrawing)
        if (d.get() == drawing)
            return true;
    return false;
}

platform::Database& Project::Db()
{
    if (!database)
        throw ProjectNotOpenError("工程数据库没有打开：" + strFolder);
    return *database;
}

Drawing* Project::FindDrawing(const std::string& name) const noexcept
{
    for (const auto& d : listDrawing)
        if (d->strName == name)
            return d.get();
    return nullptr;
}

Drawing& Project::AddDrawing(std::unique_ptr<Drawing> drawing)
{
    drawing->pProject = this;
    listDrawing.push_back(std::move(drawing));
    return *listDrawing.back();
}
