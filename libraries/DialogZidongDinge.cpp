/*
 * Edits the templates for automatic bill and norm assignment, and lets the user tick template
 * categories in a second, smaller dialog. m_listLeibie owns the categories, while grid rows and
 * tree nodes hold plain pointers to them. m_iLevel tells what the grid shows: 0 the categories, 1
 * the rules of m_pShownCategory, -1 neither. Rule edits live in the grid until WriteBackRules
 * copies them to the category, on a change of tree node or a save; the database is written by
 * SaveAutoAssignTemplates alone. Picks from the pop-up trees reach the grid through OnTreePick.
 */
#include "libraries/DialogZidongDinge.h"

#include "settings/store/ProgramState.h"
#include "ui/XPToolBar.h"
#include "libraries/BillLibraryTree.h"
#include "libraries/records/NormLibrary.h"
#include "platform/Clipboard.h"
#include "platform/DialogPlacement.h"
#include "platform/Message.h"
#include "platform/TabText.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/GridLineColours.h"
#include "ui/ProGridButton.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include <algorithm>

namespace {

constexpr long kZidongTickColumn = 1;
// Text i of a rule stands in column 2 + i, both when the grid is filled and when it is read back.
constexpr long kZidongFirstText = 2;
// The order has to match that of the rule's Texts() and the numbers in kButtonColumns.
// OnGridCellButton and OnTreePick find columns by these texts, so a changed header must be changed
// there too.
constexpr const char* kRuleHeaders[] = {"关键字", "清单编码", "清单名称", "定额关键字",
                                             "条件",   "唯一数据对应", "查找范围"};
// The rule columns with a drop-down button: 清单编码, 定额关键字, 唯一数据对应, 查找范围.
constexpr long kButtonColumns[] = {3, 5, 7, 8};
constexpr std::string_view kZidongScopeSeparator = "￥";

// A tree node that stands for a category of the editor.
struct CategoryNode : wxTreeItemData {
    // The tree owns and deletes the node data, but the category belongs to m_listLeibie and may go
    // first; IsCategory checks the pointer before it is used.
    explicit CategoryNode(ZIDONG_QD_DE_FENLEI* category) : pCategory(category) {}
    ZIDONG_QD_DE_FENLEI* pCategory;
};

// A norm volume's name without its "【type】" prefix.
std::string VolumeName(const FENLEI& volume)
{
    // The bracket takes several bytes in UTF-8, hence the skip by its size: "【T】V" gives "V". A
    // name without the bracket is returned whole.
    const std::string close = "】";
    const size_t at = volume.strName.find(close);
    return at == std::string::npos ? volume.strName : volume.strName.substr(at + close.size());
}

// Joins the parts with the separator between them: A, B and C give "A￥B￥C", and one part gives no
// separator at all.
std::string Scope(std::initializer_list<const std::string*> parts)
{
    std::string scope;
    for (const std::string* part : parts) {
        if (!scope.empty())
            scope += kZidongScopeSeparator;
        scope += *part;
    }
    return scope;
}

}  // namespace

// ---- editor ------------------------------------------------------------------

