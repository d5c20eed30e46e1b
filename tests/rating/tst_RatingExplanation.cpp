// The explanation of a recorded recalculation against the calculation itself:
// every formula's arithmetic holds in the values it writes and ends in the
// figure the chain set, and every limit an explanation names is where the
// chain's rule turns.
#include "core/Clock.h"
#include "services/DemoData.h"
#include "rating/FigureText.h"
#include "data/Globals.h"
#include "rating/ProducerBatch.h"
#include "rating/RatingDisplay.h"
#include "RatingFixture.h"
#include "rating/RatingRecordLayout.h"
#include "TestDatabase.h"

#include <QRegularExpression>
#include <QTest>

using Row = HistoryRows::Row;
using Rows = QList<Row>;
// Lets a data column hold a whole history, which QFETCH then reads back by this type.
Q_DECLARE_METATYPE(Rows)

namespace {

using RatingFixture::addCounty;
using RatingFixture::CountyChain;

// Holds exactly one capture group, the whole number with its sign and fraction. The group numbers
// used in arithmeticFailure count on this, so an added group must not capture.
const QString number = QStringLiteral(R"((-?\d+(?:\.\d+)?))");

// Whether `exact` is `written` to the places written: the chain's quotients
// carry the digits they are written with.
bool sameTo(const Decimal &exact, const QString &written)
{
    const qsizetype point = written.indexOf(QLatin1Char('.'));
    // "0.0923" has its point at index 1 of 6 characters, which gives 6 - 1 - 1 = 4 places. A
    // number without a point is compared as a whole number.
    const int places = point < 0 ? 0 : int(written.size() - point - 1);
    return exact.rounded(places) == Decimal::fromString(written);
}

// Checks each "a × b = c", "a / b = c", "a − b = c", "a + b + … = c" and
// "= c, rounded to r" / "truncated to t" in `formula`; returns what failed,
// empty when all holds. The last number the arithmetic arrives at is left in `result`.
QString arithmeticFailure(const QString &formula, QString *result, int *checked)
{
    // Groups 1 to 4 are the left operand, the sign, the right operand and the result. The
    // look-behind keeps a match from starting inside a longer number, such as at the 5 of "12.5 ×
    // 2 = 25". Subtraction is written with "−" and a negative number with "-", so the two can't be
    // confused.
    static const QRegularExpression binary(QStringLiteral("(?<![\\w.])%1 (×|/|−) %1 = %1(?![\\w])").arg(number));
    // Group 1 is the whole left side, for example "10 + 20 + 30", and group 2 the total. The terms
    // have no groups of their own because a repeated group would keep only its last match; the
    // side is split afterwards instead.
    static const QRegularExpression sum(QStringLiteral("(?<![\\w.])((?:-?\\d+(?:\\.\\d+)? \\+ )+-?\\d+(?:\\.\\d+)?) = %1")
                                            .arg(number));
    static const QRegularExpression finish(QStringLiteral("= %1, (rounded|truncated) to %1").arg(number));
    for (auto match = binary.globalMatch(formula); match.hasNext();) {
        const auto m = match.next();
        const Decimal a = Decimal::fromString(m.captured(1));
        const Decimal b = Decimal::fromString(m.captured(3));
        const QString &op = m.captured(2);
        // Products and differences must match exactly. A quotient may not end, so it is compared
        // only to the places written: 1 / 3 holds as 0.333.
        const bool holds = op == QStringLiteral("×")   ? a * b == Decimal::fromString(m.captured(4))
                           : op == QStringLiteral("−") ? a - b == Decimal::fromString(m.captured(4))
                                                       : sameTo(a / b, m.captured(4));
        if (!holds)
            return m.captured(0);
        *result = m.captured(4);
        ++*checked;
    }
    // Sums are checked after the binary operations, whatever their place in the text. If a formula
    // has both, the total of its last sum replaces what the first loop left in `result`.
    for (auto match = sum.globalMatch(formula); match.hasNext();) {
        const auto m = match.next();
        Decimal total(0);
        for (const QString &term : m.captured(1).split(QStringLiteral(" + ")))
            total = total + Decimal::fromString(term);
        if (total != Decimal::fromString(m.captured(2)))
            return m.captured(0);
        *result = m.captured(2);
        ++*checked;
    }
    // Comes last so that the rounded or truncated number is the one left in `result`. It doesn't
    // raise `checked`, so checkFormulas doesn't compare the figure of a formula that has a
    // rounding but no other arithmetic.
    const auto m = finish.match(formula);
    if (m.hasMatch()) {
        const Decimal value = Decimal::fromString(m.captured(1));
        const Decimal whole = Decimal::fromString(m.captured(3));
        const bool holds = m.captured(2) == QStringLiteral("rounded") ? sameTo(value, m.captured(3))
                                                                      : value.toInt16() == whole.toInt16();
        if (!holds)
            return m.captured(0);
        *result = m.captured(3);
    }
    // Empty is also the answer for a formula without any arithmetic; the caller tells the two
    // apart by `checked`.
    return {};
}

// Every formula of `record` holds and arrives at its figure's value; the
// names of the figures whose arithmetic was checked go to `checkedNames`.
void checkFormulas(const RatingRecord &record, const QByteArray &who, QSet<QString> *checkedNames)
{
    for (const RatingRecord::Figure &figure : record.figures) {
        QString result;
        int checked = 0;
        const QString failure = arithmeticFailure(figure.formula, &result, &checked);
        QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("%1 for %2: \"%3\" does not hold in \"%4\"")
                                                   .arg(figure.name, QString::fromUtf8(who), failure, figure.formula)));
        // A formula in words only is passed over here without failing. The callers' lists of
        // required names keep a formula from losing its arithmetic unnoticed.
        if (checked == 0)
            continue;
        // An empty figure fails as well: arithmetic that arrives at a number must have set one.
        QVERIFY2(figure.value && Decimal::fromString(*figure.value) == Decimal::fromString(result),
                 qPrintable(QStringLiteral("%1 for %2 arrives at %3, but the figure is %4")
                                .arg(figure.name, QString::fromUtf8(who), result, figure.value.value_or("empty"))));
        *checkedNames << figure.name;
    }
}

