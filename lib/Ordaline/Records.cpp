#include "Ordaline/Records.h"

#include <algorithm>
#include <unordered_set>

RowData& RowData::AddChild(std::unique_ptr<RowData> child)
{
    child->pParent = this;
    listChild.push_back(std::move(child));
    return *listChild.back();
}

RowData* TableClass::FindRow(int iCount) const noexcept
{
    std::lock_guard lock(m_indexLock);
    if (const auto it = m_rowIndex.find(iCount);
        it != m_rowIndex.end() && it->second < listRow.size() && listRow[it->second]->iCount == iCount) {
        return listRow[it->second].get();
    }
    std::size_t at = 0;
    for (; at < listRow.size(); ++at)
        if (listRow[at]->iCount == iCount)
            break;
    if (at == listRow.size())
        return nullptr;
    try {
        m_rowIndex.clear();
        m_rowIndex.reserve(listRow.size());
        for (std::size_t i = 0; i < listRow.size(); ++i)
            m_rowIndex.emplace(listRow[i]->iCount, i);
    } catch (...) {
        m_rowIndex.clear();   // without an index every lookup scans
    }
    return listRow[at].get();
}

std::unique_ptr<RowData> TableClass::RemoveVal(const RowData* row)
{
    auto taken = RemoveRows({const_cast<RowData*>(row)});
    return taken.empty() ? nullptr : std::move(taken.front());
}

std::vector<std::unique_ptr<RowData>> TableClass::RemoveRows(const std::vector<RowData*>& rows)
{
    std::vector<std::unique_ptr<RowData>> taken;
    if (rows.empty())
        return taken;
    const std::unordered_set<const RowData*> leaving(rows.begin(), rows.end());
    std::lock_guard lock(m_indexLock);
    auto kept = listRow.begin();
    for (auto it = listRow.begin(); it != listRow.end(); ++it) {
        if (leaving.count(it->get()))
            taken.push_back(std::move(*it));
        else if (kept != it)
            *kept++ = std::move(*it);
        else
            ++kept;
    }
    listRow.erase(kept, listRow.end());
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