CDialogZidongDinge::CDialogZidongDinge(wxWindow* parent, NormLibraryHolder* libraryHolder,
                                       std::filesystem::path databasePath)
    : wxDialog(parent, IDD, platform::ToWx("自动套清单定额设置对话框"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX),
      m_strDatabasePath(std::move(databasePath)),
      m_pLibraryHolder(libraryHolder)
{
    SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "MS Shell Dlg"));
    m_tree = new wxTreeCtrl(this, IDC_TREE, wxDefaultPosition, wxSize(ConvertDialogToPixels(wxSize(122, 0)).x, -1),
                            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
    m_toolBar = frame::CreateTickListToolBar(this, IDR_TOOLBAR,
                                             {frame::kTickAll, frame::kTickInvert, frame::kTickClear,
                                              frame::kTickDelete, frame::kTickAdd, frame::kTickSave});
    m_Grid.Create(wxRect(0, 0, 600, 400), this, IDC_GRID);
    platform::SetUpVuRaVO(m_Grid);
    platform::LayOutVuRaVO(m_Grid, {{platform::ToWx("序号"), 30}, {platform::ToWx("选"), 21}, {platform::ToWx("分类"), 300}}, 1);
    // The editor calls PrepareRow for the rows it makes itself, so they get the same tick box and
    // buttons as rows made here.
    m_editor = std::make_unique<frame::TickListEditor>(m_Grid, kZidongTickColumn, kZidongFirstText,
                                                       [this](long row) { PrepareRow(row); });

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(m_toolBar, 0, wxEXPAND);
    if (wxGrid* window = m_Grid.GetWindow())
        right->Add(window, 1, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_tree, 0, wxEXPAND);
    sizer->Add(right, 1, wxEXPAND | wxLEFT, 2);
    SetSizer(sizer);
    SetSize(ConvertDialogToPixels(wxSize(667, 319)));
    platform::CentreOnOwner(*this);
    Maximize();

    LoadTemplates();
    m_root = m_tree->AddRoot(platform::ToWx("清单定额自动套用设置"));
    for (const auto& category : m_listLeibie)
        m_tree->AppendItem(m_root, platform::ToWx(category->strLeibie), -1, -1,
                           new CategoryNode(category.get()));
    m_tree->Expand(m_root);
    // The tree holds its root selected from the start, so the categories
    // show at once.
    m_tree->SelectItem(m_root);
    // The selection handler is bound further down, so selecting the root above does not reach it;
    // the level and the grid are set by hand.
    m_iLevel = 0;
    ShowCategoryGrid();

    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, &CDialogZidongDinge::OnTreeSelChanged, this);
    m_editor->BindTickCommands(*this);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnDeleteTicked(); }, frame::kTickDelete);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnAddRow(); }, frame::kTickAdd);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) {
        if (SaveAutoAssignTemplates())
            platform::Inform(platform::ToWx("保存完毕"), this);
    }, frame::kTickSave);
    Bind(EVT_VURAVO_CELL_END_EDIT, &CDialogZidongDinge::OnGridCellEndEdit, this, IDC_GRID);
    Bind(EVT_VURAVO_CELL_CHECKBOX_CHECKED, [this](CVuRaVOEvent& event) {
        if (event.nCol == kZidongTickColumn)
            m_editor->PaintTick(event.nRow);
    }, IDC_GRID);
    Bind(EVT_VURAVO_CELL_BTN_LCLICK_DOWN, &CDialogZidongDinge::OnGridCellButton, this, IDC_GRID);
    Bind(EVT_VURAVO_KEY_PRESS, &CDialogZidongDinge::OnGridKeyPress, this, IDC_GRID);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { CloseEditor(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CloseEditor(); }, wxID_CANCEL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CloseEditor(); }, wxID_OK);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // While the pop-up is shown, Esc is passed on and does not close the editor.
        if (event.GetKeyCode() == WXK_ESCAPE && !(m_pPicker && m_pPicker->IsShown())) {
            CloseEditor();
            return;
        }
        event.Skip();
    });
}

CDialogZidongDinge::~CDialogZidongDinge()
{
    // The grid's rows and the tree's nodes point at the categories.
    m_Grid.RowSetCount(1);
    m_tree->DeleteAllItems();
}

void CDialogZidongDinge::LoadTemplates()
{
    try {
        m_Database = OpenAutoAssignDatabase(m_strDatabasePath);
        m_listLeibie = ReadAutoAssignTemplates(*m_Database);
    } catch (const std::exception& e) {
        // The editor still opens, with no categories. The null m_Database later makes
        // SaveAutoAssignTemplates refuse and CloseEditor leave out its question.
        m_Database.reset();
        m_listLeibie.clear();
        platform::ShowFailure(this, platform::ToWx("自动套定额模板文件无法打开，修改不能保存："), e);
    }
}

// Compares addresses without reading through the pointer, so it can be asked about a category that
// has been deleted since.
bool CDialogZidongDinge::IsCategory(const ZIDONG_QD_DE_FENLEI* category) const
{
    return category && std::any_of(m_listLeibie.begin(), m_listLeibie.end(),
                                   [category](const auto& c) { return c.get() == category; });
}

