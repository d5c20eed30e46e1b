/*
 * One shared notifier, created on first use, carries the change signal.
 */
#include "producer/ProducerRegister.h"

ProducerRegister &ProducerRegister::instance()
{
    static ProducerRegister notifier;
    return notifier;
}

void ProducerRegister::announceChange()
{
    emit instance().changed();
}
