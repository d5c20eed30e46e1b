/*
 * Recalculates a suggested rate from the history rows and the county rate tables. The steps run in
 * the fixed order set by recalc and pass their results on through member fields: row totals become
 * APH yields, the APH selects the grain rates and gives the guarantee, and losses and rate growth
 * are then merged into id_max_increase. Some fields keep the value of the previous recalculation
 * when a step has nothing to write, so the object carries state between runs. With a record
 * attached, each step also hands its intermediate figures to RatingExplanation after computing
 * them.
 */
#include "rating/RatingChain.h"

#include "core/Clock.h"
#include "data/Globals.h"
#include "core/Messages.h"
#include "rating/HistoryRows.h"
#include "rating/RateLookups.h"
#include "rating/RatingExplanation.h"
#include "rating/RatingRules.h"
#include "data/RowSource.h"

#include <QStringList>

#include <cmath>

using namespace RatingRules;

namespace {

// The history columns the chain reads, by their index in historyColumnNames.
enum HistoryColumn { acresColumn, yieldColumn, yearColumn, liabilityColumn, indemnityColumn };
// The order has to match HistoryColumn, because the same index also selects the entry in
// m_columnPositions; reordering only one of them would read the wrong cells.
const QString historyColumnNames[] = {QStringLiteral("acres_plt"), QStringLiteral("yield"), QStringLiteral("year"),
                                      QStringLiteral("liability"), QStringLiteral("indemnity")};

// An empty cell counts as not positive, so missing acres, liability or indemnity are treated like
// zero.
bool isPositive(std::optional<double> value)
{
    return value && *value > 0;
}

// Larger yields are no yields, and their sum could overflow.
constexpr double largestYield = 1e15;

// Turns away NaN and infinities too, while negative yields pass. The bound keeps the cast in
// wholeBushels within 64 bits, and the sum of a walk as well.
bool isYield(double yield)
{
    return std::isfinite(yield) && std::fabs(yield) < largestYield;
}

// Carries a missing whole number over as Decimal() rather than Decimal(0), so that absent and zero
// stay different in later arithmetic.
template <typename Whole>
Decimal toDecimal(std::optional<Whole> value)
{
    return value ? Decimal(std::int64_t(*value)) : Decimal();
}

} // namespace

// The chain owns these lookups and m_lookups refers to them, so m_ownLookups must be declared
// before m_lookups: members are initialized in declaration order.
RatingChain::RatingChain(const RowSource &rows, Connection &sqlca)
    : m_rows(rows), m_ownLookups(std::make_unique<RateLookups>(sqlca)), m_lookups(*m_ownLookups)
{
    findColumns();
}

// Here the lookups are borrowed and must outlive the chain. Sharing them lets several chains use
// the same prepared statements and remembered answers.
RatingChain::RatingChain(const RowSource &rows, RateLookups &lookups) : m_rows(rows), m_lookups(lookups)
{
    findColumns();
}

// Resolves the column names once, so the walks need not search by name for each cell.
// m_historyRows ends up null when the source is not a HistoryRows.
void RatingChain::findColumns()
{
    m_historyRows = dynamic_cast<const HistoryRows *>(&m_rows);
    for (int column = 0; column < historyColumnCount; ++column)
        m_columnPositions[column] = m_rows.columnPosition(historyColumnNames[column]);
}

RatingChain::~RatingChain() = default;

// Returns false only when there are no rows, and then leaves figures and notices as they were.
// True means that the steps ran, not that the lookups found anything: a failed or empty lookup
// shows only in the figures, the record and the failure count of the lookups.
bool RatingChain::recalc()
{
    const long rowCount = m_rows.rowcount();
    if (rowCount < 1)
        return false;
    m_notices.clear();
    if (m_record)
        RatingExplanation(*m_record, *this).start(rowCount);
    {
        // The inner block ends the Guard, and with it any savepoint, before the message below can
        // wait for the operator.
        RateLookups::Guard guard(m_lookups);
        wf_major_sqls();
        wf_row_functions();
        wf_aph_calcs();
        wf_secondary_sqls();
        wf_secondary_functions();
        wf_yield();
        wf_cupcap_functions();
        wf_final_functions();
        wf_expire();
    }
    if (m_noticesShown && !m_notices.isEmpty()) {
        QStringList lines;
        for (RatingNotice notice : m_notices)
            lines << ratingNoticeText(notice);
        Messages::show(QStringLiteral("Recalculate"), lines.join(QLatin1Char('\n')), Messages::Icon::Exclamation);
    }
    return true;
}

