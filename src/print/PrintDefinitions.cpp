/*
 * Supplies the column lists, queries and arguments behind the printed layouts. Two definitions are
 * taken from the entry views by printCopy, which strips what serves writing and checking; the
 * third, for the agreement, is put together here with its own join. Each accessor builds its
 * definition on the first call, keeps it in a function-local static and hands out that same shared
 * constant object from then on, so callers share one instance and cannot alter it.
 */
#include "print/PrintDefinitions.h"

#include "data/Definitions.h"

namespace {

using Column = DataViewColumn;

// An entry view turned into a printed one: same query, columns and display,
// nothing written back, nothing typed.
DataViewDefinition printCopy(const DataViewDefinition &entry, const QString &name)
{
    // A copy by value: clearing its parts leaves the entry view's own definition as it was.
    // Whatever is not cleared below, such as the text objects, comes along, so a caller that does
    // not want it has to remove it.
    DataViewDefinition d = entry;
    d.name = name;
    d.updateTable.clear();
    d.keyColumns.clear();
    d.writtenColumns.clear();
    d.validations.clear();
    return d;
}

// Inner joins throughout: a producer whose agency, company or county row is missing yields no row
// at all, and renderAgreement turns that empty result into RowMissing instead of printing a form
// with gaps.
DataViewDefinition makeAgreement()
{
    DataViewDefinition d;
    d.name = QStringLiteral("d_writen_agre_prod");
    // The columns follow the select list item by item, and both have to be changed together. The
    // query gives no aliases, so agency_cd and agency_db_agency_cd, both selected from a column
    // called agency_cd, differ in the result only by their position.
    d.columns = {Column::text("first_name", 40),
                 Column::text("last_name", 40),
                 Column::text("company_name", 50),
                 Column::text("ssn_taxid", 12),
                 Column::text("state_code", 2),
                 Column::text("county_code", 3),
                 Column::text("address", 50),
                 Column::text("city", 50),
                 Column::text("zip_code", 15),
                 Column::text("contract_number", 15),
                 Column::text("id_type", 1),
                 Column::text("county_name", 40),
                 Column::text("state_abbrev", 2),
                 Column::text("agency_cd", 20),
                 Column::text("agency_db_agency_nm", 100),
                 Column::text("agency_db_agency_cd", 20),
                 Column::text("agency_db_agency_address", 100),
                 Column::text("agency_db_agency_city", 100),
                 Column::text("agency_db_agency_state", 2),
                 Column::text("agency_db_agency_zip", 20),
                 Column::text("agency_db_agency_ph", 13),
                 Column::text("agency_db_company_cd", 50),
                 Column::text("company_db_company_nm", 100),
                 Column::text("company_db_address", 100),
                 Column::text("company_db_city_nm", 100),
                 Column::text("company_db_state_abbrev", 2),
                 Column::text("company_db_zip_cd", 10),
                 Column::text("company_db_company_cd", 10),
                 Column::text("company_db_company_ph", 13),
                 Column::text("st_cnty_state_name", 40),
                 Column::text("st_cnty_county_code", 3)};
    // The whole producer key: by ssn_taxid alone a producer registered in two
    // counties would get a copy carrying the other county's particulars.
    d.query = QStringLiteral(
        "SELECT producer_info.first_name, producer_info.last_name, producer_info.company_name, "
        "producer_info.ssn_taxid, producer_info.state_code, producer_info.county_code, producer_info.address, "
        "producer_info.city, producer_info.zip_code, producer_info.contract_number, producer_info.id_type, "
        "producer_info.county_name, producer_info.state_abbrev, producer_info.agency_cd, "
        "agency_db.agency_nm, agency_db.agency_cd, agency_db.agency_address, agency_db.agency_city, "
        "agency_db.agency_state, agency_db.agency_zip, agency_db.agency_ph, agency_db.company_cd, "
        "company_db.company_nm, company_db.address, company_db.city_nm, company_db.state_abbrev, "
        "company_db.zip_cd, company_db.company_cd, company_db.company_ph, "
        "st_cnty.state_name, st_cnty.county_code "
        "FROM producer_info "
        "INNER JOIN agency_db ON agency_db.agency_cd = producer_info.agency_cd "
        "INNER JOIN company_db ON company_db.company_cd = agency_db.company_cd "
        "INNER JOIN st_cnty ON st_cnty.state_code = producer_info.state_code "
        "AND st_cnty.county_code = producer_info.county_code "
        "WHERE producer_info.ssn_taxid = :prod_ssn AND producer_info.state_code = :prod_state "
        "AND producer_info.county_code = :prod_county "
        "ORDER BY company_db.company_nm");
    // These names are the placeholders of the query, in the order in which renderAgreement passes
    // the key to retrieve: tax number, state, county. Swapping two of them would look up the wrong
    // producer without any error, as all three are text.
    d.arguments = {QStringLiteral("prod_ssn"), QStringLiteral("prod_state"), QStringLiteral("prod_county")};
    d.presentation = DataViewDefinition::Presentation::Form;
    return d;
}

} // namespace

namespace PrintDefinitions {

std::shared_ptr<const DataViewDefinition> d_print_producer_info()
{
    // The language runs this initialisation once, even when several threads make the first call
    // together.
    static const auto definition = std::make_shared<const DataViewDefinition>(
        printCopy(*Definitions::d_producer_info(), QStringLiteral("d_print_producer_info")));
    return definition;
}

std::shared_ptr<const DataViewDefinition> d_print_farm_info()
{
    // The definition needs one more change after the copy, so a lambda makes it while the object
    // is still modifiable; behind the shared pointer it is constant.
    static const auto definition = [] {
        DataViewDefinition d = printCopy(*Definitions::d_farm_info(), QStringLiteral("d_print_farm_info"));
        // The worksheet's result captions belong to the grid on screen; the
        // printout has its own result lines.
        d.textObjects.clear();
        return std::make_shared<const DataViewDefinition>(std::move(d));
    }();
    return definition;
}

std::shared_ptr<const DataViewDefinition> d_writen_agre_prod()
{
    static const auto definition = std::make_shared<const DataViewDefinition>(makeAgreement());
    return definition;
}

} // namespace PrintDefinitions
