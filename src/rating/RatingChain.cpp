#include "RatingChain.h"

#include "Clock.h"
#include "Globals.h"
#include "Messages.h"
#include "RateLookups.h"
#include "RowSource.h"

#include <QStringList>

#include <cmath>

namespace {

const QString acresColumn = QStringLiteral("acres_plt");
const QString yieldColumn = QStringLiteral("yield");
const QString yearColumn = QStringLiteral("year");
const QString liabilityColumn = QStringLiteral("liability");
const QString indemnityColumn = QStringLiteral("indemnity");

// A walk counts at most this many years.
constexpr std::int16_t walkLimit = 10;
// Fewer insured years than this give no average loss cost ratio.
constexpr std::int16_t leastInsuredYears = 5;

const Decimal &hundred()
{
    static const Decimal value(100);
    return value;
}

// The 65% coverage level.
const Decimal &coverage65()
{
    static const Decimal value = Decimal::fromString(QStringLiteral("0.65"));
    return value;
}

// Tons of silage per bushel of grain.
const Decimal &silageTonsPerBushel()
{
    static const Decimal value = Decimal::fromString(QStringLiteral("0.15"));
    return value;
}

// 150% of the county's silage rate caps the comparison rate.
const Decimal &silageRateCap()
{
    static const Decimal value = Decimal::fromString(QStringLiteral("1.5"));
    return value;
}

bool isPositive(std::optional<double> value)
{
    return value && *value > 0;
}

// Larger yields are no yields, and their sum could overflow.
constexpr double largestYield = 1e15;

bool isYield(double yield)
{
    return std::isfinite(yield) && std::fabs(yield) < largestYield;
}

template <typename Whole>
Decimal toDecimal(std::optional<Whole> value)
{
    return value ? Decimal(std::int64_t(*value)) : Decimal();
}

} // namespace

RatingChain::RatingChain(const RowSource &rows, Connection &sqlca)
    : m_rows(rows), m_ownLookups(std::make_unique<RateLookups>(sqlca)), m_lookups(*m_ownLookups)
{
}

RatingChain::RatingChain(const RowSource &rows, RateLookups &lookups) : m_rows(rows), m_lookups(lookups) {}

RatingChain::~RatingChain() = default;

