// The formula builder behind the row quantities and the recalculation: one
// part (horizontal or riser) of a row's formula from its rule tokens and a
// list of measurement elements. Used by RowQuantity.cpp and Recalc.cpp only.
#pragma once

#include "Ordaline/Records.h"
#include "calc/RuleLanguage.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calc {

inline constexpr std::string_view kMixedMessage = "G与测量图元变量不可以同时出现在一个计算规则中！";
inline constexpr std::string_view kUnassignedMessage = "计算规则包含的变量在蓝色测量图元中没有赋值！";
inline constexpr std::string_view kBadFormulaMessage =
    "计算式有误，请检查计算规则或图元数据中是否存在非法数据！";
inline constexpr std::string_view kParametersEmptyMessage = "等参数为空，请检查蓝色测量图元并赋值";

inline constexpr std::string_view kElectricalProject = "电气设备安装工程";
inline constexpr std::string_view kVentilationProject = "通风空调工程";

// Which routine builds the part; they differ only in when the formula is
// evaluated and what a failed evaluation does.
enum class Builder {
    LiveMain,       // subtotal evaluated; a failure replaces the formula by a message
    LiveRelated,    // always evaluated; a failure leaves formula and subtotal as they are
    RecalcMain,     // evaluated only to detect failures; no subtotal
    RecalcRelated,  // never evaluated
};

struct PartSetup
{
    Builder builder = Builder::LiveMain;
    RowKind kind = RowKind::Main;
    std::vector<CHAIFENGUIZE> tokens;    // classified
    RuleShape shape;
    const RowData* row = nullptr;        // decimals, D value
    const Project* project = nullptr;    // type, review flag, variables
    bool describe = false;               // element descriptions as remarks
    bool gSkipsDeleted = false;          // G leaves out elements deleted in review
    std::string relatedG;                // related rows: G, written with the row's decimals
    std::string heightText;              // related rows: H ("" writes the letter H)
    int linkedCount = 0;                 // related rows: N
};

struct PartOutcome
{
    std::string formula;
    std::string subtotal;
    std::optional<int> evaluation;  // result of the evaluation made, if any
    std::optional<double> value;    // the value of `formula` as returned, when an evaluation found it
    bool mixed = false;             // row and element variables together
};

// Builds one part over `elements` (ascending, already looked up); `tail` is
// added where the rule's braces put it ("" for the riser part).
// Normalises, splits and classifies the row's rule and fills the fields every
// builder needs; `tail` receives what followed the rule's braces.
PartSetup PrepareRule(Builder builder, RowKind kind, const RuleOptions& options, const RowData& row,
                      const Project& project, std::string& tail);

PartOutcome BuildPart(const PartSetup& setup, const std::vector<const CCeliangLine*>& elements,
                      std::string_view tail, TermCounter& counter);

// The element's X value as X writes it.
std::string XValue(const CCeliangLine& element, std::string_view dian);

}  // namespace calc
