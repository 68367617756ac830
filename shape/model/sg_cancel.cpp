/* The thread's probe for stopping a long shape operation (see sg_cancel.h). */
#include "shape/model/sg_cancel.h"

thread_local SgCancelState sgs_cancel_state = {nullptr, nullptr, 0};

int SgsCancelAsk(void)
{
    SgCancelState& s = sgs_cancel_state;
    if (!s.fired && s.probe && s.probe(s.arg)) s.fired = 1;
    return s.fired;
}
