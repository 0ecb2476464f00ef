// The settings pages of column switches.
#include "settings/SettingsPages.h"

#include "Ordaline/ManageFile.h"
#include "settings/store/ProgramState.h"
#include "settings/store/SettingsDatabase.h"
#include "settings/store/SettingsPageStore.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <stdexcept>

CSettingsPage::CSettingsPage(wxWindow* parent, int idd) : wxPanel(parent, idd), m_idd(idd)
{
    // The settings window puts its pages on one and the same rectangle and shows the chosen one,
    // so a new page starts hidden; otherwise unchosen pages would cover it.
    Hide();
}

// Gives the live settings block, not a copy: what a page writes through this reference is seen at
// once by whatever reads AppSettings, before anything reaches the database. The settings window
// undoes it by assigning its kept copy back.
SettingsBlock& CSettingsPage::Settings()
{
    return Program().AppSettings;
}

platform::Database& CSettingsPage::SettingsDb()
{
    // A page can be built with no database open, so the test waits until one is needed. ChoosePage
    // and SaveCurrentPage of the settings window catch the exception and report it.
    auto& db = Program().m_dbSet;
    if (!db)
        throw std::runtime_error("设置数据库未打开。");
    return *db;
}

// The page is the parent and deletes the box, so callers keep plain pointers. A hidden or disabled
// box still takes SetValue and answers GetValue, which lets columns out of the user's reach be
// loaded.
wxCheckBox* CSettingsPage::AddCheck(wxSizer* sizer, int id, const char* label, bool hidden, bool disabled)
{
    auto* box = new wxCheckBox(this, id, wxString::FromUTF8(label));
    sizer->Add(box, 0, wxALL, 3);
    if (hidden)
        box->Hide();
    if (disabled)
        box->Disable();
    return box;
}

wxTextCtrl* CSettingsPage::AddEdit(wxSizer* sizer, int id, const char* label, const char* unit, bool hidden)
{
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    auto* caption = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(label), wxDefaultPosition, wxSize(190, -1));
    auto* edit = new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxSize(120, -1));
    auto* unitText = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(unit));
    line->Add(caption, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    line->Add(edit, 0, wxRIGHT, 4);
    line->Add(unitText, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(line, 0, wxALL, 3);
    if (hidden) {
        caption->Hide();
        edit->Hide();
        unitText->Hide();
    }
    return edit;
}

// Two member pointers lead from a box to its number: group picks the struct inside SettingsBlock,
// the entry's field picks the int inside that struct. On CCtrlZhuxiang a click on box 1043 thus
// writes m_setZhuxiang.iGuige. A page built on this adds only its table and its SavePage.
template <class Group>
CSwitchPage<Group>::CSwitchPage(wxWindow* parent, int idd, Group SettingsBlock::*group,
                                std::vector<SwitchBox<Group>> boxes, bool onlyOnes, const char* note)
    : CSettingsPage(parent, idd), m_group(group), m_switches(std::move(boxes)), m_onlyOnes(onlyOnes)
{
    auto* sizer = new wxGridSizer(3, wxSize(8, 2));
    for (const SwitchBox<Group>& entry : m_switches) {
        wxCheckBox* box = AddCheck(sizer, entry.id, entry.label, entry.hidden, entry.disabled);
        // Boxes are found again by id, so an id may occur once per table. With a duplicate,
        // LoadPage would set the later box twice and the earlier one not at all.
        m_boxes[entry.id] = box;
        // The settings field follows the box at once, saved or not.
        box->Bind(wxEVT_CHECKBOX, [this, box, field = entry.field](wxCommandEvent&) {
            // Writes 1 or 0 whatever was stored before. On a page without m_onlyOnes a stored 2
            // loads as ticked and stays 2 until a click; clearing the box gives 0, ticking it
            // again gives 1.
            Values().*field = box->GetValue() ? 1 : 0;
        });
    }
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(sizer, 0, wxALL, 4);
    if (note)
        outer->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(note)), 0, wxALL, 4);
    SetSizer(outer);
}

// SetValue raises no checkbox event, so loading does not write back into the settings. Without
// m_onlyOnes 0 clears a box and any other value ticks it. With it just an exact 1 ticks, and other
// values leave the box as it stands, which is unticked when newly made.
template <class Group>
void CSwitchPage<Group>::LoadPage()
{
    for (const SwitchBox<Group>& entry : m_switches) {
        const int value = Values().*entry.field;
        if (!m_onlyOnes)
            m_boxes[entry.id]->SetValue(value != 0);
        else if (value == 1)
            m_boxes[entry.id]->SetValue(true);
    }
}

