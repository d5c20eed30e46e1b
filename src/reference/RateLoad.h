#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class Connection;

// The texts a loader window shows while a rate load runs, and after it.
namespace RateLoadText {
inline const char retrieving[] = "Please wait Retrieving Data...";
inline const char deleting[] = "Please wait, deleting old Data...";
inline const char importing[] = "Please wait, importing new Data...";
inline const char done[] = "Done";
inline const char ready[] = "Ready";
inline const char updatedTitle[] = "Updated Rates";
inline const char updatedText[] = "Rates in the database have been successfully updated";
} // namespace RateLoadText

// What a rate load did, or why it did nothing.
struct RateLoadResult
{
    bool succeeded = false;
    // The database failed (it could not be reached, locked, or refused the
    // commit), as against a rate file that cannot be loaded.
    bool databaseFailed = false;
    // Why the load failed, naming the file and, for a value, its record and
    // field; it also says that the rate table was left as it was.
    QString message;

    std::optional<std::int16_t> deletedYear; // the oldest year before the load; null for an empty table
    qint64 deletedRows = 0;
    qint64 insertedRows = 0;
    // The calendar after the load (f_yr_calcs). When it cannot be read the
    // load still stands, committed; calendarError then says why.
    std::optional<std::int16_t> oldestYear;
    std::optional<std::int16_t> newestYear;
    QString calendarError;
};

// The yearly rate load: replaces the oldest crop year of the rate table by
// every record of a rate file, its ten fields taken by position, and then
// refreshes the crop-year calendar. All or nothing: the deletion and the
// inserts run under one savepoint, and a file that cannot be read, a value
// that does not fit its column or a key already present leaves the table as
// it was; a load that succeeded is committed at once. The records stream
// from the file to the database, so a file of any size loads in little memory.
//
// run() does it all in one call. A caller that keeps its events going (the
// loader window) does it in steps instead: begin(), loadRecords() until the
// records are loaded, then commit(), or cancel() at any time before it.
class RateLoad
{
public:
    using StatusHandler = std::function<void(const QString &text)>;
    // Records of the file passed so far (deleted ones included) of all it holds.
    using ProgressHandler = std::function<void(qint64 done, qint64 total)>;

    enum class Step { More, Loaded, Failed };

    explicit RateLoad(Connection &sqlca);
    ~RateLoad();
    RateLoad(const RateLoad &) = delete;
    RateLoad &operator=(const RateLoad &) = delete;

    // The status-line texts of RateLoadText, in the order the steps run:
    // retrieving, deleting, importing, done, ready ("ready" alone after a
    // failure).
    void setStatusHandler(StatusHandler handler) { m_status = std::move(handler); }
    void setProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }

    RateLoadResult run(const QString &path);

    // Opens the file and deletes the oldest year, under the savepoint. False
    // when the load failed (result() says why; nothing is left changed).
    bool begin(const QString &path);
    // Inserts up to `count` more records. Failed takes everything back.
    Step loadRecords(qint64 count);
    // The one place where a load is committed, once every record is loaded;
    // then the calendar is read again. False when the commit failed, which
    // takes everything back.
    bool commit();
    // Takes back everything the load did so far.
    void cancel();
    // True between begin() and the commit, failure or cancel.
    bool isRunning() const { return m_loading != nullptr; }
    const RateLoadResult &result() const { return m_result; }

private:
    struct Loading;

    bool prepare(const QString &path);
    Step loadRecord();
    // Why the writer refused the rate it names.
    Step insertFailure();
    void takeBack();
    void status(const char *text) const;
    bool fileFailure(const QString &reason);
    bool databaseFailure(const QString &what);

    Connection &m_sqlca;
    StatusHandler m_status;
    ProgressHandler m_progress;
    std::unique_ptr<Loading> m_loading;
    RateLoadResult m_result;
};
