// A drawing window of a plan whose data-add page shows one related row
// ("踢脚", settings key 4), for the library dialogs the page opens.
#pragma once

#include "drawing/DrawingWindowFixture.h"
#include "app/VeltranoApp.h"
#include "drawing/panes/PropertiesWnd.h"
#include "libraries/records/Xgx.h"
#include "platform/WxText.h"

#include <wx/treectrl.h>

#include <functional>
#include <memory>
#include <string>

namespace managertest {

// The first node at or below `from` whose text is `text`, depth first,
// opening each node on the way (the library browser fills a node as it opens).
inline wxTreeItemId FindOpeningNodes(wxTreeCtrl& tree, const wxTreeItemId& from, const std::string& text)
{
    if (platform::ToUtf8(tree.GetItemText(from)) == text)
        return from;
    tree.Expand(from);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(from, cookie); child.IsOk(); child = tree.GetNextChild(from, cookie))
        if (const wxTreeItemId found = FindOpeningNodes(tree, child, text); found.IsOk())
            return found;
    return {};
}

class LibraryPageTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"墙", {0, 0}, {1000, 0}}});
    }

    void TearDown() override
    {
        page = nullptr;
        DrawingWindowTest::TearDown();
    }

    // Starts the program and opens the plan; `beforeStart` puts files into
    // the project first.
    void OpenLibraryPage(const std::function<void()>& beforeStart = {})
    {
        if (beforeStart)
            beforeStart();
        ASSERT_NO_FATAL_FAILURE(Start());
        App().m_dbSet->Execute(
            "INSERT INTO Xiangguanxiang (iNum, iShunxu, strLeibie, strName, strGuize, strDanwei) "
            "VALUES (4, 1, '', '踢脚', '', '')");
        auto record = std::make_shared<Xgx>();
        record->strName = "踢脚";
        record->iNum = 4;
        App().m_listXgx = {record};
        CChildFrame* frame = OpenPlan();
        ASSERT_NE(frame, nullptr);
        page = frame->m_wndAddPage;
        page->FillRelatedItemGrid();
    }

    CPropertiesWnd* page = nullptr;
};

}  // namespace managertest
