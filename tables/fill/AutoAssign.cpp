/*
 * Picks the rule that fits each row text best and turns it into a bill code and, where one can be
 * found, a norm code. PlanAssignments drives this: RuleKeywords chooses the rule, and a rule
 * without a fixed code searches the library for candidates, whose values are compared with a value
 * drawn from the row's numbers. Both sides of that comparison pass through number extraction,
 * pattern substitution and, if they hold an operator, evaluation. The automaton, the candidates
 * and earlier choices are kept for one run. OutcomeOf then reads the plan with the same rules
 * vector, because plan rows refer to rules by address.
 */
#include "tables/fill/AutoAssign.h"

#include "calc/Formula.h"
#include "libraries/records/TemplateFile.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace autoassign {

namespace {

constexpr std::string_view kScopeSeparator = "￥";
constexpr std::string_view kNumberChars = "0123456789.";
constexpr size_t kMaxNumbers = 20;
// A pattern can name seven numbers, A to G or a to g. NumbersOf may return more; the rest are
// ignored by the substitution.
constexpr size_t kUsedNumbers = 7;

std::string_view AutoAssignTrim(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Walks the pattern, not the text: a character up to six places after firstLetter is replaced by
// the number at that place, and everything else is copied. With 'A', the pattern "A*B" over
// "200x100" gives "200*100". Case matters: with 'A' a lower-case "a" is copied as it stands, which
// is why ParseCondition fixes the case of both sides first.
std::string Substitute(std::string_view text, std::string_view pattern, char firstLetter)
{
    const std::vector<std::string> numbers = NumbersOf(text);
    std::string out;
    out.reserve(pattern.size() + 8);
    for (char c : pattern) {
        const int index = c - firstLetter;
        if (index >= 0 && index < static_cast<int>(kUsedNumbers)) {
            if (static_cast<size_t>(index) < numbers.size())
                out += numbers[static_cast<size_t>(index)];
        } else {
            out += c;
        }
    }
    return out;
}

// The volume a scope names: its key as given, or its name under the type.
const FENLEI* FindScopeVolume(const LibraryMap& library, std::string_view projectType, const std::string& volume)
{
    // The text as given is tried before the normalised key. The pointer returned belongs to the
    // library and is valid only while the library keeps that entry.
    if (auto it = library.find(volume); it != library.end())
        return it->second.get();
    if (auto it = library.find(NormVolumeKey(projectType, volume)); it != library.end())
        return it->second.get();
    return nullptr;
}

// Adds one candidate per size of the item, with the norm code taken from the size's strZengjia.
// strValue stays empty until ComputeCandidateValues runs, and ChooseCandidate passes over
// candidates whose value is empty.
void AppendSizes(const MINGCHENG& item, std::vector<ZIDONG_QD_DE_FIND>& out, std::string_view keyword,
                 bool everySize)
{
    for (const auto& size : item.listGuige) {
        if (!everySize && size->strGuige.find(keyword) == std::string::npos)
            continue;
        ZIDONG_QD_DE_FIND& found = out.emplace_back();
        found.strName = item.strName;
        found.strGuige = size->strGuige;
        found.strDinge = size->strZengjia;
        found.strDanwei = item.strDanwei;
    }
}

}  // namespace

// "a;b" and "a;b;" both give a and b, while ";" alone gives one empty keyword. The difference
// counts in RuleKeywords: a rule with no keywords is inactive, but a rule with just an empty one
// can win any row.
std::vector<std::string> SplitKeywords(std::string_view data)
{
    std::vector<std::string> keywords;
    size_t start = 0;
    for (size_t semicolon = data.find(';'); semicolon != std::string_view::npos;
         semicolon = data.find(';', start)) {
        keywords.emplace_back(data.substr(start, semicolon - start));
        start = semicolon + 1;
    }
    if (start < data.size())
        keywords.emplace_back(data.substr(start));
    return keywords;
}

namespace {

// The rules' keywords found in a row text in one pass over its bytes (an
// Aho-Corasick automaton): a search per keyword of hundreds of rules cost a
// summary of 20,000 rows more than all the rest of its plan.
class RuleKeywords {
public:
    explicit RuleKeywords(const std::vector<ZIDONG_QD_DE>& rules)
    {
        std::unordered_map<std::string, int> idOf;
        m_nodes.emplace_back();
        m_rules.reserve(rules.size());
        // m_rules gets an entry for every rule, inactive ones included, so that the index Select
        // returns is also an index into the caller's rules.
        for (const ZIDONG_QD_DE& rule : rules) {
            RuleWords& words = m_rules.emplace_back();
            const std::vector<std::string> keywords = SplitKeywords(rule.strData);
            words.active = !keywords.empty();
            for (const std::string& keyword : keywords) {
                // Characters, not bytes: a Chinese keyword weighs what an ASCII one does.
                words.characters += static_cast<std::int64_t>(platform::Utf8CharacterCount(keyword));
                // An empty keyword is in every text.
                if (keyword.empty())
                    continue;
                // Rules that share a keyword share its id, so it is stored in the tree once and
                // one mark in m_seen serves them all.
                const auto [it, fresh] = idOf.try_emplace(keyword, static_cast<int>(idOf.size()));
                if (fresh)
                    AddKeyword(keyword, it->second);
                words.keywords.push_back(it->second);
            }
        }
        m_seen.assign(idOf.size(), 0);
        // Links need the complete tree: a later keyword may add the very node an earlier one has
        // to fall back to.
        LinkFailures();
    }

