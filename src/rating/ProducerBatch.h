#pragma once

#include "data/ProducerKey.h"
#include "rating/RatingDisplay.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Connection;
class RatingChain;
struct RatingRecord;

// Rates producers in key order as freshly opened edit worksheets would: one
// reader of every producer's crop history, one rating loop, for the commands
// that rate a whole register (rate, print) and for one producer alike. The
// run only reads, so every producer is rated against the county rates as
// first read.
class ProducerBatch
{
public:
    using Key = ProducerKey;

    // One producer's result. `chain` holds the figures, null for a producer
    // without history rows; `decision` is meaningful only with a chain, and
    // carries a rated producer's grid texts only when the run records.
    struct Rating
    {
        const Key &key;
        const RatingChain *chain;
        RatingDisplay::Decision decision;
        // Codes of the conditions met, in the order met: stored values that
        // are no numbers ("not_a_number:farm_info:YEAR:COLUMN"), the chain's
        // notices, and the figure that made the rates missing.
        QStringList notices;
        // "no_rows", "missing_rates", "few_planted", "few_nonloss" or "rated".
        QString status;
        // What the recalculation did, step by step, when the run records; else null.
        const RatingRecord *record = nullptr;
    };

    enum class Outcome { Done, NoSuchProducer, DatabaseFailed, Stopped };

    explicit ProducerBatch(Connection &sqlca);

    // Rates every producer, or only the one named, calling `each` in key
    // order; `each` returns false to stop the run. The calendar (f_yr_calcs)
    // must be filled first.
    Outcome run(const std::optional<Key> &only, const std::function<bool(const Rating &)> &each);
    // What failed, on one line ("cannot read the crop history. DB Error Code: ...").
    QString error() const { return m_error; }
    // The number of producers a run over all of them rates; -1 when unknown.
    long producerCount();
    // Whether each rating comes with its record (off by default: recording
    // asks the database for every lookup's row).
    void setRecording(bool recording) { m_recording = recording; }

    static QString statusText(RatingDisplay::Outcome outcome);

private:
    // Puts the producer's name and number into a recorded rating; false,
    // with the error, when the name cannot be read.
    bool nameProducer(const Key &key, RatingRecord &record);

    Connection &m_sqlca;
    QString m_error;
    bool m_recording = false;
};
