// 计算规则设置: the rule list of a project type over the tick-list grid.
#include "settings/SettingsPages.h"

#include "Ordaline/Records.h"
#include "ui/TickList.h"
#include "ui/XPToolBar.h"
#include "settings/store/SettingsPageStore.h"
#include "settings/SettingsListener.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/ProGridButton.h"

#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

namespace {
// These must match the order of the headings laid out in the constructor, where column 0 is the
// running number.
constexpr long kTickColumn = 1;
constexpr long kRuleColumn = 2;
constexpr long kFlagColumn = 3;
constexpr long kRemarkColumn = 4;
}  // namespace

CCtrlGuize::CCtrlGuize(wxWindow* parent)
    : CSettingsPage(parent, IDD), m_grid(std::make_unique<CVuRaVO>())
{
    m_toolBar = frame::CreateTickListToolBar(this, wxID_ANY,
                                             {frame::kTickRefresh, frame::kTickAll, frame::kTickInvert,
                                              frame::kTickClear, frame::kTickDelete, frame::kTickAdd,
                                              frame::kTickSave});
    // Leaving the page saves it; a button of its own would only save twice.
    m_toolBar->DeleteTool(frame::kTickSave);
    m_toolBar->Realize();

    // The grid starts below the toolbar, so the toolbar is realized before its height is read.
    m_grid->Create(wxRect(0, m_toolBar->GetSize().y, 400, 300), this, IDC_GRID);
    platform::SetUpVuRaVO(*m_grid);
    // OnGridCellButton recognises the flag column by its heading 标识, so a change of that text has
    // to be made in both places.
    platform::LayOutVuRaVO(*m_grid,
                           {{wxString::FromUTF8("序号"), 30},
                            {wxString::FromUTF8("选"), 21},
                            {wxString::FromUTF8("计算规则"), 150},
                            {wxString::FromUTF8("标识"), 100},
                            {wxString::FromUTF8("备注"), 100}},
                           1);
    // PrepareRow is passed as the callback so that the set-up of a row's cells is written once,
    // for LoadPage and the editor alike.
    m_editor = std::make_unique<frame::TickListEditor>(*m_grid, kTickColumn, kRuleColumn,
                                                       [this](long row) { PrepareRow(row); });

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_toolBar, 0, wxEXPAND);
    if (wxGrid* window = m_grid->GetWindow())
        sizer->Add(window, 1, wxEXPAND);
    SetSizer(sizer);

    // Refreshing reads the stored rules again, so edits made since the last save are dropped.
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { LoadPage(); }, frame::kTickRefresh);
    m_editor->BindTickCommands(*this);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { m_editor->DeleteTicked(); }, frame::kTickDelete);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { m_editor->InsertRow(); }, frame::kTickAdd);
    // Check box events from other columns are ignored; only the tick column is repainted.
    Bind(EVT_VURAVO_CELL_CHECKBOX_CHECKED, [this](CVuRaVOEvent& event) {
        if (event.nCol == kTickColumn)
            m_editor->PaintTick(event.nRow);
    }, IDC_GRID);
    Bind(EVT_VURAVO_CELL_BTN_LCLICK_DOWN, [this](CVuRaVOEvent& event) { OnGridCellButton(event.nRow, event.nCol); },
         IDC_GRID);
    Bind(EVT_VURAVO_KEY_PRESS, [this](CVuRaVOEvent& event) { m_editor->OnKeyPress(event.nChar, event.nFlags); },
         IDC_GRID);
}

CProGridButton* CCtrlGuize::Picker()
{
    // Made on first use: the pop-up holds every tree, list and grid of the
    // cell pickers and made the window open about a quarter slower, while
    // the window opens far more often than the 标识 button is clicked.
    if (!m_pPicker) {
        m_pPicker = new CProGridButton(this);
        // Set once, but it reads m_pickRow and m_pickCol at the moment of the choice, so it serves
        // whichever cell was clicked last. The range check drops a choice whose row no longer
        // exists, and keeps the heading from being overwritten.
        m_pPicker->m_onOwnerPick = [this](const wxString& text) {
            if (m_pickRow > 0 && m_pickRow < m_grid->RowGetCount())
                m_grid->CellSetValue(m_pickRow, m_pickCol, text);
        };
    }
    return m_pPicker;
}

