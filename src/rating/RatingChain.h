#pragma once

#include "rating/HistoryRows.h"
#include "rating/RatingFigures.h"
#include "rating/RatingNotice.h"
#include "rating/RatingRecord.h"
#include "rating/RatingStepResults.h"

#include <QList>
#include <QString>

#include <memory>

class Connection;
class RateLookups;
class RowSource;

// A worksheet's rating calculation: from the crop-history rows and the county
// tables to the APH, the T-yield, the suggested rate at the 75% coverage level
// and the agreement's expiration date. The figures (inherited from
// RatingFigures) keep their values between recalculations exactly as each step
// says. The calendar comes from the globals of f_yr_calcs, today's date from
// the Clock.
class RatingChain : public RatingFigures
{
public:
    // Reads the rows from `rows` and the county tables through `sqlca` with
    // lookups of its own; both must outlive the chain.
    RatingChain(const RowSource &rows, Connection &sqlca);
    // Shares prepared lookups with other chains on the same connection.
    RatingChain(const RowSource &rows, RateLookups &lookups);
    ~RatingChain();
    RatingChain(const RatingChain &) = delete;
    RatingChain &operator=(const RatingChain &) = delete;

    // The producer's farming state and county, set by the owner.
    QString is_state_cd;
    QString is_county_cd;

    // Runs the whole chain in order. Returns false, changing nothing, when the
    // history has no rows; the owner then shows the "No Rows To Calculate"
    // message. Conditions that left figures empty are told to the operator in
    // one message, one line each, unless setNoticesShown(false).
    bool recalc();

    // The steps, in the order recalc runs them; each reads what the earlier
    // ones wrote.
    void wf_major_sqls();
    void wf_row_functions();
    void wf_aph_calcs();
    void wf_secondary_sqls();
    void wf_secondary_functions();
    void wf_yield();
    void wf_cupcap_functions();
    void wf_final_functions();
    void wf_expire();

    // The conditions met since the last recalc began (or since construction),
    // each once, in the order met.
    const QList<RatingNotice> &notices() const { return m_notices; }
    // The command-line tool reports the notices with each producer instead.
    void setNoticesShown(bool shown) { m_noticesShown = shown; }

    // Every later recalc fills `record` (replacing what it held) with what it
    // did, step by step; null stops recording. The record must outlive the
    // recalculations. Recording changes no figure.
    void setRecord(RatingRecord *record) { m_record = record; }

private:
    void findColumns();
    // A history cell, by the column's index among those the chain reads.
    // Rows held in memory are read inline: the walks read each cell many times.
    std::optional<double> cell(long row, int column) const
    {
        if (m_historyRows)
            return m_historyRows->cell(row, m_columnPositions[column]);
        return sourceCell(row, column);
    }
    // The same from any rows: by position where they can, else by name.
    std::optional<double> sourceCell(long row, int column) const;
    std::optional<std::int64_t> wholeBushels(long row);
    std::optional<std::int16_t> aphOf(std::optional<std::int64_t> total, std::int16_t count, RatingNotice zeroCount,
                                      Decimal *quotient);
    void note(RatingNotice notice);

    // Where a step leaves what it records: null unless the chain records, so
    // that a recalculation without a record only tests a pointer.
    RateMatch *matchTo(RateMatch &match) const;
    RatingRecord::Walk *walkTo(RatingRecord::Walk RatingRecord::*walk) const;
    // A history row as a walk met it; a null reason means it counted. Inline,
    // so that a walk without a record costs only the test of `walk`.
    void takeRow(RatingRecord::Walk *walk, long row, const QString &reason,
                 std::optional<std::int64_t> wholeYield = std::nullopt, const Decimal *lossCostRatio = nullptr) const
    {
        if (walk)
            appendRow(*walk, row, reason, wholeYield, lossCostRatio);
    }
    void appendRow(RatingRecord::Walk &walk, long row, const QString &reason, std::optional<std::int64_t> wholeYield,
                   const Decimal *lossCostRatio) const;
    // The rows a walk passed by once it had its years.
    void passRows(RatingRecord::Walk *walk, long fromRow, const QString &reason) const;

    const RowSource &m_rows;
    // The same rows when they are held in memory, read without a virtual call.
    const HistoryRows *m_historyRows = nullptr;
    static constexpr int historyColumnCount = 5;
    int m_columnPositions[historyColumnCount] = {};
    std::unique_ptr<RateLookups> m_ownLookups;
    RateLookups &m_lookups;
    QList<RatingNotice> m_notices;
    bool m_noticesShown = true;
    RatingRecord *m_record = nullptr;
};
