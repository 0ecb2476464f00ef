// Giving the summary rows of a quantity table their bill and norm codes by
// the assignment templates (libraries/records/AutoAssignTemplates.h): which rule
// fits a row, which norm of the project's library its numbers pick, and
// what the run writes. No window code: CTableView's commands
// (tables/fill/AutoAssign.cpp) gather the rows, run the plan and store it.
//
// All texts are UTF-8; the numbers and the pattern letters are ASCII, so
// they never meet the bytes of a Chinese character.
#pragma once

#include "libraries/records/AutoAssignTemplates.h"
#include "libraries/records/LibraryRecords.h"
#include "VeltranoMfc/Expression.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>


// One norm the search found.
struct ZIDONG_QD_DE_FIND {
    std::string strValue;     // the candidate side of the condition worked out for it
    std::string strName;      // item name
    std::string strGuige;     // size text
    std::string strDinge;     // norm code
    std::string strDanwei;    // unit
};

namespace autoassign {

// The keywords of a rule: every text before a ";" (empty ones too) and the
// text after the last ";" when it is not empty.
std::vector<std::string> SplitKeywords(std::string_view data);

// The rule that fits the row text best: every keyword contained, the
// fewest characters left over; the earlier rule on a tie. -1 when none.
int SelectRule(const std::vector<ZIDONG_QD_DE>& rules, std::string_view rowText);

enum class ConditionTest {
    Contains,  // the row value among the candidate's numbers
    AtLeast,   // the candidate's leading whole number not below the row value's
    Equal,     // "A=a": the candidate value equal to the row value
};

struct Condition {
    ConditionTest test = ConditionTest::Contains;
    std::string rowSide;        // pattern over the row text's numbers (A to G)
    std::string candidateSide;  // pattern over the candidate's numbers (a to g)
};

Condition ParseCondition(std::string_view condition);

// The maximal runs of "0123456789." in order, at most twenty.
std::vector<std::string> NumbersOf(std::string_view text);
// The pattern with A..G replaced by the text's first to seventh number
// (missing numbers by nothing).
std::string SubstituteRowNumbers(std::string_view text, std::string_view pattern);
// The same with a..g; an empty pattern gives the first seven numbers
// between blanks (" 25 3 ").
std::string SubstituteCandidateNumbers(std::string_view text, std::string_view pattern);
// A substituted side holding "=", "-", "*" or "/" evaluated to a whole
// number (empty when it fails); any other text as it is.
std::string EvaluatedSide(const CValueMap* variables, std::string side);
// Leading blanks skipped, a sign, the digits up to the first other
// character; 0 when there are none.
std::int64_t LeadingWholeNumber(std::string_view text);

// The norms a scope ("volume", "volume￥chapter" or "volume￥chapter￥item")
// and keyword find, in library order, their values empty. The volume is
// looked up by its key, or by its name under the project type. A scope
// without "￥" or with more than three parts finds nothing.
std::vector<ZIDONG_QD_DE_FIND> FindNormCandidates(const LibraryMap& library, std::string_view projectType,
                                                  std::string_view scope, std::string_view keyword);

// Fills the candidates' values for the condition.
void ComputeCandidateValues(std::vector<ZIDONG_QD_DE_FIND>& candidates, const Condition& condition,
                            const CValueMap* variables);
// The candidate the row value picks, or -1.
int ChooseCandidate(const std::vector<ZIDONG_QD_DE_FIND>& candidates, const Condition& condition,
                    const std::string& rowValue);

enum class AssignCase { FixedCode, Candidate, NoCandidate };

// What one summary row takes.
struct RowAssignment {
    size_t row = 0;          // index into the row texts given
    AssignCase kind = AssignCase::NoCandidate;
    std::string billCode;    // every row's strQingdanCode
    std::string normCode;    // every row's strDingeCode (not for NoCandidate)
    const ZIDONG_QD_DE* rule = nullptr;
    std::string candidateText;  // item name and size of the chosen norm
};

// The assignment of every row text (name "￥" location) by the rules.
// Rows no rule fits are left out. The candidates of a rule are searched
// once per run and a row value's choice made once per rule.
std::vector<RowAssignment> PlanAssignments(const std::vector<std::string>& rowTexts,
                                           const std::vector<ZIDONG_QD_DE>& rules, const LibraryMap& library,
                                           std::string_view projectType, const CValueMap* variables);

// Why a rule gave no row a norm code.
enum class RuleMiss {
    NoRow,        // its keywords fit no row (or another rule took the rows)
    NoScope,      // no fixed code and no 查找范围 to search
    NoMatch,      // no candidate of its 查找范围 met its 条件
};

struct MissedRule {
    const ZIDONG_QD_DE* rule = nullptr;
    RuleMiss why = RuleMiss::NoRow;
};

// What a plan gives: the rows that take a norm code, those that take a bill
// code, and each rule (in rule order) that gives no row a norm code.
struct AssignmentOutcome {
    int normCodes = 0;
    int billCodes = 0;
    std::vector<MissedRule> missed;
};
AssignmentOutcome OutcomeOf(const std::vector<RowAssignment>& plan, const std::vector<ZIDONG_QD_DE>& rules);

// Row colours of assigned rows, alternating over the rows assigned.
inline constexpr unsigned kAssignedColourEven = 13608762;  // RGB(58,167,207)
inline constexpr unsigned kAssignedColourOdd = 6269863;    // RGB(167,171,95)

}  // namespace autoassign
