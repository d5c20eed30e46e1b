/*
 * Writes down how a recalculation reached its figures: each lookup with its conditions and result,
 * and each figure as a formula with the numbers filled in. `start` empties the record, then one
 * method per calculation step appends to it, reading the chain's fields as they stand at the call
 * and the step's intermediate results. A step must therefore be described after it has run and
 * before a later one changes its fields. Formulas cite lookups by number, taken from the length of
 * the lookup list, so a lookup has to be appended directly before the figure that cites it.
 * Nothing is calculated anew here.
 */
#include "rating/RatingExplanation.h"

#include "core/Clock.h"
#include "rating/FigureText.h"
#include "data/Globals.h"
#include "rating/RatingChain.h"
#include "rating/RatingRules.h"

#include <QStringList>

using namespace RatingRules;

namespace {

using FigureText::text;

// The overloads leave the value unset for a null, empty or invalid figure, so a reader of the
// record can tell "no value" from 0.
std::optional<QString> valueOf(const Decimal &value)
{
    return value.isNull() ? std::nullopt : std::optional(value.toString());
}

template <typename Whole>
std::optional<QString> valueOf(std::optional<Whole> value)
{
    return value ? std::optional(QString::number(*value)) : std::nullopt;
}

std::optional<QString> valueOf(const QDate &date)
{
    return date.isValid() ? std::optional(date.toString(Qt::ISODate)) : std::nullopt;
}

// "a + b + c = total", or "= 0" when nothing was added.
QString sumFormula(const QString &label, const QStringList &terms, const QString &total, const QString &none)
{
    // The total is passed in and not added up here. Terms 120, 130 and 110 with total 360 give
    // "yield total = 120 + 130 + 110 = 360"; without terms the total is followed by the reason in
    // brackets.
    if (terms.isEmpty())
        return QStringLiteral("%1 = %2 (%3)").arg(label, total, none);
    // A single term equals the total, so "120 = 120" is avoided.
    if (terms.size() == 1)
        return QStringLiteral("%1 = %2").arg(label, total);
    return QStringLiteral("%1 = %2 = %3").arg(label, terms.join(QStringLiteral(" + ")), total);
}

// The whole bushels of the rows a yield walk counted.
QStringList countedYields(const RatingRecord::Walk &walk)
{
    QStringList terms;
    for (const RatingRecord::WalkRow &row : walk.rows) {
        // Rows the walk passed over stay in its list with `counted` false; they must not appear as
        // terms, since they are not in the total.
        if (row.counted)
            terms << text(row.wholeYield);
    }
    return terms;
}

// The loss cost ratios of the insured years with an indemnity.
QStringList countedRatios(const RatingRecord::Walk &walk)
{
    QStringList terms;
    for (const RatingRecord::WalkRow &row : walk.rows) {
        // A counted row without a ratio adds no term, so there can be fewer terms than insured
        // years.
        if (row.counted && !row.lossCostRatio.isNull())
            terms << text(row.lossCostRatio);
    }
    return terms;
}

// How a lookup that found nothing leaves its figure.
QString lookupOutcome(const RateMatch &match)
{
    switch (match.outcome) {
    case RateMatch::Outcome::NotAsked:
        return QStringLiteral("nothing to look for");
    case RateMatch::Outcome::NoRow:
        return QStringLiteral("no row");
    case RateMatch::Outcome::Failed:
        return QStringLiteral("the lookup failed");
    // Both callers deal with a found row before they ask for this text, so the empty result does
    // not reach a formula.
    case RateMatch::Outcome::Found:
        break;
    }
    return {};
}

// Needs a valid date: `dayOfWeek` runs from 1 for Monday to 7 for Sunday, which gives the indexes
// 0 to 6, but is 0 for an invalid date. The names are fixed English words and do not follow the
// system's language.
QString dayName(const QDate &date)
{
    static const char *const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    return QString::fromLatin1(names[date.dayOfWeek() - 1]);
}

} // namespace

// This text and `walkTitle` both take their number from `walkLimit`, so the wording follows a
// change of the limit.
QString RatingExplanation::beyondTheLimit(const QString &years)
{
    return QStringLiteral("more than %1 %2").arg(FigureText::inWords(walkLimit), years);
}

