// A drawing window whose project stores rows with linked elements,
// related-item rows and an unlinked description, with the queries the
// element-event and undo tests share:
//   row 10 墙面 (elements 1, 2) with related row 20 踢脚
//   row 11 地面 (elements 3, 4)
//   row 12 顶棚 (element 6) with related rows 21 清理, 22 找平
//   element 5: a description linked to no row
#pragma once

#include "drawing/DrawingWindowFixture.h"
#include "drawing/Chexiao.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/RowUpdates.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/vuravo/VuRaVO.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/CommandIds.h"

#include <wx/event.h>
#include <wx/grid.h>
#include <wx/menu.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace managertest {

class RowsWindowTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"墙", {0, 0}, {1000, 0}}});
    }

    // A main row of the drawing, not yet in any table.
    static std::unique_ptr<RowData> NewRow(int id, int order, const char* name)
    {
        auto r = std::make_unique<RowData>();
        r->iCount = id;
        r->iShunxu = order;
        r->strMingcheng = name;
        r->strDrawName = "一层";
        r->strXGongshi = "长度";
        r->strXishu = "1";
        return r;
    }

    // Stores the fixture's rows and elements (after `adjust` changed them),
    // starts the program and opens the drawing with the project's rows.
    //   row 10 墙面 (elements 1, 2) with related row 20 踢脚
    //   row 11 地面 (elements 3, 4)
    //   row 12 顶棚 (element 6) with related rows 21 清理, 22 找平
    //   element 5: a description linked to no row
    void Open(const std::function<void(Project&)>& adjust = {})
    {
        std::size_t rowCount = 0;
        {
            Project project;
            project.strFolder = a;
            ManageFile store(Folder().string());
            store.Access_Open(project);
            const auto row = [](int id, int order, const char* name) {
                auto r = NewRow(id, order, name);
                r->strGong = "0=0";
                return r;
            };
            auto wall = row(10, 1, "墙面");
            wall->AddChild(row(20, 0, "踢脚"));
            auto ceiling = row(12, 3, "顶棚");
            ceiling->AddChild(row(21, 0, "清理"));
            ceiling->AddChild(row(22, 0, "找平"));
            project.pTable->listRow.push_back(std::move(wall));
            project.pTable->listRow.push_back(row(11, 2, "地面"));
            project.pTable->listRow.push_back(std::move(ceiling));
            struct Element {
                int number, kind, row;
                const char* length;
            };
            for (const Element& e : {Element{1, 0, 10, "2"}, Element{2, 0, 10, "3"}, Element{3, 0, 11, "4"},
                                     Element{4, 0, 11, "5"}, Element{5, 9, -1, ""}, Element{6, 0, 12, "6"}}) {
                auto element = std::make_unique<CCeliangLine>();
                element->iNum = e.number;
                element->iFlag = e.kind;
                element->iRowNum = e.row;
                element->strL = e.length;
                element->strX = "1";
                element->strDrawName = "一层";
                // Each element a colour of its own, or each row's elements their row's.
                element->color = m_rowColours ? CeliangColor{e.row < 0 ? 7 : e.row, 20, 30}
                                              : CeliangColor{10 * e.number, 20, 30};
                elements.push_back(std::move(element));
            }
            if (adjust)
                adjust(project);
            rowCount = project.pTable->listRow.size();
            for (const auto& r : project.pTable->listRow)
                store.Access_AddRow(project.Db(), *r);
            for (const auto& e : elements)
                store.Access_AddCL(project.Db(), *e, "一层");
            store.Access_Close(project);
        }
        Start();
        PlanWindow window;
        ASSERT_NO_FATAL_FAILURE(
            OpenLoadedPlan([rowCount](const Project& project) { return project.pTable->listRow.size() == rowCount; },
                           window));
        frame = window.frame;
        view = window.view;
        cad = window.cad;
        table = frame->m_wndOutput;
        ASSERT_NE(table, nullptr);
        for (int n = 1; n <= 6; ++n) {
            ASSERT_EQ(Plan().m_mapCeliang.count(n), 1u) << n;
            element[n] = Plan().m_mapCeliang[n];
        }
        ASSERT_EQ(Lines(), (std::vector<std::string>{"1 墙面", "1.1 踢脚", "2 地面", "3 顶棚", "3.1 清理", "3.2 找平"}));
        if (m_computedFormulas) {
            // Formulas as the program computes them, so that a recomputed row
            // compares equal to the row as it was.
            for (const auto& r : view->m_pProject->pTable->listRow) {
                RecomputeRow(*view, *r);
                StoreRowWithChildren(*view, *r);
            }
            table->RefreshDataTable();
        }
    }

    DissectCadFile& Plan() const { return *cad->Dissect(); }
    RowData* Row(int id) const { return view->m_pProject->pTable->FindRow(id); }
    // A command of the data table's bar or menu, as a click sends it.
    void TableCommand(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        table->GetEventHandler()->ProcessEvent(event);
    }
    // The line selected, right-clicked, and the command chosen in the
    // context menu that shows (it must be enabled there).
    void ChooseInContextMenu(long line, int command)
    {
        table->Grid().GridSelectRow(line);
        bool chosen = false;
        const auto previous =
            COutputWnd::SetMenuPresenter([command, &chosen](wxWindow& owner, wxMenu& menu, const wxPoint&) {
                if (!menu.IsEnabled(cmd::MenuId(command)))
                    return;
                wxCommandEvent choice(wxEVT_MENU, cmd::MenuId(command));
                choice.SetEventObject(&owner);
                chosen = owner.GetEventHandler()->ProcessEvent(choice);
            });
        CVuRaVOEvent click(EVT_VURAVO_RCLICK_UP, COutputWnd::kGridId);
        click.nRow = line;
        click.nCol = 4;
        table->GetEventHandler()->ProcessEvent(click);
        COutputWnd::SetMenuPresenter(previous);
        EXPECT_TRUE(chosen) << "command " << command << " not enabled in the context menu";
    }
    // The data table's lines whose tick box is set.
    std::vector<long> TickedLines() const
    {
        std::vector<long> lines;
        for (long line = 1; line < table->Grid().RowGetCount(); ++line)
            if (table->Grid().CellGetChecked(line, 1) == 1)
                lines.push_back(line);
        return lines;
    }
    // A main row, or a related row, by its id.
    RowData* AnyRow(int id) const
    {
        for (const auto& main : view->m_pProject->pTable->listRow) {
            if (main->iCount == id)
                return main.get();
            for (const auto& child : main->listChild)
                if (child->iCount == id)
                    return child.get();
        }
        return nullptr;
    }
    // Every optional column of the data table shown, `width` pixels wide or
    // (with `step`) each one `step` wider than the one before.
    static void ShowEveryColumn(int width = 60, int step = 0)
    {
        SetRow& widths = wxGetApp().AppSettings.m_setRow;
        for (int SetRow::*field : {&SetRow::iFenbu, &SetRow::iBuwei, &SetRow::iXitong, &SetRow::iZhilu,
                                   &SetRow::iYongtu, &SetRow::iTezheng, &SetRow::iMingcheng, &SetRow::iGuige,
                                   &SetRow::iDanwei, &SetRow::iH, &SetRow::iD, &SetRow::iDian, &SetRow::iGuize,
                                   &SetRow::iGong, &SetRow::iDinge, &SetRow::iQingdan, &SetRow::iXiaoji,
                                   &SetRow::iBeishu}) {
            widths.*field = width;
            width += step;
        }
    }
    platform::Database& Db() const { return view->m_pProject->Db(); }

    void Select(std::vector<CCeliangLine*> list) { cad->SelectElements(list, COrdaline::SelectHow::Replace); }
    std::vector<CCeliangLine*> Selected() const { return cad->SelectedElements(); }

    static std::set<int> Keys(const std::map<int, CCeliangLine*>& map)
    {
        std::set<int> keys;
        for (const auto& [n, e] : map)
            keys.insert(n);
        return keys;
    }
    std::set<int> Query(const char* sql) const
    {
        std::set<int> found;
        auto q = Db().Prepare(sql);
        while (q.Step())
            found.insert(q.GetInt(0));
        return found;
    }
    std::set<int> StoredElements() const { return Query("SELECT iNum FROM celiangbiao WHERE strDrawName='一层'"); }
    std::set<int> StoredRows() const { return Query("SELECT iCount FROM Row"); }
    std::set<int> StoredChildren() const { return Query("SELECT iCount FROM RowChild"); }
    std::set<int> StoredLinks(int row) const
    {
        auto q = Db().Prepare("SELECT iNum FROM celiangbiao WHERE iRowNum=?");
        q.BindAll(row);
        std::set<int> found;
        while (q.Step())
            found.insert(q.GetInt(0));
        return found;
    }
    std::string StoredText(const char* table, const char* column, int id) const
    {
        auto q = Db().Prepare(std::string("SELECT ") + column + " FROM " + table +
                              (std::string(table) == "celiangbiao" ? " WHERE iNum=?" : " WHERE iCount=?"));
        q.BindAll(id);
        return q.Step() ? q.GetText(0) : "(none)";
    }

    // Each data line as "number name", checking the row → line map on the way.
    std::vector<std::string> Lines() const
    {
        CVuRaVO& grid = table->Grid();
        const long name = platform::FindVuRaVOColumn(grid, wxString::FromUTF8("项目名称"), 1);
        std::vector<std::string> lines;
        for (long line = 1; line < grid.RowGetCount(); ++line) {
            lines.push_back(platform::ToUtf8(grid.CellGetValue(line, 0) + " " + grid.CellGetValue(line, name)));
            EXPECT_EQ(table->LineOfRow(table->RowOfLine(line)), line) << lines.back();
        }
        return lines;
    }

    // A click on a row's cell of the data table.
    void ClickCell(const RowData* row, const char* header)
    {
        wxGrid* grid = table->Grid().GetWindow();
        const int line = static_cast<int>(table->LineOfRow(row));
        const int column = static_cast<int>(platform::FindVuRaVOColumn(table->Grid(), wxString::FromUTF8(header), 4));
        ASSERT_GE(line, 1);
        ASSERT_GE(column, 4) << header;
        grid->MakeCellVisible(line, column);
        testsupport::RunEventLoopFor(50ms);
        // The header line and the first columns are frozen: the cell is in
        // the window beside and below them.
        const wxRect rect = grid->CellToRect(line, column);
        wxPoint at = grid->CalcScrolledPosition(rect.GetTopLeft() + wxPoint(rect.width / 2, rect.height / 2));
        if (const wxWindow* frozen = grid->GetFrozenRowGridWindow())
            at.y -= frozen->GetSize().y;
        if (const wxWindow* frozen = grid->GetFrozenColGridWindow())
            at.x -= frozen->GetSize().x;
        m_mouse.MouseMove(grid->GetGridWindow()->ClientToScreen(at));
        testsupport::RunEventLoopFor(50ms);
        m_mouse.MouseClick();
        testsupport::RunEventLoopFor(100ms);
    }
    // A click on a row's number, the header of its line: the whole line is
    // selected.
    void ClickRowHeader(const RowData* row)
    {
        wxGrid* grid = table->Grid().GetWindow();
        const int line = static_cast<int>(table->LineOfRow(row));
        ASSERT_GE(line, 1);
        grid->MakeCellVisible(line, 0);
        testsupport::RunEventLoopFor(50ms);
        // The number column is frozen: it scrolls up and down only, in the
        // window beside the cells and below the header line.
        wxWindow* window = grid->GetFrozenColGridWindow();
        ASSERT_NE(window, nullptr);
        const wxRect rect = grid->CellToRect(line, 0);
        wxPoint at(rect.x + rect.width / 2, grid->CalcScrolledPosition(wxPoint(0, rect.y + rect.height / 2)).y);
        if (const wxWindow* frozen = grid->GetFrozenRowGridWindow())
            at.y -= frozen->GetSize().y;
        m_mouse.MouseMove(window->ClientToScreen(at));
        testsupport::RunEventLoopFor(50ms);
        m_mouse.MouseClick();
        testsupport::RunEventLoopFor(100ms);
    }
    const StepList& Undo() const { return view->m_pChexiao->UndoList(0); }
    bool InPool(const CCeliangLine* e) const
    {
        return Plan().HoldsCeliang(e);
    }
    // A new element of the current measurement.
    CCeliangLine* Current()
    {
        CCeliangLine* e = cad->NewElement(0);
        cad->AddToCurrentMeasurement(e);
        return e;
    }
    // A tool's pending row 管道 of the `linked` elements handed over (316)
    // with the tool's measurement `measured`, as 读取管件 and the duct tools
    // hand theirs.
    void HandOverPendingRow(const std::vector<CCeliangLine*>& linked, const std::vector<CCeliangLine*>& measured)
    {
        auto* row = new RowData;
        row->strMingcheng = "管道";
        row->strXGongshi = "长度";
        row->strXishu = "1";
        for (const CCeliangLine* e : linked)
            row->listCL.push_back(e->iNum);
        cad->AddPendingRow(row);
        cad->SendPendingRows(measured);
    }
    // A wiring run of one circuit 配线 of the elements, their line number
    // `wires`, handed over (311) as the wiring tools hand theirs; the row
    // the view made of it, null when none.
    RowData* HandOverCircuit(const std::vector<CCeliangLine*>& elements, int wires)
    {
        LineGroups circuits;
        LineGroup& circuit = circuits.groups.emplace_back();
        circuit.strItemName = "配线";
        circuit.mapLines = {{wires, 0}};
        circuit.listElements = elements;
        cad->Send(311, reinterpret_cast<std::intptr_t>(&circuits));
        return circuit.pRow;
    }

    bool m_rowColours = false;
    bool m_computedFormulas = false;
    std::vector<std::unique_ptr<CCeliangLine>> elements;
    std::map<int, CCeliangLine*> element;
    CChildFrame* frame = nullptr;
    CVeltranoView* view = nullptr;
    COrdaline* cad = nullptr;
    COutputWnd* table = nullptr;
};