template <class Group>
wxCheckBox* CSwitchPage<Group>::Box(int id) const
{
    const auto found = m_boxes.find(id);
    return found == m_boxes.end() ? nullptr : found->second;
}

// The member functions are defined in this source file, so other files can link only to the groups
// instantiated here. A switch page on another settings struct needs its own line, or the linker
// reports missing symbols.
template class CSwitchPage<SetZhuxiang>;
template class CSwitchPage<SetXiangguanxiang>;
template class CSwitchPage<SetTiqu>;
template class CSwitchPage<SetHuizong>;
template class CSwitchPage<SetTongji>;
template class CSwitchPage<SetMingxi>;

namespace {
constexpr bool kHidden = true;
constexpr bool kShown = false;
constexpr bool kDisabled = true;
}  // namespace

// 项目名称 and 计算规则 are shown but disabled, and the last five are hidden. The user cannot change these
// seven, yet SavePage hands them over with the rest, at the value they already have.
CCtrlZhuxiang::CCtrlZhuxiang(wxWindow* parent)
    : CSwitchPage(parent, IDD, &SettingsBlock::m_setZhuxiang,
                  {{1042, "项目名称", &SetZhuxiang::iMingcheng, kShown, kDisabled},
                   {1043, "项目位置", &SetZhuxiang::iGuige},
                   {1186, "单位", &SetZhuxiang::iDanwei},
                   {1039, "楼层", &SetZhuxiang::iFenbu},
                   {1038, "房号", &SetZhuxiang::iBuwei},
                   {1187, "描述", &SetZhuxiang::iYongtu},
                   {1191, "计算规则", &SetZhuxiang::iGuize, kShown, kDisabled},
                   {1037, "扣减", &SetZhuxiang::iQingdan},
                   {1036, "增量", &SetZhuxiang::iDinge},
                   {1044, "倍数", &SetZhuxiang::iBeishu},
                   {1196, "小数点", &SetZhuxiang::iXiaoshu},
                   {1185, "项目特征", &SetZhuxiang::iTezheng, kHidden},
                   {1040, "系统", &SetZhuxiang::iXitong, kHidden},
                   {1041, "支路", &SetZhuxiang::iZhilu, kHidden},
                   {1344, "D值", &SetZhuxiang::iD, kHidden},
                   {1342, "日期", &SetZhuxiang::iShijian, kHidden}},
                  false)
{
}

// Reads the settings struct and no control, because each click has already been written there. The
// braced values go by position, in another order than the boxes. They share one type, so two
// exchanged names would still compile and swap the two switches.
void CCtrlZhuxiang::SavePage()
{
    const SetZhuxiang& v = Values();
    ManageFile().Access_Updata_Set_Zhuxiang(
        SettingsDb(), {v.iTezheng, v.iMingcheng, v.iGuige, v.iQingdan, v.iDinge, v.iDanwei, v.iGuize, v.iBeishu,
                       v.iXiaoshu, v.iYongtu, v.iFenbu, v.iBuwei, v.iXitong, v.iZhilu, v.iD, v.iShijian});
}

// An id has a meaning only within its page. Here 1037 is bound to iDinge and 1036 to iQingdan, the
// reverse of CCtrlZhuxiang, so code that calls Box(1037) must know which page it asks.
CCtrlXiangguanxiang::CCtrlXiangguanxiang(wxWindow* parent)
    : CSwitchPage(parent, IDD, &SettingsBlock::m_setXiangguanxiang,
                  {{1042, "项目名称", &SetXiangguanxiang::iMingcheng, kShown, kDisabled},
                   {1043, "项目位置", &SetXiangguanxiang::iGuige},
                   {1191, "计算规则", &SetXiangguanxiang::iGuize, kShown, kDisabled},
                   {1186, "单位", &SetXiangguanxiang::iDanwei},
                   {1037, "增量", &SetXiangguanxiang::iDinge},
                   {1036, "扣减", &SetXiangguanxiang::iQingdan},
                   {1044, "倍数", &SetXiangguanxiang::iBeishu},
                   {1185, "特征列显示", &SetXiangguanxiang::iTezheng, kHidden},
                   {1193, "厚度列显示", &SetXiangguanxiang::iHoudu, kHidden}},
                  false)
{
}

void CCtrlXiangguanxiang::SavePage()
{
    const SetXiangguanxiang& v = Values();
    ManageFile().Access_Updata_Set_Xiangguanxiang(
        SettingsDb(), {v.iTezheng, v.iMingcheng, v.iGuige, v.iQingdan, v.iDinge, v.iDanwei, v.iGuize, v.iBeishu,
                       v.iHoudu});
}

