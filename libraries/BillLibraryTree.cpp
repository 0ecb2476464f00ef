/*
 * Copies the nested library lists, in their stored order, into a wxTreeCtrl in one pass, calling
 * back once per item for its node's data.
 */
#include "libraries/BillLibraryTree.h"

#include "libraries/records/LibraryRecords.h"
#include "platform/WxText.h"

#include <wx/treectrl.h>

void FillBillLibraryTree(wxTreeCtrl& tree, const std::vector<std::unique_ptr<FENLEI>>& volumes,
                         const std::function<wxTreeItemData*(MINGCHENG&)>& itemData)
{
    const wxTreeItemId root = tree.AddRoot(wxString::FromUTF8("清单库"));
    for (const auto& volume : volumes) {
        const wxTreeItemId volumeNode = tree.AppendItem(root, platform::ToWx(volume->strName));
        for (const auto& chapter : volume->listLeibie) {
            const wxTreeItemId chapterNode = tree.AppendItem(volumeNode, platform::ToWx(chapter->strName));
            // The two -1 mean no normal or selected image. Root, volume and chapter nodes get no
            // data, so code reading a node's data must expect null there.
            for (const auto& item : chapter->listMingcheng)
                tree.AppendItem(chapterNode, platform::ToWx(item->strName), -1, -1, itemData(*item));
        }
    }
    tree.Expand(root);
}
