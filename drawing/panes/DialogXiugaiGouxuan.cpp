/*
 * Builds ten field lines from parallel tables and copies what the user entered into public members
 * when 修改 is accepted. Each Line ties a row of controls to the members it fills, so one loop
 * builds all rows and another reads them back. OnUse keeps a row's boxes enabled only while its
 * field is ticked. OnOkClicked makes all its checks before the first write, so a refused press
 * leaves the members as they were. The caller reads them after ShowModal returns wxID_OK.
 */
#include "drawing/panes/DialogXiugaiGouxuan.h"

#include "drawing/panes/RowFieldChecks.h"
#include "platform/DialogPlacement.h"
#include "platform/Message.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <string>

wxIMPLEMENT_CLASS(CDialogXiugaiGouxuan, wxDialog);

namespace {

// A zero in first means the row has no option boxes; its two option captions are then null and are
// not read.
struct DialogXiugaiGouxuanLayout {
    int use, text, first, second;
    const char* caption;
    const char* firstCaption;
    const char* secondCaption;
    bool shown;
};

}  // namespace

CDialogXiugaiGouxuan::CDialogXiugaiGouxuan(wxWindow* parent)
    : wxDialog(parent, IDD, wxString::FromUTF8("修改勾选"))
{
    const char* before = "加到原数据前";
    const char* after = "加到原数据后";
    // The order must match flags, positions and values below as well as kLineGuize (7) and
    // kLineXishu (9). Moving a row in one place only would store a text in another field's member
    // or check the wrong line.
    const DialogXiugaiGouxuanLayout layouts[10] = {
        {IDC_FENBU, IDC_FENBU_TEXT, IDC_FENBU_BEFORE, IDC_FENBU_AFTER, "楼层", before, after, true},
        {IDC_BUWEI, IDC_BUWEI_TEXT, IDC_BUWEI_BEFORE, IDC_BUWEI_AFTER, "房号", before, after, true},
        {IDC_XITONG, IDC_XITONG_TEXT, IDC_XITONG_BEFORE, IDC_XITONG_AFTER, "系统", before, after, false},
        {IDC_ZHILU, IDC_ZHILU_TEXT, IDC_ZHILU_BEFORE, IDC_ZHILU_AFTER, "支路", before, after, false},
        {IDC_BEIZHU, IDC_BEIZHU_TEXT, IDC_BEIZHU_BEFORE, IDC_BEIZHU_AFTER, "描述", before, after, true},
        {IDC_MINGCHENG, IDC_MINGCHENG_TEXT, IDC_MINGCHENG_BEFORE, IDC_MINGCHENG_AFTER, "名称", before, after, true},
        {IDC_GUIGE, IDC_GUIGE_TEXT, IDC_GUIGE_BEFORE, IDC_GUIGE_AFTER, "位置", before, after, true},
        {IDC_GUIZE, IDC_GUIZE_TEXT, 0, 0, "规则", nullptr, nullptr, true},
        {IDC_DANWEI, IDC_DANWEI_TEXT, 0, 0, "单位", nullptr, nullptr, true},
        {IDC_XISHU, IDC_XISHU_TEXT, IDC_XISHU_ADD, IDC_XISHU_MULTIPLY, "倍数", "在原倍数上加", "在原倍数上乘", true},
    };
    int* flags[10] = {&m_iFenbu, &m_iBuwei, &m_iXitong, &m_iZhilu, &m_iBeizhu,
                      &m_iMingcheng, &m_iGuige, &m_iGuize, &m_iDanwei, &m_iXishu};
    // 倍数 has option boxes but a null position, because its choice goes to m_iXishuMode. The null
    // also keeps its two boxes from excluding each other.
    int* positions[10] = {&m_iFenbuPos, &m_iBuweiPos, &m_iXitongPos, &m_iZhiluPos, &m_iBeizhuPos,
                          &m_iMingchengPos, &m_iGuigePos, nullptr, nullptr, nullptr};
    wxString* values[10] = {&m_strFenbu, &m_strBuwei, &m_strXitong, &m_strZhilu, &m_strBeizhu,
                            &m_strMingcheng, &m_strGuige, &m_strGuize, &m_strDanwei, &m_strXishu};

    auto* grid = new wxFlexGridSizer(4, wxSize(8, 4));
    grid->AddGrowableCol(1, 1);
    const wxSize boxSize = ConvertDialogToPixels(wxSize(140, -1));
    for (int i = 0; i < 10; ++i) {
        const DialogXiugaiGouxuanLayout& layout = layouts[i];
        // The handlers below keep this reference. That holds because m_lines is a member array
        // whose elements do not move while the dialog lives.
        Line& line = m_lines[i];
        line.flag = flags[i];
        line.pos = positions[i];
        line.value = values[i];
        line.use = new wxCheckBox(this, layout.use, wxString::FromUTF8(layout.caption));
        line.text = new wxTextCtrl(this, layout.text, wxString(), wxDefaultPosition, boxSize);
        line.text->Disable();
        grid->Add(line.use, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(line.text, 0, wxALIGN_CENTER_VERTICAL | wxEXPAND);
        if (layout.first) {
            line.first = new wxCheckBox(this, layout.first, wxString::FromUTF8(layout.firstCaption));
            line.second = new wxCheckBox(this, layout.second, wxString::FromUTF8(layout.secondCaption));
            line.first->Disable();
            line.second->Disable();
            grid->Add(line.first, 0, wxALIGN_CENTER_VERTICAL);
            grid->Add(line.second, 0, wxALIGN_CENTER_VERTICAL);
            // Before and after exclude each other; the multiple's add and
            // multiply do not (multiply wins when both are ticked).
            if (line.pos) {
                // SetValue raises no check box event, so the two handlers do not set each other
                // off. Both boxes may be left unticked, which means the text replaces the field.
                line.first->Bind(wxEVT_CHECKBOX, [&line](wxCommandEvent&) {
                    if (line.first->GetValue())
                        line.second->SetValue(false);
                });
                line.second->Bind(wxEVT_CHECKBOX, [&line](wxCommandEvent&) {
                    if (line.second->GetValue())
                        line.first->SetValue(false);
                });
            }
        } else {
            // The grid fills four cells per row; without these two the next field would start in
            // this row's third column.
            grid->AddSpacer(0);
            grid->AddSpacer(0);
        }
        // All four controls are hidden without a null test, so a row that is not shown must have
        // option boxes, as 系统 and 支路 do. Since the user cannot tick them, their flags come out 0.
        if (!layout.shown)
            for (wxWindow* w : {static_cast<wxWindow*>(line.use), static_cast<wxWindow*>(line.text),
                                static_cast<wxWindow*>(line.first), static_cast<wxWindow*>(line.second)})
                w->Hide();
        line.use->Bind(wxEVT_CHECKBOX, [this, &line](wxCommandEvent&) { OnUse(line); });
    }

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* modify = new wxButton(this, IDC_MODIFY, wxString::FromUTF8("修改"));
    modify->SetDefault();
    buttons->Add(modify, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, wxString::FromUTF8("取消")));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 10);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    platform::CentreOnOwner(*this);
    // IDC_MODIFY is wxID_OK. This handler does not skip the event, so the standard OK handling of
    // wxDialog cannot close the dialog after a refusal.
    Bind(wxEVT_BUTTON, &CDialogXiugaiGouxuan::OnOkClicked, this, IDC_MODIFY);
}

