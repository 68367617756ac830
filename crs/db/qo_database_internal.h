// Process state shared by the start-up code and the database layer: the layer's initialised
// flag, which every open also sets. Not part of the exported interface.
#pragma once

namespace qo_db_internal {
bool layer_initialized();
void set_layer_initialized(bool value);
}  // namespace qo_db_internal
