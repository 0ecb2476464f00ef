#include "app/drawings/AddDrawings.h"

#include "app/VeltranoApp.h"
#include "ui/VeltranoDoc.h"
#include "ui/PendingMeasurement.h"
#include "app/manager/ManageTreeWnd.h"
#include "app/manager/TreeNodes.h"
#include "app/manager/WindowOpeners.h"
#include "app/manager/XTreeCtrl.h"
#include "ui/DialogJindu.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/Records.h"
#include "project/ProjectFolders.h"
#include "platform/AtomicFile.h"
#include "platform/FailureText.h"
#include "platform/KillPoint.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"

#include <wx/docview.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Progress totals the starters set.
int AddTotal(int listRows)
{
    return 6 * listRows + 51;
}
constexpr int kLayoutTotal = 62;
constexpr int kReplaceTotal = 62;

constexpr const char* kDrawingFilter = "图纸文件|*.dwg;*.dxf;*.jpg;*.bmp";
constexpr const char* kLayoutFilter = "图纸文件|*.dwg;*.dxf";

// Advances the progress, short of its end: the totals are estimates, and
// only the end of the work fills the bar.
void Advance(JinduState& progress)
{
    if (progress.Pos().load() + 1 < progress.Max().load())
        progress.Step();
}

// The reader refused a file; its reason is the message.
class UnreadableDrawing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using platform::Utf8Path;

// The path with a suffix after its file name ("YZN5" → "YZN5.new").
fs::path WithSuffix(fs::path path, const char* suffix)
{
    path += suffix;
    return path;
}



// Reads a file into a new manager; throws UnreadableDrawing with the
// reader's reason.
std::unique_ptr<CCadManage> ReadDrawingFile(JinduState& progress, const std::string& appFolder,
                                            const fs::path& path, int bSkipHatch, int iLayout)
{
    auto manager = std::make_unique<CCadManage>(appFolder);
    progress.SetCaption("正在读取图元信息");
    Advance(progress);
    int layout = iLayout;
    const int read = manager->InsertCadFile(platform::PathUtf8(path), bSkipHatch, layout);
    progress.SetCaption("正在分析图元数据");
    if (read != 0)
        throw UnreadableDrawing(manager->LastError().empty() ? "无法读取图纸文件" : manager->LastError());
    // A file that gives no entity is damaged or blank: either way nothing
    // can be measured on it, and a replaced drawing would lose its base.
    if (manager->Dissect().m_arrEntities.empty()) {
        if (const int far = manager->Dissect().m_iFarEntitiesDropped; far > 0)
            throw UnreadableDrawing("图纸中全部" + std::to_string(far) +
                                    "个图元的坐标都超出了可以处理的范围，没有可以读取的图元。");
        throw UnreadableDrawing("图纸中没有可以读取的图元，文件可能已损坏、不完整或是一张空白图纸。");
    }
    Advance(progress);
    return manager;
}

// Writes the entity file of a dissected drawing (whole, or nothing on failure).
void WriteEntityFile(JinduState& progress, const std::string& appFolder, DissectCadFile& dissect,
                     const fs::path& file)
{
    ManageFile store(appFolder);
    Advance(progress);
    dissect.RebuildIndex();
    Advance(progress);
    progress.SetCaption("写入图元数据");
    Advance(progress);
    store.WriteDrawingFile(file, dissect);
    Advance(progress);
}

// Whether the reader took the file itself as a picture (whatever its
// extension says): then the drawing needs the picture copy beside its
// entity file.
bool ReadAsPicture(const CCadManage& manager, const fs::path& file)
{
    const std::string path = platform::PathUtf8(file);
    for (const CAD_META& meta : manager.Dissect().m_arrEntities)
        if (meta.iKind == CAD_KIND_PICTURE)
            if (const auto* picture = dynamic_cast<const CAD_PICTURE*>(meta.pEntity.get());
                picture && picture->strFileName == path)
                return true;
    return IsPictureFile(file);
}

void TakeExtents(Drawing& drawing, const DissectCadFile& dissect)
{
    drawing.dbMaxX = dissect.dbMaxX;
    drawing.dbMaxY = dissect.dbMaxY;
    drawing.dbMinX = dissect.dbMinX;
    drawing.dbMinY = dissect.dbMinY;
    drawing.dbDimTextHeight = dissect.dbDimTextHeight;
}

