// The item templates of the program folder's "模板.de35" have one owner for
// the whole program (Program().ItemTemplates()), whichever project a
// drawing window shows. Each window works on a copy it read here; a save
// hands over what the user changed since that read (records added,
// renamed, removed, edited, moved), never the copy whole: the owner makes
// those changes on the file's content at that moment, writes it and tells
// every window, and each takes the new content, its own unsaved edits made
// on it again. So a save in one window never puts back what another saved.
//
//   ItemTemplateOwner& owner = Program().ItemTemplates();
//   LibraryMap read = owner.Read(), edited = CopyLibrary(read);
//   ... the editor changes `edited` in place ...
//   owner.Write(read, edited);        // throws TemplateFileError
//
// A record's change is found by its origin (iOrigin, LibraryRecords.h): the
// record of the owner's content it was copied from. A record keeps its
// origin through every save, so a record another window renamed is still
// found; in content read from the file afresh (another program wrote it) a
// record of the read is found by its name, counting records of the same
// name among its siblings in order.
#pragma once

#include "libraries/records/LibraryRecords.h"
#include "platform/Listeners.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <utility>

// A deep copy of `library`: back pointers set, every record keeping its
// origin.
LibraryMap CopyLibrary(const LibraryMap& library);

// Whether the two hold the same records with the same texts in the same
// order (origins aside).
bool SameLibrary(const LibraryMap& a, const LibraryMap& b);

// When `library` holds what `same` holds, each of its records takes the
// origin of the record in `same` at its place, and true; else false and
// nothing changes.
bool AdoptOrigins(LibraryMap& library, const LibraryMap& same);

// Makes on `current` what changed from `read` to `edited`: a record whose
// texts the user changed takes only those texts (another window's change of
// its other texts stays); a record the user removed goes; a record the user
// added (no origin of the read) comes after the record it follows in
// `edited`; records the user moved take the user's order among the places
// they hold. A record of the read that `current` no longer holds (another
// window removed it) takes no change; records `current` holds
// that the read did not stay. Records `current` had keep their origins; an
// added record has none.
void ApplyItemTemplateChange(LibraryMap& current, const LibraryMap& read, const LibraryMap& edited);

class ItemTemplateOwner {
public:
    ItemTemplateOwner() = default;
    ItemTemplateOwner(const ItemTemplateOwner&) = delete;
    ItemTemplateOwner& operator=(const ItemTemplateOwner&) = delete;

    // A copy of what the file holds now (read again when it changed on
    // disk; made with the type "装修" when missing), every record marked with
    // its origin. Never throws: a file that cannot be read gives no templates.
    LibraryMap Read();

    // What changed from `read` (a copy Read gave) to `edited`, made on the
    // file's current content and written; then every listener is told.
    // Nothing is written when nothing changed. Throws TemplateFileError when
    // a text cannot be held or the file cannot be written; the file and
    // the owner are then as they were.
    void Write(const LibraryMap& read, const LibraryMap& edited);

    // The file was replaced whole (导入模板文件): its content is read now
    // and every listener told, so each window shows it at once, its own
    // unsaved edits made on it again.
    void Replaced();

    int Listen(std::function<void()> listener) { return m_told.Listen(std::move(listener)); }
    void Forget(int id) { m_told.Forget(id); }

private:
    // The file's content, read again when the file is not the one last
    // read or written.
    const LibraryMap& Current();
    void Keep(const std::filesystem::path& file, LibraryMap library);

    LibraryMap m_library;
    std::filesystem::path m_file;
    std::filesystem::file_time_type m_time{};
    std::uintmax_t m_size = 0;
    bool m_known = false;
    int m_lastOrigin = 0;   // origins are never given twice
    Listeners<> m_told;
};
