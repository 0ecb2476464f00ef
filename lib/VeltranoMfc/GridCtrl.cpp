#include "VeltranoMfc/GridCtrl.h"

#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdlib>

wxDEFINE_EVENT(EVT_GRID_ROW_CLICKED, wxCommandEvent);
wxDEFINE_EVENT(EVT_GRID_ROWDRAGGED, wxCommandEvent);

namespace {

// A tick box, centred when the cell has no text, else at the left before it.
class CheckRenderer : public wxGridCellStringRenderer {
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override
    {
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);  // background
        wxGridTableBase* table = grid.GetTable();
        const bool checked = table->GetValueAsBool(row, col);
        const wxString text = table->GetValue(row, col);
        const wxSize box = wxRendererNative::Get().GetCheckBoxSize(&grid);
        const int left = text.empty() ? rect.x + (rect.width - box.x) / 2 : rect.x + 2;
        const wxRect boxRect(left, rect.y + (rect.height - box.y) / 2, box.x, box.y);

        wxDCClipper clip(dc, rect);
        wxRendererNative::Get().DrawCheckBox(&grid, dc, boxRect, checked ? int(wxCONTROL_CHECKED) : 0);
        if (!text.empty()) {
            SetTextColoursAndFont(grid, attr, dc, isSelected);
            wxRect textRect = rect;
            textRect.x = boxRect.GetRight() + 4;
            textRect.width = rect.GetRight() - textRect.x;
            grid.DrawTextRectangle(dc, text, textRect, wxALIGN_LEFT, wxALIGN_CENTRE);
        }
    }

    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override
    {
        wxSize size = wxRendererNative::Get().GetCheckBoxSize(&grid);
        const wxString text = grid.GetTable()->GetValue(row, col);
        if (!text.empty()) {
            const wxSize textSize = DoGetBestSize(attr, dc, text);
            size.x += 6 + textSize.x;
            size.y = std::max(size.y, textSize.y);
        }
        size.x += 4;
        return size;
    }

    wxGridCellRenderer* Clone() const override { return new CheckRenderer; }
};

wxColour FixedCellColour()
{
    return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
}

}  // namespace

// ---------------------------------------------------------------------------

struct CGridCtrl::Impl {
    std::unique_ptr<Table> table;
    wxWeakRef<Window> window;
    wxGridCellRenderer* checkRenderer = nullptr;  // shared, reference counted
    // False while the window is going away, so that no new editor is made
    // for a window that is being destroyed.
    bool editorsAllowed = false;

    // Row drag in progress: the pressed data row, where, and whether the
    // pointer has moved far enough to count as a drag.
    int pressRow = -1;
    wxPoint pressPos;
    bool dragging = false;

    ~Impl() { wxSafeDecRef(checkRenderer); }
};

// The wxGrid's view of the data kept in the CGridCtrl.
class CGridCtrl::Table : public wxGridTableBase {
public:
    explicit Table(CGridCtrl& owner) : m_owner(owner) {}

    int GetNumberRows() override { return m_owner.GetRowCount(); }
    int GetNumberCols() override { return m_owner.GetColumnCount(); }

    bool IsEmptyCell(int row, int col) override
    {
        // A tick box fills its cell, so no neighbour's text may run into it.
        const Slot* slot = m_owner.SlotAt(row, col);
        return !slot || (slot->text.empty() && !dynamic_cast<CGridCellCheck*>(slot->cell.get()));
    }

    wxString GetValue(int row, int col) override { return m_owner.GetItemText(row, col); }

    void SetValue(int row, int col, const wxString& value) override
    {
        if (Slot* slot = m_owner.SlotAt(row, col))
            slot->text = value;
    }

    bool CanGetValueAs(int row, int col, const wxString& typeName) override
    {
        if (typeName == wxGRID_VALUE_BOOL)
            return CheckAt(row, col) != nullptr;
        return typeName == wxGRID_VALUE_STRING;
    }
    bool CanSetValueAs(int row, int col, const wxString& typeName) override
    {
        return CanGetValueAs(row, col, typeName);
    }

    bool GetValueAsBool(int row, int col) override
    {
        const CGridCellCheck* check = CheckAt(row, col);
        return check && check->GetCheck() != 0;
    }
    void SetValueAsBool(int row, int col, bool value) override
    {
        if (CGridCellCheck* check = CheckAt(row, col))
            check->SetCheck(value ? 1 : 0);
    }

