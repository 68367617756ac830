// Process state shared by the start-up code and the database layer: the layer's initialised
// flag, which every open also sets, and the start lock. Not part of the exported interface.
#pragma once

namespace qo_db_internal {
bool layer_initialized();
void set_layer_initialized(bool value);

// Held (recursively) by every routine that starts, opens or closes the layer's databases, so
// that a thread meeting the layer while another thread starts it waits for the whole start
// instead of reading a half-built list. When the outermost holder leaves, the layer counts as
// ready (or not, after an uninit) for the lock-free check of started().
class StartLock {
 public:
  StartLock();
  ~StartLock();
  StartLock(const StartLock&) = delete;
  StartLock& operator=(const StartLock&) = delete;
};

// Whether a start has completed; readers that see false take a StartLock and start the layer.
bool started();
}  // namespace qo_db_internal
