#include "platform/Translations.h"

#include <wx/arrstr.h>
#include <wx/translation.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr const char* kLanguage = "zh_CN";
constexpr const char* kOwnDomain = "brevanta";

// Our corrections to the framework's catalog, which says "确认" where the
// toolkit and every dialog of the program say "确定". Sorted by the English
// text, as a message catalog wants it; the first entry is the header.
const std::vector<std::pair<std::string, std::string>>& Corrections()
{
    static const std::vector<std::pair<std::string, std::string>> entries{
        {"", "Content-Type: text/plain; charset=UTF-8\n"},
        {"&OK", "确定(&O)"},
        {"OK", "确定"},
    };
    return entries;
}

void Put32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The corrections as a compiled message catalog (the gettext .mo layout:
// header, the two tables of length and offset, then the texts, each ending
// in a zero byte), so the framework loads them like any catalog.
const std::string& CorrectionsCatalog()
{
    static const std::string data = [] {
        const auto& entries = Corrections();
        const auto count = static_cast<std::uint32_t>(entries.size());
        const std::uint32_t originals = 28;
        const std::uint32_t translations = originals + 8 * count;
        std::uint32_t next = translations + 8 * count;
        std::string tables;
        std::string texts;
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& [english, chinese] : entries) {
                const std::string& text = pass == 0 ? english : chinese;
                Put32(tables, static_cast<std::uint32_t>(text.size()));
                Put32(tables, next);
                texts += text;
                texts += '\0';
                next += static_cast<std::uint32_t>(text.size() + 1);
            }
        }
        std::string out;
        Put32(out, 0x950412de);  // magic, little-endian
        Put32(out, 0);           // revision
        Put32(out, count);
        Put32(out, originals);
        Put32(out, translations);
        Put32(out, 0);  // no hash table
        Put32(out, translations + 8 * count);
        return out + tables + texts;
    }();
    return data;
}

// The framework's catalogs from the system, ours from memory.
class ProgramTranslationsLoader : public wxFileTranslationsLoader {
public:
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override
    {
        if (domain != kOwnDomain)
            return wxFileTranslationsLoader::LoadCatalog(domain, lang);
        const std::string& data = CorrectionsCatalog();
        return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(data.data(), data.size()), domain);
    }

    wxArrayString GetAvailableTranslations(const wxString& domain) const override
    {
        if (domain != kOwnDomain)
            return wxFileTranslationsLoader::GetAvailableTranslations(domain);
        wxArrayString languages;
        languages.push_back(kLanguage);
        return languages;
    }
};

}  // namespace

void UseChineseTranslations()
{
    // The toolkit translates through gettext, which follows LANGUAGE but
    // ignores it under the "C" message locale; C.UTF-8 is present on every
    // system, where a zh_CN locale often is not.
    ::setenv("LANGUAGE", kLanguage, 1);
    std::setlocale(LC_MESSAGES, "C.UTF-8");

    auto translations = std::make_unique<wxTranslations>();
    translations->SetLoader(new ProgramTranslationsLoader);
    translations->SetLanguage(kLanguage);
    translations->AddStdCatalog();
    // Added last, so it is searched first.
    translations->AddCatalog(kOwnDomain);
    wxTranslations::Set(translations.release());
}

}  // namespace platform
