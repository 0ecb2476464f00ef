/*
 * Turns the text of a calculation rule into classified tokens, counts equal element terms and
 * converts a drawing length by its scale. A rule goes through NormaliseRule, SplitRule and
 * ClassifyTokens in that order, because the split knows only ASCII signs and the classification
 * works on the candidates the split has flagged. ShapeOf then reads the final flags. TermCounter
 * stands apart from this path: terms are added one by one and walked afterwards, and its entries
 * and index share positions that Add and Clear keep in step.
 */
#include "calc/RuleLanguage.h"

#include "platform/CodePage.h"
#include "platform/TrimBlanks.h"

#include <charconv>
#include <cmath>

namespace calc {

namespace {

struct Fold
{
    std::string_view from;
    std::string_view to;
};

// These signs are folded whatever the caller asks for, while the digits below are folded only on
// request. "％" is in neither table, so only FoldEnteredRule changes it.
constexpr Fold kSignFolds[] = {
    {"＋", "+"}, {"－", "-"}, {"×", "*"}, {"÷", "//"}, {"（", "("},
    {"）", ")"}, {"。", "."}, {"【", "["}, {"】", "]"},
};

constexpr Fold kDigitFolds[] = {
    {"０", "0"}, {"１", "1"}, {"２", "2"}, {"３", "3"}, {"４", "4"},
    {"５", "5"}, {"６", "6"}, {"７", "7"}, {"８", "8"}, {"９", "9"},
};

}  // namespace

// One pass over the text; every folded sign is a whole UTF-8 character, so no
// replacement can start inside another character.
std::string FoldFullWidth(std::string_view text, bool digits)
{
    std::string out;
    // No replacement has more bytes than the UTF-8 character it stands for ("÷" has two bytes and
    // so has "//"), so the output never outgrows this reserve.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            // The range is tested by hand, so upper-casing does not depend on the locale.
            out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            ++i;
            continue;
        }
        bool folded = false;
        for (const auto& f : kSignFolds) {
            // Near the end of the text substr gives a shorter piece, which cannot equal the full
            // character, so no bounds check is needed.
            if (text.substr(i, f.from.size()) == f.from) {
                out += f.to;
                i += f.from.size();
                folded = true;
                break;
            }
        }
        if (!folded && digits) {
            for (const auto& f : kDigitFolds) {
                if (text.substr(i, f.from.size()) == f.from) {
                    out += f.to;
                    i += f.from.size();
                    folded = true;
                    break;
                }
            }
        }
        // An unknown character is copied byte by byte. Its continuation bytes cannot match a table
        // entry, because each entry starts with a UTF-8 lead byte.
        if (!folded)
            out += text[i++];
    }
    return out;
}

std::string FoldEnteredRule(std::string_view text)
{
    // Blanks are trimmed before folding, and folding leaves inner blanks where they are.
    std::string folded = FoldFullWidth(platform::TrimBlanks(text));
    ReplaceAll(folded, "％", "%");
    return folded;
}

namespace {

bool IsSign(char c) noexcept
{
    return c == '(' || c == ')' || c == '*' || c == '+' || c == '-' || c == '/';
}

bool IsDigitByte(char c) noexcept
{
    // The decimal point counts as a digit, so a lone "." is a literal like "7".
    return c == '.' || (c >= '0' && c <= '9');
}

std::optional<double> PositiveNumber(std::string_view text)
{
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are removed before
    // the conversion.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text: "100mm" stops at the "m" and is refused.
    // std::from_chars also reads "inf" and "nan", hence the test for a finite value.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0.0)
        return std::nullopt;
    return value;
}

}  // namespace

void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    // The result is built in a second string, so replaced text is never searched again. `from`
    // must not be empty, since the search position advances by its length.
    std::string out;
    size_t start = 0;
    for (size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size()) {
        out.append(text, start, at - start);
        out += to;
    }
    out.append(text, start, std::string::npos);
    text = std::move(out);
}