// Keeps each notice once, in the order first raised. Without planted rows, for instance, both
// wf_aph_calcs and wf_secondary_functions raise NoPlantedYear.
void RatingChain::note(RatingNotice notice)
{
    if (!m_notices.contains(notice))
        m_notices << notice;
}

// A negative position means that the column was not resolved by findColumns; the cell is then read
// by name.
std::optional<double> RatingChain::sourceCell(long row, int column) const
{
    const int position = m_columnPositions[column];
    return position >= 0 ? m_rows.numberAt(row, position) : m_rows.getitemnumber(row, historyColumnNames[column]);
}

// Passing null when nothing is recorded matters for speed too, since a lookup given a match goes
// to the database even for an answer it remembers.
RateMatch *RatingChain::matchTo(RateMatch &match) const
{
    return m_record ? &match : nullptr;
}

RatingRecord::Walk *RatingChain::walkTo(RatingRecord::Walk RatingRecord::*walk) const
{
    return m_record ? &(m_record->*walk) : nullptr;
}

void RatingChain::appendRow(RatingRecord::Walk &walk, long row, const QString &reason,
                            std::optional<std::int64_t> wholeYield, const Decimal *lossCostRatio) const
{
    RatingRecord::WalkRow taken;
    taken.row = row;
    taken.year = cell(row, yearColumn);
    taken.acres_plt = cell(row, acresColumn);
    taken.yield = cell(row, yieldColumn);
    taken.liability = cell(row, liabilityColumn);
    taken.indemnity = cell(row, indemnityColumn);
    taken.wholeYield = wholeYield;
    if (lossCostRatio)
        taken.lossCostRatio = *lossCostRatio;
    // Null, not merely empty, marks a counted row: the callers pass a default-constructed QString
    // for it, and an empty but non-null reason would list the row as left out.
    taken.counted = reason.isNull();
    taken.reason = reason;
    walk.rows.append(taken);
}

// Records the rows that a walk never reached because it hit its limit, from the row where its loop
// stopped down to row 1. After a walk that ran to row 0 it adds nothing.
void RatingChain::passRows(RatingRecord::Walk *walk, long fromRow, const QString &reason) const
{
    if (!walk)
        return;
    for (long row = fromRow; row > 0; --row)
        takeRow(walk, row, reason);
}

std::optional<std::int64_t> RatingChain::wholeBushels(long row)
{
    // Truncated toward zero; an empty yield or one no crop can have leaves the total empty.
    const auto yield = cell(row, yieldColumn);
    if (!yield) {
        note(RatingNotice::PlantedYearWithoutYield);
        return std::nullopt;
    }
    if (!isYield(*yield)) {
        note(RatingNotice::YieldOutOfRange);
        return std::nullopt;
    }
    return std::int64_t(std::trunc(*yield));
}

void RatingChain::wf_major_sqls()
{
    RatingStepResults::MajorSqls step;
    // Lookups 1 and 2 fetch straight into the figures: no row keeps the value
    // of the previous recalculation.
    if (const auto rate =
            m_lookups.silageRateR05(is_state_cd, is_county_cd, gl_max_db_year, matchTo(step.currSilage)))
        id_curr_silage_r05 = *rate;
    if (const auto rate =
            m_lookups.silageRateR05(is_state_cd, is_county_cd, gl_min_db_year, matchTo(step.prevSilage)))
        id_prev_silage_r05 = *rate;

    // Zero stands in only for a missing row or a failed statement; a stored null stays a null
    // Decimal. A zero here later makes wf_secondary_functions skip the comparison rate.
    step.ld_silage_92_r05 =
        m_lookups.baseSilageRateR05(is_state_cd, is_county_cd, matchTo(step.baseSilage)).value_or(Decimal(0));
    id_silage_92_rate = step.ld_silage_92_r05 / percent();

    // The stored T-yield is in tons of silage; back to whole bushels.
    step.ld_t_yield_calc =
        m_lookups.countyTYield(is_state_cd, is_county_cd, matchTo(step.tYield)).value_or(Decimal(0));
    step.tYieldInBushels = step.ld_t_yield_calc / silageTonsPerBushel();
    id_t_yield = step.tYieldInBushels.rounded(0);
    if (m_record)
        RatingExplanation(*m_record, *this).majorSqls(step);
}

