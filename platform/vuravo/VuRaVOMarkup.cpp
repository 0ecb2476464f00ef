/*
 * Turns one-element markup texts into CellControl and ColumnFont records, and colour texts into
 * ColorRef values. ParseElement does the syntax: it yields a name and an attribute map, or nullopt
 * when it meets a malformed part. The two markup parsers then check the element's name and read
 * values through the attribute helpers. Those helpers replace a missing or unreadable value with a
 * fallback, so a syntax slip refuses the text while a bad number or colour merely leaves the
 * default.
 */
#include "platform/vuravo/VuRaVOMarkup.h"

#include <wx/tokenzr.h>

#include <algorithm>
#include <map>

namespace platform {
namespace {

bool IsBlank(wxUniChar c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Only ASCII letters and digits count, whatever the locale, so a name ends at the first other
// character.
bool IsNameChar(wxUniChar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == ':';
}

// One element: its name (lower case) and attributes (names lower case).
struct Element {
    wxString name;
    std::map<wxString, wxString> attributes;
};

// A single forward scan: `i` is the next unread character, and both lambdas advance it by
// reference. Every read of text[i] must be preceded by a check against n.
std::optional<Element> ParseElement(const wxString& text)
{
    const size_t n = text.length();
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < n && IsBlank(text[i]))
            ++i;
    };
    auto readName = [&] {
        const size_t start = i;
        while (i < n && IsNameChar(text[i]))
            ++i;
        // Lower-casing here is what makes element and attribute names, the closing tag's included,
        // match without regard to case.
        return text.substr(start, i - start).Lower();
    };

    skipBlanks();
    if (i >= n || text[i] != '<')
        return std::nullopt;
    ++i;
    Element element;
    element.name = readName();
    // This also refuses a text that begins with a closing tag, since '/' is not a name character.
    if (element.name.empty())
        return std::nullopt;
    for (;;) {
        skipBlanks();
        if (i >= n)
            return std::nullopt;  // never closed
        if (text[i] == '>') {
            ++i;
            break;
        }
        if (text[i] == '/' && i + 1 < n && text[i + 1] == '>') {
            i += 2;
            return element;
        }
        const wxString name = readName();
        if (name.empty())
            return std::nullopt;
        skipBlanks();
        if (i >= n || text[i] != '=')
            return std::nullopt;
        ++i;
        skipBlanks();
        if (i >= n || (text[i] != '"' && text[i] != '\''))
            return std::nullopt;
        // The value runs to the same kind of quote that opened it, so it may contain the other
        // kind, and '<' or '>' as well.
        const wxUniChar quote = text[i++];
        const size_t start = i;
        while (i < n && text[i] != quote)
            ++i;
        if (i >= n)
            return std::nullopt;
        // The value is stored as written, blanks included; an attribute given twice keeps its last
        // value.
        element.attributes[name] = text.substr(start, i - start);
        ++i;
    }
    // Nothing but blanks and the closing tag may follow.
    skipBlanks();
    // The closing tag may be absent, but if anything follows it has to be the closing tag of this
    // same element.
    if (i < n) {
        if (text[i] != '<' || i + 1 >= n || text[i + 1] != '/')
            return std::nullopt;
        i += 2;
        if (readName() != element.name)
            return std::nullopt;
        skipBlanks();
        if (i >= n || text[i] != '>')
            return std::nullopt;
        ++i;
        skipBlanks();
        if (i < n)
            return std::nullopt;
    }
    return element;
}

int IntAttribute(const Element& element, const char* name, int fallback)
{
    const auto it = element.attributes.find(name);
    long value = 0;
    // ToLong succeeds only when the whole text is a number, so " 12 " is read as 12 but "12px"
    // gives the fallback.
    if (it == element.attributes.end() || !it->second.Strip(wxString::both).ToLong(&value))
        return fallback;
    return static_cast<int>(value);
}

ColorRef ColourAttribute(const Element& element, const char* name, ColorRef fallback)
{
    const auto it = element.attributes.find(name);
    if (it == element.attributes.end())
        return fallback;
    return ParseMarkupColour(it->second).value_or(fallback);
}

wxString TextAttribute(const Element& element, const char* name)
{
    const auto it = element.attributes.find(name);
    return it == element.attributes.end() ? wxString() : it->second;
}

}  // namespace

