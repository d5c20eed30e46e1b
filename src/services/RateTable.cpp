/*
 * Lays out the rate table once for all its writers: the key and status, then the figures, the
 * expiration and the notices. The figureColumns array drives both the column list and Row::fill,
 * which keeps names and values in step. A row is meant to be refilled for one producer after
 * another, and each fill sets every cell anew.
 */
#include "services/RateTable.h"

#include "rating/RatingChain.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace {

// A whole figure as a cell: the small ones as whole numbers, a total too
// large for one as an exact decimal.
template <typename Whole>
CellValue wholeCell(const std::optional<Whole> &value)
{
    // A figure without a value becomes a null cell, not a zero.
    if (!value)
        return {};
    const std::int64_t whole = *value;
    // 2147483647 still becomes a whole number, while 2147483648 becomes a Decimal. The range is
    // tested in 64 bits, before the narrowing cast could change the value.
    if (whole >= std::numeric_limits<std::int32_t>::min() && whole <= std::numeric_limits<std::int32_t>::max())
        return CellValue(std::int32_t(whole));
    return CellValue(Decimal(whole));
}

// A null Decimal becomes a null cell, so that writers have one kind of null to test for.
CellValue decimalCell(const Decimal &value)
{
    return value.isNull() ? CellValue() : CellValue(value);
}

struct FigureColumn
{
    const char *name;
    // A plain function pointer, so the lambdas in the array below must not capture anything.
    CellValue (*value)(const RatingFigures &figures);
};

// The order here is the order of the columns in the output. Adding an entry adds both the header
// and the cell, and moves the expiration and notices along.
const FigureColumn figureColumns[] = {
    {"curr_plt_cnt", [](const RatingFigures &f) { return wholeCell(f.ii_curr_plt_cnt); }},
    {"totyld_curr", [](const RatingFigures &f) { return wholeCell(f.ii_totyld_curr); }},
    {"prev_plt_cnt", [](const RatingFigures &f) { return wholeCell(f.ii_prev_plt_cnt); }},
    {"totyld_prev", [](const RatingFigures &f) { return wholeCell(f.ii_totyld_prev); }},
    {"liab_cnt_curr", [](const RatingFigures &f) { return wholeCell(f.ii_liab_cnt_curr); }},
    {"totlcr_curr", [](const RatingFigures &f) { return decimalCell(f.id_totlcr_curr); }},
    {"aph_curr", [](const RatingFigures &f) { return wholeCell(f.ii_aph_curr); }},
    {"aph_prev", [](const RatingFigures &f) { return wholeCell(f.ii_aph_prev); }},
    {"guarantee_curr", [](const RatingFigures &f) { return wholeCell(f.ii_guarantee_curr); }},
    {"corn_silage_tonscurr", [](const RatingFigures &f) { return decimalCell(f.id_corn_silage_tonscurr); }},
    {"slcr_curr", [](const RatingFigures &f) { return decimalCell(f.id_slcr_curr); }},
    {"curr_silage_r05", [](const RatingFigures &f) { return decimalCell(f.id_curr_silage_r05); }},
    {"prev_silage_r05", [](const RatingFigures &f) { return decimalCell(f.id_prev_silage_r05); }},
    {"silage_92_rate", [](const RatingFigures &f) { return decimalCell(f.id_silage_92_rate); }},
    {"t_yield", [](const RatingFigures &f) { return decimalCell(f.id_t_yield); }},
    {"aph_grain_92_ratecurr", [](const RatingFigures &f) { return decimalCell(f.id_aph_grain_92_ratecurr); }},
    {"aph_grain_92_rateprev", [](const RatingFigures &f) { return decimalCell(f.id_aph_grain_92_rateprev); }},
    {"curr_nisilage_rate", [](const RatingFigures &f) { return decimalCell(f.id_curr_nisilage_rate); }},
    {"bushel_loss_formulacurr", [](const RatingFigures &f) { return decimalCell(f.id_bushel_loss_formulacurr); }},
    {"comparison_formulacurr", [](const RatingFigures &f) { return decimalCell(f.id_comparison_formulacurr); }},
    {"nonloss_yrs", [](const RatingFigures &f) { return wholeCell(f.ii_nonloss_yrs); }},
    {"yield", [](const RatingFigures &f) { return wholeCell(f.ii_yield); }},
    {"cupcap_curr", [](const RatingFigures &f) { return decimalCell(f.id_cupcap_curr); }},
    {"max_increase", [](const RatingFigures &f) { return decimalCell(f.id_max_increase); }},
};

// Must match the columns that columns() lists before the figures and the cells that fill() sets by
// number; otherwise the figures land under the wrong names.
const int keyColumns = 4; // the key and the status

// The date as YYYY-MM-DD, made without a format string: a report writes one
// a producer.
QString dateText(const QDate &date)
{
    // The fixed layout below has room for four digits of the year only, so other years are left to
    // Qt.
    if (date.year() < 0 || date.year() > 9999)
        return date.toString(Qt::ISODate);
    QChar text[10];
    // Fills the digits from the right and pads with zeros: month 7 in two places puts '7' at the
    // second, then 0 / 10 leaves '0' for the first.
    const auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = QLatin1Char(char('0' + value % 10));
    };
    put(0, date.year(), 4);
    text[4] = QLatin1Char('-');
    put(5, date.month(), 2);
    text[7] = QLatin1Char('-');
    put(8, date.day(), 2);
    return QString(text, 10);
}

} // namespace

// Built on the first call and shared from then on, so references to the list and its names stay
// good.
const std::vector<RateTable::Column> &RateTable::columns()
{
    static const std::vector<Column> all = [] {
        std::vector<Column> made{{"ssn_taxid", Kind::Text},
                                 {"state_code", Kind::Text},
                                 {"county_code", Kind::Text},
                                 {"status", Kind::Text}};
        for (const FigureColumn &figure : figureColumns)
            made.push_back({figure.name, Kind::Figure});
        made.push_back({"expire", Kind::Date});
        made.push_back({"notices", Kind::Notices});
        return made;
    }();
    return all;
}

// Sized once to the number of columns; fill() then writes by index and never grows the list.
RateTable::Row::Row() : m_cells(columns().size())
{
}

void RateTable::Row::fill(const ProducerBatch::Rating &rating)
{
    m_cells[0] = rating.key.ssn_taxid;
    m_cells[1] = rating.key.state_code;
    m_cells[2] = rating.key.county_code;
    m_cells[3] = rating.status;
    size_t at = keyColumns;
    // Without a chain the figures are all set to null, which also clears what the previous
    // producer left in the row.
    for (const FigureColumn &figure : figureColumns)
        m_cells[at++] = rating.chain ? figure.value(*rating.chain) : CellValue();
    // Kept as a date besides its text cell, for writers that need a real date; an invalid date
    // gives a null cell.
    m_expire = rating.chain ? rating.chain->idt_expire : QDate();
    m_cells[at++] = m_expire.isValid() ? CellValue(dateText(m_expire)) : CellValue();
    // No increment here, as this is the last cell. Two notices "a" and "b" read "a;b".
    m_cells[at] = rating.notices.join(QLatin1Char(';'));
    // Only the address is kept, so notices() may be used only while this rating is still alive, as
    // within the batch callback.
    m_notices = &rating.notices;
}