NormalRule NormaliseRule(std::string_view rule, const RuleOptions& options)
{
    NormalRule result;
    result.rule = FoldFullWidth(rule, options.foldDigits);
    // assign(1, 'X'): GCC 12 misreports assigning a short literal here (-Wrestrict).
    if (options.emptyIsXBeforeBraces && result.rule.empty())
        result.rule.assign(1, 'X');
    if (options.takeBraces) {
        const auto open = result.rule.find('{');
        // The closing brace is searched only behind the opening one. If either is missing, the
        // rule stays as it is and the tail stays empty.
        const auto close = open == std::string::npos ? open : result.rule.find('}', open + 1);
        if (close != std::string::npos) {
            // The tail has to be cut first, because the next statement overwrites the rule.
            // "{X*2}+5" gives the rule "X*2" and the tail "+5"; text before the opening brace is
            // dropped.
            result.tail = result.rule.substr(close + 1);
            result.rule = result.rule.substr(open + 1, close - open - 1);
        }
    }
    // Tested after the braces are gone, so "{}+5" becomes the rule "X" with the tail "+5". With
    // emptyIsXBeforeBraces the same text leaves an empty rule.
    if (!options.emptyIsXBeforeBraces && result.rule.empty())
        result.rule.assign(1, 'X');
    const std::string_view symbolBracketed = options.xPlusYAsSymbols ? "@" : "X";
    const std::string_view symbolPlain = options.xPlusYAsSymbols ? "$" : "X";
    // The bracketed form is tested first because it contains the plain one. Only one of the two
    // replacements runs: when "(X+Y)" occurs, a plain "X+Y" elsewhere in the rule keeps its
    // separate X and Y.
    if (result.rule.find("(X+Y)") != std::string::npos)
        ReplaceAll(result.rule, "(X+Y)", symbolBracketed);
    else if (result.rule.find("X+Y") != std::string::npos)
        ReplaceAll(result.rule, "X+Y", symbolPlain);
    return result;
}

std::vector<CHAIFENGUIZE> SplitRule(std::string_view rule)
{
    std::vector<CHAIFENGUIZE> tokens;
    std::string current;
    bool lastWasDigit = false;
    // Ends the token being collected, if there is one. lastWasDigit describes its last byte, so
    // for a token of one byte it tells whether that byte is a digit. "X*2+Y" gives the flags 1, 0,
    // 0, 0, 1.
    auto close = [&] {
        if (current.empty())
            return;
        // A lone non-ASCII character is several bytes, so it never becomes a
        // variable candidate.
        const int flag = !lastWasDigit && current.size() == 1 ? 1 : 0;
        tokens.push_back({flag, std::move(current)});
        current.clear();
    };
    for (const char c : rule) {
        if (IsSign(c)) {
            close();
            tokens.push_back({0, std::string(1, c)});
        } else {
            current += c;
            lastWasDigit = IsDigitByte(c);
        }
    }
    close();
    return tokens;
}

bool IsElementVariable(std::string_view token) noexcept
{
    // The length is tested before token[0] is read, so an empty token is simply not a variable.
    return token.size() == 1 && std::string_view("XYLWRCSVI@$").find(token[0]) != std::string_view::npos;
}

bool IsRowVariable(std::string_view token, RowKind kind) noexcept
{
    if (token.size() != 1)
        return false;
    if (token[0] == 'G')
        return true;
    return kind == RowKind::Related && (token[0] == 'D' || token[0] == 'H' || token[0] == 'N');
}

void ClassifyTokens(std::vector<CHAIFENGUIZE>& tokens, RowKind kind)
{
    for (auto& token : tokens) {
        // Flags are only ever lowered here. On a main row "D" becomes a literal, while on a
        // related row it stays a variable.
        if (token.iFlag == 1 && !IsElementVariable(token.strText) && !IsRowVariable(token.strText, kind))
            token.iFlag = 0;
    }
}

// Needs classified tokens: a flagged token that is not a row variable is taken for an element
// variable without another test. An empty list leaves the three members false.
RuleShape ShapeOf(const std::vector<CHAIFENGUIZE>& tokens, RowKind kind)
{
    RuleShape shape;
    for (const auto& token : tokens) {
        if (token.iFlag == 0)
            shape.literals = true;
        else if (IsRowVariable(token.strText, kind))
            shape.rowVariables = true;
        else
            shape.elementVariables = true;
    }
    return shape;
}