// Tries the three notations in turn. A text in the RGB(...) form is decided there and does not
// reach the later ones.
std::optional<ColorRef> ParseMarkupColour(const wxString& text)
{
    const wxString t = text.Strip(wxString::both);
    if (t.Upper().StartsWith("RGB(") && t.EndsWith(")")) {
        // Cuts off "RGB(" and ")": for "RGB(97,97,97)", 13 characters long, Mid(4, 8) is
        // "97,97,97". The two tests above guarantee at least 5 characters, so the subtraction
        // cannot wrap round.
        wxStringTokenizer parts(t.Mid(4, t.length() - 5), ",");
        long rgb[3];
        for (long& part : rgb) {
            if (!parts.HasMoreTokens() || !parts.GetNextToken().Strip(wxString::both).ToLong(&part) ||
                part < 0 || part > 255)
                return std::nullopt;
        }
        if (parts.HasMoreTokens())
            return std::nullopt;
        return Rgb(rgb[0], rgb[1], rgb[2]);
    }
    unsigned long value = 0;
    // The hex form has red first, unlike ColorRef, so the bytes are taken apart and swapped:
    // "#FF8000" becomes 0x000080FF.
    if (t.StartsWith("#") && t.length() == 7 && t.Mid(1).ToULong(&value, 16))
        return Rgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    // A plain number is already in ColorRef order, with red in the low byte: 255 is pure red.
    if (!t.empty() && t.ToULong(&value) && value <= 0xFFFFFF)
        return static_cast<ColorRef>(value);
    return std::nullopt;
}

std::optional<CellControl> ParseControlMarkup(const wxString& markup)
{
    const auto element = ParseElement(markup);
    if (!element || element->name != "control")
        return std::nullopt;
    const wxString type = TextAttribute(*element, "controltype").Strip(wxString::both).Lower();

    // Starts from the struct's defaults; several calls below pass a field's present value as the
    // fallback, so an absent attribute leaves it unchanged.
    CellControl control;
    control.align = IntAttribute(*element, "align", control.align);
    if (type == "checkbox") {
        control.kind = CellControl::Kind::CheckBox;
        control.displayStyle = IntAttribute(*element, "displaystyle", 1);
        control.sideColour = ColourAttribute(*element, "sidecolor", control.sideColour);
        control.tickColour = ColourAttribute(*element, "tickcolor", control.tickColour);
        control.boxColour = ColourAttribute(*element, "bgcolor", control.boxColour);
        control.initiallyChecked = IntAttribute(*element, "setcheck", 0) != 0;
        // Clamped to 6 to 40 pixels: size 100 becomes 40, and a missing or unreadable size is 13.
        control.boxSize = std::max(6, std::min(40, IntAttribute(*element, "size", 13)));
        return control;
    }
    if (type == "button") {
        control.kind = CellControl::Kind::Button;
        control.buttonText = TextAttribute(*element, "btntext");
        control.buttonTextAlign = IntAttribute(*element, "btntextalign", control.buttonTextAlign);
        control.buttonWidth = std::max(0, IntAttribute(*element, "btnwidth", 0));
        // Must be read before the other states, which fall back to it. With btnimgindex 3 and
        // btnimghotindex 4, hot is 4 and focused, pressed and disabled are 3.
        control.imageNormal = IntAttribute(*element, "btnimgindex", -1);
        control.imageFocused = IntAttribute(*element, "btnimgfocusedindex", control.imageNormal);
        control.imagePressed = IntAttribute(*element, "btnimgpressedindex", control.imageNormal);
        control.imageHot = IntAttribute(*element, "btnimghotindex", control.imageNormal);
        control.imageDisabled = IntAttribute(*element, "btnimgdisabledindex", control.imageNormal);
        return control;
    }
    if (type == "combobox") {
        control.kind = CellControl::Kind::ComboBox;
        // The choices are split at each "|" with escaping off, so a backslash is an ordinary
        // character in a choice.
        control.items = wxSplit(TextAttribute(*element, "items"), '|', '\0');
        control.editable = IntAttribute(*element, "editable", 0) != 0;
        return control;
    }
    return std::nullopt;
}

std::optional<ColumnFont> ParseFontMarkup(const wxString& markup)
{
    const auto element = ParseElement(markup);
    if (!element || element->name != "font")
        return std::nullopt;
    ColumnFont font;
    font.faceName = TextAttribute(*element, "fontname").Strip(wxString::both);
    // A missing, unreadable or negative size becomes 0, which stands for the grid's own size; a
    // missing face name stays empty.
    font.pointSize = std::max(0, IntAttribute(*element, "fontsize", 0));
    return font;
}

}  // namespace platform
