#pragma once

#include <QString>

#include <functional>

// The work of the rate loader window: replace the oldest crop year of the
// rate table by the rows of the rate file, all or nothing, committed when it
// succeeded. The window only shows how it goes.
struct RateLoadOutcome
{
    bool succeeded = false;
    // Why nothing was loaded, for the operator.
    QString message;
};

// Told the records passed so far of all the file holds, now and then.
using RateLoadProgress = std::function<void(qint64 done, qint64 total)>;
using RateLoadStep = std::function<RateLoadOutcome(const RateLoadProgress &progress)>;
