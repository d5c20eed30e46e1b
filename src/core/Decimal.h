#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// An exact decimal number over IEEE 754 decimal128 (34 significant digits).
// It keeps its quantum, so 122 x 0.15 is 18.30, and it can be null: any
// arithmetic with a null operand gives null and any comparison with a null
// operand is false, which is how money, rates and yields behave throughout.
class Decimal
{
public:
    // The null value.
    Decimal();
    Decimal(int value);
    Decimal(std::int64_t value);

    // Parses plain text such as "18.30", "-2.5" or "1E+3". Empty or malformed
    // text, and text longer than 100 characters, gives null.
    static Decimal fromString(const QString &text);
    // Takes the shortest 15-significant-digit text of a double, which is how a
    // number read from a grid cell or a SQLite column becomes exact again.
    static Decimal fromDouble(double value);
    static Decimal fromDouble(std::optional<double> value);
    // coefficient × 10^-places, carrying exactly that many places.
    static Decimal fromScaled(std::int64_t coefficient, int places);

    bool isNull() const { return m_null; }
    bool isZero() const;
    bool isNegative() const;

    // All the digits the value carries, no exponent, no grouping: "18.30",
    // "0.1538461538461538461538461538461538", "-3". Null gives "".
    QString toString() const;
    // The same text appended to `out` (Latin-1); null appends nothing.
    void appendTo(QByteArray &out) const;
    // Nearest double; null gives std::nullopt.
    std::optional<double> toDouble() const;
    // Whole-number conversions truncate toward zero (79.95 gives 79); null and
    // values outside the target range give std::nullopt.
    std::optional<std::int16_t> toInt16() const;
    std::optional<std::int32_t> toInt32() const;

    // Rounds to the given number of places after the point, halves away from
    // zero (2.5 gives 3, -2.5 gives -3); the result carries exactly that many
    // places. Null when the result cannot carry them (more than 34 digits, or
    // places beyond the exponent range).
    Decimal rounded(int places) const;

    Decimal operator-() const;
    friend Decimal operator+(const Decimal &a, const Decimal &b);
    friend Decimal operator-(const Decimal &a, const Decimal &b);
    friend Decimal operator*(const Decimal &a, const Decimal &b);
    // A zero divisor gives null.
    friend Decimal operator/(const Decimal &a, const Decimal &b);

    // Null-aware comparisons: false whenever either side is null.
    friend bool operator==(const Decimal &a, const Decimal &b);
    friend bool operator!=(const Decimal &a, const Decimal &b);
    friend bool operator<(const Decimal &a, const Decimal &b);
    friend bool operator<=(const Decimal &a, const Decimal &b);
    friend bool operator>(const Decimal &a, const Decimal &b);
    friend bool operator>=(const Decimal &a, const Decimal &b);

    // The larger / smaller of two values; null when either is null.
    static Decimal larger(const Decimal &a, const Decimal &b);
    static Decimal smaller(const Decimal &a, const Decimal &b);

    // Same value and same null state (for containers and tests; 1.0 and 1.00
    // count as the same value).
    bool sameAs(const Decimal &other) const;

    struct Bits
    {
        std::uint64_t w[2];
    };
    // The stored encoding. Equal bits are the same value with the same
    // places, so the same text: a cheap key for values met again and again.
    Bits bits() const { return m_bits; }

private:
    explicit Decimal(Bits bits);
    static Decimal fromBits(Bits bits);

    Bits m_bits{{0, 0}};
    bool m_null = true;
};
