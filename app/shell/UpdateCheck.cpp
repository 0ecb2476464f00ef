/*
 * Joins the main program to the updater: it reads the settings, asks the update service, judges
 * the reply, writes the hand-over file and starts the updater. The steps do not call one another,
 * so their order is the caller's. The launcher set for tests is the only state kept between calls.
 */
#include "app/shell/UpdateCheck.h"

#include "app/shell/AppHelpers.h"
#include "platform/AtomicFile.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"
#include "updater/IniFile.h"
#include "updater/UpdateReply.h"

#include <wx/log.h>
#include <wx/utils.h>

#include <system_error>

namespace {

UpdaterLauncher& Launcher()
{
    static UpdaterLauncher launcher;
    return launcher;
}

}  // namespace

UpdateSettings ReadUpdateSettings()
{
    return novaltic::ReadUpdateSettings(platform::ProgramFolder());
}

wxString UpdateSettingsRefusedMessage(const UpdateSettings& settings)
{
    if (!settings.tooLarge)
        return {};
    return wxString::FromUTF8(novaltic::IniTooLargeText(novaltic::kUpdateSettingsFileName));
}

std::string HandOverFileText(std::string_view svrIndex)
{
    std::string text = "[COMMON]\r\nSvrIndex=";
    text.append(svrIndex).append("\r\nVersion=").append(kProgramVersion);
    return text;
}

void WriteHandOverFile(std::string_view svrIndex)
{
    try {
        platform::WriteFileAtomically(platform::ProgramPath(kHandOverFileName), HandOverFileText(svrIndex));
    } catch (const std::exception& e) {
        wxLogWarning("%s", e.what());
    }
}

bool OffersUpdate(std::string_view reply)
{
    // A reply that cannot be parsed counts as no update.
    const auto info = update_reply::ParseUpdateInfoReply(reply);
    return info && update_reply::IsNewerVersion(info->version, kProgramVersion);
}

std::string AskUpdateInfo(const UpdateSettings& settings, std::function<bool()> stopped)
{
    if (settings.svrIndex.empty())
        return {};
    HttpGetOptions options;
    options.httpsOnly = true;
    options.caFile = settings.caFile;
    options.stopped = std::move(stopped);
    try {
        return HttpGet(settings.svrIndex, 64 * 1024, options);
    } catch (const HttpFetchError&) {
        // A request ended through stopped also arrives here, so the caller cannot tell it from a
        // network failure. Other exceptions pass through.
        return {};
    }
}

bool StartUpdater()
{
    const std::vector<wxString> argv{platform::PathToWx(platform::ProgramPath(kUpdaterProgramName)), "-u"};
    if (Launcher())
        return Launcher()(argv);
    // wxExecute needs an array ending in a null pointer. The pointers are borrowed from the
    // strings in argv, which must outlive the call.
    std::vector<const wchar_t*> args;
    for (const wxString& arg : argv)
        args.push_back(arg.wc_str());
    args.push_back(nullptr);
    // An asynchronous start returns the process id, or 0 when it failed.
    return wxExecute(args.data(), wxEXEC_ASYNC) > 0;
}

void SetUpdaterLauncher(UpdaterLauncher launcher)
{
    Launcher() = std::move(launcher);
}

wxString UpdateAddressNotSetMessage()
{
    return wxString::FromUTF8("更新信息服务的网址未设置，请在程序文件夹的“update.ini”中设置。");
}
