// The settings pages of values: numbers, texts, colours, backups.
#include "settings/SettingsPages.h"

#include "Ordaline/ManageFile.h"
#include "ui/ButtonColor.h"
#include "settings/store/SettingsDatabase.h"
#include "settings/store/SettingsPageStore.h"
#include "platform/NumberFormat.h"
#include "platform/WxText.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Numbers show with six decimals and read back as the text's leading number.
wxString ShowNumber(double value)
{
    // The text is what gets stored later: a value such as 0.0000004 shows as 0.000000, and saving
    // the page then writes 0.
    return platform::ToWx(platform::FormatFixed(value, 6));
}

double ReadNumber(const wxTextCtrl* edit)
{
    // Whatever follows the number is dropped, so "12.5 mm" reads as 12.5 and a typed unit does no
    // harm.
    return settingsdb::LeadingDouble(platform::ToUtf8(edit->GetValue()));
}

int ReadInteger(const wxTextCtrl* edit)
{
    return settingsdb::LeadingInt(platform::ToUtf8(edit->GetValue()));
}

}  // namespace

CCtrlBeishu::CCtrlBeishu(wxWindow* parent) : CSettingsPage(parent, IDD)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_box = AddCheck(sizer, 1044, "添加工程量后，数据添加页上倍数项的值变为1。");
    SetSizer(sizer);
}

void CCtrlBeishu::LoadPage()
{
    // Only 0 and 1 are states of this box. Another value, say 2, leaves the box as it stood, and
    // SavePage then replaces that value with the box's 0 or 1.
    const int value = Settings().m_setBeishu.iBeishu;
    if (value == 0 || value == 1)
        m_box->SetValue(value == 1);
}

void CCtrlBeishu::SavePage()
{
    const int value = m_box->GetValue() ? 1 : 0;
    // The database comes first because this call can throw; assigning the block before it would
    // leave the program running with a value that was never stored.
    ManageFile().Access_Updata_Set_Beishu(SettingsDb(), value);
    Settings().m_setBeishu.iBeishu = value;
}

CCtrlBeifen::CCtrlBeifen(wxWindow* parent) : CSettingsPage(parent, IDD)
{
    // Twenty choices in all: 不限, the numbers 1 to 15, then 20, 30, 40 and 50.
    wxArrayString choices;
    choices.Add(wxString::FromUTF8("不限"));
    for (int n = 1; n <= 15; ++n)
        choices.Add(wxString::Format("%d", n));
    for (const char* n : {"20", "30", "40", "50"})
        choices.Add(n);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8("自动备份文件数量：")), 0,
               wxALIGN_CENTER_VERTICAL | wxALL, 4);
    // Without wxCB_READONLY the user may also type text that is not among the choices, so SavePage
    // can hand over any string, not just a listed one.
    m_combo = new wxComboBox(this, 1000, wxString(), wxDefaultPosition, wxSize(120, -1), choices, wxCB_DROPDOWN);
    sizer->Add(m_combo, 0, wxALL, 4);
    SetSizer(sizer);
}

void CCtrlBeifen::LoadPage()
{
    // Being editable, the combo box can show a stored text that is missing from its list, such as
    // 17.
    m_combo->SetValue(platform::ToWx(Settings().m_setBeifen.strVal));
}

void CCtrlBeifen::SavePage()
{
    // The page does not assign strVal itself: the block goes along with the new text, unlike in
    // the pages that call ManageFile and then set their group.
    settingsdb::StoreBeifen(SettingsDb(), Settings(), platform::ToUtf8(m_combo->GetValue()));
}

CCtrlJingdu::CCtrlJingdu(wxWindow* parent) : CSettingsPage(parent, IDD)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The index in m_edits is the link between control and field: LoadPage and SavePage use the
    // same 0, 1, 2, so a reordering here must be made in both.
    m_edits[0] = AddEdit(sizer, 1182, "两点相连最大判断距离：", "mm");
    m_edits[1] = AddEdit(sizer, 1183, "判断平行线重复最大距离：", "mm");
    m_edits[2] = AddEdit(sizer, 1098, "判断断线的最大角度：", "度");
    SetSizer(sizer);
}

void CCtrlJingdu::LoadPage()
{
    const SetJingdu& v = Settings().m_setJingdu;
    // ChangeValue, unlike SetValue, sends no text event, so filling the page does not look like
    // typing.
    m_edits[0]->ChangeValue(ShowNumber(v.fDianDian));
    m_edits[1]->ChangeValue(ShowNumber(v.fChongfu));
    m_edits[2]->ChangeValue(ShowNumber(v.fDuanxianDu));
}

