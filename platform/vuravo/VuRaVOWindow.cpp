/*
 * Shows a grid's shared data through wxGrid and turns mouse, key, edit and scroll input into
 * events for the owner. A virtual table answers wxGrid's questions from the data and one renderer
 * draws from the same data, so cell texts are not copied into wxGrid. After the data changes, the
 * matching notification brings wxGrid's counts, sizes, attributes and freeze into step. Mouse
 * input goes through one hit test. Events leave either at once, so that the owner's answer can be
 * read, or queued until wxGrid has finished its own handling.
 */
#include "platform/vuravo/VuRaVOWindow.h"

#include "platform/vuravo/VuRaVO.h"
#include "platform/vuravo/VuRaVODraw.h"

#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>
#include <unordered_map>

namespace platform::vuravo {
namespace {

// The Windows virtual key code of a key, as the grid's owners know them.
long ToVirtualKey(int key)
{
    // A letter counts as one key in either case, so 'a' (97) becomes 'A' (65). Function and numpad
    // keys are mapped by their distance from the first of their range: F3 gives 112 + 2 = 114 and
    // numpad 5 gives 96 + 5 = 101.
    if (key >= 'a' && key <= 'z')
        return key - 'a' + 'A';
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return key;
    if (key >= WXK_F1 && key <= WXK_F24)
        return 112 + (key - WXK_F1);
    if (key >= WXK_NUMPAD0 && key <= WXK_NUMPAD9)
        return 96 + (key - WXK_NUMPAD0);
    switch (key) {
    case WXK_BACK: return 8;
    case WXK_TAB: case WXK_NUMPAD_TAB: return 9;
    case WXK_RETURN: case WXK_NUMPAD_ENTER: return 13;
    case WXK_SHIFT: return 16;
    case WXK_CONTROL: return 17;
    case WXK_ALT: return 18;
    case WXK_PAUSE: return 19;
    case WXK_CAPITAL: return 20;
    case WXK_ESCAPE: return 27;
    case WXK_SPACE: case WXK_NUMPAD_SPACE: return 32;
    case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: return 33;
    case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: return 34;
    case WXK_END: case WXK_NUMPAD_END: return 35;
    case WXK_HOME: case WXK_NUMPAD_HOME: return 36;
    case WXK_LEFT: case WXK_NUMPAD_LEFT: return 37;
    case WXK_UP: case WXK_NUMPAD_UP: return 38;
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: return 39;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: return 40;
    case WXK_INSERT: case WXK_NUMPAD_INSERT: return 45;
    case WXK_DELETE: case WXK_NUMPAD_DELETE: return 46;
    case WXK_WINDOWS_LEFT: return 91;
    case WXK_WINDOWS_RIGHT: return 92;
    case WXK_WINDOWS_MENU: return 93;
    case WXK_MULTIPLY: case WXK_NUMPAD_MULTIPLY: case '*': return 106;
    case WXK_ADD: case WXK_NUMPAD_ADD: return 107;
    case WXK_SUBTRACT: case WXK_NUMPAD_SUBTRACT: return 109;
    case WXK_DECIMAL: case WXK_NUMPAD_DECIMAL: return 110;
    case WXK_DIVIDE: case WXK_NUMPAD_DIVIDE: return 111;
    case WXK_NUMLOCK: return 144;
    case WXK_SCROLL: return 145;
    case ';': return 186;
    case '=': case '+': return 187;
    case ',': return 188;
    case '-': return 189;
    case '.': return 190;
    case '/': return 191;
    case '`': return 192;
    case '[': return 219;
    case '\\': return 220;
    case ']': return 221;
    case '\'': return 222;
    default: return key;
    }
}

long KeyFlags(const wxKeyEvent& event)
{
    long flags = 0;
    if (event.ShiftDown())
        flags |= CVuRaVOEvent::kKeyShift;
    if (event.ControlDown())
        flags |= CVuRaVOEvent::kKeyControl;
    if (event.AltDown())
        flags |= CVuRaVOEvent::kKeyAlt;
    return flags;
}

// A text editor that leaves a cell's button uncovered.
class ButtonTextEditor : public wxGridCellTextEditor {
public:
    explicit ButtonTextEditor(const CellControl& control) : m_control(control) {}
    // The editor gets the cell without the button. In a cell at x 100, 120 wide, a button of 10 at
    // the right starts at 210 and the editor covers 100 to 209. A button at the left also moves
    // the editor's start. When the button fills the cell, the editor keeps the whole rectangle.
    void SetSize(const wxRect& rect) override
    {
        const wxRect button = GridWindow::ButtonRect(m_control, rect);
        wxRect rest = rect;
        if (button.width < rect.width) {
            rest.width -= button.width;
            if (button.x <= rect.x)
                rest.x += button.width;
        }
        wxGridCellTextEditor::SetSize(rest);
    }
    wxGridCellEditor* Clone() const override { return new ButtonTextEditor(m_control); }

private:
    CellControl m_control;
};

}  // namespace

// ---------------------------------------------------------------------------
// One renderer draws every cell: what a cell shows comes from the data at
// the time it is drawn, so nothing per cell has to be kept in wxGrid.

class CellRenderer : public wxGridCellRenderer {
public:
    // Paints in layers: background, the lines of a fixed cell, the content, and the cell's own
    // border last so that nothing covers it. The content goes by the cell's control first and by
    // the tree column second, so a cell with a button, tick box or combo box shows no tree box.
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override
    {
        auto* window = dynamic_cast<GridWindow*>(&grid);
        if (!window || !window->Data().ValidCell(row, col)) {
            wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
            return;
        }
        GridData& data = window->Data();
        const bool fixed = data.IsFixed(row, col);
        const bool highlighted = fixed && window->IsFixedHighlighted(row, col);

        wxColour back = attr.GetBackgroundColour();
        if (highlighted)
            back = ToWxColour(data.fixedSelBack);
        else if (isSelected && !fixed)
            back = grid.GetSelectionBackground();
        const wxBrush& brush = dc.GetBrush();
        if (!brush.IsOk() || brush.GetStyle() != wxBRUSHSTYLE_SOLID || brush.GetColour() != back)
            dc.SetBrush(wxBrush(back));
        if (!dc.GetPen().IsOk() || dc.GetPen().GetStyle() != wxPENSTYLE_TRANSPARENT)
            dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(rect);
        if (row == 0 && col == 0 && !data.drawTopLeft)
            return;
        if (fixed) {
            dc.SetPen(wxPen(ToWxColour(highlighted ? data.fixedSelLine : data.fixedLine)));
            // DrawLine leaves out its end point, so each end is set one pixel further. Both lines
            // lie inside the rectangle, on its last column and last row.
            dc.DrawLine(rect.GetRight(), rect.GetTop(), rect.GetRight(), rect.GetBottom() + 1);
            dc.DrawLine(rect.GetLeft(), rect.GetBottom(), rect.GetRight() + 1, rect.GetBottom());
        }

        // Font and colour changes of the DC are costly on GTK (each makes a
        // new cairo font): made only when the cell differs from the last.
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        const wxFont& font = attr.GetFont();
        if (dc.GetFont().GetRefData() != font.GetRefData())
            dc.SetFont(font);
        // The height is measured after SetFont, because GetCharHeight speaks for the font now in
        // the DC. m_heightFont holds a reference, so the font data compared by address here cannot
        // be replaced by another at the same address.
        if (font.GetRefData() != m_heightFont.GetRefData()) {
            m_heightFont = font;
            m_lineHeight = dc.GetCharHeight();
        }
        const wxColour& colour = attr.GetTextColour();
        if (dc.GetTextForeground() != colour)
            dc.SetTextForeground(colour);
        const int lineHeight = m_lineHeight;
        const int align = data.Align(row, col);
        const bool wrap = data.Wraps(row, col);
        const wxString text = data.Text(row, col);
        const CellExtra* extra = data.FindExtra(row, col);
        const CellControl* control = extra && extra->control ? extra->control.get() : nullptr;

        if (control && control->kind == CellControl::Kind::CheckBox) {
            DrawTickBox(dc, &grid, *control, extra->checked, rect);
        } else if (control && control->kind == CellControl::Kind::Button) {
            DrawButtonCell(*window, dc, rect, row, col, *control, text, align, wrap, lineHeight);
        } else if (control && control->kind == CellControl::Kind::ComboBox) {
            const wxRect arrow(rect.GetRight() - 14, rect.y, 15, rect.height);
            DrawCellText(dc, text, wxRect(rect.x, rect.y, rect.width - arrow.width, rect.height), align, wrap,
                         lineHeight);
            wxRendererNative::Get().DrawComboBoxDropButton(&grid, dc, arrow, 0);
        } else if (data.IsTreeCell(row, col)) {
            const int level = data.rows[row].level;
            if (data.HasTreeChildren(row)) {
                const wxRect box = GridWindow::TreeBoxRect(level, rect);
                dc.SetPen(wxPen(wxColour(128, 128, 128)));
                dc.SetBrush(*wxWHITE_BRUSH);
                dc.DrawRectangle(box);
                dc.SetPen(*wxBLACK_PEN);
                const int midY = box.y + box.height / 2;
                const int midX = box.x + box.width / 2;
                dc.DrawLine(box.x + 2, midY, box.GetRight() - 1, midY);
                // The horizontal stroke alone is the minus of an open node; a closed node gets the
                // vertical stroke too and shows a plus.
                if (!data.rows[row].expanded)
                    dc.DrawLine(midX, box.y + 2, midX, box.GetBottom() - 1);
            }
            const int indent = GridWindow::TreeIndent(level);
            DrawCellText(dc, text, wxRect(rect.x + indent, rect.y, rect.width - indent, rect.height), align, wrap,
                         lineHeight);
        } else {
            DrawCellText(dc, text, rect, align, wrap, lineHeight);
        }
        if (extra && extra->border)
            DrawCellBorder(dc, *extra->border, rect);
    }