QString RatingExplanation::walkTitle(const QString &years)
{
    return QStringLiteral("The %1 most recent %2").arg(FigureText::inWords(walkLimit), years);
}

void RatingExplanation::start(long rowCount)
{
    // A fresh record drops the lookups, figures and walks of the previous recalculation, and
    // lookup numbers start at 1 again. Walks written before this call would be lost.
    m_record = RatingRecord();
    m_record.state = m_chain.is_state_cd;
    m_record.county = m_chain.is_county_cd;
    m_record.today = Clock::today();
    // The rate years and the sales closing date are copied so that the record keeps them if the
    // globals change later. The step methods below read the globals themselves, so these must stay
    // the same until the last step is described.
    m_record.gl_min_db_year = gl_min_db_year;
    m_record.gl_max_db_year = gl_max_db_year;
    m_record.gd_sales_closing = gd_sales_closing;
    m_record.rowCount = rowCount;
}

// Figures stand in the record in the order of the calls. `formula` is the worded calculation,
// `value` the bare result; the two are passed separately and not checked against each other.
void RatingExplanation::figure(const char *step, const char *name, const QString &formula,
                               std::optional<QString> value)
{
    m_record.figures.append({QLatin1String(step), QLatin1String(name), formula, std::move(value)});
}

void RatingExplanation::lookup(const char *figure, const QString &soughtFor, const char *source,
                               QList<RatingRecord::Condition> conditions, const RateMatch &match)
{
    RatingRecord::Lookup lookup;
    // Numbered from 1 and taken before the append: an empty list gives 1. After the append the
    // list's size equals this number, which is what `fetched` and `fromLookup` rely on.
    lookup.number = int(m_record.lookups.size()) + 1;
    lookup.figure = QLatin1String(figure);
    lookup.soughtFor = soughtFor;
    lookup.source = QLatin1String(source);
    lookup.conditions = std::move(conditions);
    lookup.match = match;
    m_record.lookups.append(std::move(lookup));
}

void RatingExplanation::silageR05Lookup(const char *figure, const char *rateYear, std::optional<std::int16_t> year,
                                        const RateMatch &match)
{
    // The conditions are a description for the reader and select nothing. They have to be changed
    // by hand together with the query they describe. Only the rate year differs between the two
    // calls.
    lookup(figure,
           QStringLiteral("the county's silage rate of span R05 in the %1 rate year").arg(QLatin1String(rateYear)),
           "current_nisilage_rate.rate",
           {{QStringLiteral("state"), text(m_chain.is_state_cd)},
            {QStringLiteral("county"), text(m_chain.is_county_cd)},
            {QStringLiteral("year"), text(year)},
            {QStringLiteral("type"), QStringLiteral("026 or 028")},
            {QStringLiteral("practice"), QStringLiteral("003")},
            {QStringLiteral("coverage"), QStringLiteral("any")},
            {QStringLiteral("span"), QStringLiteral("R05")}},
           match);
}

// `span` is joined directly to the word "APH", so it must be empty or begin with a blank, as " up
// to the oldest rate year" does.
void RatingExplanation::grainRateLookup(const char *figure, const QString &span, std::optional<std::int16_t> aph,
                                        const RateMatch &match)
{
    lookup(figure, QStringLiteral("the county's base-year grain rate for the APH%1").arg(span),
           "tuvary_92.rate_coverage_65",
           {{QStringLiteral("state"), text(m_chain.is_state_cd)},
            {QStringLiteral("county"), text(m_chain.is_county_cd)},
            {QStringLiteral("type"), QStringLiteral("016 or 029")},
            {QStringLiteral("practice"), QStringLiteral("003")},
            {QStringLiteral("coverage"), QStringLiteral("65%")},
            {QStringLiteral("span"), QStringLiteral("any")},
            {QStringLiteral("APH"), QStringLiteral("low_aph ≤ %1 ≤ high_aph").arg(text(aph))}},
           match);
}

