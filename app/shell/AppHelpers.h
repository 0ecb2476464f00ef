// Small stateless routines many windows share: text conversion and the
// choice of the support page by region.
#pragma once

#include <wx/string.h>

class wxFileConfig;

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct SiteAddresses;

// GBK (code page 936) bytes to text. Throws platform::CodePageError on bytes
// that are not GBK.
wxString GbkToWide(std::string_view gbk);

// The name whose support page serves region: the first of the known
// provinces and cities found in it (a city before its province), else "全部".
std::string SupportRegionName(const wxString& region);

// Reads one support file: given the file name ("江苏.txt"), returns its raw
// bytes (at most kSupportReadLimit) or throws on any failure.
inline constexpr std::size_t kSupportReadLimit = 8888;
using SupportFetcher = std::function<std::string(const std::string& fileName)>;

class HttpFetchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HttpGetOptions {
    bool httpsOnly = false;              // refuse plain HTTP, also on redirects
    std::filesystem::path caFile;        // trust this PEM file instead of the system's authorities
    std::function<bool()> stopped;       // asked during the transfer; true ends it
};

// GET of url answered with status 200: at most limit bytes (a longer body is
// cut there), never from a cache, a few seconds at most, redirects only to
// HTTPS. Throws HttpFetchError on any failure.
std::string HttpGet(const std::string& url, std::size_t limit, const HttpGetOptions& options = {});

// The fetcher over HTTP(S) for files under folderUrl: bounded in time
// (connection and whole request) and in size.
SupportFetcher MakeHttpSupportFetcher(std::string folderUrl);

// The address of the support page for region: the regional file's text when
// it is a web address and does not say "无法", else groupUrl. Takes up to a
// few seconds and never fails; call it on a worker.
wxString GetSupportUrlByRegion(const wxString& region, const wxString& groupUrl, const SupportFetcher& fetch);

// The same with the installation's addresses: the regional page from the
// support folder, else the support group; nothing is fetched without a
// support folder. Empty when neither address is set.
wxString GetSupportUrlByRegion(const wxString& region, const SiteAddresses& sites);

// Whether text is an http(s) address without blanks or control characters:
// addresses are opened with the system's default handler, which must never
// be handed a program or a local path.
bool IsWebAddress(const wxString& text);

// The program folder's settings file of that name (UTF-8 INI), or null when
// it is missing or unreadable, which counts as empty, or larger than an INI
// file is read (tooLarge, when given, says so).
std::unique_ptr<wxFileConfig> OpenProgramIni(std::string_view name, bool* tooLarge = nullptr);
