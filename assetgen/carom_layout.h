#pragma once
// The carom table's layout file. No tool extracts it: it is built from the
// carom model's own measures and written with the layout writer.
#include "table_model.h"
#include "tools/layout_writer.h"

namespace velk::assetgen {

tools::Json carom_layout(const TableDesign& design);

}  // namespace velk::assetgen