void CCtrlJingdu::SavePage()
{
    // The braces fill the members in the order SetJingdu declares them. All three are doubles, so
    // swapping two there would still compile and would silently exchange the values.
    const SetJingdu v{ReadNumber(m_edits[0]), ReadNumber(m_edits[1]), ReadNumber(m_edits[2])};
    ManageFile().Access_Updata_Set_Jingdu(SettingsDb(), v.fDianDian, v.fChongfu, v.fDuanxianDu);
    Settings().m_setJingdu = v;
}

CCtrlTongbu::CCtrlTongbu(wxWindow* parent) : CSettingsPage(parent, IDD)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_boxes[0] = AddCheck(sizer, 1197, "选中测量图元时候是否把选中测量图元配线数据更新到工具栏配线列表处");
    m_boxes[1] = AddCheck(sizer, 1198, "选中立管图元时候，是否把立管高度更新到工具栏立管高度处");
    m_boxes[2] = AddCheck(sizer, 1199, "修改测量图元的I值时候，是否同时修改工具栏的配线");
    SetSizer(sizer);
    // Runs parallel to m_boxes: entry i is the field that box i writes, and LoadPage pairs them
    // the same way.
    int SetTongbu::*fields[3] = {&SetTongbu::iSelectXian, &SetTongbu::iSelectLiguan, &SetTongbu::iXiugaiXian};
    // The handlers outlive this loop, so i and the member pointer are captured by value; a
    // reference would dangle by the first click.
    for (int i = 0; i < 3; ++i)
        m_boxes[i]->Bind(wxEVT_CHECKBOX, [this, i, field = fields[i]](wxCommandEvent&) {
            Settings().m_setTongbu.*field = m_boxes[i]->GetValue() ? 1 : 0;
        });
}

void CCtrlTongbu::LoadPage()
{
    const SetTongbu& v = Settings().m_setTongbu;
    // Setting a check box from code raises no wxEVT_CHECKBOX, so loading does not run the
    // handlers. A stored 2 shows as ticked yet stays 2 in the block until the user clicks.
    m_boxes[0]->SetValue(v.iSelectXian != 0);
    m_boxes[1]->SetValue(v.iSelectLiguan != 0);
    m_boxes[2]->SetValue(v.iXiugaiXian != 0);
}

void CCtrlTongbu::SavePage()
{
    // Reads the block instead of the boxes, since the click handlers have already brought it up to
    // date; nothing is left to assign after the write.
    const SetTongbu& v = Settings().m_setTongbu;
    ManageFile().Access_Updata_Set_Tongbu(SettingsDb(), v.iSelectXian, v.iSelectLiguan, v.iXiugaiXian);
}

CCtrlBuxian::CCtrlBuxian(wxWindow* parent) : CSettingsPage(parent, IDD)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_edits[0] = AddEdit(sizer, 1211, "设备距离：", "mm");
    m_edits[1] = AddEdit(sizer, 1212, "断线长度：", "mm");
    m_edits[2] = AddEdit(sizer, 1213, "配线根数：", "条");
    // The one whole number among the edits: LoadPage shows it without decimals and SavePage reads
    // it with ReadInteger.
    m_edits[3] = AddEdit(sizer, 1098, "喷淋头处立管高度：", "米");
    m_edits[4] = AddEdit(sizer, 1099, "配电箱处立管高度：", "米");
    auto* group = new wxStaticBoxSizer(wxHORIZONTAL, this, wxString::FromUTF8("截断房号设置"));
    m_boxes[0] = AddCheck(group, 1214, "圆");
    m_boxes[1] = AddCheck(group, 1037, "块");
    m_boxes[2] = AddCheck(group, 1038, "闭合多段线");
    m_boxes[3] = AddCheck(group, 1039, "线交点");
    sizer->Add(group, 0, wxALL, 4);
    SetSizer(sizer);
}