unsigned MfcStringHash(std::string_view bytes) noexcept
{
    // The shift and the addition multiply by 33, and unsigned arithmetic wraps on overflow. "AB"
    // gives 65 * 33 + 66 = 2211, which falls into bucket 2211 % 17 = 1.
    unsigned hash = 0;
    for (const char c : bytes)
        // Bytes are signed here, whatever the signedness of char on this
        // compiler: a byte of 0x80 or more enters the sum sign-extended.
        hash = (hash << 5) + hash + static_cast<unsigned>(static_cast<int>(static_cast<signed char>(c)));
    return hash;
}

// Returns the position of the term, or m_used when it is not there. The hash is read only past
// kScanLimit, so a caller below the limit may pass any value.
size_t TermCounter::Find(std::string_view term, size_t hash) const
{
    if (m_used <= kScanLimit) {
        for (size_t i = 0; i < m_used; ++i) {
            if (m_entries[i].term == term)
                return i;
        }
        return m_used;
    }
    // Different terms can share a hash, so each candidate's text is compared as well.
    const auto [first, last] = m_index.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (m_entries[it->second].term == term)
            return it->second;
    }
    return m_used;
}

void TermCounter::Add(std::string_view term)
{
    // With fewer than 16 terms the hash is neither looked up nor stored, so computing it is
    // skipped.
    const size_t hash = m_used < kScanLimit ? 0 : std::hash<std::string_view>{}(term);
    if (const size_t found = Find(term, hash); found < m_used) {
        ++m_entries[found].count;
        return;
    }
    bool ascii = true;
    for (const char c : term)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    unsigned mfcHash;
    if (ascii) {
        mfcHash = MfcStringHash(term);
    } else {
        try {
            mfcHash = MfcStringHash(platform::Utf8ToGbk(term));
        } catch (const platform::CodePageError&) {
            mfcHash = MfcStringHash(term);
        }
    }
    // After Clear old entries lie beyond m_used and are overwritten one by one. The vector grows
    // only when they are used up, and assign can reuse the string's storage.
    if (m_used == m_entries.size())
        m_entries.emplace_back();
    Entry& entry = m_entries[m_used];
    entry.term.assign(term);
    entry.count = 1;
    entry.bucket = mfcHash % kBuckets;
    ++m_used;
    // The index covers every term once the scan stops: built at the limit,
    // kept up to date after it.
    if (m_used == kScanLimit + 1) {
        // Runs when the 17th distinct term arrives and already includes that term. The branch
        // below must therefore not run for it too, or it would be indexed twice.
        for (size_t i = 0; i < m_used; ++i)
            m_index.emplace(std::hash<std::string_view>{}(m_entries[i].term), i);
    } else if (m_used > kScanLimit + 1) {
        m_index.emplace(hash, m_used - 1);
    }
}

void TermCounter::Clear() noexcept
{
    m_used = 0;
    // The index holds positions in m_entries, so it must be emptied together with m_used or it
    // would point at entries no longer counted.
    m_index.clear();
}

std::vector<std::pair<std::string, int>> TermCounter::InOrder() const
{
    std::vector<std::pair<std::string, int>> ordered;
    ordered.reserve(m_used);
    ForEachInOrder([&](const std::string& term, int count) { ordered.emplace_back(term, count); });
    return ordered;
}

}  // namespace calc

std::optional<double> ScaleLength(double value, std::string_view scale)
{
    // Splits at the first colon. In "1:2:3" the second part is "2:3", which is not a number, so
    // there is no length.
    const auto colon = scale.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const auto a = calc::PositiveNumber(scale.substr(0, colon));
    const auto b = calc::PositiveNumber(scale.substr(colon + 1));
    if (!a || !b)
        return std::nullopt;
    const double length = value * *b / *a * 0.001;
    // The inputs may be finite and the product still overflow, in which case no length is
    // returned.
    if (!std::isfinite(length))
        return std::nullopt;
    return length;
}
