#pragma once

// The demo rate file: currates.dbf in the program folder with the county
// rates of the crop year after the demo database's last one, so that Load
// New Rates can be tried on the demo database at once.
namespace DemoRateFile {

// Writes the file unless one is there already (an existing rate file is
// never replaced) and says on standard output what it did, or on standard
// error why it could not.
void write(int lastCropYear);

} // namespace DemoRateFile