    // The rule that fits best: every keyword contained, the fewest
    // characters left over; the earlier rule on a tie. -1 when none.
    int Select(std::string_view rowText)
    {
        // A new stamp makes the marks of earlier texts stale at once, without clearing m_seen for
        // every row. m_seen starts at 0 and the first stamp is 1, so nothing counts as seen
        // beforehand.
        ++m_stamp;
        int node = 0;
        for (const char c : rowText) {
            const auto byte = static_cast<unsigned char>(c);
            int next = Child(node, byte);
            // On a mismatch, fall back to the longest ending of the bytes read that still begins a
            // keyword, and try the byte again. With "ab" and "bc" over "abc", node "ab" has no
            // child c; its failure "b" has one, so "bc" is found without going back in the text.
            while (next < 0 && node != 0) {
                node = m_nodes[static_cast<size_t>(node)].failure;
                next = Child(node, byte);
            }
            node = next < 0 ? 0 : next;
            for (const int keyword : m_nodes[static_cast<size_t>(node)].ends)
                m_seen[static_cast<size_t>(keyword)] = m_stamp;
        }
        const auto characters = static_cast<std::int64_t>(platform::Utf8CharacterCount(rowText));
        int best = -1;
        std::int64_t bestRest = 0;
        for (size_t i = 0; i < m_rules.size(); ++i) {
            const RuleWords& words = m_rules[i];
            if (!words.active)
                continue;
            const bool all = std::all_of(words.keywords.begin(), words.keywords.end(),
                                         [this](int keyword) { return m_seen[static_cast<size_t>(keyword)] == m_stamp; });
            // The rest can be negative, because overlapping or repeated keywords are counted in
            // full: "AB" and "BC" in "ABC" leave 3 - 4 = -1. So best < 0, and not some special
            // bestRest, tells that no rule has been taken yet.
            const std::int64_t rest = characters - words.characters;
            if (all && (best < 0 || rest < bestRest)) {
                best = static_cast<int>(i);
                bestRest = rest;
            }
        }
        return best;
    }

private:
    struct RuleWords {
        bool active = false;
        std::vector<int> keywords;  // the non-empty ones
        std::int64_t characters = 0;
    };
    // A node stands for the bytes on the path from the root, which is node 0. Links are indexes
    // and not pointers, because m_nodes moves its elements as it grows.
    struct Node {
        std::vector<std::pair<unsigned char, int>> children;  // sorted by byte
        int failure = 0;
        std::vector<int> ends;  // keywords ending here, through the failures too
    };