// The buttons depend on m_iLevel, so the level must be set before rows are made. The tick box is
// cleared as well, which leaves a new row unticked.
void CDialogZidongDinge::PrepareRow(long row)
{
    m_Grid.CellSetControl(row, kZidongTickColumn, platform::kVuRaVOTickBox);
    m_Grid.CellSetReadOnly(row, kZidongTickColumn, 0);
    m_Grid.CellSetValue(row, kZidongTickColumn, wxString());
    if (m_iLevel == 1)
        for (long col : kButtonColumns)
            m_Grid.CellSetControl(row, col, platform::kVuRaVODropDownButton);
}

long CDialogZidongDinge::AppendNewRow()
{
    const long row = platform::AppendVuRaVORow(m_Grid);
    m_Grid.RowSetBackColor(row, frame::kPlainLineColour);
    PrepareRow(row);
    // At the category level a row needs a category behind it, or TakeCategoryName would ignore the
    // name and RebuildCategoryNodes would drop the row. The tree is not touched here; the caller
    // rebuilds it.
    if (m_iLevel == 0) {
        auto category = std::make_unique<ZIDONG_QD_DE_FENLEI>();
        m_Grid.CellSetItemPtr(row, 0, category.get());
        m_listLeibie.push_back(std::move(category));
    }
    return row;
}

void CDialogZidongDinge::ShowCategoryGrid()
{
    m_pShownCategory = nullptr;
    // A pending cut refers to cells of the content that is about to be replaced.
    m_editor->m_bCutPending = false;
    m_Grid.GridSetAllowDraw(0);
    platform::LayOutVuRaVO(m_Grid, {{platform::ToWx("序号"), 30}, {platform::ToWx("选"), 21}, {platform::ToWx("分类"), 300}}, 1);
    for (const auto& category : m_listLeibie) {
        const long row = platform::AppendVuRaVORow(m_Grid);
        m_Grid.CellSetItemPtr(row, 0, category.get());
        m_Grid.CellSetText(row, 2, category->strLeibie);
        PrepareRow(row);
    }
    m_Grid.GridSetAllowDraw(1);
    m_Grid.GridRefresh();
}

// Fills the grid with the rules of one category; null gives the headers alone. The caller sets
// m_iLevel to 1 first, since PrepareRow reads it.
void CDialogZidongDinge::ShowRuleGrid(ZIDONG_QD_DE_FENLEI* category)
{
    m_pShownCategory = category;
    m_editor->m_bCutPending = false;
    m_Grid.GridSetAllowDraw(0);
    std::vector<platform::VuRaVOColumn> columns{{platform::ToWx("序号"), 30}, {platform::ToWx("选"), 21}};
    for (const char* header : kRuleHeaders)
        columns.push_back({platform::ToWx(header), 120});
    platform::LayOutVuRaVO(m_Grid, columns, 1);
    if (category) {
        for (const auto& rule : category->listRule) {
            const long row = platform::AppendVuRaVORow(m_Grid);
            const auto texts = rule->Texts();
            // Texts() gives pointers to the rule's own strings, in column order; WriteBackRules
            // uses the same pointers to fill a new rule.
            for (size_t i = 0; i < texts.size(); ++i)
                m_Grid.CellSetText(row, kZidongFirstText + static_cast<long>(i), *texts[i]);
            PrepareRow(row);
        }
    }
    m_Grid.GridSetAllowDraw(1);
    m_Grid.GridRefresh();
}

// Replaces the rules of the shown category with the grid's rows, in their order, so deleted, added
// and moved rows need no bookkeeping of their own. Pointers to the old rule objects are invalid
// afterwards. m_bEdited stays set, because the file has not been written yet.
void CDialogZidongDinge::WriteBackRules()
{
    // At level 0 the rows are categories and must not be read as rules; the shown category may
    // also have been removed from the list.
    if (m_iLevel != 1 || !m_bEdited || !IsCategory(m_pShownCategory))
        return;
    m_pShownCategory->listRule.clear();
    for (long row = 1; row < m_Grid.RowGetCount(); ++row) {
        auto rule = std::make_unique<ZIDONG_QD_DE>();
        const auto texts = rule->Texts();
        for (size_t i = 0; i < texts.size(); ++i)
            *texts[i] = platform::ToUtf8(m_Grid.CellGetValue(row, kZidongFirstText + static_cast<long>(i)));
        m_pShownCategory->listRule.push_back(std::move(rule));
    }
}

