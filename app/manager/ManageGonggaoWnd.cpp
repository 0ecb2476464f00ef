#include "app/manager/ManageGonggaoWnd.h"

#include "app/VeltranoApp.h"
#include "ui/CommandIds.h"
#include "app/shell/SiteAddresses.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/webview.h>

namespace {

std::optional<wxString>& PageBaseOverride()
{
    static std::optional<wxString> base;
    return base;
}

wxString NeedsNetworkText()
{
    return wxString::FromUTF8("联系信息页面需要网络连接，现在无法显示。");
}

// The installation's address goes into the page as text, never as markup.
wxString HtmlText(wxString text)
{
    text.Replace("&", "&amp;");
    text.Replace("<", "&lt;");
    text.Replace(">", "&gt;");
    text.Replace("\"", "&quot;");
    return text;
}

wxString WebSiteText(const wxString& site)
{
    return wxString::FromUTF8("官网地址：") + (site.empty() ? AddressNotSetText() : site);
}

}  // namespace

CManageGonggaoWnd::CManageGonggaoWnd(wxWindow* parent)
    : wxPanel(parent, IDD_PANE, wxDefaultPosition, wxSize(350, 500), wxTAB_TRAVERSAL, kPaneName)
{
    SetSizer(new wxBoxSizer(wxVERTICAL));
    m_strWebSite = ReadSiteAddresses().webSite;
    const wxString base = PageBase();
    if (base.empty()) {
        ShowOffline(NeedsNetworkText() + "\n" + AddressNotSetMessage(wxString::FromUTF8("联系信息页面")) + "\n" +
                    WebSiteText(m_strWebSite));
        return;
    }
    if (wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
        m_pBrowser = wxWebView::New(this, cmd::MenuId(IDC_BROWSER), wxWebViewDefaultURLStr, wxDefaultPosition,
                                    wxDefaultSize, wxWebViewBackendDefault, 0, wxEmptyString);
    if (!m_pBrowser) {
        ShowOffline(NeedsNetworkText() + "\n" + WebSiteText(m_strWebSite));
        return;
    }
    // The page is a page to read: no context menu of the engine's own.
    m_pBrowser->EnableContextMenu(false);
    GetSizer()->Add(m_pBrowser, 1, wxEXPAND);
    m_pBrowser->Bind(wxEVT_WEBVIEW_ERROR, &CManageGonggaoWnd::OnLoadError, this);
    wxString userId;
    if (auto* app = dynamic_cast<CVeltranoApp*>(wxTheApp))
        userId = app->m_strUserId;
    const wxString address = NoticePageAddress(base, userId, wxDateTime::Now());
    // The engine loads on its own; the request is only handed over once the
    // window has been laid out.
    CallAfter([this, address] {
        if (m_pBrowser)
            m_pBrowser->LoadURL(address);
    });
}

wxString CManageGonggaoWnd::Caption()
{
    return wxString::FromUTF8("联系信息、意见反馈窗口   ") + WebSiteText(ReadSiteAddresses().webSite);
}

wxString CManageGonggaoWnd::NoticePageAddress(const wxString& base, const wxString& userId,
                                              const wxDateTime& when)
{
    // The user id goes into the query percent-encoded: it is the user's text.
    wxString encoded;
    const wxScopedCharBuffer utf8 = userId.utf8_str();
    for (size_t i = 0; i < utf8.length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8.data()[i]);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' ||
            c == '.' || c == '~')
            encoded += static_cast<char>(c);
        else
            encoded += wxString::Format("%%%02X", c);
    }
    const wxDateTime::Tm tm = when.GetTm();
    return base + "?userid=" + encoded +
           wxString::Format("&vt=%d%d%d%d%d", tm.mday, tm.min, tm.year, tm.hour, tm.mon + 1);
}

void CManageGonggaoWnd::SetPageBase(std::optional<wxString> base)
{
    PageBaseOverride() = std::move(base);
}

wxString CManageGonggaoWnd::PageBase()
{
    if (PageBaseOverride())
        return *PageBaseOverride();
    return ReadSiteAddresses().noticePage;
}

void CManageGonggaoWnd::ShowOffline(const wxString& text)
{
    if (m_pOffline)
        return;
    m_pOffline = new wxStaticText(this, cmd::MenuId(IDC_OFFLINE), text);
    GetSizer()->Add(m_pOffline, 1, wxEXPAND | wxALL, 8);
    Layout();
}

void CManageGonggaoWnd::OnLoadError(wxWebViewEvent& event)
{
    // No network or no server: the pane says so in a few words. The engine
    // puts its own error page up after this event, so ours follows it.
    event.Skip(false);
    CallAfter([this] {
        if (m_pBrowser)
            m_pBrowser->SetPage("<html><body style=\"font-family:sans-serif;font-size:small\"><p>" +
                                    NeedsNetworkText() + "</p><p>" + HtmlText(WebSiteText(m_strWebSite)) +
                                    "</p></body></html>",
                                wxString());
    });
}
