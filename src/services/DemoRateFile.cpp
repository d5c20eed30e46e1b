/*
 * Writes the rows of DemoData::nextYearRates as a DBF file at the default rate file path, unless a
 * file is there already. DemoRateFile::write settles the folder and the name, and writeRows fills
 * a partial file that is renamed last. The result starts out as Failed, so the early returns on an
 * error set only the message.
 */
#include "services/DemoRateFile.h"

#include "reference/DbfWriter.h"
#include "services/DemoData.h"
#include "reference/RateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Written under another name and renamed when complete, so that neither a
// half-written file nor a rate file that appeared meanwhile is left behind
// as currates.dbf.
bool writeRows(const QString &partial, int lastCropYear, QString *error)
{
    DbfWriter writer;
    bool written = writer.create(partial, RateFile::fields());
    for (const QStringList &row : DemoData::nextYearRates(lastCropYear)) {
        if (!written)
            break;
        written = writer.append(row);
    }
    // The close stands left of the && so that it runs even after a failed append.
    written = writer.close() && written;
    if (!written)
        *error = writer.error();
    return written;
}

} // namespace

DemoRateFile::Outcome DemoRateFile::write(int lastCropYear)
{
    Outcome outcome;
    outcome.path = RateFile::defaultPath();
    const QFileInfo target(outcome.path);
    if (target.exists()) {
        outcome.result = Outcome::Result::Kept;
        return outcome;
    }
    if (!QDir().mkpath(target.path())) {
        outcome.error = QStringLiteral("the folder %1 cannot be created").arg(target.path());
        return outcome;
    }
    const QString partial = target.path() + QStringLiteral("/.currates-demo.dbf");
    if (!writeRows(partial, lastCropYear, &outcome.error)) {
        QFile::remove(partial);
        return outcome;
    }
    // QFile::rename never overwrites, so a rate file that appeared after the first check makes it
    // fail and is then reported as Kept.
    if (!QFile::rename(partial, outcome.path)) {
        QFile::remove(partial);
        if (QFileInfo::exists(outcome.path))
            outcome.result = Outcome::Result::Kept;
        else
            outcome.error = QStringLiteral("%1 cannot be renamed to %2").arg(partial, outcome.path);
        return outcome;
    }
    outcome.result = Outcome::Result::Written;
    return outcome;
}