CCtrlTiqu::CCtrlTiqu(wxWindow* parent)
    : CSwitchPage(parent, IDD, &SettingsBlock::m_setTiqu,
                  {{1042, "项目名称", &SetTiqu::iMingcheng},
                   {1043, "项目位置", &SetTiqu::iGuige},
                   {1186, "单位", &SetTiqu::iDanwei},
                   {1039, "楼层", &SetTiqu::iFenbu},
                   {1038, "房号", &SetTiqu::iBuwei},
                   {1187, "描述", &SetTiqu::iYongtu},
                   {1191, "计算规则", &SetTiqu::iGuize},
                   {1037, "扣减", &SetTiqu::iQingdan},
                   {1036, "增量", &SetTiqu::iDinge},
                   {1044, "倍数", &SetTiqu::iBeishu},
                   {1196, "小数点", &SetTiqu::iXiaoshu},
                   {1188, "计算式", &SetTiqu::iJisuanshi},
                   {1174, "相关项", &SetTiqu::iXiang},
                   {1185, "项目特征", &SetTiqu::iTezheng, kHidden},
                   {1040, "系统", &SetTiqu::iXitong, kHidden},
                   {1041, "支路", &SetTiqu::iZhilu, kHidden}},
                  false)
{
}

// The first fourteen values stand as in CCtrlZhuxiang::SavePage; the last two are iXiang and
// iJisuanshi where that page passes iD and iShijian. The lists cannot be copied from one to the
// other.
void CCtrlTiqu::SavePage()
{
    const SetTiqu& v = Values();
    ManageFile().Access_Updata_Set_Tiqu(
        SettingsDb(), {v.iTezheng, v.iMingcheng, v.iGuige, v.iQingdan, v.iDinge, v.iDanwei, v.iGuize, v.iBeishu,
                       v.iXiaoshu, v.iYongtu, v.iFenbu, v.iBuwei, v.iXitong, v.iZhilu, v.iXiang, v.iJisuanshi});
}

// The final true selects the strict reading in LoadPage: a stored 2 shows as unticked on a new
// page, where the three pages above would tick it.
CCtrlHuizong::CCtrlHuizong(wxWindow* parent)
    : CSwitchPage(parent, IDD, &SettingsBlock::m_setHuizong,
                  {{1039, "楼层", &SetHuizong::iFenbu},
                   {1038, "房号", &SetHuizong::iBuwei},
                   {1036, "增量", &SetHuizong::iDinge},
                   {1186, "单位", &SetHuizong::iDanwei},
                   {1242, "确认量", &SetHuizong::iQueren},
                   {1241, "名称和规格分开显示", &SetHuizong::iNameGuige, kHidden},
                   {1040, "显示系统", &SetHuizong::iXitong, kHidden},
                   {1037, "扣减", &SetHuizong::iQingdan, kHidden},
                   {1185, "项目特征", &SetHuizong::iTezheng, kHidden}},
                  true)
{
}

void CCtrlHuizong::SavePage()
{
    settingsdb::StoreHuizong(SettingsDb(), Values());
}

CCtrlTongji::CCtrlTongji(wxWindow* parent)
    : CSwitchPage(parent, IDD, &SettingsBlock::m_setTongji,
                  {{1037, "显示清单编号", &SetTongji::iQingdan},
                   {1036, "显示定额编号", &SetTongji::iDinge},
                   {1185, "显示项目特征", &SetTongji::iTezheng},
                   {1042, "显示项目名称", &SetTongji::iMingcheng},
                   {1043, "显示规格型号", &SetTongji::iGuige},
                   {1186, "显示单位", &SetTongji::iDanwei}},
                  true)
{
}

void CCtrlTongji::SavePage()
{
    settingsdb::StoreTongji(SettingsDb(), Values());
}

