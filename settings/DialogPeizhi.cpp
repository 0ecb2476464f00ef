/*
 * Edits one of seven value lists at a time in a grid below a row of radio buttons. Load reads a
 * list through the pane, keeps it in m_loaded in stored order and fills the rows; SaveConfigLists
 * compares the rows with m_loaded and passes on just the difference. Lists marked lastRecordFirst
 * are reversed on the way in and again on the way out. m_bModified decides whether closing asks,
 * while what there is to save is found by the comparison.
 */
#include "settings/DialogPeizhi.h"

#include "ui/GridLineColours.h"
#include "ui/TickList.h"
#include "ui/XPToolBar.h"
#include "libraries/DataAddPage.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/grid.h>
#include <wx/radiobut.h>

#include <algorithm>

namespace {

struct ListInfo {
    int radioId;
    const char* caption;
    const char* header;      // of the value column
    bool lastRecordFirst;    // shown newest first, else in record order
    int x, width;            // dialog units
};

// In the order of CDialogPeizhi::ConfigList.
constexpr ListInfo kPeizhiLists[] = {
    {CDialogPeizhi::IDC_RADIO_FENBU, "楼层", "楼层", true, 2, 32},
    {CDialogPeizhi::IDC_RADIO_BUWEI, "房号", "房号", true, 51, 32},
    {CDialogPeizhi::IDC_RADIO_YONGTU, "描述", "用途", true, 100, 32},
    {CDialogPeizhi::IDC_RADIO_LIGUAN, "高度", "高度", true, 149, 32},
    {CDialogPeizhi::IDC_RADIO_BEISHU, "倍数", "倍数", false, 198, 32},
    {CDialogPeizhi::IDC_RADIO_MIAOSHU, "属性描述", "描述", true, 247, 48},
    {CDialogPeizhi::IDC_RADIO_FIND, "底图文字查找", "查找", false, 312, 64},
};

// The list's number is used as index without a check, so the table must follow the enumeration. A
// row out of place would give a list another one's header and order.
const ListInfo& InfoOf(CDialogPeizhi::ConfigList list)
{
    return kPeizhiLists[static_cast<size_t>(list)];
}

}  // namespace

CDialogPeizhi::CDialogPeizhi(CDataAddPage* pane)
    : wxDialog(pane, IDD, wxString::FromUTF8("配置文件管理器"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP | wxRESIZE_BORDER),
      m_pPane(pane),
      m_grid(std::make_unique<CVuRaVO>())
{
    m_toolBar = frame::CreateTickListToolBar(this, wxID_ANY,
                                             {frame::kTickRefresh, frame::kTickAll, frame::kTickInvert,
                                              frame::kTickClear, frame::kTickDelete, frame::kTickAdd,
                                              frame::kTickSave});
    // GTK cannot uncheck a radio button that is alone in its group, so the
    // seven are one group and the list shown so far is m_shownList.
    for (size_t i = 0; i < m_radios.size(); ++i) {
        const ListInfo& info = kPeizhiLists[i];
        m_radios[i] = new wxRadioButton(this, info.radioId, wxString::FromUTF8(info.caption), wxDefaultPosition,
                                        wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        const ConfigList list = static_cast<ConfigList>(i);
        m_radios[i]->Bind(wxEVT_RADIOBUTTON, [this, list](wxCommandEvent&) { OnRadio(list); });
    }

    m_grid->Create(wxRect(0, m_toolBar->GetSize().y + 20, 400, 300), this, IDC_GRID);
    platform::SetUpVuRaVO(*m_grid);
    platform::LayOutVuRaVO(*m_grid,
                           {{wxString::FromUTF8("序号"), 30},
                            {wxString::FromUTF8("选"), 21},
                            {wxString::FromUTF8(InfoOf(ConfigList::Fenbu).header), 400}},
                           1);
    // The editor works on the grid, so the grid is made first; being declared after m_grid,
    // m_editor is also destroyed before it.
    m_editor = std::make_unique<frame::TickListEditor>(*m_grid, kTickColumn, kValueColumn,
                                                       [this](long row) { PrepareRow(row); });
    // Marks the first list's button but reads no values: the rows are filled by the first Load or
    // Reopen.
    CheckShownRadio();

    Bind(wxEVT_TOOL, [this](wxCommandEvent&) {
        m_editor->m_bCutPending = false;
        m_bModified = 0;
        Load(m_shownList);
    }, frame::kTickRefresh);
    m_editor->BindTickCommands(*this);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) {
        // DeleteTicked may remove nothing, so the row count before and after tells whether the
        // list was modified.
        const long before = m_grid->RowGetCount();
        m_editor->DeleteTicked();
        if (m_grid->RowGetCount() != before)
            m_bModified = 1;
    }, frame::kTickDelete);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) {
        m_editor->InsertRow();
        m_bModified = 1;
    }, frame::kTickAdd);
    // Saved, the list shows what is stored: the user's values with those
    // another window added meanwhile.
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) {
        if (SaveConfigLists())
            Load(m_shownList);
    }, frame::kTickSave);
    Bind(EVT_VURAVO_CELL_END_EDIT, [this](CVuRaVOEvent&) { m_bModified = 1; }, IDC_GRID);
    // A tick only marks a row and is no part of the list's values, so it repaints the row and
    // leaves m_bModified alone.
    Bind(EVT_VURAVO_CELL_CHECKBOX_CHECKED, [this](CVuRaVOEvent& event) {
        if (event.nCol == kTickColumn)
            m_editor->PaintTick(event.nRow);
    }, IDC_GRID);
    Bind(EVT_VURAVO_KEY_PRESS, [this](CVuRaVOEvent& event) { OnGridKeyPress(event.nChar, event.nFlags); }, IDC_GRID);
    Bind(EVT_VURAVO_DBLCLICK, [this](CVuRaVOEvent& event) { OnGridDblClick(event.nRow, event.nCol); }, IDC_GRID);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        LayOut();
        event.Skip();
    });
    // Esc closes as the close box does, unless it ends a cell edit.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        wxGrid* window = m_grid->GetWindow();
        if (event.GetKeyCode() == WXK_ESCAPE && !(window && window->IsCellEditControlShown()))
            OnCancel();
        else
            event.Skip();
    });
    // The window lives as long as its pane; closing only hides it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // A close that cannot be refused goes on to the default handling, with no question and no
        // save.
        if (!event.CanVeto()) {
            event.Skip();
            return;
        }
        OnCancel();
    });

    SetClientSize(ConvertDialogToPixels(wxSize(380, 261)));
    LayOut();
}

