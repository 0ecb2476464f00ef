// The group panes (明细统计 and (送审)明细统计): the rows behind the clicked
// summary row grouped by up to three levels of Set_Fenzu, with totals. The
// panes own their group records; the rows belong to the project and the
// entry to the view's last fill.
#include "calc/Formula.h"
#include "tables/TablePanes.h"

#include "settings/store/ProgramState.h"
#include "calc/IncrementVariables.h"
#include "Ordaline/Records.h"
#include "platform/NumberFormat.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"
#include "tables/fill/SummaryEntries.h"
#include "tables/fill/TableFill.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"
#include "ui/PaneFrame.h"
#include "VeltranoMfc/Expression.h"

#include <wx/artprov.h>
#include <wx/imaglist.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include <filesystem>

namespace {

constexpr int kGroupImageSize = 16;
// Images 0 to 3 of the trees: the root, and the levels.
constexpr const char* kGroupIconFiles[] = {"3.ico", "分部.ico", "楼层.ico", "系统.ico"};

// The record a tree item shows: the rows of its group, or null for the root.
class GroupPaneItem : public wxTreeItemData {
public:
    // The rows are not owned: the pointer leads into a record of m_Groups, so the tree items must
    // go before the groups do.
    explicit GroupPaneItem(const std::vector<RowData*>* rows) : m_rows(rows) {}
    const std::vector<RowData*>* Rows() const { return m_rows; }

private:
    const std::vector<RowData*>* m_rows;
};

// Two decimals are for the label alone; the group's total is left as it is.
wxString GroupPaneLabel(const std::string& name, double total)
{
    return platform::ToWx(ShownGroupValue(name)) + wxString::FromUTF8("：") +
           platform::ToWx(platform::FormatFixed(total, 2));
}

// Finds the group or makes it on first use. The map holds pointers, so a record keeps its address
// while others are added, which the tree items rely on. Names the comparison treats as equal share
// one group, under the name met first.
template <class Group>
Group& GroupPaneFind(std::map<std::string, std::unique_ptr<Group>, GroupValueLess>& map, const std::string& name)
{
    auto& slot = map[name];
    if (!slot) {
        slot = std::make_unique<Group>();
        slot->strName = name;
    }
    return *slot;
}

}  // namespace

CFenzu::CFenzu(wxWindow* parent) : CFenzu(parent, IDD, IDC_TREE) {}

CFenzu::CFenzu(wxWindow* parent, int id, int treeId) : wxPanel(parent, id)
{
    // Window ids stop below 32767: the tree is known by its number as its name.
    m_Tree = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_THEME);
    m_Tree->SetName(wxString::Format("%d", treeId));
    m_Images = new wxImageList(kGroupImageSize, kGroupImageSize, true, 255);
    const wxArtID fallbacks[] = {wxART_FOLDER, wxART_GO_DOWN, wxART_LIST_VIEW, wxART_REPORT_VIEW};
    for (int i = 0; i < 4; ++i) {
        wxBitmap icon;
        const std::filesystem::path file = platform::ProgramPath(kGroupIconFiles[i]);
        std::error_code ec;
        // With the error code a missing file or folder gives false instead of throwing, and the
        // stock picture below is used.
        if (std::filesystem::is_regular_file(file, ec)) {
            // Keeps wxWidgets from showing a message when the icon file cannot be read.
            wxLogNull quiet;
            icon.LoadFile(platform::PathToWx(file), wxBITMAP_TYPE_ICO);
        }
        // An image list holds pictures of one size, so an icon of another size is replaced just as
        // an unreadable one is.
        if (!icon.IsOk() || icon.GetWidth() != kGroupImageSize || icon.GetHeight() != kGroupImageSize)
            icon = wxArtProvider::GetBitmap(fallbacks[i], wxART_OTHER,
                                            wxSize(kGroupImageSize, kGroupImageSize));
        // One image is added on each pass, whatever its source, so the positions stay 0 to 3 as
        // LevelImage returns them.
        m_Images->Add(icon);
    }
    m_Tree->AssignImageList(m_Images);  // the tree frees it after its items
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_Tree, 1, wxEXPAND);
    SetSizer(sizer);
    // A group is listed on the button's release over its item.
    m_Tree->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
        // Lets the tree go on with its own handling of the mouse button.
        event.Skip();
        OnGroupClick(event.GetPosition());
    });
}