// Makes three independent walks from the last row towards the first: planted years, planted years
// up to the oldest rate year, and insured years. Each has its own limit, so one walk can reach
// rows that another never gets to.
void RatingChain::wf_row_functions()
{
    const long rowCount = m_rows.rowcount();
    ii_prev_plt_cnt = 0;
    ii_curr_plt_cnt = 0;
    // The totals must start at zero and not empty, because an empty total stays empty whatever is
    // added to it.
    ii_totyld_curr = 0;
    ii_totyld_prev = 0;
    ii_liab_cnt_curr = 0;
    id_totlcr_curr = Decimal(0);

    static const QString counted;
    static const QString notPlanted = QStringLiteral("not planted");
    static const QString noYear = QStringLiteral("no year");
    static const QString newerThanOldest = QStringLiteral("newer than the oldest rate year");
    static const QString noOldestYear = QStringLiteral("no oldest rate year");
    static const QString noLiability = QStringLiteral("no liability");
    static const QString beyondPlanted = RatingExplanation::beyondTheLimit(QStringLiteral("planted years"));
    static const QString beyondInsured = RatingExplanation::beyondTheLimit(QStringLiteral("insured years"));

    // Each walk starts at the last row and stops at row 0 or at its tenth year.
    RatingRecord::Walk *walk = walkTo(&RatingRecord::plantedWalk);
    std::int16_t planted = 0;
    long row = rowCount;
    // The decrement also runs after the year that reaches the limit, so on leaving the loop row is
    // the first row not looked at, which is what passRows expects.
    for (; row != 0 && planted != walkLimit; --row) {
        if (isPositive(cell(row, acresColumn))) {
            const auto li_yieldcurr = wholeBushels(row);
            // One year without a usable yield empties the total, yet the year still counts as
            // planted. Yields of 100, none and 120 leave a count of 3 and no total, hence no APH.
            ii_totyld_curr = ii_totyld_curr && li_yieldcurr ? std::optional(*ii_totyld_curr + *li_yieldcurr)
                                                            : std::nullopt;
            ++planted;
            takeRow(walk, row, counted, li_yieldcurr);
        } else {
            takeRow(walk, row, notPlanted);
        }
    }
    ii_curr_plt_cnt = planted;
    passRows(walk, row, beyondPlanted);

    walk = walkTo(&RatingRecord::plantedUpToOldestWalk);
    planted = 0;
    // Only qualifying years use up the limit. With one planted row a year from 1985 to 1996 and an
    // oldest rate year of 1990, the six newer rows are passed over and the six from 1990 back are
    // counted. Without an oldest rate year none counts.
    for (row = rowCount; row != 0 && planted != walkLimit; --row) {
        if (!isPositive(cell(row, acresColumn))) {
            takeRow(walk, row, notPlanted);
            continue;
        }
        const auto year = cell(row, yearColumn);
        if (year && gl_min_db_year && *year <= *gl_min_db_year) {
            const auto li_yieldprev = wholeBushels(row);
            ii_totyld_prev = ii_totyld_prev && li_yieldprev ? std::optional(*ii_totyld_prev + *li_yieldprev)
                                                            : std::nullopt;
            ++planted;
            takeRow(walk, row, counted, li_yieldprev);
        } else {
            takeRow(walk, row, !year ? noYear : gl_min_db_year ? newerThanOldest : noOldestYear);
        }
    }
    ii_prev_plt_cnt = planted;
    passRows(walk, row, beyondPlanted);

    walk = walkTo(&RatingRecord::insuredWalk);
    std::int16_t insured = 0;
    for (row = rowCount; row != 0 && insured != walkLimit; --row) {
        const auto liability = cell(row, liabilityColumn);
        if (!isPositive(liability)) {
            takeRow(walk, row, noLiability);
            continue;
        }
        // A year counts as insured even without an indemnity, so years free of claims lower the
        // average taken in wf_aph_calcs.
        ++insured;
        const auto indemnity = cell(row, indemnityColumn);
        Decimal ld_lcrcurr;
        if (isPositive(indemnity)) {
            // Liability is positive at this point, so the division is defined: an indemnity of 250
            // on a liability of 1000 adds 0.25.
            ld_lcrcurr = Decimal::fromDouble(*indemnity / *liability);
            id_totlcr_curr = id_totlcr_curr + ld_lcrcurr;
        }
        takeRow(walk, row, counted, std::nullopt, &ld_lcrcurr);
    }
    ii_liab_cnt_curr = insured;
    passRows(walk, row, beyondInsured);
    if (m_record)
        RatingExplanation(*m_record, *this).rowFunctions();
}

std::optional<std::int16_t> RatingChain::aphOf(std::optional<std::int64_t> total, std::int16_t count,
                                               RatingNotice zeroCount, Decimal *quotient)
{
    if (count == 0) {
        note(zeroCount);
        return std::nullopt;
    }
    if (!total)
        return std::nullopt;
    *quotient = Decimal::fromDouble(double(*total) / double(count));
    const auto whole = quotient->rounded(0).toInt16();
    if (!whole)
        note(RatingNotice::AphOutOfRange);
    return whole;
}

