#include "services/DemoData.h"

#include "data/BulkWriter.h"
#include "data/Connection.h"
#include "exchange/CsvWriter.h"
#include "core/Decimal.h"
#include "data/Savepoint.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QTextStream>

namespace {

// ---------------------------------------------------------------------------
// County rates

// The yield bands of the rate tables. Silage rows carry the band in tons
// (0.15 tons of silage per bushel of grain), grain rows in bushels. The factor
// scales a county's span R05 rate: higher yields carry less risk.
struct RateBand
{
    const char *span;
    int lowBushels;
    int highBushels;
    const char *factor;
};

const RateBand rateBands[] = {
    {"R01", 0, 59, "1.45"},    {"R02", 60, 79, "1.30"},   {"R03", 80, 99, "1.15"},
    {"R04", 100, 119, "1.06"}, {"R05", 120, 139, "1.00"}, {"R06", 140, 159, "0.94"},
    {"R07", 160, 179, "0.89"}, {"R08", 180, 999, "0.85"},
};
const char silageSpan[] = "R05";
const char nonIrrigatedPractice[] = "003";
const char rateCoverage[] = "0.75";

struct DemoCounty
{
    const char *stateCode;
    const char *countyCode;
    const char *silageType;   // "026" or "028"
    const char *grainType;    // "016" or "029"
    const char *silageR05[3]; // span R05 silage rate of the three rate years, oldest first (a fraction)
    const char *silageBase;   // base-year silage rate of span R05 at 65% coverage, in percent
    const char *grainBase;    // base-year grain rate at 65% coverage for 120 to 139 bushels, in percent
    const char *tYieldTons;   // transitional yield in tons of silage; nullptr: none on file
};

// A dozen corn counties of the northern plains and the corn belt. Dane County
// has no transitional yield on file, so its producers are rated with a T-yield
// of 0.
const DemoCounty demoCounties[] = {
    {"46", "017", "026", "016", {"0.062", "0.064", "0.066"}, "5.500", "4.800", "15.000"}, // Buffalo, SD
    {"46", "011", "026", "016", {"0.051", "0.052", "0.054"}, "4.600", "4.100", "21.000"}, // Brookings, SD
    {"38", "003", "026", "016", {"0.068", "0.070", "0.071"}, "5.900", "5.300", "16.500"}, // Barnes, ND
    {"38", "017", "026", "016", {"0.063", "0.064", "0.066"}, "5.400", "4.900", "18.000"}, // Cass, ND
    {"19", "169", "026", "016", {"0.038", "0.039", "0.040"}, "3.300", "2.900", "27.000"}, // Story, IA
    {"19", "015", "026", "016", {"0.040", "0.041", "0.041"}, "3.400", "3.000", "26.250"}, // Boone, IA
    {"31", "079", "028", "029", {"0.044", "0.045", "0.047"}, "3.900", "3.500", "25.500"}, // Hall, NE
    {"31", "141", "026", "016", {"0.046", "0.047", "0.048"}, "4.000", "3.600", "24.750"}, // Platte, NE
    {"27", "129", "026", "016", {"0.045", "0.046", "0.047"}, "3.800", "3.400", "25.200"}, // Renville, MN
    {"27", "043", "026", "016", {"0.043", "0.044", "0.045"}, "3.700", "3.300", "25.950"}, // Faribault, MN
    {"17", "113", "028", "029", {"0.035", "0.036", "0.037"}, "3.000", "2.700", "28.500"}, // McLean, IL
    {"55", "025", "026", "016", {"0.049", "0.050", "0.052"}, "4.200", "3.800", nullptr},  // Dane, WI
};

// ---------------------------------------------------------------------------
// Company, agencies and producers

const char companyCode[] = "FHM01";

struct DemoAgency
{
    const char *name;
    const char *code;
    const char *address;
    const char *city;
    const char *state;
    const char *zip;
    const char *phone;
};

const DemoAgency demoAgencies[] = {
    {"Missouri River Crop Agency", "MRC-0105", "214 N Main St", "Chamberlain", "SD", "57325", "(605)555-0134"},
    {"Dahl & Sons Insurance Agency", "DSA-0210", "118 Central Ave N", "Valley City", "ND", "58072",
     "(701)555-0187"},
};

struct DemoProducer
{
    const char *firstName;
    const char *lastName;
    const char *companyName;
    const char *ssnTaxid;
    const char *stateCode;
    const char *countyCode;
    const char *address;
    const char *city;
    const char *stateAbbrev;
    const char *zipCode;
    const char *contractNumber;
    const char *agencyCode;
    int yearsBeforeLast; // the newest history year is the last crop year minus this
    int uninsuredYears;  // the oldest years of the history carry no insurance
    const char *acres;   // acres of a typical planted year
    const char *premiumRate;
    // Bushels per acre, oldest year first; "-" is a year without corn planted.
    const char *yields;
};

// The comment after each producer says what the worksheet makes of the history.
const DemoProducer demoProducers[] = {
    {"Lars", "Kvale", nullptr, "987-65-4301", "46", "017", "28150 SD Hwy 34", "Gann Valley", "SD", "57341",
     "46017-100231", "MRC-0105", 0, 1, "320.00", "0.058",
     "118.40 126.75 97.20 131.00 122.60 64.30 128.90 135.40 119.80 141.20 110.50 133.70"}, // rated
    {"Ruth", "Hendricks", nullptr, "987-65-4312", "46", "017", "30412 239th St", "Gann Valley", "SD", "57341",
     "46017-100487", "MRC-0105", 0, 2, "185.50", "0.061",
     "102.30 94.80 111.60 88.20 120.40 59.70 115.30 108.90 124.10"}, // rated
    {"Ruth", "Hendricks", nullptr, "987-65-4312", "46", "011", "30412 239th St", "Gann Valley", "SD", "57341",
     "46011-200118", "MRC-0105", 1, 0, "240.00", "0.049",
     "148.20 155.60 139.90 162.30 151.80 158.40"}, // rated; same person, second county
    {"Peder", "Olson", nullptr, "987-65-4323", "38", "003", "11620 36th St SE", "Valley City", "ND", "58072",
     "38003-300562", "DSA-0210", 0, 0, "455.00", "0.064",
     "96.40 103.80 88.10 112.50 99.70 57.20 108.30 115.90 101.40 94.60 119.20 106.80 62.90 113.40"}, // rated
    {"Mary", "Haugen", nullptr, "987-65-4334", "38", "003", "2040 Main St W", "Sanborn", "ND", "58480",
     "38003-300871", "DSA-0210", 0, 0, "160.00", "0.072",
     "215.30 48.20 44.90 226.00 51.70 39.50 47.30 50.10 41.80 50.60"}, // two non-loss years
    {"Erik", "Lindqvist", "Red River Seed Farms LLC", "45-9876501", "38", "017", "4501 Main Ave", "Fargo", "ND",
     "58103", "38017-400215", "DSA-0210", 0, 0, "1210.00", "0.052",
     "138.60 145.20 131.90 152.40 127.30 149.80 141.10 156.70"}, // rated
    {"Patrick", "O'Connor", nullptr, "987-65-4345", "19", "169", "1834 Lincoln Hwy", "Nevada", "IA", "50201",
     "19169-500344", "MRC-0105", 0, 1, "290.00", "0.045",
     "176.20 183.40 169.80 191.30 112.60 188.70 179.50 195.20 172.40 186.90 190.10"}, // rated
    {"Linda", "Carlson", nullptr, "987-65-4356", "19", "015", "1127 X Ave", "Boone", "IA", "50036",
     "19015-500792", "MRC-0105", 0, 0, "210.00", "0.047",
     "171.20 - 165.80 - 178.00 182.50"}, // four planted years
    {"Dennis", "Schuett", nullptr, "987-65-4367", "19", "141", "5210 Polk Ave", "Primghar", "IA", "51245",
     "19141-501103", "MRC-0105", 0, 0, "380.00", "0.050",
     "162.30 170.10 158.60 175.40 168.90 181.20 173.50 166.80 179.90 184.60 171.30 186.20"}, // no county rates
    {"Miguel", "Reyes", nullptr, "987-65-4378", "31", "079", "3615 W Stolley Park Rd", "Grand Island", "NE", "68801",
     "31079-600427", "MRC-0105", 0, 0, "515.00", "0.043",
     "168.40 174.90 161.20 180.30 93.70 177.60 183.10 170.50 186.40 179.20"}, // rated
    {"Karen", "Wolfe", nullptr, "987-65-4389", "31", "141", "2307 23rd St", "Columbus", "NE", "68601",
     "31141-600915", "MRC-0105", 1, 0, "150.00", "0.046", "188.00 176.50 - 192.30 169.90"}, // four planted years
    {"Thomas", "Bauer", nullptr, "987-65-4390", "27", "129", "73140 County Rd 6", "Olivia", "MN", "56277",
     "27129-700238", "DSA-0210", 0, 2, "430.00", "0.044",
     "171.30 164.80 178.20 159.60 185.40 176.90 110.20 182.70 188.30"}, // rated
    {"Janet", "Olstad", nullptr, "987-65-4411", "27", "043", "415 N Main St", "Blue Earth", "MN", "56013",
     "27043-700651", "DSA-0210", 0, 0, "175.00", "0.069",
     "- 228.40 45.00 44.30 38.60 236.20 41.90 43.10 46.00 47.70 40.20"}, // two non-loss years
    {"David", "Yoder", nullptr, "987-65-4422", "17", "113", "24988 E 1500 North Rd", "Bloomington", "IL", "61704",
     "17113-800119", "MRC-0105", 0, 0, "640.00", "0.038",
     "188.20 195.40 201.30 184.90 199.60 207.20 143.80 198.10 204.50 192.70 209.30 196.40 202.80"}, // rated
    {"Ellen", "Kowalski", nullptr, "987-65-4433", "55", "025", "6820 County Hwy K", "Waunakee", "WI", "53597",
     "55025-900305", "MRC-0105", 0, 1, "260.00", "0.048",
     "162.40 170.80 155.30 174.60 168.10 121.50 176.20 171.90"}, // rated, no T-yield on file
    {"Gerald", "Vance", nullptr, "987-65-4444", "19", "153", "8812 Pacific St", "Omaha", "NE", "68114",
     "19153-501560", "MRC-0105", 0, 0, "95.00", "0.052",
     "158.20 165.40 149.70 171.30 160.80 167.50 172.90"}, // no county rates
    {"Dale", "Brekke", "Sioux Valley Farms Inc.", "46-0123457", "46", "011", "1204 Sixth St", "Brookings", "SD",
     "57006", "46011-200463", "MRC-0105", 0, 0, "780.00", "0.050",
     "160.40 - 172.80 155.00 - 168.30 174.10"}, // rated with exactly five planted years
    {"Arne", "Fossum", nullptr, "987-65-4455", "38", "017", "16495 County Rd 10", "Casselton", "ND", "58012",
     "38017-400588", "DSA-0210", 0, 0, "340.00", "0.066",
     "205.00 48.50 42.00 212.00 44.70 51.30 52.00 50.10 46.90 47.80"}, // rated: 52.00 meets the guarantee of 52
    {"Hannah", "Meier", nullptr, "987-65-4466", "19", "169", "2519 Duff Ave", "Ames", "IA", "50010",
     "19169-500918", "MRC-0105", 0, 3, "220.00", "0.046",
     "174.20 - 181.60 168.30 - 185.90 177.40 - 190.20 183.60 - 179.80 187.30 192.40"}, // rated, ten of fourteen
    {"Walt", "Jorgensen", nullptr, "987-65-4477", "31", "079", "1907 N Webb Rd", "Grand Island", "NE", "68803",
     "31079-600702", "MRC-0105", 0, 0, "300.00", "0.071",
     "152.30 98.60 161.80 88.40 157.20 104.70 149.90 92.10 163.40 155.80"}, // rated
};

// Crop years the demo database lacks, for demo-history.csv.
struct DemoExtraYear
{
    const char *ssnTaxid;
    const char *stateCode;
    const char *countyCode;
    int yearsBeforeLast;
    const char *liability;
    const char *premium;
    const char *indemnity;
    const char *acres;
    const char *yield;
};

const DemoExtraYear demoExtraYears[] = {
    {"987-65-4312", "46", "011", 0, "50112.00", "2455.49", "0.00", "227.50", "161.20"},
    // Mended (the minus sign removed), it gives Karen Wolfe her fifth planted year.
    {"987-65-4389", "31", "141", 0, "-31240.50", "1437.06", "0.00", "162.50", "181.40"},
    {"987-65-4356", "19", "015", 6, "34150.25", "1605.06", "2210.75", "197.50", "131.60"},
    {"987-65-4356", "19", "015", 7, "33980.00", "1597.06", "0.00", "222.50", "168.90"},
};

const char cornCrop[] = "041";
const char unplantedYear[] = "-";

// ---------------------------------------------------------------------------
// Writing

CellValue text(const char *value)
{
    return CellValue(value);
}

Decimal number(const char *value)
{
    return Decimal::fromString(QString::fromLatin1(value));
}

// The prepared inserts of the demo tables. They are made before the fill's
// savepoint, so that a failed fill is rolled back while they still exist: a
// prepared statement cannot be freed inside PostgreSQL's aborted transaction.
struct DemoTables
{
    explicit DemoTables(Connection &connection)
        : counties(connection, "st_cnty", {"state_code", "state_name", "county_code", "county_name"}),
          abbreviations(connection, "state_abbrev", {"state_abbrev"}),
          company(connection, "company_db",
                  {"company_nm", "address", "city_nm", "state_abbrev", "zip_cd", "company_cd", "company_ph"}),
          agencies(connection, "agency_db",
                   {"agency_nm", "agency_cd", "agency_address", "agency_city", "agency_state", "agency_zip",
                    "agency_ph", "company_cd"}),
          rates(connection, "current_nisilage_rate",
                {"state_code", "county_code", "year", "type_code", "practice_code", "coverage", "r_span", "low_aph",
                 "high_aph", "rate"}),
          baseRates(connection, "tuvary_92",
                    {"state_code", "county_code", "type_code", "practice_code", "r_span", "low_aph", "high_aph",
                     "rate_coverage_65"}),
          tYields(connection, "t_yield", {"state_code", "county_code", "t_yield"}),
          producers(connection, "producer_info",
                    {"first_name", "last_name", "company_name", "ssn_taxid", "state_code", "county_code", "address",
                     "city", "zip_code", "contract_number", "id_type", "county_name", "state_abbrev", "agency_cd"}),
          history(connection, "farm_info",
                  {"year", "ssn_taxid", "stat_code", "county_code", "crop_code", "liability", "premium", "indemnity",
                   "acres_plt", "yield"})
    {
    }

