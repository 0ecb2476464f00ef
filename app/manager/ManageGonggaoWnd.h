// The notice pane of the project manager window: the maker's contact and
// feedback page in a web view. Without a web engine, without the page's
// address ("网址.ini", SiteAddresses.h), or when the page cannot be loaded,
// it shows a short offline text instead; the page is requested without
// waiting for it, so the window never blocks on the network.
#pragma once

#include <wx/datetime.h>
#include <wx/panel.h>

#include <optional>

class wxStaticText;
class wxWebView;
class wxWebViewEvent;

class CManageGonggaoWnd : public wxPanel {
public:
    // The browser's control id; as a window it carries the id's alias
    // (cmd::MenuId), as do the ids of the offline text.
    enum { IDD_PANE = 150, IDC_BROWSER = 37397, IDC_OFFLINE = 37398 };
    static constexpr const char* kPaneName = "notice";

    explicit CManageGonggaoWnd(wxWindow* parent);

    // "联系信息、意见反馈窗口   官网地址：" and the web site ("未设置" when
    // the installation has none).
    static wxString Caption();

    // The page's address: base, then "?userid=" with the user id and
    // "&vt=" with day, minute, year, hour and month of `when`, each a plain
    // decimal number.
    static wxString NoticePageAddress(const wxString& base, const wxString& userId, const wxDateTime& when);

    // The address the pane loads its page from: the installation's notice
    // page unless overridden. An empty override means "no network": the pane
    // shows its offline text and makes no request (tests).
    static void SetPageBase(std::optional<wxString> base);
    static wxString PageBase();

    bool IsOffline() const { return m_pBrowser == nullptr; }
    wxWebView* GetBrowser() const { return m_pBrowser; }
    wxStaticText* GetOfflineText() const { return m_pOffline; }

private:
    void ShowOffline(const wxString& text);
    void OnLoadError(wxWebViewEvent& event);

    wxString m_strWebSite;  // the installation's web site, empty when not set

    wxWebView* m_pBrowser = nullptr;
    wxStaticText* m_pOffline = nullptr;
};
