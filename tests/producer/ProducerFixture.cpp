/*
 * Fills a test database with counties, an agency and producers, and counts rows afterwards. The
 * reference rows go in first, because addProducer takes the county name from them; ready then
 * commits everything and runs the crop-year step.
 */
#include "ProducerFixture.h"

#include "data/Globals.h"
#include "RatingFixture.h"
#include "TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

bool ProducerFixture::addReference(TestDatabase &db)
{
    // County codes repeat across states: 017 is Buffalo under 46 and Cass under 38, so a lookup
    // needs both codes.
    const QString county = QStringLiteral("INSERT INTO st_cnty (state_code, state_name, county_code, county_name) "
                                          "VALUES ('%1', '%2', '%3', '%4')");
    return db.exec(county.arg(southDakota, "South Dakota", "017", "Buffalo"))
           && db.exec(county.arg(southDakota, "South Dakota", ratedCounty, "Minnehaha"))
           && db.exec(county.arg(southDakota, "South Dakota", unratedCounty, "Moody"))
           && db.exec(county.arg(northDakota, "North Dakota", "001", "Adams"))
           && db.exec(county.arg(northDakota, "North Dakota", "017", "Cass"))
           && db.exec("INSERT INTO state_abbrev (state_abbrev) VALUES ('MN')")
           && db.exec("INSERT INTO state_abbrev (state_abbrev) VALUES ('ND')")
           && db.exec("INSERT INTO state_abbrev (state_abbrev) VALUES ('SD')")
           && db.exec("INSERT INTO agency_db (agency_nm, agency_cd) VALUES ('Prairie Agency', 'AG1')")
           && RatingFixture::addCounty(db, ratedCounty);
}

bool ProducerFixture::addProducer(TestDatabase &db, const QString &ssn, const QString &county,
                                  const QList<HistoryRows::Row> &years, const QString &firstName,
                                  const QString &lastName, const QString &companyName)
{
    if (!RatingFixture::addProducer(db, ssn, county, years))
        return false;
    QSqlQuery update(db.connection().database());
    update.prepare("UPDATE producer_info SET first_name = ?, last_name = ?, company_name = ?, county_name = "
                   "(SELECT county_name FROM st_cnty WHERE state_code = ? AND county_code = ?), state_abbrev = 'SD' "
                   "WHERE ssn_taxid = ? AND county_code = ?");
    // Bound by position, in the order of the question marks, so county comes twice: once to find
    // its name, once to pick the producer row. A null QString is bound as a null of string type,
    // while an empty one stays an empty string.
    for (const QVariant &value : {QVariant(firstName), QVariant(lastName), QVariant(companyName),
                                  QVariant(southDakota), QVariant(county), QVariant(ssn), QVariant(county)})
        update.addBindValue(value.toString().isNull() ? QVariant(QMetaType::fromType<QString>()) : value);
    if (!update.exec()) {
        QTest::qFail(qPrintable(update.lastError().text()), __FILE__, __LINE__);
        return false;
    }
    return true;
}

bool ProducerFixture::ready(TestDatabase &db)
{
    // If the commit fails, the calendar is not read and the result is false.
    return db.connection().commit() && f_yr_calcs(db.connection());
}

long ProducerFixture::count(Connection &connection, const QString &where)
{
    QSqlQuery query(connection.database());
    // The argument is appended as it stands, so it must begin with a table name. Returning -1
    // keeps an error apart from a count of zero.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + where) || !query.next())
        return -1;
    return query.value(0).toInt();
}