    BulkWriter counties;
    BulkWriter abbreviations;
    BulkWriter company;
    BulkWriter agencies;
    BulkWriter rates;
    BulkWriter baseRates;
    BulkWriter tYields;
    BulkWriter producers;
    BulkWriter history;
};

// The rows of a comma-separated resource after its header line. The files hold
// plain fields: no quoting and no comma inside a field.
bool readCsv(Connection &connection, const QString &resource, int fieldCount, QList<QStringList> *rows)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        connection.recordError(QStringLiteral("-1"), QStringLiteral("The demo file %1 cannot be read.").arg(resource));
        return false;
    }
    QTextStream in(&file);
    in.readLine();
    for (int line = 2; !in.atEnd(); ++line) {
        const QString record = in.readLine().trimmed();
        if (record.isEmpty())
            continue;
        const QStringList fields = record.split(QLatin1Char(','));
        if (fields.size() != fieldCount) {
            connection.recordError(QStringLiteral("-1"), QStringLiteral("Line %1 of the demo file %2 has %3 fields "
                                                                        "instead of %4.")
                                                             .arg(line)
                                                             .arg(resource)
                                                             .arg(fields.size())
                                                             .arg(fieldCount));
            return false;
        }
        rows->append(fields);
    }
    return true;
}

// The county list styles one territory by its full name, which is wider than
// st_cnty.state_name holds; the database keeps its usual short name.
QString stateName(const QString &listedName)
{
    if (listedName == QLatin1String("Commonwealth of the Northern Mariana Islands"))
        return QStringLiteral("Northern Mariana Islands");
    return listedName;
}

