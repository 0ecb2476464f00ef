// Reading DXF files into the drawing model (through dxflib) and the text
// conversions DXF needs: the file's code page, \U+XXXX escapes, the special
// codes of single-line texts and the formatting codes of multi-line texts.
#pragma once

#include "Ordaline/CadModel.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ordaline {

// Coordinates and sizes beyond this are no real drawing's: a drawing whose
// extents reach them opens all black and cannot be zoomed. The reader
// leaves out entities beyond it, and nothing scales a drawing past it.
inline constexpr double kFarCoordinate = 1e10;

// Reads an ASCII DXF file into `out` (emptied first). With `paperSpace`
// the entities of the paper-space layouts are read instead of model space;
// with `skipHatch` hatches are left out. Returns whether the file has any
// paper-space entity. Throws CadReadError with a message for the user.
bool ReadDxfFile(const std::string& path, bool skipHatch, bool paperSpace, DissectCadFile& out);

// The same from DXF text in memory (what the file reader does after opening).
// A large ENTITIES section of entities dxflib reads each on its own is read
// in pieces side by side: `parts` 0 as many as its size and the processors
// make worth it, 1 none, more that many (the result is the same).
bool ReadDxfText(std::string_view text, bool skipHatch, bool paperSpace, DissectCadFile& out, unsigned parts = 0);

// The number a DXF value line holds, as strtod reads it (bit for bit) when
// it reads the whole line; a decimal comma counts as a point. Nothing for a
// line that holds more than a number, or nothing, or over 64 characters.
std::optional<double> ReadDxfNumber(std::string_view value);

// Turns the raw bytes of a DXF text into UTF-8 for the file's code page and
// version; \U+XXXX and \M+nXXXX escapes are decoded. Bytes the code page
// cannot hold become U+FFFD: a text of a damaged file must still show.
// One decoder per file being read (it keeps an open converter).
class DxfTextDecoder {
public:
    // $ACADVER: files of AutoCAD 2007 (AC1021) and later hold UTF-8.
    void SetVersion(std::string_view acadver);
    // $DWGCODEPAGE, e.g. "ANSI_936".
    void SetCodePage(std::string_view dwgcodepage);
    std::string Decode(std::string_view raw) const;

private:
    enum class Mode { Guess, Utf8, Gbk, Iconv };
    Mode m_mode = Mode::Guess;
    bool m_bUtf8Version = false;
    std::string m_strIconvName;
    std::shared_ptr<void> m_iconv;  // the open converter of m_strIconvName, kept for the whole file
};

// Decodes \U+XXXX (a UTF-16 code unit or pair) and \M+5XXXX (a GBK
// character) in UTF-8 text; other backslashes are kept.
std::string DecodeUnicodeEscapes(std::string_view utf8);

// The display text of a single-line text: %%d °, %%p ±, %%c Ø, %%% %, %%nnn
// the character nnn; the underline and overline toggles (%%u, %%o, %%k) go.
std::string ResolveTextCodes(std::string_view utf8);

// The display text of a multi-line text: \P (and \N, \X) become new lines,
// \~ a space, \\ \{ \} their character, \S a^b; "a/b", \U+ and \M+ escapes
// their character; font, height, width, colour, tracking, slant, alignment
// and paragraph codes (\f…; \H…; \W…; …), toggles (\L \l \O \o \K \k) and
// grouping braces are removed.
std::string StripMTextFormatting(std::string_view utf8);

// Lossy conversion of bytes in an iconv code set to UTF-8.
std::string ConvertToUtf8Lossy(std::string_view bytes, const char* codeSet);

}  // namespace ordaline
