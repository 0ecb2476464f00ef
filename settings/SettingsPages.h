// The pages of the settings window. Each page is a panel the window creates
// over its page area and shows when its tree item is chosen: LoadPage puts
// the current values into the controls, SavePage stores them into the
// settings block and the settings database (one transaction; it throws when
// the database refuses, and the block then keeps its values).
//
// Pages of switches: a click writes its settings field at once and SavePage
// only writes the table; 数据列显示 keeps signed widths (the sign is the
// column's visibility, the magnitude its width). Value pages read their
// controls only in SavePage, except those with click handlers.
#pragma once

#include "settings/store/AppSettings.h"

#include <wx/panel.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class wxCheckBox;
class wxComboBox;
class wxRadioButton;
class wxTextCtrl;
class CButtonColor;
class CSettingsListener;
class CGridCtrl;
class CProGridButton;
class CVuRaVO;
namespace platform {
class Database;
}

class CXPToolBar;
namespace frame {
class TickListEditor;
}

class CSettingsPage : public wxPanel {
public:
    CSettingsPage(wxWindow* parent, int idd);
    virtual void LoadPage() {}
    virtual void SavePage() {}

    const int m_idd;

protected:
    static SettingsBlock& Settings();
    // The open settings database; throws std::runtime_error when there is none.
    static platform::Database& SettingsDb();

    wxCheckBox* AddCheck(wxSizer* sizer, int id, const char* label, bool hidden = false, bool disabled = false);
    wxTextCtrl* AddEdit(wxSizer* sizer, int id, const char* label, const char* unit, bool hidden = false);
};

// One check box of a page of switches: its id, label, field and state in
// the page's layout.
template <class Group>
struct SwitchBox {
    int id;
    const char* label;
    int Group::*field;
    bool hidden = false;
    bool disabled = false;
};

// A page of switches over one settings group. With `onlyOnes`, LoadPage
// ticks the boxes whose value is 1; otherwise every box shows its value.
template <class Group>
class CSwitchPage : public CSettingsPage {
public:
    CSwitchPage(wxWindow* parent, int idd, Group SettingsBlock::*group, std::vector<SwitchBox<Group>> boxes,
                bool onlyOnes, const char* note = nullptr);
    void LoadPage() override;
    wxCheckBox* Box(int id) const;

protected:
    Group& Values() const { return Settings().*m_group; }

private:
    Group SettingsBlock::*m_group;
    std::vector<SwitchBox<Group>> m_switches;
    std::map<int, wxCheckBox*> m_boxes;
    bool m_onlyOnes;
};

class CCtrlZhuxiang : public CSwitchPage<SetZhuxiang> {
public:
    enum { IDD = 420 };
    explicit CCtrlZhuxiang(wxWindow* parent);
    void SavePage() override;
};

class CCtrlXiangguanxiang : public CSwitchPage<SetXiangguanxiang> {
public:
    enum { IDD = 421 };
    explicit CCtrlXiangguanxiang(wxWindow* parent);
    void SavePage() override;
};

class CCtrlTiqu : public CSwitchPage<SetTiqu> {
public:
    enum { IDD = 422 };
    explicit CCtrlTiqu(wxWindow* parent);
    void SavePage() override;
};

class CCtrlHuizong : public CSwitchPage<SetHuizong> {
public:
    enum { IDD = 434 };
    explicit CCtrlHuizong(wxWindow* parent);
    void SavePage() override;
};

class CCtrlTongji : public CSwitchPage<SetTongji> {
public:
    enum { IDD = 435 };
    explicit CCtrlTongji(wxWindow* parent);
    void SavePage() override;
};

class CCtrlMingxi : public CSwitchPage<SetMingxi> {
public:
    enum { IDD = 436 };
    explicit CCtrlMingxi(wxWindow* parent);
    void SavePage() override;
};

// 数据列显示设置: boxes bound to nothing.
class CCtrlShujulie : public CSettingsPage {
public:
    enum { IDD = 423 };
    explicit CCtrlShujulie(wxWindow* parent);
};

// 数据列显示: a box per data-table column; its width's sign follows the box.
class CCtrlRow : public CSettingsPage {
public:
    enum { IDD = 470 };
    explicit CCtrlRow(wxWindow* parent);
    void LoadPage() override;
    void SavePage() override;
    wxCheckBox* Box(int id) const;

private:
    std::map<int, wxCheckBox*> m_boxes;
};

// 下拉框显示设置: two radio pairs and two check boxes.
class CCtrlXiala : public CSettingsPage {
public:
    enum { IDD = 427 };
    explicit CCtrlXiala(wxWindow* parent);
    void LoadPage() override;
    void SavePage() override;

private:
    wxRadioButton* m_zhuAdded;
    wxRadioButton* m_zhuMoban;
    wxRadioButton* m_xiangAdded;
    wxRadioButton* m_xiangMoban;
    wxCheckBox* m_qingdan;
    wxCheckBox* m_dinge;
};

class CCtrlBeishu : public CSettingsPage {
public:
    enum { IDD = 419 };
    explicit CCtrlBeishu(wxWindow* parent);
    void LoadPage() override;
    void SavePage() override;

private:
    wxCheckBox* m_box;
};

class CCtrlBeifen : public CSettingsPage {
public:
    enum { IDD = 589 };
    explicit CCtrlBeifen(wxWindow* parent);
    void LoadPage() override;
    void SavePage() override;

private:
    wxComboBox* m_combo;
};

