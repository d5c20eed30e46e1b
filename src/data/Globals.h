#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

class Connection;

// The application-wide state: the producer chosen last (a null QString is a
// null value) and the crop-year calendar. Kept below the windows so that the
// calculation chain and the command-line tool read the same calendar.
extern QString gs_ssn_taxid;
extern QString gs_state_code;
extern QString gs_county_code;
extern QString gs_state_abbrev;

extern std::optional<std::int16_t> gl_max_db_year; // newest year of current_nisilage_rate
extern std::optional<std::int16_t> gl_min_db_year; // oldest year of current_nisilage_rate
extern std::optional<std::int16_t> gl_curr_year;   // the calendar year of today's date
extern QDate gd_sales_closing;                     // March 15 of gl_curr_year; invalid is null

// Refreshes the calendar from the rate table and today's date (the Clock).
// An empty rate table makes both rate years null. False when a query failed
// or the table holds a year that is not a whole number from 1900 to 9999:
// the rate years are then null (no rates can be looked up by a wrong year)
// and the connection records why, naming the table and the value.
bool f_yr_calcs(Connection &sqlca);
