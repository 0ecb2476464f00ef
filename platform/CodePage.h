// Conversions between the UTF-8 text we hold in memory and the GBK text
// (Windows code page 936) of the program's own files.
//
// Conversion is all-or-nothing: a character GBK cannot hold, or input that
// is not valid in its encoding, throws CodePageError. Nothing is ever
// replaced by '?' or dropped, because a silently altered name or formula in
// a saved file is worse than a refused save.
//
// All functions are thread-safe.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class CodePageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// UTF-8 text to GBK bytes. Throws CodePageError when `utf8` is not valid
// UTF-8 or holds a character outside GBK (an emoji, most non-Chinese scripts).
std::string Utf8ToGbk(std::string_view utf8);

// GBK bytes to UTF-8 text. Throws CodePageError on bytes that are not GBK,
// including a lead byte cut off at the end.
std::string GbkToUtf8(std::string_view gbk);

// True when `text` is well-formed UTF-8: shortest forms only, no surrogates,
// nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text) noexcept;

// The number of characters of UTF-8 text, which is what people mean by a
// text's length: every byte that does not continue a character counts one.
size_t Utf8CharacterCount(std::string_view text) noexcept;

// Makes the C library's character conversions UTF-8 when the environment
// gave a locale of another code set (CI and services often run with "C"),
// so that library code converting narrow text through the locale reads our
// UTF-8 right. Called once at start-up, after the toolkit has set the locale.
void UseUtf8CharacterLocale();

}  // namespace platform
