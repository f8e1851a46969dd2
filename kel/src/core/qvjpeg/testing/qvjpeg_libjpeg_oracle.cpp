/*
 * Wraps libjpeg so that streams can be read, written and compared independently of the codec. The
 * decode and encode wrappers install an ErrorTrap, then call a worker that sets the jump point and
 * drives libjpeg; on a libjpeg error control returns there by longjmp and the worker reports
 * false. The wrappers own the libjpeg struct, the output buffer and the vectors, so their cleanup
 * runs on both paths.
 */
#include "kel/src/core/qvjpeg/testing/qvjpeg_libjpeg_oracle.h"

#include <jpeglib.h>
#include <setjmp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qvjpeg_testing {
namespace {

// mgr must stay the first member: the callbacks get only cinfo->err and cast that pointer to the
// whole trap.
struct ErrorTrap {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int warnings;
};

// libjpeg requires that error_exit does not return. The message is formatted before the jump,
// while the error's code and arguments are still in place.
void trap_exit(j_common_ptr cinfo) {
    auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
    trap->mgr.format_message(cinfo, trap->message);
    longjmp(trap->jump, 1);
}

void trap_message(j_common_ptr cinfo, int level) {
    auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
    // Negative levels are warnings about corrupt data; trace messages, level 0 and up, are dropped
    // and nothing is printed.
    if (level < 0) ++trap->warnings;
}

// Must run before the struct is created, since creation can already raise errors; the libjpeg
// create calls keep this err pointer.
void install(ErrorTrap* trap, j_common_ptr cinfo) {
    cinfo->err = jpeg_std_error(&trap->mgr);
    trap->mgr.error_exit = trap_exit;
    trap->mgr.emit_message = trap_message;
    trap->warnings = 0;
    trap->message[0] = 0;
}

// Width, height and components are the full-size header values here; decode_into replaces them
// with the output values, so they last only if decoding fails before that. Sampling factors are
// kept for the first three components at most.
void read_header_fields(jpeg_decompress_struct* d, DecodedStream* out) {
    out->width = d->image_width;
    out->height = d->image_height;
    out->components = static_cast<std::uint32_t>(d->num_components);
    for (int c = 0; c < d->num_components && c < 3; ++c) {
        out->h_samp[c] = d->comp_info[c].h_samp_factor;
        out->v_samp[c] = d->comp_info[c].v_samp_factor;
    }
    out->restart_interval = d->restart_interval;
    for (int t = 0; t < 2; ++t) {
        if (d->quant_tbl_ptrs[t])
            out->qtable[t].assign(d->quant_tbl_ptrs[t]->quantval,
                                  d->quant_tbl_ptrs[t]->quantval + 64);
    }
}

// Only plain data lives in this frame: it is left by longjmp on a libjpeg error.
bool decode_into(const std::vector<std::uint8_t>& stream, const OracleOptions* options,
                 DecodedStream* out, ErrorTrap* trap, jpeg_decompress_struct* d) {
    // The direct call returns 0 and goes on; the longjmp in trap_exit lands here with 1. It has to
    // precede the first libjpeg call. Fields already written to out stay filled after a failure.
    if (setjmp(trap->jump)) return false;
    jpeg_create_decompress(d);
    jpeg_mem_src(d, stream.data(), static_cast<unsigned long>(stream.size()));
    jpeg_read_header(d, TRUE);
    read_header_fields(d, out);
    // Equal stream and output colour spaces switch conversion off. This must follow
    // jpeg_read_header, which sets its own default.
    d->out_color_space = d->jpeg_color_space;
    // Without options, libjpeg's own inverse DCT and upsampling defaults hold, so the two
    // overloads can give different pixels even for a default OracleOptions.
    if (options) {
        d->dct_method = options->accurate ? JDCT_ISLOW : JDCT_IFAST;
        d->do_fancy_upsampling = FALSE;
        d->scale_num = 1;
        // The scaled size rounds up: with a denominator of 8, a width of 17 becomes 3.
        d->scale_denom = options->scale_denom;
        if (options->gray) d->out_color_space = JCS_GRAYSCALE;
        if (options->rgb) d->out_color_space = JCS_RGB;
    }
    jpeg_start_decompress(d);
    out->width = d->output_width;
    out->height = d->output_height;
    out->components = static_cast<std::uint32_t>(d->output_components);
    const std::size_t row = std::size_t{d->output_width} * d->output_components;
    out->pixels.resize(row * d->output_height);
    while (d->output_scanline < d->output_height) {
        JSAMPROW p = out->pixels.data() + row * d->output_scanline;
        jpeg_read_scanlines(d, &p, 1);
    }
    jpeg_finish_decompress(d);
    return true;
}

bool encode_into(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height,
                 std::uint32_t channels, std::uint32_t sampling, int quality, bool fast_dct,
                 unsigned char** buffer, unsigned long* size, ErrorTrap* trap,
                 jpeg_compress_struct* c) {
    if (setjmp(trap->jump)) return false;
    jpeg_create_compress(c);
    jpeg_mem_dest(c, buffer, size);
    c->image_width = width;
    c->image_height = height;
    c->input_components = static_cast<int>(channels);
    c->in_color_space = channels == 3 ? JCS_YCbCr : JCS_GRAYSCALE;
    jpeg_set_defaults(c);
    jpeg_set_quality(c, quality, TRUE);
    if (fast_dct) c->dct_method = JDCT_IFAST;
    if (channels == 3) {
        // The top two hex digits hold the luma factors: 0x221111 gives 2 and 2, which halves
        // chroma both ways. The lower four digits are ignored, as chroma is fixed at 1x1. This
        // must follow jpeg_set_defaults, which sets factors of its own.
        c->comp_info[0].h_samp_factor = static_cast<int>((sampling >> 20) & 0xF);
        c->comp_info[0].v_samp_factor = static_cast<int>((sampling >> 16) & 0xF);
        for (int i = 1; i < 3; ++i)
            c->comp_info[i].h_samp_factor = c->comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(c, TRUE);
    const std::size_t row = std::size_t{width} * channels;
    while (c->next_scanline < height) {
        JSAMPROW p = const_cast<JSAMPROW>(pixels.data() + row * c->next_scanline);
        jpeg_write_scanlines(c, &p, 1);
    }
    jpeg_finish_compress(c);
    return true;
}

}  // namespace

namespace {
DecodedStream decode_with(const std::vector<std::uint8_t>& stream, const OracleOptions* options);
}  // namespace

DecodedStream libjpeg_decode(const std::vector<std::uint8_t>& stream) {
    return decode_with(stream, nullptr);
}

DecodedStream libjpeg_decode(const std::vector<std::uint8_t>& stream,
                             const OracleOptions& options) {
    return decode_with(stream, &options);
}

namespace {

DecodedStream decode_with(const std::vector<std::uint8_t>& stream, const OracleOptions* options) {
    DecodedStream out;
    ErrorTrap trap;
    jpeg_decompress_struct d;
    install(&trap, reinterpret_cast<j_common_ptr>(&d));
    out.ok = decode_into(stream, options, &out, &trap, &d);
    if (!out.ok) out.error = trap.message;
    out.warnings = trap.warnings;
    jpeg_destroy_decompress(&d);
    return out;
}

}  // namespace

std::vector<std::uint8_t> libjpeg_encode(const std::vector<std::uint8_t>& pixels,
                                         std::uint32_t width, std::uint32_t height,
                                         std::uint32_t channels, std::uint32_t sampling,
                                         int quality, bool fast_dct) {
    ErrorTrap trap;
    jpeg_compress_struct c;
    install(&trap, reinterpret_cast<j_common_ptr>(&c));
    // A null buffer of size 0 makes jpeg_mem_dest allocate one with malloc; jpeg_destroy_compress
    // does not free it, hence the separate free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> out;
    if (encode_into(pixels, width, height, channels, sampling, quality, fast_dct, &buffer, &size,
                    &trap, &c))
        out.assign(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

// The index must be 0 or 1, the slots jpeg_set_defaults fills. No trap is installed, so a libjpeg
// error ends the process through the standard handler. Quality 75 scales the base tables by 50
// percent: a luminance entry of 16 becomes (16 * 50 + 50) / 100 = 8.
std::vector<std::uint16_t> libjpeg_quality_table(int quality, int which) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    c.in_color_space = JCS_YCbCr;
    c.input_components = 3;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    std::vector<std::uint16_t> table(c.quant_tbl_ptrs[which]->quantval,
                                     c.quant_tbl_ptrs[which]->quantval + 64);
    jpeg_destroy_compress(&c);
    return table;
}

// Returns 0 for empty or unequally sized input, and 99 in place of infinity for identical samples.
// A difference of 1 everywhere gives 10 * log10(65025), about 48.1.
double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    if (sum == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 / (sum / a.size()));
}

}  // namespace qvjpeg_testing