// Some ids are bound differently from CCtrlHuizong: 1242 is iJisuanshi here and iQueren there,
// 1036 is iBuwei here and iDinge there. The text after the flag becomes the note below the boxes.
CCtrlMingxi::CCtrlMingxi(wxWindow* parent)
    : CSwitchPage(parent, IDD, &SettingsBlock::m_setMingxi,
                  {{1246, "显示系统", &SetMingxi::iXitong},
                   {1247, "显示支路", &SetMingxi::iZhilu},
                   {1248, "显示用途", &SetMingxi::iYongtu},
                   {1037, "显示清单编号", &SetMingxi::iQingdan},
                   {1249, "显示定额编号", &SetMingxi::iDinge},
                   {1185, "显示项目特征", &SetMingxi::iTezheng},
                   {1250, "显示名称", &SetMingxi::iMingcheng},
                   {1251, "显示规格", &SetMingxi::iGuige},
                   {1252, "显示单位", &SetMingxi::iDanwei},
                   {1242, "显示计算式", &SetMingxi::iJisuanshi},
                   {1253, "显示小计", &SetMingxi::iXiaoji},
                   {1254, "显示倍数", &SetMingxi::iBeishu},
                   {1255, "显示合计", &SetMingxi::iHeji},
                   {1256, "显示总计", &SetMingxi::iZongji},
                   // The detail table fills the iFenbu column from the rows'
                   // floors and the iBuwei column from their rooms.
                   {1243, "显示楼层", &SetMingxi::iFenbu},
                   {1036, "显示分部分项", &SetMingxi::iBuwei}},
                  true, "注意：如果此项选中，明细表不支持排序，反之可以排序。")
{
}

void CCtrlMingxi::SavePage()
{
    settingsdb::StoreMingxi(SettingsDb(), Values());
}

CCtrlShujulie::CCtrlShujulie(wxWindow* parent) : CSettingsPage(parent, IDD)
{
    auto* sizer = new wxGridSizer(3, wxSize(8, 2));
    for (const char* label : {"扣减", "增量", "项目名称", "项目位置", "单位", "房号", "楼层", "描述", "小数点", "计算规则",
                              "计算式", "倍数", "工程量"})
        AddCheck(sizer, wxID_ANY, label);
    for (const char* label : {"特征", "系统", "支路", "厚度(m)", "D值", "变量"})
        AddCheck(sizer, wxID_ANY, label, kHidden);
    SetSizer(sizer);
}

namespace {

// Binds a box to a column width whose sign carries the visibility: 80 is a shown column of width
// 80, -80 the same column switched off. One number holds both the switch and the width to return
// to.
struct RowBox {
    int id;
    const char* label;
    int SetRow::*width;
    bool hidden = false;
};

// iShijian has a hidden box bound to nothing: its width passes through.
const RowBox kRowBoxes[] = {
    {1038, "房号", &SetRow::iBuwei},       {1039, "楼层", &SetRow::iFenbu},     {1187, "描述", &SetRow::iYongtu},
    {1042, "项目名称", &SetRow::iMingcheng}, {1043, "项目位置", &SetRow::iGuige}, {1191, "计算规则", &SetRow::iGuize},
    {1186, "单位", &SetRow::iDanwei},      {1149, "小数点", &SetRow::iDian},    {1337, "计算式", &SetRow::iGong},
    {1037, "扣减", &SetRow::iQingdan},     {1036, "增量", &SetRow::iDinge},     {1338, "小计", &SetRow::iXiaoji},
    {1044, "倍数", &SetRow::iBeishu},      {1340, "合计", &SetRow::iHeji},
    {1040, "系统", &SetRow::iXitong, kHidden},   {1041, "支路", &SetRow::iZhilu, kHidden},
    {1185, "特征", &SetRow::iTezheng, kHidden},  {1343, "厚度(m)", &SetRow::iH, kHidden},
    {1344, "D值", &SetRow::iD, kHidden},
};

}  // namespace

// Unlike in CSwitchPage the boxes get no click handler: a tick stays in the control until SavePage
// reads it, so closing without saving has nothing of this page to take back.
CCtrlRow::CCtrlRow(wxWindow* parent) : CSettingsPage(parent, IDD)
{
    auto* sizer = new wxGridSizer(3, wxSize(8, 2));
    for (const RowBox& entry : kRowBoxes)
        m_boxes[entry.id] = AddCheck(sizer, entry.id, entry.label, entry.hidden);
    // This box is not entered in m_boxes, so Box(1342) gives null and neither LoadPage nor
    // SavePage touches it.
    AddCheck(sizer, 1342, "时间", kHidden);
    SetSizer(sizer);
}

void CCtrlRow::LoadPage()
{
    const SetRow& widths = Settings().m_setRow;
    for (const RowBox& entry : kRowBoxes)
        m_boxes[entry.id]->SetValue(widths.*entry.width > 0);
}

