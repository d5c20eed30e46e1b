#pragma once

#include "data/CellValue.h"

#include <memory>
#include <vector>

class Connection;
struct DataViewDefinition;

// Writes the rows of a rate load into the rate table with one prepared
// statement reused for every row. The rows arrive already of their column
// types; each failure is recorded on the connection with the database's
// code and text.
class RateInserter
{
public:
    virtual ~RateInserter() = default;

    // The inserter for the connection's engine with its statement prepared
    // for the definition's update table and columns; null, with the error
    // recorded, when the statement cannot be prepared.
    static std::unique_ptr<RateInserter> create(Connection &sqlca, const DataViewDefinition &definition);

    virtual bool insert(const std::vector<CellValue> &row) = 0;
};
