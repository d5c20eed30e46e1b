-- Tuvary tables for SQLite. Decimal columns have NUMERIC affinity so that range
-- comparisons stay numeric; SQLite ignores VARCHAR lengths, so each text column
-- checks its width itself. Key columns are NOT NULL, as in a PostgreSQL primary key.
-- SQLite stores whatever it is given, so each number column refuses what its
-- PostgreSQL counterpart cannot hold: text, values beyond its digits, and more
-- decimal places than it keeps. Both engines then give the same figures.

CREATE TABLE producer_info (
    first_name      VARCHAR(40) CHECK (length(first_name) <= 40),
    last_name       VARCHAR(40) CHECK (length(last_name) <= 40),
    company_name    VARCHAR(50) CHECK (length(company_name) <= 50),
    ssn_taxid       VARCHAR(12) NOT NULL CHECK (length(ssn_taxid) <= 12),
    state_code      VARCHAR(2) NOT NULL CHECK (length(state_code) <= 2),
    county_code     VARCHAR(3) NOT NULL CHECK (length(county_code) <= 3),
    address         VARCHAR(50) CHECK (length(address) <= 50),
    city            VARCHAR(50) CHECK (length(city) <= 50),
    zip_code        VARCHAR(15) CHECK (length(zip_code) <= 15),
    contract_number VARCHAR(15) CHECK (length(contract_number) <= 15),
    id_type         VARCHAR(1) CHECK (length(id_type) <= 1),
    county_name     VARCHAR(40) CHECK (length(county_name) <= 40),
    state_abbrev    VARCHAR(2) CHECK (length(state_abbrev) <= 2),
    agency_cd       VARCHAR(20) CHECK (length(agency_cd) <= 20),
    PRIMARY KEY (ssn_taxid, state_code, county_code)
);

CREATE TABLE farm_info (
    year        INTEGER NOT NULL
        CHECK (typeof(year) = 'integer' AND year BETWEEN -2147483648 AND 2147483647),
    ssn_taxid   VARCHAR(14) NOT NULL CHECK (length(ssn_taxid) <= 14),
    stat_code   VARCHAR(2) NOT NULL CHECK (length(stat_code) <= 2),
    county_code VARCHAR(3) NOT NULL CHECK (length(county_code) <= 3),
    crop_code   VARCHAR(4) CHECK (length(crop_code) <= 4),
    liability   NUMERIC(14,2)
        CHECK (liability IS NULL OR (typeof(liability) IN ('integer', 'real') AND abs(liability) < 1e12 AND liability = round(liability, 2))),
    premium     NUMERIC(14,2)
        CHECK (premium IS NULL OR (typeof(premium) IN ('integer', 'real') AND abs(premium) < 1e12 AND premium = round(premium, 2))),
    indemnity   NUMERIC(14,2)
        CHECK (indemnity IS NULL OR (typeof(indemnity) IN ('integer', 'real') AND abs(indemnity) < 1e12 AND indemnity = round(indemnity, 2))),
    acres_plt   NUMERIC(12,2)
        CHECK (acres_plt IS NULL OR (typeof(acres_plt) IN ('integer', 'real') AND abs(acres_plt) < 1e10 AND acres_plt = round(acres_plt, 2))),
    yield       NUMERIC(10,2)
        CHECK (yield IS NULL OR (typeof(yield) IN ('integer', 'real') AND abs(yield) < 1e8 AND yield = round(yield, 2))),
    PRIMARY KEY (year, ssn_taxid, stat_code, county_code),
    -- A crop year belongs to a producer. Checked at the commit, so that a
    -- producer's key and the keys of its crop years change in one save.
    FOREIGN KEY (ssn_taxid, stat_code, county_code) REFERENCES producer_info (ssn_taxid, state_code, county_code)
        DEFERRABLE INITIALLY DEFERRED
);
CREATE INDEX farm_info_producer ON farm_info (ssn_taxid, stat_code, county_code, year);

