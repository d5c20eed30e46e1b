#pragma once

#include <QString>

// The demo rate file: currates.dbf in the program folder with the county
// rates of the crop year after the demo database's last one, so that Load
// New Rates can be tried on the demo database at once.
namespace DemoRateFile {

struct Outcome
{
    // Kept: a rate file was there already (an existing one is never replaced).
    enum class Result { Written, Kept, Failed };
    Result result = Result::Failed;
    // The rate file's path.
    QString path;
    // Why it was not written, when it failed.
    QString error;
};

// Writes the file unless one is there already.
Outcome write(int lastCropYear);

} // namespace DemoRateFile
