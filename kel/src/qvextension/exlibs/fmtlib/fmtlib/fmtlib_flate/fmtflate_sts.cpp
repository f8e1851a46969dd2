#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_flate/fmtflate_internal.h"

extern "C" {

// New state by state + 5 * event; -1 refuses the transition.
const int8_t fmtflate_state_table[6 * 5] = {
    // state: 0   1   2   3   4
    1,  -1, -1, -1, -1,  // event 0
    -1, 2,  -1, -1, -1,  // event 1: start
    -1, -1, 3,  3,  -1,  // event 2: add
    -1, -1, 4,  4,  -1,  // event 3: add with finish
    -1, -1, -1, -1, 1,   // event 4: end
    0,  0,  0,  -1, 0,   // event 5
};

int FmtFlateStateChange(int kind, FmtFlateKit* kit, int event) {
    const int state = kit->state;
    const int next = state >= 0 && state < 5 && event >= 0 && event < 6
                         ? fmtflate_state_table[state + 5 * event]
                         : -1;
    FmtFlateTrace("CurrentState:%d\n", state);
    if (next < 0) {
        FMTFLATE_ERR(kind, "fmtflate_sts", "status error\n");
        return -1;
    }
    kit->state = next;
    FmtFlateTrace("NewState:%d\n", next);
    return 0;
}

}  // extern "C"