    // Attributes are made from the cell kinds on every request, so they can
    // never go stale when rows move; only the editors and renderers, which
    // wxGrid needs to be the same objects from one request to the next, are
    // kept.
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind) override
    {
        const Slot* slot = m_owner.SlotAt(row, col);
        if (!slot)
            return nullptr;
        const bool fixed = m_owner.IsFixed(row, col);
        auto* check = dynamic_cast<CGridCellCheck*>(slot->cell.get());
        auto* combo = dynamic_cast<CGridCellCombo*>(slot->cell.get());
        if (!fixed && !check && !combo)
            return nullptr;

        auto* attr = new wxGridCellAttr;
        if (fixed) {
            attr->SetBackgroundColour(FixedCellColour());
            attr->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
            attr->SetReadOnly();
        }
        Impl& impl = *m_owner.m_impl;
        if (check) {
            if (!impl.checkRenderer)
                impl.checkRenderer = new CheckRenderer;
            impl.checkRenderer->IncRef();
            attr->SetRenderer(impl.checkRenderer);
            // A click toggles the tick; there is nothing to edit.
            attr->SetReadOnly();
        }
        if (combo && !fixed && impl.editorsAllowed) {
            if (!combo->m_editor)
                combo->m_editor = new wxGridCellChoiceEditor(combo->m_options, false);
            combo->m_editor->IncRef();
            attr->SetEditor(combo->m_editor);
        }
        return attr;
    }

private:
    CGridCellCheck* CheckAt(int row, int col)
    {
        Slot* slot = m_owner.SlotAt(row, col);
        return slot ? dynamic_cast<CGridCellCheck*>(slot->cell.get()) : nullptr;
    }

    CGridCtrl& m_owner;
};

// The window: a wxGrid over the owner's table that reports clicks and row
// drags and toggles tick boxes.
class CGridCtrl::Window : public wxGrid {
public:
    explicit Window(CGridCtrl& owner) : m_owner(&owner) {}

    ~Window() override
    {
        if (m_owner)
            ReleaseEditors();
    }

    // The owner goes away first: nothing of it may be used any more, and the
    // editors of its cells are released while it still exists.
    void Detach()
    {
        ReleaseEditors();
        m_owner = nullptr;
    }

    CGridCtrl* Owner() const { return m_owner; }

    void ForgetCachedAttributes() { ClearAttrCache(); }

    void BindHandlers()
    {
        Bind(wxEVT_GRID_CELL_LEFT_CLICK, &Window::OnCellLeftClick, this);
        Bind(wxEVT_GRID_SELECT_CELL, &Window::OnSelectCell, this);
        Bind(wxEVT_KEY_DOWN, &Window::OnKeyDown, this);
        wxWindow* cells = GetGridWindow();
        cells->Bind(wxEVT_LEFT_DOWN, &Window::OnLeftDown, this);
        cells->Bind(wxEVT_MOTION, &Window::OnMotion, this);
        cells->Bind(wxEVT_LEFT_UP, &Window::OnLeftUp, this);
        cells->Bind(wxEVT_MOUSE_CAPTURE_LOST, &Window::OnCaptureLost, this);
    }

private:
    // An editor's control is a child of this window's cell window and carries
    // an event handler that only the editor removes (wxGridCellEditor::
    // Destroy). If any editor still had a control when the children are
    // destroyed, that control would go with its handler pushed, and the
    // editor would later touch it again. So every control is destroyed here,
    // while this window is whole, whoever still holds a reference to its
    // editor.
    void ReleaseEditors()
    {
        Impl& impl = *m_owner->m_impl;
        // The data no longer reaches a window that is going away.
        impl.window = nullptr;
        // The open edit ends first, while wxGrid still finds the editor that
        // shows it: once the drop-down editors are withdrawn, a cell whose
        // attributes are not cached any more would be given the text editor,
        // and wxGrid would hide that one (or crash on its missing control)
        // and leave the drop-down shown.
        if (m_cellEditCtrlEnabled) {
            HideCellEditControl();
            m_cellEditCtrlEnabled = false;
        }
        impl.editorsAllowed = false;
        ClearAttrCache();
        for (Row& row : m_owner->m_rows) {
            for (Slot& slot : row.cells) {
                if (auto* combo = dynamic_cast<CGridCellCombo*>(slot.cell.get()))
                    combo->ReleaseEditor();
            }
        }
        // wxGrid's own editors lose their controls only with their last
        // reference, which a caller of GetCellEditor may still hold.
        for (wxGridCellEditor* editor :
             {GetDefaultEditorForType(wxGRID_VALUE_STRING), GetDefaultEditor()}) {
            if (editor) {
                editor->Destroy();
                editor->DecRef();
            }
        }
    }