// Must follow wf_row_functions, whose totals and counts it divides, and precede wf_secondary_sqls,
// which uses the APH figures and the silage tonnage as lookup keys.
void RatingChain::wf_aph_calcs()
{
    RatingStepResults::AphCalcs step;
    ii_aph_curr =
        aphOf(ii_totyld_curr, ii_curr_plt_cnt.value_or(0), RatingNotice::NoPlantedYear, &step.aphCurrQuotient);
    ii_aph_prev = aphOf(ii_totyld_prev, ii_prev_plt_cnt.value_or(0),
                        RatingNotice::NoPlantedYearUpToOldestRateYear, &step.aphPrevQuotient);
    // The guarantee becomes whole bushels by truncation (79.95 gives 79).
    step.guarantee = toDecimal(ii_aph_curr) * coverage65();
    ii_guarantee_curr = step.guarantee.toInt16();
    id_corn_silage_tonscurr = toDecimal(ii_aph_curr) * silageTonsPerBushel();
    // With too few insured years the loss cost ratio is set to zero instead of an average, so only
    // the bushel losses can then raise the caprate.
    step.lossCostRatioAveraged = ii_liab_cnt_curr && *ii_liab_cnt_curr >= leastInsuredYears;
    if (step.lossCostRatioAveraged)
        id_slcr_curr = id_totlcr_curr / Decimal(*ii_liab_cnt_curr);
    else
        id_slcr_curr = Decimal(0);
    if (m_record)
        RatingExplanation(*m_record, *this).aphCalcs(step);
}

// An empty APH matches no row, so its grain rate becomes zero here rather than staying empty.
void RatingChain::wf_secondary_sqls()
{
    RatingStepResults::SecondarySqls step;
    step.ld_aph_grain_92_ratecurr =
        m_lookups.baseGrainRate(is_state_cd, is_county_cd, ii_aph_curr, matchTo(step.grainCurr)).value_or(Decimal(0));
    id_aph_grain_92_ratecurr = step.ld_aph_grain_92_ratecurr / percent();

    step.ld_aph_grain_92_rateprev =
        m_lookups.baseGrainRate(is_state_cd, is_county_cd, ii_aph_prev, matchTo(step.grainPrev)).value_or(Decimal(0));
    id_aph_grain_92_rateprev = step.ld_aph_grain_92_rateprev / percent();

    step.ld_current_nisilage_rate_aph =
        m_lookups
            .silageRateForTons(is_state_cd, is_county_cd, gl_max_db_year, id_corn_silage_tonscurr,
                               matchTo(step.silageForTons))
            .value_or(Decimal(0));
    // This field holds the ceiling for the comparison rate in wf_cupcap_functions, not the plain
    // table rate.
    id_curr_nisilage_rate = step.ld_current_nisilage_rate_aph * silageRateCap();
    if (m_record)
        RatingExplanation(*m_record, *this).secondarySqls(step);
}

