#pragma once

#include <QString>

#include <functional>

// The work of the rate loader window: replace the oldest crop year of the
// rate table by the rows of the rate file, all or nothing. It runs in steps,
// each on an event of its own, so that the program keeps painting and
// answering between them on its one thread; the window only shows how it goes.
class RateLoadJob
{
public:
    enum class Step { More, Loaded, Failed };
    // Told the records passed so far of all the file holds, now and then.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    virtual ~RateLoadJob() = default;

    virtual void setProgressHandler(Progress progress) = 0;
    // Opens the file and deletes the oldest year; false when the load failed.
    virtual bool begin() = 0;
    // Loads up to `records` more records; Failed has taken everything back.
    virtual Step loadRecords(qint64 records) = 0;
    // Commits the loaded rates; false when the commit failed, which has taken
    // everything back.
    virtual bool commit() = 0;
    // Takes back everything the load did so far.
    virtual void cancel() = 0;
    // Why the load failed or what the cancel left, for the operator.
    virtual QString message() const = 0;
};