// Adds one file: entity file, picture copy, record and counter, all or none.
// Returns the stored drawing; `counter` is the stored counter afterwards.
std::unique_ptr<Drawing> AddOneDrawing(JinduState& progress, const AddDrawingsJob& job, const DrawingFile& file,
                                       int& counter)
{
    Project& project = *job.pProject;
    if (ProjectHasDrawing(project, file.strName))
        throw std::runtime_error("工程中已有同名图纸");
    std::unique_ptr<CCadManage> manager =
        ReadDrawingFile(progress, job.strAppFolder, file.path, job.bSkipHatch, job.iLayout);

    const fs::path folder = Utf8Path(project.strFolder);
    const FreeDrawingFile slot = NextDrawingFile(project, counter);
    auto drawing = std::make_unique<Drawing>();
    drawing->strName = file.strName;
    drawing->strFileName = slot.name;
    drawing->strBilichi = "1:1";
    TakeExtents(*drawing, manager->Dissect());

    const fs::path entityFile = platform::PathInside(folder, drawing->strFileName);
    const fs::path pictureFile = platform::PathInside(folder, DrawingPictureName(drawing->strFileName));
    const bool picture = ReadAsPicture(*manager, file.path);
    try {
        WriteEntityFile(progress, job.strAppFolder, manager->Dissect(), entityFile);
        platform::KillPoint("drawing.add.written");
        if (picture) {
            platform::CopyFileAtomically(file.path, pictureFile);
            platform::KillPoint("drawing.add.copied");
        }
        ManageFile store(job.strAppFolder);
        platform::Database& db = project.Db();
        platform::Transaction tx(db);
        store.Access_UpdataProjieFileCount(db, slot.next);
        store.Access_AddDraw(db, *drawing);
        tx.Commit();
    } catch (...) {
        platform::RemoveQuietly(entityFile);
        if (picture)
            platform::RemoveQuietly(pictureFile);
        throw;
    }
    Advance(progress);
    counter = slot.next;
    drawing->pCadManage = std::move(manager);
    return drawing;
}

std::string Describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return platform::FailureText(e);
    } catch (...) {
        return "未知错误";
    }
}

// What the reader left out of a drawing read from `name`'s file: entities
// far beyond any real drawing (the drawing keeps the rest, with sane
// extents) and settings (header variables, table entries' values) whose
// value is no number; empty when it left out none.
wxString LeftOutText(const std::string& name, int farEntities, const std::vector<std::string>& badSettings)
{
    wxString text;
    if (farEntities > 0)
        text = platform::ToWx("图纸“") + platform::ToWx(name) +
               wxString::Format(platform::ToWx("”中有%d个图元的坐标超出了可以处理的范围，没有读取。"), farEntities);
    if (!badSettings.empty()) {
        // Only the first few (the reader names each once): a file of
        // 50,000 bad settings made a message of half a million characters
        // that took seconds to show and could not be read.
        constexpr std::size_t kNamed = 5;
        std::string names;
        for (std::size_t i = 0; i < std::min(badSettings.size(), kNamed); ++i)
            names += (names.empty() ? "" : "、") + badSettings[i];
        if (badSettings.size() > kNamed)
            names += "等" + std::to_string(badSettings.size()) + "项设置";
        text += (text.empty() ? wxString() : wxString("\n")) +
                platform::ToWx("图纸“" + name + "”中的设置" + names + "的值不是有效的数字，已忽略。");
    }
    return text;
}

// What was not added, as one message naming each refused file with its
// reason; empty when everything was.
wxString FailureMessage(const AddDrawingsResult& result, size_t addedCount)
{
    wxString text;
    for (const DrawingFailure& failure : result.failed) {
        if (!text.empty())
            text += "\n";
        if (failure.file.strName.empty() && failure.file.path.empty()) {
            text += platform::ToWx("添加图纸失败：") + platform::ToWx(failure.strReason);
            continue;
        }
        text += platform::ToWx("图纸“") + platform::ToWx(failure.file.strName) + platform::ToWx("”（") + platform::PathToWx(failure.file.path) +
                platform::ToWx(failure.bUnreadable ? "）无法读取，没有添加：\n" : "）添加失败：\n") +
                platform::ToWx(failure.strReason);
    }
    if (!text.empty() && addedCount > 0)
        text = wxString::Format(platform::ToWx("已添加%zu张图纸，以下图纸没有添加：\n"), addedCount) + text;
    return text;
}

