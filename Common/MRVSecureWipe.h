// The one way to wipe a key, a password or a plain body: a wipe the optimiser may not drop,
// in every build type (a memset or std::fill on a buffer that dies at once is a dead store).
#pragma once

#include <cstddef>
#include <span>
#include <type_traits>
#include <vector>

namespace mfp {

void secureWipe(void* data, std::size_t size);

// Every element of the view; the view itself is left as it is.
template <typename T, std::size_t N>
requires std::is_trivially_copyable_v<T>
void secureWipe(std::span<T, N> data) { secureWipe(data.data(), data.size_bytes()); }

// The whole capacity, so that bytes left beyond the size by a shrink go too.
template <typename T>
requires std::is_trivially_copyable_v<T>
void secureWipe(std::vector<T>& data) { secureWipe(data.data(), data.capacity() * sizeof(T)); }

// Wipes an object when the scope ends, on every path out.
template <typename T>
requires std::is_trivially_copyable_v<T>
class WipeOnExit {
public:
    explicit WipeOnExit(T& object) : object_(object) {}
    ~WipeOnExit() { secureWipe(&object_, sizeof(T)); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    T& object_;
};

}  // namespace mfp
