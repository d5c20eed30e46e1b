/*
 * Checks the data definitions against real databases: every listed query has to run, and the
 * updatable ones have to save a row that fills every column. Further tests follow single
 * definitions through retrieval, lookup lists, key changes and input masks. Each database test
 * opens its own TestDatabase for the backend named by its data row, fills the tables it needs, and
 * connects a DataViewBuffer before retrieving. Where a RecordingMessages object is present, it
 * collects what would be shown to the operator, so a test can also require silence. The keyboard
 * order test needs no database.
 */
#include "data/DataViewBuffer.h"
#include "data/Definitions.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"

#include <QTest>

class DefinitionsTest : public QObject
{
    Q_OBJECT

private slots:
    void everyQueryRuns_data();
    void everyQueryRuns();
    void statesListedOnce_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void statesListedOnce();
    void producerByFullKey_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void producerByFullKey();
    void producerListShowsStateNames_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void producerListShowsStateNames();
    void telephoneStoredMasked_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void telephoneStoredMasked();
    void keyboardOrder();
};

namespace {

// everyQueryRuns covers just the names in this list, so a new definition has to be added here to
// be tested. Each must be known to Definitions::byName.
const QStringList definitionNames{"d_producer_info", "d_farm_info", "d_select_producer", "d_company_info",
                                  "d_agency_info",   "d_currates",  "d_state",           "d_county",
                                  "d_state_abbrev",  "d_agency"};

// Three counties in South Dakota and one in Iowa: four rows but two states, which is what lets the
// tests tell a list of distinct states from a list of counties.
bool fillCounties(TestDatabase &db)
{
    return db.exec(QStringLiteral("INSERT INTO st_cnty (state_code, state_name, county_code, county_name) VALUES "
                                  "('46', 'South Dakota', '017', 'Davison'), ('46', 'South Dakota', '035', 'Hanson'), "
                                  "('46', 'South Dakota', '087', 'Minnehaha'), ('19', 'Iowa', '167', 'Sioux')"));
}

// The state abbreviation is SD whatever state is passed, so a producer in Iowa also carries SD.
// producerListShowsStateNames relies on this.
bool addProducer(TestDatabase &db, const QString &first, const QString &ssn, const QString &state,
                 const QString &county)
{
    return db.exec(QStringLiteral("INSERT INTO producer_info (first_name, ssn_taxid, state_code, county_code, "
                                  "state_abbrev) VALUES ('%1', '%2', '%3', '%4', 'SD')")
                       .arg(first, ssn, state, county));
}

} // namespace

// Crosses each backend with each of the ten names. The row label joins both, as in d_state/
// followed by the backend, so a failure tells which pair broke.
void DefinitionsTest::everyQueryRuns_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("name");
    for (const QString &backend : TestDatabase::backends()) {
        for (const QString &name : definitionNames)
            QTest::newRow(qPrintable(name + QLatin1Char('/') + backend)) << backend << name;
    }
}

