/*
 * Keeps the item templates of the program folder in memory and merges each window's edits into
 * them. Templates form a tree of types, categories, items and sizes, and one set of recursive
 * functions copies, compares and merges the three lower levels through a small traits struct per
 * level. A write is a three-way merge: the difference between the copy a window read and its
 * edited copy is made on the current content, which is then saved and kept. Origin numbers tie a
 * record in a window's copy to the owner's record. They are stamped whenever content is kept, so
 * that must happen before copies are handed out.
 */
#include "libraries/records/ItemTemplates.h"

#include "libraries/records/TemplateFile.h"
#include "platform/ProgramFolder.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <type_traits>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Per level: its texts, its records below and how a copy is tied upwards.
template <class T>
struct TemplateLevel;

// The lowest level: it has no Below, so code that descends must first ask kTemplateHasBelow.
template <>
struct TemplateLevel<GUIGE> {
    // kTexts drives copying, comparing and merging alike. A text left out of it would be lost in
    // every copy, and a change to it would go unnoticed.
    static constexpr std::string GUIGE::* kTexts[] = {&GUIGE::strGuige, &GUIGE::strZengjia, &GUIGE::strD};
    static const std::string& Name(const GUIGE& r) { return r.strGuige; }
    static void Tie(GUIGE& r, MINGCHENG* up) { r.pMingcheng = up; }
};

template <>
struct TemplateLevel<MINGCHENG> {
    static constexpr std::string MINGCHENG::* kTexts[] = {
        &MINGCHENG::strName,        &MINGCHENG::strDanwei,       &MINGCHENG::strNum,
        &MINGCHENG::strXiaoshu,     &MINGCHENG::strZhuGuize,     &MINGCHENG::strXiangGuize,
        &MINGCHENG::strChangyongZhu, &MINGCHENG::strChangyongXiang, &MINGCHENG::strYuliu9,
        &MINGCHENG::strYuliu10,     &MINGCHENG::strVal,          &MINGCHENG::strBeizhu};
    static const std::string& Name(const MINGCHENG& r) { return r.strName; }
    static auto& Below(MINGCHENG& r) { return r.listGuige; }
    static const auto& Below(const MINGCHENG& r) { return r.listGuige; }
    static void Tie(MINGCHENG& r, LEIBIE* up) { r.pLeibie = up; }
};

template <>
struct TemplateLevel<LEIBIE> {
    static constexpr std::string LEIBIE::* kTexts[] = {&LEIBIE::strName};
    static const std::string& Name(const LEIBIE& r) { return r.strName; }
    static auto& Below(LEIBIE& r) { return r.listMingcheng; }
    static const auto& Below(const LEIBIE& r) { return r.listMingcheng; }
    static void Tie(LEIBIE& r, FENLEI* up) { r.pFenlei = up; }
};

// Ends the recursion at GUIGE. It is tested with if constexpr, because a plain if would still
// compile the call to the Below that GUIGE lacks.
template <class T>
constexpr bool kTemplateHasBelow = !std::is_same_v<T, GUIGE>;

template <class T>
using RecordList = std::vector<std::unique_ptr<T>>;

// Copies a record with all that lies below it and ties each copy to its new parent. Without
// keepOrigin the whole subtree gets origin 0, which marks it as new until StampOrigins numbers it.
template <class T, class Up>
std::unique_ptr<T> CopyRecord(const T& from, Up* up, bool keepOrigin)
{
    auto copy = std::make_unique<T>();
    for (const auto text : TemplateLevel<T>::kTexts)
        (*copy).*text = from.*text;
    copy->iOrigin = keepOrigin ? from.iOrigin : 0;
    TemplateLevel<T>::Tie(*copy, up);
    if constexpr (kTemplateHasBelow<T>)
        for (const auto& below : TemplateLevel<T>::Below(from))
            TemplateLevel<T>::Below(*copy).push_back(CopyRecord(*below, copy.get(), keepOrigin));
    return copy;
}

