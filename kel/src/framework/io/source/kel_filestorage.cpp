#include <unistd.h>

#include "kel/src/framework/io/source/kel_fileseek.h"

namespace kel {

long long kel_file_size(KEL_PosixLowLevelIO& io) {
    const long long here = io.position();
    if (here < 0) {
        return 0;
    }
    const long long end = io.seek(0, SEEK_END);
    io.seek(here, SEEK_SET);
    return end < 0 ? 0 : end;
}

long long kel_file_move(KEL_PosixLowLevelIO& io, long long delta) {
    if (delta == 0) {
        return 0;
    }
    const long long here = io.position();
    if (here < 0) {
        return 0;
    }
    long long target = here;
    const long long moved = kel_clamped_move(target, delta, kel_file_size(io));
    if (io.seek(target, SEEK_SET) < 0) {
        return 0;
    }
    return moved;
}

}  // namespace kel