// The number after `words` in `text`, or -1.
int limitIn(const QString &text, const QString &words)
{
    // The words are escaped because some callers search for phrases with a bracket, such as "(at
    // least". Only the first match counts, so the phrase must be long enough to pick the right
    // number.
    const auto m = QRegularExpression(QRegularExpression::escape(words) + QStringLiteral(" (\\d+)")).match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString formulaOf(const RatingRecord &record, const QString &name)
{
    // Searched from the end, so the last entry wins if a name was recorded more than once.
    for (auto figure = record.figures.crbegin(); figure != record.figures.crend(); ++figure) {
        if (figure->name == name)
            return figure->formula;
    }
    // Contains no limit, so limitIn gives -1 for it and the checks on the limits fail with this
    // word in their message.
    return QStringLiteral("missing");
}

// The years 1990 to 1999: the oldest `planted` of them planted, the newest
// `insured` insured, and the newest `losses` far below any guarantee.
Rows history(int planted, int insured, int losses)
{
    Rows rows;
    for (int i = 0; i < 10; ++i) {
        // Planted years are counted from 1990 upwards, insured and loss years from 1999 downwards.
        // So history(10, 4, 3) insures 1996 to 1999 and puts losses in 1997 to 1999, while
        // history(6, 10, 1) has its loss in 1999, a year without planted acres.
        const int fromNewest = 9 - i;
        const bool loss = fromNewest < losses;
        rows.append({double(1990 + i), fromNewest < insured ? 10000.0 : 0.0, loss ? 500.0 : 0.0,
                     i < planted ? 100.0 : 0.0, loss ? 10.0 : 200.0});
    }
    return rows;
}

} // namespace