void CDialogZidongDinge::OnTreeSelChanged(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk())
        return;
    // Has to run before m_iLevel and the grid change: it tests the level and reads the rules of
    // the node being left out of the grid.
    WriteBackRules();
    m_iLevel = -1;
    // The pop-up writes to a row number of the old grid, so it must not stay open over the new
    // one.
    if (m_pPicker)
        m_pPicker->HideAllControls();
    if (item == m_root) {
        m_iLevel = 0;
        ShowCategoryGrid();
        return;
    }
    const auto* node = dynamic_cast<const CategoryNode*>(m_tree->GetItemData(item));
    m_iLevel = 1;
    ShowRuleGrid(node && IsCategory(node->pCategory) ? node->pCategory : nullptr);
}

// Brings m_listLeibie and the tree in line with the grid after rows were added, deleted, moved or
// renamed. Categories that no row points at are destroyed with the old list.
void CDialogZidongDinge::RebuildCategoryNodes()
{
    // At level 1 the rows hold rules and no category pointers; going on would empty the list.
    if (m_iLevel != 0)
        return;
    // The categories follow the grid's rows; those no row holds are gone.
    AutoAssignTemplates ordered;
    for (long row = 1; row < m_Grid.RowGetCount(); ++row) {
        auto* category = m_Grid.CellGetItemPtr<ZIDONG_QD_DE_FENLEI>(row, 0);
        auto it = std::find_if(m_listLeibie.begin(), m_listLeibie.end(),
                               [category](const auto& c) { return c.get() == category; });
        // A moved-out entry stays behind as null, and a row without a category also has a null
        // pointer, so the two can match; testing *it keeps such a null out of the new list.
        if (it != m_listLeibie.end() && *it)
            ordered.push_back(std::move(*it));
    }
    m_listLeibie = std::move(ordered);
    m_tree->DeleteChildren(m_root);
    for (const auto& category : m_listLeibie)
        m_tree->AppendItem(m_root, platform::ToWx(category->strLeibie), -1, -1,
                           new CategoryNode(category.get()));
    m_tree->Expand(m_root);
}

// Takes the edited name from the grid into the category, unless another category has it. With
// categories A and B, renaming B to A puts B back into the cell.
void CDialogZidongDinge::TakeCategoryName(long row)
{
    auto* category = m_Grid.CellGetItemPtr<ZIDONG_QD_DE_FENLEI>(row, 0);
    if (!IsCategory(category))
        return;
    const std::string name = platform::ToUtf8(m_Grid.CellGetValue(row, 2));
    const bool taken = std::any_of(m_listLeibie.begin(), m_listLeibie.end(), [&](const auto& other) {
        return other.get() != category && other->strLeibie == name;
    });
    // Two categories of one name would merge their rules at the next save.
    if (taken)
        m_Grid.CellSetText(row, 2, category->strLeibie);
    else
        category->strLeibie = name;
}

void CDialogZidongDinge::OnGridCellEndEdit(CVuRaVOEvent& event)
{
    // m_bEdited is set by any finished cell edit, even if the text is the same as before.
    event.Skip();
    m_bEdited = 1;
    // Column 2 holds the name at the category level. The name is taken first, since the rebuilt
    // nodes show strLeibie and not the cell.
    if (m_iLevel == 0 && event.nRow >= 1 && event.nCol == 2) {
        TakeCategoryName(event.nRow);
        RebuildCategoryNodes();
    }
}

