// The evaluator behind every formula of the program: a formula text is parsed
// once into a short postfix program, which is run against the attached name
// map each time a value is asked for.
//
// Grammar (ASCII bytes; anything else is a parse failure):
//   expression := term { ("+" | "-") term }
//   term       := factor { ("*" | "/" | "//") factor }
//   factor     := { "+" | "-" } ( number | name | "(" expression ")" )
//   number     := mantissa [ ("e" | "E") [ "+" | "-" ] digit { digit } ]
//   mantissa   := digit { digit } [ "." { digit } ] | "." digit { digit }
//   name       := letter { letter | digit | "_" }
// - "." is the only decimal sign; "1e5" and "1E-3" are numbers, as every
//   other reader of numbers in the program takes them, so that "1e400" is a
//   number too big rather than a text that is none.
// - "//" is the typed division sign and divides like "/": "1//2" is 0.5.
// - Unary signs bind tighter than every binary operator and may repeat
//   ("2*-3", "--3"); binary operators are left-associative.
// - Blanks and tabs may stand between tokens, nowhere else.
// - A number directly followed by a name ("2H") is a parse failure, as is an
//   empty text, an unbalanced parenthesis or a trailing operator.
// - Parentheses nest at most kMaxDepth levels; deeper text is a parse failure.
// - Names are looked up (exact bytes, case-sensitive) when the value is
//   computed: an unknown name, or any name while no map is attached, leaves
//   the formula without a value, but it still parses.
// - Division by zero and results that are not finite leave no value, and
//   Value says which of the two it was; a zero result is always +0.0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>

class CValue
{
public:
    constexpr CValue(double value = 0.0) noexcept : m_value(value) {}

    constexpr double GetValue() const noexcept { return m_value; }
    constexpr void SetValue(double value) noexcept { m_value = value; }

private:
    double m_value;
};

// Names are UTF-8; only names of the formula grammar can ever be found.
using CValueMap = std::map<std::string, CValue>;

class CExpression
{
public:
    static constexpr int kMaxDepth = 1000;

    CExpression() noexcept {}

    // The map is read, never changed, at every Value call; it must outlive
    // them. Null detaches.
    void AtachVariables(const CValueMap* vars) noexcept { m_vars = vars; }

    // Parses the formula, replacing any earlier one. Returns -1 when the text
    // parsed, otherwise the byte offset (0 or more) where it failed; after a
    // failure the object holds no formula.
    int ChangeExpression(std::string_view text);

    // What Value returns: the value, or why there is none. A user is told
    // the cause, so a division by zero is never reported as a number too big.
    enum : int {
        kValue = 0,
        kNoValue = 1,         // nothing parsed, an unknown name, no map for a name
        kDivisionByZero = 2,  // a divisor of 0
        kNotFinite = 3,       // a number, a result or a divisor too big for a double
    };

    // Returns kValue and writes the value, or the reason there is none;
    // value is left untouched then. The first failure met in evaluation
    // order is the one returned.
    int Value(double& value) const;

private:
    // A growable array of trivially copyable items whose first N live inside
    // the object, so that a usual formula needs no heap memory at all.
    template <class T, std::size_t N>
    class Buffer
    {
        static_assert(std::is_trivially_copyable_v<T>);

    public:
        Buffer() noexcept : m_data(m_inline) {}
        Buffer(const Buffer& other) : Buffer() { Append(other); }
        Buffer& operator=(const Buffer& other)
        {
            if (this != &other) {
                m_size = 0;
                Append(other);
            }
            return *this;
        }
        ~Buffer()
        {
            if (m_data != m_inline)
                delete[] m_data;
        }

        void push_back(T item)
        {
            if (m_size == m_capacity)
                Reserve(m_capacity * 2);
            m_data[m_size++] = item;
        }
        void pop_back() noexcept { --m_size; }
        void clear() noexcept { m_size = 0; }
        T& back() noexcept { return m_data[m_size - 1]; }
        T& operator[](std::size_t i) noexcept { return m_data[i]; }
        const T& operator[](std::size_t i) const noexcept { return m_data[i]; }
        const T* data() const noexcept { return m_data; }
        std::size_t size() const noexcept { return m_size; }

    private:
        void Reserve(std::size_t capacity)
        {
            if (capacity <= m_capacity)
                return;
            T* bigger = new T[capacity];
            if (m_size != 0)
                std::memcpy(bigger, m_data, m_size * sizeof(T));
            if (m_data != m_inline)
                delete[] m_data;
            m_data = bigger;
            m_capacity = capacity;
        }
        void Append(const Buffer& other)
        {
            Reserve(other.m_size);
            if (other.m_size != 0)
                std::memcpy(m_data, other.m_data, other.m_size * sizeof(T));
            m_size = other.m_size;
        }

        T* m_data;
        std::size_t m_size = 0;
        std::size_t m_capacity = N;
        T m_inline[N];
    };

    void Reset() noexcept;
    void EmitBinary(std::uint8_t code);
    void EmitNegate();

    const CValueMap* m_vars = nullptr;
    bool m_parsed = false;
    std::uint32_t m_maxStack = 0;     // deepest value stack the program needs
    Buffer<std::uint8_t, 32> m_code;  // postfix program, one byte per step
    Buffer<double, 8> m_numbers;      // number operands, in program order
    Buffer<std::uint32_t, 4> m_nameLengths;  // name operands, in program order
    std::string m_names;              // their bytes, one after the other
};
