// The scale dialog "比例尺设置": the drawing length and the real length of a
// horizontal and of a vertical line. The caller fills the two drawing
// lengths from the selected lines (mode 0, where they are shown and may
// be corrected) or leaves all four to the user (mode 1).
//
//   CDialogBilichi dialog(frame);
//   dialog.m_iMode = 0;
//   dialog.m_strTuzhiX = "5.00000";
//   if (dialog.ShowModal() == wxID_OK)
//       ... dialog.m_strShijiX ...   // trimmed; each text empty or a usable length
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class wxTextCtrl;

class CDialogBilichi : public wxDialog {
public:
    // Said under the lengths, before OK.
    static constexpr const char* kScaleClearsUndoNote =
        "设置比例后，本图纸的测量图元和数据行都按新比例重新计算，撤销记录将清空，以前的操作不能再撤销。";

    enum { IDD = 398 };
    enum ControlId { IDC_TUZHI_X = 1095, IDC_SHIJI_X = 1079, IDC_TUZHI_Y = 1096, IDC_SHIJI_Y = 1130 };

    explicit CDialogBilichi(wxWindow* parent);

    int ShowModal() override;

    // 1: every length is typed; 0: the drawing lengths come from the lines.
    int m_iMode = 0;
    // Horizontal drawing and real length, vertical drawing and real length.
    wxString m_strTuzhiX, m_strShijiX, m_strTuzhiY, m_strShijiY;

    // Whether a length text is one the scale can use: empty, or a positive
    // finite number.
    static bool IsUsableLength(const wxString& text);

private:
    // 确定: refuses, and stays open, while a length is not usable.
    void OnOk();

    wxTextCtrl* m_pTuzhiX = nullptr;
    wxTextCtrl* m_pShijiX = nullptr;
    wxTextCtrl* m_pTuzhiY = nullptr;
    wxTextCtrl* m_pShijiY = nullptr;
};
