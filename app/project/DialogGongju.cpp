/*
 * Shows a folder on disk as a tree and carries out file work on it: new folder, add, delete,
 * rename, open. The tree stores no paths; a node's path is put together from the labels above it,
 * so each label must equal the name on disk, and a label changes only after the disk has. A right
 * click remembers its item and kind while the menu is built, and the menu commands then work on
 * that item. Refreshing rebuilds the whole tree and forgets the remembered item.
 */
#include "app/project/DialogGongju.h"

#include "ui/FileDialogs.h"
#include "platform/AtomicFile.h"
#include "platform/DialogPlacement.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"

#include <wx/artprov.h>
#include <wx/iconloc.h>
#include <wx/imaglist.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/mimetype.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kToolImageSize = 18;

// The characters a file or folder name may not hold here, in the order the
// refusal lists them.
constexpr const char kForbidden[] = "\\/'\":*?<>|";

// The image list takes pictures of one size, so a 32x32 icon is scaled to 18x18. An invalid bitmap
// gives the standard file picture, which lets callers pass on a failed load unchecked.
wxBitmap Fitted(const wxBitmap& bitmap)
{
    if (!bitmap.IsOk())
        return wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_OTHER, wxSize(kToolImageSize, kToolImageSize));
    if (bitmap.GetWidth() == kToolImageSize && bitmap.GetHeight() == kToolImageSize)
        return bitmap;
    return wxBitmap(bitmap.ConvertToImage().Scale(kToolImageSize, kToolImageSize, wxIMAGE_QUALITY_HIGH));
}

// Opens the file and lets it close again on return. False covers a missing file as well as one
// that another program keeps from being opened.
bool CanBeRead(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return static_cast<bool>(in);
}


// Why a typed name cannot be used; empty when it can.
wxString NameRefusal(const std::string& name)
{
    if (name.find_first_of(kForbidden) != std::string::npos)
        return platform::ToWx("名称中不能包含以下字符") + platform::ToWx(kForbidden);
    // Without the cast, the bytes of a Chinese character could be negative where char is signed,
    // and would pass as control characters: 0xE6 would be -26, which is below 0x20.
    if (std::any_of(name.begin(), name.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte == 0x7F;
        }))
        return platform::ToWx("名称中不能包含控制字符！");
    if (name == "." || name == "..")
        return platform::ToWx("名称不能是“.”或“..”！");
    return {};
}

}  // namespace

CDialogGongju::CDialogGongju(wxWindow* parent, const wxString& baseFolder, const wxString& title)
    : wxDialog(parent, IDD, platform::ToWx("用户常用文档窗口"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_strBaseFolder(baseFolder),
      m_strTitle(title)
{
    m_pTree = new wxTreeCtrl(this, IDC_TREE, wxDefaultPosition, wxDefaultSize,
                             wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_EDIT_LABELS | wxTR_DEFAULT_STYLE);
    m_pImages = new wxImageList(kToolImageSize, kToolImageSize, true, 255);
    // The tree owns the list from here on; m_pImages is only used to add pictures and must not be
    // deleted by the dialog.
    m_pTree->AssignImageList(m_pImages);

    // Image 0 stands for every folder: the program's "5.ico" when it can be
    // read, else the system's folder picture.
    wxBitmap folder;
    const fs::path folderIcon = platform::ProgramPath("5.ico");
    std::error_code ec;
    if (fs::is_regular_file(folderIcon, ec)) {
        // Keeps wxWidgets from showing its own error when the icon cannot be loaded; the fallback
        // below deals with that.
        wxLogNull quiet;
        folder.LoadFile(platform::PathToWx(folderIcon), wxBITMAP_TYPE_ICO);
    }
    if (!folder.IsOk())
        folder = wxArtProvider::GetBitmap(wxART_FOLDER, wxART_OTHER, wxSize(kToolImageSize, kToolImageSize));
    // Must be the first picture added, because folder items are created with the fixed index 0.
    m_pImages->Add(Fitted(folder));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pTree, 1, wxEXPAND);
    SetSizer(sizer);
    SetClientSize(ConvertDialogToPixels(wxSize(200, 240)));
    platform::CentreOnOwner(*this);

    m_pTree->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& event) {
        int flags = 0;
        const wxTreeItemId item = m_pTree->HitTest(event.GetPosition(), flags);
        // A click beside the items counts as no item, and the menu then offers only the refresh.
        const bool onItem = item.IsOk() && (flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL |
                                                     wxTREE_HITTEST_ONITEMINDENT | wxTREE_HITTEST_ONITEMRIGHT));
        std::unique_ptr<wxMenu> menu = BuildContextMenu(onItem ? item : wxTreeItemId());
        // PopupMenu returns only after the menu has closed, so the local pointer keeps the menu
        // alive long enough.
        m_pTree->PopupMenu(menu.get(), event.GetPosition());
    });
    // Bound on the tree because it is the window that pops up the menu. The two ids are the ends
    // of a range; a menu id outside it would not reach OnTreeCommand.
    m_pTree->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { OnTreeCommand(event.GetId()); }, ID_NEW_FOLDER,
                  ID_DELETE);
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &CDialogGongju::OnTreeDblClick, this, IDC_TREE);
    Bind(wxEVT_TREE_END_LABEL_EDIT, &CDialogGongju::OnTreeEndLabelEdit, this, IDC_TREE);
    // No Cancel button for the framework to press; Esc in a name being
    // edited stays the name's.
    platform::CloseOnEscape(*this);
}

