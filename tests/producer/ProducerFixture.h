#pragma once

#include "rating/HistoryRows.h"

#include <QString>

class Connection;
class TestDatabase;

// The reference rows the producer windows list and the producers they show:
// two states with a few counties each (rates for one South Dakota county),
// three mailing abbreviations, one agency.
namespace ProducerFixture {

inline const QString southDakota = QStringLiteral("46");
inline const QString northDakota = QStringLiteral("38");
// Minnehaha, with county rates and a T-yield; Moody, without any.
inline const QString ratedCounty = QStringLiteral("099");
inline const QString unratedCounty = QStringLiteral("101");

bool addReference(TestDatabase &db);

// A producer in a South Dakota county with its history and the names given
// (a null QString stores null), mailing state "SD".
bool addProducer(TestDatabase &db, const QString &ssn, const QString &county, const QList<HistoryRows::Row> &years,
                 const QString &firstName, const QString &lastName, const QString &companyName = QString());

// Commits the rows and reads the crop-year calendar, as the frame does when it opens.
bool ready(TestDatabase &db);

// The number of rows of "table WHERE ...", -1 on an error. Another
// connection to the database counts only committed rows.
long count(Connection &connection, const QString &where);

} // namespace ProducerFixture
