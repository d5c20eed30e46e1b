/*
 * Builds the descriptions that tell a data view which columns to read, which query to run, which
 * table and keys a save goes to and how each field is shown. Each accessor in the Definitions
 * namespace builds its description on the first call, keeps it in a function-local static and
 * returns the same const object from then on. The forms call the list accessors while they are
 * being built, so a list must never refer back to a form. The column list drives the rest: the
 * SELECT list and any written columns are derived from it, and RowRetrieval reads results in its
 * order.
 */
#include "data/Definitions.h"

#include "data/CropYearRange.h"

namespace {

using Column = DataViewColumn;
using Edit = DataViewEditStyle;
using Band = DataViewTextObject::Band;

const QString moneyFormat = QStringLiteral("$#,##0.00;[RED]($#,##0.00)");
// Follows the pattern of moneyFormat, but negative totals keep their parentheses without turning
// red.
const QString moneyTotalFormat = QStringLiteral("$#,##0.00;($#,##0.00)");
const QString amountFormat = QStringLiteral("#,##0.00");
// A filled mask is 13 characters long, punctuation included, which is the width of the company_ph
// and agency_ph columns it is used for.
const QString phoneMask = QStringLiteral("(###)###-####");

// A field the keyboard reaches.
DataViewField field(const QString &name, const QString &caption, int tabOrder, Edit editStyle = {},
                    const QString &displayFormat = {})
{
    // The values are positional, so they must follow the member order of DataViewField; the false
    // says that the field is not hidden.
    return {name, caption, tabOrder, false, std::move(editStyle), displayFormat};
}

// A field that is neither shown nor reached by the keyboard.
DataViewField hiddenField(const QString &name, const QString &caption = {})
{
    // Hiding concerns the field only: its column is still selected, and still written where the
    // definition lists it in writtenColumns.
    return {name, caption, 0, true, {}, {}};
}

// A field that is shown but outside the tab order.
DataViewField readOnlyField(const QString &name, const QString &caption, Edit editStyle = {},
                            const QString &displayFormat = {})
{
    // Tab order 0 is what keeps the field out of the keyboard's path; the fields that can be
    // reached count from 10 upwards.
    return {name, caption, 0, false, std::move(editStyle), displayFormat};
}

// Keeps the order of the columns. The SELECT list depends on it, because RowRetrieval matches
// result values to columns by position and not by name.
QStringList columnNames(const QList<Column> &columns)
{
    QStringList names;
    for (const Column &column : columns)
        names << column.name;
    return names;
}

// For d_state this gives "state_code, state_name". The names go into the SQL as they stand,
// without quoting, so a column name has to be a plain SQL identifier.
QString selectList(const QList<Column> &columns)
{
    return columnNames(columns).join(QStringLiteral(", "));
}

// Takes any callable that returns a definition, so the make functions and the lambdas of the list
// accessors both fit. The result points to const because all callers share the one object.
template<typename Build>
std::shared_ptr<const DataViewDefinition> shared(Build build)
{
    return std::make_shared<const DataViewDefinition>(build());
}

DataViewDefinition makeProducerInfo()
{
    DataViewDefinition d;
    // byName compares against this text, so a definition renamed here is no longer found under its
    // former name.
    d.name = QStringLiteral("d_producer_info");
    // Text widths are repeated in the entry fields below, such as 40 for first_name, so a changed
    // width has to be changed in both places.
    d.columns = {Column::text("first_name", 40),   Column::text("last_name", 40),
                 Column::text("company_name", 50), Column::text("ssn_taxid", 12),
                 Column::text("state_code", 2),    Column::text("county_code", 3),
                 Column::text("address", 50),      Column::text("city", 50),
                 Column::text("zip_code", 15),     Column::text("contract_number", 15),
                 Column::text("id_type", 1),       Column::text("county_name", 40),
                 Column::text("state_abbrev", 2),  Column::text("agency_cd", 20)};
    // A name after a colon must also stand in d.arguments: RowRetrieval turns it into a positional
    // marker and looks up its value by the place of the name in that list.
    d.query = QStringLiteral("SELECT ") + selectList(d.columns)
              + QStringLiteral(" FROM producer_info WHERE ssn_taxid = :ssn_taxid AND state_code = :state_code "
                               "AND county_code = :county_code");
    // Values are passed to a retrieval without names, in this order. Reordering the list without
    // reordering the values passed would compare a state code with the county column, for example.
    d.arguments = {QStringLiteral("ssn_taxid"), QStringLiteral("state_code"), QStringLiteral("county_code")};
    d.updateTable = QStringLiteral("producer_info");
    // These are the columns the WHERE clause tests, so one set of arguments stands for one
    // producer key.
    d.keyColumns = {QStringLiteral("ssn_taxid"), QStringLiteral("state_code"), QStringLiteral("county_code")};
    // Takes in the key columns and the hidden county_code and id_type, not just the fields that
    // can be edited.
    d.writtenColumns = columnNames(d.columns);
    d.presentation = DataViewDefinition::Presentation::Form;
    // A drop-down names the list column to show first and the one to store second: the state shows
    // state_name and stores state_code, while the county shows and stores its name. That is why
    // county_code needs filling separately.
    d.fields = {
        field("first_name", "First Name", 10, Edit::entry(40)),
        field("last_name", "Last Name", 20, Edit::entry(40)),
        field("company_name", "Company Name", 30, Edit::entry(50)),
        field("ssn_taxid", "SSN or Tax ID", 40, Edit::entry(12)),
        field("state_code", "Farming State", 50, Edit::dropDown(Definitions::d_state(), "state_name", "state_code")),
        field("county_name", "Farming County", 60,
              Edit::dropDown(Definitions::d_county(), "county_name", "county_name")),
        field("address", "Address:", 70, Edit::entry(50)),
        field("city", "City:", 80, Edit::entry(50)),
        field("zip_code", "Zip Code:", 90, Edit::entry(15)),
        field("state_abbrev", "Mailing State", 100,
              Edit::dropDown(Definitions::d_state_abbrev(), "state_abbrev", "state_abbrev")),
        field("agency_cd", "Agency:", 110, Edit::dropDown(Definitions::d_agency(), "agency_nm", "agency_cd")),
        field("contract_number", "Contract Number:", 120, Edit::entry(15)),
        // The worksheet fills the county code from the county chosen by name.
        hiddenField("county_code"),
        hiddenField("id_type", "Id Type"),
    };
    d.textObjects = {{QStringLiteral("county_code_t"), QStringLiteral("County Name"), Band::Detail, true, {}}};
    return d;
}

DataViewDefinition makeFarmInfo()
{
    DataViewDefinition d;
    d.name = QStringLiteral("d_farm_info");
    d.columns = {Column::year("year"),
                 Column::text("ssn_taxid", 14),
                 Column::text("stat_code", 2),
                 Column::text("county_code", 3),
                 Column::text("crop_code", 4),
                 Column::decimal("liability", 2, 14),
                 Column::decimal("premium", 2, 14),
                 Column::decimal("indemnity", 2, 14),
                 Column::decimal("acres_plt", 2, 12),
                 Column::decimal("yield", 2, 10)};
    // The table's own column is stat_code, but the argument is called state_code as in
    // producer_info; both spellings are needed. Rows come oldest year first.
    d.query = QStringLiteral("SELECT ") + selectList(d.columns)
              + QStringLiteral(" FROM farm_info WHERE ssn_taxid = :ssn_taxid AND stat_code = :state_code "
                               "AND county_code = :county_code ORDER BY year ASC");
    d.arguments = {QStringLiteral("ssn_taxid"), QStringLiteral("state_code"), QStringLiteral("county_code")};
    d.updateTable = QStringLiteral("farm_info");
    // The year joins the three producer columns, so the key tells apart the years of one producer.
    // crop_code is written too but is no part of the key.
    d.keyColumns = {QStringLiteral("year"), QStringLiteral("ssn_taxid"), QStringLiteral("stat_code"),
                    QStringLiteral("county_code")};
    d.writtenColumns = columnNames(d.columns);
    d.parentTable = QStringLiteral("producer_info");
    // Each pair gives the column of farm_info first and its counterpart in producer_info second;
    // only the state is spelled differently in the two tables.
    d.parentColumns = {{QStringLiteral("ssn_taxid"), QStringLiteral("ssn_taxid")},
                       {QStringLiteral("stat_code"), QStringLiteral("state_code")},
                       {QStringLiteral("county_code"), QStringLiteral("county_code")}};
    d.presentation = DataViewDefinition::Presentation::Grid;
    d.fields = {
        field("year", "Year", 10, Edit::entry(0), "[General]"),
        field("liability", "Liability", 20, Edit::entry(0), moneyFormat),
        field("premium", "Premium", 30, Edit::entry(0), moneyFormat),
        field("indemnity", "Indemnity", 40, Edit::entry(0), moneyFormat),
        field("acres_plt", "Acres Planted", 50, Edit::entry(0), amountFormat),
        field("yield", "Yield", 60, Edit::entry(0), amountFormat),
        readOnlyField("production", "Production", {}, amountFormat),
        // The worksheet sets these on every new row.
        hiddenField("ssn_taxid"),
        hiddenField("stat_code"),
        hiddenField("county_code"),
        hiddenField("crop_code"),
    };
    // production is worked out from the row and is not in d.columns, so it is neither selected nor
    // written: 100 acres at a yield of 2.5 give 250. The last list names the columns the
    // expression uses and has to be kept in step with it.
    d.computedFields = {{QStringLiteral("production"), QStringLiteral(" acres_plt * yield "),
                         {QStringLiteral("acres_plt"), QStringLiteral("yield")}}};
    // Each entry gives the total's name, the field it is taken over and its format. The last one
    // refers to the computed production field, so renaming that field means changing it here as
    // well.
    d.totals = {
        {QStringLiteral("liability_total"), QStringLiteral("liability"), moneyTotalFormat},
        {QStringLiteral("premium_total"), QStringLiteral("premium"), moneyTotalFormat},
        {QStringLiteral("indemnity_total"), QStringLiteral("indemnity"), moneyTotalFormat},
        {QStringLiteral("acres_plt_total"), QStringLiteral("acres_plt"), amountFormat},
        {QStringLiteral("production_total"), QStringLiteral("production"), amountFormat},
    };
    // The worksheet replaces these texts with its results.
    d.textObjects = {
        {QStringLiteral("aph_t"), QStringLiteral("APH"), Band::Summary, false, QStringLiteral("yield")},
        {QStringLiteral("t_yield_t"), QStringLiteral("T-Yield = "), Band::Footer, false, {}},
        {QStringLiteral("suggested_rate"), QStringLiteral("Rate"), Band::Footer, false, {}},
    };
    // Both checks let a null value pass, so an empty cell is not refused here. For the liability 0
    // is accepted and -0.01 is refused with the fixed text; the year has no fixed text and gives
    // CropYearRange::refusal instead.
    d.validations = {{QStringLiteral("liability"),
                      [](const CellValue &value) { return value.isNull() || value.toDecimal() >= Decimal(0); },
                      QStringLiteral("You must enter 0 or a number > 0"), {}},
                     {QStringLiteral("year"),
                      [](const CellValue &value) {
                          // A value that yields no integer leaves this empty and is refused,
                          // unless the cell is null. The test of year before *year keeps an empty
                          // optional from being dereferenced.
                          const std::optional<std::int32_t> year = value.toInteger();
                          return value.isNull() || (year && CropYearRange::contains(*year));
                      },
                      {}, &CropYearRange::refusal}};
    return d;
}

DataViewDefinition makeSelectProducer()
{
    DataViewDefinition d;
    d.name = QStringLiteral("d_select_producer");
    d.columns = {Column::text("first_name", 40), Column::text("last_name", 40), Column::text("company_name", 50),
                 Column::text("ssn_taxid", 12),  Column::text("state_code", 2), Column::text("county_name", 40),
                 Column::text("county_code", 3), Column::text("state_abbrev", 2)};
    // There is no WHERE clause and no argument, so a retrieval brings in all producers, and
    // without ORDER BY the database is free to choose their order.
    d.query = QStringLiteral("SELECT ") + selectList(d.columns) + QStringLiteral(" FROM producer_info");
    // Never saved; the key is marked all the same.
    d.keyColumns = {QStringLiteral("ssn_taxid"), QStringLiteral("state_code"), QStringLiteral("county_code")};
    d.presentation = DataViewDefinition::Presentation::Form;
    // Every shown field is read-only, the state drop-down included, which serves here to show the
    // state's name for the stored code. The hidden columns are still fetched with the row.
    d.fields = {
        readOnlyField("first_name", "First Name"),
        readOnlyField("last_name", "Last Name"),
        readOnlyField("company_name", "Company Name"),
        readOnlyField("ssn_taxid", "Ssn Taxid"),
        readOnlyField("state_code", "State Name", Edit::dropDown(Definitions::d_state(), "state_name", "state_code")),
        readOnlyField("county_name", "County Name"),
        hiddenField("county_code"),
        hiddenField("state_abbrev"),
    };
    return d;
}

DataViewDefinition makeCompanyInfo()
{
    DataViewDefinition d;
    d.name = QStringLiteral("d_company_info");
    d.columns = {Column::text("company_nm", 100), Column::text("address", 100), Column::text("city_nm", 100),
                 Column::text("state_abbrev", 2), Column::text("zip_cd", 10),   Column::text("company_cd", 10),
                 Column::text("company_ph", 13)};
    d.query = QStringLiteral("SELECT ") + selectList(d.columns) + QStringLiteral(" FROM company_db");
    d.updateTable = QStringLiteral("company_db");
    // The key is the company name, not company_cd. The name is also an entry field and a written
    // column, so an edit of it changes the key of the row.
    d.keyColumns = {QStringLiteral("company_nm")};
    d.writtenColumns = columnNames(d.columns);
    d.presentation = DataViewDefinition::Presentation::Form;
    d.fields = {
        field("company_nm", "Company Name", 10, Edit::entry(100)),
        field("company_cd", "Company Code", 20, Edit::entry(10)),
        field("address", "Address", 30, Edit::entry(100)),
        field("city_nm", "City", 40, Edit::entry(100)),
        field("zip_cd", "Zip Code", 50, Edit::entry(10)),
        field("state_abbrev", "State", 60,
              Edit::dropDown(Definitions::d_state_abbrev(), "state_abbrev", "state_abbrev")),
        field("company_ph", "Company Phone", 70, Edit::editMask(phoneMask)),
    };
    return d;
}

DataViewDefinition makeAgencyInfo()
{
    DataViewDefinition d;
    d.name = QStringLiteral("d_agency_info");
    d.columns = {Column::text("agency_nm", 100),  Column::text("agency_cd", 20),   Column::text("agency_address", 100),
                 Column::text("agency_city", 100), Column::text("agency_state", 2), Column::text("agency_zip", 20),
                 Column::text("agency_ph", 13),    Column::text("company_cd", 50)};
    d.query = QStringLiteral("SELECT ") + selectList(d.columns) + QStringLiteral(" FROM agency_db");
    d.updateTable = QStringLiteral("agency_db");
    // The agency code identifies the row. The producer form's agency drop-down stores this same
    // code in producer_info, so both columns are 20 wide.
    d.keyColumns = {QStringLiteral("agency_cd")};
    d.writtenColumns = columnNames(d.columns);
    d.presentation = DataViewDefinition::Presentation::Form;
    d.fields = {
        field("agency_nm", "Agency Name:", 10, Edit::entry(100)),
        field("agency_cd", "Agency Code:", 20, Edit::entry(20)),
        field("agency_address", "Address:", 30, Edit::entry(100)),
        field("agency_city", "City:", 40, Edit::entry(100)),
        field("agency_zip", "Zip Code:", 50, Edit::entry(20)),
        field("agency_state", "State:", 60,
              Edit::dropDown(Definitions::d_state_abbrev(), "state_abbrev", "state_abbrev")),
        field("agency_ph", "Agency Phone:", 70, Edit::editMask(phoneMask)),
        // The agency window fills in the company code.
        hiddenField("company_cd"),
    };
    return d;
}

DataViewDefinition makeCurrates()
{
    DataViewDefinition d;
    d.name = QStringLiteral("d_currates");
    d.columns = {Column::text("state_code", 2),
                 Column::text("county_code", 3),
                 Column::year("year"),
                 Column::text("type_code", 3),
                 Column::text("practice_code", 3),
                 Column::decimal("coverage", 2, 5),
                 Column::text("r_span", 3),
                 Column::decimal("low_aph", 3, 10),
                 Column::decimal("high_aph", 3, 10),
                 Column::decimal("rate", 3, 10)};
    // Also the field order a loaded rate file must have.
    d.query = QStringLiteral("SELECT ") + selectList(d.columns) + QStringLiteral(" FROM current_nisilage_rate");
    d.updateTable = QStringLiteral("current_nisilage_rate");
    // Seven columns are needed to tell rates apart; low_aph, high_aph and rate are the values that
    // belong to such a key.
    d.keyColumns = {QStringLiteral("state_code"), QStringLiteral("county_code"),   QStringLiteral("year"),
                    QStringLiteral("type_code"),  QStringLiteral("practice_code"), QStringLiteral("coverage"),
                    QStringLiteral("r_span")};
    d.writtenColumns = columnNames(d.columns);
    d.presentation = DataViewDefinition::Presentation::Grid;
    // The captions are matched to d.columns by position, so a column added, removed or moved above
    // needs the same change here. With fewer captions than columns, at(i) would run past the end.
    const QStringList captions = {"State Code:", "County Code:", "Year:",     "Type Code:", "Practice Code:",
                                  "Coverage:",   "R Span:",      "Low Aph:",  "High Aph:",  "Rate:"};
    for (int i = 0; i < d.columns.size(); ++i) {
        const Column &column = d.columns.at(i);
        const bool isText = column.type == Column::Type::Text;
        // Tab orders run in steps of ten, from 10 for state_code to 100 for rate. A text field
        // takes its column's width, so state_code gets 2, while years and decimals get 0 and the
        // general number format.
        d.fields << field(column.name, captions.at(i), 10 * (i + 1), Edit::entry(isText ? column.width : 0),
                          isText ? QString() : QStringLiteral("[general]"));
    }
    return d;
}

// A drop-down list: one line per row, no heading, never saved.
DataViewDefinition makeList(const QString &name, const QList<Column> &columns, const QString &from,
                            const QStringList &arguments = {}, const QStringList &hidden = {})
{
    // updateTable, keyColumns and writtenColumns are left unset, as a list serves only for
    // choosing a value.
    DataViewDefinition d;
    d.name = name;
    d.columns = columns;
    // The from text may carry more than a table name: the callers append WHERE, GROUP BY or ORDER
    // BY clauses to it. For d_agency the result is "SELECT agency_cd, agency_nm FROM agency_db".
    d.query = QStringLiteral("SELECT ") + selectList(columns) + QStringLiteral(" FROM ") + from;
    d.arguments = arguments;
    d.presentation = DataViewDefinition::Presentation::Grid;
    // A hidden column stays in the query, so a drop-down can store its value without showing it.
    // The other fields get no caption.
    for (const Column &column : columns)
        d.fields << (hidden.contains(column.name) ? hiddenField(column.name) : readOnlyField(column.name, {}));
    return d;
}

} // namespace