// The current project, opened; null when there is none or it cannot be opened
// (the opening said why).
Project* CurrentProject(CManageTreeWnd& pane)
{
    Project* project = pane.m_pCurProject;
    if (!wxGetApp().IsRegistered(project))
        return nullptr;
    return pane.EnsureProjectOpen(*project) ? project : nullptr;
}

using AddWorker = void (*)(JinduState&, const AddDrawingsJob&, AddDrawingsResult&);

void RunAddDrawings(CManageTreeWnd& pane, Project& project, AddDrawingsJob job, int total, AddWorker worker)
{
    AddDrawingsResult result;
    result.iFileCount = project.iFileCount;
    try {
        RunWithJindu(&pane, [&](JinduState& progress) { worker(progress, job, result); }, total);
    } catch (const std::exception& e) {
        // The worker reports its own failures; this is the progress run itself.
        result.failed.push_back({DrawingFile{}, platform::FailureText(e), false});
    }
    FinishAddDrawings(pane, project, result);
}

std::vector<wxWeakRef<CVeltranoDoc>> DocumentsShowing(const Drawing& drawing)
{
    std::vector<wxWeakRef<CVeltranoDoc>> documents;
    wxDocManager* manager = wxGetApp().GetDocManager();
    const wxDocTemplate* docTemplate = FindDocTemplate(kVeltranoDocName);
    if (!manager || !docTemplate)
        return documents;
    for (wxDocument* document : manager->GetDocumentsVector())
        if (document->GetDocumentTemplate() == docTemplate)
            if (auto* doc = dynamic_cast<CVeltranoDoc*>(document); doc && doc->m_pDrawing == &drawing)
                documents.emplace_back(doc);
    return documents;
}

}  // namespace

// ---- shared --------------------------------------------------------------------

bool ProjectHasDrawing(const Project& project, const std::string& name)
{
    return std::any_of(project.listDrawing.begin(), project.listDrawing.end(),
                       [&](const auto& drawing) { return drawing->strName == name; });
}

bool IsPictureFile(const fs::path& file)
{
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".jpg" || extension == ".jpeg" || extension == ".bmp";
}

bool CloseWindowsShowingDrawing(const Drawing& drawing, wxWindow* parent)
{
    bool asked = false;
    for (;;) {
        const std::vector<wxWeakRef<CVeltranoDoc>> documents = DocumentsShowing(drawing);
        if (documents.empty())
            return true;
        const wxWeakRef<CVeltranoDoc> document = documents.front();
        wxView* view = document->GetFirstView();
        wxWindow* frame = view ? view->GetFrame() : nullptr;
        const auto* holder = dynamic_cast<const CPendingMeasurementHolder*>(frame);
        if (!asked && holder && holder->HoldsPendingMeasurement()) {
            asked = true;
            if (!platform::AskYesNo(platform::ToWx("图形区还存在当前测量图元没有添加到工程，是否继续退出图形窗口？"), parent))
                return false;
        }
        if (frame)
            frame->Close(false);
        else if (document->Close())
            document->DeleteAllViews();
        if (document)
            return false;
    }
}

// ---- adding --------------------------------------------------------------------

void AddDrawingThread(JinduState& progress, const AddDrawingsJob& job, AddDrawingsResult& result)
{
    int counter = job.pProject->iFileCount;
    result.iFileCount = counter;
    for (const DrawingFile& file : job.files) {
        try {
            result.added.push_back(AddOneDrawing(progress, job, file, counter));
            result.iFileCount = counter;
        } catch (const UnreadableDrawing& e) {
            result.failed.push_back({file, platform::FailureText(e), true});
        } catch (...) {
            result.failed.push_back({file, Describe(std::current_exception()), false});
        }
        // A refused file leaves nothing behind (AddOneDrawing undoes its
        // part), so the files after it are added as if it had not been
        // chosen; the message names each refused one.
    }
    progress.SetCaption("");
    progress.Pos().store(progress.Max().load());
}