// Compares by position, so the same records in another order count as different. Origins are not
// looked at.
template <class T>
bool SameList(const RecordList<T>& a, const RecordList<T>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        for (const auto text : TemplateLevel<T>::kTexts)
            if ((*a[i]).*text != (*b[i]).*text)
                return false;
        if constexpr (kTemplateHasBelow<T>)
            if (!SameList(TemplateLevel<T>::Below(*a[i]), TemplateLevel<T>::Below(*b[i])))
                return false;
    }
    return true;
}

// For each record of `read`, the record of `current` that is the same one:
// the one of its origin; else, when `current` was read from the file
// afresh, the one of its name that stands as often after others of that
// name.
template <class T>
std::vector<T*> MatchInCurrent(const RecordList<T>& current, const RecordList<T>& read)
{
    // Origin 0 means none, so such records are kept out of the index; otherwise unrelated new
    // records would match each other.
    std::map<int, T*> byOrigin;
    for (const auto& record : current)
        if (record->iOrigin != 0)
            byOrigin.emplace(record->iOrigin, record.get());
    std::vector<T*> matched(read.size(), nullptr);
    std::set<const T*> taken;
    for (size_t i = 0; i < read.size(); ++i)
        if (const auto found = byOrigin.find(read[i]->iOrigin); read[i]->iOrigin != 0 && found != byOrigin.end()) {
            matched[i] = found->second;
            taken.insert(found->second);
        }
    // Only records not already claimed by origin can be matched by name, so no record of the list
    // is given to two records of the read.
    std::map<std::string, std::vector<T*>> byName;
    for (const auto& record : current)
        if (taken.count(record.get()) == 0)
            byName[TemplateLevel<T>::Name(*record)].push_back(record.get());
    std::map<std::string, size_t> seen;
    for (size_t i = 0; i < read.size(); ++i) {
        if (matched[i])
            continue;
        const std::string& name = TemplateLevel<T>::Name(*read[i]);
        // Counts only the unmatched records of this name. With two of them named "A", the first
        // takes the first free "A" of the current list and the second the next; if there is only
        // one, the second stays null.
        const size_t n = seen[name]++;
        const auto found = byName.find(name);
        if (found != byName.end() && n < found->second.size())
            matched[i] = found->second[n];
    }
    return matched;
}

