#pragma once

#include <QString>

// Why a workflow stopped short, in the kinds its callers answer differently,
// with the message that says so on one line.
struct Failure
{
    enum class Kind {
        None,
        // The database could not be reached, read, written or committed.
        DatabaseFailed,
        // The request cannot be carried out as asked: a producer that is not
        // there or cannot be printed, a database that is not new, an input
        // file that cannot be taken, a target that exists, a file of the
        // database's own.
        Refused,
        // An output could not be written (the message gives the system's reason).
        NotWritten,
    };

    Kind kind = Kind::None;
    QString message;

    static Failure databaseFailed(const QString &message) { return {Kind::DatabaseFailed, message}; }
    static Failure refused(const QString &message) { return {Kind::Refused, message}; }
    static Failure notWritten(const QString &message) { return {Kind::NotWritten, message}; }

    bool failed() const { return kind != Kind::None; }
};
