#include "Decimal.h"

extern "C" {
#include <bid_conf.h>
#include <bid_functions.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include <limits>

namespace {

static_assert(sizeof(BID_UINT128) == sizeof(Decimal::Bits));

constexpr qsizetype longestText = 100;

BID_UINT128 toBid(const Decimal::Bits &bits)
{
    BID_UINT128 value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

Decimal::Bits toBits(const BID_UINT128 &value)
{
    Decimal::Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The library reports through a flags word that nothing here needs; each call
// gets a fresh one so no state is shared between calls.
struct Flags
{
    _IDEC_flags word = 0;
    _IDEC_flags *operator&() { return &word; }
};

BID_UINT128 parse(const char *text)
{
    Flags flags;
    return bid128_from_string(const_cast<char *>(text), BID_ROUNDING_TO_NEAREST, &flags);
}

bool isFinite(const BID_UINT128 &value)
{
    return !bid128_isNaN(value) && !bid128_isInf(value);
}

// Plain text with no exponent, from the library's "+coefficientE+exponent".
QString plainText(const BID_UINT128 &value)
{
    char raw[64];
    Flags flags;
    bid128_to_string(raw, value, &flags);
    const char *cursor = raw;
    const bool negative = *cursor == '-';
    if (*cursor == '-' || *cursor == '+')
        ++cursor;
    const char *exponentMark = std::strchr(cursor, 'E');
    QString digits = QString::fromLatin1(cursor, exponentMark ? int(exponentMark - cursor) : -1);
    const int exponent = exponentMark ? std::atoi(exponentMark + 1) : 0;

    QString text;
    if (exponent >= 0) {
        text = digits + QString(exponent, QLatin1Char('0'));
        if (digits == QLatin1String("0"))
            text = QStringLiteral("0");
    } else {
        const int places = -exponent;
        if (digits.size() <= places)
            digits = QString(places - digits.size() + 1, QLatin1Char('0')) + digits;
        text = digits.left(digits.size() - places) + QLatin1Char('.') + digits.right(places);
    }
    if (negative)
        text.prepend(QLatin1Char('-'));
    return text;
}

// The exponents a decimal128 quantum can carry.
constexpr int fewestPlaces = -6111;
constexpr int mostPlaces = 6176;

BID_UINT128 quantum(int places)
{
    // 1E-places carries the wanted exponent; the usual few are made once.
    static const std::vector<BID_UINT128> common = [] {
        std::vector<BID_UINT128> made;
        for (int i = 0; i <= 10; ++i)
            made.push_back(parse(("1E" + QByteArray::number(-i)).constData()));
        return made;
    }();
    if (places >= 0 && places < int(common.size()))
        return common[size_t(places)];
    const QByteArray text = "1E" + QByteArray::number(-places);
    return parse(text.constData());
}

} // namespace

Decimal::Decimal() = default;

Decimal::Decimal(int value) : Decimal(std::int64_t(value)) {}

Decimal::Decimal(std::int64_t value)
{
    m_bits = toBits(bid128_from_int64(value));
    m_null = false;
}

Decimal::Decimal(Bits bits) : m_bits(bits), m_null(false) {}

Decimal Decimal::fromBits(Bits bits)
{
    return isFinite(toBid(bits)) ? Decimal(bits) : Decimal();
}

Decimal Decimal::fromString(const QString &text)
{
    const QByteArray latin = text.trimmed().toLatin1();
    // The library's parser rounds an exact tie upwards in text this long;
    // no figure of the program comes near it.
    if (latin.isEmpty() || latin.size() > longestText)
        return {};
    // The library accepts some text it cannot really read (e.g. "12abc" as NaN);
    // only plain signed decimals with an optional exponent are taken.
    int at = 0;
    if (latin[at] == '+' || latin[at] == '-')
        ++at;
    bool digitSeen = false;
    bool pointSeen = false;
    for (; at < latin.size(); ++at) {
        const char c = latin[at];
        if (c >= '0' && c <= '9') {
            digitSeen = true;
        } else if (c == '.' && !pointSeen) {
            pointSeen = true;
        } else {
            break;
        }
    }
    if (!digitSeen)
        return {};
    if (at < latin.size()) {
        if (latin[at] != 'e' && latin[at] != 'E')
            return {};
        ++at;
        if (at < latin.size() && (latin[at] == '+' || latin[at] == '-'))
            ++at;
        if (at == latin.size())
            return {};
        for (; at < latin.size(); ++at) {
            if (latin[at] < '0' || latin[at] > '9')
                return {};
        }
    }
    return fromBits(toBits(parse(latin.constData())));
}

Decimal Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return {};
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    return fromBits(toBits(parse(text)));
}

Decimal Decimal::fromDouble(std::optional<double> value)
{
    return value ? fromDouble(*value) : Decimal();
}

bool Decimal::isZero() const
{
    return !m_null && bid128_isZero(toBid(m_bits));
}

bool Decimal::isNegative() const
{
    return !m_null && !isZero() && bid128_isSigned(toBid(m_bits));
}

QString Decimal::toString() const
{
    if (m_null)
        return {};
    BID_UINT128 value = toBid(m_bits);
    if (bid128_isZero(value))
        value = bid128_abs(value); // no "-0.00"
    return plainText(value);
}

std::optional<double> Decimal::toDouble() const
{
    if (m_null)
        return std::nullopt;
    Flags flags;
    return bid128_to_binary64(toBid(m_bits), BID_ROUNDING_TO_NEAREST, &flags);
}

std::optional<std::int32_t> Decimal::toInt32() const
{
    if (m_null)
        return std::nullopt;
    Flags flags;
    const BID_SINT64 whole = bid128_to_int64_int(toBid(m_bits), &flags);
    if (flags.word & BID_INVALID_EXCEPTION)
        return std::nullopt;
    if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(whole);
}

std::optional<std::int16_t> Decimal::toInt16() const
{
    const auto whole = toInt32();
    if (!whole || *whole < std::numeric_limits<std::int16_t>::min() || *whole > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return std::int16_t(*whole);
}

Decimal Decimal::rounded(int places) const
{
    if (m_null || places < fewestPlaces || places > mostPlaces)
        return {};
    Flags flags;
    const BID_UINT128 result = bid128_quantize(toBid(m_bits), quantum(places), BID_ROUNDING_TIES_AWAY, &flags);
    return fromBits(toBits(result));
}

Decimal Decimal::operator-() const
{
    if (m_null)
        return {};
    return Decimal(toBits(bid128_negate(toBid(m_bits))));
}

Decimal operator+(const Decimal &a, const Decimal &b)
{
    if (a.m_null || b.m_null)
        return {};
    Flags flags;
    return Decimal::fromBits(toBits(bid128_add(toBid(a.m_bits), toBid(b.m_bits), BID_ROUNDING_TO_NEAREST, &flags)));
}

Decimal operator-(const Decimal &a, const Decimal &b)
{
    if (a.m_null || b.m_null)
        return {};
    Flags flags;
    return Decimal::fromBits(toBits(bid128_sub(toBid(a.m_bits), toBid(b.m_bits), BID_ROUNDING_TO_NEAREST, &flags)));
}

Decimal operator*(const Decimal &a, const Decimal &b)
{
    if (a.m_null || b.m_null)
        return {};
    Flags flags;
    return Decimal::fromBits(toBits(bid128_mul(toBid(a.m_bits), toBid(b.m_bits), BID_ROUNDING_TO_NEAREST, &flags)));
}

Decimal operator/(const Decimal &a, const Decimal &b)
{
    if (a.m_null || b.m_null || b.isZero())
        return {};
    Flags flags;
    return Decimal::fromBits(toBits(bid128_div(toBid(a.m_bits), toBid(b.m_bits), BID_ROUNDING_TO_NEAREST, &flags)));
}

bool operator==(const Decimal &a, const Decimal &b)
{
    if (a.m_null || b.m_null)
        return false;
    Flags flags;
    return bid128_quiet_equal(toBid(a.m_bits), toBid(b.m_bits), &flags);
}

bool operator!=(const Decimal &a, const Decimal &b)
{
    if (a.m_null || b.m_null)
        return false;
    return !(a == b);
}

bool operator<(const Decimal &a, const Decimal &b)
{
    if (a.m_null || b.m_null)
        return false;
    Flags flags;
    return bid128_quiet_less(toBid(a.m_bits), toBid(b.m_bits), &flags);
}

bool operator<=(const Decimal &a, const Decimal &b)
{
    return a < b || a == b;
}

bool operator>(const Decimal &a, const Decimal &b)
{
    return b < a;
}

bool operator>=(const Decimal &a, const Decimal &b)
{
    return b < a || a == b;
}

Decimal Decimal::larger(const Decimal &a, const Decimal &b)
{
    if (a.m_null || b.m_null)
        return {};
    return b > a ? b : a;
}

Decimal Decimal::smaller(const Decimal &a, const Decimal &b)
{
    if (a.m_null || b.m_null)
        return {};
    return b < a ? b : a;
}

bool Decimal::sameAs(const Decimal &other) const
{
    if (m_null || other.m_null)
        return m_null == other.m_null;
    return *this == other;
}