    // The room the whole text needs: the widest line by the height of all lines, plus 6 pixels
    // each way. Two lines of 15 pixels give a height of 36, and an empty text still counts as one
    // line. A wrapped text is broken at the present column width less 4.
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override
    {
        auto* window = dynamic_cast<GridWindow*>(&grid);
        if (!window || !window->Data().ValidCell(row, col))
            return wxSize(0, 0);
        GridData& data = window->Data();
        dc.SetFont(attr.GetFont());
        wxArrayString lines = data.Wraps(row, col)
                                  ? WrapText(dc, data.Text(row, col), grid.GetColSize(col) - 4)
                                  : wxSplit(data.Text(row, col), '\n', '\0');
        int width = 0;
        for (const wxString& line : lines)
            width = std::max(width, dc.GetTextExtent(line).x);
        const int height = dc.GetCharHeight() * std::max<int>(1, lines.size());
        return wxSize(width + 6, height + 6);
    }

    wxGridCellRenderer* Clone() const override { return new CellRenderer; }

private:
    wxFont m_heightFont;  // the font m_lineHeight was measured for
    int m_lineHeight = 0;

    // Draws the text in the part the button leaves free, then the button. A button as wide as the
    // cell leaves a width of 0, and the text is dropped. With images, a missing one is replaced by
    // the native drop arrow.
    static void DrawButtonCell(GridWindow& window, wxDC& dc, const wxRect& rect, int row, int col,
                               const CellControl& control, const wxString& text, int align, bool wrap,
                               int lineHeight)
    {
        const wxRect button = GridWindow::ButtonRect(control, rect);
        wxRect textRect = rect;
        textRect.width -= button.width;
        if (button.x <= rect.x)
            textRect.x += button.width;
        if (textRect.width > 0)
            DrawCellText(dc, text, textRect, align, wrap, lineHeight);

        const bool pressed = window.IsButtonPressed(row, col);
        const bool hot = window.IsButtonHot(row, col);
        const bool focused = window.GetGridCursorRow() == row && window.GetGridCursorCol() == col;
        if (control.HasImages()) {
            // One state wins: pressed over hot, hot over focused, focused over normal. The index
            // may name no loaded image, so it is checked against the list before use.
            int index = control.imageNormal;
            if (pressed)
                index = control.imagePressed;
            else if (hot)
                index = control.imageHot;
            else if (focused)
                index = control.imageFocused;
            const auto& images = window.Data().images;
            if (index >= 0 && index < static_cast<int>(images.size()) && images[index].IsOk()) {
                const wxBitmap& image = images[index];
                wxDCClipper clip(dc, button);
                dc.DrawBitmap(image, button.x + (button.width - image.GetWidth()) / 2,
                              button.y + (button.height - image.GetHeight()) / 2, true);
            } else {
                wxRendererNative::Get().DrawComboBoxDropButton(&window, dc, button,
                                                               pressed ? int(wxCONTROL_PRESSED) : 0);
            }
            return;
        }
        int flags = 0;
        if (pressed)
            flags |= wxCONTROL_PRESSED;
        if (hot)
            flags |= wxCONTROL_CURRENT;
        wxRect face = button;
        face.Deflate(1);
        wxRendererNative::Get().DrawPushButton(&window, dc, face, flags);
        // This leaves the DC with another text colour; Draw compares the colour before each cell's
        // text, so the next cell sets its own again.
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
        DrawCellText(dc, control.buttonText, face, control.buttonTextAlign, false);
    }
};

// ---------------------------------------------------------------------------
// The virtual table: wxGrid asks it for texts and attributes, which come from
// the data. Attributes are shared between all cells that look alike, so a
// grid of any size holds only as many as it has looks.

class GridTable : public wxGridTableBase {
public:
    GridTable(GridWindow& window, std::shared_ptr<GridData> data)
        : m_window(window), m_data(std::move(data)), m_renderer(new CellRenderer)
    {
    }

    ~GridTable() override
    {
        ReleaseAttributes();
        ReleaseEditors();
        m_renderer->DecRef();
    }

    int GetNumberRows() override { return m_data->RowCount(); }
    int GetNumberCols() override { return m_data->cols; }

    bool IsEmptyCell(int row, int col) override
    {
        return !m_data->ValidCell(row, col) || m_data->CellText(row, col).empty();
    }

    wxString GetValue(int row, int col) override
    {
        return m_data->ValidCell(row, col) ? m_data->Text(row, col) : wxString();
    }

    void SetValue(int row, int col, const wxString& value) override
    {
        if (m_data->ValidCell(row, col))
            m_data->SetText(row, col, value);
    }

    bool CanHaveAttributes() override { return true; }

    // The caller gets one reference and has to drop it. A merged cell's attribute is new and
    // carries just that one; a shared attribute is counted up, as the table keeps its own
    // reference in m_attrs. For cells outside the data the answer is null.
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind) override
    {
        if (!m_data->ValidCell(row, col))
            return nullptr;
        const Key key = KeyOf(row, col);
        const Merge* merge = m_data->merges.empty() ? nullptr : m_data->FindMerge(row, col);
        if (merge) {
            // Spans differ from cell to cell: such attributes are not shared.
            wxGridCellAttr* attr = MakeAttr(key);
            // The main cell states the span, the others the way back to it. For a merge of 2 rows
            // by 3 columns at (2, 1), the main cell gets (2, 3) and cell (3, 2) gets (-1, -1).
            if (row == merge->row && col == merge->col)
                attr->SetSize(merge->rows, merge->cols);
            else
                attr->SetSize(merge->row - row, merge->col - col);
            return attr;
        }
        auto it = m_attrs.find(key);
        if (it == m_attrs.end()) {
            if (m_attrs.size() > 4096)
                ReleaseAttributes();  // a grid with that many looks: start again
            it = m_attrs.emplace(key, MakeAttr(key)).first;
        }
        it->second->IncRef();
        return it->second;
    }

    // Attributes are made afresh from now on (after colours, fonts or flags
    // changed for the grid as a whole).
    void ReleaseAttributes()
    {
        // wxGrid keeps the attribute it looked up last with a reference of its own; without this
        // line the old look could be served again for that cell. The fonts go too, as they are
        // built from the grid font and column markups.
        m_window.ClearAttrCache();
        for (auto& [key, attr] : m_attrs)
            attr->DecRef();
        m_attrs.clear();
        m_fonts.clear();
    }

    // No editor may be made or kept once the window is going away: every
    // editor's control is destroyed here, while the window is whole.
    void ReleaseEditors()
    {
        // Attributes hold references to editors, so they go first. With the flag off, attributes
        // made later get no editor and become read-only. Destroy takes the control down even when
        // a reference to the editor is held elsewhere, which DecRef alone would not.
        ReleaseAttributes();
        m_editorsAllowed = false;
        for (auto& [key, editor] : m_editors) {
            if (editor->IsCreated())
                editor->Destroy();
            editor->DecRef();
        }
        m_editors.clear();
    }

private:
    enum EditorKind { kNoEditor, kText, kWrapText, kButtonText, kChoice };

    // What the shared attributes differ by. The control is compared by address and set only for
    // editors built from it, so editable cells with different buttons get separate attributes,
    // while read-only cells share one whatever control they show.
    struct Key {
        ColorRef back;
        ColorRef text;
        int font;
        int align;
        int editor;
        const CellControl* control;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const
        {
            size_t h = k.back;
            h = h * 1000003u ^ k.text;
            h = h * 1000003u ^ static_cast<size_t>(k.font + 1);
            h = h * 1000003u ^ static_cast<size_t>(k.align);
            h = h * 1000003u ^ static_cast<size_t>(k.editor);
            h = h * 1000003u ^ reinterpret_cast<size_t>(k.control);
            return h;
        }
    };

    Key KeyOf(int row, int col) const
    {
        const GridData& d = *m_data;
        Key key{d.BackColour(row, col), d.TextColour(row, col), d.columns[col].font, d.Align(row, col),
                kNoEditor, nullptr};
        if (!d.TextReadOnly(row, col)) {
            const CellExtra* extra = d.FindExtra(row, col);
            const CellControl* control = extra && extra->control ? extra->control.get() : nullptr;
            if (control && control->kind == CellControl::Kind::Button) {
                key.editor = kButtonText;
                key.control = control;
            } else if (control && control->kind == CellControl::Kind::ComboBox) {
                key.editor = kChoice;
                key.control = control;
            } else {
                key.editor = d.Wraps(row, col) ? kWrapText : kText;
            }
        }
        return key;
    }

    // Builds the attribute for one look; the caller owns its single reference. SetRenderer and
    // SetEditor each take over a reference, so the counts are raised first, or dropping an
    // attribute would use up the references the table itself holds.
    wxGridCellAttr* MakeAttr(const Key& key)
    {
        auto* attr = new wxGridCellAttr;
        attr->SetBackgroundColour(ToWxColour(key.back));
        attr->SetTextColour(ToWxColour(key.text));
        if (key.font >= 0)
            attr->SetFont(FontOfColumn(key.font));
        attr->SetAlignment(HorizontalAlign(key.align), VerticalAlign(key.align));
        attr->SetOverflow(false);
        m_renderer->IncRef();
        attr->SetRenderer(m_renderer);
        wxGridCellEditor* editor = key.editor == kNoEditor ? nullptr : Editor(key);
        if (editor) {
            editor->IncRef();
            attr->SetEditor(editor);
        } else {
            attr->SetReadOnly();
        }
        return attr;
    }