void RatingExplanation::fetched(const char *name, const char *rateYear, const RateMatch &match,
                                const Decimal &value)
{
    // Lookups 1 and 2 fetch straight into their figure.
    const QString label = QStringLiteral("silage rate R05 of the %1 rate year").arg(QLatin1String(rateYear));
    // The number cited is that of the last lookup appended, so `lookup` must have been called just
    // before. When no row was found the figure still holds its earlier value, and the text says
    // so; figures that go through `fromLookup` become 0 instead.
    const QString formula = match.outcome == RateMatch::Outcome::Found
                                ? QStringLiteral("%1 = %2 (lookup %3)").arg(label, text(value))
                                      .arg(m_record.lookups.size())
                                : QStringLiteral("%1 = %2, kept from the previous recalculation (lookup %3: %4)")
                                      .arg(label, text(value))
                                      .arg(m_record.lookups.size())
                                      .arg(lookupOutcome(match));
    figure("wf_major_sqls", name, formula, valueOf(value));
}

// Gives the ending of a formula, with its leading blank, for a figure calculated from the last
// lookup appended. A third lookup without a row gives " (lookup 3: no row, so 0)".
QString RatingExplanation::fromLookup(const RateMatch &match) const
{
    const qsizetype number = m_record.lookups.size();
    if (match.outcome == RateMatch::Outcome::Found)
        return QStringLiteral(" (lookup %1)").arg(number);
    return QStringLiteral(" (lookup %1: %2, so 0)").arg(number).arg(lookupOutcome(match));
}

void RatingExplanation::majorSqls(const RatingStepResults::MajorSqls &step)
{
    const RatingChain &c = m_chain;
    // Each lookup is followed at once by its figure. Moving a second lookup in between would make
    // the figure cite the wrong number.
    silageR05Lookup("id_curr_silage_r05", "newest", gl_max_db_year, step.currSilage);
    fetched("id_curr_silage_r05", "newest", step.currSilage, c.id_curr_silage_r05);
    silageR05Lookup("id_prev_silage_r05", "oldest", gl_min_db_year, step.prevSilage);
    fetched("id_prev_silage_r05", "oldest", step.prevSilage, c.id_prev_silage_r05);

    lookup("ld_silage_92_r05", QStringLiteral("the county's base-year silage rate of span R05"),
           "tuvary_92.rate_coverage_65",
           {{QStringLiteral("state"), text(c.is_state_cd)},
            {QStringLiteral("county"), text(c.is_county_cd)},
            {QStringLiteral("type"), QStringLiteral("026 or 028")},
            {QStringLiteral("practice"), QStringLiteral("003")},
            {QStringLiteral("coverage"), QStringLiteral("65%")},
            {QStringLiteral("span"), QStringLiteral("R05")}},
           step.baseSilage);
    // The looked-up rate is a percentage and the figure a fraction, hence the division. The number
    // cited belongs to the base-year lookup just above.
    figure("wf_major_sqls", "id_silage_92_rate",
           QStringLiteral("base-year silage rate = %1 / %2 = %3%4")
               .arg(text(step.ld_silage_92_r05), text(percent()), text(c.id_silage_92_rate),
                    fromLookup(step.baseSilage)),
           valueOf(c.id_silage_92_rate));

    lookup("ld_t_yield_calc", QStringLiteral("the county's T-yield in tons of silage"), "t_yield.t_yield",
           {{QStringLiteral("state"), text(c.is_state_cd)}, {QStringLiteral("county"), text(c.is_county_cd)}},
           step.tYield);
    // The county's yield is in tons of silage; dividing by the tons per bushel turns it into
    // bushels. `tYieldInBushels` is the quotient before rounding, `id_t_yield` the rounded figure
    // that later steps use.
    figure("wf_major_sqls", "id_t_yield",
           QStringLiteral("T-yield = %1 / %2 = %3, rounded to %4%5")
               .arg(text(step.ld_t_yield_calc), text(silageTonsPerBushel()), text(step.tYieldInBushels),
                    text(c.id_t_yield), fromLookup(step.tYield)),
           valueOf(c.id_t_yield));
}