void CDialogZidongDinge::OnGridKeyPress(CVuRaVOEvent& event)
{
    event.Skip();
    const bool ctrl = (event.nFlags & CVuRaVOEvent::kKeyControl) != 0;
    if (event.nChar == 46 && !ctrl) {
        // Clearing cells this way works on rules only; category names stay as they are.
        if (m_iLevel != 1)
            return;
        m_editor->ClearCells();
        m_bEdited = 1;
        return;
    }
    if (!ctrl || m_iLevel < 0)
        return;
    // Paste goes through PasteRows, which can add rows and categories; cut and copy are left to
    // the editor.
    if (event.nChar == 'V') {
        PasteRows();
        m_bEdited = 1;
    } else if (event.nChar == 'X' || event.nChar == 'C') {
        m_editor->OnKeyPress(event.nChar, event.nFlags);
    }
}

// Pastes at the selection. After a cut the editor moves the cells itself and the categories follow
// the new row order; otherwise the grid is first made long enough for the clipboard's lines.
void CDialogZidongDinge::PasteRows()
{
    if (m_editor->m_bCutPending) {
        m_editor->PasteCells();
        RebuildCategoryNodes();
        return;
    }
    long row = -1, col = -1, endRow = -1, endCol = -1;
    m_Grid.GridGetSelectRange(&row, &col, &endRow, &endCol);
    // Without a selected data row there is no place to paste to; row 0 is the header.
    if (row < 1 || col < 0)
        return;
    // With a header and five rows, pasting three lines at row 5 needs rows 5 to 7 and an empty row
    // 8, so three rows are appended.
    const long lines = static_cast<long>(platform::SplitTabText(platform::ReadClipboardText()).size());
    if (lines == 0)
        return;
    // A line that lands on the last row leaves an empty row after it.
    while (m_Grid.RowGetCount() <= row + lines)
        AppendNewRow();
    m_editor->PasteCells();
    if (m_iLevel == 0) {
        // Goes from the top down and checks each name against those already taken: of two equal
        // pasted names the second is refused, and its row gets back the name its category had,
        // which is empty for a new row.
        for (long r = row; r < row + lines; ++r)
            TakeCategoryName(r);
        RebuildCategoryNodes();
    }
}

void CDialogZidongDinge::OnDeleteTicked()
{
    m_bEdited = 1;
    m_editor->m_bCutPending = false;
    m_editor->DeleteTicked();
    // At level 0 this destroys the categories whose rows were deleted. At level 1 it does nothing,
    // and the rules go when WriteBackRules next reads the grid.
    RebuildCategoryNodes();
}

void CDialogZidongDinge::OnAddRow()
{
    if (m_iLevel < 0)
        return;
    m_bEdited = 1;
    const long row = m_editor->InsertRow();
    if (m_iLevel == 0) {
        // The category goes to the end of the list although its row may be higher up;
        // RebuildCategoryNodes then puts the list into row order. The pointer set in the row stays
        // valid, since only the unique_ptr moves.
        auto category = std::make_unique<ZIDONG_QD_DE_FENLEI>();
        m_Grid.CellSetItemPtr(row, 0, category.get());
        m_listLeibie.push_back(std::move(category));
        RebuildCategoryNodes();
    }
}

bool CDialogZidongDinge::SaveAutoAssignTemplates()
{
    m_editor->m_bCutPending = false;
    // The rules on show may exist only in the grid; without this step the save would write the
    // category's old ones.
    WriteBackRules();
    if (!m_Database) {
        platform::Inform(platform::ToWx("自动套定额模板文件没有打开，数据不能保存。"), this);
        return false;
    }
    try {
        WriteAutoAssignTemplates(*m_Database, m_listLeibie);
    } catch (const std::exception& e) {
        // m_bEdited stays set after a failure, so closing asks again.
        platform::ShowFailure(this, platform::ToWx("自动套定额模板没有保存，文件中的模板没有改变："), e);
        return false;
    }
    m_bEdited = 0;
    return true;
}

void CDialogZidongDinge::CloseEditor()
{
    // With no database open there is nothing to ask. Answering no goes on to close, while a save
    // that fails keeps the editor open with its edits.
    if (m_bEdited && m_Database &&
        platform::AskYesNo(platform::ToWx("数据已经被编辑过，是否保存到文件中？"), this) && !SaveAutoAssignTemplates())
        return;
    m_bEdited = 0;
    if (m_pPicker)
        m_pPicker->HideAllControls();
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
}