class CCtrlJingdu : public CSettingsPage {
public:
    enum { IDD = 425 };
    explicit CCtrlJingdu(wxWindow* parent);
    void LoadPage() override;
    void SavePage() override;

private:
    wxTextCtrl* m_edits[3];
};

class CCtrlTongbu : public CSettingsPage {
public:
    enum { IDD = 426 };
    explicit CCtrlTongbu(wxWindow* parent);
    void LoadPage() override;
    void SavePage() override;

private:
    wxCheckBox* m_boxes[3];
};

class CCtrlBuxian : public CSettingsPage {
public:
    enum { IDD = 429 };
    explicit CCtrlBuxian(wxWindow* parent);
    void LoadPage() override;
    void SavePage() override;

private:
    wxTextCtrl* m_edits[5];
    wxCheckBox* m_boxes[4];
};

class CCtrlCeliang : public CSettingsPage {
public:
    enum { IDD = 446 };
    explicit CCtrlCeliang(wxWindow* parent);
    void LoadPage() override;
    void SavePage() override;

private:
    wxCheckBox* m_miaoshu;
    wxCheckBox* m_select;
};

class CCtrlTuyuanMoren : public CSettingsPage {
public:
    enum { IDD = 468 };
    explicit CCtrlTuyuanMoren(wxWindow* parent);
    void LoadPage() override;
    void SavePage() override;

private:
    wxTextCtrl* m_edits[14];
};

// 图元尺寸设置: six sizes handed in and out by the window (they belong to
// the drawing shown, not to the settings database).
class CCtrlChicun : public CSettingsPage {
public:
    enum { IDD = 424 };
    explicit CCtrlChicun(wxWindow* parent);
    // The sizes come from the drawing shown, never from the settings.
    using CSettingsPage::LoadPage;
    void LoadPage(const std::array<float, 6>& sizes);
    std::array<float, 6> Sizes() const;

private:
    wxTextCtrl* m_edits[6];
};

class CCtrlDituCeliang : public CSettingsPage {
public:
    enum { IDD = 428 };
    explicit CCtrlDituCeliang(wxWindow* parent);
    void LoadPage() override;
    void SavePage() override;

private:
    wxRadioButton* m_original;
    wxRadioButton* m_custom;
    wxCheckBox* m_lock;
    CButtonColor* m_base;
    CButtonColor* m_element;
};

class CCtrlYanseI : public CSettingsPage {
public:
    enum { IDD = 578 };
    explicit CCtrlYanseI(wxWindow* parent);
    void LoadPage() override;
    void SavePage() override;
    static constexpr int kButtonIds[10] = {1356, 1002, 1280, 1003, 1004, 1151, 1008, 1009, 1357, 1011};

private:
    CButtonColor* m_buttons[10];
};

// The ordered lists of 汇总表明细统计设置 (grouping levels) and 排序设置
// (sort columns): a tick column, a number column and a drop-down column;
// rows are added, deleted when ticked and moved by dragging.
class CListPage : public CSettingsPage {
public:
    CListPage(wxWindow* parent, int idd, int gridId, int addId, int deleteId, const char* numberHeader,
              const char* nameHeader, std::vector<wxString> loadOptions, std::vector<wxString> addOptions,
              const std::vector<std::string>& entries, int maxRows);
    ~CListPage() override;

    void OnAddRow();
    void OnDeleteTicked();
    void OnGridRowMoved();
    CGridCtrl& Grid() { return *m_grid; }
    // The entries of the grid, in grid order.
    std::vector<std::string> Entries() const;

protected:
    std::unique_ptr<CGridCtrl> m_grid;

private:
    void AppendRow(const std::vector<wxString>& options, const wxString& text);
    void Renumber();
    void CopyRowCells(int from, int to);

    std::vector<wxString> m_addOptions;
    int m_maxRows;  // with the header; 0 for no limit
};

class CCtrlFenzu : public CListPage {
public:
    enum { IDD = 587, IDC_GRID = 1372 };
    explicit CCtrlFenzu(wxWindow* parent);
    void SavePage() override;
};

class CCtrlPaixu : public CListPage {
public:
    enum { IDD = 440, IDC_GRID = 1260 };
    explicit CCtrlPaixu(wxWindow* parent);
    void SavePage() override;
};

// 计算规则设置: the calculation rules of the project type of the drawing
// window that opened the settings, each marked 主项 or 相关项, with a remark.
// Without a project the grid stays empty and nothing is saved.
class CCtrlGuize : public CSettingsPage {
public:
    enum { IDD = 467, IDC_GRID = 1327, IDR_TOOLBAR = 457 };

    explicit CCtrlGuize(wxWindow* parent);
    ~CCtrlGuize() override;
    void LoadPage() override;
    void SavePage() override;

    // The 标识 picker under the cell of that column's button.
    void OnGridCellButton(long row, long col);

    CVuRaVO& Grid() { return *m_grid; }
    frame::TickListEditor& Editor() { return *m_editor; }
    CXPToolBar* ToolBar() const { return m_toolBar; }
    // The 标识 pop-up, made on first use.
    CProGridButton* Picker();

    CSettingsListener* m_pFrame = nullptr;

private:
    // The project type of the frame's project; false without one.
    bool ProjectType(std::string& type) const;
    void PrepareRow(long row);

    CXPToolBar* m_toolBar = nullptr;
    std::unique_ptr<CVuRaVO> m_grid;
    std::unique_ptr<frame::TickListEditor> m_editor;
    CProGridButton* m_pPicker = nullptr;
    long m_pickRow = -1;
    long m_pickCol = -1;
};
