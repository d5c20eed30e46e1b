#include "producer/w_newproducer_farm_info.h"

#include "data/DataViewBuffer.h"

w_newproducer_farm_info::w_newproducer_farm_info(Connection &sqlca, SheetHost *host, QWidget *parent)
    : ProducerWorksheet(sqlca, host, RatingDisplay::Worksheet::NewProducer, QStringLiteral("dw_newproducer_info"),
                        QStringLiteral("dw_newfarm_info"), parent)
{
    setObjectName(windowClass());
    setWindowTitle(QStringLiteral("Enter New Producer Information"));
    // Empty texts, not nulls: the first identification typed in replaces them.
    is_ssn = is_new_ssn = is_state_cd = is_county_cd = is_state_abbrev = QStringLiteral("");

    setPrintable(false);
    for (DataViewBuffer *list : {ldwc_state_code, ldwc_countyname, ldwc_state_abbrev, idwc_agency})
        list->settransobject(sqlca);
    ldwc_state_code->retrieve();
    ldwc_state_abbrev->retrieve();
    ldwc_countyname->retrieve(is_state_cd);
    idwc_agency->retrieve();
    header().insertrow(0);
    il_currrow = header().getrow();

    history().settransobject(sqlca);
    header().settransobject(sqlca);
}

void w_newproducer_farm_info::headerFocusLost()
{
    is_new_ssn = header().getitemstring(il_currrow, QStringLiteral("ssn_taxid"));
    if (is_ssn.isNull() || is_new_ssn.isNull() || is_ssn == is_new_ssn)
        return;
    is_ssn = is_new_ssn;
    // The rows are written by the save, with the producer row they belong
    // to: written now, they would be crop years of no producer.
    setHistoryColumn(QStringLiteral("ssn_taxid"), is_ssn);
}
