#pragma once

class Connection;
class QWidget;
class SheetHost;

// Registers the company and agency sheets with the sheet factory, and the
// first-run company window and the rate loader with the window factory.
void registerOfficeWindows();

// The first-run company window, a top-level window over `parent` with one
// empty row and the cursor in the company name, not yet shown.
QWidget *makeCompanyEntry(Connection &sqlca, SheetHost *host, QWidget *parent);

// The rate loader over the rate file of the program folder, not yet shown:
// the load starts once it is.
QWidget *makeRateLoader(Connection &sqlca, SheetHost *host, QWidget *parent);
