#pragma once

#include <QList>
#include <QString>

// A row that could not be written because the database no longer holds it as
// this window read it: another user or program changed or deleted it since,
// or deleted the row it belongs to (the producer of a crop year). The save
// that met it wrote nothing; the entries stay as typed.
struct WriteConflict
{
    enum class Kind { ChangedElsewhere, DeletedElsewhere, ParentMissing };

    struct Item
    {
        QString column;
        QString label;
        QString value;
    };

    // A column stored otherwise now than when it was read here.
    struct Difference
    {
        QString column;
        QString label;
        QString storedNow;
        QString readHere;
        QString typedHere;
    };

    Kind kind = Kind::ChangedElsewhere;
    QString table;
    // The row's key as this window read it (for ParentMissing: the key of the
    // missing row in parentTable).
    QList<Item> key;
    QList<Difference> differences;
    // The row was being deleted here.
    bool deletingHere = false;
    QString parentTable;
    // ParentMissing: the rows that belong to the missing one, each by the
    // rest of its key ("2024"), and what that names ("Year").
    QStringList orphans;
    QString orphanLabel;

    // The key item of a column, empty when the key lacks it.
    QString keyValue(const QString &column) const;
    // The lines that say what is stored now against what was read and typed
    // here, or what was deleted, ready to follow a sentence naming the row.
    QString details() const;
    // The whole message, naming the row by `subject` ("Lars Kvale (SSN ...),
    // crop year 2024"); an empty subject names it by table and key.
    QString message(const QString &subject = QString()) const;
};
