#include "producer/ProducerFilter.h"

#include "data/DataViewBuffer.h"

namespace {

// A needle never holds a line break, so it never matches across two fields;
// the first and last name are joined by a space, so "jane doe" finds Jane Doe.
const QChar fieldBreak = QLatin1Char('\n');

} // namespace

void ProducerFilter::index(const DataViewBuffer &list)
{
    m_text.clear();
    m_starts.clear();
    const long rows = list.rowcount();
    m_starts.reserve(size_t(rows) + 1);
    m_text.reserve(qsizetype(rows) * 48);
    QString fields;
    for (long row = 1; row <= rows; ++row) {
        m_starts.push_back(m_text.size());
        fields = list.getitemstring(row, QStringLiteral("first_name"));
        fields += QLatin1Char(' ');
        fields += list.getitemstring(row, QStringLiteral("last_name"));
        for (const char *column : {"company_name", "ssn_taxid", "county_name"}) {
            fields += fieldBreak;
            fields += list.getitemstring(row, QLatin1String(column));
        }
        m_text += fields.toCaseFolded();
    }
    m_starts.push_back(m_text.size());
}

QString ProducerFilter::needle(const QString &typed)
{
    return typed.trimmed().toCaseFolded();
}

bool ProducerFilter::matches(long row, QStringView needle) const
{
    if (row < 1 || size_t(row) >= m_starts.size())
        return false;
    const qsizetype start = m_starts[size_t(row - 1)];
    return QStringView(m_text).sliced(start, m_starts[size_t(row)] - start).contains(needle);
}
