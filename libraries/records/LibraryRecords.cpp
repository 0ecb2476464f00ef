#include "libraries/records/LibraryRecords.h"

#include "Ordaline/Records.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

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

namespace {

bool AllDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A picked code that takes a serial: an item's 9 digits.
bool IsBillItemCode(std::string_view picked)
{
    return picked.size() == kBillItemCodeLength && AllDigits(picked);
}

// A 12-digit code of some item: its serial counts among the item's.
bool IsSerialBillCode(std::string_view code)
{
    return code.size() == kBillCodeLength && AllDigits(code);
}

// The code of `picked` (an item's 9 digits) for rows no other row of the
// same unit and feature shares a code with: the rows' own code when it is
// of the item and its serial free, else the lowest free serial, else the
// item's code alone. `taken(serial)`: another row holds the serial.
template <class Taken>
std::string FreeSerialBillCode(std::string_view picked, std::string_view current, Taken taken)
{
    if (IsSerialBillCode(current) && current.substr(0, kBillItemCodeLength) == picked &&
        !taken(current.substr(kBillItemCodeLength)))
        return std::string(current);
    for (int serial = 1; serial <= 999; ++serial) {
        const std::string text{static_cast<char>('0' + serial / 100), static_cast<char>('0' + serial / 10 % 10),
                               static_cast<char>('0' + serial % 10)};
        if (!taken(text))
            return std::string(picked) + text;
    }
    // Every serial of the item is held: the item's code alone says what it is.
    return std::string(picked);
}

}  // namespace

std::string SerialBillCode(std::string_view picked, std::string_view unit, std::string_view feature,
                           std::string_view current, const std::vector<BillCodeUse>& others)
{
    if (!IsBillItemCode(picked))
        return std::string(picked);
    std::set<std::string_view> taken;
    for (const BillCodeUse& use : others) {
        if (!IsSerialBillCode(use.code) || use.code.substr(0, kBillItemCodeLength) != picked)
            continue;
        if (use.unit == unit && use.feature == feature)
            return std::string(use.code);
        taken.insert(use.code.substr(kBillItemCodeLength));
    }
    return FreeSerialBillCode(picked, current, [&taken](std::string_view serial) { return taken.count(serial) > 0; });
}

// The codes of one item: the first of each unit and feature, those given in
// this change before those of the project's rows, and every serial held.
struct ProjectBillCodes::Item {
    using Line = std::pair<std::string, std::string>;  // unit, feature
    std::map<Line, std::string, std::less<>> given;
    std::map<Line, std::string, std::less<>> held;
    std::set<std::string, std::less<>> serials;

    void Add(std::map<Line, std::string, std::less<>>& to, std::string_view code, const RowData& row)
    {
        to.try_emplace(Line(row.strDanwei, row.strNeirong), code);
        serials.emplace(code.substr(kBillItemCodeLength));
    }
};

ProjectBillCodes::ProjectBillCodes(const TableClass& project, std::span<RowData* const> own)
    : m_project(project), m_own(own)
{
}

ProjectBillCodes::~ProjectBillCodes() = default;

ProjectBillCodes::Item& ProjectBillCodes::ItemOf(std::string_view itemCode)
{
    auto& item = m_items[std::string(itemCode)];
    if (!item)
        item = std::make_unique<Item>();
    return *item;
}

void ProjectBillCodes::Gather()
{
    m_gathered = true;
    const std::unordered_set<const RowData*> own(m_own.begin(), m_own.end());
    for (const auto& mainRow : m_project.listRow)
        ForEachRowPart(static_cast<const RowData&>(*mainRow), [&](const RowData& r) {
            if (IsSerialBillCode(r.strQingdanCode) && !own.count(&r)) {
                Item& item = ItemOf(std::string_view(r.strQingdanCode).substr(0, kBillItemCodeLength));
                item.Add(item.held, r.strQingdanCode, r);
            }
        });
}

std::string ProjectBillCodes::Give(std::string_view picked, const RowData& row)
{
    std::string code;
    if (IsBillItemCode(picked)) {
        if (!m_gathered)
            Gather();
        Item& item = ItemOf(picked);
        const Item::Line line(row.strDanwei, row.strNeirong);
        if (const auto found = item.given.find(line); found != item.given.end())
            code = found->second;
        else if (const auto held = item.held.find(line); held != item.held.end())
            code = held->second;
        else
            code = FreeSerialBillCode(picked, row.strQingdanCode,
                                      [&item](std::string_view serial) { return item.serials.count(serial) > 0; });
    } else {
        code = std::string(picked);
    }
    // A later row of the change sees it among the codes given, kept apart
    // from the project's (which are gathered only once an item is picked).
    if (IsSerialBillCode(code)) {
        Item& item = ItemOf(std::string_view(code).substr(0, kBillItemCodeLength));
        item.Add(item.given, code, row);
    }
    return code;
}

std::string ProjectBillCode(std::string_view picked, const RowData& row, const TableClass& project,
                            std::span<RowData* const> own)
{
    return ProjectBillCodes(project, own).Give(picked, row);
}

void GiveProjectBillCodes(std::span<RowData* const> rows, const TableClass& project)
{
    ProjectBillCodes codes(project);
    for (RowData* main : rows)
        if (main)
            ForEachRowPart(*main, [&](RowData& row) {
                if (!row.strQingdanCode.empty())
                    row.strQingdanCode = codes.Give(row.strQingdanCode, row);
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
