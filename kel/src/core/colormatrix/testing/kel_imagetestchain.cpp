/*
 * Runs one test chain from start to end and copies its results into an Outcome. run() makes a
 * byte-array source if there is an input, lets build append engines, then drain() pulls the last
 * engine's rows through a sink or a plain reader. The job lives only inside run(), so image,
 * status and texts are copied out before it returns.
 */
#include "kel/src/core/colormatrix/testing/kel_imagetestchain.h"

#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/memory/public/kel_writerawbytearray.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel::image_test {

void Image::describe(KEL_Header& header) const {
    header.width = width;
    header.height = height;
    header.bits = bits;
    header.channels = channels;
    header.data_type(type);
    header.color_type(color);
}

namespace {

void read_rows(KEL_Engine* last, Outcome& out) {
    // Rounded up to whole bytes: 10 one-bit pixels take 2 bytes.
    const std::uint64_t row = out.image.row_bytes();
    KEL_SrcBuffer* reader = last->src_buffer();
    if (reader == nullptr || !reader->block_bytes(row)) {
        return;
    }
    for (std::uint64_t y = 0; y < out.image.height; ++y) {
        unsigned long n = 0;
        // A failed read, a short row or a failed release ends the loop; the rows not reached keep
        // the zeros that drain() put there.
        if (!reader->get(out.image.bytes.data() + y * row, &n) || n != row || !reader->release()) {
            break;
        }
    }
    reader->destroy();
}

void drain(Job& job, KEL_Engine* last, Outcome& out, bool raw_reader) {
    const KEL_Header& header = *last->header();
    out.image.width = header.width;
    out.image.height = header.height;
    out.image.bits = header.bits;
    out.image.channels = header.channels;
    out.image.type = header.data_type();
    out.image.color = header.color_type();
    // Sized before either path runs, since both write straight into this storage.
    out.image.bytes.assign(out.image.row_bytes() * header.height, 0);
    if (raw_reader) {
        read_rows(last, out);
        return;
    }
    KEL_WriteRawByteArray write(job);
    KEL_Engine* sink = write.engine(last, out.image.bytes.data(), out.image.bytes.size(), nullptr);
    // A false result ends the loop for any reason; run() reads the job's status afterwards to tell
    // an error from the normal end.
    while (sink != nullptr && sink->execute()) {
    }
}

}  // namespace

Outcome run(const Image* input, const Build& build, bool raw_reader) {
    Outcome out;
    Job job;
    KEL_Engine* first = nullptr;
    if (input != nullptr) {
        KEL_Header header(job);
        input->describe(header);
        first = KEL_ReadByteArray(job).engine(header, input->bytes.data(), input->bytes.size(),
                                              nullptr);
    }
    KEL_Engine* last = build(job, first);
    // The null test keeps a source operation that failed, where both pointers are null, from
    // counting as passed through.
    out.passed_through = last != nullptr && last == first;
    if (last != nullptr) {
        out.built = true;
        drain(job, last, out, raw_reader);
    }
    // Read after draining, so errors raised while rows are processed are reported as well as those
    // from building.
    out.status = job.status().ext_code();
    out.message = job.status().message();
    out.file = job.status().file_name();
    out.line = job.status().file_line();
    return out;
}

}  // namespace kel::image_test
