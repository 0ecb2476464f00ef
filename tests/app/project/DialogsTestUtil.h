// Running the project dialogs modally from a test: the test's steps run
// inside the dialog's modal loop, which the helper ends afterwards unless a
// step ended it.
#pragma once

#include "app/AppTestSupport.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "support/WxTestUtil.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace dialogstest {

namespace fs = std::filesystem;

using testsupport::U;

// Runs the dialog modally with `steps` inside its loop; returns what
// ShowModal returned (wxID_CANCEL when the steps left it open).
inline int RunModal(wxDialog& dialog, const std::function<void()>& steps)
{
    wxTheApp->CallAfter([&] {
        steps();
        if (dialog.IsModal())
            dialog.EndModal(wxID_CANCEL);
    });
    return dialog.ShowModal();
}

// Presses a button as a click does.
inline void Click(wxWindow& dialog, int id)
{
    auto* button = testsupport::FindControl<wxButton>(&dialog, id);
    ASSERT_NE(button, nullptr) << "button " << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

inline void Type(wxWindow& dialog, int id, const wxString& text)
{
    auto* edit = testsupport::FindControl<wxTextCtrl>(&dialog, id);
    ASSERT_NE(edit, nullptr) << "edit " << id;
    edit->SetValue(text);
}

inline wxString TextOf(wxWindow& dialog, int id)
{
    auto* edit = testsupport::FindControl<wxTextCtrl>(&dialog, id);
    return edit ? edit->GetValue() : wxString("<none>");
}

inline std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The names directly in a folder.
inline std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace dialogstest