// Two tests recompute the arithmetic written in the formulas, for built histories and for the demo
// data. The other two read a limit out of an explanation and run the calculation on both sides of
// it.
class RatingExplanationTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every data row, so a date that a test sets for
    // itself doesn't reach the next one.
    void init() { Clock::setToday(QDate(1999, 2, 1)); }
    void cleanup() { Clock::setToday({}); }
    void fixtureFormulasHold_data();
    void fixtureFormulasHold();
    void demoFormulasHold_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void demoFormulasHold();
    void namedLimitsAreWhereTheRulesTurn();
    void namedOfferDaysAreWhereTheExpirationTurns();
};

void RatingExplanationTest::fixtureFormulasHold_data()
{
    QTest::addColumn<Rows>("years");
    // The figures whose formulas must contain arithmetic in this row. Without the list, a formula
    // reduced to words would be skipped and the row would still pass.
    QTest::addColumn<QStringList>("mustCheck");
    const QStringList constants{"id_silage_92_rate", "id_t_yield", "ii_guarantee_curr", "id_corn_silage_tonscurr",
                                "id_aph_grain_92_ratecurr", "id_curr_nisilage_rate", "id_max_increase"};
    // id_slcr_curr is asked for only in some rows, because with too few insured years its formula
    // is a sentence naming the limit and not an average.
    QTest::newRow("rated, two loss years") << RatingFixture::ratedYears() << constants + QStringList{"id_slcr_curr"};
    QTest::newRow("even yields of 80") << RatingFixture::evenYears(80) << constants;
    QTest::newRow("four insured years, three losses") << history(10, 4, 3) << constants;
    QTest::newRow("six planted years") << history(6, 10, 1) << constants + QStringList{"id_slcr_curr"};
    QTest::newRow("an APH of 1: no guarantee") << RatingFixture::evenYears(1)
                                                << QStringList{"id_t_yield", "id_corn_silage_tonscurr"};
}

void RatingExplanationTest::fixtureFormulasHold()
{
    QFETCH(Rows, years);
    QFETCH(QStringList, mustCheck);
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(addCounty(db, QStringLiteral("017")));
    const HistoryRows rows = RatingFixture::historyOf(years);
    CountyChain chain(rows, db, QStringLiteral("017"));
    chain.setNoticesShown(false);
    RatingRecord record;
    // recalc() writes the explanations, so the record has to be attached before it runs.
    chain.setRecord(&record);
    QVERIFY(chain.recalc());
    QSet<QString> checked;
    checkFormulas(record, QTest::currentDataTag(), &checked);
    // A failed QVERIFY2 in checkFormulas returns only from that function. Without this test the
    // loop below would add failures for names that were never reached.
    if (QTest::currentTestFailed())
        return;
    for (const QString &name : mustCheck)
        QVERIFY2(checked.contains(name), qPrintable(name + " was not checked: " + formulaOf(record, name)));
}

void RatingExplanationTest::demoFormulasHold()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY2(DemoData::fill(db.connection(), 2025), lastErrorOf(db.connection()));
    // Replaces the 1999 date from init() with one in the year the demo data was filled for.
    Clock::setToday(QDate(2025, 1, 6));
    QVERIFY(f_yr_calcs(db.connection()));
    QSet<QString> checked;
    ProducerBatch recording(db.connection());
    // Has to come before run(), since the callback can check only ratings that carry a record.
    recording.setRecording(true);
    const auto outcome = recording.run(std::nullopt, [&](const ProducerBatch::Rating &rating) {
        if (rating.record)
            checkFormulas(*rating.record, rating.key.ssn_taxid.toUtf8(), &checked);
        // Returning false asks the batch to stop at the first producer whose formulas fail.
        return !QTest::currentTestFailed();
    });
    // Tested before the outcome, so that a batch stopped by the callback reports the formula that
    // failed and not the interrupted run.
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(outcome == ProducerBatch::Outcome::Done, qPrintable(recording.error()));
    // The names are gathered over all producers, so each figure needs checked arithmetic for at
    // least one of them, not for every one.
    for (const char *name : {"id_silage_92_rate", "id_t_yield", "ii_guarantee_curr", "id_corn_silage_tonscurr",
                             "id_curr_nisilage_rate", "id_max_increase", "ii_aph_curr", "ii_totyld_curr"})
        QVERIFY2(checked.contains(QLatin1String(name)), name);
}

