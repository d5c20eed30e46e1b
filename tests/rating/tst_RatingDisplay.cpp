/*
 * Checks which decision RatingDisplay::ue_display reaches for a set of figures, and which message
 * noRowsMessage gives when there is nothing to calculate. Each row of decision_data starts from
 * the same producer who can be rated and names only what differs, as name=value strings.
 * decision() applies these through setFigure, calls ue_display for the row's worksheet and
 * compares outcome, texts and notice code with the row. A row that expects a refusal therefore
 * shows which change caused it.
 */
#include "rating/RatingDisplay.h"

#include <QHash>
#include <QTest>

using Worksheet = RatingDisplay::Worksheet;
using Outcome = RatingDisplay::Outcome;
Q_DECLARE_METATYPE(Worksheet)
Q_DECLARE_METATYPE(Outcome)

namespace {

// Figures of a producer who can be rated: newest rate year 1999, T-yield 100,
// APH 123, suggested rate 0.0923.
RatingFigures ratedFigures()
{
    // Sets the same figures that setFigure can change by name, so each row's changes replace a
    // value given here.
    RatingFigures figures;
    figures.id_curr_silage_r05 = Decimal::fromString(QStringLiteral("0.060"));
    figures.id_prev_silage_r05 = Decimal::fromString(QStringLiteral("0.050"));
    figures.id_silage_92_rate = Decimal::fromString(QStringLiteral("0.050"));
    figures.id_aph_grain_92_ratecurr = Decimal::fromString(QStringLiteral("0.040"));
    figures.id_aph_grain_92_rateprev = Decimal::fromString(QStringLiteral("0.040"));
    figures.id_max_increase = Decimal::fromString(QStringLiteral("0.0923"));
    figures.id_t_yield = Decimal(100);
    figures.ii_curr_plt_cnt = 10;
    figures.ii_nonloss_yrs = 7;
    figures.ii_yield = 100;
    figures.ii_aph_curr = 123;
    return figures;
}

// Sets one figure by name; "null" empties it.
void setFigure(RatingFigures &figures, const QString &name, const QString &value)
{
    // Pointers to members let a data row name a field as text. There are two tables because the
    // figures have two types, Decimal and optional 16-bit integer. A figure needs an entry here
    // before a row can change it.
    static const QHash<QString, Decimal RatingFigures::*> decimals{
        {QStringLiteral("id_curr_silage_r05"), &RatingFigures::id_curr_silage_r05},
        {QStringLiteral("id_prev_silage_r05"), &RatingFigures::id_prev_silage_r05},
        {QStringLiteral("id_silage_92_rate"), &RatingFigures::id_silage_92_rate},
        {QStringLiteral("id_aph_grain_92_ratecurr"), &RatingFigures::id_aph_grain_92_ratecurr},
        {QStringLiteral("id_aph_grain_92_rateprev"), &RatingFigures::id_aph_grain_92_rateprev},
        {QStringLiteral("id_max_increase"), &RatingFigures::id_max_increase},
        {QStringLiteral("id_t_yield"), &RatingFigures::id_t_yield},
    };
    static const QHash<QString, std::optional<std::int16_t> RatingFigures::*> integers{
        {QStringLiteral("ii_curr_plt_cnt"), &RatingFigures::ii_curr_plt_cnt},
        {QStringLiteral("ii_nonloss_yrs"), &RatingFigures::ii_nonloss_yrs},
        {QStringLiteral("ii_yield"), &RatingFigures::ii_yield},
        {QStringLiteral("ii_aph_curr"), &RatingFigures::ii_aph_curr},
    };
    if (decimals.contains(name)) {
        // Decimal() is an empty figure, not 0. The rows rely on the difference: an empty
        // id_prev_silage_r05 is still rated, while "0" there counts as missing.
        figures.*decimals.value(name) = value == QLatin1String("null") ? Decimal() : Decimal::fromString(value);
    } else {
        // A misspelt name fails the row. QVERIFY2 returns from this helper only, so decision()
        // still runs its own checks afterwards.
        QVERIFY2(integers.contains(name), qPrintable(name));
        figures.*integers.value(name) = value == QLatin1String("null")
                                            ? std::nullopt
                                            : std::optional<std::int16_t>(std::int16_t(value.toInt()));
    }
}

// These texts are compared whole, so a change of wording in the program has to be repeated here.
const QString missingRates = QStringLiteral("Selected state and county does not contain corn rates");
const QString fewPlanted = QStringLiteral("Producer must at least 5 years of acres planted");
const QString fewNonloss = QStringLiteral("Producer must at least have 3 non-loss years");

} // namespace

