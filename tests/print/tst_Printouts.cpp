// Renders both printed documents from small databases into PDF files and
// reads them back with poppler's tools.
#include "core/Clock.h"
#include "PdfText.h"
#include "print/Printouts.h"
#include "rating/RatingFigures.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

using Document = Printouts::Document;
using Column = QPair<QString, QVariant>;

// A null that still has a type. Bound to a query it is stored as SQL NULL, which is how the tests
// make empty history columns and a producer without an agency.
const QVariant null = QVariant(QMetaType::fromType<QString>());

// Adds one row inside a write transaction and does not commit it. That is enough here, because the
// printouts read through the same connection, which sees its own pending rows.
bool insert(TestDatabase &db, const QString &table, const QList<Column> &columns)
{
    // Names and question marks grow in step, so the n-th value bound below belongs to the n-th
    // column. The values are bound and not pasted into the statement, so quotes, tags, tabs and
    // line breaks reach the table unchanged. Table and column names do go into the text and have
    // to be plain literals.
    QStringList names;
    QStringList places;
    for (const Column &column : columns) {
        names << column.first;
        places << QStringLiteral("?");
    }
    if (!db.connection().beginWrite()) {
        // The failure is recorded here because a bare false would lose the database's own words;
        // the return value then lets the caller's QVERIFY stop the test.
        QTest::qFail(qPrintable(table + QStringLiteral(": ") + db.connection().dbErrorText()), __FILE__, __LINE__);
        return false;
    }
    QSqlQuery query(db.connection().database());
    query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(", "), places.join(", ")));
    for (const Column &column : columns)
        query.addBindValue(column.second);
    if (!query.exec()) {
        QTest::qFail(qPrintable(table + QStringLiteral(": ") + query.lastError().text()), __FILE__, __LINE__);
        return false;
    }
    return true;
}

// A producer row; the test changes what it needs before adding it.
struct Producer
{
    // The defaults fit the rows of addReference(): state 46 with county 017 and agency AG1 are all
    // found there, so an unchanged Producer prints both documents. The three key fields are plain
    // strings, the others QVariants so that a test can make them null.
    QString ssn = QStringLiteral("123-45-6789");
    QString state = QStringLiteral("46");
    QString county = QStringLiteral("017");
    QVariant first = QStringLiteral("Ann");
    QVariant last = QStringLiteral("Olsen");
    QVariant company = QStringLiteral("Olsen Farms");
    QVariant contract = QStringLiteral("C-77");
    QVariant countyName = QStringLiteral("Buffalo");
    QVariant agency = QStringLiteral("AG1");
    QVariant address = QStringLiteral("RR 1 Box 12");
    QVariant city = QStringLiteral("Gann Valley");
    QVariant zip = QStringLiteral("57341");

    ProducerKey key() const { return {ssn, state, county}; }
};

bool addProducer(TestDatabase &db, const Producer &p)
{
    // The mailing state is SD whatever the state code, so a producer farming in state 38 or 19
    // still has an address in SD.
    return insert(db, QStringLiteral("producer_info"),
                  {{"first_name", p.first},
                   {"last_name", p.last},
                   {"company_name", p.company},
                   {"ssn_taxid", p.ssn},
                   {"state_code", p.state},
                   {"county_code", p.county},
                   {"address", p.address},
                   {"city", p.city},
                   {"zip_code", p.zip},
                   {"contract_number", p.contract},
                   {"county_name", p.countyName},
                   {"state_abbrev", "SD"},
                   {"agency_cd", p.agency}});
}

// The company code is stored as given, without a look at company_db. The test for a missing
// company uses this to point an agency at XX99.
bool addAgency(TestDatabase &db, const QString &code, const QString &phone, const QString &company)
{
    return insert(db, QStringLiteral("agency_db"),
                  {{"agency_nm", "Prairie Agency"},
                   {"agency_cd", code},
                   {"agency_address", "2 Oak Ave"},
                   {"agency_city", "Huron"},
                   {"agency_state", "SD"},
                   {"agency_zip", "57350"},
                   {"agency_ph", phone},
                   {"company_cd", company}});
}

// Counties, mailing states, one company and its agency AG1.
bool addReference(TestDatabase &db)
{
    // Buffalo and Barnes are the counties the agreement names as reference counties. Brookings and
    // Story belong to producers whose agreement refers to a county other than their own, so a
    // mix-up of the two would show.
    const QList<QStringList> counties = {{"46", "South Dakota", "017", "Buffalo"},
                                         {"46", "South Dakota", "011", "Brookings"},
                                         {"38", "North Dakota", "003", "Barnes"},
                                         {"19", "Iowa", "169", "Story"}};
    for (const QStringList &county : counties) {
        if (!insert(db, QStringLiteral("st_cnty"),
                    {{"state_code", county.at(0)},
                     {"state_name", county.at(1)},
                     {"county_code", county.at(2)},
                     {"county_name", county.at(3)}}))
            return false;
    }
    for (const char *abbrev : {"SD", "ND", "IA"}) {
        if (!insert(db, QStringLiteral("state_abbrev"), {{"state_abbrev", abbrev}}))
            return false;
    }
    // The company goes in before the agency that names it, and a failed insert ends the chain, so
    // the result is true when every row is stored.
    return insert(db, QStringLiteral("company_db"),
                  {{"company_nm", "Plains Mutual"},
                   {"address", "1 Main St"},
                   {"city_nm", "Pierre"},
                   {"state_abbrev", "SD"},
                   {"zip_cd", "57501"},
                   {"company_cd", "PM01"},
                   {"company_ph", "(605)555-0100"}})
           && addAgency(db, QStringLiteral("AG1"), QStringLiteral("6055550134"), QStringLiteral("PM01"));
}

// Words up to `width` characters, the last one cut to fit: a value as long
// as its column allows that still reads as words.
QString wordsOfWidth(const QStringList &words, int width)
{
    QString text;
    // Starts again with the first word when the list runs out, so a few words fill any width. The
    // list must not be empty, as its size is the divisor.
    for (qsizetype i = 0; text.size() < width; ++i)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + words.at(i % words.size());
    text.truncate(width);
    // A value ending in a blank would seem one character short once the text is read back. With
    // the company words and width 50, "Northern Plains Agricultural Holdings Cooperative" takes 49
    // characters and the cut leaves a blank as the 50th, which becomes an "s": "Cooperatives".
    if (text.endsWith(QLatin1Char(' ')))
        text.back() = QLatin1Char('s');
    return text;
}