// Takes the terms of the sums from the walks in the record and the totals and counts from the
// chain. The walks must therefore have been recorded since `start`, or the formulas would claim
// that no year was counted.
void RatingExplanation::rowFunctions()
{
    const RatingChain &c = m_chain;
    figure("wf_row_functions", "ii_curr_plt_cnt",
           QStringLiteral("planted years among the newest = %1").arg(text(c.ii_curr_plt_cnt)),
           valueOf(c.ii_curr_plt_cnt));
    figure("wf_row_functions", "ii_totyld_curr",
           sumFormula(QStringLiteral("yield total"), countedYields(m_record.plantedWalk), text(c.ii_totyld_curr),
                      QStringLiteral("no planted year")),
           valueOf(c.ii_totyld_curr));
    figure("wf_row_functions", "ii_prev_plt_cnt",
           QStringLiteral("planted years up to the oldest rate year %1 = %2")
               .arg(text(gl_min_db_year), text(c.ii_prev_plt_cnt)),
           valueOf(c.ii_prev_plt_cnt));
    figure("wf_row_functions", "ii_totyld_prev",
           sumFormula(QStringLiteral("yield total up to the oldest rate year"),
                      countedYields(m_record.plantedUpToOldestWalk), text(c.ii_totyld_prev),
                      QStringLiteral("no planted year up to it")),
           valueOf(c.ii_totyld_prev));
    figure("wf_row_functions", "ii_liab_cnt_curr",
           QStringLiteral("insured years among the newest = %1").arg(text(c.ii_liab_cnt_curr)),
           valueOf(c.ii_liab_cnt_curr));
    // The insured years counted above and the ratios added here can differ in number, because a
    // year without an indemnity counts but has no ratio to show.
    figure("wf_row_functions", "id_totlcr_curr",
           sumFormula(QStringLiteral("loss cost ratio total"), countedRatios(m_record.insuredWalk),
                      text(c.id_totlcr_curr), QStringLiteral("no insured year with an indemnity")),
           valueOf(c.id_totlcr_curr));
}

void RatingExplanation::aph(const char *name, const QString &label, std::optional<std::int64_t> total,
                            std::optional<std::int16_t> count, std::optional<std::int16_t> aph,
                            const Decimal &quotient)
{
    QString formula;
    // The count is tested before the total, since without planted years there is nothing to divide
    // by. If both are empty, the missing planted year is the reason given.
    if (!count || *count == 0)
        formula = QStringLiteral("%1 = empty (no planted year to divide by)").arg(label);
    else if (!total)
        formula = QStringLiteral("%1 = empty (the yield total is empty)").arg(label);
    else
        formula = QStringLiteral("%1 = %2 / %3 = %4, rounded to %5")
                      .arg(label, text(total), text(count), text(quotient), text(aph));
    // The value comes from the chain whatever the formula says. For a total of 361 over 3 years
    // the quotient is 120.33 and so on, and the value is the rounded 120.
    figure("wf_aph_calcs", name, formula, valueOf(aph));
}

void RatingExplanation::aphCalcs(const RatingStepResults::AphCalcs &step)
{
    const RatingChain &c = m_chain;
    aph("ii_aph_curr", QStringLiteral("APH"), c.ii_totyld_curr, c.ii_curr_plt_cnt, c.ii_aph_curr,
        step.aphCurrQuotient);
    aph("ii_aph_prev", QStringLiteral("APH up to the oldest rate year"), c.ii_totyld_prev, c.ii_prev_plt_cnt,
        c.ii_aph_prev, step.aphPrevQuotient);
    // The guarantee is calculated from the rounded APH and then cut off, not rounded: a product of
    // 78.9 gives 78.
    figure("wf_aph_calcs", "ii_guarantee_curr",
           QStringLiteral("guarantee = %1 × %2 = %3, truncated to %4")
               .arg(text(c.ii_aph_curr), text(coverage65()), text(step.guarantee), text(c.ii_guarantee_curr)),
           valueOf(c.ii_guarantee_curr));
    // This multiplies by the same tons per bushel that the T-yield is divided by. The result is
    // what the silage rate of the newest year is looked up with in `secondarySqls`.
    figure("wf_aph_calcs", "id_corn_silage_tonscurr",
           QStringLiteral("silage tons = %1 × %2 = %3")
               .arg(text(c.ii_aph_curr), text(silageTonsPerBushel()), text(c.id_corn_silage_tonscurr)),
           valueOf(c.id_corn_silage_tonscurr));
    // With too few insured years no average was taken. The formula then shows the figure as it
    // stands, with the count and the limit as the reason instead of a division.
    const QString slcr =
        step.lossCostRatioAveraged
            ? QStringLiteral("average loss cost ratio = %1 / %2 = %3")
                  .arg(text(c.id_totlcr_curr), text(c.ii_liab_cnt_curr), text(c.id_slcr_curr))
            : QStringLiteral("average loss cost ratio = %1 (%2, fewer than %3)")
                  .arg(text(c.id_slcr_curr),
                       FigureText::counted(c.ii_liab_cnt_curr, QStringLiteral("insured year"),
                                           QStringLiteral("insured years")))
                  .arg(leastInsuredYears);
    figure("wf_aph_calcs", "id_slcr_curr", slcr, valueOf(c.id_slcr_curr));
}

