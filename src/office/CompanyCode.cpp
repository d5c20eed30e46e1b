/*
 * Reads the code inside a read savepoint, rolled back when the query fails and released otherwise.
 * The result starts as empty text, so no path returns a null string.
 */
#include "office/CompanyCode.h"

#include "data/Connection.h"
#include "data/Savepoint.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Empty text, which unlike a null QString is a value the agencies store.
QString emptyText()
{
    return QStringLiteral("");
}

} // namespace

QString companyCode(Connection &sqlca)
{
    Savepoint savepoint(sqlca, Savepoint::Access::Read);
    if (!savepoint.isOpen())
        return emptyText();
    QString code = emptyText();
    {
        // The query lives in a block of its own, so that it is destroyed before the savepoint is
        // released.
        QSqlQuery query(sqlca.database());
        if (!query.exec(QStringLiteral("SELECT company_cd FROM company_db ORDER BY company_nm"))) {
            sqlca.recordError(query.lastError());
            savepoint.rollback();
            return code;
        }
        if (query.next() && !query.value(0).isNull() && !query.value(0).toString().isEmpty())
            code = query.value(0).toString();
    }
    savepoint.release();
    sqlca.recordSuccess();
    return code;
}
