/*
 * Puts the demo rates on disk without ever replacing a rate file that is already there. An
 * existing target ends the work before anything is created; otherwise the folder is made, the rows
 * go into a partial file beside the target, and a rename gives it the final name. A failure once
 * writing has begun removes the partial file. Outcomes are only printed, so the caller cannot tell
 * success from failure.
 */
#include "cli/DemoRateFile.h"

#include "cli/CliConnection.h"
#include "reference/DbfWriter.h"
#include "cli/DemoData.h"
#include "reference/RateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

void tellKept(const QString &path)
{
    std::printf("Kept the rate file %s that was there; no demo rate file was written.\n", qUtf8Printable(path));
}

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
    // close() stands left of && so that it runs even after a failed append; the caller then
    // removes or renames a closed file.
    written = writer.close() && written;
    if (!written)
        *error = writer.error();
    return written;
}

} // namespace

void DemoRateFile::write(int lastCropYear)
{
    const QString path = RateFile::defaultPath();
    const QFileInfo target(path);
    if (target.exists()) {
        tellKept(path);
        return;
    }
    if (!QDir().mkpath(target.path())) {
        printCliError(QStringLiteral("the demo rate file was not written: the folder %1 cannot be created")
                          .arg(target.path()));
        return;
    }
    // The same folder as the target, so the rename does not have to cross file systems.
    const QString partial = target.path() + QStringLiteral("/.currates-demo.dbf");
    QString error;
    if (!writeRows(partial, lastCropYear, &error)) {
        QFile::remove(partial);
        printCliError(QStringLiteral("the demo rate file was not written: %1").arg(error));
        return;
    }
    // QFile::rename refuses to overwrite, so a rate file that appeared since the check above
    // survives and is reported as kept.
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        if (QFileInfo::exists(path))
            tellKept(path);
        else
            printCliError(QStringLiteral("the demo rate file was not written: %1 cannot be renamed to %2")
                              .arg(partial, path));
        return;
    }
    std::printf("Wrote the demo rate file %s with the rates of the crop year %d; load it with File > Load New "
                "Rates or tuvary-cli load-rates.\n",
                qUtf8Printable(path), lastCropYear + 1);
}
