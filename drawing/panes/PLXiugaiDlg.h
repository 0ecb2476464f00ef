// 批量修改对话框: conditions on up to twelve row fields (left) and new
// values for up to twelve fields (right); the data table shows the rows that
// meet every ticked condition, or changes them. A tree of the drawing
// window's norm library fills the item fields to change on a double click.
// Modeless: the data table makes it hidden once and keeps it; 取消, Escape
// and the close box only hide it.
#pragma once

#include <wx/dialog.h>
#include <wx/treectrl.h>

#include <string>
#include <vector>

class COutputWnd;
class RowData;
class wxCheckBox;
class wxTextCtrl;

class CPLXiugaiDlg : public wxDialog {
public:
    enum { IDD = 376 };
    enum ControlId {
        IDC_TREE = 1072,
        IDC_PREVIEW = 1073,  // 查看符合条件的数据
        IDC_MODIFY = 1074,   // 修改
        IDC_CANCEL = 1075,   // 取消
        // Condition check box and edit, then change check box and edit, per field.
        IDC_IF_DINGE = 1036, IDC_IF_DINGE_TEXT = 1052, IDC_SET_DINGE = 1045, IDC_SET_DINGE_TEXT = 1063,
        IDC_IF_QINGDAN = 1037, IDC_IF_QINGDAN_TEXT = 1053, IDC_SET_QINGDAN = 1046, IDC_SET_QINGDAN_TEXT = 1064,
        IDC_IF_BUWEI = 1038, IDC_IF_BUWEI_TEXT = 1054, IDC_SET_BUWEI = 1047, IDC_SET_BUWEI_TEXT = 1065,
        IDC_IF_FENBU = 1039, IDC_IF_FENBU_TEXT = 1055, IDC_SET_FENBU = 1048, IDC_SET_FENBU_TEXT = 1066,
        IDC_IF_XITONG = 1040, IDC_IF_XITONG_TEXT = 1056, IDC_SET_XITONG = 1049, IDC_SET_XITONG_TEXT = 1067,
        IDC_IF_ZHILU = 1041, IDC_IF_ZHILU_TEXT = 1057, IDC_SET_ZHILU = 1050, IDC_SET_ZHILU_TEXT = 1068,
        IDC_IF_BEIZHU = 1187, IDC_IF_BEIZHU_TEXT = 1077, IDC_SET_BEIZHU = 1082, IDC_SET_BEIZHU_TEXT = 1083,
        IDC_IF_MINGCHENG = 1042, IDC_IF_MINGCHENG_TEXT = 1058, IDC_SET_MINGCHENG = 1051, IDC_SET_MINGCHENG_TEXT = 1069,
        IDC_IF_GUIGE = 1043, IDC_IF_GUIGE_TEXT = 1059, IDC_SET_GUIGE = 1061, IDC_SET_GUIGE_TEXT = 1070,
        IDC_IF_DANWEI = 1186, IDC_IF_DANWEI_TEXT = 1079, IDC_SET_DANWEI = 1084, IDC_SET_DANWEI_TEXT = 1085,
        IDC_IF_XISHU = 1044, IDC_IF_XISHU_TEXT = 1060, IDC_SET_XISHU = 1062, IDC_SET_XISHU_TEXT = 1071,
        IDC_IF_GUIZE = 1191, IDC_IF_GUIZE_TEXT = 1078, IDC_SET_GUIZE = 1080, IDC_SET_GUIZE_TEXT = 1081,
    };

    explicit CPLXiugaiDlg(wxWindow* parent);

    // A ticked condition: the row's field must equal the text exactly.
    struct Condition {
        std::string RowData::*field;
        std::string text;  // UTF-8
    };
    // A ticked change: the field's row column and the new text.
    struct Change {
        std::string RowData::*field;
        const char* column;
        std::string text;  // UTF-8, as typed
    };
    // The ticked conditions, top to bottom.
    std::vector<Condition> Conditions() const;
    // The ticked changes in the order they are applied: 增量, 扣减, 楼层,
    // 房号, 系统, 支路, 项目名称, 项目位置, 倍数, 用途, 单位, 计算规则.
    std::vector<Change> Changes() const;

    // Every check box unticked, every edit emptied and disabled.
    void ClearFields();
    // Each condition edit gets the row's value of its field.
    void PreloadConditions(const RowData& row);
    // The tree from the drawing window's norm library, the first time only.
    void FillNormTree();
    // A double-clicked item or size fills 项目名称, 项目位置, 扣减 and 增量
    // to change from the library.
    void OnTreeDblClk(wxTreeEvent& event);
    void OnPreview();
    void OnModify();

    COutputWnd* m_pOutputWnd = nullptr;
    int m_iTreeFilled = 0;

private:
    struct Line {
        wxCheckBox* ifUse = nullptr;
        wxTextCtrl* ifText = nullptr;
        wxCheckBox* setUse = nullptr;
        wxTextCtrl* setText = nullptr;
    };
    // Top to bottom: 增量, 扣减, 房号, 楼层, 系统, 支路, 用途, 项目名称,
    // 项目位置, 单位, 倍数, 计算规则.
    Line m_lines[12];
    wxTreeCtrl* m_tree = nullptr;

    wxDECLARE_CLASS(CPLXiugaiDlg);
};