// ---- the pop-up ----------------------------------------------------------------

void CDialogZidongDinge::FillNormTree()
{
    wxTreeCtrl* tree = m_pPicker->Tree(CProGridButton::IDC_TREE_INCREMENT);
    // The tree is filled once, on first need, and kept for later openings of the pop-up.
    if (!tree->IsEmpty())
        return;
    const wxTreeItemId root = tree->AddRoot(platform::ToWx("定额库数据"));
    if (m_pLibraryHolder) {
        const LibraryMap& library = m_pLibraryHolder->NormLibrary();
        // The type nodes carry no PickerNode. Below them the first argument gives the level: 0
        // volume, 1 chapter, 3 item, 4 size. OnTreePick casts pRecord by that number, so number
        // and pointer must agree.
        for (const std::string& type : NormLibraryTypes(library)) {
            const wxTreeItemId typeNode = tree->AppendItem(root, platform::ToWx(type));
            for (const auto& [name, volume] : NormVolumesOfType(library, type)) {
                const wxTreeItemId volumeNode =
                    tree->AppendItem(typeNode, platform::ToWx(name), -1, -1, new PickerNode(0, volume));
                for (const auto& chapter : volume->listLeibie) {
                    const wxTreeItemId chapterNode = tree->AppendItem(
                        volumeNode, platform::ToWx(chapter->strName), -1, -1, new PickerNode(1, chapter.get()));
                    for (const auto& item : chapter->listMingcheng) {
                        const wxTreeItemId itemNode = tree->AppendItem(
                            chapterNode, platform::ToWx(item->strName), -1, -1, new PickerNode(3, item.get()));
                        for (const auto& size : item->listGuige)
                            if (!size->strGuige.empty())
                                tree->AppendItem(itemNode, platform::ToWx(size->strGuige), -1, -1,
                                                 new PickerNode(4, size.get()));
                    }
                }
            }
        }
        // Sorts the types directly under the root; the levels below keep the library's order.
        tree->SortChildren(root);
    }
    tree->Expand(root);
}

void CDialogZidongDinge::FillBillTree()
{
    wxTreeCtrl* tree = m_pPicker->Tree(CProGridButton::IDC_TREE_DEDUCTION);
    if (!tree->IsEmpty())
        return;
    // The items get kind 3 here as well, so OnTreePick needs the tree's id to tell a bill item
    // from a norm item.
    FillBillLibraryTree(*tree, Program().m_listFenlei, [](MINGCHENG& item) { return new PickerNode(3, &item); });
}