// No limit is written down here. Each is read from the explanation, then the limit less one must
// still be refused and the limit itself accepted. A limit changed in the rule but not in its text,
// or the other way round, fails.
void RatingExplanationTest::namedLimitsAreWhereTheRulesTurn()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(addCounty(db, QStringLiteral("017")));
    struct Run
    {
        RatingRecord record;
        RatingDisplay::Decision decision;
    };
    // Builds a new chain for each history, so that no run depends on the one before. The decision
    // is made from the chain after recalc().
    auto run = [&](const Rows &years) {
        const HistoryRows rows = RatingFixture::historyOf(years);
        CountyChain chain(rows, db, QStringLiteral("017"));
        chain.setNoticesShown(false);
        Run result;
        chain.setRecord(&result.record);
        chain.recalc();
        // Given the record too, ue_display leaves its reason in record.display, where the checks
        // below read it.
        result.decision = RatingDisplay::ue_display(chain, gl_max_db_year, RatingDisplay::Worksheet::Edit,
                                                    &result.record);
        return result;
    };

    // The average loss cost ratio: the explanation of too few insured years
    // names the least number, and that number of insured years is averaged.
    const QString few = formulaOf(run(history(10, 2, 1)).record, QStringLiteral("id_slcr_curr"));
    const int leastInsured = limitIn(few, QStringLiteral("fewer than"));
    // Two insured years were just refused, so the limit must be above 2. This also catches the -1
    // of a text without a limit.
    QVERIFY2(leastInsured > 2, qPrintable(few));
    QVERIFY(formulaOf(run(history(10, leastInsured - 1, 1)).record, "id_slcr_curr").contains("fewer than"));
    const QString averaged = formulaOf(run(history(10, leastInsured, 1)).record, QStringLiteral("id_slcr_curr"));
    // The divisor shows that exactly the least number of years was averaged.
    QVERIFY2(averaged.contains(QStringLiteral(" / %1 = ").arg(leastInsured)), qPrintable(averaged));

    // Too few planted years: the named least number of planted years is rated.
    const Run fewPlanted = run(history(2, 10, 0));
    QCOMPARE(fewPlanted.decision.outcome, RatingDisplay::Outcome::FewPlantedYears);
    const int leastPlanted = limitIn(fewPlanted.record.display->reason, QStringLiteral("fewer than"));
    QVERIFY2(leastPlanted > 2, qPrintable(fewPlanted.record.display->reason));
    QCOMPARE(run(history(leastPlanted - 1, 10, 0)).decision.outcome, RatingDisplay::Outcome::FewPlantedYears);
    const Run enoughPlanted = run(history(leastPlanted, 10, 0));
    QCOMPARE(enoughPlanted.decision.outcome, RatingDisplay::Outcome::Rated);
    // The reason of a rated producer must name the same limit as the refusal did.
    QCOMPARE(limitIn(enoughPlanted.record.display->reason, QStringLiteral("(at least")), leastPlanted);

    // Too few non-loss years among ten planted ones.
    const Run fewNonloss = run(history(10, 10, 9));
    QCOMPARE(fewNonloss.decision.outcome, RatingDisplay::Outcome::FewNonlossYears);
    const int leastNonloss = limitIn(fewNonloss.record.display->reason, QStringLiteral("fewer than"));
    // Nine losses in ten years leave one non-loss year, which was refused, so the limit must be
    // above 1.
    QVERIFY2(leastNonloss > 1, qPrintable(fewNonloss.record.display->reason));
    // The third argument counts losses, so it is ten less the non-loss years wanted. For a limit
    // of 3, 8 losses leave 2 years and are refused; 7 losses leave 3 and are rated.
    QCOMPARE(run(history(10, 10, 10 - (leastNonloss - 1))).decision.outcome,
             RatingDisplay::Outcome::FewNonlossYears);
    const Run enoughNonloss = run(history(10, 10, 10 - leastNonloss));
    QCOMPARE(enoughNonloss.decision.outcome, RatingDisplay::Outcome::Rated);
    // The longer phrase is needed because the reason also gives the planted limit after "(at
    // least", and limitIn would find that one first.
    QCOMPARE(limitIn(enoughNonloss.record.display->reason, QStringLiteral("non-loss years (at least")), leastNonloss);

    // The walks name their limit in their reasons and titles, and count that many years.
    const Run twelve = [&] {
        Rows years = RatingFixture::ratedYears();
        // 1989 goes in front first and 1988 before it, which keeps the years in ascending order.
        years.prepend({1989, 10000, 0, 100, 120});
        years.prepend({1988, 10000, 0, 100, 120});
        return run(years);
    }();
    // The last row of the walk must be a year past the limit, left out for that reason alone.
    const RatingRecord::WalkRow &beyond = twelve.record.plantedWalk.rows.last();
    QVERIFY(!beyond.counted);
    QVERIFY2(beyond.reason.startsWith(QStringLiteral("more than ")), qPrintable(beyond.reason));
    // The limit is taken from the rows actually counted, then looked for in words in both the
    // reason and the title, so rule and texts can't drift apart.
    const qsizetype counted = std::count_if(twelve.record.plantedWalk.rows.cbegin(),
                                            twelve.record.plantedWalk.rows.cend(),
                                            [](const auto &row) { return row.counted; });
    const QString limit = FigureText::inWords(int(counted));
    QCOMPARE(beyond.reason, QStringLiteral("more than %1 planted years").arg(limit));
    QCOMPARE(RatingRecordLayout::walkTables(twelve.record).at(0).title,
             QStringLiteral("The %1 most recent planted years").arg(limit));
}