namespace qvjpeg_testing {
namespace {

// No sampling factors are set, so three-channel images get libjpeg's default of chroma halved both
// ways.
void set_up_gray_or_ycc(jpeg_compress_struct* c, std::uint32_t width, std::uint32_t height,
                        std::uint32_t channels) {
    c->image_width = width;
    c->image_height = height;
    c->input_components = static_cast<int>(channels);
    c->in_color_space = channels == 3 ? JCS_YCbCr : JCS_GRAYSCALE;
    jpeg_set_defaults(c);
    jpeg_set_quality(c, 75, TRUE);
}

bool write_abbreviated(const std::vector<std::uint8_t>& pixels, std::uint32_t width,
                       std::uint32_t height, std::uint32_t channels, bool tables_only,
                       bool optimize, unsigned char** buffer, unsigned long* size, ErrorTrap* trap,
                       jpeg_compress_struct* c) {
    if (setjmp(trap->jump)) return false;
    jpeg_create_compress(c);
    jpeg_mem_dest(c, buffer, size);
    set_up_gray_or_ycc(c, width, height, channels);
    // The pixels are not read on this path. jpeg_write_tables closes the destination itself, so
    // buffer and size are set without jpeg_finish_compress.
    if (tables_only) {
        jpeg_write_tables(c);
        return true;
    }
    // Marks the tables as already sent, and FALSE in jpeg_start_compress keeps those marks; TRUE
    // would write them all. With optimize, libjpeg builds new Huffman tables and marks them
    // unsent, so they do get written.
    jpeg_suppress_tables(c, TRUE);
    c->optimize_coding = optimize ? TRUE : FALSE;
    jpeg_start_compress(c, FALSE);
    const std::size_t row = std::size_t{width} * channels;
    while (c->next_scanline < height) {
        JSAMPROW p = const_cast<JSAMPROW>(pixels.data() + row * c->next_scanline);
        jpeg_write_scanlines(c, &p, 1);
    }
    jpeg_finish_compress(c);
    return true;
}

}  // namespace

std::vector<std::uint8_t> libjpeg_abbreviated(const std::vector<std::uint8_t>& pixels,
                                              std::uint32_t width, std::uint32_t height,
                                              std::uint32_t channels, AbbreviatedPart part) {
    ErrorTrap trap;
    jpeg_compress_struct c;
    install(&trap, reinterpret_cast<j_common_ptr>(&c));
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok =
        write_abbreviated(pixels, width, height, channels, part == AbbreviatedPart::kTables,
                          part == AbbreviatedPart::kImageWithOwnHuffman, &buffer, &size, &trap, &c);
    std::vector<std::uint8_t> out;
    if (ok && buffer) out.assign(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

}  // namespace qvjpeg_testing
