/*
 * Prints the properties of one TIFF page as key and value lines. The file is opened through a
 * buffered storage, the page's information is loaded from it, and the page count is taken from
 * page 0, which may need a second load over the same storage. The job records what goes wrong in
 * any of these steps, and report turns its status into one line on err.
 */
#include "tools/kel-tiff/InfoCommand.h"

#include <cstdio>

#include "kel/src/core/tiff/public/kel_tiffinfo.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/io/public/kel_bufferedinput.h"
#include "kel/src/framework/io/public/kel_fileinputstorage.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"

namespace {

// A directory walk makes many small moves and reads; the file storage asks the system for
// each one.
constexpr long kReadBuffer = 64 * 1024;

using Job = kel::KEL_ManagerImpl<kel::KEL_MallocMemoryManager, kel::KEL_FirstErrorHandler,
                                 kel::KEL_BlockWorkflow>;

const char* unit_name(kel::KEL_ResolutionInfo::Unit unit) {
    switch (unit) {
        case kel::KEL_ResolutionInfo::dpi:
            return "dpi";
        case kel::KEL_ResolutionInfo::dpcm:
            return "dpcm";
        // A unit that is neither dpi nor dpcm is shown as none.
        default:
            return "none";
    }
}

void print(const kel::KEL_TIFFInfo& info, unsigned int pages, std::ostream& out) {
    char x[32];
    char y[32];
    // The %g format drops trailing zeros and keeps six significant digits, so 300.0 prints as 300
    // and 72.5 stays 72.5.
    std::snprintf(x, sizeof x, "%g", info.resolution_info().real_x());
    std::snprintf(y, sizeof y, "%g", info.resolution_info().real_y());
    out << "width " << info.width << "\nheight " << info.height << "\nbits_per_sample " << info.bits
        << "\nchannels " << info.channels << "\ncolor_type " << info.color_type()->name()
        << "\nencode_type " << info.encode_type()->name() << "\nx_resolution " << x
        << "\ny_resolution " << y << "\nresolution_unit "
        << unit_name(info.resolution_info().unit()) << "\npages " << pages << "\n";
}

// Returns 1 in every case, so that a caller can report and leave in one statement.
int report(const Job& job, const std::string& path, std::ostream& err) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", job.status().ext_code());
    err << "kel-tiff: " << path << ": " << job.status().message() << " (" << code << ")\n";
    return 1;
}

}  // namespace

int print_tiff_info(const std::string& path, unsigned int page, std::ostream& out,
                    std::ostream& err) {
    Job job;
    kel::KEL_FileInputStorage* file = kel::KEL_FileInputStorage::create(job, path.c_str());
    if (file == nullptr) return report(job, path, err);
    auto* storage = kel::KEL_InputStorageBidirectionalBuffer<kel::KEL_InputStorage>::create(
        job, kel::KEL_Pointer<kel::KEL_InputStorage>(file), kReadBuffer);
    file->destroy();  // the buffer holds it
    if (storage == nullptr) return report(job, path, err);
    kel::KEL_TIFFInfo* info = kel::KEL_TIFFInfo::create(job);
    // Stays 1 unless both the page and the count were obtained, so nothing is printed to out for a
    // page that is only half known.
    int status = 1;
    if (info != nullptr && info->load(storage, page)) {
        // Counted from page 0, so that every page reports the file's count.
        kel::KEL_TIFFInfo* first = page == 0 ? info : kel::KEL_TIFFInfo::create(job);
        // For page 0 the information already loaded is used again. For another page the first load
        // has moved the storage, so it must go back to the beginning before page 0 can be loaded.
        const bool counted =
            first != nullptr &&
            (first == info || (storage->move_from_begin(0) && first->load(storage, 0u)));
        if (counted) {
            print(*info, first->total_pages(), out);
            status = 0;
        }
        // For page 0 both pointers name the same object, which is destroyed once, further down.
        if (first != nullptr && first != info) first->destroy();
    }
    if (status != 0) report(job, path, err);
    if (info != nullptr) info->destroy();
    storage->destroy();
    return status;
}
