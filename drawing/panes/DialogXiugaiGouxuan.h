// 修改勾选: which fields of the data table's ticked rows change and how.
// Each field is a check box that enables its edit box (and its option
// boxes); a text may replace the field or go before or after it, and the
// multiple may also be added to or multiplied. The dialog only collects the
// answers; COutputWnd::OnModifyTickedRows applies them.
//
//   CDialogXiugaiGouxuan dialog(pane);
//   dialog.m_pVariables = &project.m_mapVariables;
//   if (dialog.ShowModal() == wxID_OK) { ... read the members ... }
#pragma once

#include "VeltranoMfc/Expression.h"

#include <wx/dialog.h>

class wxCheckBox;
class wxTextCtrl;

class CDialogXiugaiGouxuan : public wxDialog {
public:
    enum { IDD = 374 };
    enum ControlId {
        // check box, edit box, "加到原数据前", "加到原数据后"
        IDC_FENBU = 1036, IDC_FENBU_TEXT = 1044, IDC_FENBU_BEFORE = 1320, IDC_FENBU_AFTER = 1321,
        IDC_BUWEI = 1037, IDC_BUWEI_TEXT = 1045, IDC_BUWEI_BEFORE = 1245, IDC_BUWEI_AFTER = 1322,
        IDC_XITONG = 1038, IDC_XITONG_TEXT = 1046, IDC_XITONG_BEFORE = 1248, IDC_XITONG_AFTER = 1323,
        IDC_ZHILU = 1039, IDC_ZHILU_TEXT = 1047, IDC_ZHILU_BEFORE = 1250, IDC_ZHILU_AFTER = 1324,
        IDC_BEIZHU = 1052, IDC_BEIZHU_TEXT = 1053, IDC_BEIZHU_BEFORE = 1252, IDC_BEIZHU_AFTER = 1325,
        IDC_MINGCHENG = 1040, IDC_MINGCHENG_TEXT = 1048, IDC_MINGCHENG_BEFORE = 1254, IDC_MINGCHENG_AFTER = 1326,
        IDC_GUIGE = 1041, IDC_GUIGE_TEXT = 1049, IDC_GUIGE_BEFORE = 1256, IDC_GUIGE_AFTER = 1257,
        IDC_GUIZE = 1054, IDC_GUIZE_TEXT = 1055,
        IDC_DANWEI = 1042, IDC_DANWEI_TEXT = 1050,
        // "在原倍数上加", "在原倍数上乘"
        IDC_XISHU = 1043, IDC_XISHU_TEXT = 1051, IDC_XISHU_ADD = 1319, IDC_XISHU_MULTIPLY = 1244,
        IDC_MODIFY = wxID_OK,
    };

    explicit CDialogXiugaiGouxuan(wxWindow* parent);

    // 1 when the field is to change.
    int m_iFenbu = 0, m_iBuwei = 0, m_iXitong = 0, m_iZhilu = 0, m_iMingcheng = 0, m_iGuige = 0, m_iDanwei = 0,
        m_iXishu = 0, m_iBeizhu = 0, m_iGuize = 0;
    // 0 the text replaces the field, 1 goes before it, 2 after it.
    int m_iFenbuPos = 0, m_iBuweiPos = 0, m_iXitongPos = 0, m_iZhiluPos = 0, m_iBeizhuPos = 0, m_iMingchengPos = 0,
        m_iGuigePos = 0;
    wxString m_strFenbu, m_strBuwei, m_strXitong, m_strZhilu, m_strMingcheng, m_strGuige, m_strDanwei, m_strXishu,
        m_strBeizhu, m_strGuize;
    // 0 the text replaces the multiple, 1 is added to it, 2 multiplies it.
    int m_iXishuMode = 0;
    // The project's variables a multiple may name; null: none.
    const CValueMap* m_pVariables = nullptr;

    // 修改: refuses (one message, the dialog stays) when nothing is ticked,
    // the multiple or the rule is ticked empty or the multiple gives no
    // value with m_pVariables; else fills the members and ends with wxID_OK.
    void OnOkClicked(wxCommandEvent& event);

private:
    struct Line {
        wxCheckBox* use = nullptr;
        wxTextCtrl* text = nullptr;
        wxCheckBox* first = nullptr;   // "加到原数据前" or "在原倍数上加"
        wxCheckBox* second = nullptr;  // "加到原数据后" or "在原倍数上乘"
        int* flag = nullptr;
        int* pos = nullptr;            // null for 规则, 单位 and 倍数
        wxString* value = nullptr;
    };
    // Top to bottom: 楼层, 房号, 系统, 支路, 描述, 名称, 位置, 规则, 单位, 倍数.
    Line m_lines[10];
    enum { kLineGuize = 7, kLineDanwei = 8, kLineXishu = 9 };

    void OnUse(Line& line);

    wxDECLARE_CLASS(CDialogXiugaiGouxuan);
};
