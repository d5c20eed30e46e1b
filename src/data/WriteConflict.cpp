/*
 * Puts a write conflict into words for the operator. message() names the row by the given subject
 * or by table and key, picks the sentence for the kind of conflict, and adds the lines of
 * details() when columns are known to differ. It only reads the struct, so the fields that belong
 * to the kind must be filled in beforehand.
 */
#include "data/WriteConflict.h"

#include <QStringList>

namespace {

QString shown(const QString &value)
{
    // Only a null string reads as "empty"; a string of length zero is shown as it is.
    return value.isNull() ? QStringLiteral("empty") : value;
}

QString keyText(const QList<WriteConflict::Item> &key)
{
    QStringList items;
    for (const WriteConflict::Item &item : key)
        items << QStringLiteral("%1 %2").arg(item.label, shown(item.value));
    return items.join(QStringLiteral(", "));
}

} // namespace

QString WriteConflict::keyValue(const QString &column) const
{
    // If a column were listed twice, its first item would win.
    for (const Item &item : key) {
        if (item.column == column)
            return item.value;
    }
    return {};
}

QString WriteConflict::details() const
{
    QStringList lines;
    for (const Difference &difference : differences) {
        // When the row was being deleted here, typedHere is not shown at all.
        const QString typed = deletingHere ? QStringLiteral("deleted here") : shown(difference.typedHere) + QStringLiteral(" here");
        // All values go in with one arg() call, so a "%1" inside a stored value is not taken for a
        // placeholder.
        lines << QStringLiteral("  %1: %2 in the database now, %3 (read here as %4)")
                     .arg(difference.label, shown(difference.storedNow), typed, shown(difference.readHere));
    }
    return lines.join(QLatin1Char('\n'));
}

QString WriteConflict::message(const QString &subject) const
{
    // For a missing parent the key is that of the parent row, so it must be named with the
    // parent's table.
    const QString named = !subject.isEmpty()
                              ? subject
                              : QStringLiteral("The row of %1 with %2").arg(kind == Kind::ParentMissing ? parentTable : table,
                                                                            keyText(key));
    QString text;
    switch (kind) {
    case Kind::ChangedElsewhere:
        text = QStringLiteral("%1 was changed by another user or program since this window read it").arg(named);
        text += differences.isEmpty() ? QStringLiteral(".") : QStringLiteral(":\n") + details();
        break;
    case Kind::DeletedElsewhere:
        text = QStringLiteral("%1 was deleted by another user or program since this window read it.").arg(named);
        break;
    case Kind::ParentMissing:
        text = QStringLiteral("%1 is no longer in the database: another user or program deleted it since this window "
                              "read it, so %2 cannot be saved for it.")
                   .arg(named, QStringLiteral("the rows with %1 %2").arg(orphanLabel, orphans.join(QStringLiteral(", "))));
        break;
    }
    return text + QStringLiteral("\n\nNothing was saved; the entries are kept as typed.");
}
