// One process holding both address-book libraries: the interface library's C functions come
// from it, and nothing of the address-book library's names is taken from it or the other way.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "FWKCTVCommon/QUANDRELZU_probe.h"
#include "Listernak/Listernak.h"

namespace {

std::string LibraryOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

}  // namespace
