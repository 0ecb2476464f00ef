/*
 * Puts up a modeless dialog from one table of twelve row fields, and turns its ticked lines into
 * lists of conditions and changes for the data table. The constructor makes a condition line and a
 * change line per table entry in m_lines, so one index serves both the table and the controls. The
 * two action buttons only pass on to m_pOutputWnd, and do nothing while it is null. The same
 * pointer leads to the norm library, so it must be set before FillNormTree is first called.
 * Activating a node of that tree looks the item up again in the library and writes its texts into
 * four change edits.
 */
#include "drawing/panes/PLXiugaiDlg.h"

#include "drawing/panes/OutputWnd.h"
#include "drawing/ChildFrame.h"
#include "libraries/records/LibraryRecords.h"
#include "libraries/records/NormLibrary.h"
#include "Ordaline/Records.h"
#include "platform/DialogPlacement.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <array>

wxIMPLEMENT_CLASS(CPLXiugaiDlg, wxDialog);

namespace {

// One line of the dialog: the caption shared by both sides, the ids of its four controls, and the
// row field they stand for. The pointer to member lets a loop reach the field of a given row as
// row.*field, with no switch over the twelve fields.
struct PLXiugaiDlgField {
    const char* caption;
    int ifUse, ifText, setUse, setText;
    std::string RowData::*field;
    // Changes() hands this pointer on without copying the text, so it must point to a string that
    // outlives the dialog, such as a literal.
    const char* column;
};

// Top to bottom as laid out.
constexpr std::array<PLXiugaiDlgField, 12> kPLXiugaiDlgFields{{
    {"增量", CPLXiugaiDlg::IDC_IF_DINGE, CPLXiugaiDlg::IDC_IF_DINGE_TEXT, CPLXiugaiDlg::IDC_SET_DINGE,
     CPLXiugaiDlg::IDC_SET_DINGE_TEXT, &RowData::strDinge, "strDinge"},
    {"扣减", CPLXiugaiDlg::IDC_IF_QINGDAN, CPLXiugaiDlg::IDC_IF_QINGDAN_TEXT, CPLXiugaiDlg::IDC_SET_QINGDAN,
     CPLXiugaiDlg::IDC_SET_QINGDAN_TEXT, &RowData::strQingdan, "strQingdan"},
    {"房号", CPLXiugaiDlg::IDC_IF_BUWEI, CPLXiugaiDlg::IDC_IF_BUWEI_TEXT, CPLXiugaiDlg::IDC_SET_BUWEI,
     CPLXiugaiDlg::IDC_SET_BUWEI_TEXT, &RowData::strBuwei, "strBuwei"},
    {"楼层", CPLXiugaiDlg::IDC_IF_FENBU, CPLXiugaiDlg::IDC_IF_FENBU_TEXT, CPLXiugaiDlg::IDC_SET_FENBU,
     CPLXiugaiDlg::IDC_SET_FENBU_TEXT, &RowData::strFenbu, "strFenbu"},
    {"系统", CPLXiugaiDlg::IDC_IF_XITONG, CPLXiugaiDlg::IDC_IF_XITONG_TEXT, CPLXiugaiDlg::IDC_SET_XITONG,
     CPLXiugaiDlg::IDC_SET_XITONG_TEXT, &RowData::strXitong, "strXitong"},
    {"支路", CPLXiugaiDlg::IDC_IF_ZHILU, CPLXiugaiDlg::IDC_IF_ZHILU_TEXT, CPLXiugaiDlg::IDC_SET_ZHILU,
     CPLXiugaiDlg::IDC_SET_ZHILU_TEXT, &RowData::strZhilu, "strZhilu"},
    {"用途", CPLXiugaiDlg::IDC_IF_BEIZHU, CPLXiugaiDlg::IDC_IF_BEIZHU_TEXT, CPLXiugaiDlg::IDC_SET_BEIZHU,
     CPLXiugaiDlg::IDC_SET_BEIZHU_TEXT, &RowData::strBeizhu, "strBeizhu"},
    {"项目名称", CPLXiugaiDlg::IDC_IF_MINGCHENG, CPLXiugaiDlg::IDC_IF_MINGCHENG_TEXT,
     CPLXiugaiDlg::IDC_SET_MINGCHENG, CPLXiugaiDlg::IDC_SET_MINGCHENG_TEXT, &RowData::strMingcheng, "strMingcheng"},
    {"项目位置", CPLXiugaiDlg::IDC_IF_GUIGE, CPLXiugaiDlg::IDC_IF_GUIGE_TEXT, CPLXiugaiDlg::IDC_SET_GUIGE,
     CPLXiugaiDlg::IDC_SET_GUIGE_TEXT, &RowData::strGuige, "strGuige"},
    {"单位", CPLXiugaiDlg::IDC_IF_DANWEI, CPLXiugaiDlg::IDC_IF_DANWEI_TEXT, CPLXiugaiDlg::IDC_SET_DANWEI,
     CPLXiugaiDlg::IDC_SET_DANWEI_TEXT, &RowData::strDanwei, "strDanwei"},
    {"倍数", CPLXiugaiDlg::IDC_IF_XISHU, CPLXiugaiDlg::IDC_IF_XISHU_TEXT, CPLXiugaiDlg::IDC_SET_XISHU,
     CPLXiugaiDlg::IDC_SET_XISHU_TEXT, &RowData::strXishu, "strXishu"},
    {"计算规则", CPLXiugaiDlg::IDC_IF_GUIZE, CPLXiugaiDlg::IDC_IF_GUIZE_TEXT, CPLXiugaiDlg::IDC_SET_GUIZE,
     CPLXiugaiDlg::IDC_SET_GUIZE_TEXT, &RowData::strXGongshi, "strXGongshi"},
}};

// Lines of kPLXiugaiDlgFields in the order changes are applied.
constexpr int kPLXiugaiDlgChangeOrder[12] = {0, 1, 3, 2, 4, 5, 7, 8, 10, 6, 9, 11};
// Indexes into kPLXiugaiDlgFields for the lines that the tree fills. They and the change order
// above go by position, so moving, adding or removing a table entry means renumbering both.
constexpr int kPLXiugaiDlgDinge = 0, kPLXiugaiDlgQingdan = 1, kPLXiugaiDlgMingcheng = 7, kPLXiugaiDlgGuige = 8;

// The node's texts from the type (depth 1) down to it.
std::vector<std::string> PLXiugaiDlgPath(const wxTreeCtrl& tree, wxTreeItemId item)
{
    std::vector<std::string> path;
    // Climbs from the node to the root and puts each text in front, so the result reads downwards
    // without the root itself. A volume node gives two texts; the root or an invalid item gives an
    // empty path.
    for (; item.IsOk() && item != tree.GetRootItem(); item = tree.GetItemParent(item))
        path.insert(path.begin(), platform::ToUtf8(tree.GetItemText(item)));
    return path;
}

template <class List>
auto* PLXiugaiDlgFind(const List& list, const std::string& name)
{
    // The first record with exactly this name wins when names repeat. The list keeps ownership of
    // the record returned, so the pointer is good only while the list holds it; entries must not
    // be null, as each one compared is dereferenced.
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& r) { return r->strName == name; });
    return found == list.end() ? nullptr : found->get();
}

}  // namespace

