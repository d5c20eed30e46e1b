#include "core/Clock.h"

#include <chrono>

namespace {
QDate fixedToday;
}

QDate Clock::today()
{
    if (fixedToday.isValid())
        return fixedToday;
    // The checks of imported values ask for the date by the million, and the
    // machine's date costs a time-zone conversion: it is read again once a
    // second at most.
    thread_local QDate known;
    thread_local std::chrono::steady_clock::time_point readAt;
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    if (!known.isValid() || now - readAt >= std::chrono::seconds(1)) {
        known = QDate::currentDate();
        readAt = now;
    }
    return known;
}

void Clock::setToday(const QDate &date)
{
    fixedToday = date;
}
