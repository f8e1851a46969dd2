// mlt-cli: writes and reads layered pages as streams.
//   mlt-cli example --jpeg bg.jpg --mask mask.pbm --amf a.amf --rewrite b.amf
//   mlt-cli dump a.amf
//   mlt-cli empty WIDTH HEIGHT out.amf      (a page without layers)
//   mlt-cli flatten IN.amf OUT.pnm [--factors X,Y]   (unified, then flattened)

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_fileinputstorage.h"
#include "kel/src/framework/io/public/kel_fileoutputstorage.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/qvextension/amf/public/kel_amfelements.h"
#include "kel/src/qvextension/amf/public/kel_amftomltimage.h"
#include "kel/src/qvextension/amf/testing/kel_amfexample.h"
#include "kel/src/qvextension/mltimage/public/kel_mltimage.h"
#include "tools/kel-image/Image.h"
#include "tools/mlt-cli/FlattenCommand.h"

namespace {

using Job = kel::KEL_ManagerImpl<kel::KEL_MallocMemoryManager, kel::KEL_FirstErrorHandler,
                                 kel::KEL_BlockWorkflow>;

int usage() {
    std::fprintf(stderr,
                 "usage: mlt-cli example --jpeg FILE --mask FILE.pbm --amf OUT --rewrite OUT\n"
                 "       mlt-cli dump FILE\n"
                 "       mlt-cli empty WIDTH HEIGHT OUT\n"
                 "       mlt-cli flatten IN.amf OUT.pnm [--factors X,Y]\n");
    return 2;
}

// The constant result lets a caller print the job's status and leave with the exit code in one
// return statement.
int report(const Job& job, const char* what) {
    std::fprintf(stderr, "mlt-cli: %s failed: 0x%08X %s\n", what, job.status().ext_code(),
                 job.status().message());
    return 1;
}

// Takes over the page on both paths: it is destroyed here when the output cannot be opened, and
// otherwise released with the writer. A caller must not use the page after this call, whatever it
// returns.
bool write_file(Job& job, kel::KEL_MLTImage* page, const std::string& path) {
    kel::KEL_FileOutputStorage* out = kel::KEL_FileOutputStorage::create(job, path.c_str());
    if (out == nullptr) {
        kel::kel_destroy(page);
        return false;
    }
    const bool written = kel::amf_example::write_page(job, page, out);
    job.clear();  // ends the writer, which lets go of the page and the file
    out->destroy();
    return written;
}

// Works in two passes over one job: the page built from the JPEG and the mask goes to amf_path,
// then that file is read back and written to rewrite_path. The second file therefore holds what
// came through a read and a write.
int example(const std::string& jpeg_path, const std::string& mask_path, const std::string& amf_path,
            const std::string& rewrite_path) {
    std::vector<std::uint8_t> jpeg;
    kel_image::Image pbm;
    if (!kel_image::read_file(jpeg_path, jpeg) || !kel_image::read_pnm(mask_path, pbm)) {
        return 1;
    }
    // The samples are handed on as a mask of one bit per pixel, so a PNM with more bits or
    // channels is turned away before a job exists.
    if (pbm.bits != 1 || pbm.channels != 1) {
        std::fprintf(stderr, "mlt-cli: %s is not a 1-bit PBM\n", mask_path.c_str());
        return 1;
    }
    Job job;
    const kel::amf_example::Mask mask{pbm.width, pbm.height, pbm.samples};
    kel::KEL_MLTImage* page = kel::amf_example::make_page(job, jpeg, mask);
    if (page == nullptr || !write_file(job, page, amf_path)) {
        return report(job, "writing the example");
    }
    kel::KEL_FileInputStorage* in = kel::KEL_FileInputStorage::create(job, amf_path.c_str());
    kel::KEL_MLTImage* read = in == nullptr ? nullptr : kel::KEL_AMFToMLTImage(job).mlt_image(in);
    if (read == nullptr || !write_file(job, read, rewrite_path)) {
        return report(job, "reading and rewriting the stream");
    }
    kel::kel_destroy(in);
    return 0;
}

int empty(const std::string& width, const std::string& height, const std::string& path) {
    Job job;
    const unsigned long w = std::strtoul(width.c_str(), nullptr, 10);
    const unsigned long h = std::strtoul(height.c_str(), nullptr, 10);
    // One component at 255, the top of the 8-bit range, makes the gray background white.
    kel::KEL_Vector<unsigned int> white(job, 1, 255);
    kel::KEL_ColorValue color(job, 8, kel::KEL_ColorType::gray(), white);
    kel::KEL_MLTImage* page = kel::KEL_MLTImage::create(job, w, h, color);
    if (page == nullptr || !write_file(job, page, path)) {
        return report(job, "writing the empty page");
    }
    return 0;
}

// Prints one line per object; the position is signed, while sizes and lengths are unsigned.
void print_object(const kel::KEL_AMFObject& o) {
    std::printf(
        "object type=%u x=%d y=%d width=%u height=%u matrix=%g,%g,%g,%g,%g,%g bits=%u "
        "color_space=0x%X components=%u,%u,%u,%u data=%ux%u compression=%u row_bytes=%u "
        "length=%u\n",
        o.type, o.x, o.y, o.width, o.height, o.a, o.b, o.c, o.d, o.e, o.f, o.bits, o.color_space,
        o.components[0], o.components[1], o.components[2], o.components[3], o.data_width,
        o.data_height, o.compression, o.row_bytes, o.data_length);
}

// Destroys the storage on every way out of dump(), the refusals too.
struct StorageCloser {
    // unique_ptr calls its deleter only for a non-null pointer, so a failed create() needs no test
    // here.
    void operator()(kel::KEL_FileInputStorage* storage) const { storage->destroy(); }
};

// Reads in stream order: the header, objects until one is not restored, then the trailer. The job
// is declared before the storage, so it is destroyed after it on every return.
int dump(const std::string& path) {
    Job job;
    const std::unique_ptr<kel::KEL_FileInputStorage, StorageCloser> storage(
        kel::KEL_FileInputStorage::create(job, path.c_str()));
    kel::KEL_FileInputStorage* in = storage.get();
    kel::KEL_AMFHeader header(job);
    if (in == nullptr || !header.restore(in)) {
        return report(job, "reading the header");
    }
    std::printf("header version=0x%08X resolution=%ux%u size=%ux%u rotation=%d\n", header.version,
                header.x_resolution, header.y_resolution, header.width, header.height,
                header.rotation);
    for (;;) {
        // A fresh object for each round keeps values of the previous one out of the next line.
        kel::KEL_AMFObject object(job);
        // False ends the loop both after the last object and on an error; the status test below
        // tells the two apart.
        if (!object.restore(in)) {
            break;
        }
        print_object(object);
    }
    kel::KEL_AMFTrailer trailer(job);
    // Only the error bit counts: when it is clear, the loop is taken to have reached the end of
    // the objects. When it is set, the trailer is not tried.
    if ((job.status().code() & kel::KEL_ERROR) != 0 || !trailer.restore(in)) {
        return report(job, "reading the objects");
    }
    std::printf("trailer count=%u\n", trailer.count);
    job.clear();
    return 0;
}

}  // namespace