CDialogGongju::~CDialogGongju() = default;

// The tree is read from disk at each showing, so changes made between two showings appear.
int CDialogGongju::ShowModal()
{
    SetTitle(m_strTitle);
    BuildTree();
    return wxDialog::ShowModal();
}

fs::path CDialogGongju::DocumentsFolder() const
{
    return platform::WxToPath(m_strBaseFolder) / platform::WxToPath(m_strTitle);
}

// Climbs from the item to the root and joins the labels in reverse: for b.txt in folder A it
// collects "b.txt", "A" and returns the documents folder / A / b.txt. The root's own label is left
// out, so the root gives the documents folder itself.
fs::path CDialogGongju::ItemPath(const wxTreeItemId& item) const
{
    std::vector<wxString> parts;
    const wxTreeItemId root = m_pTree->GetRootItem();
    for (wxTreeItemId at = item; at.IsOk() && at != root; at = m_pTree->GetItemParent(at))
        parts.push_back(m_pTree->GetItemText(at));
    fs::path path = DocumentsFolder();
    for (auto part = parts.rbegin(); part != parts.rend(); ++part)
        path /= platform::WxToPath(*part);
    return path;
}

// Returns the picture's index in the image list and asks the system once per extension, failures
// included. The key is the exact spelling, so ".TXT" and ".txt" have separate entries. The indexes
// outlive a refresh, as BuildTree leaves the image list alone.
int CDialogGongju::FileImage(const fs::path& file)
{
    const std::string extension = file.extension().string();
    const auto known = m_mapExtensionImages.find(extension);
    if (known != m_mapExtensionImages.end())
        return known->second;
    wxBitmap picture;
    // The extension includes its dot, so ".txt" is looked up as "txt"; an empty extension or a
    // lone dot skips the lookup and gets the standard file picture.
    if (extension.size() > 1) {
        wxLogNull quiet;
        std::unique_ptr<wxFileType> type(
            wxTheMimeTypesManager->GetFileTypeFromExtension(platform::ToWx(extension.substr(1))));
        wxIconLocation location;
        if (type && type->GetIcon(&location) && location.IsOk()) {
            const wxIcon icon(location);
            if (icon.IsOk())
                picture.CopyFromIcon(icon);
        }
    }
    const int image = m_pImages->Add(Fitted(picture));
    m_mapExtensionImages.emplace(extension, image);
    return image;
}

wxTreeItemId CDialogGongju::AppendEntry(const wxTreeItemId& parent, const fs::path& entry, bool folder)
{
    return m_pTree->AppendItem(parent, platform::PathToWx(entry.filename()), folder ? 0 : FileImage(entry));
}

void CDialogGongju::BuildTree()
{
    // The remembered item is dropped before the items are deleted, or a later command could use
    // one that no longer exists.
    m_hRClickItem = wxTreeItemId();
    m_iRClickKind = KIND_NONE;
    m_pTree->DeleteAllItems();
    const fs::path documents = DocumentsFolder();
    std::error_code ec;
    // An existing folder is no error here. If the folder cannot be made, the walk below cannot
    // open it and the tree shows just the root.
    fs::create_directory(documents, ec);

    const wxTreeItemId root = m_pTree->AddRoot(m_strTitle, 0);
    // Walks level by level with a queue instead of recursion; each entry pairs a folder with the
    // node that receives its contents.
    std::deque<std::pair<fs::path, wxTreeItemId>> queue{{documents, root}};
    while (!queue.empty()) {
        // Moved out before the pop, which destroys the queue's front element.
        auto [folder, item] = std::move(queue.front());
        queue.pop_front();
        std::vector<fs::path> folders;
        std::vector<fs::path> files;
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        // A folder that cannot be opened keeps its node, without children, and the walk goes on
        // with the next one.
        if (ec)
            continue;
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec)
                break;
            (it->is_directory(ec) ? folders : files).push_back(it->path());
        }
        // Directory iteration has no defined order, so both lists are sorted; folders are added
        // before files.
        std::sort(folders.begin(), folders.end());
        std::sort(files.begin(), files.end());
        for (const fs::path& sub : folders) {
            const wxTreeItemId subItem = AppendEntry(item, sub, true);
            // A linked folder is shown but not walked: it may lead back up.
            if (!fs::is_symlink(fs::symlink_status(sub, ec)))
                queue.emplace_back(sub, subItem);
        }
        for (const fs::path& file : files)
            AppendEntry(item, file, false);
    }
    m_pTree->Expand(root);
}

