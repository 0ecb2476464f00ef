// What the tests of the page's pop-up share: a template library to pick
// from and clicks on the pop-up's tree nodes.
#pragma once

#include "libraries/records/LibraryRecords.h"
#include "ui/ProGridButton.h"

#include <gtest/gtest.h>
#include <wx/treectrl.h>

#include <memory>
#include <vector>

namespace managertest {

// The template type 装修: category 墙面 with 乳胶漆 (code 011407001, unit
// m2, main rule 长度*高度, related rule 面积, decimals 3, sizes 白色 and
// 米色 with the codes Z-白色 and Z-米色; common as related and main item)
// and 腻子 (one empty size; common as main item only).
inline std::unique_ptr<LibraryMap> PaintTemplateLibrary()
{
    auto library = std::make_unique<LibraryMap>();
    auto type = std::make_unique<FENLEI>();
    type->strName = "装修";
    auto category = std::make_unique<LEIBIE>();
    category->strName = "墙面";
    category->pFenlei = type.get();
    auto paint = std::make_unique<MINGCHENG>();
    paint->strName = "乳胶漆";
    paint->strDanwei = "m2";
    paint->strNum = "011407001";
    paint->strZhuGuize = "长度*高度";
    paint->strXiangGuize = "面积";
    paint->strXiaoshu = "3";
    paint->strChangyongZhu = "1";
    paint->strChangyongXiang = "1";
    for (const char* size : {"白色", "米色"}) {
        auto s = std::make_unique<GUIGE>();
        s->strGuige = size;
        s->strZengjia = std::string("Z-") + size;
        s->pMingcheng = paint.get();
        paint->listGuige.push_back(std::move(s));
    }
    auto putty = std::make_unique<MINGCHENG>();
    putty->strName = "腻子";
    putty->strDanwei = "m2";
    putty->strChangyongZhu = "1";
    auto empty = std::make_unique<GUIGE>();
    empty->pMingcheng = putty.get();
    putty->listGuige.push_back(std::move(empty));
    paint->pLeibie = putty->pLeibie = category.get();
    category->listMingcheng.push_back(std::move(paint));
    category->listMingcheng.push_back(std::move(putty));
    type->listLeibie.push_back(std::move(category));
    (*library)["装修"] = std::move(type);
    return library;
}

// The node of that text in a pop-up tree, depth first.
inline wxTreeItemId FindPickerNode(CProGridButton& picker, int treeId, const wxString& text)
{
    wxTreeCtrl* tree = picker.Tree(treeId);
    std::vector<wxTreeItemId> open{tree->GetRootItem()};
    while (!open.empty()) {
        const wxTreeItemId item = open.back();
        open.pop_back();
        if (tree->GetItemText(item) == text)
            return item;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
             child = tree->GetNextChild(item, cookie))
            open.push_back(child);
    }
    return {};
}

// A click in the middle of a node's label, as the mouse gives it.
inline void ClickPickerNode(CProGridButton& picker, int treeId, const wxString& text)
{
    wxTreeCtrl* tree = picker.Tree(treeId);
    const wxTreeItemId item = FindPickerNode(picker, treeId, text);
    ASSERT_TRUE(item.IsOk()) << text;
    tree->EnsureVisible(item);
    wxRect rect;
    ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
    picker.ClickTreeAt(treeId, wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
}

}  // namespace managertest