    wxGridCellEditor* Editor(const Key& key)
    {
        if (!m_editorsAllowed)
            return nullptr;
        const auto id = std::make_pair(key.editor, key.control);
        auto it = m_editors.find(id);
        if (it != m_editors.end())
            return it->second;
        wxGridCellEditor* editor = nullptr;
        switch (key.editor) {
        case kWrapText:
            editor = new wxGridCellAutoWrapStringEditor;
            break;
        case kButtonText:
            editor = new ButtonTextEditor(*key.control);
            break;
        case kChoice:
            editor = new wxGridCellChoiceEditor(key.control->items, key.control->editable);
            break;
        default:
            editor = new wxGridCellTextEditor;
            break;
        }
        m_editors.emplace(id, editor);
        return editor;
    }

    // The grid font with the column's face and size laid over it; an empty face or a size of 0
    // keeps the grid's value. The result is cached, so cells with the same font index share font
    // data and the renderer's comparison by address succeeds.
    const wxFont& FontOfColumn(int index)
    {
        auto it = m_fonts.find(index);
        if (it == m_fonts.end()) {
            wxFont font = m_data->GridFont();
            if (index < static_cast<int>(m_data->fonts.size())) {
                const platform::ColumnFont& markup = m_data->fonts[index];
                if (!markup.faceName.empty())
                    font.SetFaceName(markup.faceName);
                if (markup.pointSize > 0)
                    font.SetPointSize(markup.pointSize);
            }
            it = m_fonts.emplace(index, font).first;
        }
        return it->second;
    }

    struct PairHash {
        size_t operator()(const std::pair<int, const CellControl*>& p) const
        {
            return std::hash<const void*>()(p.second) ^ static_cast<size_t>(p.first);
        }
    };

    GridWindow& m_window;
    std::shared_ptr<GridData> m_data;
    CellRenderer* m_renderer;
    std::unordered_map<Key, wxGridCellAttr*, KeyHash> m_attrs;
    std::unordered_map<std::pair<int, const CellControl*>, wxGridCellEditor*, PairHash> m_editors;
    std::unordered_map<int, wxFont> m_fonts;
    bool m_editorsAllowed = true;
};

// ---------------------------------------------------------------------------

GridWindow::GridWindow(CVuRaVO& owner, std::shared_ptr<GridData> data)
    : m_owner(&owner), m_data(std::move(data))
{
}

// The editors' controls sit in windows that are still whole here. When Build never got as far as
// making the table, nothing happens.
GridWindow::~GridWindow()
{
    ReleaseEditors();
}

// Creates the control and brings it to the state of the data: table, look, column widths and row
// heights in one batch, then the event handlers. The handlers are bound last, so sizes set up here
// are not reported as the user's. False means wxGrid could not be created.
bool GridWindow::Build(wxWindow* parent, int id, const wxRect& rect, long style)
{
    // Some owners number their grids above the window ids wxWidgets takes
    // (37425, ...): such a window gets an id of its own, and its events still
    // carry the number the owner binds them by.
    m_controlId = id;
    const int windowId = id >= 0 && id < 32767 ? id : wxID_ANY;
    // Owners that lay their children out later create the grid on a
    // placeholder of a pixel; GTK cannot fit scroll bars into that.
    const wxSize size(std::max(rect.width, 64), std::max(rect.height, 64));
    // wxWANTS_CHARS lets keys such as Tab and Enter reach the grid instead of being used for
    // dialog navigation.
    if (!wxGrid::Create(parent, windowId, rect.GetPosition(), size, style | wxWANTS_CHARS))
        return false;
    m_table = new GridTable(*this, m_data);
    // Row 0 and the fixed columns are cells of the table themselves: wxGrid's
    // own labels would only repeat them.
    SetRowLabelSize(0);
    SetColLabelSize(0);
    SetDefaultCellOverflow(false);
    SetColMinimalAcceptableWidth(0);
    SetRowMinimalAcceptableHeight(0);
    // The second argument passes ownership to wxGrid, so m_table is only a lent pointer from here
    // on.
    SetTable(m_table, true, wxGridSelectCells);
    EnableDragGridSize(true);
    DisableDragRowSize();
    DisableDragColMove();

    BeginBatch();
    ApplyLookNow();
    for (int col = 0; col < m_data->cols; ++col)
        SetColSize(col, m_data->ColWidth(col));
    ApplyRowHeightsInBulk();
    EndBatch();

    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &GridWindow::OnCellDoubleClick, this);
    Bind(wxEVT_GRID_SELECT_CELL, &GridWindow::OnSelectCell, this);
    Bind(wxEVT_GRID_RANGE_SELECTED, &GridWindow::OnRangeSelected, this);
    Bind(wxEVT_GRID_EDITOR_SHOWN, &GridWindow::OnEditorShown, this);
    Bind(wxEVT_GRID_EDITOR_HIDDEN, &GridWindow::OnEditorHidden, this);
    Bind(wxEVT_GRID_CELL_CHANGED, &GridWindow::OnCellChanged, this);
    Bind(wxEVT_GRID_COL_SIZE, &GridWindow::OnColSize, this);
    // The editor's control exists only from this event on, so the handler for picks is bound here.
    // The cell reported is the cursor's, since wxGrid edits the cell the cursor is on.
    Bind(wxEVT_GRID_EDITOR_CREATED, [this](wxGridEditorCreatedEvent& event) {
        event.Skip();
        auto* box = dynamic_cast<wxComboBox*>(event.GetControl());
        if (!box)
            return;
        box->Bind(wxEVT_COMBOBOX, [this, box](wxCommandEvent& e) {
            e.Skip();
            CVuRaVOEvent ev = MakeEvent(EVT_VURAVO_CELL_COMBO_SEL_CHANGE);
            ev.nRow = GetGridCursorRow();
            ev.nCol = GetGridCursorCol();
            ev.nSelIndex = box->GetSelection();
            ev.strText = box->GetStringSelection();
            Post(ev);
        });
    });
    Bind(wxEVT_KEY_DOWN, &GridWindow::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &GridWindow::OnKeyUp, this);
    Bind(wxEVT_CHAR, &GridWindow::OnChar, this);
    Bind(wxEVT_SCROLLWIN_TOP, &GridWindow::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &GridWindow::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &GridWindow::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &GridWindow::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &GridWindow::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &GridWindow::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &GridWindow::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &GridWindow::OnScroll, this);
    Bind(wxEVT_SIZE, &GridWindow::OnSize, this);
    BindGridWindows();
    // Queued, so that the owner can lay the window out first: a freeze succeeds only when the
    // frozen part fits the window.
    ScheduleFreeze();
    return true;
}

// Cuts the tie to the owner while the window may live on. Handlers test m_owner before they send,
// and events already queued by Post test it again when their turn comes, so they are dropped.
void GridWindow::Detach()
{
    ReleaseEditors();
    m_owner = nullptr;
}

void GridWindow::ReleaseEditors()
{
    if (!m_table)
        return;
    // The open edit ends first, while wxGrid still finds the editor that
    // shows it; what was typed is dropped with the grid.
    if (m_cellEditCtrlEnabled) {
        // This only hides the control, where DisableCellEditControl would also store the typed
        // text. The flag is cleared by hand so that wxGrid no longer takes the edit as open.
        HideCellEditControl();
        m_cellEditCtrlEnabled = false;
    }
    m_table->ReleaseEditors();
    // wxGrid's own editors lose their controls only with their last
    // reference, which a caller of GetCellEditor may still hold.
    for (wxGridCellEditor* editor : {GetDefaultEditorForType(wxGRID_VALUE_STRING), GetDefaultEditor()}) {
        if (editor) {
            editor->Destroy();
            editor->DecRef();
        }
    }
}

// --- keeping in step --------------------------------------------------------

void GridWindow::BeforeCountsChange(int rows, int cols)
{
    // Takes the counts to come. An open edit is stored while its row and column still fit the
    // data. The freeze shrinks ahead of the change because a row and a column must stay free
    // beyond it: with 3 frozen rows and 2 rows to come, 1 stays frozen.
    FinishEditing();
    // With no rows or no columns wxGrid can change no freeze at all, so an
    // empty grid is never left frozen.
    int frozenRows = 0, frozenCols = 0;
    if (rows > 0 && cols > 0) {
        frozenRows = std::min(GetNumberFrozenRows(), rows - 1);
        frozenCols = std::min(GetNumberFrozenCols(), cols - 1);
    }
    if (frozenRows != GetNumberFrozenRows() || frozenCols != GetNumberFrozenCols())
        FreezeNow(frozenRows, frozenCols);
}

// The data must hold the new rows already, as their heights are read from it. The heights are
// written anew only when an inserted row is hidden or has a height of its own; while drawing is
// off that waits for EndDrawOff. More rows may also allow a freeze that failed before.
void GridWindow::RowsInserted(int pos, int count)
{
    if (count <= 0)
        return;
    wxGridTableMessage message(m_table, wxGRIDTABLE_NOTIFY_ROWS_INSERTED, pos, count);
    ProcessTableMessage(message);
    if (m_drawOff)
        m_heightsPending = true;
    else if (std::any_of(m_data->rows.begin() + pos, m_data->rows.begin() + pos + count,
                         [&](const Row& row) { return row.height >= 0 || row.hidden; }))
        ApplyRowHeightsInBulk();
    if (GetNumberFrozenRows() != m_data->fixedRows)
        ScheduleFreeze();
}