    // Gives -1 when the byte leads nowhere. The binary search relies on AddKeyword keeping the
    // children sorted by unsigned byte value.
    int Child(int node, unsigned char byte) const
    {
        const auto& children = m_nodes[static_cast<size_t>(node)].children;
        const auto it = std::lower_bound(children.begin(), children.end(), byte,
                                         [](const std::pair<unsigned char, int>& child, unsigned char b) {
                                             return child.first < b;
                                         });
        return it != children.end() && it->first == byte ? it->second : -1;
    }

    void AddKeyword(std::string_view keyword, int id)
    {
        int node = 0;
        for (const char c : keyword) {
            const auto byte = static_cast<unsigned char>(c);
            int next = Child(node, byte);
            if (next < 0) {
                next = static_cast<int>(m_nodes.size());
                // Growing m_nodes may move every node, so the reference to the children is taken
                // only after this.
                m_nodes.emplace_back();
                auto& children = m_nodes[static_cast<size_t>(node)].children;
                children.insert(std::upper_bound(children.begin(), children.end(), std::make_pair(byte, -1)),
                                {byte, next});
            }
            node = next;
        }
        m_nodes[static_cast<size_t>(node)].ends.push_back(id);
    }

    // Breadth first, so that a node's failure is linked before its children.
    void LinkFailures()
    {
        std::vector<int> queue;
        for (const auto& [byte, child] : m_nodes[0].children)
            queue.push_back(child);
        // The queue is read by index while children are appended to it; iterators would not
        // survive the growth. It starts with the root's children, whose failure stays 0.
        for (size_t head = 0; head < queue.size(); ++head) {
            const Node& parent = m_nodes[static_cast<size_t>(queue[head])];
            for (const auto& [byte, child] : parent.children) {
                int failure = parent.failure;
                int next = Child(failure, byte);
                while (next < 0 && failure != 0) {
                    failure = m_nodes[static_cast<size_t>(failure)].failure;
                    next = Child(failure, byte);
                }
                // The failure node lies nearer the root than the child, so its ends are already
                // complete and copying them is enough. With "abc" and "bc", node "abc" takes over
                // the id of "bc", and Select need not follow failures to collect marks.
                Node& target = m_nodes[static_cast<size_t>(child)];
                target.failure = next < 0 ? 0 : next;
                const std::vector<int>& inherited = m_nodes[static_cast<size_t>(target.failure)].ends;
                target.ends.insert(target.ends.end(), inherited.begin(), inherited.end());
                queue.push_back(child);
            }
        }
    }

