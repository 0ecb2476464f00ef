// Reading a project's norm library (its "安装定额.bj") and finding items in
// it by code or by name, for the library browser, the code boxes of the
// data-add page and the quantity tables.
//
// Volumes are keyed "【" + project type + "】" + volume name. A norm code
// found here goes into a row's code, never into its 增量 or 扣减, which the
// formulas evaluate.
#pragma once

#include "libraries/records/LibraryRecords.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Project;

// The five texts a pick of an item or size gives.
struct LibraryPick {
    std::string name;      // 项目名称
    std::string size;      // 项目位置: the size picked, or an item's only size
    std::string sizeCode;  // the size's norm code
    std::string itemCode;  // the item's bill code
    std::string unit;      // 单位
};

// The pick of an item (size null: its only size when it has exactly one) or
// of one of its sizes.
LibraryPick PickOfItem(const MINGCHENG& item, const GUIGE* size);

// The project's norm library file.
std::filesystem::path NormLibraryPath(const Project& project);

// A window that keeps its project's norm library, as a library dialog it
// opens asks for it.
class NormLibraryHolder {
public:
    // Read the first time it is asked for; empty without a project.
    virtual LibraryMap& NormLibrary() = 0;

protected:
    ~NormLibraryHolder() = default;
};

// A window's norm library kept in `cache`: read from the project's file the
// first time something needs it (empty without a project).
LibraryMap& CachedNormLibrary(std::unique_ptr<LibraryMap>& cache, const Project* project);

// The project types the library's keys name, each once, in key order.
std::vector<std::string> NormLibraryTypes(const LibraryMap& library);
// "【" + type + "】".
std::string NormTypePrefix(std::string_view type);
// The volumes of one type and their names without the prefix, sorted by name.
std::vector<std::pair<std::string, FENLEI*>> NormVolumesOfType(const LibraryMap& library, std::string_view type);

// What a code box's text stands for: ASCII letters upper-cased, the
// full-width minus "－" as "-".
std::string NormalizedLibraryCode(std::string_view typed);
// The first item whose bill code, or else whose size's norm code, equals the
// (normalized) code, in library order; none for an empty code.
std::optional<LibraryPick> FindLibraryCode(const LibraryMap& library, std::string_view typed);

// Whether a search text is a code search: up to 4 digits.
bool IsCodeSearchText(std::string_view typed);

// One hit of a search: the item, and for a code search the size whose code
// holds the digits (an item is hit once per such size).
struct NormSearchHit {
    FENLEI* volume = nullptr;
    std::string volumeName;  // without the type's prefix
    LEIBIE* chapter = nullptr;
    MINGCHENG* item = nullptr;
    GUIGE* size = nullptr;
};

// The hits of a search text among the volumes of one type, in library order:
// digits search the sizes' codes, any other text the item names by pinyin
// initials or Chinese text. Nothing for an empty text.
std::vector<NormSearchHit> SearchNormLibrary(const LibraryMap& library, std::string_view type,
                                             std::string_view typed);
