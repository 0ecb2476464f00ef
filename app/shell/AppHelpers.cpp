/*
 * Finds the support page's address for a region and supplies the HTTP, text and INI helpers this
 * needs. The region is reduced to a known name, fetched as a small file into a bounded buffer, cut
 * at a zero byte, converted from GBK and accepted only if it is a web address. HttpGet reports
 * trouble by throwing, while the region lookup turns any exception from fetching or converting
 * into the group address.
 */
#include "app/shell/AppHelpers.h"

#include "app/shell/SiteAddresses.h"
#include "app/VeltranoApp.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "updater/IniFile.h"
#include "platform/WxText.h"

#include <curl/curl.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace {

// Names of the support pages, a city before the province that holds it.
constexpr std::array kSupportRegions = {
    "北京", "福建", "山东", "安徽", "浙江", "河南", "四川", "苏州", "江苏", "广东", "吉林",
    "广西", "大连", "辽宁", "重庆", "天津", "江西", "上海", "河北", "陕西", "湖南", "湖北",
    "内蒙", "云南", "山西", "贵州", "甘肃", "海南", "新疆", "青海", "宁夏", "西藏", "黑龙江",
};

// A bounded read may stop inside a two-byte GBK character; its lone lead byte
// is dropped rather than failing the whole text.
std::string_view WithoutCutOffLeadByte(std::string_view gbk)
{
    // The walk starts at the front because a trail byte can have the value of a lead byte, so the
    // last byte alone does not tell a whole character from half of one. Bytes 41 B0 A1 are stepped
    // through at 0, 1 and 3 and stay whole; in 41 B0 the lead byte at index 1 is the last, so only
    // 41 remains.
    std::size_t i = 0;
    while (i < gbk.size()) {
        const auto c = static_cast<unsigned char>(gbk[i]);
        if (c >= 0x81 && c <= 0xFE) {
            if (i + 1 == gbk.size())
                return gbk.substr(0, i);
            i += 2;
        } else {
            ++i;
        }
    }
    return gbk;
}

// Works on bytes, so a UTF-8 character becomes several escapes: "全" (E5 85 A8) gives %E5%85%A8. A
// slash is escaped too, which makes this fit for one path segment but not for a whole URL.
std::string PercentEncode(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        // A negative char would be undefined for isalnum and a wrong index into kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

// Collects the body for WriteBounded. full tells the deliberate stop at the limit from a real
// write error, since libcurl reports both as CURLE_WRITE_ERROR.
struct BoundedSink {
    std::string data;
    std::size_t limit = 0;
    bool full = false;
};

std::size_t WriteBounded(char* ptr, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<BoundedSink*>(user);
    const std::size_t length = size * count;
    // The subtraction cannot wrap, as data never grows past limit. With a limit of 8888 and 8000
    // bytes held, a block of 1000 has room for 888: those are kept and the transfer stops. A body
    // of exactly 8888 bytes ends normally.
    const std::size_t room = sink->limit - sink->data.size();
    sink->data.append(ptr, std::min(length, room));
    if (length > room) {
        // One block is all that is read; stopping here ends the transfer.
        sink->full = true;
        return 0;
    }
    return length;
}

void InitCurlOnce()
{
    // If the start throws, the flag stays unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw HttpFetchError("the network library could not start");
    });
}

int StopRequested(void* options, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero result makes libcurl abort, which HttpGet reports as an HttpFetchError like any
    // other failure.
    const auto& stopped = static_cast<const HttpGetOptions*>(options)->stopped;
    return stopped && stopped() ? 1 : 0;
}

}  // namespace

wxString GbkToWide(std::string_view gbk)
{
    return platform::ToWx(platform::GbkToUtf8(gbk));
}

std::string SupportRegionName(const wxString& region)
{
    const std::string text = platform::ToUtf8(region);
    // The order of the list decides, not the position in the text: "江苏苏州" gives "苏州", which stands
    // before "江苏" in the list.
    for (const char* name : kSupportRegions)
        if (text.find(name) != std::string::npos)
            return name;
    return "全部";
}

