#pragma once

#include "data/Connection.h"

#include <QString>
#include <QStringList>

#include <memory>

class w_mdi_main;

// The application object: owns the connection `sqlca` for the whole run and
// the frame window, and runs the start-up sequence.
class Application
{
public:
    // configurationPath defaults to the per-user configuration file.
    explicit Application(QString configurationPath = QString());
    ~Application();

    // The start-up sequence: read the settings, connect, check the schema, open
    // the frame. False when the program must end (the operator has been told why).
    bool open();
    // Normal end of the program: what no save committed is taken back.
    void close();

    Connection &sqlca() { return m_sqlca; }
    w_mdi_main *frame() const { return m_frame.get(); }

    static QString connectFailureText(const QString &dbErrorCode, const QString &dbErrorText);
    static QString missingTablesText(const QStringList &tables);

private:
    QString m_configurationPath;
    Connection m_sqlca;
    std::unique_ptr<w_mdi_main> m_frame;
};
