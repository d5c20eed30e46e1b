#include "core/Decimal.h"

extern "C" {
#include <bid_conf.h>
#include <bid_functions.h>
}

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace {

static_assert(sizeof(BID_UINT128) == sizeof(Decimal::Bits));

constexpr qsizetype longestText = 100;
// Digits that always fit a std::int64_t.
constexpr int maxScaledDigits = 18;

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

// A finite value as its coefficient's digits and its exponent.
struct Parts
{
    bool negative = false;
    char digits[48];
    int count = 0;
    int exponent = 0;
};

// Taken straight from the encoding where it holds the coefficient in its low
// 113 bits (every value the arithmetic makes); anything else through the
// library's "+coefficientE+exponent" text. Figures are written by the million.
Parts partsOf(const BID_UINT128 &value)
{
    Parts parts;
    const std::uint64_t high = value.w[1];
    const std::uint64_t low = value.w[0];
    constexpr int exponentBias = 6176;
    using Wide = unsigned __int128;
    const Wide coefficient = (Wide(high & 0x1FFFFFFFFFFFFull) << 64) | low;
    static const Wide largestCoefficient = Wide(10000000000000000ull) * Wide(1000000000000000000ull); // 10^34
    if (((high >> 61) & 3) != 3 && coefficient < largestCoefficient) {
        parts.negative = (high >> 63) != 0;
        parts.exponent = int((high >> 49) & 0x3FFF) - exponentBias;
        char *const end = parts.digits + sizeof parts.digits;
        if (!(coefficient >> 64)) {
            parts.count = int(std::to_chars(parts.digits, end, std::uint64_t(coefficient)).ptr - parts.digits);
            return parts;
        }
        // Above 64 bits (a quotient's 34 digits) in two conversions: the
        // digits above the last 19, then those 19 with their leading zeros.
        constexpr std::uint64_t tenTo19 = 10000000000000000000ull;
        constexpr int lowerDigits = 19;
        char *cursor = std::to_chars(parts.digits, end, std::uint64_t(coefficient / tenTo19)).ptr;
        char lower[lowerDigits];
        const int lowerCount = int(std::to_chars(lower, lower + lowerDigits, std::uint64_t(coefficient % tenTo19)).ptr - lower);
        std::memset(cursor, '0', size_t(lowerDigits - lowerCount));
        std::memcpy(cursor + lowerDigits - lowerCount, lower, size_t(lowerCount));
        parts.count = int(cursor - parts.digits) + lowerDigits;
        return parts;
    }
    char raw[64];
    Flags flags;
    bid128_to_string(raw, value, &flags);
    const char *cursor = raw;
    parts.negative = *cursor == '-';
    if (*cursor == '-' || *cursor == '+')
        ++cursor;
    const char *exponentMark = std::strchr(cursor, 'E');
    parts.count = int(exponentMark ? exponentMark - cursor : std::strlen(cursor));
    std::memcpy(parts.digits, cursor, size_t(parts.count));
    parts.exponent = exponentMark ? std::atoi(exponentMark + 1) : 0;
    return parts;
}

// Plain text with no exponent: how long it is, and the text itself.
qsizetype plainLength(const Parts &parts)
{
    if (parts.exponent >= 0 && parts.count == 1 && parts.digits[0] == '0')
        return parts.negative ? 2 : 1;
    const qsizetype places = parts.exponent < 0 ? -parts.exponent : 0;
    const qsizetype leadingZeros = parts.count <= places ? places - parts.count + 1 : 0;
    const qsizetype trailingZeros = parts.exponent > 0 ? parts.exponent : 0;
    return qsizetype(parts.negative) + leadingZeros + parts.count + trailingZeros + (places > 0 ? 1 : 0);
}

void writePlain(const Parts &parts, char *out)
{
    if (parts.exponent >= 0 && parts.count == 1 && parts.digits[0] == '0') {
        if (parts.negative)
            *out++ = '-';
        *out = '0';
        return;
    }
    if (parts.negative)
        *out++ = '-';
    if (parts.exponent >= 0) {
        std::memcpy(out, parts.digits, size_t(parts.count));
        std::memset(out + parts.count, '0', size_t(parts.exponent));
        return;
    }
    // Below the point: the places, with zeros before the digits when they are fewer.
    const int places = -parts.exponent;
    if (parts.count > places) {
        const int wholeDigits = parts.count - places;
        std::memcpy(out, parts.digits, size_t(wholeDigits));
        out[wholeDigits] = '.';
        std::memcpy(out + wholeDigits + 1, parts.digits + wholeDigits, size_t(places));
        return;
    }
    *out++ = '0';
    *out++ = '.';
    std::memset(out, '0', size_t(places - parts.count));
    std::memcpy(out + places - parts.count, parts.digits, size_t(parts.count));
}

// The value's parts, zero without its sign (no "-0.00").
Parts displayedParts(const Decimal::Bits &bits)
{
    Parts parts = partsOf(toBid(bits));
    if (parts.count == 1 && parts.digits[0] == '0')
        parts.negative = false;
    return parts;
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


constexpr int exponentBias = 6176;

// A coefficient below 2^64 and an exponent as the library's plain encoding,
// which it gives every such value it makes.
BID_UINT128 encoded(bool negative, std::uint64_t coefficient, int exponent)
{
    BID_UINT128 value;
    value.w[0] = coefficient;
    value.w[1] = (std::uint64_t(negative) << 63) | (std::uint64_t(exponent + exponentBias) << 49);
    return value;
}

// The exponent of a value in the plain encoding; nothing for the other one.
std::optional<int> plainExponent(const BID_UINT128 &value)
{
    if (((value.w[1] >> 61) & 3) == 3)
        return std::nullopt;
    return int((value.w[1] >> 49) & 0x3FFF) - exponentBias;
}

// The value of a double's 15-digit text ("-0.0015", "1.5e-07", "1e+20"),
// encoded as the library's parser encodes it: the digits as the coefficient,
// the places written as the exponent. Figures are converted by the million.
BID_UINT128 fromShortText(const char *text, const char *end)
{
    const char *cursor = text;
    const bool negative = *cursor == '-';
    if (negative)
        ++cursor;
    std::uint64_t coefficient = 0;
    int exponent = 0;
    bool afterPoint = false;
    for (; cursor != end && *cursor != 'e'; ++cursor) {
        if (*cursor == '.') {
            afterPoint = true;
            continue;
        }
        coefficient = coefficient * 10 + std::uint64_t(*cursor - '0');
        if (afterPoint)
            --exponent;
    }
    if (cursor != end) {
        int written = 0;
        std::from_chars(cursor + (cursor[1] == '+' ? 2 : 1), end, written);
        exponent += written;
    }
    return encoded(negative, coefficient, exponent);
}

} // namespace

Decimal::Decimal() = default;

Decimal::Decimal(int value) : Decimal(std::int64_t(value)) {}

Decimal::Decimal(std::int64_t value)
{
    const std::uint64_t magnitude = value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value);
    m_bits = toBits(encoded(value < 0, magnitude, 0));
    m_null = false;
}