void AddLayoutDrawingThread(JinduState& progress, const AddDrawingsJob& job, AddDrawingsResult& result)
{
    AddDrawingsJob layout = job;
    layout.bSkipHatch = 0;
    layout.iLayout = 1;
    if (layout.files.size() > 1)
        layout.files.resize(1);
    AddDrawingThread(progress, layout, result);
}

void FinishAddDrawings(CManageTreeWnd& pane, Project& project, AddDrawingsResult& result)
{
    project.iFileCount = std::max(project.iFileCount, result.iFileCount);
    // One message: what the added drawings left out, then what was not added.
    wxString message;
    for (const auto& added : result.added)
        if (added->pCadManage) {
            const DissectCadFile& read = added->pCadManage->Dissect();
            const wxString leftOut = LeftOutText(added->strName, read.m_iFarEntitiesDropped, read.m_listBadSettings);
            if (!leftOut.empty())
                message += (message.empty() ? wxString() : wxString("\n")) + leftOut;
        }
    if (const wxString failures = FailureMessage(result, result.added.size()); !failures.empty())
        message += (message.empty() ? wxString() : wxString("\n")) + failures;
    CXTreeCtrl* tree = pane.GetTree();
    const wxTreeItemId projectItem = pane.FindProjectItem(&project);
    const int image = project.iShenji ? IMAGE_DRAWING_REVIEW : IMAGE_DRAWING;
    for (auto& added : result.added) {
        Drawing& drawing = project.AddDrawing(std::move(added));
        if (tree && projectItem.IsOk())
            tree->AppendItem(projectItem, platform::ToWx(drawing.strName), image, image,
                             new CManageNodeData(TreeNodeKind::Drawing, &project, &drawing));
    }
    if (tree && projectItem.IsOk() && !result.added.empty())
        tree->Expand(projectItem);
    result.added.clear();

    if (!message.empty())
        platform::ShowMessage(message, platform::MessageButtons::Ok, platform::MessageIcon::Warning, &pane);
}

void OnAddDrawing(CManageTreeWnd& pane)
{
    Project* project = CurrentProject(pane);
    if (!project)
        return;
    CDialogAddDraw dialog(&pane, project);
    if (dialog.ShowModal() != wxID_OK || dialog.m_list.GetRowCount() <= 1 || dialog.m_mapAddDrawings.empty())
        return;
    AddDrawingsJob job;
    job.pProject = project;
    job.strAppFolder = wxGetApp().m_strAppFolderA;
    job.files = dialog.m_mapAddDrawings;
    job.bSkipHatch = dialog.m_bSkipHatch;
    job.iLayout = 0;
    RunAddDrawings(pane, *project, std::move(job), AddTotal(dialog.m_list.GetRowCount()), AddDrawingThread);
}

void OnAddLayoutDrawing(CManageTreeWnd& pane)
{
    Project* project = CurrentProject(pane);
    if (!project)
        return;
    const std::vector<fs::path> files = PickDrawingFiles(&pane, "选择要添加为布局图的图纸", platform::ToWx(kLayoutFilter), false);
    if (files.empty())
        return;
    // The layout drawing is named after its file, extension included, made
    // unique by " 新".
    std::string name = platform::ToUtf8(platform::PathToWx(files.front().filename()));
    while (ProjectHasDrawing(*project, name))
        name += " 新";
    AddDrawingsJob job;
    job.pProject = project;
    job.strAppFolder = wxGetApp().m_strAppFolderA;
    job.files.push_back({name, files.front()});
    RunAddDrawings(pane, *project, std::move(job), kLayoutTotal, AddLayoutDrawingThread);
}

// ---- replacing -----------------------------------------------------------------

namespace {

// Puts a file written beside its target in the target's place, keeping the
// old one aside until Keep() or restoring it on destruction.
class FileSwap {
public:
    FileSwap(fs::path target, fs::path replacement)
        : m_target(std::move(target)), m_replacement(std::move(replacement)),
          m_backup(WithSuffix(m_target, ".old"))
    {
    }
    FileSwap(const FileSwap&) = delete;
    FileSwap& operator=(const FileSwap&) = delete;
    ~FileSwap()
    {
        if (m_kept)
            return;
        if (m_placed)
            platform::RemoveQuietly(m_target);
        if (m_setAside) {
            std::error_code ec;
            fs::rename(m_backup, m_target, ec);
        }
        if (!m_replacement.empty())
            platform::RemoveQuietly(m_replacement);
    }