QString countyKey(const QString &stateCode, const QString &countyCode)
{
    return stateCode + QLatin1Char('/') + countyCode;
}

// Writes st_cnty and state_abbrev and returns the county names by county key.
bool writeStatesAndCounties(Connection &connection, DemoTables &tables, QHash<QString, QString> *countyNames)
{
    QList<QStringList> counties;
    if (!readCsv(connection, QStringLiteral(":/demo/st_cnty.csv"), 4, &counties))
        return false;
    for (const QStringList &county : counties) {
        if (!tables.counties.insert({county.at(0), stateName(county.at(1)), county.at(2), county.at(3)}))
            return false;
        countyNames->insert(countyKey(county.at(0), county.at(2)), county.at(3));
    }

    QList<QStringList> abbreviations;
    if (!readCsv(connection, QStringLiteral(":/demo/state_abbrev.csv"), 1, &abbreviations))
        return false;
    for (const QStringList &abbreviation : abbreviations) {
        if (!tables.abbreviations.insert({abbreviation.at(0)}))
            return false;
    }
    return true;
}

bool writeCompanyAndAgencies(DemoTables &tables)
{
    if (!tables.company.insert({text("Farmers' Heartland Mutual Insurance Co."), text("1200 Grand Ave"),
                               text("Des Moines"), text("IA"), text("50309"), text(companyCode),
                               text("(515)555-0100")}))
        return false;

    for (const DemoAgency &agency : demoAgencies) {
        if (!tables.agencies.insert({text(agency.name), text(agency.code), text(agency.address), text(agency.city),
                                  text(agency.state), text(agency.zip), text(agency.phone), text(companyCode)}))
            return false;
    }
    return true;
}