CPLXiugaiDlg::CPLXiugaiDlg(wxWindow* parent)
    : wxDialog(parent, IDD, wxString::FromUTF8("批量修改对话框"))
{
    m_tree = new wxTreeCtrl(this, IDC_TREE, wxDefaultPosition, ConvertDialogToPixels(wxSize(320, 90)),
                            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
    auto* conditions = new wxStaticBoxSizer(wxVERTICAL, this, wxString::FromUTF8("设置条件"));
    auto* changes = new wxStaticBoxSizer(wxVERTICAL, this, wxString::FromUTF8("设置需要修改的内容"));
    auto* ifGrid = new wxFlexGridSizer(2, wxSize(6, 3));
    auto* setGrid = new wxFlexGridSizer(2, wxSize(6, 3));
    ifGrid->AddGrowableCol(1, 1);
    setGrid->AddGrowableCol(1, 1);
    const wxSize boxSize = ConvertDialogToPixels(wxSize(90, -1));
    for (std::size_t i = 0; i < kPLXiugaiDlgFields.size(); ++i) {
        const PLXiugaiDlgField& f = kPLXiugaiDlgFields[i];
        // The check box handlers below keep this reference after the loop ends. That works because
        // it refers to an element of the member array m_lines; a local copy would be gone by the
        // time a box is clicked.
        Line& line = m_lines[i];
        // Controls laid out in a static box sizer are made children of the static box, not of the
        // dialog.
        line.ifUse = new wxCheckBox(conditions->GetStaticBox(), f.ifUse, wxString::FromUTF8(f.caption));
        line.ifText = new wxTextCtrl(conditions->GetStaticBox(), f.ifText, wxString(), wxDefaultPosition, boxSize);
        line.setUse = new wxCheckBox(changes->GetStaticBox(), f.setUse, wxString::FromUTF8(f.caption));
        line.setText = new wxTextCtrl(changes->GetStaticBox(), f.setText, wxString(), wxDefaultPosition, boxSize);
        ifGrid->Add(line.ifUse, 0, wxALIGN_CENTER_VERTICAL);
        ifGrid->Add(line.ifText, 0, wxEXPAND);
        setGrid->Add(line.setUse, 0, wxALIGN_CENTER_VERTICAL);
        setGrid->Add(line.setText, 0, wxEXPAND);
        // An edit can be typed in only while its box is ticked. Unticking disables the edit but
        // leaves its text, which comes back into use when the box is ticked again.
        line.ifUse->Bind(wxEVT_CHECKBOX, [&line](wxCommandEvent&) { line.ifText->Enable(line.ifUse->GetValue()); });
        line.setUse->Bind(wxEVT_CHECKBOX,
                          [&line](wxCommandEvent&) { line.setText->Enable(line.setUse->GetValue()); });
    }
    conditions->Add(ifGrid, 1, wxEXPAND | wxALL, 6);
    changes->Add(setGrid, 1, wxEXPAND | wxALL, 6);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(conditions, 1, wxEXPAND | wxRIGHT, 8);
    columns->Add(changes, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_PREVIEW, wxString::FromUTF8("查看符合条件的数据")));
    buttons->AddStretchSpacer();
    auto* modify = new wxButton(this, IDC_MODIFY, wxString::FromUTF8("修改"));
    modify->SetDefault();
    buttons->Add(modify, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, IDC_CANCEL, wxString::FromUTF8("取消")));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tree, 1, wxEXPAND | wxALL, 10);
    sizer->Add(columns, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    platform::CentreOnOwner(*this);
    // Needs every control in m_lines to exist, so it comes after the loop. It also gives the start
    // state: the edits were created enabled, which would not match their unticked boxes.
    ClearFields();

    // Activation covers the keyboard as well as the double click.
    m_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, &CPLXiugaiDlg::OnTreeDblClk, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPreview(); }, IDC_PREVIEW);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnModify(); }, IDC_MODIFY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, IDC_CANCEL);
    // Escape is turned into a press of this button, so it runs the Hide handler above.
    SetEscapeId(IDC_CANCEL);
    // The pane keeps the dialog for its life.
    platform::HideOnClose(*this);
}