CCtrlGuize::~CCtrlGuize() = default;

// False without a listener, as for the quantity table window, or when the listener has no project.
// LoadPage and SavePage both depend on this answer.
bool CCtrlGuize::ProjectType(std::string& type) const
{
    return m_pFrame && m_pFrame->SettingsProjectType(type);
}

// Touches only the tick cell and the control of the flag cell; the texts of the row are left for
// the caller to fill in.
void CCtrlGuize::PrepareRow(long row)
{
    m_grid->CellSetControl(row, kTickColumn, platform::kVuRaVOTickBox);
    m_grid->CellSetReadOnly(row, kTickColumn, 0);
    m_grid->CellSetValue(row, kTickColumn, wxString());
    m_grid->CellSetControl(row, kFlagColumn, platform::kVuRaVODropDownButton);
}

void CCtrlGuize::LoadPage()
{
    // Reset before the rows go, so that nothing pending carries over to the newly loaded ones.
    m_editor->m_bCutPending = false;
    // Keeps the heading row alone, so a reload never appends to the old list, and without a
    // project the grid stays empty.
    m_grid->RowSetCount(1);
    std::string type;
    const bool hasProject = ProjectType(type);
    // Without a project type there is nothing to read or store rules under, so the tools are
    // disabled as well.
    m_toolBar->Enable(hasProject);
    if (hasProject) {
        for (const settingsdb::RuleEntry& rule : settingsdb::ReadRules(SettingsDb(), type)) {
            const long row = platform::AppendVuRaVORow(*m_grid);
            PrepareRow(row);
            m_grid->CellSetValue(row, kRuleColumn, platform::ToWx(rule.strGuize));
            m_grid->CellSetValue(row, kFlagColumn, platform::ToWx(rule.strFlag));
            m_grid->CellSetValue(row, kRemarkColumn, platform::ToWx(rule.strBeizhu));
        }
    }
    m_grid->GridRefresh();
}

void CCtrlGuize::SavePage()
{
    std::string type;
    // Returns before the store is called: the empty grid shown without a project must not be
    // written as a rule list.
    if (!ProjectType(type))
        return;
    std::vector<settingsdb::RuleEntry> rules;
    // Every row below the heading is passed on, ticked or not. The values are matched to RuleEntry
    // by position, so their order must follow its members: rule, flag, remark.
    for (long row = 1; row < m_grid->RowGetCount(); ++row)
        rules.push_back({platform::ToUtf8(m_grid->CellGetValue(row, kRuleColumn)),
                         platform::ToUtf8(m_grid->CellGetValue(row, kFlagColumn)),
                         platform::ToUtf8(m_grid->CellGetValue(row, kRemarkColumn))});
    settingsdb::StoreRules(SettingsDb(), type, rules);
}

void CCtrlGuize::OnGridCellButton(long row, long col)
{
    if (row < 1 || m_grid->CellGetValue(0, col) != wxString::FromUTF8("标识"))
        return;
    CProGridButton* picker = Picker();
    wxListBox* list = picker->List(CProGridButton::IDC_LIST_MAIN_RULE);
    if (!list)
        return;
    // The picker is kept between clicks, so without clearing, each click would add the two choices
    // again.
    list->Clear();
    list->Append(wxString::FromUTF8("主项"));
    list->Append(wxString::FromUTF8("相关项"));
    // Recorded before the pop-up opens, because the pick callback writes to this cell.
    m_pickRow = row;
    m_pickCol = col;
    long left = 0, top = 0, right = 0, bottom = 0;
    m_grid->CellGetRect(row, col, &left, &top, &right, &bottom);
    // The cell rectangle is taken as relative to the grid's inner cell window, so that window
    // converts it to screen coordinates; the page stands in when the grid has no window.
    wxWindow* cells = m_grid->GetWindow() ? m_grid->GetWindow()->GetGridWindow() : static_cast<wxWindow*>(this);
    const wxPoint at = cells->ClientToScreen(wxPoint(left, bottom + 2));
    // The list opens two pixels below the cell and slightly wider: a cell from 200 to 300 gives a
    // width of 102.
    picker->PopUp(5, CProGridButton::IDC_LIST_MAIN_RULE, list,
                  wxRect(at, wxSize(right - left + 2, picker->ListHeight(list, 135))));
}