// "X,Y" as two factors; false unless both are numbers and nothing follows.
bool parse_factors(const std::string& text, double& x, double& y) {
    char* end = nullptr;
    // strtod leaves end at the start of the text when it finds no number, and otherwise just
    // behind the number. For "0.5,2" x becomes 0.5, end points at the comma and second at "2". x
    // is written even if the rest is then refused.
    x = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != ',') {
        return false;
    }
    const char* second = end + 1;
    y = std::strtod(second, &end);
    // The first test refuses an empty second factor, as in "1,", and the other refuses trailing
    // text, as in "1,2x".
    return end != second && *end == '\0';
}

// Relies on main() letting only three or five arguments through, so args[3] and args[4] exist
// whenever they are read. With three, both factors stay at 1.0.
int flatten(const std::vector<std::string>& args) {
    double x = 1.0;
    double y = 1.0;
    if (args.size() == 5 && (args[3] != "--factors" || !parse_factors(args[4], x, y))) {
        return usage();
    }
    return mlt_cli_flatten(args[1], args[2], x, y);
}

int main(int argc, char** argv) {
    // The program name is dropped, so args[0] is the command and the sizes tested below count it:
    // "dump FILE" has size 2.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if ((args.size() == 3 || args.size() == 5) && args[0] == "flatten") {
        return flatten(args);
    }
    if (args.size() == 2 && args[0] == "dump") {
        return dump(args[1]);
    }
    if (args.size() == 4 && args[0] == "empty") {
        return empty(args[1], args[2], args[3]);
    }
    // The command and four pairs of key and value make 1 + 4 * 2 = 9 arguments.
    if (args.size() != 9 || args[0] != "example") {
        return usage();
    }
    std::string jpeg, mask, amf, rewrite;
    // Keys sit at 1, 3, 5 and 7, each with its value right behind it, so the pairs may come in any
    // order.
    for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
        const std::string& key = args[i];
        std::string* slot = key == "--jpeg"      ? &jpeg
                            : key == "--mask"    ? &mask
                            : key == "--amf"     ? &amf
                            : key == "--rewrite" ? &rewrite
                                                 : nullptr;
        if (slot == nullptr) {
            return usage();
        }
        *slot = args[i + 1];
    }
    // With exactly four pairs, a repeated key means that another one is missing, and its empty
    // slot is caught here.
    if (jpeg.empty() || mask.empty() || amf.empty() || rewrite.empty()) {
        return usage();
    }
    return example(jpeg, mask, amf, rewrite);
}
