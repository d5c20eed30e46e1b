#pragma once

#include "Decimal.h"

#include <QVariant>

// Decimals cross to and from the databases as text, never as binary doubles.
namespace SqlValue {

// A bound parameter: the decimal's plain text, or a typed null.
QVariant fromDecimal(const Decimal &value);

// A fetched value. PostgreSQL (read with QSql::HighPrecision) gives exact text;
// SQLite gives doubles or integers, whose 15-significant-digit text restores
// the stored value. `places` pads the value to its column's decimal places so
// both databases give the same text (SQLite drops trailing zeros).
Decimal toDecimal(const QVariant &value, int places = 0);

} // namespace SqlValue