// The rows noted for the hot and the pressed button may be stale after a removal and are dropped.
// Too many frozen rows are corrected at once; too few can wait for the event queue.
void GridWindow::RowsDeleted(int pos, int count)
{
    if (count <= 0)
        return;
    m_hotRow = m_pressedRow = -1;
    Remove(wxGRIDTABLE_NOTIFY_ROWS_DELETED, pos, count);
    if (GetNumberFrozenRows() > m_data->fixedRows)
        ApplyFreezeNow();
    else if (GetNumberFrozenRows() != m_data->fixedRows)
        ScheduleFreeze();
}

void GridWindow::Remove(wxGridTableRequest what, int pos, int count)
{
    // wxGrid moves a selected block that runs from before the removed rows
    // or columns into them one too far, past the last one when the last went:
    // the selection is taken down while the counts are still whole and put
    // up again over the cells that stay.
    const bool rows = what == wxGRIDTABLE_NOTIFY_ROWS_DELETED;
    // The new number of a block's edge; a removed edge moves to the nearest cell left inside the
    // block. With rows 3 and 4 removed, block 1 to 4 becomes 1 to 2, block 4 to 8 becomes 3 to 6,
    // and block 3 to 4 becomes 3 to 2, which is empty and dropped.
    const auto kept = [&](int index, bool first) {
        if (index < pos)
            return index;
        if (index >= pos + count)
            return index - count;
        return first ? pos : pos - 1;
    };
    std::vector<wxGridBlockCoords> blocks;
    const wxGridBlocks selected = GetSelectedBlocks();
    const bool hadSelection = selected.begin() != selected.end();
    for (const wxGridBlockCoords& block : selected) {
        wxGridBlockCoords b = block.Canonicalize();
        if (rows) {
            b.SetTopRow(kept(b.GetTopRow(), true));
            b.SetBottomRow(kept(b.GetBottomRow(), false));
        } else {
            b.SetLeftCol(kept(b.GetLeftCol(), true));
            b.SetRightCol(kept(b.GetRightCol(), false));
        }
        if (b.GetTopRow() <= b.GetBottomRow() && b.GetLeftCol() <= b.GetRightCol())
            blocks.push_back(b);
    }
    if (hadSelection)
        ClearSelection();
    wxGridTableMessage message(m_table, what, pos, count);
    ProcessTableMessage(message);
    // The last argument adds to the selection; without it each block would replace the one before.
    for (const wxGridBlockCoords& b : blocks)
        SelectBlock(b.GetTopRow(), b.GetLeftCol(), b.GetBottomRow(), b.GetRightCol(), true);
}

// Columns come or go at the right end only. New ones take their widths from the data, and when the
// count has shrunk the loop over new columns runs over nothing.
void GridWindow::ColumnsReset(int oldCount)
{
    const int now = m_data->cols;
    m_hotRow = m_pressedRow = -1;
    if (now > oldCount) {
        wxGridTableMessage message(m_table, wxGRIDTABLE_NOTIFY_COLS_APPENDED, now - oldCount);
        ProcessTableMessage(message);
    } else if (now < oldCount) {
        Remove(wxGRIDTABLE_NOTIFY_COLS_DELETED, now, oldCount - now);
    }
    for (int col = std::min(oldCount, now); col < now; ++col)
        SetColSize(col, m_data->ColWidth(col));
    m_table->ReleaseAttributes();
    ApplyFreezeNow();
    Repaint();
}

void GridWindow::ColumnsDeleted(int pos, int count)
{
    m_hotRow = m_pressedRow = -1;
    Remove(wxGRIDTABLE_NOTIFY_COLS_DELETED, pos, count);
    m_table->ReleaseAttributes();
    ApplyFreezeNow();
    Repaint();
}

void GridWindow::RowHeightChanged(int row)
{
    if (m_drawOff) {
        m_heightsPending = true;
        return;
    }
    if (m_data->rows[row].hidden)
        HideRow(row);
    else
        SetRowSize(row, m_data->StoredHeight(row));
}

// Setting a single height costs wxGrid a pass over the rows below, so short lists go row by row
// and long ones in bulk: 10 rows are set singly inside a batch, 500 in one pass.
void GridWindow::RowsShownChanged(const std::vector<int>& rows)
{
    if (rows.size() > 64 || m_drawOff) {
        if (m_drawOff)
            m_heightsPending = true;
        else
            ApplyRowHeightsInBulk();
        return;
    }
    BeginBatch();
    for (int row : rows)
        RowHeightChanged(row);
    EndBatch();
}

void GridWindow::AllRowHeightsChanged()
{
    if (m_drawOff)
        m_heightsPending = true;
    else
        ApplyRowHeightsInBulk();
}

void GridWindow::ApplyRowHeightsInBulk()
{
    // wxGrid sets sizes one row at a time, each a pass over the rows below
    // it; a whole table of fitted rows would take quadratic time. The row
    // heights and bottoms are therefore written in one pass, as wxGrid keeps
    // them (no reordered rows are used in this grid).
    m_heightsPending = false;
    const GridData& d = *m_data;
    const int n = std::min(d.RowCount(), GetNumberRows());
    const bool custom = std::any_of(d.rows.begin(), d.rows.begin() + n, [&](const Row& row) {
        return row.hidden || (row.height >= 0 && row.height != d.defaultRowHeight);
    });
    // To wxGrid empty arrays mean that each row has the default height, so they are filled only
    // when some row differs.
    m_rowHeights.Empty();
    m_rowBottoms.Empty();
    if (custom) {
        m_rowHeights.Alloc(GetNumberRows());
        m_rowBottoms.Alloc(GetNumberRows());
        int bottom = 0;
        for (int row = 0; row < GetNumberRows(); ++row) {
            const int h = row < n ? d.LayoutHeight(row) : d.defaultRowHeight;
            m_rowHeights.Add(h);
            // The bottoms are running sums: heights 20, 20 and 35 give bottoms 20, 40 and 75.
            bottom += h;
            m_rowBottoms.Add(bottom);
        }
    }
    if (!GetBatchCount()) {
        CalcDimensions();
        Refresh();
    }
}

void GridWindow::ColumnWidthChanged(int col)
{
    SetColSize(col, m_data->ColWidth(col));
}

void GridWindow::StylesChanged()
{
    m_table->ReleaseAttributes();
    Repaint();
}

void GridWindow::LookChanged()
{
    BeginBatch();
    ApplyLookNow();
    EndBatch();
    Repaint();
}

void GridWindow::ApplyLookNow()
{
    const GridData& d = *m_data;
    m_table->ReleaseAttributes();
    const wxColour back = ToWxColour(d.gridBack);
    SetDefaultCellBackgroundColour(back);
    GetGridWindow()->SetBackgroundColour(back);
    SetBackgroundColour(back);
    SetDefaultCellTextColour(*wxBLACK);
    SetDefaultCellFont(d.GridFont());
    SetGridLineColour(ToWxColour(d.gridLine));
    SetSelectionBackground(ToWxColour(d.selBack));
    SetSelectionForeground(*wxBLACK);
    SetCellHighlightColour(*wxBLACK);
    SetCellHighlightPenWidth(std::max(1, d.selBoxWidth));
    SetCellHighlightROPenWidth(std::max(1, d.selBoxWidth));
    if (d.freezeCols > 0 && d.drawFreezeLine) {
        SetGridFrozenBorderColour(ToWxColour(d.fixedSelLine));
        SetGridFrozenBorderPenWidth(2);
    } else {
        SetGridFrozenBorderColour(ToWxColour(d.fixedLine));
        SetGridFrozenBorderPenWidth(1);
    }
    // With true as second argument, SetDefaultRowSize gives the existing rows the default height
    // too. Hidden rows and heights of their own are lost by that, so they are written back from
    // the data.
    if (GetDefaultRowSize() != d.defaultRowHeight) {
        SetDefaultRowSize(d.defaultRowHeight, true);
        ApplyRowHeightsInBulk();
    }
    SetDefaultColSize(d.defaultColWidth);
    SetScrollLineY(std::max(1, d.defaultRowHeight));
}

void GridWindow::FreezeChanged()
{
    ApplyFreezeNow();
}

// Several causes in a row lead to one attempt, as the flag stays up until the queued call runs. It
// is cleared before the attempt, so a resize during it can queue another.
void GridWindow::ScheduleFreeze()
{
    if (m_freezeScheduled)
        return;
    m_freezeScheduled = true;
    CallAfter([this] {
        m_freezeScheduled = false;
        ApplyFreezeNow();
    });
}

void GridWindow::ApplyFreezeNow()
{
    const GridData& d = *m_data;
    // The fixed rows and columns never scroll away; wxGrid can freeze them
    // only while rows and columns lie beyond them and they fit the window,
    // so a freeze that cannot be made yet is tried again later.
    int rows = std::min(d.fixedRows, std::max(0, GetNumberRows() - 1));
    // The larger of the two counts holds, but one column must stay free: 1 fixed and 3 freeze
    // columns in a grid of 3 columns give min(3, 2) = 2.
    int cols = std::min(std::max(d.fixedCols, d.freezeCols), std::max(0, GetNumberCols() - 1));
    if (GetNumberRows() == 0 || GetNumberCols() == 0)
        rows = cols = 0;
    if (GetNumberFrozenRows() == rows && GetNumberFrozenCols() == cols)
        return;
    // When rows and columns cannot both be frozen, the rows alone are tried, then no freeze at
    // all. OnSize asks again after a resize.
    if (!FreezeNow(rows, cols) && !FreezeNow(rows, 0))
        FreezeNow(0, 0);
}

