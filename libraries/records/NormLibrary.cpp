/*
 * Looks up norm items in a project's library, a map keyed by bracketed type plus volume name.
 * CachedNormLibrary loads the map once; the lookups take it as an argument and leave it as it is.
 * An exact code goes through NormalizedLibraryCode and is compared across all types, while a
 * search text stays within one type and IsCodeSearchText decides whether it is compared with size
 * codes or item names. Search hits point into the map, so it must outlive them.
 */
#include "libraries/records/NormLibrary.h"

#include "Ordaline/Records.h"
#include "libraries/records/Pinyin.h"
#include "libraries/records/TemplateFile.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"

#include <algorithm>
#include <set>

namespace fs = std::filesystem;

namespace {

// Each bracket is three bytes in UTF-8, so offsets into a key use size() and never 1.
constexpr std::string_view kNormLibraryOpen = "【";
constexpr std::string_view kNormLibraryClose = "】";

// The GBK form of a text for the pinyin test; empty when it has none (it
// then matches nothing).
std::string NormLibraryGbk(std::string_view utf8)
{
    try {
        return platform::Utf8ToGbk(utf8);
    } catch (const platform::CodePageError&) {
        return {};
    }
}

}  // namespace

LibraryPick PickOfItem(const MINGCHENG& item, const GUIGE* size)
{
    LibraryPick pick;
    pick.name = item.strName;
    pick.itemCode = item.strNum;
    pick.unit = item.strDanwei;
    // With two or more sizes and none given, size and sizeCode stay empty, as no single one can
    // stand for the item.
    if (!size && item.listGuige.size() == 1)
        size = item.listGuige.front().get();
    if (size) {
        pick.size = size->strGuige;
        pick.sizeCode = size->strZengjia;
    }
    return pick;
}

fs::path NormLibraryPath(const Project& project)
{
    return platform::Utf8Path(project.strFolder) / platform::Utf8Path(std::string(kProjectNormLibraryName));
}

LibraryMap& CachedNormLibrary(std::unique_ptr<LibraryMap>& cache, const Project* project)
{
    // The cache pointer, not the map's content, tells whether loading was done: an empty library
    // is kept too and not read again until the caller resets the pointer.
    if (!cache)
        cache = std::make_unique<LibraryMap>(
            project ? LoadNormLibrary(NormLibraryPath(*project), project->strProjectType) : LibraryMap());
    return *cache;
}

std::vector<std::string> NormLibraryTypes(const LibraryMap& library)
{
    std::vector<std::string> types;
    std::set<std::string> seen;
    for (const auto& entry : library) {
        const std::string& key = entry.first;
        if (key.compare(0, kNormLibraryOpen.size(), kNormLibraryOpen) != 0)
            continue;
        const size_t close = key.find(kNormLibraryClose);
        if (close == std::string::npos)
            continue;
        // For "【安装】给排水" the closing bracket is at byte 9, so the 6 bytes from byte 3 are taken:
        // "安装".
        std::string type = key.substr(kNormLibraryOpen.size(), close - kNormLibraryOpen.size());
        // The set takes a copy first, so the move into the list is safe.
        if (seen.insert(type).second)
            types.push_back(std::move(type));
    }
    return types;
}

std::string NormTypePrefix(std::string_view type)
{
    std::string prefix(kNormLibraryOpen);
    prefix.append(type).append(kNormLibraryClose);
    return prefix;
}

std::vector<std::pair<std::string, FENLEI*>> NormVolumesOfType(const LibraryMap& library, std::string_view type)
{
    const std::string prefix = NormTypePrefix(type);
    std::vector<std::pair<std::string, FENLEI*>> volumes;
    for (const auto& [key, volume] : library) {
        const size_t at = key.find(prefix);
        if (at != std::string::npos && volume)
            volumes.emplace_back(key.substr(at + prefix.size()), volume.get());
    }
    // Names compare by their UTF-8 bytes, which is not pinyin order.
    std::stable_sort(volumes.begin(), volumes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return volumes;
}

std::string NormalizedLibraryCode(std::string_view typed)
{
    constexpr std::string_view kWideMinus = "－";
    std::string code;
    code.reserve(typed.size());
    for (size_t i = 0; i < typed.size();) {
        // Near the end substr gives a shorter piece, which simply differs. "c8－1" becomes "C8-1";
        // bytes of other Chinese characters lie outside a to z and pass unchanged.
        if (typed.substr(i, kWideMinus.size()) == kWideMinus) {
            code += '-';
            i += kWideMinus.size();
            continue;
        }
        const char c = typed[i++];
        code += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return code;
}

std::optional<LibraryPick> FindLibraryCode(const LibraryMap& library, std::string_view typed)
{
    const std::string code = NormalizedLibraryCode(typed);
    if (code.empty())
        return std::nullopt;
    for (const auto& entry : library) {
        if (!entry.second)
            continue;
        for (const auto& chapter : entry.second->listLeibie)
            for (const auto& item : chapter->listMingcheng) {
                // The item's own code is tried before its sizes. This pick leaves the size fields
                // empty even for an item with one size, which PickOfItem would fill in.
                if (item->strNum == code) {
                    LibraryPick pick;
                    pick.name = item->strName;
                    pick.itemCode = item->strNum;
                    pick.unit = item->strDanwei;
                    return pick;
                }
                for (const auto& size : item->listGuige)
                    if (size->strZengjia == code)
                        return PickOfItem(*item, size.get());
            }
    }
    return std::nullopt;
}

bool IsCodeSearchText(std::string_view typed)
{
    // The length is in bytes: "1234" is a code search, "12345" and "C8" are name searches.
    return !typed.empty() && typed.size() <= 4 &&
           std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<NormSearchHit> SearchNormLibrary(const LibraryMap& library, std::string_view type, std::string_view typed)
{
    std::vector<NormSearchHit> hits;
    if (typed.empty())
        return hits;
    const bool byCode = IsCodeSearchText(typed);
    const std::string typedGbk = byCode ? std::string() : NormLibraryGbk(typed);
    // A text without a GBK form could match no name, so the walk is spared.
    if (!byCode && typedGbk.empty())
        return hits;
    for (const auto& [name, volume] : NormVolumesOfType(library, type))
        for (const auto& chapter : volume->listLeibie)
            for (const auto& item : chapter->listMingcheng) {
                if (byCode) {
                    // The digits may stand anywhere in the code: "12" hits both "C8-12" and
                    // "C8-312".
                    for (const auto& size : item->listGuige)
                        if (size->strZengjia.find(typed) != std::string::npos)
                            hits.push_back({volume, name, chapter.get(), item.get(), size.get()});
                } else if (PinyinInitialMatch(NormLibraryGbk(item->strName), typedGbk)) {
                    hits.push_back({volume, name, chapter.get(), item.get(), nullptr});
                }
            }
    return hits;
}