    void OnCellLeftClick(wxGridEvent& event)
    {
        if (!m_owner) {
            event.Skip();
            return;
        }
        const int row = event.GetRow();
        const int col = event.GetCol();
        m_owner->PostToParent(EVT_GRID_ROW_CLICKED, row);
        if (ToggleCheck(row, col)) {
            if (!m_owner->IsFixed(row, col))
                SetGridCursor(row, col);
            return;  // handled: no editor, no selection drag
        }
        event.Skip();
    }

    void OnSelectCell(wxGridEvent& event)
    {
        // Header cells never hold the cursor, as in a list with a header row.
        if (m_owner && event.Selecting() && event.GetRow() < m_owner->m_fixedRows) {
            event.Veto();
            return;
        }
        event.Skip();
    }

    void OnKeyDown(wxKeyEvent& event)
    {
        if (m_owner && event.GetKeyCode() == WXK_SPACE && !event.HasAnyModifiers() &&
            !IsCellEditControlEnabled() && ToggleCheck(GetGridCursorRow(), GetGridCursorCol()))
            return;
        event.Skip();
    }

    bool ToggleCheck(int row, int col)
    {
        if (m_owner->IsFixed(row, col))
            return false;
        auto* check = dynamic_cast<CGridCellCheck*>(m_owner->GetCell(row, col));
        if (!check)
            return false;
        check->SetCheck(check->GetCheck() ? 0 : 1);
        return true;
    }

    // The row under a point of the cell window; -1 below the last row, the
    // first row above the first.
    int RowAt(const wxPoint& pos) const
    {
        const wxPoint logical = CalcUnscrolledPosition(pos);
        if (logical.y < 0)
            return m_owner->GetRowCount() > 0 ? 0 : -1;
        return YToRow(logical.y);
    }

    void EndDrag()
    {
        Impl& impl = *m_owner->m_impl;
        if (impl.dragging)
            GetGridWindow()->SetCursor(wxNullCursor);
        impl.pressRow = -1;
        impl.dragging = false;
    }

    void OnLeftDown(wxMouseEvent& event)
    {
        event.Skip();
        if (!m_owner)
            return;
        EndDrag();
        const int row = RowAt(event.GetPosition());
        if (row >= m_owner->m_fixedRows && row < m_owner->GetRowCount()) {
            m_owner->m_impl->pressRow = row;
            m_owner->m_impl->pressPos = event.GetPosition();
        }
    }

    void OnMotion(wxMouseEvent& event)
    {
        if (!m_owner || m_owner->m_impl->pressRow < 0 || !event.LeftIsDown()) {
            event.Skip();
            return;
        }
        Impl& impl = *m_owner->m_impl;
        if (!impl.dragging) {
            const wxPoint moved = event.GetPosition() - impl.pressPos;
            const int limitX = std::max(3, wxSystemSettings::GetMetric(wxSYS_DRAG_X, this));
            const int limitY = std::max(3, wxSystemSettings::GetMetric(wxSYS_DRAG_Y, this));
            if (std::abs(moved.x) < limitX && std::abs(moved.y) < limitY) {
                event.Skip();
                return;
            }
            impl.dragging = true;
            GetGridWindow()->SetCursor(wxCursor(wxCURSOR_HAND));
        }
        // While a row is dragged wxGrid must not see the motion, or it would
        // extend its selection over the rows passed.
    }

    void OnLeftUp(wxMouseEvent& event)
    {
        event.Skip();
        if (!m_owner)
            return;
        Impl& impl = *m_owner->m_impl;
        const bool dragged = impl.dragging;
        const int dragRow = impl.pressRow;
        EndDrag();
        if (!dragged || dragRow < 0)
            return;
        const int dropRow = RowAt(event.GetPosition());
        if (dropRow == dragRow)
            return;
        m_owner->m_iDragRow = dragRow;
        m_owner->m_iDropRow = dropRow;
        m_owner->PostToParent(EVT_GRID_ROWDRAGGED, dragRow, dropRow);
    }

    void OnCaptureLost(wxMouseCaptureLostEvent& event)
    {
        event.Skip();
        if (m_owner)
            EndDrag();
    }

