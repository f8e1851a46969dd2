/*
 * Builds and runs processing chains: a memory source, the operations a caller appends and a memory
 * sink, all within one job. Image fields are translated to a job header on the way in and back on
 * the way out. The sink is driven by repeated execute() calls and asks a callback for room, which
 * either grows a vector or empties a fixed chunk into a file. Errors gather in the job's status,
 * so callers check a failed step through fail() and end a good run with finish().
 */
#include "tools/kel-image/Chain.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <new>

#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/memory/public/kel_readmemory.h"
#include "kel/src/core/memory/public/kel_writememory.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

// Hands the sink the free room of the output itself, so that the bytes are copied once: the
// room left when it fills up is grown (a full chunk is never touched again by the sink).
struct Collector {
    std::vector<std::uint8_t>* out = nullptr;
    // Bytes of *out already offered to the sink; never more than out->size(), and equal to it
    // after each successful call.
    std::size_t handed = 0;
    // Set instead of letting std::bad_alloc pass through the library's callback; collect() turns
    // it into a job status afterwards.
    bool out_of_memory = false;

    static bool call(void* p) {
        auto* info = static_cast<kel::KEL_WriteMemoryCallbackInfo*>(p);
        auto* self = static_cast<Collector*>(info->user_data);
        std::vector<std::uint8_t>& out = *self->out;
        // Growth happens only when all room has been offered. An empty vector becomes 65536 bytes,
        // then 131072, then 262144; a vector sized beforehand is handed over whole on the first
        // call.
        if (self->handed == out.size()) {
            try {
                out.resize(std::max(out.size() * 2, out.size() + (std::size_t{1} << 16)));
            } catch (const std::bad_alloc&) {
                self->out_of_memory = true;
                return false;
            }
        }
        // Taken after the resize, which may have moved the buffer.
        info->data = out.data() + self->handed;
        info->size = out.size() - self->handed;
        self->handed = out.size();
        return true;
    }
};

const kel::KEL_ColorType* color_of(Tone tone) {
    switch (tone) {
        case Tone::gray:
            return kel::KEL_ColorType::gray();
        case Tone::gray_reverse:
            return kel::KEL_ColorType::gray_reverse();
        case Tone::rgb:
            return kel::KEL_ColorType::s_rgb();
        case Tone::cmyk:
            return kel::KEL_ColorType::cmyk();
        case Tone::unknown:
            return kel::KEL_ColorType::unknown();
        case Tone::none:
            break;
    }
    return kel::KEL_ColorType::none();
}

// Compares addresses, so it relies on each colour type being one shared object. A type outside the
// five tested here becomes Tone::none, and color_of() cannot bring it back.
Tone tone_of(const kel::KEL_ColorType* color) {
    if (color == kel::KEL_ColorType::gray()) {
        return Tone::gray;
    }
    if (color == kel::KEL_ColorType::gray_reverse()) {
        return Tone::gray_reverse;
    }
    if (color == kel::KEL_ColorType::cmyk()) {
        return Tone::cmyk;
    }
    if (color == kel::KEL_ColorType::unknown()) {
        return Tone::unknown;
    }
    return color == kel::KEL_ColorType::s_rgb() ? Tone::rgb : Tone::none;
}

}  // namespace

const kel::KEL_ColorType* color_for_channels(unsigned channels) {
    static const kel::KEL_ColorType* const by_count[] = {
        kel::KEL_ColorType::gray(), kel::KEL_ColorType::unknown(), kel::KEL_ColorType::s_rgb(),
        kel::KEL_ColorType::cmyk()};
    // The range test comes first, so 0 never reaches channels - 1, which would wrap around. Two
    // channels pick by_count[1], the unknown type.
    return channels >= 1 && channels <= 4 ? by_count[channels - 1] : kel::KEL_ColorType::none();
}

const kel::KEL_ColorType* color_type_named(const std::string& name) {
#define KEL_IMAGE_COLOR_NAMED(type, type_index, type_channels) \
    if (name == #type) {                                       \
        return kel::KEL_ColorType::type();                     \
    }
    // The list macro expands the test above once per colour type, comparing the name with the
    // type's identifier, letter case included.
    KEL_COLOR_TYPES(KEL_IMAGE_COLOR_NAMED)
#undef KEL_IMAGE_COLOR_NAMED
    return nullptr;
}

