#pragma once

namespace kvdlib {

// Feeds bytes to a running back-end digest in pieces of at most 1024 bytes, each copied into a
// local area first; 0, or -101 at the first failure (the pieces before stay fed).
int kvdFeedDigest(int handle, const char* data, long length);

// One whole digest with the code of the bytes into digest; 0, or -101 on any back-end
// failure.
int kvdDigest(int code, const char* data, long length, char* digest);

}  // namespace kvdlib