void RatingExplanationTest::namedOfferDaysAreWhereTheExpirationTurns()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(addCounty(db, QStringLiteral("017")));
    const HistoryRows rows = RatingFixture::historyOf(RatingFixture::ratedYears());
    CountyChain chain(rows, db, QStringLiteral("017"));
    // One chain and one record serve all the dates below; formulaOf reads the latest idt_expire
    // entry after each recalc().
    RatingRecord record;
    chain.setRecord(&record);
    // A Wednesday, so that neither date below falls on a weekend.
    gd_sales_closing = QDate(1999, 3, 17);

    // One day before sales closing is surely near, and its explanation names both numbers needed:
    // how many days still count as near, and how many days the offer then lasts.
    Clock::setToday(gd_sales_closing.addDays(-1));
    QVERIFY(chain.recalc());
    const QString near = formulaOf(record, QStringLiteral("idt_expire"));
    const int notMore = limitIn(near, QStringLiteral("not more than"));
    const int offerDays = limitIn(near, QStringLiteral("away;"));
    QVERIFY2(notMore > 1 && offerDays > notMore, qPrintable(near));
    // Near the closing date the expiration is counted from today and not from the closing date.
    QCOMPARE(chain.idt_expire, Clock::today().addDays(offerDays));

    // The named number of days away is still near; one more is far, and the
    // sales closing date itself is the expiration.
    Clock::setToday(gd_sales_closing.addDays(-notMore));
    QVERIFY(chain.recalc());
    QVERIFY2(formulaOf(record, "idt_expire").contains("not more than"), qPrintable(formulaOf(record, "idt_expire")));
    // One day earlier than the limit allows, the rule must turn: the text now says "more than"
    // with the same number.
    Clock::setToday(gd_sales_closing.addDays(-(notMore + 1)));
    QVERIFY(chain.recalc());
    const QString far = formulaOf(record, QStringLiteral("idt_expire"));
    QCOMPARE(limitIn(far, QStringLiteral("more than")), notMore);
    QCOMPARE(chain.idt_expire, gd_sales_closing);
}

QTEST_GUILESS_MAIN(RatingExplanationTest)
#include "tst_RatingExplanation.moc"
