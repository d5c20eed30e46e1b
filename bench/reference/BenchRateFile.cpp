/*
 * Generates the rows of a rate file by arithmetic on the record number alone, so the same number
 * gives the same row in any run. write() passes each row from record() to the dBase writer and, if
 * asked, to a CSV file, which keeps the two files equal row by row.
 */
#include "BenchRateFile.h"

#include "reference/DbfWriter.h"
#include "reference/RateFile.h"

#include <QFile>

#include <cstdint>
#include <cstdio>

QStringList BenchRateFile::record(int i)
{
    // The span steps fastest, then the county, then the state, so keys do not repeat. Record 25
    // has span 5 and county 1, giving state "01", county "002", span "R06", yields 75.000 to
    // 89.999 and rate 0.895. State "02" begins at record 19980.
    const int span = i % 20;
    const int county = (i / 20) % 999;
    const int state = i / (20 * 999);
    const int low = span * 15;
    return {QStringLiteral("%1").arg(state + 1, 2, 10, QLatin1Char('0')),
            QStringLiteral("%1").arg(county + 1, 3, 10, QLatin1Char('0')),
            QStringLiteral("2026"),
            QStringLiteral("026"),
            QStringLiteral("003"),
            QStringLiteral("0.75"),
            QStringLiteral("R%1").arg(span + 1, 2, 10, QLatin1Char('0')),
            QStringLiteral("%1.000").arg(low),
            QStringLiteral("%1.999").arg(low + 14),
            // In 64 bits: i * 7919 passes the largest int from record 271,183 on.
            QStringLiteral("0.%1").arg(20 + (std::int64_t(i) * 7919) % 900, 3, 10, QLatin1Char('0'))};
}

bool BenchRateFile::write(const QString &dbf, int rows, const QString &csv)
{
    DbfWriter writer;
    QFile text(csv);
    const bool withCsv = !csv.isEmpty();
    if (!writer.create(dbf, RateFile::fields()) || (withCsv && !text.open(QIODevice::WriteOnly))) {
        std::fprintf(stderr, "cannot write the rate files: %s\n", qPrintable(writer.error()));
        return false;
    }
    if (withCsv)
        text.write("state_code,county_code,year,type_code,practice_code,coverage,r_span,low_aph,high_aph,rate\n");
    for (int i = 0; i < rows; ++i) {
        const QStringList row = record(i);
        if (!writer.append(row)) {
            std::fprintf(stderr, "%s\n", qPrintable(writer.error()));
            return false;
        }
        // The fields hold no commas or quotes, so joining them needs no CSV quoting.
        if (withCsv)
            text.write(row.join(QLatin1Char(',')).toLatin1() + '\n');
    }
    return writer.close();
}
