#pragma once

#include "data/ProducerKey.h"
#include "rating/RatingDisplay.h"
#include "rating/RatingRecord.h"
#include "shell/Sheet.h"

#include <memory>

class DataViewBuffer;
class DataViewForm;
class DataViewGrid;
class QKeyEvent;
class RatingChain;
struct RatingFigures;
struct WriteConflict;

// What both producer worksheets share: the producer header above the
// crop-history grid, the farming state and county cascade of the header, the
// row commands, the save with its prompt on closing, and the rating of the
// rows with its result lines and print commands. The two worksheets differ in
// how they load and in what leaving the header writes.
class ProducerWorksheet : public Sheet
{
    Q_OBJECT

public:
    enum class Printout { WorkSheet, WrittenAgreement };
    Q_ENUM(Printout)
    // Where a printout goes: the default printer, a preview, a PDF file.
    enum class Output { Printer, Preview, Pdf };
    Q_ENUM(Output)

    ~ProducerWorksheet() override;

    QString menuName() const override { return QStringLiteral("m_sheet_producer"); }
    QSize sizeHint() const override;

    DataViewBuffer &header() const { return *m_header; }
    DataViewBuffer &history() const { return *m_history; }
    DataViewForm *headerControl() const { return m_headerControl; }
    DataViewGrid *historyControl() const { return m_historyControl; }

    // The figures of the last recalculation, which the printouts read.
    const RatingFigures &figures() const;
    // Whether the last recalculation rated the producer; the print commands
    // are enabled exactly then.
    bool printable() const { return m_printable; }
    // Changes the operator has not saved: pending in the views, typed into
    // an open field, or written on leaving the header and not yet committed.
    bool hasUnsavedChanges() const override;
    CloseAnswer askBeforeClosing() override;
    bool settleBeforeClosing(CloseAnswer answer) override;

    // The producer on the worksheet and the positions of the producer's
    // state, county and mailing state in their drop-down lists.
    QString is_ssn;
    QString is_new_ssn;
    QString is_state_cd;
    QString is_county_cd;
    QString is_state_abbrev;
    long il_currrow = 0;
    long state_code_row = 0;
    long county_code_row = 0;
    long state_abbrev_row = 0;

public slots:
    void ue_insertrow();
    void ue_deleterow();
    void ue_save();
    void ue_close();
    void ue_recalc();
    void ue_display();
    void ue_print();
    void ue_printwragre();
    void ue_previewprint();
    void ue_previewwragre();
    void ue_pdfprint();
    void ue_pdfwragre();
    // Recalculate > Show Calculation...: every step of the last recalculation,
    // in a window beside the worksheet that follows the later ones.
    void ue_show_calculation();

signals:
    void calculationRecorded(const RatingRecord &record);
    // A File menu print command for a rated producer.
    void printRequested(ProducerWorksheet::Printout kind, ProducerWorksheet::Output output);

protected:
    ProducerWorksheet(Connection &sqlca, SheetHost *host, RatingDisplay::Worksheet kind, const QString &headerName,
                      const QString &historyName, QWidget *parent);

    // What leaving the header does; the two worksheets write differently.
    virtual void headerFocusLost() = 0;
    // Reads the producer and the crop years again from the database, once
    // this window's uncommitted writes are taken back; false when the window
    // has nothing stored to read.
    virtual bool reload() { return false; }
    // The producer by name and key, for the messages about it.
    QString producerSubject(const ProducerKey &key) const;
    // Takes back what this window wrote and no save committed.
    bool takeBackWrites();
    // The key under which the producer is stored: as read, then as saved.
    ProducerKey storedKey;
    // Sets a column of every history row.
    void setHistoryColumn(const QString &column, const QString &value);
    void setPrintable(bool printable);
    // Positions a drop-down list on the row holding `value` in `column`,
    // highlighting it; gives the row, 0 when the list lacks the value.
    static long positionList(DataViewBuffer &list, const QString &column, const QString &value);

    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The header's drop-down lists.
    DataViewBuffer *ldwc_state_code = nullptr;
    DataViewBuffer *ldwc_countyname = nullptr;
    DataViewBuffer *ldwc_state_abbrev = nullptr;
    DataViewBuffer *idwc_agency = nullptr;

private:
    bool save();
    bool acceptEntries();
    // What a command sees is what was typed: the entry in progress is taken,
    // and in the header that is done as leaving the header does it. False
    // when the entry was refused (the operator has been told).
    bool finishEdit();
    void requestPrint(Printout kind, Output output);
    // A row written by another user since this window read it.
    void conflictMet(const WriteConflict &conflict);
    void writesSavedElsewhere();
    void resetResultLabels();
    void applyPrintItems();
    void fitHeader();
    void headerItemChanged(long row, const QString &column);
    void farmingStateChanged();
    void farmingCountyChanged();
    void mailingStateChanged();
    void focusChanged(QWidget *old, QWidget *now);
    // Tab and Shift+Tab at the edges of the header and of the crop history
    // move between the two.
    bool tabsOutOfHeader(const QKeyEvent &key);
    bool tabsOutOfHistory(const QKeyEvent &key);

    RatingDisplay::Worksheet m_kind;
    std::unique_ptr<DataViewBuffer> m_header;
    std::unique_ptr<DataViewBuffer> m_history;
    std::unique_ptr<RatingChain> m_chain;
    RatingRecord m_calculation;
    DataViewForm *m_headerControl = nullptr;
    DataViewGrid *m_historyControl = nullptr;
    bool m_printable = false;
    bool m_saving = false;
    bool m_settingHeader = false;
    bool m_leavingHeader = false;
};
