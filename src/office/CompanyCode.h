#pragma once

#include <QString>

class Connection;

// The code of the company that uses the program, which every agency carries.
// company_db is meant to hold one row; with several, the first by company
// name gives the code. Empty text when the table has no row, its code is null
// or the query fails (the connection records why).
QString companyCode(Connection &sqlca);
