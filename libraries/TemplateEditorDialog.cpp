/*
 * Builds a dialog of a tree, a tool bar and a tick-list grid, and passes their events to handlers
 * that derived editors implement. Grid keys and tick buttons go to the TickListEditor, which calls
 * back through the record hooks when rows are added or moved and when cells are cleared or
 * changed. Derived code keeps the records; the code here keeps row numbers, layout, the edited
 * state and the state of a running paste. Closing hides the window instead of destroying it, so
 * OnCancel has to reset what must not carry over to the next showing.
 */
#include "libraries/TemplateEditorDialog.h"

#include "ui/XPToolBar.h"
#include "libraries/DataAddPage.h"
#include "platform/DialogPlacement.h"
#include "platform/Message.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/GridLineColours.h"

#include <wx/grid.h>
#include <wx/treectrl.h>

#include <algorithm>

CTemplateEditorDialog::CTemplateEditorDialog(CDataAddPage* page, int idd)
    : wxDialog(page, idd, wxString::FromUTF8("模板"), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pOwnerPage(page)
{
    SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "MS Shell Dlg"));
    m_pTree = new wxTreeCtrl(this, IDC_TREE, wxDefaultPosition, wxDefaultSize,
                             wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
    m_toolBar = frame::CreateTickListToolBar(this, IDR_TOOLBAR,
                                             {frame::kTickAll, frame::kTickInvert, frame::kTickClear,
                                              frame::kTickDelete, frame::kTickAdd, frame::kTickSave});
    m_Grid.Create(wxRect(0, 0, 400, 300), this, IDC_GRID);
    platform::SetUpVuRaVO(m_Grid);
    platform::LayOutVuRaVO(
        m_Grid, {{wxString::FromUTF8("序号"), 30}, {wxString::FromUTF8("选"), 21}, {wxString::FromUTF8("分类"), 300}},
        1);
    m_editor = std::make_unique<frame::TickListEditor>(m_Grid, kTickColumn, kFirstText,
                                                       [this](long row) { PrepareRow(row); });
    frame::TickListEditor::RecordHooks hooks;
    hooks.endedLinesOnly = true;
    // The last row is selected first because InsertRow places a new row after the selected one.
    // Success is read from the row count: with 5 rows, heading included, last is 4, and a count of
    // 6 afterwards gives row 5. If OnAddRow added nothing, the editor gets -1.
    hooks.addRow = [this]() -> long {
        const long last = m_Grid.RowGetCount() - 1;
        m_Grid.GridSelectRow(last);
        OnAddRow();
        return m_Grid.RowGetCount() > last + 1 ? last + 1 : -1;
    };
    hooks.endEdit = [this](long row, long col) { OnGridCellEndEdit(row, col); };
    hooks.clearCell = [this](long row, long col) { ClearCell(row, col); };
    hooks.rowsMoved = [this] {
        TakeGridOrder();
        NumberRows();
    };
    m_editor->SetRecordHooks(std::move(hooks));

    SetClientSize(ConvertDialogToPixels(wxSize(620, 309)));
    // The size handler is bound below, so the first arrangement needs a direct call.
    LayOut();
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        LayOut();
    });
    m_pTree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) {
        if (!m_bFillingTree)
            OnTreeSelChanged();
    });
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { m_editor->ChangeTicks(frame::TickChange::TickAll); }, frame::kTickAll);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { m_editor->ChangeTicks(frame::TickChange::Invert); }, frame::kTickInvert);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { m_editor->ChangeTicks(frame::TickChange::ClearAll); },
         frame::kTickClear);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnDeleteTicked(); }, frame::kTickDelete);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnAddRow(); }, frame::kTickAdd);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) {
        if (Save())
            platform::Inform(wxString::FromUTF8("保存完毕"), this);
    }, frame::kTickSave);
    Bind(EVT_VURAVO_CELL_END_EDIT, [this](CVuRaVOEvent& e) { OnGridCellEndEdit(e.nRow, e.nCol); }, IDC_GRID);
    Bind(EVT_VURAVO_KEY_PRESS, [this](CVuRaVOEvent& e) { OnGridKeyPress(e.nChar, e.nFlags); }, IDC_GRID);
    // A double click on the dialog's own area ends a pending cut.
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { m_editor->m_bCutPending = false; });
    // The event is not skipped, so OnCancel alone decides whether the window goes or stays.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    platform::CloseOnEscape(*this);
}

// Places the three windows by hand, as the dialog has no sizer. Widths and heights that come from
// a subtraction are held at 1 or more: a client width of 300 beside a tree of 328 would otherwise
// give -28.
void CTemplateEditorDialog::LayOut()
{
    const wxSize client = GetClientSize();
    const int treeWidth = ConvertDialogToPixels(wxSize(164, 0)).x;
    const int barHeight = m_toolBar->GetBestSize().y;
    m_pTree->SetSize(0, 0, treeWidth, client.y);
    m_toolBar->SetSize(treeWidth, 0, std::max(client.x - treeWidth, 1), barHeight);
    if (wxGrid* window = m_Grid.GetWindow())
        window->SetSize(treeWidth + 2, barHeight, std::max(client.x - treeWidth - 2, 1),
                        std::max(client.y - barHeight, 1));
}

void CTemplateEditorDialog::PrepareRow(long row)
{
    m_Grid.CellSetControl(row, kTickColumn, platform::kVuRaVOTickBox);
    m_Grid.CellSetReadOnly(row, kTickColumn, 0);
    m_Grid.CellSetValue(row, kTickColumn, wxString());
    m_Grid.RowSetBackColor(row, frame::kPlainLineColour);
}

// Row 0 is the heading, so the number shown in column 0 equals the grid row index. Call it again
// after rows are added, removed or moved.
void CTemplateEditorDialog::NumberRows()
{
    for (long row = 1; row < m_Grid.RowGetCount(); ++row)
        m_Grid.CellSetValue(row, 0, wxString::Format("%ld", row));
}

void CTemplateEditorDialog::OnGridKeyPress(long nChar, long nFlags)
{
    const bool paste = (nFlags & CVuRaVOEvent::kKeyControl) != 0 && nChar == 'V';
    // Read before the editor handles the key, so that later changes to the cut flag cannot alter
    // which kind of paste this was.
    const bool pasteText = paste && !m_editor->m_bCutPending;
    m_bPasting = pasteText;
    const bool handled = m_editor->OnKeyPress(nChar, nFlags);
    m_bPasting = false;
    // Copying and cutting stop here even when handled. Key 46 is Delete; it and a handled Ctrl+V
    // count as changes. A paste that completes a cut marks the editor edited but skips the tree
    // refresh below.
    if (!handled || !(nChar == 46 || paste))
        return;
    Changed();
    if (nChar == 46 || pasteText)
        RefreshTreeAfterKeys();
}

void CTemplateEditorDialog::OnCancel()
{
    if (m_bEdited) {
        const platform::MessageAnswer answer =
            platform::AskSaveOnLeaving(wxString::FromUTF8("模板数据已经被编辑过，是否保存到模板文件中？"), this);
        // Save runs only after a Yes. A No falls through and closes without storing.
        if (answer == platform::MessageAnswer::Cancel || (answer == platform::MessageAnswer::Yes && !Save()))
            return;  // the edits stay in the open editor
    }
    m_bEdited = 0;
    m_editor->m_bCutPending = false;
    Hide();
}
