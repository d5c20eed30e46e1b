#pragma once

#include "core/Decimal.h"

#include <QList>
#include <QString>

#include <utility>

// What one county-table lookup found, as a recorded recalculation keeps it:
// the row it matched, by the columns that name the row, that row's APH range
// and the value it selected.
struct RateMatch
{
    enum class Outcome {
        NotAsked, // a key value was empty, so no row could match and none was asked for
        NoRow,
        Found,
        Failed, // the statement failed; the chain treats it like no row
    };

    Outcome outcome = Outcome::NotAsked;
    // Column name and value of each column naming the row (its key where the
    // table has one), in the table's order.
    QList<std::pair<QString, QString>> key;
    // The row's low_aph and high_aph as stored; null where the table has none.
    QString low_aph;
    QString high_aph;
    // The selected value as fetched (a stored null is a null Decimal).
    Decimal value;
    // The database's code and text when the statement failed.
    QString failure;
};