// A producer whose every field is as wide as its column, with an agency and
// a company (AGFULL, COFULL) whose names and addresses are too.
Producer fullWidthProducer()
{
    // State, county and county name keep their defaults, so the county is found in the rows of
    // addReference(); the agency is not, and addFullWidthAgency() has to supply it before an
    // agreement can be printed.
    Producer producer;
    producer.ssn = QStringLiteral("123456789012");
    // The three words with their blanks come to 22 + 1 + 9 + 1 + 7 = 40 characters, so nothing is
    // cut. In the last name the third word is cut from "Smithson" to "Smith" to reach 40.
    producer.first = wordsOfWidth({"Bartholomew-Maximilian", "Alexander", "Johnson"}, 40);
    producer.last = wordsOfWidth({"Vandenberghe-Rasmussen", "Oppenheimer", "Smithson"}, 40);
    producer.company = wordsOfWidth({"Northern", "Plains", "Agricultural", "Holdings", "Cooperative"}, 50);
    producer.address = wordsOfWidth({"12345", "Northwest", "Prairie", "Meadowlark", "Boulevard"}, 50);
    producer.city = wordsOfWidth({"Saint", "Francisville-on-the-Missouri", "Township"}, 50);
    producer.zip = QStringLiteral("57341-123456789");
    producer.contract = QStringLiteral("CN-123456789012");
    // Must stay the same text as the agency_cd in addFullWidthAgency(), since the agreement finds
    // the agency by this code.
    producer.agency = QStringLiteral("AGFULL-0123456789012");
    return producer;
}

bool addFullWidthAgency(TestDatabase &db)
{
    return insert(db, QStringLiteral("company_db"),
                  {{"company_nm", wordsOfWidth({"Farmers", "Heartland", "Mutual", "Insurance", "Company"}, 100)},
                   {"address", wordsOfWidth({"1200", "Grand", "Avenue", "West", "Tower", "Suite"}, 100)},
                   {"city_nm", wordsOfWidth({"West", "Des", "Moines", "Metropolitan", "Area"}, 100)},
                   {"state_abbrev", "IA"},
                   {"zip_cd", "50309-1234"},
                   {"company_cd", "COFULL"},
                   {"company_ph", "5155550100"}})
           && insert(db, QStringLiteral("agency_db"),
                     {{"agency_nm", wordsOfWidth({"Missouri", "River", "Valley", "Crop", "Insurance", "Agency"}, 100)},
                      {"agency_cd", "AGFULL-0123456789012"},
                      {"agency_address", wordsOfWidth({"4321", "South", "Lincoln", "Memorial", "Highway"}, 100)},
                      {"agency_city", wordsOfWidth({"North", "Sioux", "City", "Township", "Municipality"}, 100)},
                      {"agency_state", "SD"},
                      {"agency_zip", "57325-1234-56789012"},
                      {"agency_ph", "6055550134"},
                      {"company_cd", "COFULL"}});
}

// The box of the first word on the first page that reads `word`; a null box when there is none.
QRectF firstBox(const QString &path, const QString &word)
{
    // A null box stands for "not found", so callers can test isNull() and need not guard against
    // an empty list.
    const QList<QRectF> boxes = PdfText::wordBoxes(path, word);
    return boxes.isEmpty() ? QRectF() : boxes.first();
}

// Whether the yield and the rate stand on the classification line, each
// starting under its heading; empty when they do, else what is wrong.
QString classificationLineFault(const QString &path, const QString &yield, const QString &rate)
{
    const QRectF line = firstBox(path, QStringLiteral("Non-Irrigated"));
    const QRectF yieldHeading = firstBox(path, QStringLiteral("Transitional"));
    const QRectF rateHeading = firstBox(path, QStringLiteral("Classification"));
    // All places are kept for the yield, because a short number may occur elsewhere on the page;
    // the one at the height of the classification line is picked further down.
    const QList<QRectF> yields = PdfText::wordBoxes(path, yield);
    const QRectF rateBox = firstBox(path, rate);
    if (line.isNull() || yieldHeading.isNull() || rateHeading.isNull() || yields.isEmpty() || rateBox.isNull())
        return QStringLiteral("a word of the classification lines is missing");
    // "Rate" stands before "Classification" in the heading: the rate starts under "Rate".
    const QList<QRectF> rateWords = PdfText::wordBoxes(path, QStringLiteral("Rate"));
    QRectF rateWord;
    // "Rate" also occurs in the running text, as in "Coverage and Rate Table". The heading's own
    // word is the one at the same height as "Classification" that ends to the left of it.
    for (const QRectF &word : rateWords) {
        if (qAbs(word.top() - rateHeading.top()) < 1 && word.right() <= rateHeading.left())
            rateWord = word;
    }
    // Stays null when the number is printed, but at another height, which gives a different
    // message from a number that is missing altogether.
    QRectF yieldBox;
    for (const QRectF &box : yields) {
        if (qAbs(box.top() - line.top()) < 1)
            yieldBox = box;
    }
    if (yieldBox.isNull())
        return QStringLiteral("the yield is not on the classification line");
    if (qAbs(rateBox.top() - line.top()) >= 1)
        return QStringLiteral("the rate is not on the classification line");
    // Left edges are compared with a tolerance of one unit, which allows for rounding in the
    // reported boxes but not for a value set in the wrong column.
    if (qAbs(yieldBox.left() - yieldHeading.left()) >= 1)
        return QStringLiteral("the yield does not start under its heading");
    if (rateWord.isNull() || qAbs(rateBox.left() - rateWord.left()) >= 1)
        return QStringLiteral("the rate does not start under its heading");
    // Tops grow down the page, so the line has to lie below the headings, and by no more than 20
    // units. Alignment alone would also hold for a line far down the page.
    if (line.top() <= rateHeading.top() || line.top() - rateHeading.top() > 20)
        return QStringLiteral("the classification line does not follow its headings");
    return {};
}

// Four history years stored out of year order, with a negative premium and
// a year of nothing but acres.
bool addHistory(TestDatabase &db, const Producer &p)
{
    struct Year
    {
        // The amounts are QVariants holding text, so that one can be null and the others reach the
        // database as written, with no rounding through a floating-point number.
        int year;
        QVariant liability, premium, indemnity, acres, yield;
    };
    // Stored as 1998, 1996, 1999, 1997, so a printout that simply kept the order of insertion
    // would fail. The negative premium tries the bracketed form, and 1999 has neither amounts nor
    // a yield, so its row must leave those columns blank and add only its 95 acres to the totals.
    const QList<Year> years = {{1998, "9000", "100", "0", "90.5", "130.10"},
                               {1996, "10000", "200", "0", "100", "120.50"},
                               {1999, null, null, null, "95", null},
                               {1997, "12000.50", "-500", "1500.25", "80.25", "60"}};
    for (const Year &y : years) {
        // This table spells the state column stat_code, unlike producer_info with its state_code.
        // Together with ssn_taxid and county_code it ties the year to one producer.
        if (!insert(db, QStringLiteral("farm_info"),
                    {{"year", y.year},
                     {"ssn_taxid", p.ssn},
                     {"stat_code", p.state},
                     {"county_code", p.county},
                     {"crop_code", "041"},
                     {"liability", y.liability},
                     {"premium", y.premium},
                     {"indemnity", y.indemnity},
                     {"acres_plt", y.acres},
                     {"yield", y.yield}}))
            return false;
    }
    return true;
}