// Defined here because the header only declares CVuRaVO and TickListEditor, and unique_ptr needs
// the full types to delete them.
CDialogPeizhi::~CDialogPeizhi() = default;

void CDialogPeizhi::LayOut()
{
    const wxSize client = GetClientSize();
    const int barHeight = m_toolBar->GetSize().y;
    m_toolBar->SetSize(-2, 0, client.x + 2, barHeight);
    for (size_t i = 0; i < m_radios.size(); ++i) {
        const ListInfo& info = kPeizhiLists[i];
        const wxPoint at = ConvertDialogToPixels(wxPoint(info.x, 0));
        const int width = ConvertDialogToPixels(wxSize(info.width, 0)).x;
        m_radios[i]->SetSize(at.x, barHeight, width, 20);
    }
    // The bar and the 20 pixels of radio buttons come off the height. With a bar of 30, a client
    // height of 100 leaves 50 for the grid; a height of 40 would give -10 and is held at 0.
    if (wxGrid* window = m_grid->GetWindow())
        window->SetSize(0, barHeight + 20, client.x, std::max(0, client.y - barHeight - 20));
}

bool CDialogPeizhi::HasProject() const
{
    return m_pPane && m_pPane->ShowsDrawing() && m_pPane->HasProject();
}

// Row 0 is the header, so values start at row 1. They are taken in their present order, sorting
// included: rows C, B, A of a newest-first list come back as A, B, C.
std::vector<std::string> CDialogPeizhi::GridValues() const
{
    std::vector<std::string> values;
    for (long row = 1; row < m_grid->RowGetCount(); ++row)
        values.push_back(platform::ToUtf8(m_grid->CellGetValue(row, kValueColumn)));
    if (InfoOf(m_shownList).lastRecordFirst)
        std::reverse(values.begin(), values.end());
    return values;
}

void CDialogPeizhi::PrepareRow(long row)
{
    m_grid->CellSetControl(row, kTickColumn, platform::kVuRaVOTickBox);
    m_grid->CellSetReadOnly(row, kTickColumn, 0);
    m_grid->CellSetValue(row, kTickColumn, wxString());
}

void CDialogPeizhi::CheckShownRadio()
{
    Radio(m_shownList)->SetValue(true);
}