void CDialogXiugaiGouxuan::OnUse(Line& line)
{
    // Unticking only disables the boxes; their text and options come back when the field is ticked
    // again.
    const bool on = line.use->GetValue();
    line.text->Enable(on);
    if (line.first) {
        line.first->Enable(on);
        line.second->Enable(on);
    }
}

void CDialogXiugaiGouxuan::OnOkClicked(wxCommandEvent&)
{
    bool any = false;
    for (const Line& line : m_lines)
        any = any || line.use->GetValue();
    // Each refusal returns at once, so one press shows at most one message.
    if (!any) {
        platform::Inform(wxString::FromUTF8("请在要修改项上输入要修改的内容！"), this);
        return;
    }
    const Line& multiple = m_lines[kLineXishu];
    // Emptiness is tested before the value, so an empty multiple gets its own message. Fields
    // other than the multiple and the rule may be ticked with an empty text.
    if (multiple.use->GetValue() && multiple.text->GetValue().empty()) {
        platform::Inform(wxString::FromUTF8("系数项不可以为空!"), this);
        return;
    }
    // A multiple the quantities could not be counted by would drop the rows out of every total.
    if (multiple.use->GetValue()) {
        // An empty refusal means the multiple is accepted; otherwise it is the message to show,
        // and the focus goes to the box to correct.
        if (const std::string refusal = MultipleRefusal(m_pVariables, platform::ToUtf8(multiple.text->GetValue()));
            !refusal.empty()) {
            platform::Inform(platform::ToWx(refusal), this);
            multiple.text->SetFocus();
            return;
        }
    }
    const Line& rule = m_lines[kLineGuize];
    if (rule.use->GetValue() && rule.text->GetValue().empty()) {
        platform::Inform(wxString::FromUTF8("规则项不可以为空!"), this);
        return;
    }
    // An unticked field stores 0 and an empty text, but its position is still written from its
    // boxes, so the flag has to be read first.
    for (Line& line : m_lines) {
        const bool on = line.use->GetValue();
        *line.flag = on ? 1 : 0;
        *line.value = on ? line.text->GetValue() : wxString();
        if (line.pos)
            *line.pos = line.second->GetValue() ? 2 : line.first->GetValue() ? 1 : 0;
    }
    // Multiply is looked at first: both boxes ticked give 2, only add gives 1, neither gives 0.
    m_iXishuMode = multiple.second->GetValue() ? 2 : multiple.first->GetValue() ? 1 : 0;
    EndModal(wxID_OK);
}