// Figures as a finished calculation would hand them over. The worksheet takes its T Yield from
// id_t_yield, while the agreement prints ii_yield on its classification line; both are 100 here.
// The rate in id_max_increase appears in both documents.
RatingFigures ratedFigures()
{
    RatingFigures figures;
    figures.id_t_yield = Decimal(100);
    figures.id_max_increase = Decimal::fromString(QStringLiteral("0.0923"));
    figures.ii_aph_curr = 121;
    figures.ii_yield = 100;
    figures.idt_expire = QDate(1999, 12, 31);
    return figures;
}

// Whether every text is found in `text`, each after the one before it.
bool inOrder(const QString &text, const QStringList &parts, QString *missing)
{
    // The search goes on behind the last match, so a text listed twice has to occur twice, as
    // "By:" does in the agreement. *missing is written on failure only and names the first text
    // not found from that point, which may still occur earlier on the page.
    qsizetype from = 0;
    for (const QString &part : parts) {
        const qsizetype at = text.indexOf(part, from);
        if (at < 0) {
            *missing = part;
            return false;
        }
        from = at + part.size();
    }
    return true;
}

} // namespace

// Lets a Producer be the value of a test data column. The macro has to stand at global scope,
// hence outside the unnamed namespace that holds the type.
Q_DECLARE_METATYPE(Producer)

class PrintoutsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test and each data row, also after a failed one, so a day set for one
    // printout does not decide the crop year of the next.
    void cleanup() { Clock::setToday(QDate()); }

    void worksheetShowsProducerRowsAndTotals_data()
    {
        TestDatabase::addBackendColumn();
        TestDatabase::addBackendRows();
    }
    void worksheetShowsProducerRowsAndTotals();
    void worksheetNegativeAmounts();
    void worksheetResultLines_data();
    void worksheetResultLines();
    void worksheetProducerBlockKeepsFourLines_data();
    void worksheetProducerBlockKeepsFourLines();
    void worksheetRunsOntoFurtherPages();

    void agreementParagraphs_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void agreementParagraphs();
    void agreementKeepsItsLayoutAtFullWidths();
    void agreementReferenceCounty_data();
    void agreementReferenceCounty();
    void agreementExpiry_data();
    void agreementExpiry();
    void agreementCropYearIsThePrintingYear();
    void agreementPhone_data();
    void agreementPhone();
    void agreementByTheWholeProducerKey();
    void agreementNotPrintedWithoutItsRows_data();
    void agreementNotPrintedWithoutItsRows();

    void databaseFailureIsNoMissingRow_data();
    void databaseFailureIsNoMissingRow();

    void storedMarkupPrintsLiterally_data();
    void storedMarkupPrintsLiterally();

private:
    // Renders into a fresh file and gives its layout text; `path` gets the file.
    QString printed(Document document, TestDatabase &db, const ProducerKey &key,
                    const RatingFigures &figures, QString *path = nullptr);

    // Removed with everything in it when the test object goes, so the rendered files need no
    // clean-up of their own.
    QTemporaryDir m_dir;
    // Counts on through all tests and is not reset, so a test can print twice and still read the
    // first file afterwards.
    int m_files = 0;
};

QString PrintoutsTest::printed(Document document, TestDatabase &db, const ProducerKey &key,
                               const RatingFigures &figures, QString *path)
{
    const QString file = m_dir.filePath(QStringLiteral("printout%1.pdf").arg(++m_files));
    // Handed out before the printing, so the caller has the name even when the printing fails.
    if (path)
        *path = file;
    const Printouts::Outcome outcome = Printouts::writePdf(document, db.connection(), key, figures, file);
    // qFail() records the failure but does not leave the calling test. The empty text returned
    // makes the caller's next comparison on it fail as well.
    if (!outcome) {
        QTest::qFail(qPrintable(outcome.message), __FILE__, __LINE__);
        return {};
    }
    return PdfText::layoutText(file);
}

void PrintoutsTest::worksheetShowsProducerRowsAndTotals()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    const Producer producer;
    QVERIFY(addReference(db) && addProducer(db, producer) && addHistory(db, producer));

    // The totals follow from the rows. Liability: 10,000 + 12,000.50 + 9,000 = 31,000.50. Premium:
    // 200 - 500 + 100 = -200, printed in brackets. Production is acres times yield, 80.25 x 60 =
    // 4,815 for 1997, and the three products add up to 28,639.05. Acres include 1999: 100 + 80.25
    // + 90.50 + 95 = 365.75.
    const QString text = printed(Document::Worksheet, db, producer.key(), ratedFigures());
    const QStringList lines = PdfText::lines(text);
    QString missing;
    QVERIFY2(inOrder(lines.join(QLatin1Char('\n')),
                     {"First Name Ann Last Name Olsen Company Name Olsen Farms SSN or Tax ID 123-45-6789",
                      "Farming State South Dakota Farming County Buffalo",
                      "Address: RR 1 Box 12 City: Gann Valley Zip Code: 57341",
                      "Mailing State SD Agency: Prairie Agency Contract Number: C-77",
                      "Year Liability Premium Indemnity Acres Planted Yield Production",
                      "1996 $10,000.00 $200.00 $0.00 100.00 120.50 12,050.00",
                      "1997 $12,000.50 ($500.00) $1,500.25 80.25 60.00 4,815.00",
                      "1998 $9,000.00 $100.00 $0.00 90.50 130.10 11,774.05",
                      "1999 95.00",
                      "$31,000.50 ($200.00) $1,500.25 365.75 28,639.05",
                      "T Yield = 100",
                      "Rate @ 75% Coverage = 0.0923",
                      "Producer APH = 121"},
                     &missing),
             qPrintable(QStringLiteral("missing or out of order: %1\n%2").arg(missing, text)));
    // The year-only row shows nothing in its empty columns.
    QVERIFY(lines.contains(QStringLiteral("1999 95.00")));
}