// Each query runs on both databases and gives exactly the definition's
// columns; updatable definitions name only their own columns.
void DefinitionsTest::everyQueryRuns()
{
    QFETCH(QString, backend);
    QFETCH(QString, name);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    RecordingMessages messages;
    const auto definition = Definitions::byName(name);
    QVERIFY(definition);
    QCOMPARE(definition->name, name);
    DataViewBuffer buffer(definition);
    buffer.settransobject(db.connection());
    // Every declared argument needs a value for the query to run. What it is does not matter,
    // because the tables are still empty and the expected result is 0 rows.
    QStringList arguments;
    for (qsizetype i = 0; i < definition->arguments.size(); ++i)
        arguments << QStringLiteral("x");
    QCOMPARE(buffer.retrieve(arguments), 0L);
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.shown.value(0).text));

    // Saving looks up key and written columns among the result columns, so a misspelt name in
    // either list has to fail here.
    for (const QString &column : definition->keyColumns + definition->writtenColumns)
        QVERIFY2(definition->columnIndex(column) >= 0, qPrintable(column));
    // A field shows either a result column or a computed value; a name that is neither would have
    // nothing to show.
    for (const DataViewField &field : definition->fields)
        QVERIFY2(definition->columnIndex(field.name) >= 0 || definition->computedField(field.name), qPrintable(field.name));
    // A new row with a value in every written column is saved.
    if (!definition->updateTable.isEmpty()) {
        const long row = buffer.insertrow(0);
        // Text is filled to its full declared width, so a width of 9 gives nine x's, and a
        // definition wider than its table column can show up when the row is saved. Decimals get
        // 1.5 and the remaining types 2024.
        for (const DataViewColumn &column : definition->columns) {
            CellValue value(2024);
            if (column.type == DataViewColumn::Type::Text)
                value = QString(column.width, QLatin1Char('x'));
            else if (column.type == DataViewColumn::Type::Decimal)
                value = Decimal::fromString("1.5");
            QVERIFY(buffer.setitem(row, column.name, value));
        }
        // A row that belongs to another gets one, its key as wide as the
        // parent's columns allow.
        if (!definition->parentTable.isEmpty()) {
            // The parent's definition is found by naming convention: a parent table producer_info
            // leads to d_producer_info.
            const auto parent = Definitions::byName(QStringLiteral("d_") + definition->parentTable);
            QVERIFY(parent);
            QStringList names;
            QStringList values;
            for (const auto &[column, parentColumn] : definition->parentColumns) {
                const QString value(parent->column(parentColumn)->width, QLatin1Char('p'));
                // This replaces the x's set above, and the same value goes into the parent row, so
                // that the two keys match.
                QVERIFY(buffer.setitem(row, column, value));
                names << parentColumn;
                values << QLatin1Char('\'') + value + QLatin1Char('\'');
            }
            // The parent row must be in the table before update writes the row that refers to it.
            QVERIFY(db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(definition->parentTable, names.join(QLatin1Char(',')), values.join(QLatin1Char(',')))));
        }
        QCOMPARE(buffer.update(), 1);
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.shown.value(0).text));
    }
}

void DefinitionsTest::statesListedOnce()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(fillCounties(db));
    DataViewBuffer states(Definitions::d_state());
    states.settransobject(db.connection());
    QCOMPARE(states.retrieve(), 2L);
    // Searching by code avoids relying on the order of the list. find returns 0 when nothing
    // matches, hence the test for a positive row.
    const long southDakota = states.find("state_code", "46", 1, states.rowcount());
    QVERIFY(southDakota > 0);
    QCOMPARE(states.getitemstring(southDakota, "state_name"), QStringLiteral("South Dakota"));
    QVERIFY(states.find("state_code", "19", 1, states.rowcount()) > 0);

    DataViewBuffer counties(Definitions::d_county());
    counties.settransobject(db.connection());
    // Each retrieval replaces the rows of the one before: the counts run 3, 0, 1 and do not add
    // up.
    QCOMPARE(counties.retrieve(QStringLiteral("46")), 3L);
    QCOMPARE(counties.retrieve(QStringLiteral("27")), 0L); // a state without counties
    QCOMPARE(counties.rowcount(), 0L);
    QCOMPARE(counties.retrieve(QStringLiteral("19")), 1L);
    QCOMPARE(counties.getitemstring(1, "county_name"), QStringLiteral("Sioux"));
}

void DefinitionsTest::producerByFullKey()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(fillCounties(db));
    // The same number in two counties is two producers.
    QVERIFY(addProducer(db, "Ann", "123456789012", "46", "017"));
    QVERIFY(addProducer(db, "Bob", "123456789012", "46", "035"));
    RecordingMessages messages;
    DataViewBuffer form(Definitions::d_producer_info());
    form.settransobject(db.connection());
    // Number and state are the same for Ann and Bob, so only the county argument can pick Bob.
    QCOMPARE(form.retrieve("123456789012", "46", "035"), 1L);
    QCOMPARE(form.getitemstring(1, "first_name"), QStringLiteral("Bob"));

    // The farming state shows by name from its list, which retrieval filled;
    // the county list waits for its state argument.
    QCOMPARE(form.getchild("state_code")->rowcount(), 2L);
    QCOMPARE(form.getitemdisplay(1, "state_code").text, QStringLiteral("South Dakota"));
    QVERIFY(!form.getchild("county_name")->isRetrieved());
    // A column without a lookup list has no child buffer, and getchild returns null for it.
    QVERIFY(form.getchild("first_name") == nullptr);

    // A changed key ends up stored under the new key only.
    QVERIFY(form.setitem(1, "county_code", "087"));
    QVERIFY(form.setitem(1, "county_name", "Minnehaha"));
    // The row has to be located by the key it was retrieved with, 035, although the buffer now
    // holds 087. The retrievals that follow find nothing under the first and one row under the
    // second.
    QCOMPARE(form.update(), 1);
    QCOMPARE(form.retrieve("123456789012", "46", "035"), 0L);
    QCOMPARE(form.retrieve("123456789012", "46", "087"), 1L);
    // Ann shares the number and state, so finding her unchanged under 017 shows that the update
    // matched the full key.
    QCOMPARE(form.retrieve("123456789012", "46", "017"), 1L);
    QCOMPARE(form.getitemstring(1, "first_name"), QStringLiteral("Ann"));
    QVERIFY(messages.shown.isEmpty());
}

