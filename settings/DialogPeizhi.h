// 配置文件管理器: the value lists of the drawing window's project (floors,
// rooms, uses, heights, multiples, descriptions, texts to look for), one at a
// time in a tick-list grid. The data-add pane's 37422 makes it once, topmost
// and modeless, and shows it again with the shown list reloaded; closing
// only hides it. The lists are read and changed through the pane: when the
// user saves, switches to another list or answers Yes on closing, the pane
// is handed what the user changed in the shown list since it was read
// (nothing at all when the user changed nothing), which it makes on the list
// as stored then, so values another window added meanwhile stay.
//
//   RegisterConfigListWindow();   // start-up (drawing/panes/LibraryDialogs.h): 37422 of every data-add pane opens it
#pragma once

#include "project/ProjectRecords.h"

#include <wx/dialog.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDataAddPage;
class CVuRaVO;
class CXPToolBar;
class wxRadioButton;
namespace frame {
class TickListEditor;
}

class CDialogPeizhi : public wxDialog {
public:
    enum { IDD = 392 };
    enum ControlId {
        IDC_GRID = 1119,
        IDC_RADIO_FENBU = 1124,
        IDC_RADIO_BUWEI = 1125,
        IDC_RADIO_YONGTU = 1275,
        IDC_RADIO_LIGUAN = 1128,
        IDC_RADIO_BEISHU = 1276,
        IDC_RADIO_MIAOSHU = 1129,
        IDC_RADIO_FIND = 1278,
    };
    enum Column { kNumberColumn = 0, kTickColumn = 1, kValueColumn = 2 };
    // The lists, in the order of their radio buttons.
    using ConfigList = SharedList;
    static constexpr const char* kCloseQuestion = "相关项已添加数据已经被更改过，是否保存？";

    explicit CDialogPeizhi(CDataAddPage* pane);
    ~CDialogPeizhi() override;

    // Fills the grid with one list and makes it the shown one.
    void Load(ConfigList list);
    void LoadFenbu() { Load(ConfigList::Fenbu); }
    // Hands the pane the user's change of the shown list, unless it is
    // `skip` or the user changed nothing. False (after one message) when the
    // database refused it: the stored list is as it was and the grid keeps
    // the user's rows.
    bool SaveConfigLists(std::optional<ConfigList> skip = std::nullopt);
    // A radio button clicked: saves the list shown so far and shows `list`;
    // the list's own button reloads it, dropping unsaved edits.
    void OnRadio(ConfigList list);
    // 37422 again: no pending move, nothing modified, the shown list reloaded.
    void Reopen();
    // Close box and Esc: asks about unsaved edits, then hides.
    void OnCancel();
    // A window changed a value list: the shown one is read again unless the
    // user edited it.
    void ListChanged();

    ConfigList ShownList() const { return m_shownList; }
    CVuRaVO& Grid() { return *m_grid; }
    frame::TickListEditor& Editor() { return *m_editor; }
    CXPToolBar* ToolBar() const { return m_toolBar; }
    wxRadioButton* Radio(ConfigList list) const { return m_radios[static_cast<size_t>(list)]; }

    CDataAddPage* m_pPane = nullptr;
    int m_bModified = 0;

private:
    // The pane's drawing window shows a drawing of a project.
    bool HasProject() const;
    // The value column as shown, in stored order.
    std::vector<std::string> GridValues() const;
    void PrepareRow(long row);
    void OnGridKeyPress(long nChar, long nFlags);
    void OnGridDblClick(long nRow, long nCol);
    void CheckShownRadio();
    void LayOut();

    CXPToolBar* m_toolBar = nullptr;
    std::unique_ptr<CVuRaVO> m_grid;
    std::unique_ptr<frame::TickListEditor> m_editor;
    std::array<wxRadioButton*, 7> m_radios{};
    ConfigList m_shownList = ConfigList::Fenbu;
    std::vector<std::string> m_loaded;   // the shown list as read or last saved, stored order
};