std::string HttpGet(const std::string& url, std::size_t limit, const HttpGetOptions& options)
{
    InitCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw HttpFetchError("the network library could not start");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
    for (const char* header : {"Cache-Control: no-cache", "Pragma: no-cache"}) {
        curl_slist* grown = curl_slist_append(headers.get(), header);
        if (!grown)
            throw HttpFetchError("out of memory");
        // The append returns the head of the list, from the second header on the same pointer as
        // before. Without the release, reset would free the list it is about to own. When an
        // append fails, the old list is still owned and is freed by the throw.
        headers.release();
        headers.reset(grown);
    }

    // libcurl keeps only pointers to the sink and the header list, so both must live until the
    // transfer is over.
    BoundedSink sink;
    sink.limit = limit;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // callers run on worker threads
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
    // The 5 seconds include connecting: a connection that took almost 3 leaves about 2 for the
    // answer.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, options.httpsOnly ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Brevanta");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBounded);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    if (!options.caFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, options.caFile.c_str());
    if (options.stopped) {
        // The progress function is called only while NOPROGRESS is 0.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &StopRequested);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<HttpGetOptions*>(&options));
    }

    const CURLcode rc = curl_easy_perform(h);
    // A write error is accepted only when the sink stopped the transfer itself; the bytes kept up
    // to the limit are then the result.
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && sink.full))
        throw HttpFetchError(curl_easy_strerror(rc));
    // Only a page the server meant to give counts; an error page or a
    // partial answer is no content.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200)
        throw HttpFetchError("the server answered with status " + std::to_string(status));
    return std::move(sink.data);
}

SupportFetcher MakeHttpSupportFetcher(std::string folderUrl)
{
    return [folderUrl = std::move(folderUrl)](const std::string& fileName) {
        // The name is appended without a separator, so folderUrl has to end with a slash.
        return HttpGet(folderUrl + PercentEncode(fileName), kSupportReadLimit);
    };
}

std::unique_ptr<wxFileConfig> OpenProgramIni(std::string_view name, bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    const std::filesystem::path path = platform::ProgramPath(name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return nullptr;
    // A few hand-written lines; a huge file would only cost the start its
    // time and memory, so it is left unread, as the update's files are.
    if (const std::uintmax_t bytes = std::filesystem::file_size(path, ec); !ec && bytes > novaltic::kMaxIniFileBytes) {
        if (tooLarge)
            *tooLarge = true;
        return nullptr;
    }
    wxLogNull quiet;  // an unreadable file is the same as none
    wxFileInputStream stream(platform::PathToWx(path));
    if (!stream.IsOk())
        return nullptr;
    // The constructor reads the whole stream, so the local stream may go away afterwards.
    return std::make_unique<wxFileConfig>(stream, wxConvUTF8);
}

bool IsWebAddress(const wxString& text)
{
    const wxString lower = text.Lower();
    if (!lower.StartsWith("http://") && !lower.StartsWith("https://"))
        return false;
    for (const wxUniChar c : text)
        if (c.GetValue() <= 0x20 || c.GetValue() == 0x7F)
            return false;
    return true;
}

wxString GetSupportUrlByRegion(const wxString& region, const wxString& groupUrl, const SupportFetcher& fetch)
{
    const wxString& fallback = groupUrl;
    try {
        std::string raw = fetch(SupportRegionName(region) + ".txt");
        // HttpGet keeps to this limit by itself; the check holds any other fetcher to it.
        if (raw.size() > kSupportReadLimit)
            raw.resize(kSupportReadLimit);
        // The file is read as text: it ends at its first zero byte.
        raw.resize(std::min(raw.size(), raw.find('\0')));
        // The half character goes before the conversion, which would otherwise throw and lose a
        // usable address.
        wxString text = GbkToWide(WithoutCutOffLeadByte(raw));
        text.Trim(true).Trim(false);
        if (text.empty() || text.Contains(wxString::FromUTF8("无法")) || !IsWebAddress(text))
            return fallback;
        return text;
    } catch (...) {
        // Any failure (no network, no such page, a text that is not GBK)
        // leads to the support group.
        return fallback;
    }
}

wxString GetSupportUrlByRegion(const wxString& region, const SiteAddresses& sites)
{
    if (sites.supportFolder.empty())
        return sites.supportGroup;
    return GetSupportUrlByRegion(region, sites.supportGroup, MakeHttpSupportFetcher(platform::ToUtf8(sites.supportFolder)));
}