std::vector<CPLXiugaiDlg::Condition> CPLXiugaiDlg::Conditions() const
{
    std::vector<Condition> conditions;
    // A ticked box with an empty edit still counts: it yields a condition with empty text. With no
    // box ticked the list is empty.
    for (std::size_t i = 0; i < kPLXiugaiDlgFields.size(); ++i)
        if (m_lines[i].ifUse->GetValue())
            conditions.push_back({kPLXiugaiDlgFields[i].field, platform::ToUtf8(m_lines[i].ifText->GetValue())});
    return conditions;
}

std::vector<CPLXiugaiDlg::Change> CPLXiugaiDlg::Changes() const
{
    std::vector<Change> changes;
    // Walks the change order, not the layout. With 房号 (index 2) and 楼层 (index 3) both ticked, 楼层
    // comes out first, because the order array has 3 before 2.
    for (const int i : kPLXiugaiDlgChangeOrder)
        if (m_lines[i].setUse->GetValue())
            changes.push_back({kPLXiugaiDlgFields[i].field, kPLXiugaiDlgFields[i].column,
                               platform::ToUtf8(m_lines[i].setText->GetValue())});
    return changes;
}

void CPLXiugaiDlg::ClearFields()
{
    for (Line& line : m_lines) {
        // Setting a check box from code sends no click event, so the handlers that disable the
        // edits do not run; that is why the edits are disabled by hand below.
        for (wxCheckBox* use : {line.ifUse, line.setUse})
            use->SetValue(false);
        for (wxTextCtrl* text : {line.ifText, line.setText}) {
            text->ChangeValue(wxString());
            text->Disable();
        }
    }
}

void CPLXiugaiDlg::PreloadConditions(const RowData& row)
{
    // Only the texts are set. Boxes stay as they were, so a preloaded text has no effect on
    // Conditions() until its box is ticked.
    for (std::size_t i = 0; i < kPLXiugaiDlgFields.size(); ++i)
        m_lines[i].ifText->ChangeValue(platform::ToWx(row.*(kPLXiugaiDlgFields[i].field)));
}

