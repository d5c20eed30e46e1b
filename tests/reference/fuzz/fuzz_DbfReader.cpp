// libFuzzer target for the dBase reader: any bytes as a table. The reader
// must refuse what it cannot read with a message, never crash, hang or let
// shapelib read beyond the end of the bytes.
#include "reference/DbfReader.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    DbfReader reader;
    if (reader.open(&device, QStringLiteral("fuzzed.dbf"))) {
        QList<CellValue> values;
        DbfReader::Next next;
        while ((next = reader.next(&values)) == DbfReader::Next::Record) {
            // Numbers are read as the rate load reads them.
            for (qsizetype i = 0; i < values.size(); ++i) {
                const char type = reader.fields().at(i).type;
                if ((type == 'N' || type == 'F') && values.at(i).toDecimal().isNull() && !values.at(i).isNull())
                    __builtin_trap(); // a number the reader passed that Decimal cannot read
            }
        }
        if (next == DbfReader::Next::Failed && reader.error().isEmpty())
            __builtin_trap();
    } else if (reader.error().isEmpty()) {
        __builtin_trap();
    }
    if (reader.readPastEnd())
        __builtin_trap();
    return 0;
}