bool RatingChain::recalc()
{
    const long rowCount = m_rows.rowcount();
    if (rowCount < 1)
        return false;
    m_notices.clear();
    {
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

void RatingChain::note(RatingNotice notice)
{
    if (!m_notices.contains(notice))
        m_notices << notice;
}

std::optional<double> RatingChain::cell(long row, const QString &column) const
{
    return m_rows.getitemnumber(row, column);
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
    // Lookups 1 and 2 fetch straight into the figures: no row keeps the value
    // of the previous recalculation.
    if (const auto rate = m_lookups.silageRateR05(is_state_cd, is_county_cd, gl_max_db_year))
        id_curr_silage_r05 = *rate;
    if (const auto rate = m_lookups.silageRateR05(is_state_cd, is_county_cd, gl_min_db_year))
        id_prev_silage_r05 = *rate;

    const Decimal ld_silage_92_r05 = m_lookups.baseSilageRateR05(is_state_cd, is_county_cd).value_or(Decimal(0));
    id_silage_92_rate = ld_silage_92_r05 / hundred();

    // The stored T-yield is in tons of silage; back to whole bushels.
    const Decimal ld_t_yield_calc = m_lookups.countyTYield(is_state_cd, is_county_cd).value_or(Decimal(0));
    id_t_yield = (ld_t_yield_calc / silageTonsPerBushel()).rounded(0);
}

void RatingChain::wf_row_functions()
{
    const long rowCount = m_rows.rowcount();
    ii_prev_plt_cnt = 0;
    ii_curr_plt_cnt = 0;
    ii_totyld_curr = 0;
    ii_totyld_prev = 0;
    ii_liab_cnt_curr = 0;
    id_totlcr_curr = Decimal(0);

    // Each walk starts at the last row and stops at row 0 or at its tenth year.
    std::int16_t planted = 0;
    for (long row = rowCount; row != 0 && planted != walkLimit; --row) {
        if (isPositive(cell(row, acresColumn))) {
            const auto li_yieldcurr = wholeBushels(row);
            ii_totyld_curr = ii_totyld_curr && li_yieldcurr ? std::optional(*ii_totyld_curr + *li_yieldcurr)
                                                            : std::nullopt;
            ++planted;
        }
    }
    ii_curr_plt_cnt = planted;

    planted = 0;
    for (long row = rowCount; row != 0 && planted != walkLimit; --row) {
        if (!isPositive(cell(row, acresColumn)))
            continue;
        const auto year = cell(row, yearColumn);
        if (year && gl_min_db_year && *year <= *gl_min_db_year) {
            const auto li_yieldprev = wholeBushels(row);
            ii_totyld_prev = ii_totyld_prev && li_yieldprev ? std::optional(*ii_totyld_prev + *li_yieldprev)
                                                            : std::nullopt;
            ++planted;
        }
    }
    ii_prev_plt_cnt = planted;

    std::int16_t insured = 0;
    for (long row = rowCount; row != 0 && insured != walkLimit; --row) {
        const auto liability = cell(row, liabilityColumn);
        if (!isPositive(liability))
            continue;
        ++insured;
        const auto indemnity = cell(row, indemnityColumn);
        if (isPositive(indemnity)) {
            const Decimal ld_lcrcurr = Decimal::fromDouble(*indemnity / *liability);
            id_totlcr_curr = id_totlcr_curr + ld_lcrcurr;
        }
    }
    ii_liab_cnt_curr = insured;
}

std::optional<std::int16_t> RatingChain::aphOf(std::optional<std::int64_t> total, std::int16_t count,
                                               RatingNotice zeroCount)
{
    if (count == 0) {
        note(zeroCount);
        return std::nullopt;
    }
    if (!total)
        return std::nullopt;
    const Decimal aph = Decimal::fromDouble(double(*total) / double(count)).rounded(0);
    const auto whole = aph.toInt16();
    if (!whole)
        note(RatingNotice::AphOutOfRange);
    return whole;
}

void RatingChain::wf_aph_calcs()
{
    ii_aph_curr = aphOf(ii_totyld_curr, ii_curr_plt_cnt.value_or(0), RatingNotice::NoPlantedYear);
    ii_aph_prev = aphOf(ii_totyld_prev, ii_prev_plt_cnt.value_or(0), RatingNotice::NoPlantedYearUpToOldestRateYear);
    // The guarantee becomes whole bushels by truncation (79.95 gives 79).
    ii_guarantee_curr = (toDecimal(ii_aph_curr) * coverage65()).toInt16();
    id_corn_silage_tonscurr = toDecimal(ii_aph_curr) * silageTonsPerBushel();
    if (ii_liab_cnt_curr && *ii_liab_cnt_curr >= leastInsuredYears)
        id_slcr_curr = id_totlcr_curr / Decimal(*ii_liab_cnt_curr);
    else
        id_slcr_curr = Decimal(0);
}

void RatingChain::wf_secondary_sqls()
{
    const Decimal ld_aph_grain_92_ratecurr =
        m_lookups.baseGrainRate(is_state_cd, is_county_cd, ii_aph_curr).value_or(Decimal(0));
    id_aph_grain_92_ratecurr = ld_aph_grain_92_ratecurr / hundred();

    const Decimal ld_aph_grain_92_rateprev =
        m_lookups.baseGrainRate(is_state_cd, is_county_cd, ii_aph_prev).value_or(Decimal(0));
    id_aph_grain_92_rateprev = ld_aph_grain_92_rateprev / hundred();

    const Decimal ld_current_nisilage_rate_aph =
        m_lookups.silageRateForTons(is_state_cd, is_county_cd, gl_max_db_year, id_corn_silage_tonscurr)
            .value_or(Decimal(0));
    id_curr_nisilage_rate = ld_current_nisilage_rate_aph * silageRateCap();
}

void RatingChain::wf_secondary_functions()
{
    ii_nonloss_yrs = 0;
    std::int16_t li_plt_cntblf_curr = 0;
    std::int16_t li_loss_yrs = 0;
    Decimal ld_total_bushel_loss_curr(0);

    // The same rows as the first walk of wf_row_functions.
    for (long row = m_rows.rowcount(); row != 0 && li_plt_cntblf_curr != walkLimit; --row) {
        if (!isPositive(cell(row, acresColumn)))
            continue;
        ++li_plt_cntblf_curr;
        const auto yield = cell(row, yieldColumn);
        // A yield equal to the guarantee is no loss.
        if (yield && ii_guarantee_curr && *yield < double(*ii_guarantee_curr)) {
            // Subtracted in decimal from the cell's exact value: the binary
            // difference would turn 80 - 79.9 into 0.0999999999999943.
            const Decimal ld_bushel_loss_curr = Decimal(*ii_guarantee_curr) - Decimal::fromDouble(*yield);
            ld_total_bushel_loss_curr = ld_total_bushel_loss_curr + ld_bushel_loss_curr;
            ++li_loss_yrs;
        }
    }

    // The average shortfall is over all planted years, loss years or not.
    Decimal ld_avg_bushel_loss_curr;
    if (li_plt_cntblf_curr == 0)
        note(RatingNotice::NoPlantedYear);
    else
        ld_avg_bushel_loss_curr = ld_total_bushel_loss_curr / Decimal(li_plt_cntblf_curr);

    if (ii_guarantee_curr && *ii_guarantee_curr == 0) {
        note(RatingNotice::ZeroGuarantee);
        id_bushel_loss_formulacurr = Decimal();
    } else {
        id_bushel_loss_formulacurr = ld_avg_bushel_loss_curr / toDecimal(ii_guarantee_curr);
    }

    // Without a base-year silage rate the comparison rate keeps its value.
    if (id_silage_92_rate > Decimal(0)) {
        const Decimal ld_rate_increase_curr = id_curr_silage_r05 / id_silage_92_rate;
        id_comparison_formulacurr = ld_rate_increase_curr * id_aph_grain_92_ratecurr;
    }

    ii_nonloss_yrs = std::int16_t(li_plt_cntblf_curr - li_loss_yrs);
}

void RatingChain::wf_yield()
{
    // id_t_yield holds a whole number, so nothing is lost.
    ii_yield = Decimal::smaller(id_t_yield, toDecimal(ii_aph_curr)).toInt16();
}

void RatingChain::wf_cupcap_functions()
{
    // A caprate from losses, a cuprate from the county's rate growth, the
    // comparison capped at 150% of the newest silage rate.
    const Decimal ld_caprate_curr = Decimal::larger(id_bushel_loss_formulacurr, id_slcr_curr);
    const Decimal ld_cuprate_curr = Decimal::smaller(id_comparison_formulacurr, id_curr_nisilage_rate);
    id_cupcap_curr = Decimal::larger(ld_caprate_curr, ld_cuprate_curr);
}

void RatingChain::wf_final_functions()
{
    id_max_increase = id_cupcap_curr / coverage65();
}

void RatingChain::wf_expire()
{
    // A null sales closing date keeps the previous expiration date.
    if (!gd_sales_closing.isValid())
        return;
    const QDate ld_today = Clock::today();
    const qint64 li_num_of_days = ld_today.daysTo(gd_sales_closing);
    // An expiration date on a weekend moves to the following Monday.
    if (li_num_of_days > 29) {
        if (gd_sales_closing.dayOfWeek() == Qt::Saturday)
            idt_expire = gd_sales_closing.addDays(2);
        else if (gd_sales_closing.dayOfWeek() == Qt::Sunday)
            idt_expire = gd_sales_closing.addDays(1);
        else
            idt_expire = gd_sales_closing;
    } else {
        const QDate thirtyDaysOn = ld_today.addDays(30);
        if (thirtyDaysOn.dayOfWeek() == Qt::Saturday)
            idt_expire = ld_today.addDays(32);
        else if (thirtyDaysOn.dayOfWeek() == Qt::Sunday)
            idt_expire = ld_today.addDays(31);
        else
            idt_expire = thirtyDaysOn;
    }
}