    std::vector<Node> m_nodes;
    std::vector<RuleWords> m_rules;
    std::vector<unsigned> m_seen;  // per keyword: the stamp of the last text holding it
    unsigned m_stamp = 0;
};

}  // namespace

int SelectRule(const std::vector<ZIDONG_QD_DE>& rules, std::string_view rowText)
{
    // Builds the automaton for this one text; PlanAssignments keeps one instance for all its rows
    // instead.
    return RuleKeywords(rules).Select(rowText);
}

// Tests for ">" and "<" before "=", so that "A<=a" is not taken for an equality. It gives AtLeast
// with the sides "A" and "a", while "A=a" gives Equal. A text without a sign becomes the row side
// alone; the empty candidate side then makes SubstituteCandidateNumbers list the candidate's
// numbers.
Condition ParseCondition(std::string_view condition)
{
    Condition parsed;
    const bool greater = condition.find('>') != std::string_view::npos;
    const bool less = condition.find('<') != std::string_view::npos;
    const std::string_view trimmed = AutoAssignTrim(condition);
    if (greater || less) {
        // The two-character sign has to be tried first: split at "<", "A<=a" would leave "=a" as
        // the candidate side, and its "=" would send it to the evaluator.
        std::string_view sign = greater ? (condition.find(">=") != std::string_view::npos ? ">=" : ">")
                                        : (condition.find("<=") != std::string_view::npos ? "<=" : "<");
        const size_t at = trimmed.find(sign);
        parsed.test = ConditionTest::AtLeast;
        if (at != std::string_view::npos) {
            parsed.rowSide = std::string(trimmed.substr(0, at));
            parsed.candidateSide = std::string(trimmed.substr(at + sign.size()));
        }
        // A missing side stands for the first number, so "<=" alone means the same as "A<=a".
        if (parsed.rowSide.empty())
            parsed.rowSide = "A";
        if (parsed.candidateSide.empty())
            parsed.candidateSide = "a";
    } else if (const size_t equals = trimmed.find('='); equals != std::string_view::npos) {
        // "A=a": the two sides must come out the same.
        parsed.test = ConditionTest::Equal;
        parsed.rowSide = std::string(trimmed.substr(0, equals));
        parsed.candidateSide = std::string(trimmed.substr(equals + 1));
        if (parsed.rowSide.empty())
            parsed.rowSide = "A";
        if (parsed.candidateSide.empty())
            parsed.candidateSide = "a";
    } else {
        parsed.test = ConditionTest::Contains;
        parsed.rowSide = condition.empty() ? std::string("A") : std::string(trimmed);
    }
    // Substitute tells the sides apart by case, upper for the row and lower for the candidate, so
    // a condition can be typed either way: "a<=A" reads as "A<=a".
    for (char& c : parsed.rowSide)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (char& c : parsed.candidateSide)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return parsed;
}

// Jumps from the start of a run to its end and on to the next start. "DN25.5x3" gives "25.5" and
// "3". Dots are not checked, so "1.2.3" is one number and a lone "." counts as one too.
std::vector<std::string> NumbersOf(std::string_view text)
{
    std::vector<std::string> numbers;
    size_t at = text.find_first_of(kNumberChars);
    while (at != std::string_view::npos && numbers.size() < kMaxNumbers) {
        const size_t end = text.find_first_not_of(kNumberChars, at);
        numbers.emplace_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos)
            break;
        at = text.find_first_of(kNumberChars, end);
    }
    return numbers;
}

std::string SubstituteRowNumbers(std::string_view text, std::string_view pattern)
{
    return Substitute(text, pattern, 'A');
}

std::string SubstituteCandidateNumbers(std::string_view text, std::string_view pattern)
{
    if (!pattern.empty())
        return Substitute(text, pattern, 'a');
    // The blanks let ChooseCandidate look for whole numbers: " 25 " is found in " 25 3 " but not
    // in " 125 3 ".
    const std::vector<std::string> numbers = NumbersOf(text);
    std::string joined;
    for (size_t i = 0; i < numbers.size() && i < kUsedNumbers; ++i)
        joined += (i ? " " : "") + numbers[i];
    return " " + joined + " ";
}

std::string EvaluatedSide(const CValueMap* variables, std::string side)
{
    // Numbers put in by Substitute hold only digits and dots, so an operator in such a side comes
    // from the pattern. A side without one skips the evaluator and keeps its text, decimals
    // included.
    if (side.find_first_of("=-*/") == std::string::npos)
        return side;
    std::string value;
    if (EvaluateExpression(variables, side, 1.0, value, 0) != kEvalOk)
        return {};
    return value;
}

// Anything after the digits is ignored: "12.7" gives 12 and "-300x200" gives -300.
std::int64_t LeadingWholeNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    // Close to the limit of the type the value stops growing and further digits are skipped, so a
    // very long number cannot overflow.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value < INT64_MAX / 10 - 10 ? value * 10 + (text[i] - '0') : value;
    return negative ? -value : value;
}

