#pragma once

#include "producer/ProducerWorksheet.h"

// The worksheet for a producer not yet in the database: one empty header row
// and an empty history grid, keyed by what the operator enters, rated on
// request and written to the database by Save.
class w_newproducer_farm_info : public ProducerWorksheet
{
    Q_OBJECT

public:
    w_newproducer_farm_info(Connection &sqlca, SheetHost *host, QWidget *parent = nullptr);

    QString windowClass() const override { return QStringLiteral("w_newproducer_farm_info"); }

protected:
    // Carries the SSN or tax id typed into the header into every history
    // row; the rows and the header wait for Save.
    void headerFocusLost() override;
};
