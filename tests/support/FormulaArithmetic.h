// A formula's value worked out by a test on its own: numbers, + - * / and
// brackets, nothing else. The walks judge the program's rows by it, so it
// asks none of the program's routines; a text it cannot read, one that
// divides by zero or one whose value is not finite has none.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

class Arithmetic {
public:
    static std::optional<double> Evaluate(std::string_view text)
    {
        Arithmetic reader(text);
        std::optional<double> value = reader.Sum();
        reader.Blanks();
        if (!value || reader.m_at != text.size() || !std::isfinite(*value))
            return std::nullopt;
        return value;
    }

private:
    explicit Arithmetic(std::string_view text) : m_text(text) {}
    void Blanks()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t'))
            ++m_at;
    }
    bool Take(char c)
    {
        Blanks();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    // Operands joined by the operators given, left to right.
    std::optional<double> Chain(std::optional<double> (Arithmetic::*operand)(), const char* operators)
    {
        std::optional<double> value = (this->*operand)();
        while (value) {
            char op = 0;
            for (const char* c = operators; *c && !op; ++c)
                if (Take(*c))
                    op = *c;
            if (!op)
                break;
            const std::optional<double> next = (this->*operand)();
            if (!next || (op == '/' && *next == 0))
                return std::nullopt;
            value = op == '+' ? *value + *next : op == '-' ? *value - *next : op == '*' ? *value * *next : *value / *next;
        }
        return value;
    }
    std::optional<double> Sum() { return Chain(&Arithmetic::Product, "+-"); }
    std::optional<double> Product() { return Chain(&Arithmetic::Factor, "*/"); }
    std::optional<double> Factor()
    {
        if (Take('-')) {
            const std::optional<double> value = Factor();
            return value ? std::optional<double>(-*value) : std::nullopt;
        }
        if (Take('+'))
            return Factor();
        if (Take('(')) {
            const std::optional<double> value = Sum();
            return value && Take(')') ? value : std::nullopt;
        }
        Blanks();
        const std::size_t start = m_at;
        std::size_t points = 0;
        while (m_at < m_text.size() && ((m_text[m_at] >= '0' && m_text[m_at] <= '9') || m_text[m_at] == '.'))
            points += m_text[m_at++] == '.';
        // A number has digits and at most one point.
        if (m_at == start || points > 1 || m_at - start == points)
            return std::nullopt;
        return std::strtod(std::string(m_text.substr(start, m_at - start)).c_str(), nullptr);
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

}  // namespace testsupport
