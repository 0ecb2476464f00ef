#include "VeltranoMfc/Expression.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <memory>
#include <system_error>

namespace {

// Program steps. The operator stack of the parser holds the binary ones and
// the two kinds of open parenthesis; a negation never waits there, it is
// emitted right after its operand.
enum : std::uint8_t {
    kNumber,
    kName,
    kAdd,
    kSub,
    kMul,
    kDiv,
    kNegate,
    kOpen,        // "("
    kOpenNegate,  // "(" after an odd number of "-": negate when it closes
};

// Binding strength of what may wait on the operator stack; parentheses never
// leave it through precedence.
inline int Precedence(std::uint8_t code) noexcept
{
    return code >= kOpen ? 0 : code >= kMul ? 2 : 1;
}

inline bool IsDigit(char c) noexcept
{
    return static_cast<unsigned char>(c) - unsigned{'0'} < 10u;
}

inline bool IsLetter(char c) noexcept
{
    return (static_cast<unsigned char>(c) | 0x20u) - unsigned{'a'} < 26u;
}

inline bool IsBlank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

constexpr double kPowersOfTen[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

// Reads the number that starts at p (a digit or "."), with its exponent.
// Returns the end of the number, or null when there is no digit in it.
const char* ReadNumber(const char* p, const char* end, double& value)
{
    const char* const start = p;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    int wholeDigits = 0;
    int firstNonZero = -1;  // digits before the first one other than 0
    bool point = false;
    for (; p != end; ++p) {
        const char c = *p;
        if (IsDigit(c)) {
            if (digits < 19)
                mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
            if (firstNonZero < 0 && c != '0')
                firstNonZero = digits;
            ++digits;
            if (point)
                ++decimals;
            else
                ++wholeDigits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return nullptr;
    // An exponent only when a digit follows its letter and sign: "2E" stays a
    // number followed by a name, which fails as before.
    int exponent = 0;
    bool hasExponent = false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        const bool negative = q != end && *q == '-';
        if (q != end && (*q == '+' || *q == '-'))
            ++q;
        if (q != end && IsDigit(*q)) {
            for (; q != end && IsDigit(*q); ++q)
                if (exponent < 100000)
                    exponent = exponent * 10 + (*q - '0');
            if (negative)
                exponent = -exponent;
            hasExponent = true;
            p = q;
        }
    }

    // Both the integer and the power of ten are exact doubles, so a single
    // division rounds correctly: this covers nearly every number of a formula.
    if (!hasExponent && digits <= 19 && mantissa <= (std::uint64_t{1} << 53) && decimals <= 22) {
        value = static_cast<double>(mantissa) / kPowersOfTen[decimals];
        return p;
    }
    const auto result = std::from_chars(start, p, value);
    if (result.ec == std::errc::result_out_of_range) {
        // The power of ten of the first digit other than 0 tells too big
        // (no value later) from too small (0).
        const int magnitude = wholeDigits - 1 - firstNonZero + exponent;
        value = firstNonZero >= 0 && magnitude > 0 ? HUGE_VAL : 0.0;
    } else if (result.ec != std::errc{} || result.ptr != p) {
        return nullptr;
    }
    return p;
}

}  // namespace

void CExpression::Reset() noexcept
{
    m_parsed = false;
    m_maxStack = 0;
    m_code.clear();
    m_numbers.clear();
    m_nameLengths.clear();
    m_names.clear();
}

// Two number operands in a row are folded at once, so a formula made only of
// numbers leaves a program of one step. A division by zero (or by something
// not finite) is left to Value, which reports it.
void CExpression::EmitBinary(std::uint8_t code)
{
    const std::size_t n = m_code.size();
    if (n >= 2 && m_code[n - 1] == kNumber && m_code[n - 2] == kNumber) {
        const double right = m_numbers.back();
        if (code != kDiv || (right != 0.0 && std::isfinite(right))) {
            m_numbers.pop_back();
            double& left = m_numbers.back();
            switch (code) {
            case kAdd: left += right; break;
            case kSub: left -= right; break;
            case kMul: left *= right; break;
            default: left /= right; break;
            }
            m_code.pop_back();
            return;
        }
    }
    m_code.push_back(code);
}

void CExpression::EmitNegate()
{
    if (m_code.size() != 0 && m_code.back() == kNumber)
        m_numbers.back() = -m_numbers.back();
    else
        m_code.push_back(kNegate);
}

int CExpression::ChangeExpression(std::string_view text)
{
    Reset();
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        return INT_MAX;

    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;

    // Per open level the stack holds at most "+" or "-", then "*" or "/",
    // then the parenthesis itself, so it cannot outgrow this.
    std::uint8_t ops[3 * (kMaxDepth + 1)];
    std::size_t top = 0;
    int depth = 0;
    std::uint32_t stack = 0;  // values on the stack when the program runs
    std::uint32_t maxStack = 0;

    const auto fail = [&](const char* at) {
        Reset();
        return static_cast<int>(at - begin);
    };
    const auto emitOperator = [&](std::uint8_t code) {
        EmitBinary(code);
        --stack;
    };

    for (;;) {
        // An operand: signs and open parentheses first.
        bool negate = false;
        for (;;) {
            while (p != end && IsBlank(*p))
                ++p;
            if (p == end)
                return fail(p);
            if (*p == '-') {
                negate = !negate;
            } else if (*p == '(') {
                if (depth == kMaxDepth)
                    return fail(p);
                ++depth;
                ops[top++] = negate ? kOpenNegate : kOpen;
                negate = false;
            } else if (*p != '+') {
                break;
            }
            ++p;
        }

        if (IsDigit(*p) || *p == '.') {
            double number = 0.0;
            const char* after = ReadNumber(p, end, number);
            if (after == nullptr)
                return fail(p);
            m_numbers.push_back(number);
            m_code.push_back(kNumber);
            p = after;
        } else if (IsLetter(*p)) {
            const char* const start = p;
            do
                ++p;
            while (p != end && (IsLetter(*p) || IsDigit(*p) || *p == '_'));
            m_names.append(start, static_cast<std::size_t>(p - start));
            m_nameLengths.push_back(static_cast<std::uint32_t>(p - start));
            m_code.push_back(kName);
        } else {
            return fail(p);
        }
        if (++stack > maxStack)
            maxStack = stack;
        if (negate)
            EmitNegate();

        // An operator, after any closing parentheses.
        for (;;) {
            while (p != end && IsBlank(*p))
                ++p;
            if (p == end) {
                while (top != 0) {
                    const std::uint8_t code = ops[--top];
                    if (code >= kOpen)
                        return fail(p);  // never closed
                    emitOperator(code);
                }
                m_maxStack = maxStack;
                m_parsed = true;
                return -1;
            }
            if (*p != ')')
                break;
            for (;;) {
                if (top == 0)
                    return fail(p);  // never opened
                const std::uint8_t code = ops[--top];
                if (code == kOpenNegate)
                    EmitNegate();
                if (code >= kOpen)
                    break;
                emitOperator(code);
            }
            --depth;
            ++p;
        }

        std::uint8_t code;
        switch (*p) {
        case '+': code = kAdd; break;
        case '-': code = kSub; break;
        case '*': code = kMul; break;
        case '/':
            code = kDiv;
            if (p + 1 != end && p[1] == '/')
                ++p;  // "//" stands for a typed division sign
            break;
        default: return fail(p);
        }
        ++p;
        const int precedence = Precedence(code);
        while (top != 0 && Precedence(ops[top - 1]) >= precedence)
            emitOperator(ops[--top]);
        ops[top++] = code;
    }
}

int CExpression::Value(double& value) const
{
    if (!m_parsed)
        return kNoValue;

    double result;
    const std::size_t steps = m_code.size();
    if (steps == 1 && m_code[0] == kNumber) {
        result = m_numbers[0];
    } else {
        double local[64];
        std::unique_ptr<double[]> heap;
        double* stack = local;
        if (m_maxStack > std::size(local)) {
            heap.reset(new double[m_maxStack]);
            stack = heap.get();
        }
        std::size_t sp = 0;
        const double* number = m_numbers.data();
        const std::uint32_t* nameLength = m_nameLengths.data();
        const char* name = m_names.data();
        const std::uint8_t* code = m_code.data();
        for (const std::uint8_t* const stop = code + steps; code != stop; ++code) {
            switch (*code) {
            case kNumber:
                stack[sp++] = *number++;
                break;
            case kName: {
                if (m_vars == nullptr)
                    return kNoValue;
                const std::size_t length = *nameLength++;
                const auto found = m_vars->find(std::string(name, length));
                if (found == m_vars->end())
                    return kNoValue;
                name += length;
                stack[sp++] = found->second.GetValue();
                break;
            }
            case kAdd:
                --sp;
                stack[sp - 1] += stack[sp];
                break;
            case kSub:
                --sp;
                stack[sp - 1] -= stack[sp];
                break;
            case kMul:
                --sp;
                stack[sp - 1] *= stack[sp];
                break;
            case kDiv:
                --sp;
                if (stack[sp] == 0.0)
                    return kDivisionByZero;
                // Dividing by something infinite would turn an overflow into
                // a harmless-looking zero.
                if (!std::isfinite(stack[sp]))
                    return kNotFinite;
                stack[sp - 1] /= stack[sp];
                break;
            default:  // kNegate
                stack[sp - 1] = -stack[sp - 1];
                break;
            }
        }
        result = stack[0];
    }
    if (!std::isfinite(result))
        return kNotFinite;
    value = result + 0.0;  // -0.0 becomes 0.0, so no "-0.00" is ever printed
    return kValue;
}