namespace Definitions {

// The static is initialized once, even when several threads make the first call together, and the
// returned pointer shares ownership of it. The first call also builds the state, county, mailing
// state and agency lists that the form's drop-downs use.
std::shared_ptr<const DataViewDefinition> d_producer_info()
{
    static const auto definition = shared(makeProducerInfo);
    return definition;
}

std::shared_ptr<const DataViewDefinition> d_farm_info()
{
    static const auto definition = shared(makeFarmInfo);
    return definition;
}

std::shared_ptr<const DataViewDefinition> d_select_producer()
{
    static const auto definition = shared(makeSelectProducer);
    return definition;
}

std::shared_ptr<const DataViewDefinition> d_company_info()
{
    static const auto definition = shared(makeCompanyInfo);
    return definition;
}

std::shared_ptr<const DataViewDefinition> d_agency_info()
{
    static const auto definition = shared(makeAgencyInfo);
    return definition;
}

std::shared_ptr<const DataViewDefinition> d_currates()
{
    static const auto definition = shared(makeCurrates);
    return definition;
}

std::shared_ptr<const DataViewDefinition> d_state()
{
    // Grouped by both columns so each state is listed once, not once per county.
    static const auto definition = shared([] {
        return makeList(QStringLiteral("d_state"), {Column::text("state_code", 2), Column::text("state_name", 40)},
                        QStringLiteral("st_cnty GROUP BY state_code, state_name"));
    });
    return definition;
}

// The counties depend on a state: a retrieval has to pass a state code, and without the condition
// the list would mix the counties of all states.
std::shared_ptr<const DataViewDefinition> d_county()
{
    static const auto definition = shared([] {
        return makeList(QStringLiteral("d_county"), {Column::text("county_code", 3), Column::text("county_name", 40)},
                        QStringLiteral("st_cnty WHERE state_code = :state_code"), {QStringLiteral("state_code")});
    });
    return definition;
}

// The name state_abbrev is both the table and its only selected column, so the drop-downs using
// this list show and store the same value.
std::shared_ptr<const DataViewDefinition> d_state_abbrev()
{
    static const auto definition = shared([] {
        return makeList(QStringLiteral("d_state_abbrev"), {Column::text("state_abbrev", 2)},
                        QStringLiteral("state_abbrev ORDER BY state_abbrev ASC"));
    });
    return definition;
}

// agency_cd is hidden but fetched: the producer form shows agency_nm from this list and stores
// agency_cd.
std::shared_ptr<const DataViewDefinition> d_agency()
{
    static const auto definition = shared([] {
        return makeList(QStringLiteral("d_agency"), {Column::text("agency_cd", 20), Column::text("agency_nm", 100)},
                        QStringLiteral("agency_db"), {}, {QStringLiteral("agency_cd")});
    });
    return definition;
}

// Compares the exact name, including case, with each definition in turn. The list is spelled out
// by hand, so a new definition is found here only once its accessor is added, and the first call
// builds all those not built yet.
std::shared_ptr<const DataViewDefinition> byName(const QString &name)
{
    for (const auto &definition : {d_producer_info(), d_farm_info(), d_select_producer(), d_company_info(),
                                   d_agency_info(), d_currates(), d_state(), d_county(), d_state_abbrev(), d_agency()}) {
        if (definition->name == name)
            return definition;
    }
    return nullptr;
}

} // namespace Definitions
