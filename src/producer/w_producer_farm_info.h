#pragma once

#include "producer/ProducerWorksheet.h"

#include <optional>

// The worksheet of a producer in the database: the producer chosen last in
// the selection window (the gs_* globals, read once here), its header and
// crop history, rated as soon as it is open.
class w_producer_farm_info : public ProducerWorksheet
{
    Q_OBJECT

public:
    w_producer_farm_info(Connection &sqlca, SheetHost *host, QWidget *parent = nullptr);

    QString windowClass() const override { return QStringLiteral("w_producer_farm_info"); }

    // The title that names the producer: the names present (null is absent,
    // empty text present) after the rule first-last-company; none when all
    // three are null, which leaves the title as it is.
    static std::optional<QString> titleFor(const QString &firstName, const QString &lastName,
                                           const QString &companyName);

protected:
    // Writes the header, carries a changed SSN or tax id into every history
    // row once the header took it, and writes the rows: both or neither,
    // without committing.
    void headerFocusLost() override;
    bool reload() override;

private:
    void loadHeader();
    // The lists positioned on the producer of is_ssn, is_state_cd and
    // is_county_cd, and the producer's header.
    void readProducer();
    void loadHistory();
};
