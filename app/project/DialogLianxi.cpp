#include "app/project/DialogLianxi.h"

#include "app/shell/SiteAddresses.h"
#include "platform/DialogPlacement.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/hyperlink.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

namespace {

constexpr long kGridRows = 10000;

}  // namespace

CDialogLianxi::CDialogLianxi(wxWindow* parent)
    : wxDialog(parent, IDD, platform::ToWx("刷新 反选 取消 删除勾选 添加一行 保存"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto dus = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };

    // The list only marks the grid's place.
    auto* place = new wxListCtrl(this, IDC_LIST_PLACE, du(7, 7), dus(360, 200), wxLC_REPORT);
    place->Hide();
    new wxStaticText(this, wxID_ANY, platform::ToWx("公司网址："), du(7, 216), dus(40, 8));
    // The link opens the site in the system's browser when clicked; without
    // an address the place says so.
    CreateWebSiteLink(this, IDC_SITE, du(48, 216), dus(200, 8));
    new wxButton(this, IDC_SELECT_ROW, platform::ToWx("取消"), du(317, 213), dus(50, 14));
    SetClientSize(dus(374, 234));
    platform::CentreOnOwner(*this);

    m_grid.Create(place->GetRect(), this, IDC_GRID);
    SetUpGrid();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectRow(); }, IDC_SELECT_ROW);
}

void CDialogLianxi::SetUpGrid()
{
    m_grid.GridSetAllowDraw(0);
    m_grid.GridSetAllowAutoSizeRow(1);
    m_grid.ColumnSetCount(8);
    m_grid.RowSetCount(kGridRows);
    m_grid.CellSetTextWrap(2, 5, 1);
    m_grid.ColumnSetFixedCount(3);
    m_grid.ColumnSetWidth(1, 100);
    m_grid.RowSetHeight(1, 70);
    m_grid.CellSetValue(0, 0, "0W:S");
    m_grid.GridSetBackColor(platform::Rgb(255, 255, 255));
    m_grid.GridSetDrawTopLeftMost(0);
    m_grid.GridSetSelBoxLineWidth(2);
    for (const long treeRow : {1L, 5L}) {
        if (CDiDaTree* tree = m_grid.GridAddTree(treeRow, 0))
            for (int node = 1; node <= 3; ++node)
                tree->AddNode(-1, wxString::Format(platform::ToWx("节点%d"), node));
    }
    for (long row = 1; row < kGridRows; ++row) {
        m_grid.CellSetValue(row, 0, wxString());
        m_grid.CellSetControl(row, 1, platform::kVuRaVOPlainTickBoxTicked);
    }
    m_grid.GridSetAllowDraw(1);
    m_grid.RowSetHeight(1, 70);
}

void CDialogLianxi::OnSelectRow()
{
    m_grid.GridSelectRow(kSelectedRow);
    m_grid.RowSetTop(kSelectedRow);
}
