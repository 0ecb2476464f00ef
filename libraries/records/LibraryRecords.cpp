#include "libraries/records/LibraryRecords.h"

#include <algorithm>
#include <cstddef>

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

const std::string* BillItemNames::Find(std::string_view code) const
{
    if (code.empty())
        return nullptr;
    if (code.size() == kBillCodeLength)
        code = code.substr(0, kBillItemCodeLength);
    const auto found = m_names.find(std::string(code));
    return found == m_names.end() ? nullptr : &found->second;
}