void CPLXiugaiDlg::FillNormTree()
{
    if (m_iTreeFilled)
        return;
    // Set before the library is looked up, so a first call that finds no frame or no library
    // leaves the bare root, and later calls return at once.
    m_iTreeFilled = 1;
    const wxTreeItemId root = m_tree->AddRoot(wxString::FromUTF8("定额数据"));
    auto* frame = FrameOfPane(m_pOutputWnd);
    if (LibraryMap* library = frame ? frame->NormLibrary() : nullptr) {
        const std::string open = "【";
        const std::string close = "】";
        // Volume keys by their project type, types in the order first met.
        std::vector<std::pair<std::string, std::vector<const LibraryMap::value_type*>>> types;
        // Keys have the form 【type】volume. The entries are held by pointer, which is sound here
        // because the library is not altered while the tree is built.
        for (const auto& entry : *library) {
            const std::string& key = entry.first;
            const std::size_t end = key.find(close);
            // Skips a key that does not start with the opening bracket, has no closing one, or has
            // no library behind it.
            if (key.rfind(open, 0) != 0 || end == std::string::npos || !entry.second)
                continue;
            // Positions are in bytes, and each bracket takes three in UTF-8. For 【ab】cd the
            // closing bracket is at 5, so the type is two bytes from offset 3, "ab"; the cut below
            // is 3 + 2 + 3 = 8, which leaves "cd" as the volume.
            const std::string type = key.substr(open.size(), end - open.size());
            auto found = std::find_if(types.begin(), types.end(), [&](const auto& t) { return t.first == type; });
            // The iterator returned by insert replaces the old one, which growing the vector may
            // have made invalid.
            if (found == types.end())
                found = types.insert(types.end(), {type, {}});
            found->second.push_back(&entry);
        }
        for (const auto& [type, volumes] : types) {
            const wxTreeItemId typeNode = m_tree->AppendItem(root, platform::ToWx(type));
            for (const auto* entry : volumes) {
                const std::size_t cut = open.size() + type.size() + close.size();
                const wxTreeItemId volume = m_tree->AppendItem(typeNode, platform::ToWx(entry->first.substr(cut)));
                for (const auto& chapter : entry->second->listLeibie) {
                    const wxTreeItemId chapterNode = m_tree->AppendItem(volume, platform::ToWx(chapter->strName));
                    for (const auto& item : chapter->listMingcheng) {
                        const wxTreeItemId itemNode = m_tree->AppendItem(chapterNode, platform::ToWx(item->strName));
                        // A size with empty text gets no node of its own; if it is the item's
                        // single size, activating the item still picks it up.
                        for (const auto& size : item->listGuige)
                            if (!size->strGuige.empty())
                                m_tree->AppendItem(itemNode, platform::ToWx(size->strGuige));
                    }
                }
            }
            // Sorting reaches direct children only: volumes here and types below. Chapters, items
            // and sizes keep the library's order.
            m_tree->SortChildren(typeNode);
        }
    }
    m_tree->SortChildren(root);
    m_tree->Expand(root);
}

void CPLXiugaiDlg::OnTreeDblClk(wxTreeEvent& event)
{
    const wxTreeItemId node = event.GetItem().IsOk() ? event.GetItem() : m_tree->GetSelection();
    const std::vector<std::string> path = PLXiugaiDlgPath(*m_tree, node);
    auto* frame = FrameOfPane(m_pOutputWnd);
    LibraryMap* library = frame ? frame->NormLibrary() : nullptr;
    // The path length tells the level: 1 type, 2 volume, 3 chapter, 4 item, 5 size. Only items and
    // sizes fill the edits.
    if ((path.size() != 4 && path.size() != 5) || !library)
        return;
    // The library may have changed since the tree was filled: a node it no
    // longer holds changes nothing.
    const auto volume = library->find("【" + path[0] + "】" + path[1]);
    if (volume == library->end() || !volume->second)
        return;
    const LEIBIE* chapter = PLXiugaiDlgFind(volume->second->listLeibie, path[2]);
    const MINGCHENG* item = chapter ? PLXiugaiDlgFind(chapter->listMingcheng, path[3]) : nullptr;
    if (!item)
        return;
    std::string size;
    std::string sizeCode;
    // An item with exactly one size brings that size and its code along. With none or several the
    // choice is open, so both stay empty and the two edits are cleared.
    if (path.size() == 4) {
        if (item->listGuige.size() == 1) {
            size = item->listGuige.front()->strGuige;
            sizeCode = item->listGuige.front()->strZengjia;
        }
    } else {
        size = path[4];
        for (const auto& g : item->listGuige)
            if (g->strGuige == size) {
                sizeCode = g->strZengjia;
                break;
            }
    }
    // Writes the texts without ticking or enabling anything. Changes() takes up such a text only
    // once the user ticks its box.
    m_lines[kPLXiugaiDlgMingcheng].setText->ChangeValue(platform::ToWx(item->strName));
    m_lines[kPLXiugaiDlgQingdan].setText->ChangeValue(platform::ToWx(item->strNum));
    m_lines[kPLXiugaiDlgGuige].setText->ChangeValue(platform::ToWx(size));
    m_lines[kPLXiugaiDlgDinge].setText->ChangeValue(platform::ToWx(sizeCode));
}

void CPLXiugaiDlg::OnPreview()
{
    if (m_pOutputWnd)
        m_pOutputWnd->PreviewBatchModify();
}

void CPLXiugaiDlg::OnModify()
{
    if (m_pOutputWnd)
        m_pOutputWnd->ApplyBatchModify();
}
