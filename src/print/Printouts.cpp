/*
 * Prints either document of a worksheet onto a paged device, or into a PDF file through the same
 * path. render picks the document; its renderer reads the rows by the producer key, puts the
 * recalculated figures into the layout, sets the paper and prints. A problem travels back as an
 * Outcome, and writePdf uses it to decide whether the finished file replaces the old one or is
 * dropped.
 */
#include "print/Printouts.h"

#include "data/Connection.h"
#include "data/DatabaseErrorLine.h"
#include "rating/RatingFigures.h"
#include "print/d_print.h"
#include "print/d_writen_agre_prod.h"

#include <QPdfWriter>
#include <QSaveFile>

namespace {

// Whole numbers and decimals as the plain number-to-text conversion gives
// them: all their digits, no format; null as nothing.
QString plainText(std::optional<std::int16_t> value)
{
    // Zero and null stay distinct: 0 prints as "0", an absent value as an empty string.
    return value ? QString::number(*value) : QString();
}

QString plainText(const Decimal &value)
{
    return value.toString();
}

// The error details come from the connection itself, so this has to be called before another
// statement runs on it.
QString unreadable(const QString &what, Connection &sqlca)
{
    return QStringLiteral("The %1 could not be read from the database. ").arg(what)
           + databaseErrorLine(sqlca.dbErrorCode(), sqlca.dbErrorText());
}

// Reading comes first: a failed retrieve returns before the device has been touched.
Printouts::Outcome renderWorksheet(Connection &sqlca, const ProducerKey &key, const RatingFigures &figures,
                                   QPagedPaintDevice &device)
{
    d_print dw_print;
    dw_print.settransobject(sqlca);
    if (dw_print.retrieve(key.ssn_taxid, key.state_code, key.county_code) < 0)
        return {Printouts::Outcome::Result::DatabaseFailed, unreadable(QStringLiteral("worksheet printout"), sqlca)};
    // setText replaces the whole line, caption included, which is why each caption is repeated
    // here in front of its figure.
    dw_print.setText(QStringLiteral("rate_t"),
                     QStringLiteral("Rate @ 75% Coverage = ") + plainText(figures.id_max_increase));
    dw_print.setText(QStringLiteral("t_yield_t"), QStringLiteral("T Yield = ") + plainText(figures.id_t_yield));
    dw_print.setText(QStringLiteral("aph_t"), QStringLiteral("Producer APH = ") + plainText(figures.ii_aph_curr));
    // The paper has to be set before printing, because print takes its scale and page height from
    // the device when it starts.
    device.setPageLayout(d_print::pageLayout());
    dw_print.print(device);
    return {};
}

Printouts::Outcome renderAgreement(Connection &sqlca, const ProducerKey &key, const RatingFigures &figures,
                                   QPagedPaintDevice &device)
{
    d_writen_agre_prod dw_written_agree;
    dw_written_agree.settransobject(sqlca);
    const long copies = dw_written_agree.retrieve(key.ssn_taxid, key.state_code, key.county_code);
    if (copies < 0)
        return {Printouts::Outcome::Result::DatabaseFailed, unreadable(QStringLiteral("written agreement"), sqlca)};
    if (copies == 0) {
        const QString why = dw_written_agree.missingParticulars();
        return {Printouts::Outcome::Result::RowMissing, QStringLiteral("No written agreement was printed. ")
                           + (why.isEmpty() ? QStringLiteral("Its particulars were not found.") : why)};
    }
    // Month and day without leading zeros: March 5, 2000 gives 3, 5 and 2000.
    const QDate expire = figures.idt_expire;
    // An invalid QDate gives 0 for year, month and day, so without this test a missing expiry date
    // would print as zeros instead of blanks.
    const auto part = [&expire](int value) { return expire.isValid() ? QString::number(value) : QString(); };
    dw_written_agree.setField(QStringLiteral("t_yield_t"), plainText(figures.ii_yield));
    dw_written_agree.setField(QStringLiteral("rate_t"), plainText(figures.id_max_increase));
    dw_written_agree.setField(QStringLiteral("month_t"), part(expire.month()));
    dw_written_agree.setField(QStringLiteral("dat_t"), part(expire.day()));
    dw_written_agree.setField(QStringLiteral("year_t"), part(expire.year()));
    device.setPageLayout(d_writen_agre_prod::pageLayout());
    dw_written_agree.print(device);
    return {};
}

} // namespace

Printouts::Outcome Printouts::render(Document document, Connection &sqlca, const ProducerKey &key,
                                     const RatingFigures &figures, QPagedPaintDevice &device)
{
    return document == Document::Worksheet ? renderWorksheet(sqlca, key, figures, device)
                                           : renderAgreement(sqlca, key, figures, device);
}

Printouts::Outcome Printouts::writePdf(Document document, Connection &sqlca, const ProducerKey &key,
                                       const RatingFigures &figures, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {Outcome::Result::FileFailed, QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString())};
    Outcome outcome;
    {
        // The inner block ends the writer before the file is committed or cancelled, so nothing
        // can still write through it afterwards.
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Tuvary"));
        writer.setTitle(document == Document::Worksheet ? QStringLiteral("Worksheet")
                                                        : QStringLiteral("Written Agreement"));
        outcome = render(document, sqlca, key, figures, writer);
    }
    if (!outcome) {
        // Discards the temporary file, including any part already written to it.
        file.cancelWriting();
        return outcome;
    }
    // Write errors during the rendering surface here too: commit fails if an earlier write did,
    // for example on a full disk.
    if (!file.commit())
        return {Outcome::Result::FileFailed, QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString())};
    return outcome;
}
