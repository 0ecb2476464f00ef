#include "libraries/records/LibraryRecords.h"

#include "Ordaline/Records.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <unordered_set>

namespace {

// The first record of a list whose leading name is `name`.
template <class Record, class Member>
Record* FirstNamed(const std::vector<std::unique_ptr<Record>>& list, Member name, std::string_view wanted)
{
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& r) { return (*r).*name == wanted; });
    return it == list.end() ? nullptr : it->get();
}

}  // namespace

LEIBIE* FindTemplateCategory(const FENLEI* type, std::string_view name)
{
    return type ? FindTemplateCategory(type->listLeibie, name) : nullptr;
}

LEIBIE* FindTemplateCategory(const std::vector<std::unique_ptr<LEIBIE>>& categories, std::string_view name)
{
    return FirstNamed(categories, &LEIBIE::strName, name);
}

MINGCHENG* FindTemplateItem(const LEIBIE* category, std::string_view name)
{
    return category ? FirstNamed(category->listMingcheng, &MINGCHENG::strName, name) : nullptr;
}

GUIGE* FindListEntryByName(std::string_view name, const MINGCHENG* item)
{
    return item ? FirstNamed(item->listGuige, &GUIGE::strGuige, name) : nullptr;
}

std::string FindSizeDValue(const LibraryMap& library, std::string_view name, std::string_view size,
                           std::string_view increment)
{
    for (const auto& [type, records] : library) {
        if (!records)
            continue;
        for (const auto& category : records->listLeibie) {
            const MINGCHENG* item = FindTemplateItem(category.get(), name);
            if (!item)
                continue;
            for (const auto& entry : item->listGuige)
                if (entry->strGuige == size && entry->strZengjia == increment && !entry->strD.empty())
                    return entry->strD;
        }
    }
    return {};
}

namespace {

constexpr std::size_t kBillCodeLength = 12;
constexpr std::size_t kBillItemCodeLength = 9;

}  // namespace

BillItemNames::BillItemNames(const std::vector<std::unique_ptr<FENLEI>>& volumes)
{
    for (const auto& volume : volumes)
        for (const auto& chapter : volume->listLeibie)
            for (const auto& item : chapter->listMingcheng)
                m_names[item->strNum] = item->strName;
}

std::string_view BillItemCode(std::string_view code)
{
    return code.size() == kBillCodeLength ? code.substr(0, kBillItemCodeLength) : code;
}

std::string SerialBillCode(std::string_view picked, std::string_view unit, std::string_view feature,
                           std::string_view current, const std::vector<BillCodeUse>& others)
{
    const auto digits = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (picked.size() != kBillItemCodeLength || !digits(picked))
        return std::string(picked);
    const auto ofItem = [&](std::string_view code) {
        return code.size() == kBillCodeLength && code.substr(0, kBillItemCodeLength) == picked &&
               digits(code.substr(kBillItemCodeLength));
    };
    std::set<std::string_view> taken;
    for (const BillCodeUse& use : others) {
        if (!ofItem(use.code))
            continue;
        if (use.unit == unit && use.feature == feature)
            return std::string(use.code);
        taken.insert(use.code.substr(kBillItemCodeLength));
    }
    if (ofItem(current) && !taken.count(current.substr(kBillItemCodeLength)))
        return std::string(current);
    for (int serial = 1; serial <= 999; ++serial) {
        const std::string text{static_cast<char>('0' + serial / 100), static_cast<char>('0' + serial / 10 % 10),
                               static_cast<char>('0' + serial % 10)};
        if (!taken.count(text))
            return std::string(picked) + text;
    }
    // Every serial of the item is held: the item's code alone says what it is.
    return std::string(picked);
}

std::string ProjectBillCode(std::string_view picked, const RowData& row, const TableClass& project,
                            const std::vector<RowData*>& own, const std::vector<BillCodeUse>& given)
{
    const std::unordered_set<const RowData*> ownRows(own.begin(), own.end());
    std::vector<BillCodeUse> others = given;
    for (const auto& mainRow : project.listRow)
        ForEachRowPart(static_cast<const RowData&>(*mainRow), [&](const RowData& r) {
            if (!r.strQingdanCode.empty() && !ownRows.count(&r))
                others.push_back({r.strQingdanCode, r.strDanwei, r.strNeirong});
        });
    return SerialBillCode(picked, row.strDanwei, row.strNeirong, row.strQingdanCode, others);
}

void GiveProjectBillCodes(std::span<RowData* const> rows, const TableClass& project)
{
    // Views of the codes already given: each row's code is written once, so
    // they stay valid while later rows are given theirs.
    std::vector<BillCodeUse> given;
    for (RowData* main : rows)
        if (main)
            ForEachRowPart(*main, [&](RowData& row) {
                if (row.strQingdanCode.empty())
                    return;
                row.strQingdanCode = ProjectBillCode(row.strQingdanCode, row, project, {}, given);
                given.push_back({row.strQingdanCode, row.strDanwei, row.strNeirong});
            });
}

const std::string* BillItemNames::Find(std::string_view code) const
{
    if (code.empty())
        return nullptr;
    code = BillItemCode(code);
    const auto found = m_names.find(std::string(code));
    return found == m_names.end() ? nullptr : &found->second;
}
