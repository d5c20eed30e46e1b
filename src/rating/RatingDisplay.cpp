#include "RatingDisplay.h"

#include "FigureText.h"

namespace {

// Missing or unusable county rates leave a rate at 0 or below. A null suggested
// rate counts as missing too, so nobody is shown as rated without a rate.
bool ratesMissing(const RatingFigures &figures)
{
    const Decimal zero(0);
    return figures.id_curr_silage_r05 <= zero || figures.id_prev_silage_r05 <= zero
           || figures.id_aph_grain_92_rateprev <= zero || figures.id_aph_grain_92_ratecurr <= zero
           || figures.id_max_increase.isNull() || figures.id_max_increase <= zero
           || figures.id_silage_92_rate <= zero;
}

// A county without a T-yield row leaves the T-yield at 0, and an agreement
// must never offer a yield of 0: such a producer cannot be rated either.
std::optional<RatingNotice> missingYieldFigure(const RatingFigures &figures)
{
    if (figures.id_t_yield.isNull() || figures.id_t_yield <= Decimal(0))
        return RatingNotice::NoTYield;
    if (!figures.ii_aph_curr)
        return RatingNotice::NoAph;
    return std::nullopt;
}

bool lessThan(std::optional<std::int16_t> value, int limit)
{
    return value && *value < limit;
}

QString text(std::optional<std::int16_t> value)
{
    return value ? QString::number(*value) : QString();
}


// The figures that made the rates missing, each with its value.
QString missingRatesReason(const RatingFigures &figures, std::optional<RatingNotice> missingFigure)
{
    const Decimal zero(0);
    const std::pair<const char *, const Decimal *> rates[] = {
        {"id_curr_silage_r05", &figures.id_curr_silage_r05},
        {"id_prev_silage_r05", &figures.id_prev_silage_r05},
        {"id_aph_grain_92_rateprev", &figures.id_aph_grain_92_rateprev},
        {"id_aph_grain_92_ratecurr", &figures.id_aph_grain_92_ratecurr},
        {"id_max_increase", &figures.id_max_increase},
        {"id_silage_92_rate", &figures.id_silage_92_rate},
    };
    QStringList reasons;
    for (const auto &[name, value] : rates) {
        if (*value <= zero || (value == &figures.id_max_increase && value->isNull()))
            reasons << QStringLiteral("%1 = %2, not above 0").arg(QLatin1String(name), FigureText::text(*value));
    }
    if (missingFigure == RatingNotice::NoTYield)
        reasons << QStringLiteral("id_t_yield = %1, not above 0").arg(FigureText::text(figures.id_t_yield));
    else if (missingFigure == RatingNotice::NoAph)
        reasons << QStringLiteral("ii_aph_curr is empty");
    return QStringLiteral("rates missing: ") + reasons.join(QStringLiteral("; "));
}

} // namespace

RatingDisplay::Decision RatingDisplay::ue_display(const RatingFigures &figures,
                                                  std::optional<std::int16_t> maxDbYear, Worksheet worksheet,
                                                  RatingRecord *record)
{
    Decision decision;
    const std::optional<RatingNotice> missingFigure = missingYieldFigure(figures);
    if (ratesMissing(figures) || missingFigure) {
        decision.outcome = Outcome::MissingRates;
        decision.suggested_rate = QStringLiteral("Selected state and county does not contain corn rates");
        decision.missingFigure = missingFigure;
    } else if (lessThan(figures.ii_curr_plt_cnt, 5)) {
        decision.outcome = Outcome::FewPlantedYears;
        decision.suggested_rate = QStringLiteral("Producer must at least 5 years of acres planted");
    } else if (lessThan(figures.ii_nonloss_yrs, 3)) {
        // Both worksheets require three non-loss years and say so.
        decision.outcome = Outcome::FewNonlossYears;
        decision.suggested_rate = QStringLiteral("Producer must at least have 3 non-loss years");
    } else {
        decision.outcome = Outcome::Rated;
        decision.enablePrintCommands = true;
        const QString year = text(maxDbYear);
        const QString rateLabel = worksheet == Worksheet::Edit ? QStringLiteral(" Rate @ 75% Coverage level = ")
                                                               : QStringLiteral(" Rate @ 75% Coverage Level= ");
        decision.suggested_rate = year + QLatin1Char(' ') + rateLabel + figures.id_max_increase.toString();
        decision.t_yield_t = year + QStringLiteral(" T-Yield = ") + text(figures.ii_yield);
        decision.aph_t = text(figures.ii_aph_curr);
    }
    if (record) {
        RatingRecord::Display &display = record->display.emplace();
        switch (decision.outcome) {
        case Outcome::MissingRates:
            display.branch = 1;
            display.reason = missingRatesReason(figures, missingFigure);
            break;
        case Outcome::FewPlantedYears:
            display.branch = 2;
            display.reason = QStringLiteral("fewer than 5 planted years: ii_curr_plt_cnt = %1")
                                 .arg(FigureText::text(figures.ii_curr_plt_cnt));
            break;
        case Outcome::FewNonlossYears:
            display.branch = 3;
            display.reason = QStringLiteral("fewer than 3 non-loss years: ii_nonloss_yrs = %1")
                                 .arg(FigureText::text(figures.ii_nonloss_yrs));
            break;
        case Outcome::Rated:
            display.branch = 4;
            display.reason = QStringLiteral("rated: every rate above 0, %1 planted years (at least 5), %2 non-loss "
                                            "years (at least 3)")
                                 .arg(FigureText::text(figures.ii_curr_plt_cnt),
                                      FigureText::text(figures.ii_nonloss_yrs));
            break;
        }
        display.suggested_rate = decision.suggested_rate;
        display.t_yield_t = decision.t_yield_t;
        display.aph_t = decision.aph_t;
    }
    return decision;
}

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
