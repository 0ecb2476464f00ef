/*
 * Offers the ways to turn texts into rows as check boxes that behave like radio buttons. OnChoice
 * keeps exactly one box ticked, and OnOK turns the position of that box into m_iMode before
 * closing.
 */
#include "drawing/DialogPDXSet.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>

wxIMPLEMENT_CLASS(CDialogPDXSet, wxDialog);

CDialogPDXSet::CDialogPDXSet(wxWindow* parent)
    : wxDialog(parent, IDD, wxString::FromUTF8("配电箱数数量功能设置对话框"))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const struct {
        int id;
        const char* caption;
    } boxes[3] = {
        {IDC_SAME_TEXT_COUNTED, "相同文字只生成一行数据，有几个相同文字工程量为几个"},
        {IDC_SAME_TEXT_ONCE, "相同文字只生成一行数据，并且工程量只记为1"},
        {IDC_EVERY_TEXT, "每个文字都要生成一行数据"},
    };
    for (int i = 0; i < 3; ++i) {
        m_boxes[i] = new wxCheckBox(this, boxes[i].id, wxString::FromUTF8(boxes[i].caption));
        sizer->Add(m_boxes[i], 0, wxALL, 6);
        wxCheckBox* box = m_boxes[i];
        box->Bind(wxEVT_CHECKBOX, [this, box](wxCommandEvent&) { OnChoice(box); });
    }
    // Hidden but kept in the array, so the third box still answers 3 and mode 2 keeps its place.
    m_boxes[1]->Hide();
    m_boxes[2]->SetValue(true);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, wxString::FromUTF8("确定")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, wxString::FromUTF8("取消")));
    buttons->Realize();
    sizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 6);
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, &CDialogPDXSet::OnOK, this, wxID_OK);
}

// SetValue sends no check box event, so setting the boxes here does not call this handler again.
void CDialogPDXSet::OnChoice(wxCheckBox* clicked)
{
    // One choice always stands: clicking the ticked box keeps it ticked.
    for (wxCheckBox* box : m_boxes)
        box->SetValue(box == clicked);
}

void CDialogPDXSet::OnOK(wxCommandEvent&)
{
    // The mode is the index plus one: with the third box ticked, i is 2 and the mode 3.
    m_iMode = 0;
    for (int i = 0; i < 3; ++i)
        if (m_boxes[i]->GetValue())
            m_iMode = i + 1;
    EndModal(wxID_OK);
}