class RatingDisplayTest : public QObject
{
    Q_OBJECT

private slots:
    void decision_data();
    void decision();
    void noRowsMessage_data();
    void noRowsMessage();
};

void RatingDisplayTest::decision_data()
{
    QTest::addColumn<Worksheet>("worksheet");
    QTest::addColumn<QStringList>("changes"); // name=value pairs applied to the rated figures
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("suggestedRate");
    QTest::addColumn<QString>("tYieldText"); // empty: left as it was
    QTest::addColumn<QString>("aphText");
    QTest::addColumn<QString>("missingFigure"); // the notice's code, empty for none

    // The refusals are the same on both worksheets, so the loop below runs each of them twice. The
    // text in the pair only names the row.
    const QList<std::pair<Worksheet, const char *>> worksheets{{Worksheet::Edit, "edit"},
                                                               {Worksheet::NewProducer, "new producer"}};
    const QStringList rates{"id_curr_silage_r05",       "id_prev_silage_r05", "id_aph_grain_92_rateprev",
                            "id_aph_grain_92_ratecurr", "id_max_increase",    "id_silage_92_rate"};
    for (const auto &[worksheet, name] : worksheets) {
        for (const QString &rate : rates) {
            // Zero and a negative value are both tried, so the rule covers any rate not above 0,
            // not just an unset one. Two worksheets, six rates and two values give 24 rows, with
            // names such as "edit/id_max_increase is -0.01".
            for (const char *value : {"0", "-0.01"}) {
                QTest::addRow("%s/%s is %s", name, qPrintable(rate), value)
                    << worksheet << QStringList{rate + QLatin1Char('=') + QLatin1String(value)}
                    << Outcome::MissingRates << missingRates << "" << "" << "";
            }
        }
        QTest::addRow("%s/an empty suggested rate counts as missing", name)
            << worksheet << QStringList{"id_max_increase=null"} << Outcome::MissingRates << missingRates << ""
            << "" << "";
        // All three rules are broken at once: a rate of 0, 4 planted years and 2 non-loss years.
        // The expected outcome fixes the order in which they are tested.
        QTest::addRow("%s/missing rates come before too few years", name)
            << worksheet << QStringList{"id_silage_92_rate=0", "ii_curr_plt_cnt=4", "ii_nonloss_yrs=2"}
            << Outcome::MissingRates << missingRates << "" << "" << "";
        // The 4 non-loss years are enough by themselves, so only the planted count can cause the
        // refusal.
        QTest::addRow("%s/four planted years", name)
            << worksheet << QStringList{"ii_curr_plt_cnt=4", "ii_nonloss_yrs=4"} << Outcome::FewPlantedYears
            << fewPlanted << "" << "" << "";
        // Planted years stay at 10. Together with the row for three non-loss years below, this
        // places the limit between 2 and 3.
        QTest::addRow("%s/two non-loss years", name) << worksheet << QStringList{"ii_nonloss_yrs=2"}
                                                     << Outcome::FewNonlossYears << fewNonloss << "" << "" << "";
    }

    QTest::newRow("edit/rated") << Worksheet::Edit << QStringList() << Outcome::Rated
                                << "1999  Rate @ 75% Coverage level = 0.0923" << "1999 T-Yield = 100" << "123" << "";
    // The two worksheets write the rate text differently, "level = " on one and "Level= " on the
    // other, so each needs its own expected text.
    QTest::newRow("new producer/rated") << Worksheet::NewProducer << QStringList() << Outcome::Rated
                                        << "1999  Rate @ 75% Coverage Level= 0.0923" << "1999 T-Yield = 100"
                                        << "123" << "";
    QTest::newRow("edit/three non-loss years are enough")
        << Worksheet::Edit << QStringList{"ii_nonloss_yrs=3"} << Outcome::Rated
        << "1999  Rate @ 75% Coverage level = 0.0923" << "1999 T-Yield = 100" << "123" << "";
    QTest::newRow("edit/an empty rate alone is not missing")
        << Worksheet::Edit << QStringList{"id_prev_silage_r05=null"} << Outcome::Rated
        << "1999  Rate @ 75% Coverage level = 0.0923" << "1999 T-Yield = 100" << "123" << "";
    // The trailing zeros must survive: 0.0700 may not be shortened to 0.07.
    QTest::newRow("edit/the rate shows the places it carries")
        << Worksheet::Edit << QStringList{"id_max_increase=0.0700"}
        << Outcome::Rated << "1999  Rate @ 75% Coverage level = 0.0700"
        << "1999 T-Yield = 100" << "123" << "";
    // An agreement never offers a yield of 0: without a T-yield or an APH there is nothing to rate.
    QTest::newRow("edit/a t-yield of 0 is missing")
        << Worksheet::Edit << QStringList{"id_t_yield=0", "ii_yield=0"} << Outcome::MissingRates << missingRates
        << "" << "" << "no_t_yield";
    // Outcome and text are those of a missing rate. Only the notice code, empty in the rate rows,
    // tells that the T-yield was the cause.
    QTest::newRow("new producer/an empty t-yield is missing")
        << Worksheet::NewProducer << QStringList{"id_t_yield=null", "ii_yield=null"} << Outcome::MissingRates
        << missingRates << "" << "" << "no_t_yield";
    QTest::newRow("edit/an empty APH is missing")
        << Worksheet::Edit << QStringList{"ii_aph_curr=null", "ii_yield=null"} << Outcome::MissingRates
        << missingRates << "" << "" << "no_aph";
}