Decimal::Decimal(Bits bits) : m_bits(bits), m_null(false) {}

Decimal Decimal::fromBits(Bits bits)
{
    return isFinite(toBid(bits)) ? Decimal(bits) : Decimal();
}

Decimal Decimal::fromString(const QString &text)
{
    // Imports parse figures by the million: the text is read in place, with no copies.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).isSpace())
        ++begin;
    while (end > begin && text.at(end - 1).isSpace())
        --end;
    const QStringView trimmed = QStringView(text).sliced(begin, end - begin);
    // The library's parser rounds an exact tie upwards in text this long;
    // no figure of the program comes near it.
    if (trimmed.isEmpty() || trimmed.size() > longestText)
        return {};
    char latin[longestText + 1] = {};
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        // Beyond ASCII nothing is a digit, a sign, a point or an exponent mark.
        const char16_t c = trimmed[i].unicode();
        latin[i] = c < 0x80 ? char(c) : '?';
    }
    const qsizetype size = trimmed.size();
    // The library accepts some text it cannot really read (e.g. "12abc" as NaN);
    // only plain signed decimals with an optional exponent are taken.
    qsizetype at = 0;
    if (latin[at] == '+' || latin[at] == '-')
        ++at;
    const bool negative = latin[0] == '-';
    bool digitSeen = false;
    bool pointSeen = false;
    // The digits as one whole number and those after the point, while they
    // fit: the usual figure is made from them without the library's parser,
    // with the same coefficient and exponent.
    std::int64_t coefficient = 0;
    int digits = 0;
    int places = 0;
    for (; at < size; ++at) {
        const char c = latin[at];
        if (c >= '0' && c <= '9') {
            digitSeen = true;
            coefficient = coefficient * 10 + (c - '0');
            ++digits;
            places += pointSeen ? 1 : 0;
            if (digits > maxScaledDigits)
                coefficient = 0;
        } else if (c == '.' && !pointSeen) {
            pointSeen = true;
        } else {
            break;
        }
    }
    if (!digitSeen)
        return {};
    // Negative zero keeps its sign only through the parser.
    if (at == size && digits <= maxScaledDigits && !(negative && coefficient == 0))
        return fromScaled(negative ? -coefficient : coefficient, places);
    if (at < size) {
        if (latin[at] != 'e' && latin[at] != 'E')
            return {};
        ++at;
        if (at < size && (latin[at] == '+' || latin[at] == '-'))
            ++at;
        if (at == size)
            return {};
        for (; at < size; ++at) {
            if (latin[at] < '0' || latin[at] > '9')
                return {};
        }
    }
    return fromBits(toBits(parse(latin)));
}