void PrintoutsTest::worksheetNegativeAmounts()
{
    TestDatabase db(QStringLiteral("sqlite"));
    if (!db.isReady())
        return;
    const Producer producer;
    QVERIFY(addReference(db) && addProducer(db, producer) && addHistory(db, producer));
    QString path;
    // The text is of no use for colours; the call is made for the file, whose pixels are looked at
    // below.
    printed(Document::Worksheet, db, producer.key(), ratedFigures(), &path);

    const QList<QRectF> rowAmount = PdfText::wordBoxes(path, QStringLiteral("($500.00)"));
    const QList<QRectF> totalAmount = PdfText::wordBoxes(path, QStringLiteral("($200.00)"));
    // One hit each is required before first() is called, which an empty list does not allow. It
    // also makes sure that the box examined is the one meant and not a second occurrence.
    QCOMPARE(rowAmount.size(), 1);
    QCOMPARE(totalAmount.size(), 1);
    QVERIFY2(PdfText::boxHasInk(path, rowAmount.first(), PdfText::Ink::Red), "a negative amount in a row is red");
    // Red marks a negative amount in a year's row. The premium total of -200 keeps the brackets
    // but is set in black, so row and total need separate checks.
    QVERIFY2(!PdfText::boxHasInk(path, totalAmount.first(), PdfText::Ink::Red), "a negative total is not red");
    QVERIFY2(PdfText::boxHasInk(path, totalAmount.first(), PdfText::Ink::Dark), "a negative total is black");
    // The positive amounts of the rows are black.
    const QList<QRectF> positive = PdfText::wordBoxes(path, QStringLiteral("$12,000.50"));
    QCOMPARE(positive.size(), 1);
    QVERIFY(!PdfText::boxHasInk(path, positive.first(), PdfText::Ink::Red));
}

void PrintoutsTest::worksheetResultLines_data()
{
    QTest::addColumn<QString>("tYield");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("aph");
    QTest::addColumn<QStringList>("lines");
    // The trailing zeros of the rate must survive: 0.0700 keeps its four decimals and does not
    // become 0.07.
    QTest::newRow("the rate as carried")
        << "112" << "0.0700" << 112
        << QStringList{"T Yield = 112", "Rate @ 75% Coverage = 0.0700",
                       "Producer APH = 112"};
    // Figures that are still zero print as a plain 0, the rate too, which gets no decimals added;
    // the lines themselves are not left out.
    QTest::newRow("never calculated")
        << "0" << "0" << 0 << QStringList{"T Yield = 0", "Rate @ 75% Coverage = 0", "Producer APH = 0"};
}

void PrintoutsTest::worksheetResultLines()
{
    QFETCH(QString, tYield);
    QFETCH(QString, rate);
    QFETCH(int, aph);
    QFETCH(QStringList, lines);
    TestDatabase db(QStringLiteral("sqlite"));
    if (!db.isReady())
        return;
    const Producer producer;
    QVERIFY(addReference(db) && addProducer(db, producer) && addHistory(db, producer));
    RatingFigures figures;
    figures.id_t_yield = Decimal::fromString(tYield);
    figures.id_max_increase = Decimal::fromString(rate);
    // The figure is a 16-bit number, while the data column is an int for ease of writing; the
    // values used, 112 and 0, fit.
    figures.ii_aph_curr = std::int16_t(aph);

    const QStringList printedLines = PdfText::lines(printed(Document::Worksheet, db, producer.key(), figures));
    // Taken from the end, so the test also demands that these three lines close the worksheet,
    // with nothing printed after them.
    QCOMPARE(printedLines.mid(printedLines.size() - 3), lines);
}

void PrintoutsTest::worksheetProducerBlockKeepsFourLines_data()
{
    QTest::addColumn<Producer>("producer");
    QTest::addColumn<bool>("printedWhole");
    Producer longer;
    // A number of its own, because the default producer is stored in the same table and the two
    // must not share a key.
    longer.ssn = QStringLiteral("987-65-4321");
    longer.first = QStringLiteral("Bartholomew Alexander");
    longer.last = QStringLiteral("Vandenberghe-Rasmussen");
    longer.company = QStringLiteral("Northern Plains Holdings");
    longer.contract = QStringLiteral("CN-123456789012");
    QTest::newRow("long values set smaller") << longer << true;
    // At these widths a smaller size is no longer enough, so at least one value must come out
    // shortened; the row above must come through whole.
    QTest::newRow("every value at its full width") << fullWidthProducer() << false;
}

void PrintoutsTest::worksheetProducerBlockKeepsFourLines()
{
    QFETCH(Producer, producer);
    QFETCH(bool, printedWhole);
    TestDatabase db(QStringLiteral("sqlite"));
    if (!db.isReady())
        return;
    const Producer plain;
    // The full-width agency is added for both data rows, although the first producer belongs to
    // AG1, so that one set-up serves both.
    QVERIFY(addReference(db) && addFullWidthAgency(db) && addProducer(db, plain) && addProducer(db, producer));

    QString plainPath;
    // The printout with short values serves as the ruler: its label positions are what the long
    // values are measured against.
    printed(Document::Worksheet, db, plain.key(), ratedFigures(), &plainPath);
    QString path;
    const QString text = PdfText::collapsed(printed(Document::Worksheet, db, producer.key(), ratedFigures(), &path));
    // The second, third and fourth lines and the table stand where they do for short values.
    for (const char *label : {"Farming", "Address:", "Mailing", "Year"}) {
        // Vertical centres are compared rather than top edges, so that a line set in a smaller
        // size still matches as long as it has not moved up or down.
        const QRectF box = firstBox(path, QLatin1String(label));
        QVERIFY2(!box.isNull(), label);
        QVERIFY2(qAbs(box.center().y() - firstBox(plainPath, QLatin1String(label)).center().y()) < 1, label);
    }

    // Each value whole, or its beginning and an ellipsis; the keys always whole.
    const QRegularExpression line(QStringLiteral("First Name (.+) Last Name (.+) Company Name (.+) SSN or Tax ID "
                                                 "(\\S+) Farming State .* Address: (.+) City: (.+) Zip Code: (\\S+) "
                                                 "Mailing State SD Agency: .+ Contract Number: (\\S+)"));
    const QRegularExpressionMatch found = line.match(text);
    QVERIFY2(found.hasMatch(), qPrintable(text));
    // In the order of the eight groups of the expression above. Group 0 is the whole match, so
    // value i belongs to group i + 1.
    const QStringList values{producer.first.toString(), producer.last.toString(),   producer.company.toString(),
                             producer.ssn,              producer.address.toString(), producer.city.toString(),
                             producer.zip.toString(),   producer.contract.toString()};
    bool shortened = false;
    for (int i = 0; i < values.size(); ++i) {
        const QString shown = found.captured(i + 1);
        if (shown == values.at(i))
            continue;
        shortened = true;
        // The ellipsis is one character, U+2026. Without it and the blank that may stand before
        // it, the rest must be the beginning of the stored value: "Northern Plains …" would pass
        // for "Northern Plains Agricultural Holdings Cooperatives", a cut in the middle of the
        // value would not.
        QVERIFY2(shown.endsWith(QChar(0x2026)) && values.at(i).startsWith(shown.chopped(1).trimmed()),
                 qPrintable(shown + QStringLiteral(" for ") + values.at(i)));
    }
    // The loop would accept a shortened ssn or contract number, but these two identify the
    // producer and the policy, so they are compared once more in full.
    QCOMPARE(found.captured(4), producer.ssn);
    QCOMPARE(found.captured(8), producer.contract.toString());
    // Works in both directions: the first row fails if anything was shortened, the second if
    // nothing was, since the shortening would then not have been tried at all.
    QCOMPARE(!shortened, printedWhole);
}