// Opens the pop-up tree that belongs to the clicked column, next to the cell. Other columns and
// the category level are ignored.
void CDialogZidongDinge::OnGridCellButton(CVuRaVOEvent& event)
{
    event.Skip();
    if (m_iLevel != 1 || event.nRow < 1)
        return;
    const std::string header = platform::ToUtf8(m_Grid.CellGetValue(0, event.nCol));
    // Kind 15 is shared by the norm keyword and the bill code; the tree shown tells them apart in
    // OnTreePick. Kinds 16 and 17 use the norm tree too, but write other columns.
    int ownerKind = 0;
    bool normTree = true;
    if (header == "定额关键字")
        ownerKind = 15;
    else if (header == "唯一数据对应")
        ownerKind = 16;
    else if (header == "查找范围")
        ownerKind = 17;
    else if (header == "清单编码")
        ownerKind = 15, normTree = false;
    else
        return;
    // Made at the first click and reused; as a child window it is deleted with the dialog.
    if (!m_pPicker) {
        m_pPicker = new CProGridButton(this);
        m_pPicker->m_onTreePick = [this](int treeId, const PickerNode& node, bool doubleClick) {
            OnTreePick(treeId, node, doubleClick);
        };
    }
    if (normTree)
        FillNormTree();
    else
        FillBillTree();
    // The pick comes later from the pop-up, which knows nothing of rows, so the row is kept here
    // for WritePick.
    m_iPickRow = event.nRow;
    long left = 0, top = 0, right = 0, bottom = 0;
    m_Grid.CellGetRect(event.nRow, event.nCol, &left, &top, &right, &bottom);
    wxWindow* window = m_Grid.GetWindow()->GetGridWindow();
    // The cell's rectangle is relative to the grid's cell window, while the pop-up is placed on
    // the screen.
    const wxPoint cellTopLeft = window->ClientToScreen(wxPoint(left, top));
    const wxPoint cellBottomRight = window->ClientToScreen(wxPoint(right, bottom));
    const int gridBottom = window->ClientToScreen(wxPoint(0, window->GetClientSize().y)).y;
    const wxSize size = normTree ? wxSize(502, 300) : wxSize(352, 300);
    // For the two columns further right the pop-up reaches to the left: with the cell's right edge
    // at 900 it covers 400 to 902.
    const int x = ownerKind == 16 || ownerKind == 17 ? cellBottomRight.x - 500 : cellTopLeft.x;
    // With less than 301 pixels below the cell the pop-up goes above it. A cell from 700 to 720 in
    // a grid ending at 900 leaves 180, so the pop-up starts at 400 and ends at the cell's top.
    const int y = gridBottom - cellBottomRight.y < 301 ? cellTopLeft.y - 300 : cellBottomRight.y + 2;
    const int treeId = normTree ? CProGridButton::IDC_TREE_INCREMENT : CProGridButton::IDC_TREE_DEDUCTION;
    m_pPicker->PopUp(ownerKind, normTree ? 17 : 18, m_pPicker->Tree(treeId), wxRect(wxPoint(x, y), size));
}

void CDialogZidongDinge::WritePick(long column, const std::string& text)
{
    // The row may have been deleted since the pop-up opened, and a column below the first text
    // column is no place for a pick.
    if (m_iPickRow < 1 || m_iPickRow >= m_Grid.RowGetCount() || column < kZidongFirstText)
        return;
    m_Grid.CellSetText(m_iPickRow, column, text);
}

// Decides from the tree, the column's kind, the node's level and the type of click what is written
// to the row kept in m_iPickRow. A node that does not fit writes nothing and leaves the pop-up
// open, so the user can go on opening branches.
void CDialogZidongDinge::OnTreePick(int treeId, const PickerNode& node, bool doubleClick)
{
    if (m_iLevel != 1)
        return;
    auto column = [this](const char* header) { return platform::FindVuRaVOColumn(m_Grid, platform::ToWx(header), 1); };
    const int kind = m_pPicker->m_iOwnerKind;
    bool written = false;
    if (treeId == CProGridButton::IDC_TREE_DEDUCTION && kind == 15 && node.iKind == 3) {
        // A bill item fills both code and name, whether by single or double click.
        const auto* item = static_cast<const MINGCHENG*>(node.pRecord);
        WritePick(column("清单编码"), item->strNum);
        WritePick(column("清单名称"), item->strName);
        written = true;
    } else if (treeId == CProGridButton::IDC_TREE_INCREMENT && kind == 15 && node.iKind == 3 && !doubleClick) {
        // Writes on a single click; a double click on the item is not taken here.
        WritePick(column("定额关键字"), static_cast<const MINGCHENG*>(node.pRecord)->strName);
        written = true;
    } else if (treeId == CProGridButton::IDC_TREE_INCREMENT && kind == 16 && (node.iKind == 3 || node.iKind == 4)) {
        const GUIGE* size = node.iKind == 4 ? static_cast<const GUIGE*>(node.pRecord) : nullptr;
        const auto* item = size ? size->pMingcheng : static_cast<const MINGCHENG*>(node.pRecord);
        // An item with exactly one size stands for that size. With several, nothing is written
        // until the user picks one of them.
        if (!size && item->listGuige.size() == 1)
            size = item->listGuige.front().get();
        if (size) {
            WritePick(column("唯一数据对应"), size->strZengjia);
            // The keyword is the item's name, a space and the size, or the name alone if the size
            // has no name.
            WritePick(column("定额关键字"),
                      size->strGuige.empty() ? item->strName : item->strName + " " + size->strGuige);
            written = true;
        }
    } else if (treeId == CProGridButton::IDC_TREE_INCREMENT && kind == 17) {
        const MINGCHENG* item = nullptr;
        const LEIBIE* chapter = nullptr;
        const FENLEI* volume = nullptr;
        // A size is taken on a single click and gives the scope of its item. Items, chapters and
        // volumes need a double click; a single click on them writes nothing.
        if (node.iKind == 4 && !doubleClick) {
            item = static_cast<const GUIGE*>(node.pRecord)->pMingcheng;
        } else if (node.iKind == 3 && doubleClick) {
            item = static_cast<const MINGCHENG*>(node.pRecord);
        } else if (node.iKind == 1 && doubleClick) {
            chapter = static_cast<const LEIBIE*>(node.pRecord);
        } else if (node.iKind == 0 && doubleClick) {
            volume = static_cast<const FENLEI*>(node.pRecord);
        }
        // Climbs from the picked record to its parents, so an item gives volume, chapter and item,
        // a chapter gives volume and chapter, and a volume itself.
        if (item)
            chapter = item->pLeibie;
        if (chapter)
            volume = chapter->pFenlei;
        if (volume) {
            const std::string volumeName = VolumeName(*volume);
            // A volume alone ends with the separator, so that the search
            // sees a scope.
            const std::string scope = item      ? Scope({&volumeName, &chapter->strName, &item->strName})
                                      : chapter ? Scope({&volumeName, &chapter->strName})
                                                : volumeName + std::string(kZidongScopeSeparator);
            WritePick(column("查找范围"), scope);
            written = true;
        }
    }
    if (!written)
        return;
    m_bEdited = 1;
    m_Grid.GridRefresh();
    m_pPicker->HideAllControls();
}