// A silage row's yield band in tons, and its rate from the county's span
// R05 rate of the year.
Decimal lowTons(const RateBand &band)
{
    return Decimal(band.lowBushels) * number("0.15");
}

Decimal highTons(const RateBand &band)
{
    return Decimal(band.highBushels + 1) * number("0.15") - number("0.001");
}

Decimal silageRate(const RateBand &band, const Decimal &r05)
{
    return (r05 * number(band.factor)).rounded(3);
}

bool writeCountyRates(DemoTables &tables, int lastCropYear)
{
    for (const DemoCounty &county : demoCounties) {
        for (const RateBand &band : rateBands) {
            const Decimal factor = number(band.factor);
            const Decimal low = lowTons(band);
            const Decimal high = highTons(band);
            for (int yearIndex = 0; yearIndex < 3; ++yearIndex) {
                const int year = lastCropYear - 2 + yearIndex;
                const Decimal rate = silageRate(band, number(county.silageR05[yearIndex]));
                if (!tables.rates.insert({text(county.stateCode), text(county.countyCode), year, text(county.silageType),
                                        text(nonIrrigatedPractice), CellValue(number(rateCoverage)),
                                        text(band.span), CellValue(low),
                                        CellValue(high), CellValue(rate)}))
                    return false;
            }
            if (qstrcmp(band.span, silageSpan) == 0
                && !tables.baseRates.insert({text(county.stateCode), text(county.countyCode), text(county.silageType),
                                           text(nonIrrigatedPractice), text(band.span), CellValue(low),
                                           CellValue(high),
                                           CellValue(number(county.silageBase))}))
                return false;
            const Decimal grainRate = (number(county.grainBase) * factor).rounded(3);
            if (!tables.baseRates.insert({text(county.stateCode), text(county.countyCode), text(county.grainType),
                                        text(nonIrrigatedPractice), text(band.span),
                                        CellValue(Decimal(band.lowBushels)),
                                        CellValue(Decimal(band.highBushels)),
                                        CellValue(grainRate)}))
                return false;
        }
        if (county.tYieldTons
            && !tables.tYields.insert({text(county.stateCode), text(county.countyCode),
                                     CellValue(number(county.tYieldTons))}))
            return false;
    }
    return true;
}

