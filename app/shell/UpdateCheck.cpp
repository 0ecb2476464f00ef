#include "app/shell/UpdateCheck.h"

#include "app/shell/AppHelpers.h"
#include "platform/AtomicFile.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"
#include "updater/UpdateReply.h"

#include <wx/fileconf.h>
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
    UpdateSettings settings;
    const std::unique_ptr<wxFileConfig> ini = OpenProgramIni(kUpdateSettingsFileName);
    if (!ini)
        return settings;
    const wxFileConfig& file = *ini;
    wxString address = file.Read("UPDATE/SvrIndex", wxString());
    address.Trim(true).Trim(false);
    // The update is fetched only over a checked connection.
    if (IsWebAddress(address) && address.Lower().StartsWith("https://"))
        settings.svrIndex = platform::ToUtf8(address);
    wxString caFile = file.Read("UPDATE/CaFile", wxString());
    caFile.Trim(true).Trim(false);
    if (!caFile.empty()) {
        try {
            settings.caFile = platform::PathInside(platform::ProgramFolder(), platform::ToUtf8(caFile));
        } catch (const std::exception&) {
            // A name outside the program folder is not trusted.
        }
    }
    return settings;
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
        return {};
    }
}

bool StartUpdater()
{
    const std::vector<wxString> argv{platform::PathToWx(platform::ProgramPath(kUpdaterProgramName)), "-u"};
    if (Launcher())
        return Launcher()(argv);
    std::vector<const wchar_t*> args;
    for (const wxString& arg : argv)
        args.push_back(arg.wc_str());
    args.push_back(nullptr);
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
