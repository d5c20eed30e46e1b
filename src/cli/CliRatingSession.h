#pragma once

#include "cli/ExitStatus.h"
#include "rating/ProducerBatch.h"

#include <QDate>

#include <optional>

class Connection;
class QCommandLineParser;

// What every command that rates producers does before its first producer:
// read --today, connect read-only, and read the crop-year calendar.
namespace CliRatingSession {

// --all, --ssn, --state and --county; `allText` says what --all does.
void addProducerOptions(QCommandLineParser &parser, const QString &allText);
// The producer named by all three key options, or nullopt for --all. False,
// after printing why, when the options name neither or both.
bool producerChoice(const QCommandLineParser &parser, std::optional<ProducerBatch::Key> *only);

// --today as a date in the crop years 1900 to 9999; an invalid date when the
// option is absent. False, after printing why, for anything else.
bool todayOption(const QCommandLineParser &parser, QDate *today);

// Connects read-only (a read-only database, or one on a read-only share, is
// read as it is), sets today when given and reads the calendar. Returns Done,
// or the exit status after printing what failed.
ExitStatus open(const QCommandLineParser &parser, Connection &sqlca, const QDate &today);

} // namespace CliRatingSession