// Belongs after the APH step, because the conditions quote both APHs and the silage tons. When it
// follows `majorSqls` in the same record, its lookups continue that numbering as 5, 6 and 7.
void RatingExplanation::secondarySqls(const RatingStepResults::SecondarySqls &step)
{
    const RatingChain &c = m_chain;
    grainRateLookup("ld_aph_grain_92_ratecurr", QString(), c.ii_aph_curr, step.grainCurr);
    figure("wf_secondary_sqls", "id_aph_grain_92_ratecurr",
           QStringLiteral("base-year grain rate = %1 / %2 = %3%4")
               .arg(text(step.ld_aph_grain_92_ratecurr), text(percent()), text(c.id_aph_grain_92_ratecurr),
                    fromLookup(step.grainCurr)),
           valueOf(c.id_aph_grain_92_ratecurr));

    // The same lookup as above, made with the APH up to the oldest rate year; its figure must
    // follow it directly for the number to be right.
    grainRateLookup("ld_aph_grain_92_rateprev", QStringLiteral(" up to the oldest rate year"), c.ii_aph_prev,
                    step.grainPrev);
    figure("wf_secondary_sqls", "id_aph_grain_92_rateprev",
           QStringLiteral("base-year grain rate up to the oldest rate year = %1 / %2 = %3%4")
               .arg(text(step.ld_aph_grain_92_rateprev), text(percent()), text(c.id_aph_grain_92_rateprev),
                    fromLookup(step.grainPrev)),
           valueOf(c.id_aph_grain_92_rateprev));

    // Unlike the grain lookups, this one goes by tons of silage and not by bushels, and takes any
    // type, practice, coverage and span.
    lookup("ld_current_nisilage_rate_aph",
           QStringLiteral("the county's silage rate in the newest rate year for the producer's APH in tons of silage"),
           "current_nisilage_rate.rate",
           {{QStringLiteral("state"), text(c.is_state_cd)},
            {QStringLiteral("county"), text(c.is_county_cd)},
            {QStringLiteral("year"), text(gl_max_db_year)},
            {QStringLiteral("type"), QStringLiteral("any")},
            {QStringLiteral("practice"), QStringLiteral("any")},
            {QStringLiteral("coverage"), QStringLiteral("any")},
            {QStringLiteral("span"), QStringLiteral("any")},
            {QStringLiteral("silage tons"),
             QStringLiteral("low_aph ≤ %1 ≤ high_aph").arg(text(c.id_corn_silage_tonscurr))}},
           step.silageForTons);
    // The looked-up rate times the cap factor is the upper limit for the comparison rate in
    // `cupcapFunctions`. There is no division by `percent()` in this formula.
    figure("wf_secondary_sqls", "id_curr_nisilage_rate",
           QStringLiteral("silage rate limit = %1 × %2 = %3%4")
               .arg(text(step.ld_current_nisilage_rate_aph), text(silageRateCap()), text(c.id_curr_nisilage_rate),
                    fromLookup(step.silageForTons)),
           valueOf(c.id_curr_nisilage_rate));
}