void PrintoutsTest::worksheetRunsOntoFurtherPages()
{
    TestDatabase db(QStringLiteral("sqlite"));
    if (!db.isReady())
        return;
    const Producer producer;
    QVERIFY(addReference(db) && addProducer(db, producer));
    // Seventy years, 1930 to 1999, are more than one page holds. Premium and indemnity are left
    // out and so are null, which is why the rows expected below have four amounts and not six.
    for (int year = 1930; year < 2000; ++year) {
        QVERIFY(insert(db, QStringLiteral("farm_info"),
                       {{"year", year},
                        {"ssn_taxid", producer.ssn},
                        {"stat_code", producer.state},
                        {"county_code", producer.county},
                        {"crop_code", "041"},
                        {"liability", "1000"},
                        {"acres_plt", "10"},
                        {"yield", "100"}}));
    }

    QString path;
    const QStringList lines =
        PdfText::lines(printed(Document::Worksheet, db, producer.key(), ratedFigures(), &path));
    QCOMPARE(PdfText::pageCount(path), 2);
    const QString heading = QStringLiteral("Year Liability Premium Indemnity Acres Planted Yield Production");
    // Once for each of the two pages.
    QCOMPARE(lines.count(heading), 2);
    QStringList years;
    for (const QString &line : lines) {
        // The ending begins with a blank, so what stands before it is the year alone. It also
        // keeps the totals line out, which ends in 700.00 70,000.00.
        if (line.endsWith(QLatin1String(" $1,000.00 10.00 100.00 1,000.00")))
            years << line.left(4);
    }
    QStringList expected;
    for (int year = 1930; year < 2000; ++year)
        expected << QString::number(year);
    // The full list in order shows that the page break neither lost a year, nor printed one twice,
    // nor changed the sequence.
    QCOMPARE(years, expected);
    // The heading again at the top of the second page, after the first page's rows.
    QVERIFY(lines.indexOf(heading, lines.indexOf(heading) + 1)
            > lines.indexOf(QStringLiteral("1930 $1,000.00 10.00 100.00 1,000.00")));
    // The totals span both pages: 70 x 1,000 = 70,000 liability, 70 x 10 = 700 acres, and 70 x (10
    // x 100) = 70,000 production. They stand at the very end, so the first page has no subtotal
    // there.
    QCOMPARE(lines.mid(lines.size() - 4),
             (QStringList{"$70,000.00 700.00 70,000.00", "T Yield = 100", "Rate @ 75% Coverage = 0.0923",
                          "Producer APH = 121"}));
}

void PrintoutsTest::agreementParagraphs()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    const Producer producer;
    QVERIFY(addReference(db) && addProducer(db, producer));
    // Fixes the crop year at 1999; without it the expected text would depend on the day the test
    // runs.
    Clock::setToday(QDate(1999, 11, 2));

    QString path;
    const QString text = printed(Document::WrittenAgreement, db, producer.key(), ratedFigures(), &path);
    QCOMPARE(PdfText::pageCount(path), 1);
    // The two rules differ by one underscore. The shorter text would also be found inside the
    // longer rule, but inOrder() has already moved past that one, so a second rule is needed for
    // it.
    const QString rule67(67, QLatin1Char('_'));
    const QString rule66(66, QLatin1Char('_'));
    QString missing;
    // The whole agreement is compared as one string with its blanks and line breaks collapsed, so
    // a paragraph matches wherever its lines happen to wrap. The stored phone 6055550134 is
    // expected in its masked form, (605)555-0134.
    QVERIFY2(
        inOrder(PdfText::collapsed(text),
                {"WRITTEN AGREEMENT", rule67, "STATE CODE: South Dakota [46] COUNTY: Buffalo [017]",
                 "INSURED: Ann, Olsen, Olsen Farms", "CROP: NON-IRR. CORN GRAIN [0041] POLICY: C-77",
                 "ADDRESS: RR 1 Box 12, Gann Valley, SD, 57341", "SSN/TAX ID NO: 123-45-6789 CROP YEAR: 1999",
                 rule66, "Reference State: South Dakota Reference County: Buffalo [017]",
                 "Under the above insurance policy and respective insured crop(s), the undersigned parties expressly "
                 "agree that the following is an endorsement to Form KVP-35 County Coverage and Rate Table in effect "
                 "for Buffalo County, South Dakota. The policy covering the stated crop(s) is revised as follows:",
                 "Land owned and/or operated by Ann, Olsen, Olsen Farms shall be insurable in Buffalo County. The "
                 "following classification(s) will be applied to the designated crop, type and/or practice:",
                 "Transitional Yield Rate Classification (75% Coverage Level)",
                 "Non-Irrigated (003) Corn Grain (016) 100 0.0923",
                 "The program dates, price elections and KVP-35 General statements from the reference county shall "
                 "apply. If grain production records, used as basis for authorizing this agreement, were obtained by "
                 "factoring silage production, this agreement is null and void. The rate displayed on this agreement "
                 "is determined at the 75% Coverage level and may be adjusted for other coverage levels by applying "
                 "the appropriate Supplemental Rate Differential as displayed on the KVP-35 Coverage and Rate Table.",
                 "This agreement does not apply to any acreage under the Catastrophic Risk Protection Endorsement.",
                 "This offer expires at 12:01 a.m. 12/31/1999", "(DATE) (Signature of Company Representative)",
                 "Plains Mutual, 1 Main St,Pierre, SD, 57501, PM01",
                 "(COMPANY NAME / ADDRESS / CITY / STATE / ZIP / COMPANY CODE)",
                 "ACCEPTANCE: I certify that I have carefully reviewed this endorsement and agree to its terms and "
                 "conditions. I further agree and understand that nothing contained herein will otherwise change any "
                 "of the other terms or conditions of the policy.",
                 "By:", "(DATE) (INSURED)", "By:", "(DATE) (AGENT)",
                 "Prairie Agency, 2 Oak Ave, Huron, SD, 57350, (605)555-0134, AG1",
                 "AGENCY NAME / ADDRESS / CITY / STATE / ZIP / TELEPHONE / AGENCY CODE",
                 "DISTRIBUTION: Photocopy to Agent, Insured, and QTA File"},
                &missing),
        qPrintable(QStringLiteral("missing or out of order: %1\n%2").arg(missing, text)));

    // The text shows the order of the words but not their columns, so the place of the yield and
    // the rate is measured from their boxes.
    const QString fault = classificationLineFault(path, QStringLiteral("100"), QStringLiteral("0.0923"));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    // Printing again gives the same document.
    QCOMPARE(printed(Document::WrittenAgreement, db, producer.key(), ratedFigures()), text);
}

