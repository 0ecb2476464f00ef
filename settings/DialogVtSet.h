// 设置对话框: the settings window. A page tree on the left, one page at a
// time on the right. The tree depends on the way the window is opened:
//
//   OpenSettingsWindow(frame, frame);             // drawing window (32939)
//   OpenSettingsWindow(frame, frame, 1, 1);       // data table's 表格设置 (37101)
//   OpenSettingsWindow(tableFrame, nullptr, 2);   // quantity table window (37259)
//
// The page left is saved when another is chosen; after a save the drawing
// window that opened the settings takes the new values over. The window ends
// through its two buttons (保存并关闭, 不保存关闭); Esc and the close box ask
// about a page with unsaved changes (cancelling the question keeps the window
// open) and Enter only ends the edit in hand. Leaving without saving puts the
// settings in memory back to what the settings database holds, so switch
// clicks never outlive a page that was not saved.
#pragma once

#include "settings/SettingsListener.h"
#include "settings/store/AppSettings.h"

#include <wx/dialog.h>
#include <wx/treebase.h>

#include <memory>
#include <string>

class wxStaticBox;
class wxTreeCtrl;
class wxTreeEvent;
class CSettingsPage;
class CCtrlBeishu;
class CCtrlZhuxiang;
class CCtrlXiangguanxiang;
class CCtrlXiala;
class CCtrlGuize;
class CCtrlTuyuanMoren;
class CCtrlTiqu;
class CCtrlShujulie;
class CCtrlRow;
class CCtrlPaixu;
class CCtrlChicun;
class CCtrlJingdu;
class CCtrlTongbu;
class CCtrlDituCeliang;
class CCtrlBuxian;
class CCtrlHuizong;
class CCtrlTongji;
class CCtrlMingxi;
class CCtrlCeliang;
class CCtrlYanseI;
class CCtrlFenzu;
class CCtrlBeifen;

class CDialogVtSet : public wxDialog {
public:
    enum { IDD = 418, IDC_TREE = 1003, IDC_PAGE_AREA = 1159, IDC_SAVE_CLOSE = 1160, IDC_DISCARD_CLOSE = 1161 };

    explicit CDialogVtSet(wxWindow* parent);
    ~CDialogVtSet() override;

    // Builds the tree for the way of opening and creates the pages; runs
    // when the window is first shown (members set before that count).
    void OnInitDialog();
    // What choosing a tree item with this text does (also for the texts no
    // tree lists).
    void ChoosePage(const wxString& text);
    void HideAllPages();
    // Saves the page named by m_strCurPage and makes the drawing window take
    // its values over; a failed save shows one message naming the page, puts
    // the settings in memory back to the stored ones and returns false.
    bool SaveCurrentPage();
    // Esc and the close box: with unsaved changes on the page shown, asks
    // whether to save them; true when the window ended.
    bool OnCancel();
    // 保存并关闭: ends the window once the page shown is saved; false (the
    // window open) when the save failed.
    bool CloseSaving();
    // 不保存关闭: ends the window, the page shown left unsaved.
    void CloseDiscarding();
    // Whether the page shown was changed since it was loaded or saved.
    bool HasUnsavedChanges() const { return m_unsaved; }

    wxTreeCtrl* Tree() const { return m_tree; }
    // The page of a tree text, null when there is none or it was not created.
    CSettingsPage* PageOf(const wxString& text) const;

    // The window told about each saved page; null for the quantity table window.
    CSettingsListener* m_pFrame = nullptr;
    wxString m_strCurPage;
    int m_iSetMode = 1;
    int m_iFromDataArea = 0;

    CCtrlBeishu* m_beishu = nullptr;
    CCtrlZhuxiang* m_zhuxiang = nullptr;
    CCtrlXiangguanxiang* m_xiangguanxiang = nullptr;
    CCtrlXiala* m_xiala = nullptr;
    CCtrlGuize* m_guize = nullptr;
    CCtrlTuyuanMoren* m_tuyuanMoren = nullptr;
    CCtrlTiqu* m_tiqu = nullptr;
    CCtrlShujulie* m_shujulie = nullptr;
    CCtrlRow* m_row = nullptr;
    CCtrlPaixu* m_paixu = nullptr;
    CCtrlChicun* m_chicun = nullptr;
    CCtrlJingdu* m_jingdu = nullptr;
    CCtrlTongbu* m_tongbu = nullptr;
    CCtrlDituCeliang* m_dituCeliang = nullptr;
    CCtrlBuxian* m_buxian = nullptr;
    CCtrlHuizong* m_huizong = nullptr;
    CCtrlTongji* m_tongji = nullptr;
    CCtrlMingxi* m_mingxi = nullptr;
    CCtrlCeliang* m_celiang = nullptr;
    CCtrlYanseI* m_yanseI = nullptr;
    CCtrlFenzu* m_fenzu = nullptr;
    CCtrlBeifen* m_beifen = nullptr;

private:
    struct Entry;
    class ChangeWatch;
    static const Entry* Find(const wxString& text);
    void OnTreeSelChanged(wxTreeEvent& event);
    void Reapply(const wxString& text);
    void End(int code);
    template <class Page>
    Page* Place(Page*& slot);

    wxTreeCtrl* m_tree = nullptr;
    wxStaticBox* m_pageArea = nullptr;
    wxRect m_pageRect;
    bool m_initialised = false;
    // The settings as the database holds them: taken at start and after
    // each save, put back when a page is left unsaved.
    SettingsBlock m_stored;
    bool m_unsaved = false;
    std::unique_ptr<ChangeWatch> m_watch;
};

// Runs the settings window modally; setMode 1 from a drawing window, 2 from
// a quantity table window (frame null); fromDataArea 1 from the data table.
int OpenSettingsWindow(wxWindow* parent, CSettingsListener* frame, int setMode = 1, int fromDataArea = 0);