bool GridWindow::FreezeNow(int rows, int cols)
{
    // wxGrid makes its grid windows afresh: an editor open in one of them
    // would be left with a window that is gone.
    FinishEditing();
    if (!FreezeTo(rows, cols))
        return false;
    // The new grid windows have neither the mouse handlers nor the colours yet, so both are given
    // to them here.
    BindGridWindows();
    ApplyLookNow();
    return true;
}

// The attribute wxGrid cached may carry the cell's old colour or editor, so it is dropped first.
// While drawing is off or a batch is open nothing is painted here, as the end of either repaints.
void GridWindow::CellChanged(int row, int col)
{
    ClearAttrCache();
    if (!m_drawOff && GetBatchCount() == 0)
        RefreshBlock(row, col, row, col);
}

void GridWindow::RowChanged(int row)
{
    ClearAttrCache();
    if (!m_drawOff && GetBatchCount() == 0 && GetNumberCols() > 0)
        RefreshBlock(row, 0, row, GetNumberCols() - 1);
}

void GridWindow::Repaint()
{
    ClearAttrCache();
    if (!m_drawOff && GetBatchCount() == 0)
        ForceRefresh();
}

// Calls do not nest: a second one changes nothing, and a single EndDrawOff turns drawing on again.
void GridWindow::BeginDrawOff()
{
    if (m_drawOff)
        return;
    m_drawOff = true;
    BeginBatch();
}

// Heights held back are written while the batch is still open, so the layout is worked out once
// when it closes. The loop closes every open batch, not just the one from BeginDrawOff. The freeze
// comes after that, since whether it fits depends on the final sizes.
void GridWindow::EndDrawOff()
{
    if (!m_drawOff)
        return;
    m_drawOff = false;
    if (m_heightsPending)
        ApplyRowHeightsInBulk();
    while (GetBatchCount() > 0)
        EndBatch();
    ApplyFreezeNow();
    ForceRefresh();
}

// Ends an edit and keeps its text. DisableCellEditControl raises the hidden event, where
// OnEditorHidden notes the cell and its old text, and then stores the new text; SettleEndedEdit
// can compare the two right after.
void GridWindow::FinishEditing()
{
    if (IsCellEditControlEnabled()) {
        DisableCellEditControl();
        SettleEndedEdit();
    }
}

void GridWindow::FinishEditingAt(int row, int col)
{
    if (IsCellEditControlEnabled() && GetGridCursorRow() == row && GetGridCursorCol() == col) {
        DisableCellEditControl();
        SettleEndedEdit();
    }
}

// True only when the editor is showing. The cursor may be refused, as OnSelectCell does for fixed
// cells, the cell may be read-only, or the owner may disallow the edit in OnEditorShown. An editor
// already open in this cell is left alone with its typed text.
bool GridWindow::OpenEditor(int row, int col)
{
    if (IsCellEditControlShown() && GetGridCursorRow() == row && GetGridCursorCol() == col)
        return true;
    // An edit of another cell ends first, keeping what was typed there.
    FinishEditing();
    ClearSelection();
    SetGridCursor(row, col);
    if (GetGridCursorRow() != row || GetGridCursorCol() != col)
        return false;
    MakeCellVisible(row, col);
    if (!CanEnableCellControl())
        return false;
    EnableCellEditControl();
    return IsCellEditControlShown();
}

void GridWindow::SettleEndedEdit()
{
    // Told now, while the edited cell still holds the stored text: the change
    // that ended the edit may move or overwrite it before the owner hears.
    if (!m_endedEdit)
        return;
    const EndedEdit& ended = *m_endedEdit;
    m_endedEdit->changed =
        m_data->ValidCell(ended.row, ended.col) && m_data->Text(ended.row, ended.col) != ended.before;
    // Only this pointer is dropped; the call queued in OnEditorHidden holds the same object and
    // reads the result from it.
    m_endedEdit.reset();
}

// --- selection and scrolling --------------------------------------------------

void GridWindow::SelectWholeRow(int row)
{
    // The cursor goes to the first column that is not fixed, because OnSelectCell refuses fixed
    // cells; for a fixed row it stays where it was. The selection is rebuilt after the cursor has
    // moved.
    const GridData& d = *m_data;
    if (row >= d.fixedRows && d.fixedCols < GetNumberCols())
        SetGridCursor(row, d.fixedCols);
    ClearSelection();
    SelectRow(row);
    Refresh();
}

void GridWindow::ClearAllSelection()
{
    ClearSelection();
    Refresh();
}

bool GridWindow::ScrollRowToTop(int row)
{
    if (m_heightsPending)
        ApplyRowHeightsInBulk();
    const int frozen = GetNumberFrozenRows() > 0 ? GetRowTop(GetNumberFrozenRows()) : 0;
    if (row < GetNumberFrozenRows())
        return true;
    const int unit = std::max(1, GetScrollLineY());
    const int y = std::max(0, GetRowTop(row) - frozen);
    int viewX = 0, viewY = 0;
    GetViewStart(&viewX, &viewY);
    // Rounded up to whole steps so that TopRow finds this row again. With steps of 20, a row 20
    // high at 75 and 20 pixels frozen, y is 55 and the view goes to step 3; TopRow then looks at
    // 60 + 20 = 80, inside the row. Step 2 would give 60, in the row before.
    Scroll(viewX, (y + unit - 1) / unit);
    return true;
}

// The reverse of ScrollRowToTop: the scroll position in pixels plus the frozen height, looked up
// as a row. A position past the end is clipped to the last row, and a frozen row is never the
// answer.
int GridWindow::TopRow()
{
    if (m_heightsPending)
        ApplyRowHeightsInBulk();
    int viewX = 0, viewY = 0;
    GetViewStart(&viewX, &viewY);
    const int frozenRows = GetNumberFrozenRows();
    const int frozen = frozenRows > 0 ? GetRowTop(frozenRows) : 0;
    const int y = viewY * GetScrollLineY() + frozen;
    const int row = YToRow(y, true);
    return std::max(row, frozenRows);
}

wxRect GridWindow::CellClientRect(int row, int col)
{
    if (m_heightsPending)
        ApplyRowHeightsInBulk();
    const wxRect logical = CellToRect(row, col);
    wxGridWindow* typed = CellToGridWindow(row, col);
    if (!typed)
        return wxRect();
    // wxGrid answers in the coordinates of the whole cell area (all its
    // grid windows together), which are this window's client coordinates
    // as the label windows are hidden. Its rectangles leave out the grid
    // line at the right and bottom; the cell owns it.
    const wxPoint device = CalcGridWindowScrolledPosition(logical.GetTopLeft(), typed);
    return wxRect(device, wxSize(logical.width + 1, logical.height + 1));
}

// The corners of each block are put in order, so callers can loop from top to bottom. With nothing
// selected the cursor cell stands in as a block of one; if it is fixed or off the grid, the list
// is empty.
std::vector<wxGridBlockCoords> GridWindow::SelectionBlocks() const
{
    std::vector<wxGridBlockCoords> blocks;
    for (const wxGridBlockCoords& block : GetSelectedBlocks())
        blocks.push_back(block.Canonicalize());
    if (blocks.empty()) {
        const int row = GetGridCursorRow(), col = GetGridCursorCol();
        if (row >= 0 && col >= 0 && row < GetNumberRows() && col < GetNumberCols() && !m_data->IsFixed(row, col))
            blocks.emplace_back(row, col, row, col);
    }
    return blocks;
}

// Tells whether a heading cell lights up for the cursor or a selected block. With 1 fixed row, 1
// fixed column and the cursor at (5, 3), cells (5, 0) and (0, 3) do. The corner (0, 0) heads
// neither a row nor a column and stays plain.
bool GridWindow::IsFixedHighlighted(int row, int col) const
{
    const GridData& d = *m_data;
    const bool rowHeader = col < d.fixedCols && row >= d.fixedRows;
    const bool colHeader = row < d.fixedRows && col >= d.fixedCols;
    if (!rowHeader && !colHeader)
        return false;
    if (rowHeader ? GetGridCursorRow() == row : GetGridCursorCol() == col)
        return !d.IsFixed(GetGridCursorRow(), GetGridCursorCol());
    for (const wxGridBlockCoords& block : GetSelectedBlocks()) {
        const wxGridBlockCoords b = block.Canonicalize();
        if (rowHeader ? (row >= b.GetTopRow() && row <= b.GetBottomRow())
                      : (col >= b.GetLeftCol() && col <= b.GetRightCol()))
            return true;
    }
    return false;
}

namespace {

// Lines of wrapped texts by font, width and text, for every grid of the
// program (UI thread only): a table filled again, or opened again in a
// window of its own, measures none of the texts it showed before.
std::unordered_map<std::string, int>& WrappedLineCounts()
{
    static std::unordered_map<std::string, int> counts;
    return counts;
}

}  // namespace

// Builds a fitter for this row alone. Over many rows one RowFitter does less work, as its font and
// column keys carry over.
int GridWindow::FittedRowHeight(int row)
{
    return RowFitter(*this).Height(row);
}