void RatingDisplayTest::decision()
{
    QFETCH(Worksheet, worksheet);
    QFETCH(QStringList, changes);
    QFETCH(Outcome, outcome);
    QFETCH(QString, tYieldText);
    QFETCH(QString, aphText);
    // Each row gets a fresh copy, so changes from one row can't reach the next.
    RatingFigures figures = ratedFigures();
    // The part before the first "=" is the name and all after it the value: "ii_nonloss_yrs=2"
    // gives "ii_nonloss_yrs" and "2".
    for (const QString &change : changes)
        setFigure(figures, change.section(QLatin1Char('='), 0, 0), change.section(QLatin1Char('='), 1));

    // The year passed here is the one that opens the expected texts, as in "1999 T-Yield = 100".
    const RatingDisplay::Decision decision = RatingDisplay::ue_display(figures, std::int16_t(1999), worksheet);
    QCOMPARE(decision.outcome, outcome);
    QTEST(decision.suggested_rate, "suggestedRate");
    QCOMPARE(decision.enablePrintCommands, outcome == Outcome::Rated);
    // Only a rated producer changes the T-yield and APH texts.
    QCOMPARE(decision.t_yield_t.has_value(), outcome == Outcome::Rated);
    QCOMPARE(decision.aph_t.has_value(), outcome == Outcome::Rated);
    // An unset text is turned into an empty one to match the "" cells. The has_value() checks
    // above are what tell unset from set but empty.
    QCOMPARE(decision.t_yield_t.value_or(QString()), tYieldText);
    QCOMPARE(decision.aph_t.value_or(QString()), aphText);
    QTEST(decision.missingFigure ? ratingNoticeCode(*decision.missingFigure) : QString(), "missingFigure");
}

void RatingDisplayTest::noRowsMessage_data()
{
    QTest::addColumn<Worksheet>("worksheet");
    QTest::addColumn<QString>("text");
    QTest::newRow("edit") << Worksheet::Edit << "There are no to calcuate you must enter at least 1 row";
    QTest::newRow("new producer") << Worksheet::NewProducer
                                  << "There are no rows to calcuate, you must enter at least 1 row";
}

// Only the text depends on the worksheet; title, icon and buttons are the same for both.
void RatingDisplayTest::noRowsMessage()
{
    QFETCH(Worksheet, worksheet);
    const Messages::Message message = RatingDisplay::noRowsMessage(worksheet);
    QCOMPARE(message.title, QStringLiteral("No Rows To Calculate"));
    QTEST(message.text, "text");
    QCOMPARE(message.icon, Messages::Icon::StopSign);
    QCOMPARE(message.buttons, Messages::Buttons::Ok);
    QCOMPARE(message.defaultButton, 1);
}

QTEST_GUILESS_MAIN(RatingDisplayTest)
#include "tst_RatingDisplay.moc"
