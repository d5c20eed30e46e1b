/*
 * Picks the stream reader for the connection's engine and holds what the readers share: the joined
 * statement, the names and decimal places of the history columns, and the notice for a stored
 * value that is no number.
 */
#include "rating/ProducerHistoryStream.h"

#include "data/Connection.h"
#include "data/Definitions.h"
#include "rating/PostgresHistoryStream.h"
#include "rating/SqliteHistoryStream.h"

#include <array>

namespace {

// The order must match the f. columns of the statement below, where these follow four key columns:
// index 0, year, is result column 4, and index 4, yield, is column 8.
const char *const historyColumns[] = {"year", "liability", "indemnity", "acres_plt", "yield"};

// The history rows follow their producer; a producer without rows comes
// once, its history columns null.
const char streamSql[] =
    "SELECT p.ssn_taxid, p.state_code, p.county_code, f.ssn_taxid, f.year, f.liability, f.indemnity, f.acres_plt,"
    " f.yield%3 FROM producer_info p LEFT JOIN farm_info f ON f.ssn_taxid = p.ssn_taxid"
    " AND f.stat_code = p.state_code AND f.county_code = p.county_code %1"
    " ORDER BY p.ssn_taxid, p.state_code, p.county_code%2";

} // namespace

std::unique_ptr<ProducerHistoryStream> ProducerHistoryStream::open(Connection &sqlca,
                                                                   const std::optional<ProducerKey> &only,
                                                                   QString *error)
{
    if (sqlca.engine() == Connection::Engine::PostgreSQL)
        return PostgresHistoryStream::open(sqlca, only, error);
    return SqliteHistoryStream::open(sqlca, only, error);
}

// The filter lands right behind the join condition, so it must bring its own WHERE; an AND there
// would only narrow the join and still return every producer. The row id, when asked for, is
// result column 9.
QString ProducerHistoryStream::statement(const QString &producerFilter, bool yearsOrdered, bool withRowId)
{
    return QString::fromLatin1(streamSql).arg(producerFilter, yearsOrdered ? QStringLiteral(", f.year") : QString(),
                                              withRowId ? QStringLiteral(", p.rowid") : QString());
}

const int *ProducerHistoryStream::historyPlaces()
{
    static const auto places = [] {
        std::array<int, historyColumnCount> result{};
        const auto definition = Definitions::d_farm_info();
        for (int i = 0; i < historyColumnCount; ++i) {
            const DataViewColumn *column = definition->column(QString::fromLatin1(historyColumns[i]));
            result[std::size_t(i)] = column ? column->places : 0;
        }
        return result;
    }();
    return places.data();
}

const char *ProducerHistoryStream::historyColumnName(int column)
{
    return historyColumns[column];
}

// For year "1998" and column 4 this gives "not_a_number:farm_info:1998:yield".
QString ProducerHistoryStream::notANumber(const QString &year, int column)
{
    return QStringLiteral("not_a_number:farm_info:%1:%2").arg(year, QLatin1String(historyColumns[column]));
}
