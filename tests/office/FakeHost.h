#pragma once

#include "shell/SheetHost.h"

#include <QAction>
#include <QStatusBar>
#include <QStringList>

#include <memory>

// A frame as the office windows see it: a status line that keeps every text
// shown on it, and the frame menu's Load New Rates item.
class FakeHost : public SheetHost
{
public:
    FakeHost()
    {
        m_loadnewrates1.setObjectName(QStringLiteral("m_loadnewrates1"));
        m_loadnewrates1.setEnabled(true);
        QObject::connect(m_statusLine.get(), &QStatusBar::messageChanged, [this](const QString &text) {
            if (!text.isEmpty())
                statusTexts << text;
        });
    }

    QAction *mainMenuItem(const QString &name) const override
    {
        return name == m_loadnewrates1.objectName() ? const_cast<QAction *>(&m_loadnewrates1) : nullptr;
    }
    QStatusBar *statusLine() const override { return m_statusLine.get(); }
    Sheet *openSheet(const QString &, int) override { return nullptr; }
    void cascade() override {}

    QAction &loadNewRates() { return m_loadnewrates1; }

    QStringList statusTexts;

private:
    std::unique_ptr<QStatusBar> m_statusLine = std::make_unique<QStatusBar>();
    QAction m_loadnewrates1;
};
