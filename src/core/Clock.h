#pragma once

#include <QDate>

// The one source of today's date. Tests and `--today` fix it; otherwise it is
// the machine's date.
namespace Clock {

QDate today();
// Fixes today's date; an invalid date returns to the machine's clock.
void setToday(const QDate &date);

} // namespace Clock