// The undo tests' window: everything a replay may change dumped by content,
// and the undo and redo commands.
class UndoReplayWindowTest : public RowsWindowTest {
protected:
    UndoReplayWindowTest()
    {
        m_rowColours = true;
        m_computedFormulas = true;
    }

    // Everything a replay may change, by content: rows (sorted by id) with
    // links, order, formulas and related rows, the control's maps, selection
    // and picks, the fixture's elements, the stored records and the grid's
    // names.
    std::string Dump() const
    {
        std::ostringstream out;
        std::vector<const RowData*> rows;
        for (const auto& r : view->m_pProject->pTable->listRow)
            rows.push_back(r.get());
        std::sort(rows.begin(), rows.end(), [](auto* l, auto* r) { return l->iCount < r->iCount; });
        for (const RowData* r : rows) {
            out << "row " << r->iCount << " [";
            // A number linked back goes to the tail of the row's list.
            std::vector<int> links = r->listCL;
            std::sort(links.begin(), links.end());
            for (int n : links)
                out << n << ' ';
            out << "] " << r->strGong << " stored " << StoredText("Row", "strGong", r->iCount) << " order "
                << r->iShunxu << " stored " << StoredText("Row", "iShunxu", r->iCount) << '\n';
            for (const auto& c : r->listChild)
                out << "  child " << c->iCount << ' ' << c->strGong << " stored "
                    << StoredText("RowChild", "strGong", c->iCount) << " order " << c->iShunxu << " stored "
                    << StoredText("RowChild", "iShunxu", c->iCount) << '\n';
        }
        out << "map";
        for (int n : Keys(Plan().m_mapCeliang))
            out << ' ' << n;
        out << "\ncurrent";
        for (int n : Keys(cad->CurrentMeasurement()))
            out << ' ' << n;
        out << "\nselected";
        for (const CCeliangLine* e : cad->SelectedElements())
            out << ' ' << e->iNum;
        out << "\npicked";
        for (const CAD_META* m : cad->PickedEntities())
            out << ' ' << m->pEntity->id;
        out << "\nmarked";
        for (const CAD_META& m : Plan().m_arrEntities)
            if (m.pEntity && m.pEntity->m_bPicked)
                out << ' ' << m.pEntity->id;
        out << '\n';
        for (const auto& [n, e] : element)
            out << "element " << n << " row " << e->iRowNum << " colour " << e->color.red << ',' << e->color.green
                << ',' << e->color.blue << " mark " << int(e->m_bSelected) << '\n';
        out << "stored rows";
        for (int n : StoredRows())
            out << ' ' << n;
        out << "\nstored children";
        for (int n : StoredChildren())
            out << ' ' << n;
        out << "\nstored elements";
        for (int n : StoredElements())
            out << ' ' << n;
        out << "\nstored links";
        auto links = Db().Prepare("SELECT iRowNum, iNum FROM celiangbiao WHERE iRowNum<>-1 ORDER BY iRowNum, iNum");
        while (links.Step())
            out << ' ' << links.GetInt(0) << ':' << links.GetInt(1);
        out << "\ngrid";
        std::multiset<std::string> names;
        for (const std::string& line : Lines())
            names.insert(line.substr(line.find(' ') + 1));
        for (const std::string& name : names)
            out << ' ' << name;
        out << '\n';
        return out.str();
    }

    // A new element stored in the drawing and linked to no row.
    CCeliangLine* Loose()
    {
        CCeliangLine* e = cad->NewElement(0);
        e->strDrawName = "一层";
        ManageFile(view->m_strAppFolderA).Access_AddCL(Db(), *e, "一层");
        Plan().m_mapCeliang[e->iNum] = e;
        return e;
    }

    const StepList& Redo() const { return view->m_pChexiao->RedoList(0); }
    void UndoCommand() { Command(frame, 37436); }
    void RedoCommand() { Command(frame, 37437); }
    bool Enabled(int id)
    {
        wxUpdateUIEvent event(id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
        return event.GetEnabled();
    }
};

}  // namespace managertest