void CCtrlBuxian::LoadPage()
{
    const SetBuxian& v = Settings().m_setBuxian;
    m_edits[0]->ChangeValue(ShowNumber(v.fShebei));
    m_edits[1]->ChangeValue(ShowNumber(v.fDuanxian));
    m_edits[2]->ChangeValue(wxString::Format("%d", v.iPeixian));
    // The two heights are kept as text and are not parsed on either path, so an empty edit stays
    // an empty string instead of becoming 0.
    m_edits[3]->ChangeValue(platform::ToWx(v.strLiguanPlt));
    m_edits[4]->ChangeValue(platform::ToWx(v.strLiguanPdx));
    m_boxes[0]->SetValue(v.iYuan != 0);
    m_boxes[1]->SetValue(v.iKuai != 0);
    m_boxes[2]->SetValue(v.iDuoduanxian != 0);
    m_boxes[3]->SetValue(v.iJiaodian != 0);
}

void CCtrlBuxian::SavePage()
{
    // Starts from defaults and replaces the whole group at the end. A field added to SetBuxian
    // must therefore be read here too, or each save resets it to its default.
    SetBuxian v;
    v.fShebei = ReadNumber(m_edits[0]);
    v.fDuanxian = ReadNumber(m_edits[1]);
    v.iPeixian = ReadInteger(m_edits[2]);
    v.strLiguanPlt = platform::ToUtf8(m_edits[3]->GetValue());
    v.strLiguanPdx = platform::ToUtf8(m_edits[4]->GetValue());
    v.iYuan = m_boxes[0]->GetValue() ? 1 : 0;
    v.iKuai = m_boxes[1]->GetValue() ? 1 : 0;
    v.iDuoduanxian = m_boxes[2]->GetValue() ? 1 : 0;
    v.iJiaodian = m_boxes[3]->GetValue() ? 1 : 0;
    ManageFile().Access_Updata_Set_Buxian(SettingsDb(), v.fShebei, v.fDuanxian, v.iPeixian, v.strLiguanPlt,
                                          v.strLiguanPdx, v.iYuan, v.iKuai, v.iDuoduanxian, v.iJiaodian);
    Settings().m_setBuxian = v;
}

CCtrlCeliang::CCtrlCeliang(wxWindow* parent) : CSettingsPage(parent, IDD)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_miaoshu = AddCheck(sizer, 1274, "添加工程量时测量图元的描述项加到计算式中");
    m_select = AddCheck(sizer, 1331, "选中新的测量图元，不取消前面被选中的测量图元的选中状态");
    SetSizer(sizer);
    // The two boxes belong to two different settings groups, although the page shows and stores
    // them together.
    m_miaoshu->Bind(wxEVT_CHECKBOX,
                    [this](wxCommandEvent&) { Settings().m_setCeliang.iMiaoshu = m_miaoshu->GetValue() ? 1 : 0; });
    m_select->Bind(wxEVT_CHECKBOX,
                   [this](wxCommandEvent&) { Settings().m_setSelectCL.iSelect = m_select->GetValue() ? 1 : 0; });
}

void CCtrlCeliang::LoadPage()
{
    // Only 1 ticks a box here, where the 同步 style of test (not 0) would also tick for 2. The block
    // keeps such a value until a click overwrites it.
    m_miaoshu->SetValue(Settings().m_setCeliang.iMiaoshu == 1);
    m_select->SetValue(Settings().m_setSelectCL.iSelect == 1);
}

void CCtrlCeliang::SavePage()
{
    // Both groups go into one call, taken from the block as the click handlers left it.
    settingsdb::StoreCeliang(SettingsDb(), Settings().m_setCeliang, Settings().m_setSelectCL);
}

namespace {

// One row of the table below: it ties an edit's id and label to the string it loads from and saves
// to, so the page needs no code per field.
struct TextField {
    int id;
    const char* label;
    std::string SetTuyuanMoren::*field;
    bool hidden = false;
};

// Row order is also the index into m_edits and decides the placement: rows 0 to 5 go into the
// first box, 6 to 11 into the second, 12 and 13 below. The V rows are hidden but still loaded and
// saved, so their texts survive. Ids need to differ only within a page: 1098 also occurs on two
// other pages here.
const TextField kElementDefaults[14] = {
    {1328, "L值：", &SetTuyuanMoren::strL},    {1329, "W值：", &SetTuyuanMoren::strW},
    {1330, "R值：", &SetTuyuanMoren::strR},    {1098, "C值：", &SetTuyuanMoren::strC},
    {1099, "S值：", &SetTuyuanMoren::strS},    {1100, "V值：", &SetTuyuanMoren::strV, true},
    {1101, "L值：", &SetTuyuanMoren::strQjL},  {1102, "W值：", &SetTuyuanMoren::strQjW},
    {1103, "R值：", &SetTuyuanMoren::strQjR},  {1104, "C值：", &SetTuyuanMoren::strQjC},
    {1105, "S值：", &SetTuyuanMoren::strQjS},  {1106, "V值：", &SetTuyuanMoren::strQjV, true},
    {1179, "立管描述：", &SetTuyuanMoren::strLiguan}, {1080, "桥架立管描述：", &SetTuyuanMoren::strQjLiguan},
};

}  // namespace