// Acres vary a little from year to year around the producer's typical field.
Decimal plantedAcres(const DemoProducer &producer, int year)
{
    return (number(producer.acres) + Decimal((year * 7) % 5 - 2) * number("12.5")).rounded(2);
}

// A projected corn price per bushel between 3.50 and 5.70 dollars.
Decimal projectedPrice(int year)
{
    return number("3.50") + Decimal((year * 37) % 23) * number("0.10");
}

// The insurance figures follow a 75% policy on the producer's mean yield: the
// liability insures 75% of it at the year's price, and a yield below that
// pays the shortfall.
bool writeHistory(BulkWriter &history, const DemoProducer &producer, int lastCropYear)
{
    const QStringList yields = QString::fromLatin1(producer.yields).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int firstYear = lastCropYear - producer.yearsBeforeLast - int(yields.size()) + 1;
    Decimal totalYield(0);
    int plantedYears = 0;
    for (const QString &yield : yields) {
        if (yield != QLatin1String(unplantedYear)) {
            totalYield = totalYield + Decimal::fromString(yield);
            ++plantedYears;
        }
    }
    const Decimal coveredYield = (totalYield / Decimal(plantedYears)).rounded(0) * number(rateCoverage);
    const Decimal none = number("0.00");

    for (int index = 0; index < yields.size(); ++index) {
        const int year = firstYear + index;
        const bool planted = yields.at(index) != QLatin1String(unplantedYear);
        const Decimal acres = planted ? plantedAcres(producer, year) : none;
        const Decimal yield = planted ? Decimal::fromString(yields.at(index)) : none;
        Decimal liability; // null: the year was not insured
        Decimal premium;
        Decimal indemnity;
        if (index >= producer.uninsuredYears) {
            const Decimal price = projectedPrice(year);
            liability = (acres * coveredYield * price).rounded(2);
            premium = (liability * number(producer.premiumRate)).rounded(2);
            indemnity = yield < coveredYield ? ((coveredYield - yield) * acres * price).rounded(2) : none;
        }
        if (!history.insert({year, text(producer.ssnTaxid), text(producer.stateCode), text(producer.countyCode),
                                text(cornCrop), CellValue(liability), CellValue(premium),
                                CellValue(indemnity), CellValue(acres),
                                CellValue(yield)}))
            return false;
    }
    return true;
}