std::vector<ZIDONG_QD_DE_FIND> FindNormCandidates(const LibraryMap& library, std::string_view projectType,
                                                  std::string_view scope, std::string_view keyword)
{
    std::vector<ZIDONG_QD_DE_FIND> found;
    if (scope.find(kScopeSeparator) == std::string_view::npos)
        return found;
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = scope.find(kScopeSeparator); at != std::string_view::npos;
         at = scope.find(kScopeSeparator, start)) {
        parts.emplace_back(scope.substr(start, at - start));
        start = at + kScopeSeparator.size();
    }
    // A trailing separator adds no part, so "V￥" has one part and covers the whole volume.
    if (start < scope.size())
        parts.emplace_back(scope.substr(start));
    if (parts.empty() || parts.size() > 3)
        return found;
    const FENLEI* volume = FindScopeVolume(library, projectType, parts[0]);
    if (!volume)
        return found;
    for (const auto& chapter : volume->listLeibie) {
        if (parts.size() >= 2 && chapter->strName != parts[1])
            continue;
        for (const auto& item : chapter->listMingcheng) {
            // A scope that names the item takes all its sizes, whatever the keyword is.
            if (parts.size() == 3) {
                if (item->strName == parts[2])
                    AppendSizes(*item, found, keyword, true);
                continue;
            }
            // Without a named item, a keyword found in the item name brings all its sizes;
            // otherwise only sizes whose own text holds it. An empty keyword is found in every
            // name and so brings everything in scope.
            AppendSizes(*item, found, keyword, item->strName.find(keyword) != std::string::npos);
        }
    }
    return found;
}

void ComputeCandidateValues(std::vector<ZIDONG_QD_DE_FIND>& candidates, const Condition& condition,
                            const CValueMap* variables)
{
    // The separator keeps digits at the end of the name apart from those at the start of the size:
    // a name ending in 2 with the size "50" gives 2 and 50, not 250. The name's numbers come first
    // and take the first letters.
    for (ZIDONG_QD_DE_FIND& candidate : candidates)
        candidate.strValue = EvaluatedSide(
            variables, SubstituteCandidateNumbers(candidate.strName + std::string(kScopeSeparator) + candidate.strGuige,
                                                  condition.candidateSide));
}

int ChooseCandidate(const std::vector<ZIDONG_QD_DE_FIND>& candidates, const Condition& condition,
                    const std::string& rowValue)
{
    const int count = static_cast<int>(candidates.size());
    switch (condition.test) {
    case ConditionTest::Contains: {
        // A row value of several numbers, such as "25 3", has to appear in the candidate as
        // neighbours in that order.
        const std::string sought = " " + rowValue + " ";
        for (int i = 0; i < count; ++i)
            if (!candidates[i].strValue.empty() && candidates[i].strValue.find(sought) != std::string::npos)
                return i;
        return -1;
    }
    case ConditionTest::Equal:
        for (int i = 0; i < count; ++i)
            if (!candidates[i].strValue.empty() && candidates[i].strValue == rowValue)
                return i;
        return -1;
    case ConditionTest::AtLeast: {
        // The first candidate that reaches the bound wins, not the nearest: for a bound of 30, the
        // values 50 and 40 in that order give 50. Library order therefore decides.
        const std::int64_t bound = LeadingWholeNumber(rowValue);
        for (int i = 0; i < count; ++i)
            if (!candidates[i].strValue.empty() && LeadingWholeNumber(candidates[i].strValue) >= bound)
                return i;
        // When no value reaches the bound, the last candidate is taken: with 25, 40 and 50, a row
        // value of 60 gives index 2.
        if (!rowValue.empty() && count > 0 && !candidates.back().strValue.empty())
            return count - 1;
        return -1;
    }
    }
    return -1;
}

