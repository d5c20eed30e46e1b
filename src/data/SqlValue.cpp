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
    return places > 0 ? result.withAtLeastPlaces(places) : result;
}
