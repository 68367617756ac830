// Internal interface between report filing and the log: every filed report is handed
// to the log, which reads its settings from the environment at the first report.
#pragma once

#include "crs/core/qo_error.h"

namespace qo {

// Writes one log line for the report when the log is configured and its masks admit it.
void log_report(const qo_errext& report);

// The level word of the log line: "info", "warning", "error", else "?".
const char* level_word(int level);

}  // namespace qo