bool writeProducers(Connection &connection, DemoTables &tables, const QHash<QString, QString> &countyNames,
                    int lastCropYear)
{
    for (const DemoProducer &producer : demoProducers) {
        const QString key = countyKey(QString::fromLatin1(producer.stateCode), QString::fromLatin1(producer.countyCode));
        if (!countyNames.contains(key)) {
            connection.recordError(QStringLiteral("-1"),
                                   QStringLiteral("The demo county %1 is missing from the county list.").arg(key));
            return false;
        }
        if (!tables.producers.insert({text(producer.firstName), text(producer.lastName), text(producer.companyName),
                                    text(producer.ssnTaxid), text(producer.stateCode), text(producer.countyCode),
                                    text(producer.address), text(producer.city), text(producer.zipCode),
                                    text(producer.contractNumber), text(nullptr), countyNames.value(key),
                                    text(producer.stateAbbrev), text(producer.agencyCode)})
            || !writeHistory(tables.history, producer, lastCropYear))
            return false;
    }
    return true;
}

bool writeAll(Connection &connection, DemoTables &tables, int lastCropYear)
{
    QHash<QString, QString> countyNames;
    return writeStatesAndCounties(connection, tables, &countyNames) && writeCompanyAndAgencies(tables)
           && writeCountyRates(tables, lastCropYear) && writeProducers(connection, tables, countyNames, lastCropYear);
}

} // namespace

bool DemoData::fill(Connection &connection, int lastCropYear)
{
    DemoTables tables(connection);
    Savepoint savepoint(connection, Savepoint::Access::Write);
    return savepoint.isOpen() && writeAll(connection, tables, lastCropYear) && savepoint.release();
}

QList<QStringList> DemoData::nextYearRates(int lastCropYear)
{
    QList<QStringList> rows;
    for (const DemoCounty &county : demoCounties) {
        // The county's rate moves on as it did over the years on file.
        const Decimal oldest = number(county.silageR05[0]);
        const Decimal newest = number(county.silageR05[2]);
        const Decimal r05 = (newest + (newest - oldest) / Decimal(2)).rounded(3);
        for (const RateBand &band : rateBands) {
            rows.append({QString::fromLatin1(county.stateCode), QString::fromLatin1(county.countyCode),
                         QString::number(lastCropYear + 1), QString::fromLatin1(county.silageType),
                         QString::fromLatin1(nonIrrigatedPractice), QString::fromLatin1(rateCoverage),
                         QString::fromLatin1(band.span), lowTons(band).rounded(3).toString(),
                         highTons(band).rounded(3).toString(), silageRate(band, r05).toString()});
        }
    }
    return rows;
}

QByteArray DemoData::historyCsv(int lastCropYear)
{
    QByteArray text;
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    CsvWriter writer(buffer);
    writer.writeByteOrderMark();
    writer.writeRecord({"year", "ssn_taxid", "stat_code", "county_code", "crop_code", "liability", "premium",
                        "indemnity", "acres_plt", "yield"});
    for (const DemoExtraYear &row : demoExtraYears)
        writer.writeRecord({QString::number(lastCropYear - row.yearsBeforeLast), row.ssnTaxid, row.stateCode,
                            row.countyCode, cornCrop, row.liability, row.premium, row.indemnity, row.acres, row.yield});
    return text;
}
