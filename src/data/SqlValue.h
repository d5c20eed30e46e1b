#pragma once

#include "core/Decimal.h"

#include <QVariant>

// Decimals cross to and from the databases as text, never as binary doubles.
namespace SqlValue {

// A bound parameter: the decimal's plain text, or a typed null.
QVariant fromDecimal(const Decimal &value);

// A fetched value. PostgreSQL (read with QSql::HighPrecision) gives exact text;
// SQLite gives doubles or integers, whose 15-significant-digit text restores
// the stored value. With `places` the value carries exactly its column's
// decimal places, rounded half away from zero as PostgreSQL's NUMERIC keeps
// it, so both databases give the same figure (SQLite drops trailing zeros,
// and a file written before its columns checked their places may hold more);
// a value too large to carry them stays as stored. Stored text that is no
// number gives null.
Decimal toDecimal(const QVariant &value, int places = 0);

// The same value as the nearest double: toDecimal(value, places).toDouble(),
// without the decimal detour for the usual stored numbers, which already
// carry no more than `places` places.
std::optional<double> toDouble(const QVariant &value, int places);
// The same for a value the database handed over as a whole number or a double.
std::optional<double> toDouble(qint64 value, int places);
std::optional<double> toDouble(double value, int places);

} // namespace SqlValue
