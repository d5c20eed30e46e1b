#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Statements run in the snapshot that a run over many producers reads its
// producers in, so that the county tables it looks up are those of the same
// moment, whatever another desk commits meanwhile.
class SnapshotQueries
{
public:
    virtual ~SnapshotQueries() = default;

    // Runs `sql`, whose parameters are written $1, $2, ..., with `values` as
    // their text. Gives the names of its columns and each row's columns as
    // exact text, a null as a null QString. False when the statement failed,
    // whose code and text are then recorded on the connection.
    virtual bool rows(const QByteArray &sql, const QStringList &values, QStringList *columns,
                      std::vector<QStringList> *rows) = 0;
};
