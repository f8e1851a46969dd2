#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_digest.h"

#include <cstring>

#include "Common/MRVSecureWipe.h"
#include "kel/src/qvextension/exlibs/fmtlib/secfmt/secfmt.h"

namespace kvdlib {

namespace {
constexpr long kPiece = 1024;
}

int kvdFeedDigest(int handle, const char* data, long length) {
    if (length < 0 || (data == nullptr && length > 0)) {
        return -101;
    }
    char piece[kPiece];
    // The piece may hold key material (the data key generator digests its seed here).
    const std::size_t used = static_cast<std::size_t>(length < kPiece ? length : kPiece);
    int result = 0;
    for (long done = 0; done < length && result == 0;) {
        const long n = length - done < kPiece ? length - done : kPiece;
        std::memcpy(piece, data + done, static_cast<std::size_t>(n));
        result = SecFmtProceedHash(handle, piece, n) < 0 ? -101 : 0;
        done += n;
    }
    mfp::secureWipe(piece, used);
    return result;
}

int kvdDigest(int code, const char* data, long length, char* digest) {
    const int handle = SecFmtStartHash(code);
    if (handle < 0) {
        return -101;
    }
    const int fed = kvdFeedDigest(handle, data, length);
    // The context is ended on every path so that the back end does not keep it.
    const int ended = SecFmtEndHash(handle, digest);
    return fed < 0 || ended < 0 ? -101 : 0;
}

}  // namespace kvdlib