GridWindow::RowFitter::RowFitter(GridWindow& window) : m_window(window), m_dc(&window) {}

// The height the row needs, never below the default. Only wrapped cells and texts with line breaks
// are measured, since a single line adds nothing here. Such a cell needs its lines times the
// character height plus 6: 3 lines of 15 pixels make 51. The highest cell wins.
int GridWindow::RowFitter::Height(int row)
{
    GridData& d = *m_window.m_data;
    int height = d.defaultRowHeight;
    for (int col = 0; col < d.cols; ++col) {
        const std::string_view utf8 = d.CellText(row, col);
        if (utf8.empty())
            continue;
        const bool wrap = d.Wraps(row, col);
        if (!wrap && utf8.find('\n') == std::string::npos)
            continue;
        // Fonts are made afresh from the column's markup, and comparing two
        // costs more than measuring: their key tells when one changes.
        if (m_columnKeys.size() != static_cast<std::size_t>(d.cols))
            m_columnKeys.assign(static_cast<std::size_t>(d.cols), std::string());
        std::string& fontKey = m_columnKeys[static_cast<std::size_t>(col)];
        if (fontKey.empty())
            fontKey = d.CellFontKey(col);
        // A height of 0 means nothing was measured yet. The key, the height and the DC's font
        // change together, because the wrapping below measures with whatever font the DC holds.
        if (m_charHeight == 0 || fontKey != m_fontKey) {
            m_dc.SetFont(d.CellFont(row, col));
            m_fontKey = fontKey;
            m_charHeight = m_dc.GetCharHeight();
        }
        // The width left for the text. A column of 120 gives 116; a button of 10 leaves 106 of
        // that, while a tree cell of level 1 loses 16 + 14 = 30 and keeps 86.
        int width = d.ColWidth(col) - 4;
        const CellExtra* extra = d.FindExtra(row, col);
        if (extra && extra->control && extra->control->kind == CellControl::Kind::Button)
            width -= ButtonRect(*extra->control, wxRect(0, 0, width, 10)).width;
        if (d.IsTreeCell(row, col))
            width -= TreeIndent(d.rows[row].level);
        size_t lines = 0;
        if (wrap) {
            // The width is part of the key, so a resized column is measured anew. The text comes
            // last because it may hold the separator itself.
            std::string key = m_fontKey;
            key.append(1, '\n').append(std::to_string(width)).append(1, '\n').append(utf8);
            auto& memo = WrappedLineCounts();
            if (const auto known = memo.find(key); known != memo.end()) {
                lines = static_cast<size_t>(known->second);
            } else {
                lines = WrapText(m_dc, FromUtf8(utf8), width).size();
                // Bounded: a long session's texts would otherwise pile up.
                if (memo.size() >= 100000)
                    memo.clear();
                memo.emplace(std::move(key), static_cast<int>(lines));
            }
        } else {
            lines = wxSplit(FromUtf8(utf8), '\n', '\0').size();
        }
        height = std::max(height, static_cast<int>(lines) * m_charHeight + 6);
    }
    return height;
}

// Puts the button at the right, or at the left when the two low bits of align are 0. Align 2 and a
// width of 10 in a cell at x 0, 120 wide, give x 110. A width of 0 or beyond the cell fills it.
// Drawing, clicks and the editor's size all use this rectangle.
wxRect GridWindow::ButtonRect(const CellControl& control, const wxRect& cell)
{
    int width = control.buttonWidth;
    if (width <= 0 || width > cell.width)
        width = cell.width;
    const bool left = (control.align & 3) == 0 && width < cell.width;
    return wxRect(left ? cell.x : cell.GetRight() + 1 - width, cell.y, width, cell.height);
}

int GridWindow::TreeIndent(int level)
{
    return 16 + 14 * std::max(0, level);
}

// The box fits inside the indent: at level 2 it starts at 4 + 28 = 32 and is 9 wide, while the
// text starts at 44. In a cell 20 high it lies 5 pixels down.
wxRect GridWindow::TreeBoxRect(int level, const wxRect& cell)
{
    return wxRect(cell.x + 4 + 14 * std::max(0, level), cell.y + (cell.height - 9) / 2, 9, 9);
}

void GridWindow::DrawCellHighlight(wxDC& dc, const wxGridCellAttr* attr)
{
    // The cursor never shows on a fixed cell.
    if (m_data->IsFixed(GetGridCursorRow(), GetGridCursorCol()))
        return;
    wxGrid::DrawCellHighlight(dc, attr);
}

// --- events ---------------------------------------------------------------------

CVuRaVOEvent GridWindow::MakeEvent(wxEventType type) const
{
    // The number is the one the owner gave, which can differ from the window's id, so the owner's
    // bindings match.
    CVuRaVOEvent event(type, m_controlId);
    event.SetEventObject(const_cast<GridWindow*>(this));
    return event;
}

// Delivers at once, so the caller can read the handler's answer from the same object. False means
// that there is no owner or that the window went during the handler; the caller must then return
// without touching a member.
bool GridWindow::Send(CVuRaVOEvent& event)
{
    if (!m_owner)
        return false;
    // The owner's handler may close its window, and this grid with it.
    wxWeakRef<GridWindow> alive(this);
    GetEventHandler()->ProcessEvent(event);
    return alive && m_owner;
}

// The event is copied into the queued call. A handler's answer stays in that copy and is not read,
// so events the owner may refuse go through Send.
void GridWindow::Post(const CVuRaVOEvent& event)
{
    if (!m_owner)
        return;
    // Delivered after the grid's own handling of the mouse or key; dropped
    // with the window if it goes first.
    CallAfter([this, copy = event]() mutable {
        if (m_owner)
            GetEventHandler()->ProcessEvent(copy);
    });
}

int GridWindow::MouseFlags(const wxMouseEvent& event) const
{
    int flags = 0;
    if (event.LeftIsDown())
        flags |= CVuRaVOEvent::kLeftButton;
    if (event.RightIsDown())
        flags |= CVuRaVOEvent::kRightButton;
    if (event.MiddleIsDown())
        flags |= CVuRaVOEvent::kMiddleButton;
    if (event.ShiftDown())
        flags |= CVuRaVOEvent::kShift;
    if (event.ControlDown())
        flags |= CVuRaVOEvent::kControl;
    return flags;
}

void GridWindow::BindGridWindows()
{
    // Frozen rows and columns live in windows of their own that wxGrid makes
    // and drops as the freeze changes; each gets the mouse handlers once.
    std::erase_if(m_boundWindows, [](const wxWeakRef<wxWindow>& w) { return !w; });
    for (wxWindow* window : {GetGridWindow(), GetFrozenRowGridWindow(), GetFrozenColGridWindow(),
                             GetFrozenCornerGridWindow()}) {
        if (!window)
            continue;
        if (std::any_of(m_boundWindows.begin(), m_boundWindows.end(),
                        [&](const wxWeakRef<wxWindow>& w) { return w.get() == window; }))
            continue;
        // Handlers bound here run before wxGrid's own, which see an event only after Skip. Binding
        // the same window twice would run each handler twice for one click.
        window->Bind(wxEVT_LEFT_DOWN, &GridWindow::OnMouseDown, this);
        window->Bind(wxEVT_LEFT_UP, &GridWindow::OnMouseUp, this);
        window->Bind(wxEVT_RIGHT_DOWN, &GridWindow::OnRightDown, this);
        window->Bind(wxEVT_RIGHT_UP, &GridWindow::OnRightUp, this);
        window->Bind(wxEVT_LEFT_DCLICK, &GridWindow::OnDoubleClickRaw, this);
        window->Bind(wxEVT_MOTION, &GridWindow::OnMotion, this);
        window->Bind(wxEVT_LEAVE_WINDOW, &GridWindow::OnLeave, this);
        m_boundWindows.emplace_back(window);
    }
}

// Turns a position in one grid window into a cell. The client position is filled in even when no
// cell is hit; callers take a negative row as a miss.
GridWindow::Hit GridWindow::HitTest(wxWindow* gridWindow, const wxPoint& pos)
{
    Hit hit;
    hit.client = gridWindow->GetPosition() + pos;
    wxGridWindow* typed = nullptr;
    if (gridWindow == GetGridWindow())
        typed = m_gridWin;
    else if (gridWindow == GetFrozenRowGridWindow())
        typed = m_frozenRowGridWin;
    else if (gridWindow == GetFrozenColGridWindow())
        typed = m_frozenColGridWin;
    else if (gridWindow == GetFrozenCornerGridWindow())
        typed = m_frozenCornerGridWin;
    if (!typed)
        return hit;
    const wxPoint logical = CalcGridWindowUnscrolledPosition(pos + GetGridWindowOffset(typed), typed);
    const wxGridCellCoords coords = XYToCell(logical, typed);
    int row = coords.GetRow(), col = coords.GetCol();
    if (row < 0 || col < 0 || !m_data->ValidCell(row, col))
        return hit;
    int spanRows = 1, spanCols = 1;
    // Inside a merge GetCellSize answers the way back to the main cell: (3, 2) in a merge at (2,
    // 1) gets (-1, -1). A click anywhere in the merge thus counts for its main cell.
    if (GetCellSize(row, col, &spanRows, &spanCols) == CellSpan_Inside) {
        row += spanRows;
        col += spanCols;
    }
    hit.row = row;
    hit.col = col;
    hit.cell = CellToRect(row, col);
    hit.inCell = logical - hit.cell.GetTopLeft();
    return hit;
}

