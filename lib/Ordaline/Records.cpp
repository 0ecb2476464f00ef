/*
 * Supplies the ownership and lookup work behind the project records: parts enter as unique_ptr,
 * get their back pointer set and come back as plain references or pointers that the owner keeps
 * alive. Row copies are driven by two tables that pair a field bit with a member. Row lookup and
 * row removal share one lock, and removal leaves the position index stale on purpose, because a
 * lookup checks each position against the row's current id before using it.
 */
#include "Ordaline/Records.h"

#include <algorithm>
#include <string>
#include <unordered_set>

// `child` must not be null. The returned reference outlasts later growth of listChild, since only
// the pointers move, not the rows.
RowData& RowData::AddChild(std::unique_ptr<RowData> child)
{
    child->pParent = this;
    listChild.push_back(std::move(child));
    return *listChild.back();
}

namespace {

template <class T>
struct RowFieldMember {
    RowFields bit;
    T RowData::*member;
};

// With the texts below and listCL these tables cover all 33 bits of kAll; a new bit without an
// entry would be skipped silently by CopyRowFields.
constexpr RowFieldMember<int> kRowInts[] = {
    {row_fields::kCount, &RowData::iCount},       {row_fields::kShunxu, &RowData::iShunxu},
    {row_fields::kRowColor, &RowData::iRowColor}, {row_fields::kDelFlag, &RowData::iDelFlag},
};

constexpr RowFieldMember<std::string> kRowTexts[] = {
    {row_fields::kQingdan, &RowData::strQingdan},
    {row_fields::kDinge, &RowData::strDinge},
    {row_fields::kXitong, &RowData::strXitong},
    {row_fields::kZhilu, &RowData::strZhilu},
    {row_fields::kBuwei, &RowData::strBuwei},
    {row_fields::kNeirong, &RowData::strNeirong},
    {row_fields::kMingcheng, &RowData::strMingcheng},
    {row_fields::kGuige, &RowData::strGuige},
    {row_fields::kXishu, &RowData::strXishu},
    {row_fields::kDanwei, &RowData::strDanwei},
    {row_fields::kGong, &RowData::strGong},
    {row_fields::kYuliu1, &RowData::strYuliu1},
    {row_fields::kHoudu, &RowData::strHoudu},
    {row_fields::kDrawName, &RowData::strDrawName},
    {row_fields::kYuliu2, &RowData::strYuliu2},
    {row_fields::kXGongshi, &RowData::strXGongshi},
    {row_fields::kXR, &RowData::strXR},
    {row_fields::kFenbu, &RowData::strFenbu},
    {row_fields::kDian, &RowData::strDian},
    {row_fields::kFlag, &RowData::strFlag},
    {row_fields::kBeizhu, &RowData::strBeizhu},
    {row_fields::kYuliu3, &RowData::strYuliu3},
    {row_fields::kShijian, &RowData::strShijian},
    {row_fields::kXiugai, &RowData::strXiugai},
    {row_fields::kOldJisuanshi, &RowData::strOldJisuanshi},
    {row_fields::kOldBeishu, &RowData::strOldBeishu},
    {row_fields::kDingeCode, &RowData::strDingeCode},
    {row_fields::kQingdanCode, &RowData::strQingdanCode},
};

}  // namespace

// An empty set changes nothing, while kAll includes kCount and so gives `to` the id of `from` as
// well.
void CopyRowFields(RowData& to, const RowData& from, RowFields fields)
{
    for (const auto& field : kRowInts)
        if (fields & field.bit)
            to.*field.member = from.*field.member;
    for (const auto& field : kRowTexts)
        if (fields & field.bit)
            to.*field.member = from.*field.member;
    if (fields & row_fields::kCL)
        to.listCL = from.listCL;
}

RowData* TableClass::FindRow(int iCount) const noexcept
{
    std::lock_guard lock(m_indexLock);
    const std::size_t size = listRow.size();
    // Reads the live id and checks the bound, as a remembered position may now lie past the end or
    // hold another row.
    const auto holds = [&](std::size_t at) { return at < size && listRow[at]->iCount == iCount; };
    try {
        if (m_rowIndex.empty() && size > 0) {
            m_rowIndex.reserve(size);
            // emplace keeps an existing entry, so the first position wins if an id occurs twice.
            for (std::size_t i = 0; i < size; ++i)
                m_rowIndex.emplace(listRow[i]->iCount, i);
        }
        const auto it = m_rowIndex.find(iCount);
        if (it != m_rowIndex.end()) {
            if (holds(it->second))
                return listRow[it->second].get();
            // Rows taken out or put in before it moved it a little: look
            // near where it was before scanning the whole list.
            constexpr std::size_t kNear = 4096;
            const std::size_t from = it->second;
            // Searches outward, lower side first. With the row remembered at 10 and two earlier
            // rows removed, it tries 9, 11, then finds it at 8 and stores 8.
            for (std::size_t d = 1; d <= kNear; ++d) {
                if (from >= d && holds(from - d)) {
                    it->second = from - d;
                    return listRow[it->second].get();
                }
                if (holds(from + d)) {
                    it->second = from + d;
                    return listRow[it->second].get();
                }
            }
        }
        // Also reached for rows added after the index was built, which enter it here on their
        // first lookup.
        for (std::size_t at = 0; at < size; ++at)
            if (listRow[at]->iCount == iCount) {
                m_rowIndex[iCount] = at;
                return listRow[at].get();
            }
        if (it != m_rowIndex.end())
            m_rowIndex.erase(it);
    } catch (...) {
        // Without room for the index every lookup scans.
        m_rowIndex.clear();
        for (const auto& row : listRow)
            if (row->iCount == iCount)
                return row.get();
    }
    return nullptr;
}

std::unique_ptr<RowData> TableClass::RemoveVal(const RowData* row)
{
    // The cast only fits the parameter type; the row is compared by address. A null `row` matches
    // nothing and gives null.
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
    // Compacts in place: from A B C D without B and D, C moves to slot 1 and the tail from slot 2,
    // now emptied pointers, is erased. Remaining rows keep their order.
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

// Members are destroyed in reverse order of declaration, so the database closes before this
// project gives up its share of the folder lock.
Project::~Project() = default;

// Compares addresses without dereferencing `drawing`, so a pointer to a deleted drawing may be
// passed.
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

// The match is exact and case-sensitive, and the first one wins.
Drawing* Project::FindDrawing(const std::string& name) const noexcept
{
    for (const auto& d : listDrawing)
        if (d->strName == name)
            return d.get();
    return nullptr;
}

// Does not check that the name is unique; a second drawing of the same name would stay hidden from
// FindDrawing.
Drawing& Project::AddDrawing(std::unique_ptr<Drawing> drawing)
{
    drawing->pProject = this;
    listDrawing.push_back(std::move(drawing));
    return *listDrawing.back();
}