CCtrlTuyuanMoren::CCtrlTuyuanMoren(wxWindow* parent) : CSettingsPage(parent, IDD)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* first = new wxStaticBoxSizer(wxVERTICAL, this, wxString::FromUTF8("点选测量、测量尺产生的线和立管"));
    auto* second = new wxStaticBoxSizer(wxVERTICAL, this, wxString::FromUTF8("桥架内两点布线产生的线和立管"));
    for (int i = 0; i < 14; ++i) {
        // For example, i = 5 lands in the first box, i = 6 in the second and i = 12 directly on
        // the page.
        wxSizer* target = i < 6 ? static_cast<wxSizer*>(first) : i < 12 ? static_cast<wxSizer*>(second) : sizer;
        m_edits[i] = AddEdit(target, kElementDefaults[i].id, kElementDefaults[i].label, "", kElementDefaults[i].hidden);
    }
    // The loop has already put the two 立管 edits into the outer sizer, so the boxes are inserted at
    // 0 and 1 to stand above them; Add would place them last.
    sizer->Insert(0, first, 0, wxALL, 2);
    sizer->Insert(1, second, 0, wxALL, 2);
    SetSizer(sizer);
}

void CCtrlTuyuanMoren::LoadPage()
{
    const SetTuyuanMoren& v = Settings().m_setTuyuanMoren;
    for (int i = 0; i < 14; ++i)
        m_edits[i]->ChangeValue(platform::ToWx(v.*kElementDefaults[i].field));
}

void CCtrlTuyuanMoren::SavePage()
{
    // Every string of the fresh group is filled from its edit, hidden ones included. The block is
    // passed on with it and is not assigned here.
    SetTuyuanMoren v;
    for (int i = 0; i < 14; ++i)
        v.*kElementDefaults[i].field = platform::ToUtf8(m_edits[i]->GetValue());
    settingsdb::StoreTuyuanMoren(SettingsDb(), Settings(), v);
}

CCtrlChicun::CCtrlChicun(wxWindow* parent) : CSettingsPage(parent, IDD)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_edits[0] = AddEdit(sizer, 1177, "测量线宽度：", "mm");
    // Sizes 1 and 2 have hidden edits so that they pass from LoadPage to Sizes like the others;
    // without them the array handed back would lose both.
    m_edits[1] = AddEdit(sizer, 1178, "", "", true);
    m_edits[2] = AddEdit(sizer, 1179, "", "", true);
    m_edits[3] = AddEdit(sizer, 1180, "计数标记大小：", "mm");
    m_edits[4] = AddEdit(sizer, 1181, "文字大小：", "mm");
    m_edits[5] = AddEdit(sizer, 1100, "描述图元大小：", "mm");
    SetSizer(sizer);
}

void CCtrlChicun::LoadPage(const std::array<float, 6>& sizes)
{
    for (int i = 0; i < 6; ++i)
        m_edits[i]->ChangeValue(ShowNumber(sizes[i]));
}

std::array<float, 6> CCtrlChicun::Sizes() const
{
    std::array<float, 6> sizes{};
    // The float travels through six-decimal text: 0.1f shows as 0.100000 and reads back as the
    // same float, while digits beyond the sixth decimal are lost.
    for (int i = 0; i < 6; ++i)
        sizes[i] = static_cast<float>(ReadNumber(m_edits[i]));
    return sizes;
}

