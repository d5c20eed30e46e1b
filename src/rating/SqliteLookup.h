#pragma once

#include <QString>
#include <QVariant>

#include <initializer_list>

class Connection;
struct sqlite3_stmt;

// One single-row lookup of the county tables stepped through SQLite's own
// handle: a run over many producers asks thousands of them, and binding and
// stepping one statement directly costs a fraction of a round through the
// generic SQL layer.
class SqliteLookup
{
public:
    SqliteLookup(Connection &sqlca, const QString &sql);
    ~SqliteLookup();
    SqliteLookup(const SqliteLookup &) = delete;
    SqliteLookup &operator=(const SqliteLookup &) = delete;

    // Runs the statement with `values` bound (text or whole numbers). `found`
    // tells whether a row matched, and `first` becomes its first column as
    // the SQL layer gives it (whole numbers as integers, other numbers as
    // doubles, text as text). False when the statement failed; the
    // connection records why, and the next call prepares it again.
    bool fetch(std::initializer_list<QVariant> values, QVariant *first, bool *found);

private:
    bool failed(int code);

    Connection &m_sqlca;
    QByteArray m_sql;
    sqlite3_stmt *m_statement = nullptr;
};
