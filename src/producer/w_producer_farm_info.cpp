/*
 * Shows one producer, named by the gs_* globals, with its header and its crop history kept on the
 * same key. The header is loaded first, because loadHistory() retrieves with the key members that
 * loadHeader() fills. storedKey starts as that loaded key, while is_ssn moves on once a changed
 * SSN or tax id is written, so reload() can go back to the stored producer.
 */
#include "producer/w_producer_farm_info.h"

#include "data/BufferSave.h"
#include "data/DataViewBuffer.h"
#include "data/Globals.h"

w_producer_farm_info::w_producer_farm_info(Connection &sqlca, SheetHost *host, QWidget *parent)
    : ProducerWorksheet(sqlca, host, RatingDisplay::Worksheet::Edit, QStringLiteral("dw_producer_info"),
                        QStringLiteral("dw_farm_info"), parent)
{
    setObjectName(windowClass());
    setWindowTitle(QStringLiteral("Edit Producer"));
    loadHeader();
    loadHistory();
}

// The company joins the title only when both names are present: "Ann", "Lee", "Acme" gives "Ann
// Lee Acme", but "Ann", null, "Acme" gives "Ann".
std::optional<QString> w_producer_farm_info::titleFor(const QString &firstName, const QString &lastName,
                                                      const QString &companyName)
{
    const QChar space = QLatin1Char(' ');
    if (!firstName.isNull() && !lastName.isNull())
        return companyName.isNull() ? firstName + space + lastName : firstName + space + lastName + space + companyName;
    if (!firstName.isNull())
        return firstName;
    if (!lastName.isNull())
        return lastName;
    if (!companyName.isNull())
        return companyName;
    return std::nullopt;
}

void w_producer_farm_info::loadHeader()
{
    is_ssn = gs_ssn_taxid;
    is_state_cd = gs_state_code;
    is_county_cd = gs_county_code;
    is_state_abbrev = gs_state_abbrev;
    storedKey = {is_ssn, is_state_cd, is_county_cd};
    // Each list needs its connection before readProducer() retrieves it.
    for (DataViewBuffer *list : {ldwc_state_code, ldwc_countyname, ldwc_state_abbrev, idwc_agency})
        list->settransobject(sqlca());
    header().settransobject(sqlca());
    readProducer();
}

void w_producer_farm_info::readProducer()
{
    ldwc_state_code->retrieve();
    state_code_row = positionList(*ldwc_state_code, QStringLiteral("state_code"), is_state_cd);
    idwc_agency->retrieve();
    ldwc_state_abbrev->retrieve();
    state_abbrev_row = positionList(*ldwc_state_abbrev, QStringLiteral("state_abbrev"), is_state_abbrev);
    // The counties are retrieved for one state, so is_state_cd must be set before this point.
    ldwc_countyname->retrieve(is_state_cd);
    county_code_row = positionList(*ldwc_countyname, QStringLiteral("county_code"), is_county_cd);

    header().retrieve(is_ssn, is_state_cd, is_county_cd);
    il_currrow = header().getrow();
    const std::optional<QString> title =
        titleFor(header().getitemstring(il_currrow, QStringLiteral("first_name")),
                 header().getitemstring(il_currrow, QStringLiteral("last_name")),
                 header().getitemstring(il_currrow, QStringLiteral("company_name")));
    if (title)
        setWindowTitle(*title);
}

void w_producer_farm_info::loadHistory()
{
    history().settransobject(sqlca());
    history().retrieve(is_ssn, is_state_cd, is_county_cd);
    setPrintable(false);
    post("ue_recalc");
}

bool w_producer_farm_info::reload()
{
    // When the writes cannot be taken back, the key, header and history stay as they are.
    if (!takeBackWrites())
        return false;
    is_ssn = storedKey.ssn_taxid;
    is_state_cd = storedKey.state_code;
    is_county_cd = storedKey.county_code;
    readProducer();
    is_state_abbrev = header().getitemstring(il_currrow, QStringLiteral("state_abbrev"));
    loadHistory();
    return true;
}

void w_producer_farm_info::headerFocusLost()
{
    // Runs for each buffer written and acts on the header alone. The header stands first in the
    // list below, so the history rows get the new number before they are written themselves.
    const auto carryIdentification = [this](DataViewBuffer *written) {
        if (written != &header())
            return;
        is_new_ssn = header().getitemstring(header().getrow(), QStringLiteral("ssn_taxid"));
        // A null on either side carries nothing over, and an unchanged number leaves the history
        // rows untouched.
        if (!is_ssn.isNull() && !is_new_ssn.isNull() && is_ssn != is_new_ssn) {
            is_ssn = is_new_ssn;
            setHistoryColumn(QStringLiteral("ssn_taxid"), is_ssn);
        }
    };
    // Crop years moved to a county not yet chosen belong to no producer:
    // they wait for the save, which says so if they still do.
    writeBuffers(sqlca(), {&header(), &history()}, carryIdentification, MissingParent::Defer);
}
