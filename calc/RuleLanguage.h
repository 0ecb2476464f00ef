// The calculation rule of a row in its variable form: normalisation, the
// split into tokens, the classification of tokens as variables, the counter
// that gathers equal element terms, and the conversion of a drawing length by
// a drawing scale.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// One token of a rule: iFlag 1 for a variable, 0 for a literal copied into the
// formula unchanged.
struct CHAIFENGUIZE
{
    int iFlag = 0;
    std::string strText;

    bool operator==(const CHAIFENGUIZE&) const = default;
};

namespace calc {

// How a rule is normalised before it is split. The live row calculation
// folds everything and takes the braces apart; the recalculation variants
// each leave one step out.
struct RuleOptions
{
    bool foldDigits = true;              // full-width 0..9 become ASCII digits
    bool takeBraces = true;              // "{rule}tail" is taken apart
    bool emptyIsXBeforeBraces = false;   // the empty rule is "X" before the braces are taken, not after
    bool xPlusYAsSymbols = true;         // "(X+Y)" -> "@", "X+Y" -> "$"; false: both -> "X"
};

struct NormalRule
{
    std::string rule;
    std::string tail;  // what followed the braces; added to the finished formula
};

// Full-width signs ("＋" "－" "×" "÷" "（" "）" "。" "【" "】", "÷" as "//")
// and, with `digits`, full-width digits folded to ASCII; ASCII letters
// upper-cased. Nothing else of the rule changes.
std::string FoldFullWidth(std::string_view text, bool digits = true);

// A rule entered into the data table other than by typing (pasted, batch
// modified): blanks around it dropped, folded as above, "％" as "%".
std::string FoldEnteredRule(std::string_view text);

// Full-width signs folded to ASCII ("＋" "－" "×" "÷" "（" "）" "。" "【" "】",
// "÷" as "//"), ASCII letters upper-cased, braces taken apart, the empty rule
// read as "X", and the X+Y forms replaced.
NormalRule NormaliseRule(std::string_view rule, const RuleOptions& options = {});

// Splits a normalised rule at the signs ( ) * + - / (each its own literal
// token). A collected token is a variable candidate when it is one ASCII
// character that is not a digit; every other token is a literal.
// Replaces every occurrence of `from` in text, left to right, without rescanning.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

std::vector<CHAIFENGUIZE> SplitRule(std::string_view rule);

enum class RowKind { Main, Related };

// Element variables: X Y L W R C S V I @ $. Row variables: G, and for a
// related-item row also D H N.
bool IsElementVariable(std::string_view token) noexcept;
bool IsRowVariable(std::string_view token, RowKind kind) noexcept;

// Turns every candidate that is not a variable of `kind` into a literal.
void ClassifyTokens(std::vector<CHAIFENGUIZE>& tokens, RowKind kind);

// What a classified rule holds.
struct RuleShape
{
    bool elementVariables = false;
    bool rowVariables = false;
    bool literals = false;
};
RuleShape ShapeOf(const std::vector<CHAIFENGUIZE>& tokens, RowKind kind);

// The string hash of the framework's string-keyed map (hash * 33 + byte from
// 0, each byte taken as a signed char). The order of equal terms in formula
// texts follows this hash (TermCounter), so it must stay exactly this one. The bytes
// are the term's GBK form; a term GBK cannot hold is hashed on its UTF-8 bytes.
unsigned MfcStringHash(std::string_view bytes) noexcept;

// Counts equal terms and gives them back in the order the framework's
// string-keyed map of 17 buckets walks them: buckets ascending by hash % 17,
// within a bucket the term first seen last comes first. Users compare the
// formula texts this order makes, so it must not change.
//
// One counter serves row after row: Clear keeps the storage, so counting the
// few terms of a usual row needs no memory from the heap.
class TermCounter
{
public:
    static constexpr unsigned kBuckets = 17;

    void Add(std::string_view term);
    void Clear() noexcept;
    bool Empty() const noexcept { return m_used == 0; }

    // Each distinct term with its count, in the map's walking order.
    std::vector<std::pair<std::string, int>> InOrder() const;
    // The same walk without copies: visit(const std::string& term, int count).
    template <class Visit>
    void ForEachInOrder(Visit&& visit) const
    {
        for (unsigned bucket = 0; bucket < kBuckets; ++bucket) {
            for (size_t i = m_used; i-- > 0;) {
                if (m_entries[i].bucket == bucket)
                    visit(m_entries[i].term, m_entries[i].count);
            }
        }
    }

private:
    // Past this many distinct terms a hash index finds them; below it a
    // scan is quicker than hashing.
    static constexpr size_t kScanLimit = 16;

    struct Entry
    {
        std::string term;
        int count = 0;
        unsigned bucket = 0;
    };
    size_t Find(std::string_view term, size_t hash) const;

    std::vector<Entry> m_entries;  // the first m_used in order of first sight; the rest are storage
    size_t m_used = 0;
    std::unordered_multimap<size_t, size_t> m_index;  // hash of the term to its entry, past kScanLimit
};

}  // namespace calc

// A measured drawing value converted by a scale text "a:b": value * b / a *
// 0.001 (a scale of 1:100 turns 2500 drawing units into 250). A text that is
// not two positive numbers around ":" gives no length.
std::optional<double> ScaleLength(double value, std::string_view scale);
// The form with the unit text, which plays no part.
inline std::optional<double> ScaleLength(double value, std::string_view /*unit*/, std::string_view scale)
{
    return ScaleLength(value, scale);
}
