/*
 * Moves a drawing's records and files between a project and the bin, and copies them from project
 * to project. DeleteIntoBin fills a CopyPlan itself; RestoreFromBin and CopyDrawingToProject go
 * through CopyInto, which takes a new file name from the target. Both ways end in CopyDrawingData,
 * which copies the files and then writes the records in one transaction. A move passes the removal
 * of its source records as `extra`, which runs before that transaction commits. New files are
 * deleted again unless Keep is reached after the commit, and only then do moves delete source
 * files. AdoptCopiedDrawing finally brings a project copy into memory.
 */
#include "project/RecycleBin.h"

#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "platform/AtomicFile.h"
#include "platform/KillPoint.h"
#include "platform/FailureText.h"
#include "platform/JinduState.h"
#include "platform/ProgramFolder.h"
#include "platform/Sqlite.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace drawingbin {

namespace {

using platform::Utf8Path;

// The progress dialog is optional: with a null pointer the operations run the same and report
// nothing.
void Step(JinduState* progress, int steps = 1)
{
    if (progress)
        progress->Step(steps);
}



// Copies a file whole (platform::CopyFileAtomically), naming the file in
// the message a failure gives the user.
void CopyWholeOrSay(const fs::path& from, const fs::path& to)
{
    // Only file system errors get the user's wording; other exceptions pass through unchanged. The
    // message takes the error code's text rather than what(), so it shows just the file name and
    // the reason.
    try {
        platform::CopyFileAtomically(from, to);
    } catch (const fs::filesystem_error& e) {
        throw std::runtime_error("文件“" + from.filename().string() + "”无法复制：" + e.code().message());
    }
}

// The files a copy made, removed again unless the copy is kept.
class CreatedFiles {
public:
    // Runs on the way out of a failed copy too, which is how an exception anywhere before Keep
    // takes the new files away again.
    ~CreatedFiles()
    {
        if (!m_kept)
            for (const fs::path& file : m_files)
                platform::RemoveQuietly(file);
    }
    void Copy(const fs::path& from, const fs::path& to)
    {
        // Noted before the copy starts, so a copy that fails midway is cleaned up as well. The
        // destination must therefore be a name nobody else uses: after a failure whatever lies
        // there is removed.
        m_files.push_back(to);
        CopyWholeOrSay(from, to);
    }
    // To be called only once the records naming these files are committed; earlier, a failed
    // transaction would leave files behind that no record names.
    void Keep() { m_kept = true; }

private:
    std::vector<fs::path> m_files;
    bool m_kept = false;
};

// Copies the entity file and the picture of a drawing when they are there;
// a drawing may lack either (a picture drawing has both).
void CopyDrawingFiles(CreatedFiles& created, const fs::path& fromFile, const fs::path& toFile)
{
    // An empty path means the record names no file. Without this return PictureOf would turn it
    // into the bare name ".jpg".
    if (fromFile.empty())
        return;
    if (platform::PathExists(fromFile))
        created.Copy(fromFile, toFile);
    if (platform::PathExists(PictureOf(fromFile)))
        created.Copy(PictureOf(fromFile), PictureOf(toFile));
}

// A file name made of a bin entry name: separators and control characters
// become "_", no leading dot, at most 180 bytes (cut at a character).
std::string FileNameOf(const std::string& entry)
{
    std::string name;
    // The bytes are taken as unsigned because the name is UTF-8: with a signed char, bytes from
    // 0x80 up would count as below 0x20 and each would become "_".
    for (unsigned char c : entry)
        name += (c == '/' || c == '\\' || c < 0x20) ? '_' : static_cast<char>(c);
    // An empty name becomes "_" and ".a" becomes "_.a".
    if (name.empty() || name.front() == '.')
        name.insert(name.begin(), '_');
    constexpr size_t kMaxBytes = 180;
    if (name.size() > kMaxBytes) {
        size_t cut = kMaxBytes;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to a byte
        // that starts one. If a three-byte character starts at byte 179, name[180] is a
        // continuation, the cut goes to 179, and the whole character is dropped.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// What the copy needs of the source and gives the target.
struct CopyPlan {
    // The databases are borrowed: both must stay open until CopyDrawingData returns.
    platform::Database* srcDb = nullptr;
    std::string srcName;
    fs::path srcFile;
    platform::Database* dstDb = nullptr;
    fs::path dstFile;
    Drawing record;         // stored in the target: name and file name already the target's
    // True only for the move into the bin. HoldsSameDrawing later relies on these kept ids to
    // recognise a drawing that is already back in its project.
    bool keepIds = false;   // the bin keeps row ids; projects give new ones
    // A lower bound only: CopyDrawingData raises it to the highest count or id it finds in the
    // target database.
    int rowCounter = 0;     // the target's highest row id given so far
};

// The main rows in source order, carrying the ids and order numbers they were stored with, and the
// last row id given out. With keepIds no ids are given, so the counter is just the starting
// maximum.
struct CopyResult {
    std::vector<std::unique_ptr<RowData>> rows;
    int rowCounter = 0;
};

// Copies files and records; `extra` runs inside the target's transaction.
// On failure nothing of the copy stays in the target.
CopyResult CopyDrawingData(CopyPlan& plan, CreatedFiles& created, JinduState* progress,
                           const std::function<void(platform::Database&)>& extra = {})
{
    ManageFile store;
    // Everything is read from the source before the target's transaction begins, so a source that
    // cannot be read fails before anything is written.
    auto rows = store.Access_ReadRowsOfDraw(*plan.srcDb, plan.srcName);
    auto lines = store.Access_ReadCL(*plan.srcDb, plan.srcName);
    float size[6] = {};
    store.Access_ReadCeliangChicun(*plan.srcDb, plan.srcName, size[0], size[1], size[2], size[3], size[4], size[5]);
    const auto pipes = store.Access_ReadZhuguanZhiguan(*plan.srcDb, plan.srcName);
    Step(progress, 2);

    // Files come before records: a failed file copy ends the operation with no record written, and
    // the caller's CreatedFiles removes what was already copied.
    CopyDrawingFiles(created, plan.srcFile, plan.dstFile);
    Step(progress, 2);

    const std::string& dstName = plan.record.strName;
    platform::Database& db = *plan.dstDb;
    CopyResult result;
    // The highest of four sources wins, so a stored counter that lags behind the rows, or a memory
    // counter that lags behind the database, cannot lead to an id being given twice.
    int counter = std::max({plan.rowCounter, store.Access_ReadRowCount(db), store.Access_ReadMaxRowId(db),
                            store.Access_ReadMaxChildRowId(db)});
    platform::Transaction tx(db);
    // New order numbers follow the highest one already there.
    int order = store.Access_ReadMaxShunxu(db);
    // Old main row id to new one, needed below to point the measurement elements at the copied
    // rows. Related rows are not entered.
    std::map<int, int> newIds;
    for (const auto& row : rows) {
        auto copy = CopyRowByRules(*row, dstName);
        copy->iShunxu = ++order;
        // Main rows and their related rows draw on one counter: starting from 40, a row with two
        // related rows gets 41 and they get 42 and 43; the next main row gets 44.
        copy->iCount = plan.keepIds ? row->iCount : ++counter;
        newIds[row->iCount] = copy->iCount;
        // Index i names the same related row on both sides because CopyRowByRules adds them in
        // source order; skipping one there would shift the ids here.
        for (size_t i = 0; i < copy->listChild.size(); ++i)
            copy->listChild[i]->iCount = plan.keepIds ? row->listChild[i]->iCount : ++counter;
        store.Access_AddRow(db, *copy);
        result.rows.push_back(std::move(copy));
    }
    Step(progress, 2);
    for (const auto& line : lines) {
        CCeliangLine copy = *line;
        copy.iID = 0;
        copy.strDrawName = dstName;
        // -1 stands for no row. An element whose row is not among the copied main rows also gets
        // -1, since its old number could belong to a foreign row in the target.
        if (copy.iRowNum != -1) {
            const auto found = newIds.find(copy.iRowNum);
            copy.iRowNum = found != newIds.end() ? found->second : -1;
        }
        store.Access_AddCL(db, copy, dstName);
    }
    for (const auto& [num, flag] : pipes)
        store.Access_AddZhuguanOrZhiguan(db, num, dstName, flag);
    store.Access_AddDraw(db, plan.record);
    store.Access_WriteCeliangChicun(db, dstName, size[0], size[1], size[2], size[3], size[4], size[5]);
    // The project's stored counter must move along with the ids given out. The bin keeps the old
    // ids, so there is nothing to store.
    if (!plan.keepIds)
        store.Access_UpdataProjieRowCount(db, counter);
    // Last step before the commit: if it throws, the commit is not reached, so the copied records
    // do not stay either.
    if (extra)
        extra(db);
    tx.Commit();
    Step(progress, 2);
    result.rowCounter = counter;
    return result;
}

bool ProjectHasDrawingName(Project& project, const std::string& name)
{
    // Asks both the drawings in memory and the database, so a name known to just one of them still
    // counts as taken.
    return project.FindDrawing(name) != nullptr || ManageFile().Access_ReadDraw(project.Db(), name) != nullptr;
}

// Whether two files hold the same bytes; a missing file equals only a
// missing one.
bool SameContent(const fs::path& a, const fs::path& b)
{
    const bool hasA = platform::PathExists(a), hasB = platform::PathExists(b);
    if (!hasA || !hasB)
        return hasA == hasB;
    std::error_code ec;
    // One file reached by two paths needs no reading. An error here yields false and falls through
    // to the comparison by size and bytes.
    if (fs::equivalent(a, b, ec))
        return true;
    // A size that cannot be read counts as different, so an error never makes two files pass as
    // the same.
    if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec)
        return false;
    std::ifstream inA(a, std::ios::binary), inB(b, std::ios::binary);
    std::array<char, 65536> bufA{}, bufB{};
    while (inA && inB) {
        inA.read(bufA.data(), bufA.size());
        inB.read(bufB.data(), bufB.size());
        // The last block is usually short, so only the bytes actually read are compared; the rest
        // of the buffers may hold an earlier block.
        if (inA.gcount() != inB.gcount() ||
            !std::equal(bufA.begin(), bufA.begin() + inA.gcount(), bufB.begin()))
            return false;
    }
    // Equal only if both streams stopped at their end; one that stopped on a read error gives
    // false.
    return inA.eof() && inB.eof();
}

// Row ids of a drawing's main rows.
std::set<int> RowIdsOf(platform::Database& db, const std::string& drawName)
{
    std::set<int> ids;
    for (const auto& row : ManageFile().Access_ReadRowsOfDraw(db, drawName))
        ids.insert(row->iCount);
    return ids;
}

// Whether the project holds the bin entry's drawing already: a drawing of
// that name with the same entity file and picture bytes whose rows share ids
// with the entry's (the bin keeps row ids; a copy or paste gets new ones).
bool HoldsSameDrawing(Project& project, const std::string& drawingName, platform::Database& binDb,
                      const std::string& entry, const fs::path& binFile)
{
    const std::unique_ptr<Drawing> present = ManageFile().Access_ReadDraw(project.Db(), drawingName);
    if (!present || present->strFileName.empty() || !platform::PathExists(binFile))
        return false;
    fs::path file;
    try {
        file = platform::PathInside(Utf8Path(project.strFolder), present->strFileName);
    } catch (const std::invalid_argument&) {
        // A stored file name that PathInside refuses cannot be compared, so the drawing counts as
        // a different one and the restore goes on.
        return false;
    }
    if (!platform::PathExists(file) || !SameContent(file, binFile) || !SameContent(PictureOf(file), PictureOf(binFile)))
        return false;
    const std::set<int> presentIds = RowIdsOf(project.Db(), drawingName);
    const std::set<int> entryIds = RowIdsOf(binDb, entry);
    // Without rows on either side there are no ids to compare, and name and files decide. If only
    // one side has rows, the test below finds no match and gives false.
    if (presentIds.empty() && entryIds.empty())
        return true;
    // One shared id is enough, so the drawing is still recognised after some of its rows were
    // added or removed.
    return std::any_of(entryIds.begin(), entryIds.end(), [&](int id) { return presentIds.contains(id); });
}

// `extra` runs inside the target's transaction.
CopiedDrawing CopyInto(platform::Database& srcDb, const std::string& srcName, const fs::path& srcFile,
                       Drawing record, Project& target, JinduState* progress,
                       const std::function<void(platform::Database&)>& extra = {})
{
    // The number comes from the project's counter in memory, so an earlier copy must have been
    // adopted (AdoptCopiedDrawing sets iFileCount) before the next one starts.
    const auto [fileName, fileCount] = NextDrawingFile(target, target.iFileCount);
    record.strFileName = fileName;
    CopyPlan plan;
    plan.srcDb = &srcDb;
    plan.srcName = srcName;
    plan.srcFile = srcFile;
    plan.dstDb = &target.Db();
    plan.dstFile = platform::PathInside(Utf8Path(target.strFolder), fileName);
    plan.record = std::move(record);
    // The copy must not share the source's pCadManage; the drawing handed back starts without one.
    plan.record.pCadManage.reset();
    plan.rowCounter = target.pTable->iRowCount;

    CreatedFiles created;
    CopyResult copy = CopyDrawingData(plan, created, progress, [&, count = fileCount](platform::Database& db) {
        // The file counter is stored in the same transaction as the record that uses the new file
        // name, so neither is saved without the other.
        ManageFile().Access_UpdataProjieFileCount(db, count);
        if (extra)
            extra(db);
    });
    created.Keep();

    CopiedDrawing result;
    result.drawing = std::make_unique<Drawing>(std::move(plan.record));
    result.rows = std::move(copy.rows);
    result.iFileCount = fileCount;
    result.iRowCount = copy.rowCounter;
    return result;
}

}  // namespace

std::string BinBaseName(const std::string& project, const std::string& type, const std::string& drawing)
{
    return project + kBinSeparator + type + kBinSeparator + drawing;
}

fs::path PictureOf(const fs::path& entityFile)
{
    // Appends to the whole name instead of replacing an extension: "a.b" gives "a.b.jpg".
    fs::path picture = entityFile;
    picture += ".jpg";
    return picture;
}

std::unique_ptr<RowData> CopyRowByRules(const RowData& source, const std::string& drawName)
{
    // The drawing name is left out of the mask because the copy gets its own. Members outside the
    // mask keep what a new RowData starts with.
    constexpr RowFields kTaken =
        (row_fields::kTexts & ~(row_fields::kFlag | row_fields::kDrawName)) | row_fields::kGong | row_fields::kCL;
    auto copyOne = [&drawName](const RowData& s) {
        auto r = std::make_unique<RowData>();
        CopyRowFields(*r, s, kTaken);
        r->strDrawName = drawName;
        return r;
    };
    auto copy = copyOne(source);
    for (const auto& child : source.listChild) {
        auto childCopy = copyOne(*child);
        // Related rows take the main row's strBeizhu, not their own, and lose the element numbers,
        // which stay with the main row alone.
        childCopy->strBeizhu = source.strBeizhu;
        childCopy->listCL.clear();
        copy->AddChild(std::move(childCopy));
    }
    return copy;
}

std::string DeleteIntoBin(Project& project, const std::string& drawingName, platform::Database& binDb,
                          const fs::path& binFolder, JinduState* progress)
{
    ManageFile store;
    platform::Database& db = project.Db();
    std::unique_ptr<Drawing> record = store.Access_ReadDraw(db, drawingName);
    if (!record)
        throw std::runtime_error("图纸“" + drawingName + "”已不在工程中。");

    // An entry name and a file name of their own, so that nothing in the bin
    // is replaced.
    std::string entry = BinBaseName(project.strName, project.strProjectType, drawingName);
    // The first entry carries no number, so the second one is ＃2; counting goes on until no record
    // has the name.
    for (int n = 2; store.Access_ReadDraw(binDb, entry); ++n)
        entry = project.strName + kBinSeparator + project.strProjectType + kBinNumberMark + std::to_string(n) +
                kBinSeparator + drawingName;
    const std::string base = FileNameOf(entry);
    const auto fileNameOf = [&](int n) { return n == 1 ? base : base + kBinNumberMark + std::to_string(n); };
    // Tries base, then base＃2, base＃3 and so on. Both disk and records are asked: a file may lie
    // there without a record, and a record may hold the name without a file. Record names count
    // too, because an entry without a file name is looked up under its own name.
    const std::string fileName = fileNameOf(*platform::FirstFreeNumber(1, [&](int n) {
        const std::string name = fileNameOf(n);
        const fs::path file = platform::PathInside(binFolder, name);
        return platform::PathExists(file) || platform::PathExists(PictureOf(file)) ||
               store.Access_FindDrawNameOrFile(binDb, name);
    }));
    Step(progress);

    fs::path source;
    // Must be read before the record is moved into the plan below, where its file name is replaced
    // by the bin's.
    if (!record->strFileName.empty())
        source = platform::PathInside(Utf8Path(project.strFolder), record->strFileName);
    CopyPlan plan;
    plan.srcDb = &db;
    plan.srcName = drawingName;
    plan.srcFile = source;
    plan.dstDb = &binDb;
    plan.dstFile = platform::PathInside(binFolder, fileName);
    plan.record = std::move(*record);
    plan.record.strName = entry;
    plan.record.strFileName = fileName;
    plan.keepIds = true;

    CreatedFiles created;
    {
        // The bin's records and the project's removal commit as one.
        const AttachedDatabase from(binDb, db.Path(), "moved_from");
        CopyDrawingData(plan, created, progress, [&](platform::Database& bin) {
            platform::KillPoint("bin.delete.copied");
            store.Access_DelDraw(bin, drawingName, from.Schema());
            platform::KillPoint("bin.delete.removed");
        });
    }
    created.Keep();
    platform::KillPoint("bin.delete.committed");
    Step(progress, 2);
    // Only after the commit: until then the project's records still name these files, and a
    // failure must find them in place.
    if (!source.empty()) {
        platform::RemoveQuietly(source);
        platform::RemoveQuietly(PictureOf(source));
    }
    Step(progress);
    return entry;
}

std::vector<std::string> ListBinEntries(platform::Database& binDb)
{
    return ManageFile().Access_ReadDrawNames(binDb);
}

BinOrigin FindBinOrigin(const std::string& entry, const std::vector<std::unique_ptr<Project>>& projects)
{
    BinOrigin origin;
    size_t longest = 0;
    const std::string separator = kBinSeparator;
    const std::string mark = kBinNumberMark;
    for (const auto& project : projects) {
        const std::string prefix = project->strName + separator + project->strProjectType;
        // A longer match replaces a shorter one, and of equal ones the first stays. With types B
        // and B＠C in projects named A, the entry A＠B＠C＠D fits both; the longer prefix wins and the
        // drawing is D, not C＠D.
        if (!StartsWith(entry, prefix) || (origin.project && prefix.size() <= longest))
            continue;
        size_t at = prefix.size();
        // For 名＠类型＃2＠图 the prefix ends before ＃, the digits loop passes 2, and `at` lands on the
        // last ＠, which leaves 图. A ＃ without digits is no entry number, so the project is
        // skipped.
        if (entry.compare(at, mark.size(), mark) == 0) {
            size_t digits = at + mark.size();
            while (digits < entry.size() && std::isdigit(static_cast<unsigned char>(entry[digits])))
                ++digits;
            if (digits == at + mark.size())
                continue;
            at = digits;
        }
        // The separator must follow at once; otherwise a type that merely begins the same way
        // would match.
        if (entry.compare(at, separator.size(), separator) != 0)
            continue;
        origin.project = project.get();
        origin.drawingName = entry.substr(at + separator.size());
        longest = prefix.size();
    }
    return origin;
}

CopiedDrawing RestoreFromBin(platform::Database& binDb, const fs::path& binFolder, const std::string& entry,
                             Project& target, const std::string& drawingName, JinduState* progress)
{
    ManageFile store;
    std::unique_ptr<Drawing> record = store.Access_ReadDraw(binDb, entry);
    if (!record)
        throw std::runtime_error("回收站中已没有“" + entry + "”。");
    // An entry whose record has no file name keeps its files under the entry name; PurgeBinEntry
    // follows the same rule.
    const std::string binFile = record->strFileName.empty() ? entry : record->strFileName;
    const fs::path source = platform::PathInside(binFolder, binFile);
    // A restored backup may have brought the very drawing back already; a
    // second copy beside it would count its quantities twice.
    if (HoldsSameDrawing(target, drawingName, binDb, entry, source))
        throw std::runtime_error("工程中已有图纸“" + drawingName +
                                 "”，与回收站中的这份相同（可能已由备份恢复），没有再恢复。如确需两份，请先将工程中的图纸改名。");
    std::string name = drawingName;
    // Each round appends again: "A" becomes "A 新", then "A 新 新".
    while (ProjectHasDrawingName(target, name))
        name += " 新";
    Step(progress);
    record->strName = name;
    CopiedDrawing copied;
    {
        // The project's records and the bin's removal commit as one.
        const AttachedDatabase bin(target.Db(), binDb.Path(), "bin_from");
        copied = CopyInto(binDb, entry, source, std::move(*record), target, progress, [&](platform::Database& db) {
            platform::KillPoint("bin.restore.copied");
            store.Access_DelDraw(db, entry, bin.Schema());
            platform::KillPoint("bin.restore.removed");
        });
    }
    platform::KillPoint("bin.restore.committed");
    // The bin's records are gone by now, so a file that cannot be removed here is left without a
    // record and does no harm to the restored drawing.
    platform::RemoveQuietly(source);
    platform::RemoveQuietly(PictureOf(source));
    Step(progress);
    return copied;
}

CopiedDrawing CopyDrawingToProject(Project& from, const Drawing& source, Project& target)
{
    ManageFile store;
    // The record is read afresh from the database; of `source` only the name is used.
    std::unique_ptr<Drawing> record = store.Access_ReadDraw(from.Db(), source.strName);
    if (!record)
        throw std::runtime_error("图纸“" + source.strName + "”已不在工程中。");
    std::string name = source.strName;
    while (ProjectHasDrawingName(target, name))
        name = "新 " + name;
    fs::path file;
    if (!record->strFileName.empty())
        file = platform::PathInside(Utf8Path(from.strFolder), record->strFileName);
    record->strName = name;
    return CopyInto(from.Db(), source.strName, file, std::move(*record), target, nullptr);
}

void PurgeBinEntry(platform::Database& binDb, const fs::path& binFolder, const std::string& entry)
{
    ManageFile store;
    const std::unique_ptr<Drawing> record = store.Access_ReadDraw(binDb, entry);
    const std::string fileName = record && !record->strFileName.empty() ? record->strFileName : entry;
    // The records go first, so the entry disappears from the list even when its file name turns
    // out to be unusable below.
    store.Access_DelDraw(binDb, entry);
    fs::path file;
    try {
        file = platform::PathInside(binFolder, fileName);
    } catch (const std::invalid_argument&) {
        return;  // a name that would leave the bin names no file of it
    }
    platform::RemoveQuietly(file);
    platform::RemoveQuietly(PictureOf(file));
}

Drawing& AdoptCopiedDrawing(Project& target, CopiedDrawing& copied)
{
    int last = 0;
    for (const auto& other : target.listDrawing)
        last = std::max(last, other->iShunxu);
    // With no drawings in the list this gives 1.
    copied.drawing->iShunxu = last + 1;  // as the record was stored: after the others
    Drawing& drawing = target.AddDrawing(std::move(copied.drawing));
    target.iFileCount = copied.iFileCount;
    target.pTable->iRowCount = copied.iRowCount;
    // Appending to an empty table would make it look loaded while holding only the copied rows.
    // Left empty, it takes them from the database along with the others.
    if (!target.pTable->listRow.empty())
        for (auto& row : copied.rows)
            target.pTable->listRow.push_back(std::move(row));
    copied.rows.clear();
    return drawing;
}

}  // namespace drawingbin