// Decides what a press means, in this order: column border, tick box, cell button, tree box, fixed
// cell, and last wxGrid's own selecting. A case that uses the press does not Skip, so wxGrid does
// not move the cursor or start a selection as well.
void GridWindow::OnMouseDown(wxMouseEvent& event)
{
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!m_owner || !source) {
        event.Skip();
        return;
    }
    const Hit hit = HitTest(source, event.GetPosition());
    m_lastClient = hit.client;
    if (hit.row < 0) {
        event.Skip();
        return;
    }
    GridData& d = *m_data;
    const CellExtra* extra = d.FindExtra(hit.row, hit.col);
    const CellControl* control = extra && extra->control ? extra->control.get() : nullptr;

    // Column borders are dragged to resize: that stays wxGrid's.
    const wxPoint logical = hit.cell.GetTopLeft() + hit.inCell;
    if (XToEdgeOfCol(logical.x) != wxNOT_FOUND) {
        event.Skip();
        return;
    }
    if (control && control->kind == CellControl::Kind::CheckBox) {
        if (d.TickAllowed(hit.row, hit.col))
            ToggleTick(hit.row, hit.col);
        if (!d.IsFixed(hit.row, hit.col)) {
            ClearSelection();
            SetGridCursor(hit.row, hit.col);
        }
        SetFocus();
        return;
    }
    if (PressCellButton(hit))
        return;
    if (ToggleTreeBox(hit))
        return;
    if (d.IsFixed(hit.row, hit.col)) {
        // A fixed cell selects the row or column it heads.
        SetFocus();
        // A row heading selects its row and a column heading its column; the corner, fixed both
        // ways, selects nothing and only takes the focus.
        if (hit.col < d.fixedCols && hit.row >= d.fixedRows) {
            if (d.fixedCols < GetNumberCols())
                SetGridCursor(hit.row, d.fixedCols);
            ClearSelection();
            SelectRow(hit.row);
        } else if (hit.row < d.fixedRows && hit.col >= d.fixedCols) {
            ClearSelection();
            SelectCol(hit.col);
        }
        Refresh();
        return;
    }
    event.Skip();
}

void GridWindow::OnMouseUp(wxMouseEvent& event)
{
    event.Skip();
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!m_owner || !source)
        return;
    // A release lets the pressed button go even when the pointer has left its cell. The fields are
    // reset before the repaint is asked for, or the button would be drawn pressed again.
    if (m_pressedRow >= 0) {
        const int row = m_pressedRow, col = m_pressedCol;
        m_pressedRow = m_pressedCol = -1;
        if (m_data->ValidCell(row, col))
            RefreshBlock(row, col, row, col);
    }
    const Hit hit = HitTest(source, event.GetPosition());
    m_lastClient = hit.client;
    CVuRaVOEvent ev = MakeEvent(EVT_VURAVO_LCLICK_UP);
    ev.nFlags = MouseFlags(event);
    ev.x = hit.client.x;
    ev.y = hit.client.y;
    ev.nRow = hit.row;
    ev.nCol = hit.col;
    Post(ev);
}

void GridWindow::OnRightDown(wxMouseEvent& event)
{
    event.Skip();
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!m_owner || !source)
        return;
    const Hit hit = HitTest(source, event.GetPosition());
    m_lastClient = hit.client;
    // A right click on a cell outside the selection makes it the selection,
    // so a context menu acts on what was clicked.
    if (hit.row >= 0 && !m_data->IsFixed(hit.row, hit.col) && !IsInSelection(hit.row, hit.col) &&
        (GetGridCursorRow() != hit.row || GetGridCursorCol() != hit.col)) {
        FinishEditing();
        ClearSelection();
        SetGridCursor(hit.row, hit.col);
    }
}

void GridWindow::OnRightUp(wxMouseEvent& event)
{
    event.Skip();
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!m_owner || !source)
        return;
    const Hit hit = HitTest(source, event.GetPosition());
    CVuRaVOEvent ev = MakeEvent(EVT_VURAVO_RCLICK_UP);
    ev.nFlags = MouseFlags(event);
    ev.x = hit.client.x;
    ev.y = hit.client.y;
    ev.nRow = hit.row;
    ev.nCol = hit.col;
    Post(ev);
}

void GridWindow::OnDoubleClickRaw(wxMouseEvent& event)
{
    event.Skip();  // wxGrid reports the double click to the owner
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!m_owner || !source)
        return;
    const Hit hit = HitTest(source, event.GetPosition());
    m_lastClient = hit.client;
    if (hit.row < 0)
        return;
    // wxGTK turns the second press of a quick double click into this event
    // alone: on a tick box, a tree box or a cell's button it is a second
    // click all the same. Two quick presses on one drop-down button (the
    // picker closed in between, by a pick or a key) must open it again.
    GridData& d = *m_data;
    if (XToEdgeOfCol((hit.cell.GetTopLeft() + hit.inCell).x) == wxNOT_FOUND && PressCellButton(hit)) {
        // The press is the button's, as the first one was.
        event.Skip(false);
    } else if (d.IsCheckBox(hit.row, hit.col)) {
        // The event stays skipped here, so the double click is reported as well as the tick.
        if (d.TickAllowed(hit.row, hit.col))
            ToggleTick(hit.row, hit.col);
    } else {
        ToggleTreeBox(hit);
    }
}

// Answers whether the press was on the cell's button. The button is worked out for a cell at (0,
// 0), to match hit.inCell. An open edit is stored before the cursor moves here; for a fixed cell
// the edit and the cursor are left alone.
bool GridWindow::PressCellButton(const Hit& hit)
{
    const CellExtra* extra = m_data->FindExtra(hit.row, hit.col);
    const CellControl* control = extra && extra->control ? extra->control.get() : nullptr;
    if (!control || control->kind != CellControl::Kind::Button ||
        !ButtonRect(*control, wxRect(wxPoint(0, 0), hit.cell.GetSize())).Contains(hit.inCell))
        return false;
    m_pressedRow = hit.row;
    m_pressedCol = hit.col;
    if (!m_data->IsFixed(hit.row, hit.col)) {
        FinishEditing();
        ClearSelection();
        SetGridCursor(hit.row, hit.col);
    }
    RefreshBlock(hit.row, hit.col, hit.row, hit.col);
    SetFocus();
    CVuRaVOEvent ev = MakeEvent(EVT_VURAVO_CELL_BTN_LCLICK_DOWN);
    ev.nRow = hit.row;
    ev.nCol = hit.col;
    ev.nIndex = 0;
    ev.nState = 1;
    Post(ev);
    return true;
}

// Opens or closes a node when the press is on its box, widened by 3 pixels on each side to a
// target of 15. False leaves the press to the caller's next case.
bool GridWindow::ToggleTreeBox(const Hit& hit)
{
    GridData& d = *m_data;
    if (!d.IsTreeCell(hit.row, hit.col) || !d.HasTreeChildren(hit.row))
        return false;
    wxRect box = TreeBoxRect(d.rows[hit.row].level, wxRect(wxPoint(0, 0), hit.cell.GetSize()));
    box.Inflate(3);
    if (!box.Contains(hit.inCell))
        return false;
    const std::vector<int> changed = d.SetExpanded(hit.row, !d.rows[hit.row].expanded);
    RowsShownChanged(changed);
    RefreshBlock(hit.row, hit.col, hit.row, hit.col);
    return true;
}

void GridWindow::OnCellDoubleClick(wxGridEvent& event)
{
    // Handled here: a double click reports to the owner and does not open an
    // editor itself. The owners use it to sort, mark or pick, and open a
    // cell that takes a text with CVuRaVO::CellStartEdit where they mean to.
    if (!m_owner) {
        event.Skip();
        return;
    }
    CVuRaVOEvent ev = MakeEvent(EVT_VURAVO_DBLCLICK);
    ev.nFlags = CVuRaVOEvent::kLeftButton | (event.ShiftDown() ? CVuRaVOEvent::kShift : 0) |
                (event.ControlDown() ? CVuRaVOEvent::kControl : 0);
    // The position comes from the raw mouse handlers, which noted it earlier for the same click.
    ev.x = m_lastClient.x;
    ev.y = m_lastClient.y;
    ev.nRow = event.GetRow();
    ev.nCol = event.GetCol();
    int spanRows = 1, spanCols = 1;
    if (m_data->ValidCell(ev.nRow, ev.nCol) &&
        GetCellSize(ev.nRow, ev.nCol, &spanRows, &spanCols) == CellSpan_Inside) {
        ev.nRow += spanRows;
        ev.nCol += spanCols;
    }
    Post(ev);
}

void GridWindow::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!m_owner || !source)
        return;
    const Hit hit = HitTest(source, event.GetPosition());
    if (hit.row >= 0) {
        const CellExtra* extra = m_data->FindExtra(hit.row, hit.col);
        if (extra && extra->control && extra->control->kind == CellControl::Kind::Button &&
            ButtonRect(*extra->control, wxRect(wxPoint(0, 0), hit.cell.GetSize())).Contains(hit.inCell)) {
            SetHot(hit.row, hit.col);
            return;
        }
    }
    SetHot(-1, -1);
}

void GridWindow::OnLeave(wxMouseEvent& event)
{
    event.Skip();
    SetHot(-1, -1);
}