    CGridCtrl* m_owner;
};

// ---------------------------------------------------------------------------

void CGridCellBase::FinishEdit()
{
    if (m_owner)
        m_owner->FinishEditing(this);
}

void CGridCellBase::Changed()
{
    if (m_owner)
        m_owner->Repaint();
}

int CGridCellCheck::SetCheck(int checked)
{
    const int previous = GetCheck();
    m_checked = checked != 0;
    if (previous != GetCheck())
        Changed();
    return previous;
}

CGridCellCombo::~CGridCellCombo()
{
    // Whoever removes a cell ends its edit first.
    ReleaseEditor();
}

void CGridCellCombo::ReleaseEditor()
{
    if (!m_editor)
        return;
    // The control goes now rather than with the last reference: wxGrid's
    // attribute cache, or a caller, may keep the editor longer than the
    // window that the control was made on lives.
    m_editor->Destroy();
    m_editor->DecRef();
    m_editor = nullptr;
}

void CGridCellCombo::SetOptions(const wxArrayString& options)
{
    // The editor holds its choices: a new list needs a new editor, and an
    // edit shown with the old one has to end first.
    FinishEdit();
    ReleaseEditor();
    m_options = options;
    Changed();
}

void CGridCellCombo::SetOptions(const std::vector<wxString>& options)
{
    wxArrayString list;
    list.reserve(options.size());
    for (const wxString& option : options)
        list.Add(option);
    SetOptions(list);
}

// ---------------------------------------------------------------------------

CGridCtrl::CGridCtrl() : m_impl(std::make_unique<Impl>()) {}

CGridCtrl::~CGridCtrl()
{
    if (Window* window = m_impl->window) {
        window->Detach();
        window->Destroy();
    }
    // The cells go before the table and the rest of m_impl: a combo cell's
    // editor is released with it.
    m_rows.clear();
}

bool CGridCtrl::Create(const wxRect& rect, wxWindow* parent, int id, long style)
{
    if (!parent || m_impl->window)
        return false;
    if (!m_impl->table)
        m_impl->table = std::make_unique<Table>(*this);

    auto* window = new Window(*this);
    if (!window->wxGrid::Create(parent, id, rect.GetPosition(), rect.GetSize(),
                                style | wxWANTS_CHARS)) {
        delete window;
        return false;
    }
    m_impl->editorsAllowed = true;
    // Row 0 and column 0 are the header cells themselves: wxGrid's own
    // labels would only repeat them.
    window->SetRowLabelSize(0);
    window->SetColLabelSize(0);
    window->SetDefaultCellOverflow(false);
    window->SetDefaultCellAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
    window->SetTable(m_impl->table.get(), false, wxGrid::wxGridSelectRows);
    window->BeginBatch();
    for (int col = 0; col < m_cols; ++col) {
        if (m_colWidths[col] >= 0)
            window->SetColSize(col, m_colWidths[col]);
    }
    for (int row = 0; row < GetRowCount(); ++row) {
        if (m_rows[row].height >= 0)
            window->SetRowSize(row, m_rows[row].height);
    }
    window->EndBatch();
    window->BindHandlers();
    m_impl->window = window;
    return true;
}

wxGrid* CGridCtrl::GetWindow() const
{
    return m_impl->window.get();
}

CGridCtrl* CGridCtrl::FromWindow(wxWindow* window)
{
    auto* grid = dynamic_cast<Window*>(window);
    return grid ? grid->Owner() : nullptr;
}

// ---------------------------------------------------------------------------

bool CGridCtrl::ValidCell(int row, int col) const
{
    return row >= 0 && row < GetRowCount() && col >= 0 && col < m_cols;
}

CGridCtrl::Slot* CGridCtrl::SlotAt(int row, int col)
{
    return ValidCell(row, col) ? &m_rows[row].cells[col] : nullptr;
}

const CGridCtrl::Slot* CGridCtrl::SlotAt(int row, int col) const
{
    return ValidCell(row, col) ? &m_rows[row].cells[col] : nullptr;
}

bool CGridCtrl::IsFixed(int row, int col) const
{
    return row < m_fixedRows || col < m_fixedCols;
}

CGridCtrl::Row CGridCtrl::MakeRow() const
{
    Row row;
    row.cells.resize(m_cols);
    return row;
}