// Besides building the menu, this stores the item and its kind for OnTreeCommand and
// AddFileToFolder, so it has to run before either of them.
std::unique_ptr<wxMenu> CDialogGongju::BuildContextMenu(const wxTreeItemId& item)
{
    auto menu = std::make_unique<wxMenu>();
    menu->Append(ID_NEW_FOLDER, platform::ToWx("新建文件夹"));
    menu->AppendSeparator();
    menu->Append(ID_ADD_FILE, platform::ToWx("添加资料"));
    menu->Append(ID_DELETE, platform::ToWx("删除"));
    menu->AppendSeparator();
    menu->Append(ID_REFRESH, platform::ToWx("刷新"));
    // The three item commands start disabled and are enabled by kind: new folder and add for a
    // folder, delete for a file. A folder can therefore not be deleted from here.
    for (int id : {ID_NEW_FOLDER, ID_ADD_FILE, ID_DELETE})
        menu->Enable(id, false);
    if (!item.IsOk())
        return menu;
    m_hRClickItem = item;
    std::error_code ec;
    // The kind is asked from the disk, not the tree; whatever is not a folder at this moment
    // counts as a file.
    if (fs::is_directory(ItemPath(item), ec)) {
        m_iRClickKind = KIND_FOLDER;
        menu->Enable(ID_NEW_FOLDER, true);
        menu->Enable(ID_ADD_FILE, true);
    } else {
        m_iRClickKind = KIND_FILE;
        menu->Enable(ID_DELETE, true);
    }
    return menu;
}

void CDialogGongju::OnTreeCommand(int id)
{
    // Handled before the item check because a refresh needs no item.
    if (id == ID_REFRESH) {
        BuildTree();
        return;
    }
    if (!m_hRClickItem.IsOk())
        return;
    const fs::path path = ItemPath(m_hRClickItem);
    std::error_code ec;
    if (id == ID_NEW_FOLDER && m_iRClickKind == KIND_FOLDER) {
        std::string name = "新建文件夹";
        // Each taken name gets one more " 新": "新建文件夹", then "新建文件夹 新", then "新建文件夹 新 新". The
        // counter ends the search after 1000 additions.
        for (int tries = 0; platform::PathExists(path / fs::path(name)) && tries < 1000; ++tries)
            name += " 新";
        // Both results are tested because create_directory returns false without an error when the
        // folder already exists.
        if (!fs::create_directory(path / fs::path(name), ec) || ec) {
            platform::ShowMessage(platform::ToWx("新建文件夹失败：") + platform::ToWx(ec.message()), platform::MessageButtons::Ok,
                                  platform::MessageIcon::Warning, this);
            return;
        }
        // Goes to the end of the folder's children; the next BuildTree puts it in its sorted
        // place.
        m_pTree->AppendItem(m_hRClickItem, platform::ToWx(name), 0);
        m_pTree->Expand(m_hRClickItem);
    } else if (id == ID_ADD_FILE && m_iRClickKind == KIND_FOLDER) {
        const fs::path file = ChooseFile();
        if (!file.empty())
            AddFileToFolder(file);
    } else if (id == ID_DELETE && m_iRClickKind == KIND_FILE) {
        // A file that cannot even be opened is reported as in use, and no removal is tried.
        if (!CanBeRead(path)) {
            platform::Inform(platform::ToWx("文件被占用！"), this);
            return;
        }
        if (!fs::remove(path, ec) || ec) {
            platform::ShowMessage(platform::ToWx("删除文件失败：") + platform::ToWx(ec.message()), platform::MessageButtons::Ok,
                                  platform::MessageIcon::Warning, this);
            return;
        }
        // The node goes only once the file is gone, and the remembered item is cleared with it.
        m_pTree->Delete(m_hRClickItem);
        m_hRClickItem = wxTreeItemId();
        m_iRClickKind = KIND_NONE;
    }
}

// Takes the first file of the answer; an empty answer becomes an empty path, which OnTreeCommand
// takes as nothing to add.
fs::path CDialogGongju::ChooseFile()
{
    frame::FileRequest request;
    request.title = "选择要添加的资料文件";
    request.filter = platform::ToWx("所有文件 (*.*)|*");
    const std::vector<fs::path> files = frame::AskForFiles(this, request);
    return files.empty() ? fs::path() : files.front();
}

