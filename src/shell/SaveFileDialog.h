#pragma once

#include <QString>

class Connection;
class QFileDialog;
class QWidget;

// The dialog in which the operator names a file to write (a PDF, an
// export). It starts in the documents folder, shows files without reading
// them (their icons and types come from their names alone: a look inside a
// file would open the database behind SQLite's back), and refuses the
// database's own files.
QFileDialog *makeSaveFileDialog(QWidget *parent, const QString &title, const QString &suggestedName,
                                const QString &filter);

// Asks until the operator names a file that is not one of the database's
// (when a connection is given), or cancels (an empty path).
QString chooseSaveFile(QWidget *parent, const Connection *sqlca, const QString &title, const QString &suggestedName,
                       const QString &filter);
