#include "RateValueConverter.h"

namespace {

// A file of ever new values gains nothing from remembering them all.
const qsizetype knownLimit = 65536;

} // namespace

RateValueConverter::RateValueConverter(const DataViewBuffer &buffer)
    : m_buffer(buffer), m_known(size_t(buffer.definition().columns.size()))
{
}

DataViewBuffer::ItemResult RateValueConverter::convert(int column, const CellValue &value, CellValue *stored)
{
    const DataViewColumn &type = m_buffer.definition().columns.at(column);
    // Text only has its width checked: nothing to remember.
    if (value.kind() != CellValue::Kind::Text || type.type == DataViewColumn::Type::Text)
        return m_buffer.converted(type, value, stored);
    Known &known = m_known[size_t(column)];
    const QString text = value.toText();
    // Sorted files repeat a column's value on row after row.
    if (text == known.lastText) {
        *stored = known.lastStored;
        return {};
    }
    const auto found = known.values.constFind(text);
    if (found != known.values.constEnd()) {
        *stored = *found;
        known.lastText = text;
        known.lastStored = *found;
        return {};
    }
    const DataViewBuffer::ItemResult fits = m_buffer.converted(type, value, stored);
    if (!fits)
        return fits;
    if (stored->kind() == CellValue::Kind::Decimal)
        *stored = stored->toText();
    if (known.values.size() >= knownLimit)
        known.values.clear();
    known.values.insert(text, *stored);
    known.lastText = text;
    known.lastStored = *stored;
    return {};
}