// Copies into the folder remembered by the last right click; without one it does nothing.
void CDialogGongju::AddFileToFolder(const fs::path& file)
{
    if (!m_hRClickItem.IsOk() || m_iRClickKind != KIND_FOLDER)
        return;
    const fs::path target = ItemPath(m_hRClickItem) / file.filename();
    std::error_code ec;
    // Picking a file that already lies in this folder would otherwise ask whether to replace it
    // with itself. When the target does not exist the test is false and the copy goes on.
    if (fs::equivalent(file, target, ec))
        return;  // the file is there already
    const bool replacing = platform::PathExists(target);
    if (replacing && !platform::AskYesNo(platform::ToWx("存在相同名称的文件，是否替换？"), this))
        return;
    // Overwriting can be allowed outright, since an existing target got this far only after the
    // user agreed.
    fs::copy_file(file, target, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        platform::ShowMessage(platform::ToWx("复制文件失败：") + platform::ToWx(ec.message()), platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning, this);
        return;
    }
    // A replaced file keeps its one item.
    const wxString name = platform::PathToWx(file.filename());
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_pTree->GetFirstChild(m_hRClickItem, cookie); child.IsOk();
         child = m_pTree->GetNextChild(m_hRClickItem, cookie))
        if (m_pTree->GetItemText(child) == name)
            return;
    m_pTree->AppendItem(m_hRClickItem, name, FileImage(target));
    m_pTree->Expand(m_hRClickItem);
}

// Folders are passed to the system as well as files.
void CDialogGongju::OnTreeDblClick(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    if (item.IsOk())
        wxLaunchDefaultApplication(platform::PathToWx(ItemPath(item)));
}

void CDialogGongju::OnTreeEndLabelEdit(wxTreeEvent& event)
{
    if (event.IsEditCancelled())
        return;
    // The label changes only through RenameItem, once the disk has changed.
    event.Veto();
    RenameItem(event.GetItem(), event.GetLabel());
}

// Returns true only when the name on disk and the label have both changed. The root is refused
// because its folder name comes from m_strTitle, which DocumentsFolder uses for every path.
bool CDialogGongju::RenameItem(const wxTreeItemId& item, const wxString& typed)
{
    if (!item.IsOk() || item == m_pTree->GetRootItem())
        return false;
    const wxString oldText = m_pTree->GetItemText(item);
    if (typed.empty() || typed == oldText)
        return false;
    std::string newName = platform::ToUtf8(typed);
    // Checked before a path is built, because a separator in the name would make the target lie in
    // another folder.
    const wxString refusal = NameRefusal(newName);
    if (!refusal.empty()) {
        platform::Inform(refusal, this);
        return false;
    }
    const fs::path path = ItemPath(item);
    const fs::path parent = path.parent_path();
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        const fs::path target = parent / fs::path(newName);
        // An existing target skips the rename, so the old path is still there and the test below
        // reports it with the same message as a failed rename.
        if (!platform::PathExists(target))
            fs::rename(path, target, ec);
        if (platform::PathExists(path) || ec) {
            platform::Inform(platform::ToWx("修改文件夹名称失败，有相同名称的文件夹或文件夹和文件夹里面的文件被打开中！"
                               "请关闭文件夹及打开的文件！"),
                             this);
            return false;
        }
        m_pTree->SetItemText(item, typed);
        return true;
    }

    // A file keeps its extension: the old name from its first "." on.
    const std::string oldName = platform::ToUtf8(oldText);
    const auto oldDot = oldName.find('.');
    if (oldDot == std::string::npos)
        return false;
    // The typed name counts up to its first dot and the old ending is put back: "a.tar.gz" with
    // "b.x" typed becomes "b.tar.gz". Typing ".x" leaves nothing and is dropped.
    newName = newName.substr(0, newName.find('.'));
    if (newName.empty())
        return false;
    newName += oldName.substr(oldDot);
    // Typing only another extension ends here: "a.doc" for "a.txt" turns back into "a.txt".
    if (newName == oldName)
        return false;
    const fs::path target = parent / fs::path(newName);
    // Needed because fs::rename can replace an existing file without asking.
    if (platform::PathExists(target)) {
        platform::Inform(platform::ToWx("存在相同名称的文件！"), this);
        return false;
    }
    if (!CanBeRead(path)) {
        platform::Inform(platform::ToWx("文件被占用！"), this);
        return false;
    }
    fs::rename(path, target, ec);
    if (ec) {
        platform::Inform(platform::ToWx("文件被占用！"), this);
        return false;
    }
    // Shows the name built above, not the typed text, since ItemPath reads the label back as the
    // file's name.
    m_pTree->SetItemText(item, platform::ToWx(newName));
    return true;
}