// Runs for each mouse move, so an unchanged cell returns at once. Otherwise only the old and the
// new cell are repainted, and the checks pass over -1, which stands for no cell.
void GridWindow::SetHot(int row, int col)
{
    if (row == m_hotRow && col == m_hotCol)
        return;
    const int oldRow = m_hotRow, oldCol = m_hotCol;
    m_hotRow = row;
    m_hotCol = col;
    if (m_data->ValidCell(oldRow, oldCol))
        RefreshBlock(oldRow, oldCol, oldRow, oldCol);
    if (m_data->ValidCell(row, col))
        RefreshBlock(row, col, row, col);
}

void GridWindow::OnSelectCell(wxGridEvent& event)
{
    // Fixed cells never hold the cursor.
    if (event.Selecting() && m_data->IsFixed(event.GetRow(), event.GetCol())) {
        event.Veto();
        return;
    }
    event.Skip();
    Refresh();  // the fixed cells show where the cursor is
}

void GridWindow::OnRangeSelected(wxGridRangeSelectEvent& event)
{
    event.Skip();
    Refresh();
}

// Asks the owner before an editor opens; a refusal vetoes it. The cell and its text are noted only
// after consent, so a refused edit leaves nothing for OnEditorHidden to report as ended.
void GridWindow::OnEditorShown(wxGridEvent& event)
{
    if (!m_owner) {
        event.Skip();
        return;
    }
    CVuRaVOEvent ev = MakeEvent(EVT_VURAVO_CELL_START_EDIT);
    ev.nRow = event.GetRow();
    ev.nCol = event.GetCol();
    ev.nType = 0;
    if (!Send(ev))
        return;
    if (!ev.bAllow) {
        event.Veto();
        return;
    }
    m_editRow = event.GetRow();
    m_editCol = event.GetCol();
    m_editBefore = m_data->ValidCell(m_editRow, m_editCol) ? m_data->Text(m_editRow, m_editCol) : wxString();
    event.Skip();
}

void GridWindow::OnEditorHidden(wxGridEvent& event)
{
    event.Skip();
    if (!m_owner || m_editRow < 0)
        return;
    SettleEndedEdit();  // an earlier end, its text long stored
    auto ended = std::make_shared<EndedEdit>();
    ended->row = m_editRow;
    ended->col = m_editCol;
    ended->before = m_editBefore;
    m_editRow = m_editCol = -1;
    m_endedEdit = ended;
    // The typed text is stored once the editor is gone: the owner hears of
    // the edit after that.
    CallAfter([this, ended] {
        // The same object here means that the edit is not settled yet; the typed text is stored by
        // now and can be compared. Otherwise the result is already written, and m_endedEdit may
        // belong to a later edit.
        if (m_endedEdit == ended)
            SettleEndedEdit();
        if (!m_owner)
            return;
        CVuRaVOEvent ev = MakeEvent(EVT_VURAVO_CELL_END_EDIT);
        ev.nRow = ended->row;
        ev.nCol = ended->col;
        ev.nType = ended->changed ? 1 : 0;
        GetEventHandler()->ProcessEvent(ev);
    });
}

void GridWindow::OnCellChanged(wxGridEvent& event)
{
    event.Skip();
    const int row = event.GetRow(), col = event.GetCol();
    // Refits the row only when rows size themselves and the cell wraps. The height goes into the
    // data first, because RowHeightChanged reads it from there.
    if (m_data->autoSizeRows && m_data->ValidCell(row, col) && m_data->Wraps(row, col)) {
        m_data->rows[row].height = FittedRowHeight(row);
        RowHeightChanged(row);
    }
}

// wxGrid has already resized the column when this arrives. With consent the data takes the new
// width; a refusal puts the stored width back on the column.
void GridWindow::OnColSize(wxGridSizeEvent& event)
{
    event.Skip();
    const int col = event.GetRowOrCol();
    if (col < 0 || col >= m_data->cols)
        return;
    CVuRaVOEvent ev = MakeEvent(EVT_VURAVO_COLUMN_RESIZE);
    ev.nCol = col;
    if (!Send(ev))
        return;
    if (ev.bAllow)
        m_data->columns[col].width = GetColSize(col);
    else
        SetColSize(col, m_data->ColWidth(col));
}

// Flips the tick and reports the new state. It does not ask whether ticking is allowed, so callers
// check TickAllowed first.
bool GridWindow::ToggleTick(int row, int col)
{
    CellExtra* extra = m_data->FindExtra(row, col);
    if (!extra)
        return false;
    extra->checked = !extra->checked;
    RefreshBlock(row, col, row, col);
    CVuRaVOEvent ev = MakeEvent(EVT_VURAVO_CELL_CHECKBOX_CHECKED);
    ev.nRow = row;
    ev.nCol = col;
    ev.iChecked = extra->checked ? 1 : 0;
    Post(ev);
    return true;
}

// Empties the editable cells of the selection, or the cursor cell when nothing is selected. The
// texts are cleared directly in the data, so no edit events arise, and one repaint at the end
// covers all of them.
void GridWindow::ClearSelectedTexts()
{
    GridData& d = *m_data;
    bool changed = false;
    for (const wxGridBlockCoords& block : SelectionBlocks()) {
        for (int row = std::max(0, block.GetTopRow()); row <= block.GetBottomRow() && row < d.RowCount(); ++row) {
            for (int col = std::max(0, block.GetLeftCol()); col <= block.GetRightCol() && col < d.cols; ++col) {
                if (!d.TextReadOnly(row, col) && !d.CellText(row, col).empty()) {
                    d.OwnTexts(row)[col].clear();
                    changed = true;
                }
            }
        }
    }
    if (changed)
        Repaint();
}

void GridWindow::OnKeyDown(wxKeyEvent& event)
{
    if (!m_owner || IsCellEditControlShown()) {
        event.Skip();
        return;
    }
    CVuRaVOEvent ev = MakeEvent(EVT_VURAVO_KEY_PRESS);
    ev.nChar = ToVirtualKey(event.GetKeyCode());
    ev.nFlags = KeyFlags(event);
    // A handler claims a key by setting nChar to 0; without Skip wxWidgets sends no character
    // event for it either.
    if (!Send(ev) || ev.nChar == 0)
        return;  // the owner took the key, or the grid is gone
    const int row = GetGridCursorRow(), col = GetGridCursorCol();
    // Space ticks as a click does. It is used up even when ticking is not allowed, so wxGrid does
    // not see it.
    if (event.GetKeyCode() == WXK_SPACE && !event.HasAnyModifiers() && m_data->ValidCell(row, col) &&
        m_data->IsCheckBox(row, col)) {
        if (m_data->TickAllowed(row, col))
            ToggleTick(row, col);
        return;
    }
    if ((event.GetKeyCode() == WXK_DELETE || event.GetKeyCode() == WXK_NUMPAD_DELETE) &&
        !event.HasAnyModifiers()) {
        // The grid empties the selected cells itself; the owner hears of it
        // through the key-up that follows.
        ClearSelectedTexts();
        return;
    }
    event.Skip();
}

void GridWindow::OnKeyUp(wxKeyEvent& event)
{
    event.Skip();
    if (!m_owner || IsCellEditControlShown())
        return;
    CVuRaVOEvent ev = MakeEvent(EVT_VURAVO_KEY_UP);
    ev.nChar = ToVirtualKey(event.GetKeyCode());
    ev.nFlags = KeyFlags(event);
    Send(ev);
}

void GridWindow::OnChar(wxKeyEvent& event)
{
    if (!m_owner || IsCellEditControlShown()) {
        event.Skip();
        return;
    }
    CVuRaVOEvent ev = MakeEvent(EVT_VURAVO_ON_CHAR);
    // This is a character, not a key as in OnKeyDown: typing a small a gives 97 here and 65 there.
    // Keys without a character send their wx key code.
    ev.nChar = static_cast<long>(event.GetUnicodeKey() != WXK_NONE ? event.GetUnicodeKey() : event.GetKeyCode());
    ev.nFlags = KeyFlags(event);
    if (!Send(ev) || ev.nChar == 0)
        return;
    event.Skip();
}

void GridWindow::OnScroll(wxScrollWinEvent& event)
{
    event.Skip();
    if (!m_owner || event.GetOrientation() != wxVERTICAL)
        return;
    long code = 8;  // end of scroll
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_LINEUP)
        code = 0;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        code = 1;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        code = 2;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        code = 3;
    else if (type == wxEVT_SCROLLWIN_THUMBRELEASE)
        code = 4;
    else if (type == wxEVT_SCROLLWIN_THUMBTRACK)
        code = 5;
    else if (type == wxEVT_SCROLLWIN_TOP)
        code = 6;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        code = 7;
    // Queued because the view has not moved yet, and TopRow would still give the old row. The code
    // is copied along, as the scroll event does not last that long.
    CallAfter([this, code] {
        if (!m_owner)
            return;
        CVuRaVOEvent ev = MakeEvent(EVT_VURAVO_VSCROLL);
        ev.nTopRow = TopRow();
        ev.nLeftCol = m_data->fixedCols;
        ev.nSBCode = code;
        GetEventHandler()->ProcessEvent(ev);
    });
}

void GridWindow::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // These are the same targets as in ApplyFreezeNow. A freeze that did not fit gets another try
    // when the window changes size; one already in place schedules nothing.
    const int wantRows = std::min(m_data->fixedRows, std::max(0, GetNumberRows() - 1));
    const int wantCols = std::min(std::max(m_data->fixedCols, m_data->freezeCols), std::max(0, GetNumberCols() - 1));
    if (GetNumberFrozenRows() != wantRows || GetNumberFrozenCols() != wantCols)
        ScheduleFreeze();
}

}  // namespace platform::vuravo