bool color_option(const CommandArgs& args, const kel::KEL_ColorType*& color) {
    // Null together with a true result means that the option was absent, so callers must look at
    // the result before using color.
    color = nullptr;
    const auto it = args.options.find("color");
    if (it == args.options.end()) {
        return true;
    }
    color = color_type_named(it->second);
    if (color == nullptr) {
        std::cerr << "kel-image: unknown --color " << it->second << "\n";
        return false;
    }
    return true;
}

void describe(const Image& image, kel::KEL_Header& header) {
    header.width = image.width;
    header.height = image.height;
    header.bits = static_cast<std::uint16_t>(image.bits);
    header.channels = static_cast<std::uint16_t>(image.channels);
    header.color_type(color_of(image.tone));
}

void describe(const kel::KEL_Header& header, Image& image) {
    image.width = header.width;
    image.height = header.height;
    image.bits = header.bits;
    image.channels = header.channels;
    image.tone = tone_of(header.color_type());
}

bool header_from_options(const CommandArgs& args, kel::KEL_Header& header) {
    unsigned long long width = 0, height = 0, bits = 0, channels = 0;
    if (!args.number("width", width) || !args.number("height", height) ||
        !args.number("bits", bits) || !args.number("channels", channels)) {
        return false;
    }
    // These limits keep the casts here and the 16-bit ones in describe() lossless.
    if (bits > 64 || channels > 0xFFFF) {
        std::cerr << "kel-image: --bits or --channels out of range\n";
        return false;
    }
    Image image;
    image.width = width;
    image.height = height;
    image.bits = static_cast<unsigned>(bits);
    image.channels = static_cast<unsigned>(channels);
    // The channel count decides first and the depth matters only for one channel: 3 channels give
    // rgb at any depth, 1 channel with 1 bit gives gray_reverse, 1 channel with 8 bits gives gray,
    // and 4 channels give none.
    image.tone = channels == 3   ? Tone::rgb
                 : channels != 1 ? Tone::none
                 : bits == 1     ? Tone::gray_reverse
                                 : Tone::gray;
    describe(image, header);
    return true;
}

kel::KEL_Engine* Chain::source(const Image& image) {
    kel::KEL_Header header(job_);
    describe(image, header);
    return source(header, image.samples);
}

namespace {

// Adapts PnmStream::next() to the library's read callback. A false result only ends the supply;
// fail() asks the stream itself whether it failed.
bool next_block(void* p) {
    auto* info = static_cast<kel::KEL_ReadMemoryCallbackInfo*>(p);
    const std::uint8_t* data = nullptr;
    std::size_t n = 0;
    if (!static_cast<PnmStream*>(info->user_data)->next(data, n)) {
        return false;
    }
    info->data = data;
    info->size = n;
    return true;
}

}  // namespace

kel::KEL_Engine* Chain::source(PnmStream& stream, const Image& image) {
    // Remembered for fail(), which stays quiet when this stream has failed.
    stream_ = &stream;
    kel::KEL_Header header(job_);
    describe(image, header);
    // No first block is given, so the bytes come through next_block(). The stream is used while
    // the chain executes and must live until then.
    return kel::KEL_ReadMemory(job_).engine(header, nullptr, 0, nullptr, &next_block, &stream);
}

kel::KEL_Engine* Chain::source(const kel::KEL_Header& header,
                               const std::vector<std::uint8_t>& bytes) {
    kel::KEL_ReadByteArray read(job_);
    return read.engine(header, bytes.data(), bytes.size(), nullptr);
}

bool Chain::collect(kel::KEL_Engine* last, std::vector<std::uint8_t>& bytes) {
    if (last == nullptr) {
        return false;
    }
    Collector collector;
    collector.out = &bytes;
    unsigned long written = 0;
    kel::KEL_WriteMemory write(job_);
    // Starting with no buffer makes the sink ask Collector for room, which also lets it use space
    // that the caller has already sized.
    kel::KEL_Engine* sink = write.engine(last, nullptr, 0, &written, &Collector::call, &collector);
    if (sink == nullptr) {
        return false;
    }
    while (sink->execute()) {
    }
    // The vector usually ends larger than the data: 70000 bytes leave it at 131072, and this trims
    // it to 70000. The minimum keeps the resize from ever adding bytes.
    bytes.resize(std::min<std::size_t>(written, bytes.size()));
    if (collector.out_of_memory) {
        job_.status(kel::KEL_ERROR_NOT_ENOUGH_MEMORY, "kel-image: collecting the image", __FILE__,
                    __LINE__);
        return false;
    }
    // Only the error bits fail the run; a warning counts as success here and is printed by
    // finish().
    return (job_.status().ext_code() & kel::KEL_ERROR) == 0;
}

