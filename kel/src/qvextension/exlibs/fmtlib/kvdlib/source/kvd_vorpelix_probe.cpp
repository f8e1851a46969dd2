// Linked against the built image library: the KVD writer's security and signature layers are
// there, and with the back end it carries nothing is secured or signed.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_secuinfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_siginfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdallocator.h"

namespace {

// The probe's own allocator, so that every KVD symbol comes from the image library.
class ProbeAllocator : public kvdlib::KvdAllocator {
public:
    void* alloc(unsigned long size) override { return std::malloc(size); }
    void free(void* p) override { std::free(p); }
};

}  // namespace

int main() {
    ProbeAllocator allocator;
    kvdlib::KvdSecuInfo security(allocator);
    kvdlib::KvdSigInfo signature;
    char version[8] = {};
    const bool plain = security.isSecurity() == 0 && security.getNeededVersion() == 7;
    const bool refused = security.setTypeOfSecurity(2) == -101;
    const bool versioned =
        signature.getVersionStr(version) == 7 && std::strcmp(version, "SC 1.0") == 0;
    std::printf("plain %d refused %d version %d\n", plain, refused, versioned);
    return plain && refused && versioned ? 0 : 1;
}
