#pragma once

#include "core/Decimal.h"
#include "rating/RateMatch.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// What one recalculation did, step by step, so that an agent can see why a
// figure is what it is: the history rows each walk took, every county-table
// lookup with the row it matched, every figure with its formula in the values
// used, and the display decision. Filled by a RatingChain given one, and by
// RatingDisplay::ue_display; plain data otherwise.
struct RatingRecord
{
    // One history row as a walk met it, or passed it by once the walk had its ten years.
    struct WalkRow
    {
        long row = 0; // the grid's row number, from 1
        std::optional<double> year;
        std::optional<double> acres_plt;
        std::optional<double> yield;      // as read
        std::optional<std::int64_t> wholeYield; // truncated, for the rows a yield walk counted
        std::optional<double> liability;
        std::optional<double> indemnity;
        Decimal lossCostRatio;            // indemnity / liability, for the loss years the insured walk counted
        bool counted = false;
        QString reason;                   // why it did not count: "not planted", ...
    };

    struct Walk
    {
        QString title;
        QList<WalkRow> rows; // in walk order: from the last grid row towards the first
    };

    // One condition of a lookup: what it compares ("county") and the value looked for.
    struct Condition
    {
        QString name;
        QString value;
    };

    struct Lookup
    {
        int number = 0;      // 1 to 7, in the order the chain asks them
        QString figure;      // the figure it feeds, "id_curr_silage_r05"
        QString soughtFor;   // in words
        QString source;      // table and column, "current_nisilage_rate.rate"
        QList<Condition> conditions;
        RateMatch match;
    };

    struct Figure
    {
        QString step;    // the chain function that set it, "wf_aph_calcs"
        QString name;    // "ii_aph_curr", or a local such as "ld_rate_increase_curr"
        QString formula; // in the values used: "APH = 1211 / 10 = 121.1, rounded to 121"
        std::optional<QString> value; // as the figure holds it; nullopt for null
    };

    struct Display
    {
        int branch = 0;  // 1 rates missing, 2 too few planted years, 3 too few non-loss years, 4 rated
        QString reason;  // the test that decided, in words and the values tested
        QStringList figures; // the names of the figures that test read, "ii_curr_plt_cnt"
        QString suggested_rate;
        std::optional<QString> t_yield_t;
        std::optional<QString> aph_t;
    };

    // Whom it rated, set by the owner of the chain after each recalculation:
    // the producer's name as a worksheet's title gives it, and the number.
    QString producerName;
    QString ssn_taxid;

    // What the recalculation started from.
    QString state;
    QString county;
    QDate today;
    std::optional<std::int16_t> gl_min_db_year;
    std::optional<std::int16_t> gl_max_db_year;
    QDate gd_sales_closing;
    long rowCount = 0;

    Walk plantedWalk;              // the ten most recent planted years
    Walk plantedUpToOldestWalk;    // the same, up to the oldest rate year
    Walk insuredWalk;              // the ten most recent insured years
    QList<Lookup> lookups;
    QList<Figure> figures;         // in the order the chain set them
    std::optional<Display> display;
};
