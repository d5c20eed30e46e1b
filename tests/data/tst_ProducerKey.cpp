// A producer's key in words, in each wording the program's texts use.
#include "data/ProducerKey.h"

#include <QTest>

// Checks the text describeProducerKey builds from a number, a state and a county. Each table row
// names a key, a wording and the full expected string, and the test compares them exactly, letter
// case and punctuation included. Title leaves out empty parts, while the other three wordings keep
// them. Declaring the metatype lets the wording be a column of the table.
Q_DECLARE_METATYPE(KeyWording)

class ProducerKeyTest : public QObject
{
    Q_OBJECT

private slots:
    void described_data();
    void described();
};

void ProducerKeyTest::described_data()
{
    QTest::addColumn<QString>("ssn");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("county");
    QTest::addColumn<KeyWording>("wording");
    QTest::addColumn<QString>("expected");

    QTest::newRow("title") << "123-45-6789" << "46" << "017" << KeyWording::Title
                           << "SSN or tax ID 123-45-6789, state 46, county 017";
    // Title, Subject and Caption differ only in the letters of "tax ID", "tax id" and "Tax ID", so
    // swapping two of them shows up only in an exact comparison.
    QTest::newRow("subject") << "123-45-6789" << "46" << "017" << KeyWording::Subject
                             << "SSN or tax id 123-45-6789, state 46, county 017";
    QTest::newRow("caption") << "123-45-6789" << "46" << "017" << KeyWording::Caption
                             << "SSN or Tax ID 123-45-6789, state 46, county 017";
    QTest::newRow("columns") << "123-45-6789" << "46" << "017" << KeyWording::Columns
                             << "ssn_taxid \"123-45-6789\", state code \"46\" and county code \"017\"";

    // The title of a worksheet not yet saved names what it knows.
    QTest::newRow("title without a number") << "" << "46" << "017" << KeyWording::Title << "state 46, county 017";
    // Parts left out take their separator with them: no comma may trail after the number.
    QTest::newRow("title with only a number") << "111" << "" << "" << KeyWording::Title << "SSN or tax ID 111";
    QTest::newRow("title with only a county") << "" << "" << "017" << KeyWording::Title << "county 017";
    QTest::newRow("title of no key") << "" << "" << "" << KeyWording::Title << "";

    // The other wordings show an empty part as it is: the key looked for.
    QTest::newRow("subject without a number") << "" << "46" << "017" << KeyWording::Subject
                                              << "SSN or tax id , state 46, county 017";
    QTest::newRow("caption without a county") << "111" << "46" << "" << KeyWording::Caption
                                              << "SSN or Tax ID 111, state 46, county ";
    QTest::newRow("columns without a number") << "" << "46" << "017" << KeyWording::Columns
                                              << "ssn_taxid \"\", state code \"46\" and county code \"017\"";

    // A value is put in as typed, even one that looks like a place holder.
    QTest::newRow("subject with a percent sign") << "%2" << "%3" << "017" << KeyWording::Subject
                                                 << "SSN or tax id %2, state %3, county 017";
    // Chained arg() calls would scan text already put in, so a number typed as "%3" could be
    // overwritten by a later part. Both markers must come out unchanged.
    QTest::newRow("columns with a percent sign") << "%3" << "46" << "%1" << KeyWording::Columns
                                                 << "ssn_taxid \"%3\", state code \"46\" and county code \"%1\"";
}

void ProducerKeyTest::described()
{
    QFETCH(QString, ssn);
    QFETCH(QString, state);
    QFETCH(QString, county);
    QFETCH(KeyWording, wording);
    QFETCH(QString, expected);
    // The parts go in as number, state, county; state and county are both plain text, so only the
    // expected string reveals an exchange.
    QCOMPARE(describeProducerKey({ssn, state, county}, wording), expected);
}

QTEST_GUILESS_MAIN(ProducerKeyTest)
#include "tst_ProducerKey.moc"