void CCtrlRow::SavePage()
{
    SetRow widths = Settings().m_setRow;
    for (const RowBox& entry : kRowBoxes) {
        // The sign flips only when box and width disagree. At 80 with the box cleared, false
        // differs from true and the width becomes -80; ticked and saved again it is back at 80. A
        // width of 0 stays 0.
        int& width = widths.*entry.width;
        // The magnitude stays, so a column shown again gets its old width back.
        if (m_boxes[entry.id]->GetValue() != (width > 0))
            width = -width;
    }
    StoreRowWidths(SettingsDb(), Settings(), widths);
}

wxCheckBox* CCtrlRow::Box(int id) const
{
    const auto found = m_boxes.find(id);
    return found == m_boxes.end() ? nullptr : found->second;
}

CCtrlXiala::CCtrlXiala(wxWindow* parent) : CSettingsPage(parent, IDD)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const auto radio = [&](int id, const char* label, long style) {
        auto* button = new wxRadioButton(this, id, wxString::FromUTF8(label), wxDefaultPosition, wxDefaultSize, style);
        sizer->Add(button, 0, wxALL, 3);
        return button;
    };
    // wxRB_GROUP opens a new group, and a button without it joins the group opened last. The four
    // calls must keep this order, or a click in one pair would switch off a button of the other.
    m_zhuAdded = radio(1180, "名称项下拉框中显示已添加数据", wxRB_GROUP);
    m_zhuMoban = radio(1181, "名称项下拉框中显示模板数据", 0);
    m_xiangAdded = radio(1175, "下拉框中显示已添加数据", wxRB_GROUP);
    m_xiangMoban = radio(1176, "下拉框中显示模板数据", 0);
    for (wxRadioButton* hidden : {m_xiangAdded, m_xiangMoban}) {
        hidden->Hide();
        hidden->Disable();
    }
    m_qingdan = AddCheck(sizer, 1037, "清单项下拉框选中时候同时修改名称及单位项");
    m_dinge = AddCheck(sizer, 1036, "定额项下拉框选中时候同时修改名称、规格、单位项");
    SetSizer(sizer);

    // The group switches the partner off; the settings follow the choice.
    SetXiala& x = Settings().m_setXiala;
    // Each click writes both flags of its pair, so that exactly one is 1 afterwards. The handlers
    // hold a reference into AppSettings; the settings window undoes changes by assigning to that
    // same object, so the reference stays valid.
    m_zhuAdded->Bind(wxEVT_RADIOBUTTON, [&x](wxCommandEvent&) {
        x.iZhuMoban = 0;
        x.iZhuAdded = 1;
    });
    m_zhuMoban->Bind(wxEVT_RADIOBUTTON, [&x](wxCommandEvent&) {
        x.iZhuMoban = 1;
        x.iZhuAdded = 0;
    });
    m_xiangAdded->Bind(wxEVT_RADIOBUTTON, [&x](wxCommandEvent&) {
        x.iXiangMoban = 0;
        x.iXiangAdded = 1;
    });
    m_xiangMoban->Bind(wxEVT_RADIOBUTTON, [&x](wxCommandEvent&) {
        x.iXiangMoban = 1;
        x.iXiangAdded = 0;
    });
    m_qingdan->Bind(wxEVT_CHECKBOX,
                    [this](wxCommandEvent&) { Settings().m_setQingdanDinge.iQingdan = m_qingdan->GetValue() ? 1 : 0; });
    m_dinge->Bind(wxEVT_CHECKBOX,
                  [this](wxCommandEvent&) { Settings().m_setQingdanDinge.iDinge = m_dinge->GetValue() ? 1 : 0; });
}

// When both flags of a pair are nonzero the Added button wins, as it is tested first. SetValue
// raises no event, so loading leaves the flags in memory unchanged.
void CCtrlXiala::LoadPage()
{
    const SetXiala& x = Settings().m_setXiala;
    // A radio group always keeps one button on: the stored one is switched
    // on, and a pair of zeros leaves the buttons as they were.
    if (x.iZhuAdded != 0)
        m_zhuAdded->SetValue(true);
    else if (x.iZhuMoban != 0)
        m_zhuMoban->SetValue(true);
    if (x.iXiangAdded != 0)
        m_xiangAdded->SetValue(true);
    else if (x.iXiangMoban != 0)
        m_xiangMoban->SetValue(true);
    m_qingdan->SetValue(Settings().m_setQingdanDinge.iQingdan != 0);
    m_dinge->SetValue(Settings().m_setQingdanDinge.iDinge != 0);
}

void CCtrlXiala::SavePage()
{
    settingsdb::StoreXiala(SettingsDb(), Settings().m_setXiala, Settings().m_setQingdanDinge);
}
