/*
 * Reads the installation's web addresses and makes the controls and texts that show them. Each
 * value passes one filter that turns anything but a web address into an empty string, so empty
 * means "not set" to the link functions, which then show a text instead of a link.
 */
#include "app/shell/SiteAddresses.h"

#include <wx/hyperlink.h>
#include <wx/stattext.h>

#include "app/shell/AppHelpers.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"

#include <wx/fileconf.h>

#include <system_error>

namespace {

wxString AddressOf(const wxFileConfig& file, const char* key)
{
    wxString value = file.Read(key, wxString());
    // Trimmed first, because IsWebAddress refuses a blank anywhere in the text.
    value.Trim(true).Trim(false);
    // The addresses are opened with the system's default handler: anything
    // but a web address could start a program.
    return IsWebAddress(value) ? value : wxString();
}

}  // namespace

SiteAddresses ReadSiteAddresses()
{
    SiteAddresses sites;
    // A missing file and an oversized one both leave the addresses empty; tooLarge tells them
    // apart.
    const std::unique_ptr<wxFileConfig> ini = OpenProgramIni(kSiteAddressesFileName, &sites.tooLarge);
    if (!ini)
        return sites;
    const wxFileConfig& file = *ini;
    sites.webSite = AddressOf(file, "WebSite");
    sites.noticePage = AddressOf(file, "NoticePage");
    sites.supportFolder = AddressOf(file, "SupportFolder");
    sites.supportGroup = AddressOf(file, "SupportGroup");
    return sites;
}

wxString AddressNotSetText()
{
    return wxString::FromUTF8("未设置");
}

wxWindow* CreateWebSiteLink(wxWindow* parent, int id, const wxPoint& position, const wxSize& textSize)
{
    return CreateAddressLink(parent, id, ReadSiteAddresses().webSite, position, textSize);
}

wxWindow* CreateAddressLink(wxWindow* parent, int id, const wxString& address, const wxPoint& position,
                            const wxSize& textSize)
{
    if (address.empty())
        return new wxStaticText(parent, id, AddressNotSetText(), position, textSize);
    // textSize serves the plain text only; the link takes its default size, so a long address is
    // not held to that width.
    return new wxHyperlinkCtrl(parent, id, address, address, position, wxDefaultSize, wxHL_DEFAULT_STYLE);
}

wxString AddressNotSetMessage(const wxString& what)
{
    return what + wxString::FromUTF8("的网址未设置，请在程序文件夹的“网址.ini”中设置。");
}
