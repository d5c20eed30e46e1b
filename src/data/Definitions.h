#pragma once

#include "data/DataViewDefinition.h"

#include <memory>

// The data view definitions for entry, selection and lookup. Each call gives
// the same shared definition; buffers copy what they need.
namespace Definitions {

std::shared_ptr<const DataViewDefinition> d_producer_info();
std::shared_ptr<const DataViewDefinition> d_farm_info();
std::shared_ptr<const DataViewDefinition> d_select_producer();
std::shared_ptr<const DataViewDefinition> d_company_info();
std::shared_ptr<const DataViewDefinition> d_agency_info();
std::shared_ptr<const DataViewDefinition> d_currates();
std::shared_ptr<const DataViewDefinition> d_state();
std::shared_ptr<const DataViewDefinition> d_county();
std::shared_ptr<const DataViewDefinition> d_state_abbrev();
std::shared_ptr<const DataViewDefinition> d_agency();

// The definition of that name, nullptr when there is none.
std::shared_ptr<const DataViewDefinition> byName(const QString &name);

} // namespace Definitions