// ---- chooser -------------------------------------------------------------------

CDialogZDSelect::CDialogZDSelect(wxWindow* parent)
    : wxDialog(parent, IDD, platform::ToWx("选择清单定额自动套用模板项（可多选）"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "MS Shell Dlg"));
    m_Grid.Create(wxRect(0, 0, 400, 300), this, IDC_GRID);
    platform::SetUpVuRaVO(m_Grid);
    platform::LayOutVuRaVO(m_Grid, {{platform::ToWx("序号"), 30}, {platform::ToWx("选"), 21}, {platform::ToWx("分类"), 300}}, 1);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (wxGrid* window = m_Grid.GetWindow())
        sizer->Add(window, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, platform::ToWx("确定")), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, platform::ToWx("取消")), 0, wxALL, 4);
    sizer->Add(buttons, 0, wxEXPAND);
    SetSizer(sizer);
    SetSize(ConvertDialogToPixels(wxSize(316, 229)));
    platform::CentreOnOwner(*this);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Submit(); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, wxID_CANCEL);
    // The close box counts as confirming, so with nothing ticked it brings the message and the
    // dialog stays.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Submit(); });
    // Enter and Esc both hand over the ticks; only "取消" ends the run.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE) {
            Submit();
            return;
        }
        event.Skip();
    });
}

// Fills the grid anew at each run from m_listLeibie, which the caller must set to the names on
// offer beforehand.
int CDialogZDSelect::ShowModal()
{
    frame::FillTickList(m_Grid, 1, 2, m_listLeibie, [](const std::string&) { return 0; });
    return wxDialog::ShowModal();
}

// Replaces the offered names in m_listLeibie with the ticked ones, in grid order. After a cancel
// the list still holds all the names on offer, so the caller has to look at the result of
// ShowModal before using it.
void CDialogZDSelect::Submit()
{
    std::vector<std::string> ticked;
    for (long row = 1; row < m_Grid.RowGetCount(); ++row)
        if (m_Grid.CellGetChecked(row, 1))
            ticked.push_back(platform::ToUtf8(m_Grid.CellGetValue(row, 2)));
    // An empty choice is refused and the dialog stays open, so wxID_OK means at least one name.
    if (ticked.empty()) {
        platform::Inform(platform::ToWx("请勾选一项或多项"), this);
        return;
    }
    m_listLeibie = std::move(ticked);
    if (IsModal())
        EndModal(wxID_OK);
}
