// CExpression against muparser on the short formulas a quantity table is made
// of; every formula is parsed anew and evaluated, as the program does.
#include "VeltranoMfc/Expression.h"
#include "bench/BenchTiming.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kFormulas = {
    "(3.5+2)*4-1//2",
    "12.5*3.2",
    "2*(3.6+4.8)*0.24",
    "0.37*2.8*(4.5-0.24)",
    "1.2*2.4+0.6*0.6",
    "-(2.5-1)*3",
    "(6.6-0.24*2)*(3.3-0.12)",
    "3.14159*0.25*0.25*12",
    "45.6//3",
    "(1.8+2.4)*2*0.9-0.9*2.1",
    "100-12.5*4",
    "0.24*(3.9-0.5)*2+0.12",
    "7.2*3.3*0.1",
    "(4.5+0.3*2)*(6+0.3*2)",
    "2*-0.5+3",
    "18.24",
    "(12-0.24)*(8.4-0.24)-1.5*2.1*2",
    "0.6*0.6*3.2*16",
    "(3.3+3.6+3.9)//3*2.8",
    "1.5*(2.4+0.12*2)*0.9",
};

// muparser knows no "//": it gets the plain division sign.
std::vector<std::string> MuParserFormulas()
{
    // Keeps the order and count of kFormulas, since ResultsAgree pairs the two lists by index.
    // Each pass removes one slash, so 45.6//3 becomes 45.6/3, and the search repeats until no pair
    // is left.
    std::vector<std::string> result;
    for (std::string text : kFormulas) {
        for (std::size_t at; (at = text.find("//")) != std::string::npos;)
            text.erase(at, 1);
        result.push_back(text);
    }
    return result;
}

// Must stay below kFormulas: these objects are initialised in order of definition, and this one
// reads that list.
const std::vector<std::string> kMuFormulas = MuParserFormulas();

// Gives NaN when the text is refused or yields no value; ResultsAgree then counts the formula as a
// mismatch. A result of zero or more from ChangeExpression is taken as a refusal.
double EvaluateOurs(const std::string& text)
{
    CExpression expression;
    expression.AtachVariables(nullptr);
    if (expression.ChangeExpression(text) >= 0)
        return NAN;
    double value = 0.0;
    if (expression.Value(value) != CExpression::kValue)
        return NAN;
    return value;
}

void BM_CExpression(benchmark::State& state)
{
    for (auto _ : state) {
        // One iteration is the whole list of 20 formulas, so the item count below is multiplied by
        // the list's size and RecordingReporter divides by it.
        for (const std::string& text : kFormulas) {
            double value = EvaluateOurs(text);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kFormulas.size()));
}

// One parser for all formulas: the cheapest way muparser parses a new text.
void BM_MuParser(benchmark::State& state)
{
    mu::Parser parser;
    for (auto _ : state) {
        for (const std::string& text : kMuFormulas) {
            parser.SetExpr(text);
            double value = parser.Eval();
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kMuFormulas.size()));
}

// A new parser object per formula, as the program makes a new CExpression.
void BM_MuParserNewObject(benchmark::State& state)
{
    for (auto _ : state) {
        for (const std::string& text : kMuFormulas) {
            // Made inside the loop, so setting up the parser's built-in functions and operators is
            // timed as well.
            mu::Parser parser;
            parser.SetExpr(text);
            double value = parser.Eval();
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kMuFormulas.size()));
}

// main looks the results up by these function names, so a renamed benchmark drops out of the
// closing report without an error; the nanosecond unit is what nsPerFormula counts on.
BENCHMARK(BM_CExpression)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_MuParser)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_MuParserNewObject)->Unit(benchmark::kNanosecond);

// Keeps the time per formula of each benchmark for the ratio.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Averages and other aggregates are left out, and of several runs under one name the
            // last stays. An iteration of 2,000 ns over 20 formulas is stored as 100.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                nsPerFormula[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / static_cast<double>(kFormulas.size());
        }
    }

    std::map<std::string, double> nsPerFormula;
};

// Both evaluators must agree before their speeds mean anything.
bool ResultsAgree()
{
    mu::Parser parser;
    bool agree = true;
    for (std::size_t i = 0; i < kFormulas.size(); ++i) {
        const double ours = EvaluateOurs(kFormulas[i]);
        parser.SetExpr(kMuFormulas[i]);
        const double theirs = parser.Eval();
        // The allowed gap is 1e-9 for values up to 1 and grows with larger ones: for 45.6//3 =
        // 15.2 it is 1.52e-8. The test is a negated <= because comparing NaN that way is false, so
        // a failed evaluation lands here.
        if (!(std::fabs(ours - theirs) <= 1e-9 * std::fmax(1.0, std::fabs(theirs)))) {
            std::fprintf(stderr, "%s: CExpression %.17g, muparser %.17g\n",
                         kFormulas[i].c_str(), ours, theirs);
            agree = false;
        }
    }
    return agree;
}

// Goes round the formula list by index, a million evaluations being 50,000 rounds; the sum is kept
// in use so the loop cannot be optimised away.
double SecondsForOneMillion()
{
    const int count = benchtiming::SizeFor(1000000, 10000);
    double sum = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        sum += EvaluateOurs(kFormulas[static_cast<std::size_t>(i) % kFormulas.size()]);
    const auto stop = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(stop - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    // A check run times each formula set briefly.
    std::vector<char*> arguments(argv, argv + argc);
    char briefly[] = "--benchmark_min_time=0.01";
    if (benchtiming::SmallRun())
        arguments.push_back(briefly);
    // Counted before the closing null pointer goes in, so argv[argc] is that null, as in the argv
    // main receives.
    argc = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    argv = arguments.data();
    // Initialize takes out the flags it knows; whatever is left is reported as unknown and ends
    // the program.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!ResultsAgree())
        return 1;

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& ns = reporter.nsPerFormula;
    const auto ours = ns.find("BM_CExpression");
    // A --benchmark_filter can leave benchmarks out, so each lookup is checked before it is used.
    if (ours != ns.end()) {
        std::printf("\nCExpression:            %8.1f ns per formula\n", ours->second);
        // Adding 3 to the name skips its BM_ prefix. The ratio is muparser's time over ours: 300
        // ns against 100 ns prints 3.0, and above 1 CExpression is the faster.
        for (const char* name : {"BM_MuParser", "BM_MuParserNewObject"}) {
            const auto theirs = ns.find(name);
            if (theirs != ns.end())
                std::printf("%-23s %8.1f ns per formula, %.1f times CExpression\n",
                            name + 3, theirs->second, theirs->second / ours->second);
        }
        // The floor: muparser parsing each new text with one parser, the
        // cheapest way a general parser takes a formula it has not seen.
        const auto floor = ns.find("BM_MuParser");
        if (floor != ns.end())
            benchtiming::ReportFloor("CExpression against muparser", ours->second, floor->second, "ns",
                                     benchtiming::kFloorAim, 1);
    }
    std::printf("CExpression, %d formulas: %.3f s\n", benchtiming::SizeFor(1000000, 10000), SecondsForOneMillion());
    return 0;
}
