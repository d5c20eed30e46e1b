#include "app/Application.h"

#include "data/DatabaseSettings.h"
#include "core/Messages.h"
#include "office/OfficeWindows.h"
#include "producer/ProducerWindows.h"
#include "data/Schema.h"
#include "app/w_mdi_main.h"

#include <QApplication>

namespace {

// Keeps the wait cursor up while start-up works, and takes it down before any
// message so that the operator sees an answer is wanted.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { release(); }
    void release()
    {
        if (m_active)
            QApplication::restoreOverrideCursor();
        m_active = false;
    }

private:
    bool m_active = true;
};

} // namespace

Application::Application(QString configurationPath)
    : m_configurationPath(configurationPath.isEmpty() ? DatabaseSettings::configurationPath()
                                                      : std::move(configurationPath))
{
}

Application::~Application() = default;

QString Application::connectFailureText(const QString &dbErrorCode, const QString &dbErrorText)
{
    return QStringLiteral("Unable to connect to the") + QStringLiteral(" database.  DB Error Code: ") + dbErrorCode
           + QStringLiteral("DB Error Message: ") + dbErrorText;
}

QString Application::missingTablesText(const QStringList &tables)
{
    return QStringLiteral("The database lacks these tables: %1.\n\nCreate the database with "
                          "\"tuvary-cli init\" before starting the program.")
        .arg(tables.join(QStringLiteral(", ")));
}

bool Application::open()
{
    WaitCursor waitCursor;
    const DatabaseSettings settings = DatabaseSettings::fromFile(m_configurationPath);
    settings.applyTo(m_sqlca);

    // Without the file the settings are blanks, which connect to nothing: the
    // operator is told which file is missing instead.
    if (!settings.problem.isEmpty()) {
        waitCursor.release();
        Messages::show(QStringLiteral("Database Connect"), connectFailureText(QStringLiteral("-1"), settings.problem),
                       Messages::Icon::StopSign, Messages::Buttons::Ok, 1);
        return false;
    }
    if (m_sqlca.connect() == -1) {
        waitCursor.release();
        Messages::show(QStringLiteral("Database Connect"),
                       connectFailureText(m_sqlca.dbErrorCode(), m_sqlca.dbErrorText()), Messages::Icon::StopSign,
                       Messages::Buttons::Ok, 1);
        return false;
    }

    QStringList missing;
    if (!m_sqlca.missingTables(Schema::tableNames(), &missing)) {
        waitCursor.release();
        Messages::show(QStringLiteral("Database Connect"),
                       connectFailureText(m_sqlca.dbErrorCode(), m_sqlca.dbErrorText()), Messages::Icon::StopSign,
                       Messages::Buttons::Ok, 1);
        return false;
    }
    if (!missing.isEmpty()) {
        waitCursor.release();
        Messages::show(QStringLiteral("Database Connect"), missingTablesText(missing), Messages::Icon::StopSign,
                       Messages::Buttons::Ok, 1);
        return false;
    }

    registerProducerWindows();
    registerOfficeWindows();
    m_frame = std::make_unique<w_mdi_main>(m_sqlca);
    m_frame->show();
    return true;
}

void Application::close()
{
    m_frame.reset();
    // Every window with changes was asked before the frame closed; what is
    // still uncommitted is what no save asked for.
    if (m_sqlca.isConnected())
        m_sqlca.rollbackWrite();
}
