/*
 * Turns an AMF file into a raster by passing one object along a chain of stages on a single job:
 * file storage, page, unified page, composing engine and collected image. Each stage runs only
 * when the one before it gave a non-null result, so one failure falls through to the status at the
 * end.
 */
#include "tools/mlt-cli/FlattenCommand.h"

#include <cstdio>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_fileinputstorage.h"
#include "kel/src/qvextension/amf/public/kel_amftomltimage.h"
#include "kel/src/qvextension/composemltimage/public/kel_composemltimage.h"
#include "kel/src/qvextension/mltimage/public/kel_mltimageunifyattributes.h"
#include "tools/kel-image/Chain.h"

int mlt_cli_flatten(const std::string& in_path, const std::string& out_path, double x_factor,
                    double y_factor) {
    kel_image::Chain chain;
    kel::KEL_Manager& job = chain.job();
    kel::KEL_FileInputStorage* in = kel::KEL_FileInputStorage::create(job, in_path.c_str());
    kel::KEL_MLTImage* page = in == nullptr ? nullptr : kel::KEL_AMFToMLTImage(job).mlt_image(in);
    kel::KEL_MLTImage* unified =
        page == nullptr ? nullptr : kel::KEL_MLTImageUnifyAttributes(job).unify(page);
    // A page the unifier gave no result for still belongs to this function, so it is destroyed by
    // hand; the same goes below for a unified page without an engine.
    if (page != nullptr && unified == nullptr) {
        page->destroy();
    }
    kel::KEL_Engine* last = unified == nullptr ? nullptr
                                               : kel::KEL_ComposeMLTImage(job).engine(
                                                     unified, nullptr, x_factor, y_factor);
    if (unified != nullptr && last == nullptr) {
        unified->destroy();
    }
    kel_image::Image image;
    const bool flattened = last != nullptr && chain.collect(last, image);
    int status = flattened ? 0 : chain.fail();
    if (flattened && !kel_image::write_image(out_path, image)) {
        status = 1;
    }
    job.clear();  // the chain reads the file to its end before it goes
    kel::kel_destroy(in);
    return status;
}
