// The main program's side of an update: the check for a newer version, the
// hand-over file "veltrano.ini" and the start of the updater Novaltic.
//
// The update settings are read from "update.ini" of the program folder by the
// updater's own reader (`updater/UpdateSettings.h`), so that both programs
// take the same values: "SvrIndex" (an https:// address; empty, nothing is
// ever asked and the upgrade command says so) and "CaFile". The updater reads
// the same file for the archive's public key.
#pragma once

#include "updater/UpdateSettings.h"

#include <wx/string.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kProgramVersion = "1.0.0.0";
inline constexpr std::string_view kHandOverFileName = "veltrano.ini";
inline constexpr std::string_view kUpdaterProgramName = "Novaltic";

using UpdateSettings = novaltic::UpdateSettings;

// Reads "update.ini" of the program folder; never fails (no file: nothing set).
UpdateSettings ReadUpdateSettings();

// The message for settings whose file was refused for its size (naming the
// file), or an empty text when they were read.
wxString UpdateSettingsRefusedMessage(const UpdateSettings& settings);

// "[COMMON]", "SvrIndex=<address>", "Version=<this program's version>",
// separated by CR LF, without a line end after the last.
std::string HandOverFileText(std::string_view svrIndex);

// Writes the hand-over file whole (scratch file, then rename). A failure
// keeps the old file and is only logged: the updater then reads that one.
void WriteHandOverFile(std::string_view svrIndex);

// Whether the service's reply names a version newer than this program's.
bool OffersUpdate(std::string_view reply);

// Asks the update-info service (HTTPS, status 200); empty on any failure.
// Call it on a worker; stopped ends the request early.
std::string AskUpdateInfo(const UpdateSettings& settings, std::function<bool()> stopped);

// Starts the updater of the program folder with "-u" (an argument vector, no
// shell); returns whether it started.
bool StartUpdater();

// Tests replace the start of the updater (the argument vector is handed on);
// an empty function puts the real one back.
using UpdaterLauncher = std::function<bool(const std::vector<wxString>& argv)>;
void SetUpdaterLauncher(UpdaterLauncher launcher);

// The message of the upgrade command when no update address is set.
wxString UpdateAddressNotSetMessage();