void PrintoutsTest::agreementKeepsItsLayoutAtFullWidths()
{
    TestDatabase db(QStringLiteral("sqlite"));
    if (!db.isReady())
        return;
    const Producer producer = fullWidthProducer();
    QVERIFY(addReference(db) && addFullWidthAgency(db) && addProducer(db, producer));
    RatingFigures figures = ratedFigures();
    figures.id_max_increase = Decimal::fromString(QStringLiteral("0.1538"));
    // The largest signed 16-bit number, five digits wide. id_t_yield remains 100, so finding 32767
    // on the line shows which of the two figures the agreement prints.
    figures.ii_yield = 32767;

    QString path;
    const QString text = PdfText::collapsed(printed(Document::WrittenAgreement, db, producer.key(), figures, &path));
    QCOMPARE(PdfText::pageCount(path), 1);
    // Compared without blanks: a line may break after a hyphen inside a value.
    const QString unspaced = QString(text).remove(QLatin1Char(' '));
    // The last entry is no value but the start of the closing line: its presence shows that the
    // long values have not pushed the end of the text off the page.
    for (const QString &value : {producer.first.toString(), producer.last.toString(), producer.company.toString(),
                                 producer.address.toString(), producer.city.toString(), producer.zip.toString(),
                                 producer.contract.toString(), QStringLiteral("DISTRIBUTION:")})
        QVERIFY2(unspaced.contains(QString(value).remove(QLatin1Char(' '))),
                 qPrintable(value + QLatin1Char('\n') + text));
    QVERIFY2(text.endsWith(QLatin1String("DISTRIBUTION: Photocopy to Agent, Insured, and QTA File")), qPrintable(text));
    const QString fault = classificationLineFault(path, QStringLiteral("32767"), QStringLiteral("0.1538"));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    // The INSURED and ADDRESS lines wrap, and their second lines start under their first values.
    const QRectF insured = firstBox(path, QStringLiteral("INSURED:"));
    const QRectF crop = firstBox(path, QStringLiteral("CROP:"));
    const QRectF address = firstBox(path, QStringLiteral("ADDRESS:"));
    const QRectF ssn = firstBox(path, QStringLiteral("SSN/TAX"));
    // The first word of the first value after INSURED:. Its left edge marks the value column for
    // both the INSURED and the ADDRESS line.
    const QRectF valueColumn = firstBox(path, QStringLiteral("Bartholomew-Maximilian"));
    QVERIFY(!insured.isNull() && !crop.isNull() && !address.isNull() && !ssn.isNull() && !valueColumn.isNull());
    const QList<PdfText::Word> words = PdfText::words(path);
    // Each label is paired with the label that opens the next line, and whatever lies between the
    // two is the wrapped part.
    for (const auto &[label, next] : {std::pair(insured, crop), std::pair(address, ssn)}) {
        QList<QRectF> continued;
        for (const PdfText::Word &word : words) {
            // Both comparisons are strict: words on the label's own line do not start below its
            // bottom edge, and words on the next line do not end above its top edge, so neither is
            // counted.
            if (word.box.top() > label.bottom() && word.box.bottom() < next.top())
                continued << word.box;
        }
        // Checked first, because min_element() on an empty list gives end(), which must not be
        // dereferenced.
        QVERIFY2(!continued.isEmpty(), "the line wraps");
        // The leftmost word is where the continued lines begin; the order in which the words are
        // read from the file does not matter.
        const QRectF first = *std::min_element(continued.begin(), continued.end(),
                                               [](const QRectF &a, const QRectF &b) { return a.left() < b.left(); });
        QVERIFY2(qAbs(first.left() - valueColumn.left()) < 1,
                 qPrintable(QStringLiteral("continued at %1, the values start at %2")
                                .arg(first.left())
                                .arg(valueColumn.left())));
    }

    // Values of the widest letters at their full widths: still one page, set smaller, to its last line.
    Producer widest = producer;
    // Twelve characters, as long as the ssn it replaces, but a different key, so this producer can
    // be stored beside the first one. Agency, zip code and contract remain at full width from the
    // copy.
    widest.ssn = QStringLiteral("W-0000000001");
    widest.first = QString(40, QLatin1Char('W'));
    widest.last = QString(40, QLatin1Char('W'));
    widest.company = QString(50, QLatin1Char('W'));
    widest.address = QString(50, QLatin1Char('W'));
    widest.city = QString(50, QLatin1Char('W'));
    QVERIFY(addProducer(db, widest));
    // Gives path the new file, so the page count that follows is that of this second printout.
    const QString widestText = PdfText::collapsed(printed(Document::WrittenAgreement, db, widest.key(), figures, &path));
    QCOMPARE(PdfText::pageCount(path), 1);
    QVERIFY2(widestText.endsWith(QLatin1String("DISTRIBUTION: Photocopy to Agent, Insured, and QTA File")),
             qPrintable(widestText));
}