    // Sets the old file aside and, when there is a replacement, puts it in place.
    void Swap()
    {
        platform::RemoveQuietly(m_backup);
        if (platform::PathExists(m_target)) {
            fs::rename(m_target, m_backup);
            m_setAside = true;
        }
        if (!m_replacement.empty()) {
            fs::rename(m_replacement, m_target);
            m_placed = true;
        }
    }
    // The swap stands: the old file goes.
    void Keep()
    {
        m_kept = true;
        if (m_setAside)
            platform::RemoveQuietly(m_backup);
    }

private:
    fs::path m_target;
    fs::path m_replacement;  // empty: the target only goes
    fs::path m_backup;
    bool m_setAside = false;
    bool m_placed = false;
    bool m_kept = false;
};

}  // namespace

void ReplaceDrawingThread(JinduState& progress, const ReplaceDrawingJob& job, ReplaceDrawingResult& result)
{
    const Drawing& drawing = *job.pDrawing;
    Project& project = *job.pProject;
    try {
        if (drawing.strFileName.empty())
            throw std::runtime_error("图纸没有对应的图元文件");
        std::unique_ptr<CCadManage> manager = ReadDrawingFile(progress, job.strAppFolder, job.path, 1, 0);
        const fs::path folder = Utf8Path(project.strFolder);
        const fs::path entityFile = platform::PathInside(folder, drawing.strFileName);
        const fs::path pictureFile = platform::PathInside(folder, DrawingPictureName(drawing.strFileName));
        const fs::path newEntity = WithSuffix(entityFile, ".new");
        const fs::path newPicture = WithSuffix(pictureFile, ".new");
        const bool picture = ReadAsPicture(*manager, job.path);

        // The new files are written beside the old ones first; the swaps
        // remove them again unless they are kept. The note, written before
        // the swaps and gone after them, lets the next load of a project
        // whose run was killed in between tell which files the record has.
        const fs::path note = DrawingReplaceNotePath(entityFile);
        const struct NoteRemover {
            const fs::path& note;
            ~NoteRemover() { platform::RemoveQuietly(note); }
        } noteRemover{note};
        FileSwap entitySwap(entityFile, newEntity);
        FileSwap pictureSwap(pictureFile, picture ? newPicture : fs::path());
        platform::RemoveQuietly(newEntity);
        WriteEntityFile(progress, job.strAppFolder, manager->Dissect(), newEntity);
        if (picture)
            platform::CopyFileAtomically(job.path, newPicture);

        // The record keeps everything of the drawing but what the new file
        // gives: its extents and its dimension text height.
        Drawing record;
        record.strName = drawing.strName;
        record.strFileName = drawing.strFileName;
        record.strDanwei = drawing.strDanwei;
        record.strBilichi = drawing.strBilichi;
        record.strBilichiZ = drawing.strBilichiZ;
        record.iCLJNum = drawing.iCLJNum;
        record.fV = drawing.fV;
        record.fH = drawing.fH;
        record.fScale = drawing.fScale;
        record.iGunlun = drawing.iGunlun;
        record.iInsertNum = drawing.iInsertNum;
        record.iMaxNum = drawing.iMaxNum;
        record.iShunxu = drawing.iShunxu;
        TakeExtents(record, manager->Dissect());
        result.iFarEntitiesDropped = manager->Dissect().m_iFarEntitiesDropped;
        result.listBadSettings = manager->Dissect().m_listBadSettings;

        platform::WriteFileAtomically(note, DrawingReplaceNote(record));
        platform::KillPoint("drawing.replace.noted");
        platform::Database& db = project.Db();
        platform::Transaction tx(db);
        entitySwap.Swap();
        pictureSwap.Swap();  // a picture left from an earlier file goes as well
        platform::KillPoint("drawing.replace.swapped");
        ManageFile(job.strAppFolder).Access_UpdataDraw(db, record);
        tx.Commit();
        platform::KillPoint("drawing.replace.stored");
        entitySwap.Keep();
        pictureSwap.Keep();

        result.bReplaced = true;
        result.dbMaxX = record.dbMaxX;
        result.dbMaxY = record.dbMaxY;
        result.dbMinX = record.dbMinX;
        result.dbMinY = record.dbMinY;
        result.dbDimTextHeight = record.dbDimTextHeight;
        Advance(progress);
    } catch (const UnreadableDrawing& e) {
        result.bUnreadable = true;
        result.strReason = platform::FailureText(e);
    } catch (...) {
        result.strReason = Describe(std::current_exception());
    }
    progress.SetCaption("");
    progress.Pos().store(progress.Max().load());
}