// Merges one level and, through the matched records, the levels below. The steps depend on their
// order: match, take over texts, remove, reorder, then insert, since each later step works with
// the pointers and places the earlier ones leave.
template <class T, class Up>
void ApplyList(RecordList<T>& current, const RecordList<T>& read, const RecordList<T>& edited, Up* up)
{
    // Every record matched before any changes a name.
    const std::vector<T*> inCurrent = MatchInCurrent(current, read);
    std::map<int, size_t> readIndex;
    for (size_t i = 0; i < read.size(); ++i)
        if (read[i]->iOrigin != 0)
            readIndex.emplace(read[i]->iOrigin, i);
    // For each record of the read, the user's version of it; null at the end of the loop means the
    // user removed it.
    std::vector<const T*> userCopy(read.size(), nullptr);
    std::vector<bool> added(edited.size(), true);
    std::vector<T*> order;   // the matched records of `current` in the user's order
    for (size_t e = 0; e < edited.size(); ++e) {
        const auto found = readIndex.find(edited[e]->iOrigin);
        if (found == readIndex.end() || userCopy[found->second])
            continue;   // made by the user (or a second copy of one record)
        userCopy[found->second] = edited[e].get();
        added[e] = false;
        if (T* mine = inCurrent[found->second])
            order.push_back(mine);
    }
    // Texts and what lies below, then removals.
    for (size_t i = 0; i < read.size(); ++i) {
        T* target = inCurrent[i];
        if (!target || !userCopy[i])
            continue;
        // Compares with the read, not with the current record: if the user changed only the name
        // and another window the unit, the name is taken over and the other unit stays.
        for (const auto text : TemplateLevel<T>::kTexts)
            if ((*userCopy[i]).*text != (*read[i]).*text)
                (*target).*text = (*userCopy[i]).*text;
        if constexpr (kTemplateHasBelow<T>)
            ApplyList(TemplateLevel<T>::Below(*target), TemplateLevel<T>::Below(*read[i]),
                      TemplateLevel<T>::Below(*userCopy[i]), target);
    }
    // Only matched records of the read can land here, so a record that another window added is
    // never removed.
    std::set<const T*> removed;
    for (size_t i = 0; i < read.size(); ++i)
        if (inCurrent[i] && !userCopy[i])
            removed.insert(inCurrent[i]);
    std::erase_if(current, [&](const std::unique_ptr<T>& r) { return removed.count(r.get()) != 0; });
    // The user's order among the places the matched records hold.
    const std::set<const T*> ordered(order.begin(), order.end());
    // Places are taken after the removals, as erasing shifts the indexes. With A, B, C stored, B
    // unknown to the user and the user's order C, A, the places are 0 and 2 and the result is C,
    // B, A.
    std::vector<size_t> places;
    for (size_t at = 0; at < current.size(); ++at)
        if (ordered.count(current[at].get()) != 0)
            places.push_back(at);
    // Each ordered record needs exactly one place; with unequal counts the lookup below could put
    // null pointers into the list.
    if (places.size() == order.size()) {
        // All records are moved out before any is put back, so that no place is overwritten while
        // its record is still needed.
        std::map<T*, std::unique_ptr<T>> taken;
        for (const size_t at : places)
            taken.emplace(current[at].get(), std::move(current[at]));
        for (size_t k = 0; k < places.size(); ++k)
            current[places[k]] = std::move(taken[order[k]]);
    }
    // Added records after the record they follow in the user's list.
    T* previous = nullptr;
    // With no earlier record to follow, an added one goes to the front. When the record before it
    // is gone from the current list, previous still names the last one found, and the new record
    // goes after that.
    for (size_t e = 0; e < edited.size(); ++e) {
        if (!added[e]) {
            const auto found = readIndex.find(edited[e]->iOrigin);
            if (T* mine = inCurrent[found->second])
                previous = mine;
            continue;
        }
        auto copy = CopyRecord(*edited[e], up, false);
        T* made = copy.get();
        auto at = current.begin();
        if (previous)
            at = std::next(std::find_if(current.begin(), current.end(),
                                        [&](const std::unique_ptr<T>& r) { return r.get() == previous; }));
        current.insert(at, std::move(copy));
        // Several records added in a row keep the user's order, since each follows the one just
        // inserted.
        previous = made;
    }
}

// Needs two lists of the same shape, which AdoptOrigins checks first; the sizes are not compared
// here.
template <class T>
void CopyOrigins(RecordList<T>& to, const RecordList<T>& from)
{
    for (size_t i = 0; i < to.size(); ++i) {
        to[i]->iOrigin = from[i]->iOrigin;
        if constexpr (kTemplateHasBelow<T>)
            CopyOrigins(TemplateLevel<T>::Below(*to[i]), TemplateLevel<T>::Below(*from[i]));
    }
}

// Every record without an origin gets one no record had before.
void StampOrigins(LibraryMap& library, int& last)
{
    // Counts up before giving, so the first origin is 1 and 0 stays free to mean none. The counter
    // lives on in the owner across reloads, so newly read records do not get the numbers that
    // older copies still carry.
    const auto give = [&last](int& origin) {
        if (origin == 0)
            origin = ++last;
    };
    for (auto& [name, type] : library)
        for (auto& category : type->listLeibie) {
            give(category->iOrigin);
            for (auto& item : category->listMingcheng) {
                give(item->iOrigin);
                for (auto& size : item->listGuige)
                    give(size->iOrigin);
            }
        }
}

}  // namespace

LibraryMap CopyLibrary(const LibraryMap& library)
{
    LibraryMap copy;
    for (const auto& [name, type] : library) {
        auto made = std::make_unique<FENLEI>();
        made->strName = type->strName;
        for (const auto& category : type->listLeibie)
            made->listLeibie.push_back(CopyRecord(*category, made.get(), true));
        copy.emplace(name, std::move(made));
    }
    return copy;
}

