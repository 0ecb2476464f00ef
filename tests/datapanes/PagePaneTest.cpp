// The data-add page of a drawing window: its cells and its related-item grid.
#include "app/manager/DrawingWindowFixture.h"
#include "app/VeltranoApp.h"
#include "datapanes/PropertiesWnd.h"
#include "datapanes/Xgx.h"

#include <wx/propgrid/propgrid.h>

namespace managertest {
namespace {

class PagePaneTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"墙", {0, 0}, {1000, 0}}});
    }
};

TEST_F(PagePaneTest, TheRelatedGridShowsTheApplicationsRelatedItemsStripedUnderTheirHeaders)
{
    auto record = std::make_shared<Xgx>();
    record->strName = "踢脚";
    record->strGuize = "长度";
    record->iNum = 4;
    auto second = std::make_shared<Xgx>();
    second->strName = "找平";
    second->iNum = 7;
    // A failed assertion inside a helper returns from the helper alone; this wrapper ends the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(Start());
    wxGetApp().m_listXgx = {record, second};
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    CPropertiesWnd& page = *frame->m_wndAddPage;
    // The grid is filled by hand after the list was set, so the rows checked below come from these
    // two records.
    page.FillRelatedItemGrid();
    CVuRaVO& grid = page.RelatedGrid();
    // Row 0 holds the headers, so record n of the list, counted from 1, sits in row n.
    ASSERT_EQ(grid.RowGetCount(), 3);
    const int name = page.FindColumnByHeader(wxString::FromUTF8("项目名称"));
    ASSERT_GT(name, 1);
    // Headers match exactly; one trailing space is enough to miss.
    EXPECT_EQ(page.FindColumnByHeader(wxString::FromUTF8("项目名称 ")), -1);
    EXPECT_EQ(grid.CellGetValue(1, name), wxString::FromUTF8("踢脚"));
    // The row leads back to the shared record itself, not to a copy of it.
    EXPECT_EQ(page.RelatedRecord(2), second.get());
    EXPECT_EQ(grid.RowGetBackColor(1), 0xFFFFFF);
    EXPECT_EQ(grid.RowGetBackColor(2), 0xFFFF96);
}

}  // namespace
}  // namespace managertest