bool CGridCtrl::SetRowCount(int rows)
{
    if (rows < 0)
        return false;
    const int old = GetRowCount();
    if (rows == old)
        return true;
    FinishEditing();
    if (rows > old) {
        m_rows.reserve(rows);
        while (GetRowCount() < rows)
            m_rows.push_back(MakeRow());
        NotifyRowsInserted(old, rows - old);
    } else {
        m_rows.resize(rows);
        m_fixedRows = std::min(m_fixedRows, rows);
        NotifyRowsDeleted(rows, old - rows);
    }
    return true;
}

bool CGridCtrl::SetColumnCount(int cols)
{
    if (cols < 0)
        return false;
    const int old = m_cols;
    if (cols == old)
        return true;
    FinishEditing();
    for (Row& row : m_rows)
        row.cells.resize(cols);
    m_colWidths.resize(cols, -1);
    m_cols = cols;
    m_fixedCols = std::min(m_fixedCols, cols);
    NotifyColsChanged(old);
    return true;
}

bool CGridCtrl::SetFixedRowCount(int rows)
{
    if (rows < 0)
        return false;
    if (rows > GetRowCount())
        SetRowCount(rows);
    FinishEditing();
    m_fixedRows = rows;
    Repaint();
    return true;
}

bool CGridCtrl::SetFixedColumnCount(int cols)
{
    if (cols < 0)
        return false;
    if (cols > m_cols)
        SetColumnCount(cols);
    FinishEditing();
    m_fixedCols = cols;
    Repaint();
    return true;
}

bool CGridCtrl::SetColumnWidth(int col, int width)
{
    if (col < 0 || col >= m_cols || width < 0)
        return false;
    m_colWidths[col] = width;
    if (Window* window = m_impl->window)
        window->SetColSize(col, width);
    return true;
}

bool CGridCtrl::SetRowHeight(int row, int height)
{
    if (row < 0 || row >= GetRowCount() || height < 0)
        return false;
    m_rows[row].height = height;
    if (Window* window = m_impl->window)
        window->SetRowSize(row, height);
    return true;
}

int CGridCtrl::InsertRow(const wxString& text, int beforeRow)
{
    if (beforeRow < -1 || beforeRow > GetRowCount())
        return -1;
    if (m_cols < 1)
        SetColumnCount(1);
    FinishEditing();
    const int pos = beforeRow < 0 ? GetRowCount() : beforeRow;
    Row row = MakeRow();
    row.cells[0].text = text;
    m_rows.insert(m_rows.begin() + pos, std::move(row));
    NotifyRowsInserted(pos, 1);
    return pos;
}

bool CGridCtrl::DeleteRow(int row)
{
    if (row < 0 || row >= GetRowCount())
        return false;
    FinishEditing();
    m_rows.erase(m_rows.begin() + row);
    if (row < m_fixedRows)
        --m_fixedRows;
    NotifyRowsDeleted(row, 1);
    return true;
}

void CGridCtrl::DeleteAllItems()
{
    FinishEditing();
    const int oldRows = GetRowCount();
    const int oldCols = m_cols;
    m_rows.clear();
    m_colWidths.clear();
    m_cols = 0;
    m_fixedRows = 0;
    m_fixedCols = 0;
    NotifyRowsDeleted(0, oldRows);
    NotifyColsChanged(oldCols);
}

bool CGridCtrl::SetItemText(int row, int col, const wxString& text)
{
    Slot* slot = SlotAt(row, col);
    if (!slot)
        return false;
    slot->text = text;
    Repaint();
    return true;
}

wxString CGridCtrl::GetItemText(int row, int col) const
{
    const Slot* slot = SlotAt(row, col);
    return slot ? slot->text : wxString();
}

bool CGridCtrl::ReplaceCell(int row, int col, std::unique_ptr<CGridCellBase> cell)
{
    Slot* slot = SlotAt(row, col);
    if (!slot || !cell)
        return false;
    // By position, not by cell object: a plain cell being edited may have no
    // object yet, and wxGrid must not find another kind's editor for an edit
    // in progress.
    FinishEditingAt(row, col);
    cell->m_owner = this;
    slot->cell = std::move(cell);
    Repaint();
    return true;
}

CGridCellBase* CGridCtrl::GetCell(int row, int col)
{
    Slot* slot = SlotAt(row, col);
    if (!slot)
        return nullptr;
    if (!slot->cell) {
        slot->cell = std::make_unique<CGridCellBase>();
        slot->cell->m_owner = this;
    }
    return slot->cell.get();
}