Decimal Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return {};
    // A double that is the nearest one to a decimal of at most 15 digits and
    // three places has that decimal, trailing zeros after the point dropped,
    // as its 15-digit text: most figures are such, and need no text.
    static constexpr double scales[] = {1, 10, 100, 1000};
    for (int places = 0; places < int(std::size(scales)) && value != 0; ++places) {
        const double scaled = value * scales[places];
        if (!(std::fabs(scaled) < 1e15))
            break;
        std::int64_t whole = std::int64_t(scaled + (scaled < 0 ? -0.5 : 0.5));
        if (double(whole) / scales[places] != value)
            continue;
        int exponent = -places;
        while (exponent < 0 && whole % 10 == 0) {
            whole /= 10;
            ++exponent;
        }
        const std::uint64_t magnitude = whole < 0 ? 0 - std::uint64_t(whole) : std::uint64_t(whole);
        return Decimal(toBits(encoded(whole < 0, magnitude, exponent)));
    }
    // The text of printf's "%.15g", made without the stream machinery.
    char text[40];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text - 1, value,
                                                       std::chars_format::general, 15);
    *written.ptr = '\0';
    return Decimal(toBits(fromShortText(text, written.ptr)));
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

Decimal Decimal::fromScaled(std::int64_t coefficient, int places)
{
    if (places >= fewestPlaces && places <= mostPlaces) {
        const std::uint64_t magnitude = coefficient < 0 ? 0 - std::uint64_t(coefficient) : std::uint64_t(coefficient);
        return Decimal(toBits(encoded(coefficient < 0, magnitude, -places)));
    }
    Flags flags;
    return fromBits(
        toBits(bid128_scalbn(bid128_from_int64(coefficient), -places, BID_ROUNDING_TO_NEAREST, &flags)));
}

QString Decimal::toString() const
{
    if (m_null)
        return {};
    const Parts parts = displayedParts(m_bits);
    const qsizetype length = plainLength(parts);
    char small[128];
    if (length <= qsizetype(sizeof small)) {
        writePlain(parts, small);
        return QString::fromLatin1(small, length);
    }
    QByteArray large(length, Qt::Uninitialized);
    writePlain(parts, large.data());
    return QString::fromLatin1(large);
}

void Decimal::appendTo(QByteArray &out) const
{
    if (m_null)
        return;
    const Parts parts = displayedParts(m_bits);
    const qsizetype start = out.size();
    out.resize(start + plainLength(parts));
    writePlain(parts, out.data() + start);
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
    // Most figures already carry their places: they stay as they are.
    const BID_UINT128 value = toBid(m_bits);
    const std::optional<int> exponent = plainExponent(value);
    if (exponent == -places)
        return *this;
    // Fewer places than wanted: the coefficient gains zeros, exactly, while it stays below 2^64.
    if (exponent && *exponent > -places && *exponent + places <= 19 && (value.w[1] & 0x1FFFFFFFFFFFFull) == 0) {
        unsigned __int128 coefficient = value.w[0];
        for (int i = *exponent + places; i > 0; --i)
            coefficient *= 10;
        if ((coefficient >> 64) == 0)
            return Decimal(toBits(encoded((value.w[1] >> 63) != 0, std::uint64_t(coefficient), -places)));
    }
    const BID_UINT128 wanted = quantum(places);
    if (bid128_sameQuantum(value, wanted))
        return *this;
    Flags flags;
    const BID_UINT128 result = bid128_quantize(value, wanted, BID_ROUNDING_TIES_AWAY, &flags);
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
    // The same divisions come back by the thousand (a county's rates over
    // each of its producers) and cost a hundred times a look in this table
    // of the latest quotients, by the operands' encodings.
    struct Quotient
    {
        Decimal::Bits dividend{{0, 0}};
        Decimal::Bits divisor{{0, 0}};
        Decimal value;
    };
    thread_local std::array<Quotient, 256> latest;
    const std::uint64_t mixed = (a.m_bits.w[0] * 0x9E3779B97F4A7C15ull) ^ (a.m_bits.w[1] * 0xC2B2AE3D27D4EB4Full)
                                ^ (b.m_bits.w[0] * 0x165667B19E3779F9ull) ^ (b.m_bits.w[1] * 0x27D4EB2F165667C5ull);
    Quotient &slot = latest[mixed >> 56];
    const auto same = [](const Decimal::Bits &x, const Decimal::Bits &y) {
        return x.w[0] == y.w[0] && x.w[1] == y.w[1];
    };
    if (!slot.value.isNull() && same(slot.dividend, a.m_bits) && same(slot.divisor, b.m_bits))
        return slot.value;
    Flags flags;
    const Decimal value = Decimal::fromBits(
        toBits(bid128_div(toBid(a.m_bits), toBid(b.m_bits), BID_ROUNDING_TO_NEAREST, &flags)));
    slot = {a.m_bits, b.m_bits, value};
    return value;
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