CCtrlDituCeliang::CCtrlDituCeliang(wxWindow* parent) : CSettingsPage(parent, IDD)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* colour = new wxStaticBoxSizer(wxVERTICAL, this, wxString::FromUTF8("底图显示颜色"));
    // wxRB_GROUP opens a new radio group and the next button joins it, which makes the two exclude
    // each other. Keep them created in this order with no other radio button between.
    m_original = new wxRadioButton(colour->GetStaticBox(), 1202, wxString::FromUTF8("默认为原色"), wxDefaultPosition,
                                   wxDefaultSize, wxRB_GROUP);
    m_custom = new wxRadioButton(colour->GetStaticBox(), 1203, wxString::FromUTF8("默认为自定义颜色"));
    colour->Add(m_original, 0, wxALL, 3);
    colour->Add(m_custom, 0, wxALL, 3);
    sizer->Add(colour, 0, wxALL, 4);
    m_lock = AddCheck(sizer, 1209, "软件打开后默认测量图元为锁定状态");
    const auto colourLine = [&](int id, const char* label) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(label)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        auto* button = new CButtonColor(this, id);
        line->Add(button);
        sizer->Add(line, 0, wxALL, 4);
        return button;
    };
    m_base = colourLine(1258, "自定义底图颜色设置");
    m_element = colourLine(1259, "默认测量图元颜色设置");
    SetSizer(sizer);

    // 1 stands for the original colour and 0 for the custom one; LoadPage tests the same two
    // values. Settings() is static, so these handlers capture nothing.
    m_original->Bind(wxEVT_RADIOBUTTON, [](wxCommandEvent&) { Settings().m_setDituCeliang.iDituColor = 1; });
    m_custom->Bind(wxEVT_RADIOBUTTON, [](wxCommandEvent&) { Settings().m_setDituCeliang.iDituColor = 0; });
    m_lock->Bind(wxEVT_CHECKBOX,
                 [this](wxCommandEvent&) { Settings().m_setDituCeliang.iLock = m_lock->GetValue() ? 1 : 0; });
    m_base->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        SetDituCeliang& v = Settings().m_setDituCeliang;
        // The colour reaches the block only when PickColor returns true; otherwise the three
        // fields keep their old values.
        if (m_base->PickColor()) {
            v.red = m_base->m_red;
            v.green = m_base->m_green;
            v.blue = m_base->m_blue;
        }
    });
    m_element->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        SetDituCeliang& v = Settings().m_setDituCeliang;
        if (m_element->PickColor()) {
            v.redCL = m_element->m_red;
            v.greenCL = m_element->m_green;
            v.blueCL = m_element->m_blue;
        }
    });
}

void CCtrlDituCeliang::LoadPage()
{
    const SetDituCeliang& v = Settings().m_setDituCeliang;
    // Any value other than 0 or 1 leaves both buttons alone. As SavePage writes the block's value,
    // it stays as it was until a button is chosen.
    if (v.iDituColor == 1)
        m_original->SetValue(true);
    else if (v.iDituColor == 0)
        m_custom->SetValue(true);
    if (v.iLock == 0 || v.iLock == 1)
        m_lock->SetValue(v.iLock == 1);
    m_base->SetColor(v.red, v.green, v.blue);
    m_element->SetColor(v.redCL, v.greenCL, v.blueCL);
}

void CCtrlDituCeliang::SavePage()
{
    // The handlers have already changed the block, so a write that throws leaves the clicked
    // values in it, unlike on the pages that assign after writing.
    const SetDituCeliang& v = Settings().m_setDituCeliang;
    ManageFile().Access_Updata_Set_DituCeliang(SettingsDb(), v.iDituColor, v.iLock, v.red, v.green, v.blue, v.redCL,
                                               v.greenCL, v.blueCL);
}

CCtrlYanseI::CCtrlYanseI(wxWindow* parent) : CSettingsPage(parent, IDD)
{
    auto* sizer = new wxFlexGridSizer(2, wxSize(6, 4));
    for (int i = 0; i < 10; ++i) {
        sizer->Add(new wxStaticText(this, wxID_ANY, wxString::Format(wxString::FromUTF8("I 值等于%d对应颜色："), i)), 0,
                   wxALIGN_CENTER_VERTICAL);
        m_buttons[i] = new CButtonColor(this, kButtonIds[i]);
        sizer->Add(m_buttons[i]);
        m_buttons[i]->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) {
            if (m_buttons[i]->PickColor())
                Settings().m_setColorI[i] = {m_buttons[i]->m_red, m_buttons[i]->m_green, m_buttons[i]->m_blue};
        });
    }
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(sizer, 0, wxALL, 6);
    SetSizer(outer);
}

void CCtrlYanseI::LoadPage()
{
    for (int i = 0; i < 10; ++i) {
        const SetColor& c = Settings().m_setColorI[i];
        m_buttons[i]->SetColor(c.iRed, c.iGreen, c.iBlue);
    }
}

void CCtrlYanseI::SavePage()
{
    // The colours passed are the block's own array, already updated by the button handlers, so
    // source and settings block overlap in this call.
    settingsdb::StoreColorI(SettingsDb(), Settings(), Settings().m_setColorI);
}