int CGridCtrl::GetSelectRow() const
{
    const Window* window = m_impl->window;
    if (!window)
        return -1;
    const int row = window->GetGridCursorRow();
    return row >= m_fixedRows && row < GetRowCount() ? row : -1;
}

bool CGridCtrl::SetRowData(int row, std::intptr_t data)
{
    if (row < 0 || row >= GetRowCount())
        return false;
    m_rows[row].data = data;
    return true;
}

std::intptr_t CGridCtrl::GetRowData(int row) const
{
    return row >= 0 && row < GetRowCount() ? m_rows[row].data : 0;
}

bool CGridCtrl::SetItemOwnVal(int row, int col, int value)
{
    Slot* slot = SlotAt(row, col);
    if (slot)
        slot->ownVal = value;
    return slot != nullptr;
}

int CGridCtrl::GetItemOwnVal(int row, int col) const
{
    const Slot* slot = SlotAt(row, col);
    return slot ? slot->ownVal : 0;
}

bool CGridCtrl::SetItemOwnFlag(int row, int col, int flag)
{
    Slot* slot = SlotAt(row, col);
    if (slot)
        slot->ownFlag = flag;
    return slot != nullptr;
}

int CGridCtrl::GetItemOwnFlag(int row, int col) const
{
    const Slot* slot = SlotAt(row, col);
    return slot ? slot->ownFlag : 0;
}

// ---------------------------------------------------------------------------

void CGridCtrl::FinishEditing()
{
    Window* window = m_impl->window;
    if (window && window->IsCellEditControlEnabled())
        window->DisableCellEditControl();
}

void CGridCtrl::FinishEditingAt(int row, int col)
{
    Window* window = m_impl->window;
    if (window && window->IsCellEditControlEnabled() && window->GetGridCursorRow() == row &&
        window->GetGridCursorCol() == col)
        window->DisableCellEditControl();
}

void CGridCtrl::FinishEditing(const CGridCellBase* cell)
{
    Window* window = m_impl->window;
    if (!cell || !window || !window->IsCellEditControlEnabled())
        return;
    const Slot* slot = SlotAt(window->GetGridCursorRow(), window->GetGridCursorCol());
    if (slot && slot->cell.get() == cell)
        window->DisableCellEditControl();
}

void CGridCtrl::PostToParent(wxEventType type, int value, long extra)
{
    // Queued rather than sent: the parent's handler usually changes the rows,
    // which must not happen inside wxGrid's own mouse handling.
    Window* window = m_impl->window;
    wxWindow* parent = window ? window->GetParent() : nullptr;
    if (!parent)
        return;
    auto* event = new wxCommandEvent(type, window->GetId());
    event->SetEventObject(window);
    event->SetInt(value);
    event->SetExtraLong(extra);
    wxQueueEvent(parent->GetEventHandler(), event);
}

void CGridCtrl::NotifyRowsInserted(int pos, int count)
{
    Window* window = m_impl->window;
    if (!window || count <= 0)
        return;
    wxGridTableMessage message(m_impl->table.get(), wxGRIDTABLE_NOTIFY_ROWS_INSERTED, pos, count);
    window->ProcessTableMessage(message);
    Repaint();
}

void CGridCtrl::NotifyRowsDeleted(int pos, int count)
{
    Window* window = m_impl->window;
    if (!window || count <= 0)
        return;
    wxGridTableMessage message(m_impl->table.get(), wxGRIDTABLE_NOTIFY_ROWS_DELETED, pos, count);
    window->ProcessTableMessage(message);
    Repaint();
}

void CGridCtrl::NotifyColsChanged(int oldCount)
{
    Window* window = m_impl->window;
    if (!window || oldCount == m_cols)
        return;
    if (m_cols > oldCount) {
        wxGridTableMessage message(m_impl->table.get(), wxGRIDTABLE_NOTIFY_COLS_APPENDED,
                                   m_cols - oldCount);
        window->ProcessTableMessage(message);
    } else {
        wxGridTableMessage message(m_impl->table.get(), wxGRIDTABLE_NOTIFY_COLS_DELETED, m_cols,
                                   oldCount - m_cols);
        window->ProcessTableMessage(message);
    }
    Repaint();
}

void CGridCtrl::Repaint()
{
    if (Window* window = m_impl->window) {
        window->ForgetCachedAttributes();
        window->ForceRefresh();
    }
}