void PrintoutsTest::agreementReferenceCounty_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("county");
    QTest::addColumn<QString>("countyName");
    QTest::addColumn<QString>("endorsement");
    QTest::addColumn<QString>("reference");
    // Producers in state 46 get Buffalo as reference county. The next row, with a producer in
    // Brookings, shows that this does not come from the producer's own county.
    QTest::newRow("state 46") << "46" << "017" << "Buffalo" << "in effect for Buffalo County, South Dakota."
                              << "Reference State: South Dakota Reference County: Buffalo [017]";
    QTest::newRow("another county of state 46") << "46" << "011" << "Brookings"
                                                << "in effect for Buffalo County, South Dakota."
                                                << "Reference State: South Dakota Reference County: Buffalo [017]";
    QTest::newRow("state 38") << "38" << "003" << "Barnes" << "in effect for Barnes County, North Dakota."
                              << "Reference State: North Dakota Reference County: Barnes [003]";
    // The county is Barnes here too, although addReference() stores it under state 38, while the
    // state name is still the producer's, Iowa. County and state of the reference thus come from
    // different places.
    QTest::newRow("state 19") << "19" << "169" << "Story" << "in effect for Barnes County, Iowa."
                              << "Reference State: Iowa Reference County: Barnes [003]";
}

void PrintoutsTest::agreementReferenceCounty()
{
    QFETCH(QString, state);
    QFETCH(QString, county);
    QFETCH(QString, countyName);
    QFETCH(QString, endorsement);
    QFETCH(QString, reference);
    TestDatabase db(QStringLiteral("sqlite"));
    if (!db.isReady())
        return;
    Producer producer;
    producer.state = state;
    producer.county = county;
    producer.countyName = countyName;
    QVERIFY(addReference(db) && addProducer(db, producer));

    const QString text =
        PdfText::collapsed(printed(Document::WrittenAgreement, db, producer.key(), ratedFigures()));
    QVERIFY2(text.contains(endorsement), qPrintable(text));
    QVERIFY2(text.contains(reference), qPrintable(text));
    // Whatever the reference county is, the land and the heading must name the producer's own
    // county. In the Brookings row the two differ within one document.
    QVERIFY2(text.contains(QStringLiteral("shall be insurable in %1 County.").arg(countyName)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("COUNTY: %1 [%2]").arg(countyName, county)), qPrintable(text));
}

void PrintoutsTest::agreementExpiry_data()
{
    QTest::addColumn<QDate>("expire");
    QTest::addColumn<QString>("printed");
    QTest::newRow("end of a year") << QDate(1999, 12, 31) << "This offer expires at 12:01 a.m. 12/31/1999";
    // Month and day are printed without leading zeros: 1/5/2000, not 01/05/2000.
    QTest::newRow("January, a single-digit day") << QDate(2000, 1, 5) << "This offer expires at 12:01 a.m. 1/5/2000";
    // A null date leaves the two slashes with nothing around them, and the agreement is printed
    // all the same. The blank at the end is part of the check: no year may follow the second
    // slash.
    QTest::newRow("no expiration date") << QDate() << "This offer expires at 12:01 a.m. // ";
}

void PrintoutsTest::agreementExpiry()
{
    QFETCH(QDate, expire);
    QFETCH(QString, printed);
    TestDatabase db(QStringLiteral("sqlite"));
    if (!db.isReady())
        return;
    const Producer producer;
    QVERIFY(addReference(db) && addProducer(db, producer));
    RatingFigures figures = ratedFigures();
    figures.idt_expire = expire;

    // The fetched text has the name of the member function and hides it, so the call needs this->.
    const QString text = PdfText::collapsed(this->printed(Document::WrittenAgreement, db, producer.key(), figures));
    QVERIFY2(text.contains(printed), qPrintable(text));
}

void PrintoutsTest::agreementCropYearIsThePrintingYear()
{
    TestDatabase db(QStringLiteral("sqlite"));
    if (!db.isReady())
        return;
    const Producer producer;
    QVERIFY(addReference(db) && addProducer(db, producer));
    // Neither the expiration year nor any crop year: the day of printing.
    Clock::setToday(QDate(2031, 6, 1));
    const QString text =
        PdfText::collapsed(printed(Document::WrittenAgreement, db, producer.key(), ratedFigures()));
    // The figures expire in 1999 and no history is stored, so 2031 can come from the clock alone.
    QVERIFY2(text.contains(QStringLiteral("SSN/TAX ID NO: 123-45-6789 CROP YEAR: 2031")), qPrintable(text));
}

void PrintoutsTest::agreementPhone_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("printed");
    QTest::newRow("ten digits") << "6055550134" << "(605)555-0134";
    // A number stored with its mask must come out as it is and not be masked a second time.
    QTest::newRow("the masked form") << "(701)555-0187" << "(701)555-0187";
}

void PrintoutsTest::agreementPhone()
{
    QFETCH(QString, stored);
    QFETCH(QString, printed);
    TestDatabase db(QStringLiteral("sqlite"));
    if (!db.isReady())
        return;
    Producer producer;
    // addReference() has already stored AG1 with a phone of its own, so the number under test
    // needs an agency of another code.
    producer.agency = QStringLiteral("AG2");
    QVERIFY(addReference(db) && addAgency(db, QStringLiteral("AG2"), stored, QStringLiteral("PM01"))
            && addProducer(db, producer));
    const QString text =
        PdfText::collapsed(this->printed(Document::WrittenAgreement, db, producer.key(), ratedFigures()));
    // Zip code and agency code on either side tie the number to its place in the agency line.
    QVERIFY2(text.contains(QStringLiteral("57350, %1, AG2").arg(printed)), qPrintable(text));
}

void PrintoutsTest::agreementByTheWholeProducerKey()
{
    TestDatabase db(QStringLiteral("sqlite"));
    if (!db.isReady())
        return;
    const Producer buffalo;
    // Same ssn and same state; the county alone separates the two. A lookup that left it out would
    // find both rows and could print the wrong policy or a second agreement.
    Producer brookings;
    brookings.county = QStringLiteral("011");
    brookings.countyName = QStringLiteral("Brookings");
    brookings.contract = QStringLiteral("C-88");
    QVERIFY(addReference(db) && addProducer(db, buffalo) && addProducer(db, brookings));

    QString path;
    const QString text =
        PdfText::collapsed(printed(Document::WrittenAgreement, db, buffalo.key(), ratedFigures(), &path));
    QCOMPARE(PdfText::pageCount(path), 1);
    QVERIFY2(text.contains(QStringLiteral("COUNTY: Buffalo [017]")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("POLICY: C-77")), qPrintable(text));
    // The right county and policy are not enough: the other producer's data must not turn up
    // anywhere in the document.
    QVERIFY2(!text.contains(QStringLiteral("Brookings")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("C-88")), qPrintable(text));
}

