// The "(送审)名称" drop-down of the quantity summary in an electrical project
// of 50,000 main rows (with their related rows) reconciled with an Excel
// summary of 20,000 submitted rows under 2,000 item names, none linked yet.
//
//   bench_match_tree [runs]   (default 5; medians. Run under Xvfb)
//
//   floor   the same 22,009 items (root, 8 categories, 2,000 names, 20,000
//           sizes, already in order) inserted into a bare wxTreeCtrl, root
//           and categories expanded
//   tree    the drop-down pressed until the picker shows the match tree:
//           categories by name tests, names and sizes ordered, items
//           inserted (limit 0.2 s, aim under 1.5 × the floor)
//
// The tree is checked: every submitted row has its item under its name.
#include "bench/BenchTiming.h"
#include "bench/DeleteScenario.h"
#include "bench/SummaryWindow.h"
#include "platform/WxText.h"
#include "tables/fill/MatchTree.h"
#include "ui/ProGridButton.h"

#include <wx/frame.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace deletescenario;
using benchtiming::Median;
using benchtiming::Seconds;

int Names()
{
    return benchtiming::SizeFor(2000, 30);
}
constexpr int kSizes = 10;

// Submitted rows as an Excel summary of an electrical project lists them:
// 200 kinds of item, each in 10 makes, each make in 10 sizes, the sizes of
// one item listed from the largest down.
std::vector<ReconcileRowRecord> MatchTreeSubmittedRows()
{
    static const char* const kinds[] = {"镀锌钢管", "焊接钢管", "PVC线管",  "电缆桥架", "金属线槽", "BV线",
                                        "YJV电缆", "配电箱",   "照明配电柜", "吸顶灯",   "双联开关", "五孔插座",
                                        "接线盒",   "荧光灯",   "应急灯"};
    static const char* const sizes[] = {"DN150", "DN125", "DN100", "DN80", "DN65",
                                        "DN50",  "DN40",  "DN32",  "DN25", "DN20"};
    std::vector<ReconcileRowRecord> rows;
    rows.reserve(Names() * kSizes);
    for (int n = 0; n < Names(); ++n) {
        const std::string name = std::string(kinds[n % std::size(kinds)]) + "（型号" + std::to_string(n) + "）";
        for (const char* size : sizes) {
            ReconcileRowRecord row;
            row.iNum = static_cast<int>(rows.size()) + 2;
            row.strMingcheng = name;
            row.strGuige = size;
            row.strDanwei = "m";
            row.strGongchengliang = std::to_string(n % 97 + 1);
            row.fGong = n % 97 + 1;
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

int CountItems(const wxTreeCtrl& tree, const wxTreeItemId& item)
{
    int count = 1;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk(); child = tree.GetNextChild(item, cookie))
        count += CountItems(tree, child);
    return count;
}

// The tree as the view built it, copied item by item into a bare control.
struct Shape {
    std::vector<std::string> categories;
    std::vector<std::vector<std::pair<std::string, std::vector<std::string>>>> names;  // per category
};

Shape ShapeOf(const MatchTreeRoot& root)
{
    Shape shape;
    for (const auto& fenlei : root.listFenlei) {
        shape.categories.push_back(fenlei->strName);
        auto& names = shape.names.emplace_back();
        for (const auto& name : fenlei->listName) {
            auto& [text, sizes] = names.emplace_back(name->strName, std::vector<std::string>());
            for (const DUILIANG_ROW* row : name->listRow)
                sizes.push_back(row->strGuige);
        }
    }
    return shape;
}

double Floor(wxWindow& parent, const Shape& shape)
{
    auto* tree = new wxTreeCtrl(&parent, wxID_ANY, wxPoint(1, 1), wxSize(352, 400),
                                wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
    const auto start = std::chrono::steady_clock::now();
    tree->Freeze();
    const wxTreeItemId root = tree->AddRoot(wxString::FromUTF8("工程量未匹配项"));
    std::vector<wxTreeItemId> categories;
    for (size_t c = 0; c < shape.categories.size(); ++c) {
        const wxTreeItemId category = tree->AppendItem(root, platform::ToWx(shape.categories[c]));
        categories.push_back(category);
        for (const auto& [name, sizes] : shape.names[c]) {
            const wxTreeItemId nameItem = tree->AppendItem(category, platform::ToWx(name));
            for (const std::string& size : sizes)
                tree->AppendItem(nameItem, platform::ToWx(size));
        }
    }
    tree->Expand(root);
    for (const wxTreeItemId& category : categories)
        tree->Expand(category);
    tree->Thaw();
    tree->Show();
    const double seconds = Seconds(start);
    tree->Destroy();
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchtiming::SizeFor(5, 1);
    const fs::path work = benchtiming::MakeWorkFolder("bench_match_tree");
    if (work.empty())
        return 1;
    int status = 0;
    try {
        const fs::path project = EnsureFixture(platform::ProgramFolder());
        double floor = 0;
        double seconds = 0;
        RunInDrawingWindow(project, work, argv[0], [&](Project& opened, CVeltranoView&, DissectCadFile&,
                                                       wxEventLoop& loop) {
            opened.strProjectType = "电气设备安装工程";
            const std::vector<ReconcileRowRecord> submitted = MatchTreeSubmittedRows();
            ManageFile().Access_ReplaceReconcileRows(opened.Db(), submitted, 2, 1);
            auto [frame, view] = benchsummary::OpenSummaryWindow(opened, loop);
            if (view->m_listDuiliangRow.size() != submitted.size() || view->m_iReconcileSummaryMode != 1)
                throw std::runtime_error("the summary did not read the submitted rows");
            const long nameCol = view->FindViewColumnByHeader(wxString::FromUTF8("(送审)名称"));
            if (nameCol < 0 || view->m_Grid.RowGetCount() < 2)
                throw std::runtime_error("the summary shows no reconciliation columns");

            std::vector<double> times;
            for (int run = 0; run < runs; ++run) {
                view->DropMatchTree();
                RunPending(loop);
                const auto start = std::chrono::steady_clock::now();
                view->OnGridCellButtonDown(1, nameCol);
                times.push_back(Seconds(start));
                wxTreeCtrl* tree = view->m_pPicker->Tree(CProGridButton::IDC_TREE_MATCH);
                if (!view->m_pPicker->IsShown() || !view->m_pMatchTree ||
                    CountItems(*tree, tree->GetRootItem()) != 1 + 8 + Names() * (1 + kSizes))
                    throw std::runtime_error("the picker does not show every submitted row");
                RunPending(loop);
            }
            seconds = Median(times);

            const Shape shape = ShapeOf(*view->m_pMatchTree);
            if (shape.names.at(4).empty() || shape.names[4].front().second.front() != "DN20")
                throw std::runtime_error("the sizes are not ordered by their number");
            view->m_pPicker->HideAllControls();
            std::vector<double> floorTimes;
            for (int run = 0; run < runs; ++run) {
                floorTimes.push_back(Floor(*frame, shape));
                RunPending(loop);
            }
            floor = Median(floorTimes);
            return seconds;
        });
        std::printf("(送审)名称 drop-down, %d unmatched submitted rows under %d names, project of %d main rows\n",
                    Names() * kSizes, Names(), Rows());
        std::printf("%-36s %9.4f s\n", "floor (bare wxTreeCtrl insertion)", floor);
        benchtiming::Report("drop-down until the tree shows", seconds, "s", 0.2, "limit 0.2 s", 4);
        benchtiming::ReportRatio("ratio tree/floor", seconds, floor);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_match_tree: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(work);
    return status;
}
