/*
 * Sorts the figures of a recalculation into one of four outcomes and words the worksheet's texts
 * for it. The tests run in a fixed order, and the first that applies decides: missing rates or
 * yield figures, too few planted years, too few non-loss years, otherwise rated. `outcomeOf` makes
 * that decision alone; `ue_display` starts from it, adds the three texts of a rated producer and,
 * when given a record, writes down which test decided and on what values. Nothing is kept between
 * calls.
 */
#include "rating/RatingDisplay.h"

#include "rating/FigureText.h"
#include "rating/RatingRules.h"

#include <tuple>

namespace {

// Missing or unusable county rates leave a rate at 0 or below. A null suggested
// rate counts as missing too, so nobody is shown as rated without a rate.
// value <= 0, without the general comparison: false for null, as the comparison is.
bool notAboveZero(const Decimal &value)
{
    return value.isZero() || value.isNegative();
}

bool ratesMissing(const RatingFigures &figures)
{
    // Null is tested for the suggested rate alone. For the other rates `notAboveZero` is false on
    // null, so a null there does not make the rates missing.
    return notAboveZero(figures.id_curr_silage_r05) || notAboveZero(figures.id_prev_silage_r05)
           || notAboveZero(figures.id_aph_grain_92_rateprev) || notAboveZero(figures.id_aph_grain_92_ratecurr)
           || figures.id_max_increase.isNull() || notAboveZero(figures.id_max_increase)
           || notAboveZero(figures.id_silage_92_rate);
}

// A county without a T-yield row leaves the T-yield at 0, and an agreement
// must never offer a yield of 0: such a producer cannot be rated either.
std::optional<RatingNotice> missingYieldFigure(const RatingFigures &figures)
{
    // The T-yield is tested first and one notice at most is returned: with both the T-yield and
    // the APH missing, the result is `NoTYield`.
    if (figures.id_t_yield.isNull() || notAboveZero(figures.id_t_yield))
        return RatingNotice::NoTYield;
    // Only an empty APH counts as missing; an APH of 0 passes.
    if (!figures.ii_aph_curr)
        return RatingNotice::NoAph;
    return std::nullopt;
}

// An empty count is never less than the limit, so it passes the test and the decision moves on to
// the next one.
bool lessThan(std::optional<std::int16_t> value, int limit)
{
    return value && *value < limit;
}

QString text(std::optional<std::int16_t> value)
{
    return value ? QString::number(*value) : QString();
}


// The figures that made the rates missing, in words with their values, and their names.
std::pair<QString, QStringList> missingRatesReason(const RatingFigures &figures,
                                                   std::optional<RatingNotice> missingFigure)
{
    // This must pick the same rates as `ratesMissing`, or a record could say that rates are
    // missing without naming the one that decided.
    const Decimal zero(0);
    struct Rate
    {
        const char *name;
        const char *words;
        const Decimal *value;
    };
    // The order here is the order of the reasons in the record. The entries point into `figures`,
    // which lets the loop recognise the suggested rate by its address.
    const Rate rates[] = {
        {"id_curr_silage_r05", "the silage rate R05 of the newest rate year", &figures.id_curr_silage_r05},
        {"id_prev_silage_r05", "the silage rate R05 of the oldest rate year", &figures.id_prev_silage_r05},
        {"id_aph_grain_92_rateprev", "the base-year grain rate up to the oldest rate year",
         &figures.id_aph_grain_92_rateprev},
        {"id_aph_grain_92_ratecurr", "the base-year grain rate", &figures.id_aph_grain_92_ratecurr},
        {"id_max_increase", "the suggested rate", &figures.id_max_increase},
        {"id_silage_92_rate", "the base-year silage rate", &figures.id_silage_92_rate},
    };
    QStringList reasons;
    QStringList names;
    for (const Rate &rate : rates) {
        if (*rate.value <= zero || (rate.value == &figures.id_max_increase && rate.value->isNull())) {
            reasons << QStringLiteral("%1 is %2, not above 0").arg(QLatin1String(rate.words),
                                                                   FigureText::text(*rate.value));
            names << QLatin1String(rate.name);
        }
    }
    // `missingFigure` holds one value, so a missing T-yield hides a missing APH here as well. With
    // all rates above 0 and only the APH empty, the result is "rates missing: the APH is empty"
    // and the single name `ii_aph_curr`.
    if (missingFigure == RatingNotice::NoTYield) {
        reasons << QStringLiteral("the T-yield is %1, not above 0").arg(FigureText::text(figures.id_t_yield));
        names << QStringLiteral("id_t_yield");
    } else if (missingFigure == RatingNotice::NoAph) {
        reasons << QStringLiteral("the APH is empty");
        names << QStringLiteral("ii_aph_curr");
    }
    return {QStringLiteral("rates missing: ") + reasons.join(QStringLiteral("; ")), names};
}

QString plantedYears(std::optional<std::int16_t> count)
{
    return FigureText::counted(count, QStringLiteral("planted year"), QStringLiteral("planted years"));
}

QString nonlossYears(std::optional<std::int16_t> count)
{
    return FigureText::counted(count, QStringLiteral("non-loss year"), QStringLiteral("non-loss years"));
}

} // namespace

