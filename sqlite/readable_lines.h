// The SQL layer's rule for lines read from text, WKB or GML: a line, or a part of one, whose
// points all lie on one place of the grid has no length, however its z or measures step. The
// walks of both stored forms refuse it, so every reader of the layer refuses it where it is read,
// and no column stores a value its readers cannot read. (The shape library itself reads such a
// line: its hybrid relations and buffers take it as its point.)
#pragma once

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

// ST (a reader's status) unchanged, or SG_TOO_FEW_POINTS where it read such a line.
SgStatus S_refuse_line_on_one_place(const SgShape* shape, SgStatus st);