namespace {

// Reads the drawing from `file` into its entity file under the progress
// dialog, the record updated; the drawing is read again when next shown.
// False after its message when it was not replaced.
bool ReplaceDrawingFrom(wxWindow* parent, Project& project, Drawing& drawing, const fs::path& file)
{
    ReplaceDrawingJob job;
    job.pProject = &project;
    job.pDrawing = &drawing;
    job.path = file;
    job.strAppFolder = wxGetApp().m_strAppFolderA;
    ReplaceDrawingResult result;
    try {
        RunWithJindu(parent, [&](JinduState& progress) { ReplaceDrawingThread(progress, job, result); },
                     kReplaceTotal);
    } catch (const std::exception& e) {
        result.bReplaced = false;
        result.strReason = platform::FailureText(e);
    }
    if (!result.bReplaced) {
        platform::ShowMessage(platform::ToWx("图纸“") + platform::ToWx(drawing.strName) + platform::ToWx("”没有替换：") +
                                  platform::PathToWx(job.path) +
                                  platform::ToWx(result.bUnreadable ? " 无法读取：\n" : " 替换失败：\n") +
                                  platform::ToWx(result.strReason),
                              platform::MessageButtons::Ok, platform::MessageIcon::Warning, parent);
        return false;
    }
    drawing.dbMaxX = result.dbMaxX;
    drawing.dbMaxY = result.dbMaxY;
    drawing.dbMinX = result.dbMinX;
    drawing.dbMinY = result.dbMinY;
    drawing.dbDimTextHeight = result.dbDimTextHeight;
    // Read again from its new file when next shown.
    drawing.pCadManage.reset();
    if (const wxString leftOut = LeftOutText(drawing.strName, result.iFarEntitiesDropped, result.listBadSettings); !leftOut.empty())
        platform::ShowMessage(leftOut, platform::MessageButtons::Ok, platform::MessageIcon::Warning, parent);
    return true;
}

}  // namespace

void OnReplaceDrawing(CManageTreeWnd& pane)
{
    Drawing* drawing = pane.m_pCurDrawing;
    Project* project = drawing ? drawing->pProject : nullptr;
    if (!wxGetApp().IsRegistered(project) || !project->HoldsDrawing(drawing) || !pane.EnsureProjectOpen(*project))
        return;
    if (!project->HoldsDrawing(drawing))  // opening may have renewed the drawings
        return;
    const std::vector<fs::path> files = PickDrawingFiles(&pane, "选择替换用的图纸", platform::ToWx(kDrawingFilter), false);
    if (files.empty())
        return;
    // The windows showing the drawing show its old entities: they go first.
    if (!CloseWindowsShowingDrawing(*drawing, &pane))
        return;
    ReplaceDrawingFrom(&pane, *project, *drawing, files.front());
}

bool ReimportDrawing(wxWindow* parent, Drawing& drawing)
{
    Project* project = drawing.pProject;
    if (!wxGetApp().IsRegistered(project) || !project->HoldsDrawing(&drawing))
        return false;
    const std::vector<fs::path> files =
        PickDrawingFiles(parent, "选择重新导入的图纸文件", platform::ToWx(kDrawingFilter), false);
    if (files.empty())
        return false;
    return ReplaceDrawingFrom(parent, *project, drawing, files.front());
}

void RegisterDrawingAddCommands()
{
    CManageTreeWnd::SetCommandHandler(CManageTreeWnd::ID_ADD_DRAWING, OnAddDrawing);
    CManageTreeWnd::SetCommandHandler(CManageTreeWnd::ID_ADD_LAYOUT_DRAWING, OnAddLayoutDrawing);
    CManageTreeWnd::SetCommandHandler(CManageTreeWnd::ID_REPLACE_DRAWING, OnReplaceDrawing);
    COrdaline::SetReimportHandler(ReimportDrawing);
}