CFenzu::~CFenzu()
{
    // The items point into the groups, so they are deleted first.
    if (m_Tree)
        m_Tree->DeleteAllItems();
    m_Groups.clear();
}

CShenFenzu::CShenFenzu(wxWindow* parent) : CFenzu(parent, IDD, IDC_TREE) {}

CTableView* CFenzu::View() const
{
    auto* frame = ui::OwningFrame<CTableFrame>(this);
    return frame ? dynamic_cast<CTableView*>(frame->GetView()) : nullptr;
}

std::vector<RowData*> CFenzu::SourceRows() const
{
    // Without an entry the list is empty, and the tree then shows its root alone.
    return m_pEntry ? m_pEntry->listRow : std::vector<RowData*>();
}

std::vector<RowData*> CShenFenzu::SourceRows() const
{
    return m_pSubmittedRow ? m_pSubmittedRow->listRow : std::vector<RowData*>();
}

// A level of any other name gives an empty value, so all rows fall into one group there.
std::string CFenzu::LevelValue(const RowData& row, const std::string& level) const
{
    if (level == "楼层")
        return row.strFenbu;
    if (level == "房号")
        return row.strBuwei;
    if (level == "系统")
        return row.strXitong;
    // The settings page offers 项目位置 as a level: both panes read it.
    if (level == "项目位置")
        return row.strGuige;
    return {};
}

// 系统 gives no value in this pane: such a level gathers its rows in a single group with an empty
// name.
std::string CShenFenzu::LevelValue(const RowData& row, const std::string& level) const
{
    if (level == "系统")
        return {};
    return CFenzu::LevelValue(row, level);
}

int CFenzu::LevelImage(const std::string& level) const
{
    if (level == "楼层")
        return 1;
    if (level == "房号")
        return 2;
    return level == "系统" || level == "项目位置" ? 3 : 0;
}

// 楼层 and 房号 take images 2 and 1, the reverse of the base pane, and 系统 falls to the root's image 0.
int CShenFenzu::LevelImage(const std::string& level) const
{
    if (level == "楼层")
        return 2;
    if (level == "房号")
        return 1;
    return level == "项目位置" ? 3 : 0;
}

CDetailGridPane* CFenzu::DetailPane() const
{
    auto* frame = ui::OwningFrame<CTableFrame>(this);
    return frame ? frame->GetRowPane() : nullptr;
}

CDetailGridPane* CShenFenzu::DetailPane() const
{
    auto* frame = ui::OwningFrame<CTableFrame>(this);
    return frame ? frame->GetReviewRowPane() : nullptr;
}

// Leaves the tree empty, by which ShowCurrentGroupRows knows that it has to group again, even for
// the same entry.
void CFenzu::Clear()
{
    m_Tree->DeleteAllItems();
    m_Groups.clear();
    DropSource();
}

const Project* CFenzu::SourceProject() const
{
    CTableView* view = View();
    const TableClass* table = view ? view->GetTable() : nullptr;
    return table ? table->pProject : nullptr;
}

const Project* CShenFenzu::SourceProject() const
{
    CTableView* view = View();
    return view ? view->m_pReviewedProject : nullptr;
}

