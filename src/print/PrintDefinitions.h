#pragma once

#include "data/DataViewDefinition.h"

#include <memory>

// The data view definitions behind the printed layouts. None is ever saved.
namespace PrintDefinitions {

// The producer block of the worksheet printout: the header view's columns and
// drop-down displays, selected by the producer key.
std::shared_ptr<const DataViewDefinition> d_print_producer_info();
// The history table of the worksheet printout: the history grid's columns,
// formats, production and totals, in ascending year order.
std::shared_ptr<const DataViewDefinition> d_print_farm_info();
// The written agreement's row: the producer joined to its agency, the agency's
// company and its county, selected by the whole producer key.
std::shared_ptr<const DataViewDefinition> d_writen_agre_prod();

} // namespace PrintDefinitions