// The plan keeps pointers into rules, so that vector must outlive the plan and must not be resized
// meanwhile.
std::vector<RowAssignment> PlanAssignments(const std::vector<std::string>& rowTexts,
                                           const std::vector<ZIDONG_QD_DE>& rules, const LibraryMap& library,
                                           std::string_view projectType, const CValueMap* variables)
{
    // What a rule needs for every row it wins, worked out the first time.
    struct RuleSearch {
        bool ready = false;
        Condition condition;
        std::vector<ZIDONG_QD_DE_FIND> candidates;
        std::unordered_map<std::string, int> choiceOf;  // row value → candidate
    };
    std::vector<RuleSearch> searches(rules.size());
    RuleKeywords keywords(rules);
    std::vector<RowAssignment> plan;
    for (size_t r = 0; r < rowTexts.size(); ++r) {
        const int ruleIndex = keywords.Select(rowTexts[r]);
        if (ruleIndex < 0)
            continue;
        const ZIDONG_QD_DE& rule = rules[static_cast<size_t>(ruleIndex)];
        RowAssignment& row = plan.emplace_back();
        row.row = r;
        row.rule = &rule;
        // Set before any norm is looked for, so the row keeps its bill code even when it ends as
        // NoCandidate.
        row.billCode = rule.strQingdanNum;
        if (!rule.strVal.empty()) {
            row.kind = AssignCase::FixedCode;
            row.normCode = rule.strVal;
            continue;
        }
        RuleSearch& search = searches[static_cast<size_t>(ruleIndex)];
        // The condition is parsed first because the candidates' values are worked out from its
        // candidate side. None of this depends on the row: a rule that wins 500 rows walks the
        // library once, and a rule that wins none or has a fixed code not at all.
        if (!search.ready) {
            search.ready = true;
            search.condition = ParseCondition(rule.strTiaojian);
            search.candidates = FindNormCandidates(library, projectType, rule.strFenwei, rule.strDataDinge);
            ComputeCandidateValues(search.candidates, search.condition, variables);
        }
        const std::string rowValue =
            EvaluatedSide(variables, SubstituteRowNumbers(rowTexts[r], search.condition.rowSide));
        // With the rule's candidates settled, the choice depends on the row value alone. A result
        // of -1 is remembered too, so a value without a candidate is not tried again.
        auto [it, fresh] = search.choiceOf.try_emplace(rowValue, -1);
        if (fresh)
            it->second = ChooseCandidate(search.candidates, search.condition, rowValue);
        if (it->second < 0) {
            row.kind = AssignCase::NoCandidate;
            continue;
        }
        const ZIDONG_QD_DE_FIND& chosen = search.candidates[static_cast<size_t>(it->second)];
        row.kind = AssignCase::Candidate;
        row.normCode = chosen.strDinge;
        row.candidateText = chosen.strName + chosen.strGuige;
    }
    return plan;
}

AssignmentOutcome OutcomeOf(const std::vector<RowAssignment>& plan, const std::vector<ZIDONG_QD_DE>& rules)
{
    AssignmentOutcome outcome;
    std::unordered_map<const ZIDONG_QD_DE*, bool> gaveNorm;  // rule → whether a row took its norm code
    for (const RowAssignment& row : plan) {
        // A chosen candidate may itself carry an empty norm code; such a row counts as having
        // none.
        const bool norm = row.kind != AssignCase::NoCandidate && !row.normCode.empty();
        outcome.normCodes += norm ? 1 : 0;
        outcome.billCodes += row.billCode.empty() ? 0 : 1;
        // The lookup enters the rule with false, so being in the map at all means that some row
        // took it.
        bool& gave = gaveNorm[row.rule];
        gave = gave || norm;
    }
    for (const ZIDONG_QD_DE& rule : rules) {
        const auto it = gaveNorm.find(&rule);
        if (it != gaveNorm.end() && it->second)
            continue;
        // A rule with a fixed code gives a norm with the first row it wins and is skipped above.
        // So a rule that won rows and still gets here had to search: its scope is blank, or the
        // search gave no usable code.
        RuleMiss why = RuleMiss::NoMatch;
        if (it == gaveNorm.end())
            why = RuleMiss::NoRow;
        else if (AutoAssignTrim(rule.strFenwei).empty())
            why = RuleMiss::NoScope;
        outcome.missed.push_back({&rule, why});
    }
    return outcome;
}

}  // namespace autoassign