// Sorts the source rows into nested groups, adding up totals on the way, then builds the tree from
// the finished groups. The groups must not change afterwards until the tree is emptied, as its
// items point at their row lists.
void CFenzu::BuildGroupTree()
{
    m_Tree->DeleteAllItems();
    m_Groups.clear();
    const std::vector<std::string>& names = Program().AppSettings.m_listFenzu;
    std::string levels[3];
    for (std::size_t i = 0; i < 3 && i < names.size(); ++i)
        levels[i] = names[i];
    // A level exists only below levels that exist.
    const bool has1 = !levels[0].empty();
    // An empty name cuts off all that follows: with 楼层, an empty second name and 系统, only the
    // floors are grouped.
    const bool has2 = has1 && !levels[1].empty();
    const bool has3 = has2 && !levels[2].empty();

    // Each row counts as the quantity summary adds it, so the groups of a
    // summary row add up to its quantity.
    const Project* project = SourceProject();
    CTableView* view = View();
    // Static, so that the reference taken below stays valid when there is no view.
    static const IncrementVariables kNoIncrements;
    const IncrementVariables& increments = view ? view->PaneIncrementsOf(project) : kNoIncrements;
    const CValueMap* variables = project ? &project->m_mapVariables : nullptr;
    const bool review = project && project->iShenji == 1;
    const std::vector<RowData*> rows = SourceRows();
    for (RowData* row : rows) {
        // Without a first level there are no groups; the root still lists all rows.
        if (!has1)
            break;
        // Worked out once per row and added at each level, so subgroups add up to their group:
        // rows of 2 and 3 in rooms 101 and 102 of one floor give the floor 5 and the rooms 2 and
        // 3. A row without a quantity counts 0 but is still listed.
        const double quantity = SummaryRowQuantity(*row, variables, increments, review).value_or(0.0);
        FENZU_1& first = GroupPaneFind(m_Groups, LevelValue(*row, levels[0]));
        first.listRow.push_back(row);
        first.fGong = calc::AddQuantity(first.fGong, quantity);
        if (!has2)
            continue;
        FENZU_2& second = GroupPaneFind(first.mapSub, LevelValue(*row, levels[1]));
        second.listRow.push_back(row);
        second.fGong = calc::AddQuantity(second.fGong, quantity);
        if (!has3)
            continue;
        FENZU_3& third = GroupPaneFind(second.mapSub, LevelValue(*row, levels[2]));
        third.listRow.push_back(row);
        third.fGong = calc::AddQuantity(third.fGong, quantity);
    }

    const wxTreeItemId root =
        m_Tree->AddRoot(wxString::FromUTF8("所有明细数据"), 0, 0, new GroupPaneItem(nullptr));
    // The root must be selected, because ShowCurrentGroupRows lists the rows of whatever item is
    // selected.
    m_Tree->SelectItem(root);
    const int images[3] = {LevelImage(levels[0]), LevelImage(levels[1]), LevelImage(levels[2])};
    for (const auto& [name1, first] : m_Groups) {
        const wxTreeItemId item1 = m_Tree->AppendItem(root, GroupPaneLabel(name1, first->fGong), images[0], images[0],
                                                      new GroupPaneItem(&first->listRow));
        for (const auto& [name2, second] : first->mapSub) {
            const wxTreeItemId item2 = m_Tree->AppendItem(item1, GroupPaneLabel(name2, second->fGong), images[1],
                                                          images[1], new GroupPaneItem(&second->listRow));
            for (const auto& [name3, third] : second->mapSub)
                m_Tree->AppendItem(item2, GroupPaneLabel(name3, third->fGong), images[2], images[2],
                                   new GroupPaneItem(&third->listRow));
            // The tree sorts by label text, so the order shown can differ from the map's.
            m_Tree->SortChildren(item2);
        }
        m_Tree->SortChildren(item1);
        // Only the root and the first level are opened; third-level groups stay folded under
        // theirs.
        m_Tree->Expand(item1);
    }
    m_Tree->SortChildren(root);
    m_Tree->Expand(root);
}

void CFenzu::ListItemRows(const wxTreeItemId& item)
{
    CDetailGridPane* pane = DetailPane();
    if (!item.IsOk() || !pane || !Source())
        return;
    const auto* data = dynamic_cast<GroupPaneItem*>(m_Tree->GetItemData(item));
    if (!data)
        return;
    // The root carries no list of its own and stands for all the source rows.
    pane->ListRows(Source(), data->Rows() ? *data->Rows() : SourceRows());
}

void CFenzu::OnGroupClick(const wxPoint& point)
{
    int flags = 0;
    const wxTreeItemId item = m_Tree->HitTest(point, flags);
    // Only the label or the icon counts, so folding a group with its button or clicking beside the
    // text leaves the detail rows as they are.
    if (!item.IsOk() || !(flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMICON)))
        return;
    ListItemRows(item);
}

void CFenzu::ShowCurrentGroupRows(HUIZONG_VAL* entry)
{
    // After a refill the tree was emptied with the old entries: it is
    // grouped again for the entry, whose root then stands selected.
    const bool rebuild = m_pEntry != entry || m_Tree->IsEmpty();
    // Set before the build, which reads its rows through SourceRows. When nothing is rebuilt, the
    // group selected earlier stays selected and is listed again.
    m_pEntry = entry;
    if (rebuild)
        BuildGroupTree();
    ListItemRows(m_Tree->GetSelection());
}
