// The documents window "用户常用文档窗口": a tree of the documents folder
// (base folder / title) in which the user opens, adds, deletes and renames
// files and makes folders. Changes go to the disk at once.
//
//   CDialogGongju dialog(mainFrame, platform::PathToWx(platform::ProgramFolder()),
//                        wxString::FromUTF8("我的资料"));          // command 37317
//   CDialogGongju dialog(pane, projectFolder, wxString::FromUTF8("本工程资料"));  // command 563
//   dialog.ShowModal();
#pragma once

#include <wx/dialog.h>
#include <wx/treebase.h>

#include <filesystem>
#include <map>
#include <memory>

class wxImageList;
class wxMenu;
class wxTreeCtrl;
class wxTreeEvent;

class CDialogGongju : public wxDialog {
public:
    enum { IDD = 417 };
    enum ControlId { IDC_TREE = 1003 };
    enum Command { ID_NEW_FOLDER = 601, ID_ADD_FILE = 602, ID_REFRESH = 603, ID_DELETE = 604 };
    enum ItemKind { KIND_NONE = 0, KIND_FOLDER = 1, KIND_FILE = 2 };

    CDialogGongju(wxWindow* parent, const wxString& baseFolder = wxString(), const wxString& title = wxString());
    ~CDialogGongju() override;

    // Builds the tree (making the documents folder when it is missing) and
    // runs the dialog.
    int ShowModal() override;

    // Set before ShowModal (or given to the constructor).
    wxString m_strBaseFolder;
    wxString m_strTitle;

    wxTreeCtrl* GetTree() const { return m_pTree; }
    // The file or folder an item stands for.
    std::filesystem::path ItemPath(const wxTreeItemId& item) const;

    // Empties the tree and builds it again from the documents folder.
    void BuildTree();
    // The context menu for the item under the cursor (invalid for empty
    // space), remembering it and its kind: "新建文件夹" and "添加资料" are
    // enabled on a folder, "删除" on a file, "刷新" always.
    std::unique_ptr<wxMenu> BuildContextMenu(const wxTreeItemId& item);
    // Commands 601-604 on the remembered item.
    void OnTreeCommand(int id);
    // The end of a label edit: renames the item's file or folder to `typed`
    // with the checks and messages of each kind; the label changes only
    // when the rename was done. Returns whether it was.
    bool RenameItem(const wxTreeItemId& item, const wxString& typed);
    // Copies a file into the remembered folder (command 602 after the file
    // dialog), asking before it replaces a file of the same name.
    void AddFileToFolder(const std::filesystem::path& file);

protected:
    // The open-file dialog of command 602; an empty path when cancelled.
    // Tests replace it.
    virtual std::filesystem::path ChooseFile();

private:
    void OnTreeDblClick(wxTreeEvent& event);
    void OnTreeEndLabelEdit(wxTreeEvent& event);
    int FileImage(const std::filesystem::path& file);
    wxTreeItemId AppendEntry(const wxTreeItemId& parent, const std::filesystem::path& entry, bool folder);
    std::filesystem::path DocumentsFolder() const;

    wxTreeCtrl* m_pTree = nullptr;
    wxImageList* m_pImages = nullptr;  // owned by the tree
    std::map<std::string, int> m_mapExtensionImages;  // extension -> image
    wxTreeItemId m_hRClickItem;
    int m_iRClickKind = KIND_NONE;
};