CREATE TABLE current_nisilage_rate (
    state_code    VARCHAR(2) NOT NULL CHECK (length(state_code) <= 2),
    county_code   VARCHAR(3) NOT NULL CHECK (length(county_code) <= 3),
    year          INTEGER NOT NULL
        CHECK (typeof(year) = 'integer' AND year BETWEEN -2147483648 AND 2147483647),
    type_code     VARCHAR(3) NOT NULL CHECK (length(type_code) <= 3),
    practice_code VARCHAR(3) NOT NULL CHECK (length(practice_code) <= 3),
    coverage      NUMERIC(5,2) NOT NULL
        CHECK (typeof(coverage) IN ('integer', 'real') AND abs(coverage) < 1e3 AND coverage = round(coverage, 2)),
    r_span        VARCHAR(3) NOT NULL CHECK (length(r_span) <= 3),
    low_aph       NUMERIC(10,3)
        CHECK (low_aph IS NULL OR (typeof(low_aph) IN ('integer', 'real') AND abs(low_aph) < 1e7 AND low_aph = round(low_aph, 3))),
    high_aph      NUMERIC(10,3)
        CHECK (high_aph IS NULL OR (typeof(high_aph) IN ('integer', 'real') AND abs(high_aph) < 1e7 AND high_aph = round(high_aph, 3))),
    rate          NUMERIC(10,3)
        CHECK (rate IS NULL OR (typeof(rate) IN ('integer', 'real') AND abs(rate) < 1e7 AND rate = round(rate, 3))),
    PRIMARY KEY (state_code, county_code, year, type_code, practice_code, coverage, r_span)
);

CREATE TABLE tuvary_92 (
    state_code       VARCHAR(2) CHECK (length(state_code) <= 2),
    county_code      VARCHAR(3) CHECK (length(county_code) <= 3),
    type_code        VARCHAR(3) CHECK (length(type_code) <= 3),
    practice_code    VARCHAR(3) CHECK (length(practice_code) <= 3),
    r_span           VARCHAR(3) CHECK (length(r_span) <= 3),
    low_aph          NUMERIC(10,3)
        CHECK (low_aph IS NULL OR (typeof(low_aph) IN ('integer', 'real') AND abs(low_aph) < 1e7 AND low_aph = round(low_aph, 3))),
    high_aph         NUMERIC(10,3)
        CHECK (high_aph IS NULL OR (typeof(high_aph) IN ('integer', 'real') AND abs(high_aph) < 1e7 AND high_aph = round(high_aph, 3))),
    rate_coverage_65 NUMERIC(10,3)
        CHECK (rate_coverage_65 IS NULL OR (typeof(rate_coverage_65) IN ('integer', 'real') AND abs(rate_coverage_65) < 1e7 AND rate_coverage_65 = round(rate_coverage_65, 3)))
);
CREATE INDEX tuvary_92_county ON tuvary_92 (state_code, county_code);

CREATE TABLE t_yield (
    state_code  VARCHAR(2) CHECK (length(state_code) <= 2),
    county_code VARCHAR(3) CHECK (length(county_code) <= 3),
    t_yield     NUMERIC(10,3)
        CHECK (t_yield IS NULL OR (typeof(t_yield) IN ('integer', 'real') AND abs(t_yield) < 1e7 AND t_yield = round(t_yield, 3)))
);
CREATE INDEX t_yield_county ON t_yield (state_code, county_code);

CREATE TABLE st_cnty (
    state_code  VARCHAR(2) NOT NULL CHECK (length(state_code) <= 2),
    state_name  VARCHAR(40) CHECK (length(state_name) <= 40),
    county_code VARCHAR(3) NOT NULL CHECK (length(county_code) <= 3),
    county_name VARCHAR(40) CHECK (length(county_name) <= 40),
    PRIMARY KEY (state_code, county_code)
);

CREATE TABLE state_abbrev (
    state_abbrev VARCHAR(2) NOT NULL PRIMARY KEY CHECK (length(state_abbrev) <= 2)
);

CREATE TABLE agency_db (
    agency_nm      VARCHAR(100) CHECK (length(agency_nm) <= 100),
    agency_cd      VARCHAR(20) NOT NULL PRIMARY KEY CHECK (length(agency_cd) <= 20),
    agency_address VARCHAR(100) CHECK (length(agency_address) <= 100),
    agency_city    VARCHAR(100) CHECK (length(agency_city) <= 100),
    agency_state   VARCHAR(2) CHECK (length(agency_state) <= 2),
    agency_zip     VARCHAR(20) CHECK (length(agency_zip) <= 20),
    agency_ph      VARCHAR(13) CHECK (length(agency_ph) <= 13),
    company_cd     VARCHAR(50) CHECK (length(company_cd) <= 50)
);

CREATE TABLE company_db (
    company_nm   VARCHAR(100) NOT NULL PRIMARY KEY CHECK (length(company_nm) <= 100),
    address      VARCHAR(100) CHECK (length(address) <= 100),
    city_nm      VARCHAR(100) CHECK (length(city_nm) <= 100),
    state_abbrev VARCHAR(2) CHECK (length(state_abbrev) <= 2),
    zip_cd       VARCHAR(10) CHECK (length(zip_cd) <= 10),
    company_cd   VARCHAR(10) CHECK (length(company_cd) <= 10),
    company_ph   VARCHAR(13) CHECK (length(company_ph) <= 13)
);