// Expresses the average yield shortfall as a share of the guarantee. With a guarantee of 65 and
// yields of 60 and 80, the total loss is 5, the average over both years 2.5 and the result 2.5 /
// 65, about 0.038.
void RatingChain::wf_secondary_functions()
{
    RatingStepResults::SecondaryFunctions step;
    auto *losses = m_record ? &step.losses : nullptr;
    ii_nonloss_yrs = 0;
    step.ld_total_bushel_loss_curr = Decimal(0);

    // The same rows as the first walk of wf_row_functions.
    for (long row = m_rows.rowcount(); row != 0 && step.li_plt_cntblf_curr != walkLimit; --row) {
        if (!isPositive(cell(row, acresColumn)))
            continue;
        ++step.li_plt_cntblf_curr;
        // The yield is compared as stored, not truncated as in the totals: 64.5 against a
        // guarantee of 65 is a loss of 0.5. A planted year without a yield is no loss but still
        // counts in the divisor and among the non-loss years.
        const auto yield = cell(row, yieldColumn);
        // A yield equal to the guarantee is no loss.
        if (yield && ii_guarantee_curr && *yield < double(*ii_guarantee_curr)) {
            // Subtracted in decimal from the cell's exact value: the binary
            // difference would turn 80 - 79.9 into 0.0999999999999943.
            const Decimal ld_bushel_loss_curr = Decimal(*ii_guarantee_curr) - Decimal::fromDouble(*yield);
            step.ld_total_bushel_loss_curr = step.ld_total_bushel_loss_curr + ld_bushel_loss_curr;
            ++step.li_loss_yrs;
            if (losses)
                losses->append({cell(row, yearColumn), yield, ld_bushel_loss_curr});
        }
    }

    // The average shortfall is over all planted years, loss years or not.
    if (step.li_plt_cntblf_curr == 0)
        note(RatingNotice::NoPlantedYear);
    else
        step.ld_avg_bushel_loss_curr = step.ld_total_bushel_loss_curr / Decimal(step.li_plt_cntblf_curr);

    // Only a guarantee that is known to be zero takes this branch, to avoid the division; a
    // missing one goes on to the division as an empty Decimal.
    step.zeroGuarantee = ii_guarantee_curr && *ii_guarantee_curr == 0;
    if (step.zeroGuarantee) {
        note(RatingNotice::ZeroGuarantee);
        id_bushel_loss_formulacurr = Decimal();
    } else {
        id_bushel_loss_formulacurr = step.ld_avg_bushel_loss_curr / toDecimal(ii_guarantee_curr);
    }

    // Without a base-year silage rate the comparison rate keeps its value.
    step.rateIncreaseKnown = id_silage_92_rate > Decimal(0);
    if (step.rateIncreaseKnown) {
        // The growth of the silage rate since the base year is applied to the base grain rate: a
        // ratio of 1.5 and a grain rate of 0.04 give 0.06.
        step.ld_rate_increase_curr = id_curr_silage_r05 / id_silage_92_rate;
        id_comparison_formulacurr = step.ld_rate_increase_curr * id_aph_grain_92_ratecurr;
    }

    ii_nonloss_yrs = std::int16_t(step.li_plt_cntblf_curr - step.li_loss_yrs);
    if (m_record)
        RatingExplanation(*m_record, *this).secondaryFunctions(step);
}

// The county's T-yield caps the producer's own average: a T-yield of 90 and an APH of 100 give 90.
void RatingChain::wf_yield()
{
    // id_t_yield holds a whole number, so nothing is lost.
    ii_yield = Decimal::smaller(id_t_yield, toDecimal(ii_aph_curr)).toInt16();
    if (m_record)
        RatingExplanation(*m_record, *this).yield();
}

void RatingChain::wf_cupcap_functions()
{
    // A caprate from losses, a cuprate from the county's rate growth, the
    // comparison capped at 150% of the newest silage rate.
    RatingStepResults::CupcapFunctions step;
    // For example, a bushel loss of 0.04 and a loss cost ratio of 0.06 give a caprate of 0.06; a
    // comparison rate of 0.09 under a ceiling of 0.08 gives a cuprate of 0.08, and the larger,
    // 0.08, goes on.
    step.ld_caprate_curr = Decimal::larger(id_bushel_loss_formulacurr, id_slcr_curr);
    step.ld_cuprate_curr = Decimal::smaller(id_comparison_formulacurr, id_curr_nisilage_rate);
    id_cupcap_curr = Decimal::larger(step.ld_caprate_curr, step.ld_cuprate_curr);
    if (m_record)
        RatingExplanation(*m_record, *this).cupcapFunctions(step);
}

void RatingChain::wf_final_functions()
{
    RatingStepResults::FinalFunctions step;
    // Divides by the same coverage factor that turned the APH into the guarantee. Rounding happens
    // only in the next statement, so the record keeps the full quotient.
    step.quotient = id_cupcap_curr / coverage65();
    id_max_increase = step.quotient.rounded(suggestedRatePlaces);
    if (m_record)
        RatingExplanation(*m_record, *this).finalFunctions(step);
}

// Picks the later of the sales closing date and the end of the offer period counted from today. A
// closing date already past gives a negative day count, so the offer period decides.
void RatingChain::wf_expire()
{
    RatingStepResults::Expire step;
    // A null sales closing date keeps the previous expiration date.
    step.salesClosingKnown = gd_sales_closing.isValid();
    if (step.salesClosingKnown) {
        step.ld_today = Clock::today();
        step.li_num_of_days = step.ld_today.daysTo(gd_sales_closing);
        step.offerEnd = step.ld_today.addDays(offerDays);
        // An expiration date on a weekend moves to the following Monday.
        const QDate &end = step.li_num_of_days >= offerDays ? gd_sales_closing : step.offerEnd;
        // An end on Saturday the 10th becomes Monday the 12th, and one on Sunday the 11th the same
        // Monday.
        if (end.dayOfWeek() == Qt::Saturday)
            idt_expire = end.addDays(2);
        else if (end.dayOfWeek() == Qt::Sunday)
            idt_expire = end.addDays(1);
        else
            idt_expire = end;
    }
    if (m_record)
        RatingExplanation(*m_record, *this).expire(step);
}