bool SameLibrary(const LibraryMap& a, const LibraryMap& b)
{
    if (a.size() != b.size())
        return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
        if (x->first != y->first || x->second->strName != y->second->strName ||
            !SameList(x->second->listLeibie, y->second->listLeibie))
            return false;
    return true;
}

bool AdoptOrigins(LibraryMap& library, const LibraryMap& same)
{
    if (!SameLibrary(library, same))
        return false;
    auto from = same.begin();
    for (auto to = library.begin(); to != library.end(); ++to, ++from)
        CopyOrigins(to->second->listLeibie, from->second->listLeibie);
    return true;
}

// Types are matched by their map key, not by an origin. A type that is only in `read` is not
// visited and stays as it is in `current`.
void ApplyItemTemplateChange(LibraryMap& current, const LibraryMap& read, const LibraryMap& edited)
{
    // Stands in for the categories of a type the read did not have, so that every category of it
    // counts as added.
    static const RecordList<LEIBIE> none;
    for (const auto& [name, type] : edited) {
        const auto before = read.find(name);
        const RecordList<LEIBIE>& readCategories = before != read.end() ? before->second->listLeibie : none;
        // Skipping an unchanged type also keeps the lookup below from creating it again when
        // `current` no longer has it.
        if (before != read.end() && SameList(readCategories, type->listLeibie))
            continue;
        auto& target = current[name];
        if (!target) {
            target = std::make_unique<FENLEI>();
            target->strName = type->strName;
        }
        ApplyList(target->listLeibie, readCategories, type->listLeibie, target.get());
    }
}

// ---- the owner ------------------------------------------------------------------

namespace {

// The file's write time and size; false when it cannot be asked.
bool FileStamp(const fs::path& file, fs::file_time_type& time, std::uintmax_t& size)
{
    // The error_code overloads report a missing or unreadable file as false instead of throwing.
    std::error_code failed;
    time = fs::last_write_time(file, failed);
    if (failed)
        return false;
    size = fs::file_size(file, failed);
    return !failed;
}

}  // namespace

// Takes over content and remembers the file's stamp. If the stamp cannot be had, m_known is false
// and the next Current loads the file again.
void ItemTemplateOwner::Keep(const fs::path& file, LibraryMap library)
{
    StampOrigins(library, m_lastOrigin);
    m_library = std::move(library);
    m_file = file;
    m_known = FileStamp(file, m_time, m_size);
}

const LibraryMap& ItemTemplateOwner::Current()
{
    const fs::path file = platform::ProgramPath(kItemTemplateFileName);
    fs::file_time_type time{};
    std::uintmax_t size = 0;
    // A difference in either time or size causes a reload. The stamp is asked for before it is
    // compared, as FileStamp fills both values.
    if (!m_known || file != m_file || !FileStamp(file, time, size) || time != m_time || size != m_size)
        Keep(file, LoadItemTemplateLibrary(file));
    return m_library;
}

LibraryMap ItemTemplateOwner::Read()
{
    return CopyLibrary(Current());
}

void ItemTemplateOwner::Write(const LibraryMap& read, const LibraryMap& edited)
{
    if (SameLibrary(read, edited))
        return;
    // Current also sets m_file to the present path, which the save below relies on. The merge
    // works on a copy, so a save that throws leaves m_library untouched.
    LibraryMap after = CopyLibrary(Current());
    ApplyItemTemplateChange(after, read, edited);
    SaveItemTemplateLibrary(m_file, after);
    // Stamping the file after the save makes the next Current see it as known; a reload would
    // replace the origins that open windows hold.
    Keep(m_file, std::move(after));
    // Told last, so that a listener calling Read gets the merged content.
    m_told.Tell();
}

void ItemTemplateOwner::Replaced()
{
    // Forces a reload even if the new file has the same time and size as the old one.
    m_known = false;
    Current();
    m_told.Tell();
}
