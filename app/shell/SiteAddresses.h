// The web addresses of the maker's server: the web site, the notice pane's
// contact page and the support pages. They belong to an installation, not to
// the program, so they live in "网址.ini" of the program folder, where an
// installation points them at its own server:
//
//   WebSite=https://www.example.com/
//   NoticePage=https://www.example.com/sj/static/relation.html
//   SupportFolder=https://support.example.com/support/
//   SupportGroup=https://support.example.com/group/
//
// An address that is missing, empty or not an http(s) address counts as not
// set; every window that shows one says so instead.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <string_view>

class wxWindow;

inline constexpr std::string_view kSiteAddressesFileName = "网址.ini";

struct SiteAddresses {
    wxString webSite;        // the about box's and the contact dialog's link, the notice pane's caption
    wxString noticePage;     // the notice pane's page (the pane adds the query), the contact dialog's second link
    wxString supportFolder;  // holds one "<region>.txt" per region
    wxString supportGroup;   // the support page when no regional page is known
    bool tooLarge = false;   // the file was left unread for its size: nothing is set
};

// Reads "网址.ini" of the program folder; never fails (no file: nothing set).
SiteAddresses ReadSiteAddresses();

// What a window shows in the place of an address that is not set: "未设置".
wxString AddressNotSetText();

// The web site's link at `position` with control id `id` (opening the site in
// the system's browser), or, without an address, a text that says so.
wxWindow* CreateWebSiteLink(wxWindow* parent, int id, const wxPoint& position, const wxSize& textSize);
// The same for any address of "网址.ini".
wxWindow* CreateAddressLink(wxWindow* parent, int id, const wxString& address, const wxPoint& position,
                            const wxSize& textSize);

// The message for a task that needs an address not set: what ("在线支持页面"),
// then "的网址未设置，" and where to set it.
wxString AddressNotSetMessage(const wxString& what);