void CDialogPeizhi::Load(ConfigList list)
{
    const ListInfo& info = InfoOf(list);
    m_shownList = list;
    CheckShownRadio();
    m_grid->CellSetValue(0, kValueColumn, wxString::FromUTF8(info.header));
    m_grid->RowSetCount(1);
    // Without a drawing of a project there is nothing to show or to save.
    const bool project = HasProject();
    m_toolBar->Enable(project);
    for (wxRadioButton* radio : m_radios)
        radio->Enable(project);
    m_loaded.clear();
    if (project) {
        std::vector<std::string> values;
        try {
            // When reading throws, values stays empty, so the grid and m_loaded agree on an empty
            // list after the message.
            values = m_pPane->ReadValueList(list);
        } catch (const std::exception& e) {
            platform::ShowFailure(this, wxString::FromUTF8("配置列表无法读取。"), e);
        }
        m_loaded = values;
        if (info.lastRecordFirst)
            std::reverse(values.begin(), values.end());
        // One row more than values, for the header: three values make four rows, and row 1 shows
        // values[0], which in a newest-first list is the last one stored.
        m_grid->RowSetCount(static_cast<long>(values.size()) + 1);
        for (long row = 1; row < m_grid->RowGetCount(); ++row) {
            m_grid->RowSetBackColor(row, frame::kPlainLineColour);
            PrepareRow(row);
            m_grid->CellSetValue(row, kValueColumn, platform::ToWx(values[static_cast<size_t>(row - 1)]));
        }
    }
    m_grid->GridRefresh();
}

// True means that nothing stands in the way of going on, not that something was written: a skipped
// list, a missing project and an empty change give it too. An empty skip equals no list.
bool CDialogPeizhi::SaveConfigLists(std::optional<ConfigList> skip)
{
    if (skip == m_shownList)
        return true;
    if (!HasProject())
        return true;
    // In stored order, so that the stored order reads back as shown.
    std::vector<std::string> values = GridValues();
    const ListChange<std::string> change = ListChangeBetween(m_loaded, values);
    if (change.Empty())
        return true;
    if (!m_pPane->ChangeValueList(m_shownList, change, wxString::FromUTF8("配置列表无法保存。"), this))
        return false;
    // What was saved becomes the base of the next comparison. After a refusal m_loaded keeps its
    // old state, so another try finds the same change.
    m_loaded = std::move(values);
    return true;
}

void CDialogPeizhi::OnRadio(ConfigList list)
{
    if (!SaveConfigLists(list)) {
        // The list shown so far stays, with the user's rows.
        CheckShownRadio();
        return;
    }
    Load(list);
    m_editor->m_bCutPending = false;
}

void CDialogPeizhi::Reopen()
{
    m_editor->m_bCutPending = false;
    m_bModified = 0;
    Load(m_shownList);
}

// Compares the values themselves rather than asking m_bModified, so an edit that was typed and
// taken back does not hold up the reload.
void CDialogPeizhi::ListChanged()
{
    if (!HasProject() || !ListChangeBetween(m_loaded, GridValues()).Empty())
        return;
    m_editor->m_bCutPending = false;
    Load(m_shownList);
}

void CDialogPeizhi::OnCancel()
{
    // The order matters: the question comes only after a modification, and the save only after
    // Yes. No goes on to hide the window without saving.
    if (m_bModified == 1 && platform::AskYesNo(wxString::FromUTF8(kCloseQuestion), this) && !SaveConfigLists())
        return;   // the user's rows stay for another try
    m_bModified = 0;
    m_editor->m_bCutPending = false;
    Hide();
}

void CDialogPeizhi::OnGridKeyPress(long nChar, long nFlags)
{
    const bool ctrl = (nFlags & CVuRaVOEvent::kKeyControl) != 0;
    if (m_editor->OnKeyPress(nChar, nFlags) && (nChar == 46 || (ctrl && nChar == 'V')))
        m_bModified = 1;
}

// Only a double click on the header from the value column on sorts. The sort moves whole rows, so
// the numbers are written anew to run 1, 2, 3 down the screen.
void CDialogPeizhi::OnGridDblClick(long nRow, long nCol)
{
    if (nRow != 0 || nCol < kValueColumn)
        return;
    m_grid->GridSortColumn(nCol, 1);
    for (long row = 1; row < m_grid->RowGetCount(); ++row)
        m_grid->CellSetText(row, kNumberColumn, std::to_string(row));
    m_grid->GridRefresh();
}
