#pragma once

#include "kel/src/framework/container/public/kel_basicstring.h"
#include "kel/src/framework/io/public/kel_posixlowlevelio.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

// Positioning shared by the file input and output storages.

// The end's position, the position restored; 0 when the position cannot be read.
long long kel_file_size(KEL_PosixLowLevelIO& io);

// Moves by delta within 0..size; the distance moved.
long long kel_file_move(KEL_PosixLowLevelIO& io, long long delta);

// True when the stored copy of a path holds the whole path.
template <class Ch>
bool kel_same_text(const KEL_BasicString<Ch>& stored, const Ch* path) {
    return stored == path;
}

}  // namespace kel
