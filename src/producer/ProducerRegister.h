#pragma once

#include <QObject>

// Tells the open windows that the register of producers changed: a
// worksheet saved a producer, or a producer was deleted. The selection
// windows retrieve their list again, so what they show stays current.
class ProducerRegister : public QObject
{
    Q_OBJECT

public:
    static ProducerRegister &instance();

    // Called once the change is committed.
    static void announceChange();

signals:
    void changed();

private:
    ProducerRegister() = default;
};