void RatingExplanation::secondaryFunctions(const RatingStepResults::SecondaryFunctions &step)
{
    const RatingChain &c = m_chain;
    const char *const name = "wf_secondary_functions";
    QStringList shortfalls;
    // Each loss gets a figure of its own under the same name, so `ld_bushel_loss_curr` can occur
    // several times in the record or not at all. A reader must not take figure names as unique.
    for (const auto &loss : step.losses) {
        figure(name, "ld_bushel_loss_curr",
               QStringLiteral("bushel loss of %1 = %2 − %3 = %4")
                   .arg(text(loss.year), text(c.ii_guarantee_curr), text(loss.yield), text(loss.loss)),
               valueOf(loss.loss));
        shortfalls << text(loss.loss);
    }
    // With a guarantee of 78 and yields of 60 and 70 the losses are 18 and 8, and this line reads
    // "bushel loss total = 18 + 8 = 26".
    figure(name, "ld_total_bushel_loss_curr",
           sumFormula(QStringLiteral("bushel loss total"), shortfalls, text(step.ld_total_bushel_loss_curr),
                      QStringLiteral("no yield below the guarantee")),
           valueOf(step.ld_total_bushel_loss_curr));
    // The total is divided by all planted years counted, not only by those with a loss: 26 over 4
    // years is 6.5.
    figure(name, "ld_avg_bushel_loss_curr",
           step.li_plt_cntblf_curr == 0
               ? QStringLiteral("average bushel loss = empty (no planted year to divide by)")
               : QStringLiteral("average bushel loss = %1 / %2 = %3")
                     .arg(text(step.ld_total_bushel_loss_curr), QString::number(step.li_plt_cntblf_curr),
                          text(step.ld_avg_bushel_loss_curr)),
           valueOf(step.ld_avg_bushel_loss_curr));
    // The average loss as a share of the guarantee: 6.5 / 78 is about 0.083. A guarantee of 0
    // leaves the rate empty, and the text names that as the reason.
    figure(name, "id_bushel_loss_formulacurr",
           step.zeroGuarantee ? QStringLiteral("bushel-loss rate = empty (a guarantee of 0 to divide by)")
                              : QStringLiteral("bushel-loss rate = %1 / %2 = %3")
                                    .arg(text(step.ld_avg_bushel_loss_curr), text(c.ii_guarantee_curr),
                                         text(c.id_bushel_loss_formulacurr)),
           valueOf(c.id_bushel_loss_formulacurr));
    // The growth divides by the base-year silage rate, so it is known only when that rate is above
    // 0. Otherwise no growth figure is written and the comparison rate is reported with the value
    // it already had.
    if (step.rateIncreaseKnown) {
        figure(name, "ld_rate_increase_curr",
               QStringLiteral("silage rate growth = %1 / %2 = %3")
                   .arg(text(c.id_curr_silage_r05), text(c.id_silage_92_rate), text(step.ld_rate_increase_curr)),
               valueOf(step.ld_rate_increase_curr));
        // The base-year grain rate is raised by the growth of the silage rate: 0.06 / 0.04 is a
        // growth of 1.5, which turns a grain rate of 0.05 into 0.075.
        figure(name, "id_comparison_formulacurr",
               QStringLiteral("comparison rate = %1 × %2 = %3")
                   .arg(text(step.ld_rate_increase_curr), text(c.id_aph_grain_92_ratecurr),
                        text(c.id_comparison_formulacurr)),
               valueOf(c.id_comparison_formulacurr));
    } else {
        figure(name, "id_comparison_formulacurr",
               QStringLiteral("comparison rate = %1, kept from the previous recalculation (base-year silage rate %2, "
                              "not above 0)")
                   .arg(text(c.id_comparison_formulacurr), text(c.id_silage_92_rate)),
               valueOf(c.id_comparison_formulacurr));
    }
    // The count that `RatingDisplay` holds against `leastNonlossYears`: 4 planted years less 2
    // loss years leave 2.
    figure(name, "ii_nonloss_yrs",
           QStringLiteral("non-loss years = %1 − %2 = %3")
               .arg(FigureText::counted(step.li_plt_cntblf_curr, QStringLiteral("planted year"),
                                        QStringLiteral("planted years")),
                    FigureText::counted(step.li_loss_yrs, QStringLiteral("loss year"), QStringLiteral("loss years")),
                    text(c.ii_nonloss_yrs)),
           valueOf(c.ii_nonloss_yrs));
}

// Needs no step results, as all three numbers are in the chain. The T-yield and APH are the
// rounded ones: 130 and 120 give 120.
void RatingExplanation::yield()
{
    const RatingChain &c = m_chain;
    figure("wf_yield", "ii_yield",
           QStringLiteral("agreement T-yield = the smaller of %1 (county T-yield) and %2 (APH) = %3")
               .arg(text(c.id_t_yield), text(c.ii_aph_curr), text(c.ii_yield)),
           valueOf(c.ii_yield));
}

