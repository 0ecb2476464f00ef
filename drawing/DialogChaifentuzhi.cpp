/*
 * Asks for the name of a new drawing and whether to hide the split part in the old one. OnOK tests
 * the name in order: empty, refused by DrawingNameRefusal, already in the project. The first test
 * that fails shows its message and returns to the name box without ending the dialog, and the
 * results are stored only after all have passed.
 */
#include "drawing/DialogChaifentuzhi.h"

#include "project/ProjectNames.h"
#include "Ordaline/Records.h"
#include "platform/DialogPlacement.h"
#include "platform/Message.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// The project is kept by reference and asked again at each OK, so it must outlive the dialog.
CDialogChaifentuzhi::CDialogChaifentuzhi(wxWindow* parent, const Project& project)
    : wxDialog(parent, IDD, wxString::FromUTF8("拆分图纸")), m_project(project)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8("新图纸名称：")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
              8);
    m_name = new wxTextCtrl(this, IDC_NAME, wxString(), wxDefaultPosition, ConvertDialogToPixels(wxSize(120, -1)));
    line->Add(m_name, 1, wxEXPAND);
    column->Add(line, 0, wxEXPAND | wxALL, 10);
    m_hide = new wxCheckBox(this, IDC_HIDE, wxString::FromUTF8("隐藏原图纸中被拆分部分"));
    m_hide->SetValue(true);
    column->Add(m_hide, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    platform::CentreOnOwner(*this);
    m_name->SetFocus();
    Bind(wxEVT_BUTTON, &CDialogChaifentuzhi::OnOK, this, wxID_OK);
}

void CDialogChaifentuzhi::OnOK(wxCommandEvent&)
{
    // Taken as typed: a drawing's name may be blanks, and only an empty one
    // names nothing.
    const wxString name = m_name->GetValue();
    if (name.empty()) {
        platform::Inform(wxString::FromUTF8("请输入图纸名称！"), this);
        m_name->SetFocus();
        return;
    }
    // The refusal is itself the text for the user; an empty one means that the name is accepted.
    if (const std::string refusal = DrawingNameRefusal(platform::ToUtf8(name)); !refusal.empty()) {
        platform::Inform(platform::ToWx(refusal), this);
        m_name->SetFocus();
        return;
    }
    if (m_project.FindDrawing(platform::ToUtf8(name))) {
        platform::Inform(wxString::FromUTF8("图纸名称已存在，请重新输入一个图纸名称！"), this);
        m_name->SetFocus();
        return;
    }
    // Written only here, so after a cancel m_strName is still empty and m_iHide still 1.
    m_strName = name;
    m_iHide = m_hide->GetValue() ? 1 : 0;
    EndModal(wxID_OK);
}