RatingDisplay::Decision RatingDisplay::outcomeOf(const RatingFigures &figures)
{
    Decision decision;
    // Worked out even when a rate is missing too, so that the caller learns of the yield figure in
    // either case. It is set only together with the outcome `MissingRates`.
    decision.missingFigure = missingYieldFigure(figures);
    if (ratesMissing(figures) || decision.missingFigure) {
        decision.outcome = Outcome::MissingRates;
        decision.suggested_rate = QStringLiteral("Selected state and county does not contain corn rates");
    } else if (lessThan(figures.ii_curr_plt_cnt, RatingRules::leastPlantedYears)) {
        decision.outcome = Outcome::FewPlantedYears;
        // The 5 is part of the text while the test reads `RatingRules::leastPlantedYears`; a
        // change of the limit has to be made in both places.
        decision.suggested_rate = QStringLiteral("Producer must at least 5 years of acres planted");
    } else if (lessThan(figures.ii_nonloss_yrs, RatingRules::leastNonlossYears)) {
        // Both worksheets require three non-loss years and say so.
        decision.outcome = Outcome::FewNonlossYears;
        decision.suggested_rate = QStringLiteral("Producer must at least have 3 non-loss years");
    } else {
        decision.outcome = Outcome::Rated;
        decision.enablePrintCommands = true;
    }
    return decision;
}

// The record is only written to, never read, so the decision is the same with and without one.
RatingDisplay::Decision RatingDisplay::ue_display(const RatingFigures &figures,
                                                  std::optional<std::int16_t> maxDbYear, Worksheet worksheet,
                                                  RatingRecord *record)
{
    Decision decision = outcomeOf(figures);
    const std::optional<RatingNotice> missingFigure = decision.missingFigure;
    if (decision.outcome == Outcome::Rated) {
        // An empty `maxDbYear` gives an empty string, and the texts below then start at the blank.
        const QString year = text(maxDbYear);
        const QString rateLabel = worksheet == Worksheet::Edit ? QStringLiteral(" Rate @ 75% Coverage level = ")
                                                               : QStringLiteral(" Rate @ 75% Coverage Level= ");
        // The label brings its own leading blank, so two blanks follow the year: 1999 gives "1999
        // Rate @ 75% Coverage level = " and then the rate. The rate cannot be null here, since
        // `ratesMissing` has ruled that out.
        decision.suggested_rate = year + QLatin1Char(' ') + rateLabel + figures.id_max_increase.toString();
        // The T-yield line shows `ii_yield`, the yield for the agreement, and not the county's
        // `id_t_yield` that the missing-figure test looks at.
        decision.t_yield_t = year + QStringLiteral(" T-Yield = ") + text(figures.ii_yield);
        decision.aph_t = text(figures.ii_aph_curr);
    }
    if (record) {
        // `emplace` discards what an earlier display left in the record, so no old reason or
        // figure name survives.
        RatingRecord::Display &display = record->display.emplace();
        switch (decision.outcome) {
        case Outcome::MissingRates:
            // The branch numbers 1 to 4 follow the order of the tests in `outcomeOf`.
            display.branch = 1;
            std::tie(display.reason, display.figures) = missingRatesReason(figures, missingFigure);
            break;
        case Outcome::FewPlantedYears:
            display.branch = 2;
            display.reason = QStringLiteral("too few planted years: %1, fewer than %2")
                                 .arg(plantedYears(figures.ii_curr_plt_cnt))
                                 .arg(RatingRules::leastPlantedYears);
            display.figures = {QStringLiteral("ii_curr_plt_cnt")};
            break;
        case Outcome::FewNonlossYears:
            display.branch = 3;
            display.reason = QStringLiteral("too few non-loss years: %1, fewer than %2")
                                 .arg(nonlossYears(figures.ii_nonloss_yrs))
                                 .arg(RatingRules::leastNonlossYears);
            display.figures = {QStringLiteral("ii_nonloss_yrs")};
            break;
        case Outcome::Rated:
            display.branch = 4;
            display.reason = QStringLiteral("rated: every rate above 0, %1 (at least %2), %3 (at least %4)")
                                 .arg(plantedYears(figures.ii_curr_plt_cnt))
                                 .arg(RatingRules::leastPlantedYears)
                                 .arg(nonlossYears(figures.ii_nonloss_yrs))
                                 .arg(RatingRules::leastNonlossYears);
            display.figures = {QStringLiteral("ii_curr_plt_cnt"), QStringLiteral("ii_nonloss_yrs")};
            break;
        }
        // Copied after the switch for all four branches, so the record holds the very texts the
        // worksheet gets. The T-yield and APH texts stay unset unless the producer is rated.
        display.suggested_rate = decision.suggested_rate;
        display.t_yield_t = decision.t_yield_t;
        display.aph_t = decision.aph_t;
    }
    return decision;
}

// Builds the message without showing it. The two worksheets differ in the text alone; title, icon
// and button are shared.
Messages::Message RatingDisplay::noRowsMessage(Worksheet worksheet)
{
    Messages::Message message;
    message.title = QStringLiteral("No Rows To Calculate");
    message.text = worksheet == Worksheet::Edit
                       ? QStringLiteral("There are no to calcuate you must enter at least 1 row")
                       : QStringLiteral("There are no rows to calcuate, you must enter at least 1 row");
    message.icon = Messages::Icon::StopSign;
    message.buttons = Messages::Buttons::Ok;
    message.defaultButton = 1;
    return message;
}