// Describes three choices, not calculations, so each formula names both candidates. A bushel-loss
// rate of 0.083 and an average ratio of 0.06 give 0.083; a comparison rate of 0.075 under a limit
// of 0.07 gives 0.07; the combined rate is then 0.083.
void RatingExplanation::cupcapFunctions(const RatingStepResults::CupcapFunctions &step)
{
    const RatingChain &c = m_chain;
    figure("wf_cupcap_functions", "ld_caprate_curr",
           QStringLiteral("cap rate = the larger of %1 (bushel-loss rate) and %2 (average loss cost ratio) = %3")
               .arg(text(c.id_bushel_loss_formulacurr), text(c.id_slcr_curr), text(step.ld_caprate_curr)),
           valueOf(step.ld_caprate_curr));
    figure("wf_cupcap_functions", "ld_cuprate_curr",
           QStringLiteral("capped comparison rate = the smaller of %1 (comparison rate) and %2 (silage rate limit) "
                          "= %3")
               .arg(text(c.id_comparison_formulacurr), text(c.id_curr_nisilage_rate), text(step.ld_cuprate_curr)),
           valueOf(step.ld_cuprate_curr));
    // The silage rate limit holds down the comparison rate alone. The combined rate can still lie
    // above it when the bushel-loss rate or the loss cost ratio does.
    figure("wf_cupcap_functions", "id_cupcap_curr",
           QStringLiteral("combined rate = the larger of %1 and %2 = %3")
               .arg(text(step.ld_caprate_curr), text(step.ld_cuprate_curr), text(c.id_cupcap_curr)),
           valueOf(c.id_cupcap_curr));
}

void RatingExplanation::finalFunctions(const RatingStepResults::FinalFunctions &step)
{
    const RatingChain &c = m_chain;
    // Divides by the same coverage factor that the guarantee is multiplied by. `quotient` is the
    // value before rounding; the rounded figure is the one `RatingDisplay` requires to be above 0
    // and shows in the rate line.
    figure("wf_final_functions", "id_max_increase",
           QStringLiteral("suggested rate = %1 / %2 = %3, rounded to %4")
               .arg(text(c.id_cupcap_curr), text(coverage65()), text(step.quotient), text(c.id_max_increase)),
           valueOf(c.id_max_increase));
}

void RatingExplanation::expire(const RatingStepResults::Expire &step)
{
    const QDate &expiration = m_chain.idt_expire;
    // Without a sales closing date there are no days to count and no weekday to name, so this
    // leaves before `dayName` is called with that date. The expiration is reported as it stood
    // before.
    if (!step.salesClosingKnown) {
        figure("wf_expire", "idt_expire",
               QStringLiteral("expiration = %1, kept from the previous recalculation (no sales closing date)")
                   .arg(text(expiration)),
               valueOf(expiration));
        return;
    }
    // "is 70 days away", "is today", "was 284 days ago", as seen from today.
    const qint64 daysAway = step.li_num_of_days;
    // The sign is dropped here because "away" and "ago" carry it in the next statement: -284
    // becomes "was 284 days ago".
    const QString days = FigureText::counted(std::abs(daysAway), QStringLiteral("day"), QStringLiteral("days"));
    const QString distance = daysAway > 0   ? QStringLiteral("is %1 away").arg(days)
                             : daysAway < 0 ? QStringLiteral("was %1 ago").arg(days)
                                            : QStringLiteral("is today");
    // A closing date exactly `offerDays` away takes the first text, which is why that text says
    // "more than" one day less. A nearer or past date takes the second, which counts `offerDays`
    // from today instead. Both name the weekday of the date they start from as the reason for the
    // expiration, which itself comes from the chain.
    const QString formula =
        daysAway >= offerDays
            ? QStringLiteral("expiration: today is %1 and the sales closing date %2 %3, more than %4 days; it falls "
                             "on a %5, so the offer expires %6")
                  .arg(text(step.ld_today), text(gd_sales_closing), distance)
                  .arg(offerDays - 1)
                  .arg(dayName(gd_sales_closing), text(expiration))
            : QStringLiteral("expiration: today is %1 and the sales closing date %2 %3, not more than %4 days "
                             "away; %5 days from today is %6, a %7, so the offer expires %8")
                  .arg(text(step.ld_today), text(gd_sales_closing), distance)
                  .arg(offerDays - 1)
                  .arg(offerDays)
                  .arg(text(step.offerEnd), dayName(step.offerEnd), text(expiration));
    figure("wf_expire", "idt_expire", formula, valueOf(expiration));
}