void DefinitionsTest::producerListShowsStateNames()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(fillCounties(db));
    QVERIFY(addProducer(db, "Ann", "1", "46", "017"));
    QVERIFY(addProducer(db, "Cy", "2", "19", "167"));
    // State 99 has no row in st_cnty. The producer must still be listed, which is why 3 rows are
    // expected below.
    QVERIFY(addProducer(db, "Di", "3", "99", "001"));
    DataViewBuffer list(Definitions::d_select_producer());
    list.settransobject(db.connection());
    QCOMPARE(list.retrieve(), 3L);
    const long iowa = list.find("ssn_taxid", "2", 1, list.rowcount());
    QCOMPARE(list.getitemdisplay(iowa, "state_code").text, QStringLiteral("Iowa"));
    // A code missing from the list shows as stored.
    const long unknown = list.find("ssn_taxid", "3", 1, list.rowcount());
    QCOMPARE(list.getitemdisplay(unknown, "state_code").text, QStringLiteral("99"));
    // getitemstring gives the stored code, while getitemdisplay gave the name for the state above.
    QCOMPARE(list.getitemstring(iowa, "county_code"), QStringLiteral("167"));
    QCOMPARE(list.getitemstring(iowa, "state_abbrev"), QStringLiteral("SD"));
}

void DefinitionsTest::telephoneStoredMasked()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    RecordingMessages messages;
    DataViewBuffer agencies(Definitions::d_agency_info());
    agencies.settransobject(db.connection());
    QCOMPARE(agencies.retrieve(), 0L);
    const long row = agencies.insertrow(0);
    QVERIFY(agencies.setitem(row, "agency_cd", "A1"));

    // Six digits do not fill the mask: the value is refused, one message names the field by its
    // label, and the item stays null.
    QVERIFY(!agencies.setitemFromOperator(row, "agency_ph", "555123"));
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown.first().text.contains("Agency Phone"), qPrintable(messages.shown.first().text));
    QVERIFY(agencies.getitem(row, "agency_ph").isNull());

    // Ten digits are spread over the mask as 605, 555 and 1234. Reading them back after a new
    // retrieval shows that the punctuation is stored too.
    QVERIFY(agencies.setitemFromOperator(row, "agency_ph", "6055551234"));
    QCOMPARE(agencies.update(), 1);
    QCOMPARE(agencies.retrieve(), 1L);
    QCOMPARE(agencies.getitemstring(1, "agency_ph"), QStringLiteral("(605)555-1234"));
    // Still the one message from the refused number, so the accepted one and the update added
    // none.
    QCOMPARE(messages.shown.size(), 1);
}

void DefinitionsTest::keyboardOrder()
{
    QStringList reached;
    for (const DataViewField &field : Definitions::d_producer_info()->tabFields())
        reached << field.name;
    // The county code is filled from the county chosen by name, never typed.
    QCOMPARE(reached, QStringList({"first_name", "last_name", "company_name", "ssn_taxid", "state_code",
                                   "county_name", "address", "city", "zip_code", "state_abbrev", "agency_cd",
                                   "contract_number"}));
    // The selection list has no field that the keyboard can reach.
    QVERIFY(Definitions::d_select_producer()->tabFields().isEmpty());

    DataViewDefinition shuffled;
    // The number is the tab position and the flag hides a field. The order must be a (10), then b
    // (20): hidden would come first with 5 but is left out, and so is outside, whose position is
    // 0.
    shuffled.fields = {{"b", {}, 20, false, {}, {}}, {"hidden", {}, 5, true, {}, {}}, {"outside", {}, 0, false, {}, {}},
                       {"a", {}, 10, false, {}, {}}};
    QCOMPARE(shuffled.tabFields().size(), 2);
    QCOMPARE(shuffled.tabFields().at(0).name, QStringLiteral("a"));
}

// The tests use no widgets, so an application object without a GUI is enough. The moc output is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(DefinitionsTest)
#include "tst_Definitions.moc"
