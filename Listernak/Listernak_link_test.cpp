// One process holding both address-book libraries: the interface library's C functions come
// from it, and none of the C++ names the address-book library exports (its logger among them,
// which both carry) is taken from the interface library, or the other way round.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "Listernak/Listernak.h"
#include "Logger/Logger.h"

namespace {

std::string LibraryOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

TEST(ListernakLink, EachLibraryKeepsItsOwnNames) {
    EXPECT_NE(LibraryOf(reinterpret_cast<const void*>(&LSTKData_Create)).find("libListernak.so"),
              std::string::npos);
    EXPECT_NE(LibraryOf(reinterpret_cast<const void*>(&isLogEnable)).find("libQUANDRELZU.so"),
              std::string::npos);

    void* listernak = dlopen(LibraryOf(reinterpret_cast<const void*>(&LSTKData_Create)).c_str(),
                             RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(listernak, nullptr);
    EXPECT_EQ(dlsym(listernak, "_Z11isLogEnablej"), nullptr);
    EXPECT_NE(dlsym(listernak, "LSTKData_Add_Fax"), nullptr);
    dlclose(listernak);

    LSTKDATA* data = LSTKData_Create();
    ASSERT_NE(data, nullptr);
    const tag_LSTK_FAX fax{};
    EXPECT_EQ(LSTKData_Add_Fax(data, 1, &fax), 0u);
    EXPECT_EQ(LSTKData_GetCount_Fax(data), 1);
    LSTKData_Delete(data);
}

}  // namespace
