#include "RatingChain.h"

#include "Clock.h"
#include "FigureText.h"
#include "Globals.h"
#include "Messages.h"
#include "RateLookups.h"
#include "RowSource.h"

#include <QStringList>

#include <cmath>

namespace {

// The history columns the chain reads, by their index in historyColumnNames.
enum HistoryColumn { acresColumn, yieldColumn, yearColumn, liabilityColumn, indemnityColumn };
const QString historyColumnNames[] = {QStringLiteral("acres_plt"), QStringLiteral("yield"), QStringLiteral("year"),
                                      QStringLiteral("liability"), QStringLiteral("indemnity")};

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

// The suggested rate is quoted, shown and printed to this many places.
constexpr int suggestedRatePlaces = 4;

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

using FigureText::text;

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
    if (terms.isEmpty())
        return QStringLiteral("%1 = %2 (%3)").arg(label, total, none);
    if (terms.size() == 1)
        return QStringLiteral("%1 = %2").arg(label, total);
    return QStringLiteral("%1 = %2 = %3").arg(label, terms.join(QStringLiteral(" + ")), total);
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
    case RateMatch::Outcome::Found:
        break;
    }
    return {};
}

QString dayName(const QDate &date)
{
    static const char *const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    return QString::fromLatin1(names[date.dayOfWeek() - 1]);
}

} // namespace

RatingChain::RatingChain(const RowSource &rows, Connection &sqlca)
    : m_rows(rows), m_ownLookups(std::make_unique<RateLookups>(sqlca)), m_lookups(*m_ownLookups)
{
    findColumns();
}

RatingChain::RatingChain(const RowSource &rows, RateLookups &lookups) : m_rows(rows), m_lookups(lookups)
{
    findColumns();
}

void RatingChain::findColumns()
{
    for (int column = 0; column < historyColumnCount; ++column)
        m_columnPositions[column] = m_rows.columnPosition(historyColumnNames[column]);
}

RatingChain::~RatingChain() = default;

