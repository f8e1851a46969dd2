// Test support: finds copies of a secret that were freed without a wipe. It replaces the
// program's global operator new and delete, so link it only into a test program of its own.
#pragma once

#include <string_view>

namespace mfp::testing {

// While one exists, every block freed on the thread that made it is searched for the secret.
// One at a time.
class FreedSecretWatch {
public:
    explicit FreedSecretWatch(std::string_view secret);
    ~FreedSecretWatch();
    FreedSecretWatch(const FreedSecretWatch&) = delete;
    FreedSecretWatch& operator=(const FreedSecretWatch&) = delete;

    // Blocks freed so far that still held the secret.
    int unwipedFrees() const;
};

}  // namespace mfp::testing