void PrintoutsTest::agreementNotPrintedWithoutItsRows_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("county");
    // A QVariant and not a QString, so that the last row can hold a null and differ from a code
    // that is merely unknown.
    QTest::addColumn<QVariant>("agency");
    QTest::addColumn<QString>("agencyCompany");
    QTest::addColumn<QString>("reason");
    // Each row breaks one link of the chain from producer to agency to company, or from producer
    // to county, and leaves the others whole, so the message has to name the link that failed.
    QTest::newRow("agency missing") << "46" << "017" << QVariant("AG9") << "PM01"
                                    << "The agency \"AG9\" of the producer with ssn_taxid \"123-45-6789\", state code "
                                       "\"46\" and county code \"017\" is not in the agency table (agency_db).";
    QTest::newRow("company missing") << "46" << "017" << QVariant("AG2") << "XX99"
                                     << "The company \"XX99\" of the agency \"AG2\" is not in the company table "
                                        "(company_db).";
    QTest::newRow("county missing") << "46" << "099" << QVariant("AG1") << "PM01"
                                    << "The county of the producer with ssn_taxid \"123-45-6789\", state code \"46\" "
                                       "and county code \"099\" is not in the county table (st_cnty).";
    QTest::newRow("no agency") << "46" << "017" << null << "PM01"
                               << "No agency is set for the producer with ssn_taxid \"123-45-6789\", state code "
                                  "\"46\" and county code \"017\".";
}

void PrintoutsTest::agreementNotPrintedWithoutItsRows()
{
    QFETCH(QString, state);
    QFETCH(QString, county);
    QFETCH(QVariant, agency);
    QFETCH(QString, agencyCompany);
    QFETCH(QString, reason);
    TestDatabase db(QStringLiteral("sqlite"));
    if (!db.isReady())
        return;
    Producer producer;
    producer.state = state;
    producer.county = county;
    producer.agency = agency;
    // AG2 is stored for every row, but only "company missing" has a producer that uses it. The
    // company code XX99 given there has no row in company_db.
    QVERIFY(addReference(db) && addAgency(db, QStringLiteral("AG2"), QStringLiteral("6055550199"), agencyCompany)
            && addProducer(db, producer));

    // A folder of its own, not m_dir, because the listing at the end must show this test's file
    // and nothing else.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("agreement.pdf"));
    {
        // The block closes the file, which writes its content out, before the printing is given
        // the same path.
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier file");
    }
    // Called directly and not through printed(), which would turn the expected refusal into a test
    // failure.
    const Printouts::Outcome outcome =
        Printouts::writePdf(Document::WrittenAgreement, db.connection(), producer.key(), ratedFigures(), path);
    QCOMPARE(outcome.result, Printouts::Outcome::Result::RowMissing);
    QCOMPARE(outcome.message, QStringLiteral("No written agreement was printed. ") + reason);
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    // A refused printout must leave an existing file as it was, neither emptied nor removed.
    QCOMPARE(earlier.readAll(), QByteArray("an earlier file"));
    // Shows that no half-written or temporary file stays behind next to the earlier one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("agreement.pdf")});
}

void PrintoutsTest::databaseFailureIsNoMissingRow_data()
{
    // The enumeration travels as an int, which a data column takes without a registration, and is
    // turned back into a Document at the call.
    QTest::addColumn<int>("document");
    QTest::addColumn<QString>("droppedTable");
    QTest::addColumn<QString>("what");
    QTest::newRow("worksheet") << int(Document::Worksheet) << "farm_info" << "The worksheet printout";
    QTest::newRow("agreement") << int(Document::WrittenAgreement) << "agency_db" << "The written agreement";
}

void PrintoutsTest::databaseFailureIsNoMissingRow()
{
    QFETCH(int, document);
    QFETCH(QString, droppedTable);
    QFETCH(QString, what);
    TestDatabase db(QStringLiteral("sqlite"));
    if (!db.isReady())
        return;
    const Producer producer;
    // A dropped table makes the query itself fail, whereas an empty one would be a valid answer
    // without rows. The two must lead to different results: DatabaseFailed here, RowMissing in the
    // test before.
    QVERIFY(addReference(db) && addProducer(db, producer) && db.exec(QStringLiteral("DROP TABLE ") + droppedTable));

    // Created before the printing, so that the message shown during the retrieval is recorded
    // here.
    RecordingMessages messages;
    const QString path = m_dir.filePath(QStringLiteral("failed.pdf"));
    const Printouts::Outcome outcome =
        Printouts::writePdf(Document(document), db.connection(), producer.key(), ratedFigures(), path);
    QCOMPARE(outcome.result, Printouts::Outcome::Result::DatabaseFailed);
    QVERIFY2(outcome.message.startsWith(what + QStringLiteral(" could not be read from the database.")),
             qPrintable(outcome.message));
    // The name of the table appears in the message, so the cause can be told from the outcome
    // alone.
    QVERIFY2(outcome.message.contains(droppedTable), qPrintable(outcome.message));
    QVERIFY(!QFile::exists(path));
    // The retrieval told the operator too, as every failed retrieval does.
    QCOMPARE(messages.shown.size(), 1);
}

void PrintoutsTest::storedMarkupPrintsLiterally_data()
{
    QTest::addColumn<int>("document");
    QTest::addColumn<QString>("line");
    // Tags and entity are expected character for character, while the tab in the last name and the
    // line break in the company name each become one blank.
    QTest::newRow("worksheet") << int(Document::Worksheet)
                               << "First Name <b>Ann</b> & <i>&amp; Last Name Tab here Company Name Olsen Farms";
    QTest::newRow("agreement") << int(Document::WrittenAgreement)
                               << "INSURED: <b>Ann</b> & <i>&amp;, Tab here, Olsen Farms";
}

void PrintoutsTest::storedMarkupPrintsLiterally()
{
    QFETCH(int, document);
    QFETCH(QString, line);
    TestDatabase db(QStringLiteral("sqlite"));
    if (!db.isReady())
        return;
    Producer producer;
    // Read as rich text this would give a bold name, an italic start that is not closed, and a
    // single ampersand for the entity; all three would differ from the expected line.
    producer.first = QStringLiteral("<b>Ann</b> & <i>&amp;");
    producer.last = QStringLiteral("Tab\there");
    producer.company = QStringLiteral("Olsen\nFarms");
    QVERIFY(addReference(db) && addProducer(db, producer));

    const QStringList lines =
        PdfText::lines(printed(Document(document), db, producer.key(), ratedFigures()));
    // A line of its own: neither the tab nor the line break moved anything.
    bool found = false;
    // Compared by the beginning, since on the worksheet the ssn follows on the same line.
    for (const QString &printedLine : lines)
        found = found || printedLine.startsWith(line);
    QVERIFY2(found, qPrintable(lines.join(QLatin1Char('\n'))));
}

QTEST_MAIN(PrintoutsTest)
#include "tst_Printouts.moc"
