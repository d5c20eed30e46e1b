#pragma once

#include "core/Decimal.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

// One cell of a data view row: null, text, an exact decimal or a whole number
// (a year). Small and flat so a buffer of many rows stays compact: text shares
// its characters with the QString it came from, the other kinds hold no heap
// memory at all.
class CellValue
{
public:
    enum class Kind { Null, Text, Decimal, Integer };

    CellValue() = default;
    CellValue(const QString &text);
    CellValue(QString &&text);
    CellValue(const char *text);
    CellValue(const Decimal &value);
    CellValue(std::int32_t value);
    CellValue(std::optional<std::int32_t> value);
    // A number as a grid cell gives it; made exact through its 15-digit text.
    CellValue(double value);

    CellValue(const CellValue &other) = default;
    CellValue(CellValue &&other) noexcept = default;
    CellValue &operator=(CellValue &&other) noexcept = default;
    // A copy, except of text this value shares already: readers of sorted
    // files hand the same string on row after row, and each copy of a shared
    // string costs two atomic operations.
    CellValue &operator=(const CellValue &other);

    Kind kind() const;
    // A null QString, a null Decimal and an empty optional all count as null.
    bool isNull() const { return kind() == Kind::Null; }

    // The value as text: text as it is, numbers in plain digits ("18.30",
    // "1999"), null as a null QString.
    QString toText() const;
    // The text itself when the value is text, else nullptr: for a reader of
    // many values, a copy of a shared string costs two atomic operations.
    const QString *text() const { return std::get_if<QString>(&m_value); }
    // The value as an exact decimal; text that is no number gives null.
    Decimal toDecimal() const;
    std::optional<double> toDouble() const;
    std::optional<std::int32_t> toInteger() const;

    // Same kind and same value (1.0 and 1.00 count as the same decimal); two
    // nulls are the same. This is "unchanged", not the SQL comparison.
    bool sameAs(const CellValue &other) const;

private:
    // Both hold text in the very same characters.
    bool sharesText(const CellValue &other) const;

    std::variant<std::monostate, QString, Decimal, std::int32_t> m_value;
};
