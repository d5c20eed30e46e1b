-- Tuvary tables for PostgreSQL. Decimal places are part of each NUMERIC type;
-- text widths are VARCHAR lengths, so the server refuses a value too wide.

CREATE TABLE producer_info (
    first_name      VARCHAR(40),
    last_name       VARCHAR(40),
    company_name    VARCHAR(50),
    ssn_taxid       VARCHAR(12),
    state_code      VARCHAR(2),
    county_code     VARCHAR(3),
    address         VARCHAR(50),
    city            VARCHAR(50),
    zip_code        VARCHAR(15),
    contract_number VARCHAR(15),
    id_type         VARCHAR(1),
    county_name     VARCHAR(40),
    state_abbrev    VARCHAR(2),
    agency_cd       VARCHAR(20),
    PRIMARY KEY (ssn_taxid, state_code, county_code)
);

CREATE TABLE farm_info (
    year        INTEGER,
    ssn_taxid   VARCHAR(14),
    stat_code   VARCHAR(2),
    county_code VARCHAR(3),
    crop_code   VARCHAR(4),
    liability   NUMERIC(14,2),
    premium     NUMERIC(14,2),
    indemnity   NUMERIC(14,2),
    acres_plt   NUMERIC(12,2),
    yield       NUMERIC(10,2),
    PRIMARY KEY (year, ssn_taxid, stat_code, county_code),
    -- A crop year belongs to a producer. Checked at the commit, so that a
    -- producer's key and the keys of its crop years change in one save.
    FOREIGN KEY (ssn_taxid, stat_code, county_code) REFERENCES producer_info (ssn_taxid, state_code, county_code)
        DEFERRABLE INITIALLY DEFERRED
);
CREATE INDEX farm_info_producer ON farm_info (ssn_taxid, stat_code, county_code, year);

CREATE TABLE current_nisilage_rate (
    state_code    VARCHAR(2),
    county_code   VARCHAR(3),
    year          INTEGER,
    type_code     VARCHAR(3),
    practice_code VARCHAR(3),
    coverage      NUMERIC(5,2),
    r_span        VARCHAR(3),
    low_aph       NUMERIC(10,3),
    high_aph      NUMERIC(10,3),
    rate          NUMERIC(10,3),
    PRIMARY KEY (state_code, county_code, year, type_code, practice_code, coverage, r_span)
);

CREATE TABLE tuvary_92 (
    state_code       VARCHAR(2),
    county_code      VARCHAR(3),
    type_code        VARCHAR(3),
    practice_code    VARCHAR(3),
    r_span           VARCHAR(3),
    low_aph          NUMERIC(10,3),
    high_aph         NUMERIC(10,3),
    rate_coverage_65 NUMERIC(10,3)
);
CREATE INDEX tuvary_92_county ON tuvary_92 (state_code, county_code);

CREATE TABLE t_yield (
    state_code  VARCHAR(2),
    county_code VARCHAR(3),
    t_yield     NUMERIC(10,3)
);
CREATE INDEX t_yield_county ON t_yield (state_code, county_code);

CREATE TABLE st_cnty (
    state_code  VARCHAR(2),
    state_name  VARCHAR(40),
    county_code VARCHAR(3),
    county_name VARCHAR(40),
    PRIMARY KEY (state_code, county_code)
);

CREATE TABLE state_abbrev (
    state_abbrev VARCHAR(2) PRIMARY KEY
);

CREATE TABLE agency_db (
    agency_nm      VARCHAR(100),
    agency_cd      VARCHAR(20) PRIMARY KEY,
    agency_address VARCHAR(100),
    agency_city    VARCHAR(100),
    agency_state   VARCHAR(2),
    agency_zip     VARCHAR(20),
    agency_ph      VARCHAR(13),
    company_cd     VARCHAR(50)
);

CREATE TABLE company_db (
    company_nm   VARCHAR(100) PRIMARY KEY,
    address      VARCHAR(100),
    city_nm      VARCHAR(100),
    state_abbrev VARCHAR(2),
    zip_cd       VARCHAR(10),
    company_cd   VARCHAR(10),
    company_ph   VARCHAR(13)
);
