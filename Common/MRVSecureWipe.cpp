/*
 * Zeroes memory through explicit_bzero, turning away null or empty ranges first.
 */
#include "Common/MRVSecureWipe.h"

#include <string.h>  // explicit_bzero

namespace mfp {

void secureWipe(void* data, std::size_t size) {
    if (data == nullptr || size == 0) return;
    explicit_bzero(data, size);
}

}  // namespace mfp