bool Chain::collect(kel::KEL_Engine* last, Image& image) {
    if (last == nullptr || last->header() == nullptr) {
        return false;
    }
    describe(*last->header(), image);
    // Room for the whole raw image up front, within reason: a header may promise more than the
    // chain will give.
    constexpr std::uint64_t most_up_front = std::uint64_t{1} << 30;
    const std::uint64_t row = image.row_bytes();
    image.samples.clear();
    // A zero row would divide by zero, and dividing the limit avoids an overflowing product. A row
    // of 3000 bytes is sized up front for at most 357913 rows.
    if (last->header()->encode_type() == kel::KEL_EncodeType::raw() && row != 0 &&
        image.height <= most_up_front / row) {
        try {
            image.samples.resize(row * image.height);
        } catch (const std::bad_alloc&) {
            // Not an error: the collector then starts from an empty vector and grows it as bytes
            // arrive.
            image.samples.clear();
        }
    }
    return collect(last, image.samples);
}

namespace {

// Hands the sink one chunk again and again, each full one written to the file.
struct Streamer {
    ImageFile* file = nullptr;
    std::vector<std::uint8_t> chunk = std::vector<std::uint8_t>(std::size_t{1} << 20);
    // Bytes written from full chunks; stream_image() subtracts this from the sink's total to find
    // what is left in the last chunk.
    std::uint64_t put = 0;
    bool write_failed = false;

    static bool call(void* p) {
        auto* info = static_cast<kel::KEL_WriteMemoryCallbackInfo*>(p);
        auto* self = static_cast<Streamer*>(info->user_data);
        // A call means that the chunk is full, which holds for the first call too because the sink
        // starts with this chunk. With 2.5 MiB of output, two calls write 2 MiB and the final
        // put() writes the rest.
        if (!self->file->put(self->chunk.data(), self->chunk.size())) {
            self->write_failed = true;
            return false;
        }
        self->put += self->chunk.size();
        info->data = self->chunk.data();
        info->size = self->chunk.size();
        return true;
    }
};

}  // namespace

int Chain::stream_image(kel::KEL_Engine* last, const std::string& path) {
    if (last == nullptr || last->header() == nullptr) {
        return fail();
    }
    Image layout;
    describe(*last->header(), layout);
    ImageFile file(path, layout);
    if (last->header()->encode_type() != kel::KEL_EncodeType::raw() ||
        (!file.raw() && !file.writable())) {
        // Held and written as before, for write_image's own refusal after the chain ran.
        Image out;
        if (!collect(last, out)) {
            return fail();
        }
        return write_image(path, out) ? finish() : 1;
    }
    Streamer streamer;
    streamer.file = &file;
    unsigned long written = 0;
    kel::KEL_WriteMemory write(job_);
    kel::KEL_Engine* sink = write.engine(last, streamer.chunk.data(), streamer.chunk.size(),
                                         &written, &Streamer::call, &streamer);
    if (sink == nullptr) {
        return fail();
    }
    while (sink->execute()) {
    }
    // Tested before the job's status, so a failed file write returns 1 without a chain status
    // printed after it.
    if (streamer.write_failed) {
        return 1;
    }
    if ((job_.status().ext_code() & kel::KEL_ERROR) != 0) {
        return fail();
    }
    // The last chunk brings no further callback, so its bytes are written here, once the run is
    // known to have succeeded.
    if (!file.put(streamer.chunk.data(), written - streamer.put)) {
        return 1;
    }
    if (!file.raw() && !file.samples_fill(written)) {
        std::cerr << program_invocation_short_name << ": " << path
                  << ": the samples do not fill the image\n";
        return 1;
    }
    return file.finish() ? finish() : 1;
}

namespace {

void print_status(const kel::KEL_Status& status) {
    std::fprintf(stderr, "kel-image: status 0x%08X \"%s\" %s:%u\n", status.ext_code(),
                 status.message(), status.file_name(), status.file_line());
}

}  // namespace

int Chain::fail() {
    // A failed stream has already given its reason, so the job's status would only repeat the
    // failure in other words.
    if (stream_ == nullptr || !stream_->failed()) {
        print_status(job_.status());
    }
    return 1;
}

int Chain::finish() {
    // Any status but success is printed, yet the exit code stays 0; callers have ruled out errors
    // before coming here.
    if (job_.status().ext_code() != kel::KEL_SUCCESS) {
        print_status(job_.status());
    }
    return 0;
}

}  // namespace kel_image