bool RatingChain::recalc()
{
    const long rowCount = m_rows.rowcount();
    if (rowCount < 1)
        return false;
    m_notices.clear();
    if (m_record) {
        *m_record = RatingRecord();
        m_record->state = is_state_cd;
        m_record->county = is_county_cd;
        m_record->today = Clock::today();
        m_record->gl_min_db_year = gl_min_db_year;
        m_record->gl_max_db_year = gl_max_db_year;
        m_record->gd_sales_closing = gd_sales_closing;
        m_record->rowCount = rowCount;
    }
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

std::optional<double> RatingChain::cell(long row, int column) const
{
    const int position = m_columnPositions[column];
    return position >= 0 ? m_rows.numberAt(row, position) : m_rows.getitemnumber(row, historyColumnNames[column]);
}

void RatingChain::recordFigure(const char *step, const char *name, const QString &formula,
                               std::optional<QString> value)
{
    m_record->figures.append({QLatin1String(step), QLatin1String(name), formula, std::move(value)});
}

RateMatch *RatingChain::recordLookup(const char *figure, const QString &soughtFor, const char *source,
                                     QList<RatingRecord::Condition> conditions)
{
    RatingRecord::Lookup lookup;
    lookup.number = int(m_record->lookups.size()) + 1;
    lookup.figure = QLatin1String(figure);
    lookup.soughtFor = soughtFor;
    lookup.source = QLatin1String(source);
    lookup.conditions = std::move(conditions);
    m_record->lookups.append(std::move(lookup));
    return &m_record->lookups.last().match;
}

RatingRecord::WalkRow &RatingChain::recordWalkRow(RatingRecord::Walk &walk, long row, const QString &reason)
{
    RatingRecord::WalkRow taken;
    taken.row = row;
    taken.year = cell(row, yearColumn);
    taken.acres_plt = cell(row, acresColumn);
    taken.yield = cell(row, yieldColumn);
    taken.liability = cell(row, liabilityColumn);
    taken.indemnity = cell(row, indemnityColumn);
    taken.counted = reason.isNull();
    taken.reason = reason;
    walk.rows.append(taken);
    return walk.rows.last();
}

void RatingChain::recordPassedRows(RatingRecord::Walk &walk, long fromRow, const QString &reason)
{
    for (long row = fromRow; row > 0; --row)
        recordWalkRow(walk, row, reason);
}

QStringList RatingChain::countedYields(const RatingRecord::Walk &walk)
{
    QStringList terms;
    for (const RatingRecord::WalkRow &row : walk.rows) {
        if (row.counted)
            terms << text(row.wholeYield);
    }
    return terms;
}

void RatingChain::recordAph(const char *name, const QString &label, std::optional<std::int64_t> total,
                            std::optional<std::int16_t> count, std::optional<std::int16_t> aph)
{
    QString formula;
    if (!count || *count == 0)
        formula = QStringLiteral("%1 = empty (no planted year to divide by)").arg(label);
    else if (!total)
        formula = QStringLiteral("%1 = empty (the yield total is empty)").arg(label);
    else
        formula = QStringLiteral("%1 = %2 / %3 = %4, rounded to %5")
                      .arg(label, text(total), text(count),
                           Decimal::fromDouble(double(*total) / double(*count)).toString(), text(aph));
    recordFigure("wf_aph_calcs", name, formula, valueOf(aph));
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
    RateMatch *match = m_record ? recordSilageR05Lookup("id_curr_silage_r05", "newest", gl_max_db_year) : nullptr;
    if (const auto rate = m_lookups.silageRateR05(is_state_cd, is_county_cd, gl_max_db_year, match))
        id_curr_silage_r05 = *rate;
    if (m_record)
        recordFetched("id_curr_silage_r05", "newest", *match, id_curr_silage_r05);

    match = m_record ? recordSilageR05Lookup("id_prev_silage_r05", "oldest", gl_min_db_year) : nullptr;
    if (const auto rate = m_lookups.silageRateR05(is_state_cd, is_county_cd, gl_min_db_year, match))
        id_prev_silage_r05 = *rate;
    if (m_record)
        recordFetched("id_prev_silage_r05", "oldest", *match, id_prev_silage_r05);

    match = m_record ? recordLookup("ld_silage_92_r05",
                                    QStringLiteral("the county's base-year silage rate of span R05"),
                                    "tuvary_92.rate_coverage_65",
                                    {{QStringLiteral("state"), text(is_state_cd)},
                                     {QStringLiteral("county"), text(is_county_cd)},
                                     {QStringLiteral("type"), QStringLiteral("026 or 028")},
                                     {QStringLiteral("practice"), QStringLiteral("003")},
                                     {QStringLiteral("coverage"), QStringLiteral("65%")},
                                     {QStringLiteral("span"), QStringLiteral("R05")}})
                     : nullptr;
    const Decimal ld_silage_92_r05 =
        m_lookups.baseSilageRateR05(is_state_cd, is_county_cd, match).value_or(Decimal(0));
    id_silage_92_rate = ld_silage_92_r05 / hundred();
    if (m_record)
        recordFigure(__func__, "id_silage_92_rate",
                     QStringLiteral("base-year silage rate = %1 / 100 = %2%3")
                         .arg(text(ld_silage_92_r05), text(id_silage_92_rate), fromLookup(*match)),
                     valueOf(id_silage_92_rate));

    match = m_record ? recordLookup("ld_t_yield_calc", QStringLiteral("the county's T-yield in tons of silage"),
                                    "t_yield.t_yield",
                                    {{QStringLiteral("state"), text(is_state_cd)},
                                     {QStringLiteral("county"), text(is_county_cd)}})
                     : nullptr;
    // The stored T-yield is in tons of silage; back to whole bushels.
    const Decimal ld_t_yield_calc = m_lookups.countyTYield(is_state_cd, is_county_cd, match).value_or(Decimal(0));
    id_t_yield = (ld_t_yield_calc / silageTonsPerBushel()).rounded(0);
    if (m_record)
        recordFigure(__func__, "id_t_yield",
                     QStringLiteral("T-yield = %1 / 0.15 = %2, rounded to %3%4")
                         .arg(text(ld_t_yield_calc), text(ld_t_yield_calc / silageTonsPerBushel()), text(id_t_yield),
                              fromLookup(*match)),
                     valueOf(id_t_yield));
}

RateMatch *RatingChain::recordSilageR05Lookup(const char *figure, const char *rateYear,
                                              std::optional<std::int16_t> year)
{
    return recordLookup(figure,
                        QStringLiteral("the county's silage rate of span R05 in the %1 rate year")
                            .arg(QLatin1String(rateYear)),
                        "current_nisilage_rate.rate",
                        {{QStringLiteral("state"), text(is_state_cd)},
                         {QStringLiteral("county"), text(is_county_cd)},
                         {QStringLiteral("year"), text(year)},
                         {QStringLiteral("type"), QStringLiteral("026 or 028")},
                         {QStringLiteral("practice"), QStringLiteral("003")},
                         {QStringLiteral("coverage"), QStringLiteral("any")},
                         {QStringLiteral("span"), QStringLiteral("R05")}});
}

void RatingChain::recordFetched(const char *name, const char *rateYear, const RateMatch &match,
                                const Decimal &figure)
{
    // Lookups 1 and 2 fetch straight into their figure.
    const QString label = QStringLiteral("silage rate R05 of the %1 rate year").arg(QLatin1String(rateYear));
    const QString formula = match.outcome == RateMatch::Outcome::Found
                                ? QStringLiteral("%1 = %2 (lookup %3)").arg(label, text(figure))
                                      .arg(m_record->lookups.size())
                                : QStringLiteral("%1 = %2, kept from the previous recalculation (lookup %3: %4)")
                                      .arg(label, text(figure))
                                      .arg(m_record->lookups.size())
                                      .arg(lookupOutcome(match));
    recordFigure("wf_major_sqls", name, formula, valueOf(figure));
}

QString RatingChain::fromLookup(const RateMatch &match) const
{
    const qsizetype number = m_record->lookups.size();
    if (match.outcome == RateMatch::Outcome::Found)
        return QStringLiteral(" (lookup %1)").arg(number);
    return QStringLiteral(" (lookup %1: %2, so 0)").arg(number).arg(lookupOutcome(match));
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

    static const QString notPlanted = QStringLiteral("not planted");
    static const QString beyondTenPlanted = QStringLiteral("more than ten planted years");

    // Each walk starts at the last row and stops at row 0 or at its tenth year.
    std::int16_t planted = 0;
    long row = rowCount;
    for (; row != 0 && planted != walkLimit; --row) {
        if (isPositive(cell(row, acresColumn))) {
            const auto li_yieldcurr = wholeBushels(row);
            ii_totyld_curr = ii_totyld_curr && li_yieldcurr ? std::optional(*ii_totyld_curr + *li_yieldcurr)
                                                            : std::nullopt;
            ++planted;
            if (m_record)
                recordWalkRow(m_record->plantedWalk, row, QString()).wholeYield = li_yieldcurr;
        } else if (m_record) {
            recordWalkRow(m_record->plantedWalk, row, notPlanted);
        }
    }
    ii_curr_plt_cnt = planted;
    if (m_record)
        recordPassedRows(m_record->plantedWalk, row, beyondTenPlanted);

    planted = 0;
    for (row = rowCount; row != 0 && planted != walkLimit; --row) {
        if (!isPositive(cell(row, acresColumn))) {
            if (m_record)
                recordWalkRow(m_record->plantedUpToOldestWalk, row, notPlanted);
            continue;
        }
        const auto year = cell(row, yearColumn);
        if (year && gl_min_db_year && *year <= *gl_min_db_year) {
            const auto li_yieldprev = wholeBushels(row);
            ii_totyld_prev = ii_totyld_prev && li_yieldprev ? std::optional(*ii_totyld_prev + *li_yieldprev)
                                                            : std::nullopt;
            ++planted;
            if (m_record)
                recordWalkRow(m_record->plantedUpToOldestWalk, row, QString()).wholeYield = li_yieldprev;
        } else if (m_record) {
            recordWalkRow(m_record->plantedUpToOldestWalk, row,
                          !year             ? QStringLiteral("no year")
                          : gl_min_db_year ? QStringLiteral("newer than the oldest rate year")
                                            : QStringLiteral("no oldest rate year"));
        }
    }
    ii_prev_plt_cnt = planted;
    if (m_record)
        recordPassedRows(m_record->plantedUpToOldestWalk, row, beyondTenPlanted);

    std::int16_t insured = 0;
    QStringList ratios; // recorded loss cost ratios
    for (row = rowCount; row != 0 && insured != walkLimit; --row) {
        const auto liability = cell(row, liabilityColumn);
        if (!isPositive(liability)) {
            if (m_record)
                recordWalkRow(m_record->insuredWalk, row, QStringLiteral("no liability"));
            continue;
        }
        ++insured;
        const auto indemnity = cell(row, indemnityColumn);
        Decimal ld_lcrcurr;
        if (isPositive(indemnity)) {
            ld_lcrcurr = Decimal::fromDouble(*indemnity / *liability);
            id_totlcr_curr = id_totlcr_curr + ld_lcrcurr;
            if (m_record)
                ratios << text(ld_lcrcurr);
        }
        if (m_record)
            recordWalkRow(m_record->insuredWalk, row, QString()).lossCostRatio = ld_lcrcurr;
    }
    ii_liab_cnt_curr = insured;
    if (!m_record)
        return;
    recordPassedRows(m_record->insuredWalk, row, QStringLiteral("more than ten insured years"));

    recordFigure(__func__, "ii_curr_plt_cnt",
                 QStringLiteral("planted years among the newest = %1").arg(text(ii_curr_plt_cnt)),
                 valueOf(ii_curr_plt_cnt));
    recordFigure(__func__, "ii_totyld_curr",
                 sumFormula(QStringLiteral("yield total"), countedYields(m_record->plantedWalk), text(ii_totyld_curr),
                            QStringLiteral("no planted year")),
                 valueOf(ii_totyld_curr));
    recordFigure(__func__, "ii_prev_plt_cnt",
                 QStringLiteral("planted years up to the oldest rate year %1 = %2")
                     .arg(text(gl_min_db_year), text(ii_prev_plt_cnt)),
                 valueOf(ii_prev_plt_cnt));
    recordFigure(__func__, "ii_totyld_prev",
                 sumFormula(QStringLiteral("yield total up to the oldest rate year"),
                            countedYields(m_record->plantedUpToOldestWalk), text(ii_totyld_prev),
                            QStringLiteral("no planted year up to it")),
                 valueOf(ii_totyld_prev));
    recordFigure(__func__, "ii_liab_cnt_curr",
                 QStringLiteral("insured years among the newest = %1").arg(text(ii_liab_cnt_curr)),
                 valueOf(ii_liab_cnt_curr));
    recordFigure(__func__, "id_totlcr_curr",
                 sumFormula(QStringLiteral("loss cost ratio total"), ratios, text(id_totlcr_curr),
                            QStringLiteral("no insured year with an indemnity")),
                 valueOf(id_totlcr_curr));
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
    if (!m_record)
        return;

    recordAph("ii_aph_curr", QStringLiteral("APH"), ii_totyld_curr, ii_curr_plt_cnt, ii_aph_curr);
    recordAph("ii_aph_prev", QStringLiteral("APH up to the oldest rate year"), ii_totyld_prev, ii_prev_plt_cnt,
              ii_aph_prev);
    const Decimal guarantee = toDecimal(ii_aph_curr) * coverage65();
    recordFigure(__func__, "ii_guarantee_curr",
                 QStringLiteral("guarantee = %1 × 0.65 = %2, truncated to %3")
                     .arg(text(ii_aph_curr), text(guarantee), text(ii_guarantee_curr)),
                 valueOf(ii_guarantee_curr));
    recordFigure(__func__, "id_corn_silage_tonscurr",
                 QStringLiteral("silage tons = %1 × 0.15 = %2").arg(text(ii_aph_curr), text(id_corn_silage_tonscurr)),
                 valueOf(id_corn_silage_tonscurr));
    const QString slcr = ii_liab_cnt_curr && *ii_liab_cnt_curr >= leastInsuredYears
                             ? QStringLiteral("average loss cost ratio = %1 / %2 = %3")
                                   .arg(text(id_totlcr_curr), text(ii_liab_cnt_curr), text(id_slcr_curr))
                             : QStringLiteral("average loss cost ratio = 0 (%1, fewer than 5)")
                                   .arg(FigureText::counted(ii_liab_cnt_curr, QStringLiteral("insured year"),
                                                            QStringLiteral("insured years")));
    recordFigure(__func__, "id_slcr_curr", slcr, valueOf(id_slcr_curr));
}

void RatingChain::wf_secondary_sqls()
{
    RateMatch *match = m_record ? recordGrainRateLookup("ld_aph_grain_92_ratecurr", QString(), ii_aph_curr) : nullptr;
    const Decimal ld_aph_grain_92_ratecurr =
        m_lookups.baseGrainRate(is_state_cd, is_county_cd, ii_aph_curr, match).value_or(Decimal(0));
    id_aph_grain_92_ratecurr = ld_aph_grain_92_ratecurr / hundred();
    if (m_record)
        recordFigure(__func__, "id_aph_grain_92_ratecurr",
                     QStringLiteral("base-year grain rate = %1 / 100 = %2%3")
                         .arg(text(ld_aph_grain_92_ratecurr), text(id_aph_grain_92_ratecurr), fromLookup(*match)),
                     valueOf(id_aph_grain_92_ratecurr));

    match = m_record ? recordGrainRateLookup("ld_aph_grain_92_rateprev", QStringLiteral(" up to the oldest rate year"),
                                             ii_aph_prev)
                     : nullptr;
    const Decimal ld_aph_grain_92_rateprev =
        m_lookups.baseGrainRate(is_state_cd, is_county_cd, ii_aph_prev, match).value_or(Decimal(0));
    id_aph_grain_92_rateprev = ld_aph_grain_92_rateprev / hundred();
    if (m_record)
        recordFigure(__func__, "id_aph_grain_92_rateprev",
                     QStringLiteral("base-year grain rate up to the oldest rate year = %1 / 100 = %2%3")
                         .arg(text(ld_aph_grain_92_rateprev), text(id_aph_grain_92_rateprev), fromLookup(*match)),
                     valueOf(id_aph_grain_92_rateprev));

    match = m_record ? recordLookup("ld_current_nisilage_rate_aph",
                                    QStringLiteral("the county's silage rate in the newest rate year for the "
                                                   "producer's APH in tons of silage"),
                                    "current_nisilage_rate.rate",
                                    {{QStringLiteral("state"), text(is_state_cd)},
                                     {QStringLiteral("county"), text(is_county_cd)},
                                     {QStringLiteral("year"), text(gl_max_db_year)},
                                     {QStringLiteral("type"), QStringLiteral("any")},
                                     {QStringLiteral("practice"), QStringLiteral("any")},
                                     {QStringLiteral("coverage"), QStringLiteral("any")},
                                     {QStringLiteral("span"), QStringLiteral("any")},
                                     {QStringLiteral("silage tons"), QStringLiteral("low_aph ≤ %1 ≤ high_aph")
                                                                         .arg(text(id_corn_silage_tonscurr))}})
                     : nullptr;
    const Decimal ld_current_nisilage_rate_aph =
        m_lookups.silageRateForTons(is_state_cd, is_county_cd, gl_max_db_year, id_corn_silage_tonscurr, match)
            .value_or(Decimal(0));
    id_curr_nisilage_rate = ld_current_nisilage_rate_aph * silageRateCap();
    if (m_record)
        recordFigure(__func__, "id_curr_nisilage_rate",
                     QStringLiteral("silage rate limit = %1 × 1.5 = %2%3")
                         .arg(text(ld_current_nisilage_rate_aph), text(id_curr_nisilage_rate), fromLookup(*match)),
                     valueOf(id_curr_nisilage_rate));
}

RateMatch *RatingChain::recordGrainRateLookup(const char *figure, const QString &span,
                                              std::optional<std::int16_t> aph)
{
    return recordLookup(figure, QStringLiteral("the county's base-year grain rate for the APH%1").arg(span),
                        "tuvary_92.rate_coverage_65",
                        {{QStringLiteral("state"), text(is_state_cd)},
                         {QStringLiteral("county"), text(is_county_cd)},
                         {QStringLiteral("type"), QStringLiteral("016 or 029")},
                         {QStringLiteral("practice"), QStringLiteral("003")},
                         {QStringLiteral("coverage"), QStringLiteral("65%")},
                         {QStringLiteral("span"), QStringLiteral("any")},
                         {QStringLiteral("APH"), QStringLiteral("low_aph ≤ %1 ≤ high_aph").arg(text(aph))}});
}

void RatingChain::wf_secondary_functions()
{
    ii_nonloss_yrs = 0;
    std::int16_t li_plt_cntblf_curr = 0;
    std::int16_t li_loss_yrs = 0;
    Decimal ld_total_bushel_loss_curr(0);
    QStringList shortfalls; // recorded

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
            if (m_record) {
                recordFigure(__func__, "ld_bushel_loss_curr",
                             QStringLiteral("bushel loss of %1 = %2 − %3 = %4")
                                 .arg(text(cell(row, yearColumn)), text(ii_guarantee_curr), text(yield),
                                      text(ld_bushel_loss_curr)),
                             valueOf(ld_bushel_loss_curr));
                shortfalls << text(ld_bushel_loss_curr);
            }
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
    Decimal ld_rate_increase_curr;
    if (id_silage_92_rate > Decimal(0)) {
        ld_rate_increase_curr = id_curr_silage_r05 / id_silage_92_rate;
        id_comparison_formulacurr = ld_rate_increase_curr * id_aph_grain_92_ratecurr;
    }

    ii_nonloss_yrs = std::int16_t(li_plt_cntblf_curr - li_loss_yrs);
    if (!m_record)
        return;

    recordFigure(__func__, "ld_total_bushel_loss_curr",
                 sumFormula(QStringLiteral("bushel loss total"), shortfalls, text(ld_total_bushel_loss_curr),
                            QStringLiteral("no yield below the guarantee")),
                 valueOf(ld_total_bushel_loss_curr));
    recordFigure(__func__, "ld_avg_bushel_loss_curr",
                 li_plt_cntblf_curr == 0
                     ? QStringLiteral("average bushel loss = empty (no planted year to divide by)")
                     : QStringLiteral("average bushel loss = %1 / %2 = %3")
                           .arg(text(ld_total_bushel_loss_curr), QString::number(li_plt_cntblf_curr),
                                text(ld_avg_bushel_loss_curr)),
                 valueOf(ld_avg_bushel_loss_curr));
    recordFigure(__func__, "id_bushel_loss_formulacurr",
                 ii_guarantee_curr && *ii_guarantee_curr == 0
                     ? QStringLiteral("bushel-loss rate = empty (a guarantee of 0 to divide by)")
                     : QStringLiteral("bushel-loss rate = %1 / %2 = %3")
                           .arg(text(ld_avg_bushel_loss_curr), text(ii_guarantee_curr),
                                text(id_bushel_loss_formulacurr)),
                 valueOf(id_bushel_loss_formulacurr));
    if (id_silage_92_rate > Decimal(0)) {
        recordFigure(__func__, "ld_rate_increase_curr",
                     QStringLiteral("silage rate growth = %1 / %2 = %3")
                         .arg(text(id_curr_silage_r05), text(id_silage_92_rate), text(ld_rate_increase_curr)),
                     valueOf(ld_rate_increase_curr));
        recordFigure(__func__, "id_comparison_formulacurr",
                     QStringLiteral("comparison rate = %1 × %2 = %3")
                         .arg(text(ld_rate_increase_curr), text(id_aph_grain_92_ratecurr),
                              text(id_comparison_formulacurr)),
                     valueOf(id_comparison_formulacurr));
    } else {
        recordFigure(__func__, "id_comparison_formulacurr",
                     QStringLiteral("comparison rate = %1, kept from the previous recalculation (base-year silage "
                                    "rate %2, not above 0)")
                         .arg(text(id_comparison_formulacurr), text(id_silage_92_rate)),
                     valueOf(id_comparison_formulacurr));
    }
    recordFigure(__func__, "ii_nonloss_yrs",
                 QStringLiteral("non-loss years = %1 − %2 = %3")
                     .arg(FigureText::counted(li_plt_cntblf_curr, QStringLiteral("planted year"),
                                              QStringLiteral("planted years")),
                          FigureText::counted(li_loss_yrs, QStringLiteral("loss year"), QStringLiteral("loss years")),
                          text(ii_nonloss_yrs)),
                 valueOf(ii_nonloss_yrs));
}

void RatingChain::wf_yield()
{
    // id_t_yield holds a whole number, so nothing is lost.
    ii_yield = Decimal::smaller(id_t_yield, toDecimal(ii_aph_curr)).toInt16();
    if (m_record)
        recordFigure(__func__, "ii_yield",
                     QStringLiteral("agreement T-yield = the smaller of %1 (county T-yield) and %2 (APH) = %3")
                         .arg(text(id_t_yield), text(ii_aph_curr), text(ii_yield)),
                     valueOf(ii_yield));
}

void RatingChain::wf_cupcap_functions()
{
    // A caprate from losses, a cuprate from the county's rate growth, the
    // comparison capped at 150% of the newest silage rate.
    const Decimal ld_caprate_curr = Decimal::larger(id_bushel_loss_formulacurr, id_slcr_curr);
    const Decimal ld_cuprate_curr = Decimal::smaller(id_comparison_formulacurr, id_curr_nisilage_rate);
    id_cupcap_curr = Decimal::larger(ld_caprate_curr, ld_cuprate_curr);
    if (!m_record)
        return;
    recordFigure(__func__, "ld_caprate_curr",
                 QStringLiteral("cap rate = the larger of %1 (bushel-loss rate) and %2 (average loss cost ratio) = %3")
                     .arg(text(id_bushel_loss_formulacurr), text(id_slcr_curr), text(ld_caprate_curr)),
                 valueOf(ld_caprate_curr));
    recordFigure(__func__, "ld_cuprate_curr",
                 QStringLiteral("capped comparison rate = the smaller of %1 (comparison rate) and %2 (silage rate "
                                "limit) = %3")
                     .arg(text(id_comparison_formulacurr), text(id_curr_nisilage_rate), text(ld_cuprate_curr)),
                 valueOf(ld_cuprate_curr));
    recordFigure(__func__, "id_cupcap_curr",
                 QStringLiteral("combined rate = the larger of %1 and %2 = %3")
                     .arg(text(ld_caprate_curr), text(ld_cuprate_curr), text(id_cupcap_curr)),
                 valueOf(id_cupcap_curr));
}

void RatingChain::wf_final_functions()
{
    const Decimal quotient = id_cupcap_curr / coverage65();
    id_max_increase = quotient.rounded(suggestedRatePlaces);
    if (m_record)
        recordFigure(__func__, "id_max_increase",
                     QStringLiteral("suggested rate = %1 / 0.65 = %2, rounded to %3")
                         .arg(text(id_cupcap_curr), text(quotient), text(id_max_increase)),
                     valueOf(id_max_increase));
}

void RatingChain::wf_expire()
{
    // A null sales closing date keeps the previous expiration date.
    if (!gd_sales_closing.isValid()) {
        if (m_record)
            recordFigure(__func__, "idt_expire",
                         QStringLiteral("expiration = %1, kept from the previous recalculation (no sales closing "
                                        "date)")
                             .arg(text(idt_expire)),
                         valueOf(idt_expire));
        return;
    }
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
    if (!m_record)
        return;
    // "is 70 days away", "is today", "was 284 days ago", as seen from today.
    const QString days = FigureText::counted(std::abs(li_num_of_days), QStringLiteral("day"), QStringLiteral("days"));
    const QString distance = li_num_of_days > 0   ? QStringLiteral("is %1 away").arg(days)
                             : li_num_of_days < 0 ? QStringLiteral("was %1 ago").arg(days)
                                                  : QStringLiteral("is today");
    const QString formula =
        li_num_of_days > 29
            ? QStringLiteral("expiration: today is %1 and the sales closing date %2 %3, more than 29 days; it falls "
                             "on a %4, so the offer expires %5")
                  .arg(text(ld_today), text(gd_sales_closing), distance, dayName(gd_sales_closing), text(idt_expire))
            : QStringLiteral("expiration: today is %1 and the sales closing date %2 %3, not more than 29 days "
                             "away; 30 days from today is %4, a %5, so the offer expires %6")
                  .arg(text(ld_today), text(gd_sales_closing), distance, text(ld_today.addDays(30)),
                       dayName(ld_today.addDays(30)), text(idt_expire));
    recordFigure(__func__, "idt_expire", formula, valueOf(idt_expire));
}
