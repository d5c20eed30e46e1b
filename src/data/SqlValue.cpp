#include "SqlValue.h"

#include <QMetaType>

QVariant SqlValue::fromDecimal(const Decimal &value)
{
    if (value.isNull())
        return QVariant(QMetaType::fromType<QString>());
    return value.toString();
}

Decimal SqlValue::toDecimal(const QVariant &value, int places)
{
    if (value.isNull())
        return {};
    Decimal result;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        result = Decimal::fromDouble(value.toDouble());
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        result = Decimal(std::int64_t(value.toLongLong()));
        break;
    default:
        result = Decimal::fromString(value.toString());
        break;
    }
    if (places <= 0)
        return result;
    // A value too large to carry the places (1e308 in a file another program
    // wrote) is no figure of the column; it stays as stored, for the
    // calculation to name it.
    const Decimal kept = result.rounded(places);
    return kept.isNull() ? result : kept;
}
