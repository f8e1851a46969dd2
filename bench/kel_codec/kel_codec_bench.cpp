// Codec chains beside their reference libraries on the same bytes, in the same run:
// Flate encode/decode of an A4 300 dpi RGB page against zlib's compress2/uncompress, and paired
// with zlib making the same calls as the engines (a sync flush after every row, output a row a
// call on decode), so the same bytes; PackBits
// strips written by tiffcp against libtiff's TIFFReadEncodedStrip; run-length lines of a
// 600 dpi A4 text page (encode + decode) against a memcpy of the packed page.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/common/bench_chain.h"
#include "bench/common/bench_paired.h"
#include "bench/common/bench_pixelrate.h"
#include "bench/common/bench_size.h"
#include "bench/common/kel_peakmemory.h"
#include "kel/src/core/QVCCITT/public/QVRLEDecoder.h"
#include "kel/src/core/QVCCITT/public/QVRLEEncoder.h"
#include "kel/src/core/flate/public/kel_decodeflate.h"
#include "kel/src/core/flate/public/kel_encodeflate.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/packbits/public/kel_decodepackbits.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"

namespace {

using namespace kel;
using Bytes = std::vector<std::uint8_t>;

using bench::small_run;

using bench::Held;
using bench::Job;

// A4 at 300 dpi in RGB: smooth areas, edges and some noise.
constexpr std::uint64_t kWidth = 2480;
// Depends on a setting read at run time, so it cannot be constexpr like the width. The page
// buffers and the headers are both sized from it and have to agree.
const std::uint64_t kHeight = small_run() ? 64 : 3508;

// Fills the page on the first call and returns the same one afterwards. The generator starts from
// a fixed value, so each run of the program codes the same bytes and coded_bytes can be compared
// between runs.
const Bytes& rgb_page() {
    static Bytes page;
    if (page.empty()) {
        page.resize(kWidth * kHeight * 3);
        std::uint32_t s = 7;
        for (std::uint64_t y = 0; y < kHeight; ++y) {
            for (std::uint64_t x = 0; x < kWidth * 3; ++x) {
                // The multiplication wraps modulo 2^32, which is well defined for unsigned values.
                // Later lines take only the top bits, because the low bits of such a generator
                // repeat after a short period.
                s = s * 1664525u + 1013904223u;
                // x counts samples, not pixels, so a box is 300 samples or 100 pixels wide and 200
                // rows high. At x = 300, y = 0 the sum is 1 and the area is sloped; at x = 300, y
                // = 400 it is 3 and the area is flat.
                const bool box = ((x / 300) + (y / 200)) % 3 == 0;
                // Outside the boxes the value climbs by one every 8 steps, with noise of 0 to 3 on
                // top. The cast wraps it: x + y = 2048 gives 256, which starts again from 0.
                page[y * kWidth * 3 + x] =
                    static_cast<std::uint8_t>(box ? 240 : (x + y) / 8 + ((s >> 29) & 3));
            }
        }
    }
    return page;
}

// Runs source -> op -> memory sink over input; the sink's bytes go to out.
template <class Op>
bool run_chain(const KEL_Header& header, const Bytes& input, Bytes& out, unsigned long& written) {
    // The cast holds only for a header built on a Job, as the benchmarks here do. The chain is
    // then built in that same job.
    Job& job = static_cast<Job&>(header.manager());
    KEL_ReadByteArray read(job);
    KEL_Engine* last = read.engine(header, input.data(), input.size(), nullptr);
    // If the source is null the operation is skipped, and a null from either step goes on to
    // drain_into, whose answer is the result.
    if (last != nullptr) {
        last = Op(job).engine(last);
    }
    return bench::drain_into(job, last, out, written);
}

void describe(KEL_Header& header, std::uint64_t width, std::uint64_t height, std::uint16_t bits,
              std::uint16_t channels, const KEL_EncodeType* code) {
    header.width = width;
    header.height = height;
    header.bits = bits;
    header.channels = channels;
    // Any channel count other than 3 is described as gray; the callers pass 3 or 1.
    header.color_type(channels == 3 ? KEL_ColorType::s_rgb() : KEL_ColorType::gray());
    header.encode_type(code);
}

// The input of the Flate decode benchmarks. It comes from zlib and not from our encoder, so
// decoding is measured on a stream that does not depend on the encode engine.
const Bytes& zlib_page() {
    static Bytes coded;
    if (coded.empty()) {
        const Bytes& page = rgb_page();
        coded.resize(compressBound(page.size()));
        // compress2 reads n as the room in the buffer and sets it to the coded size, to which the
        // buffer is then cut.
        uLongf n = coded.size();
        compress2(coded.data(), &n, page.data(), page.size(), Z_DEFAULT_COMPRESSION);
        coded.resize(n);
    }
    return coded;
}

void BM_FlateEncode_Ours(benchmark::State& state) {
    const Bytes& page = rgb_page();
    // compressBound is meant for a single compress2 call, while the engine's sync flush after
    // every row adds bytes of its own. The extra hundredth of the page is 260,995 bytes at full
    // size, about 74 for each of the 3508 rows.
    Bytes out(compressBound(page.size()) + page.size() / 100);
    unsigned long written = 0;
    unsigned long peak = 0;
    for (auto _ : state) {
        // Built anew in each iteration, so setting up and tearing down the job is part of the
        // measured time.
        Job job;
        KEL_Header header(job);
        describe(header, kWidth, kHeight, 8, 3, KEL_EncodeType::raw());
        // Taken after the job and header exist, so that the reported peak is what the chain adds
        // on top of them. The peak has to be pulled down to this value first, or it would still
        // show an earlier maximum.
        const unsigned long before = Held::bytes;
        Held::peak = before;
        if (!run_chain<KEL_EncodeFlate>(header, page, out, written)) {
            state.SkipWithError("flate encode failed");
            return;
        }
        peak = Held::peak - before;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.counters["coded_bytes"] = static_cast<double>(written);
    state.counters["peak_bytes"] = static_cast<double>(peak);
}

void BM_FlateEncode_Zlib(benchmark::State& state) {
    const Bytes& page = rgb_page();
    Bytes out(compressBound(page.size()));
    uLongf n = 0;
    for (auto _ : state) {
        // compress2 overwrites n with the coded size, so the full room has to be set again for
        // each call.
        n = out.size();
        compress2(out.data(), &n, page.data(), page.size(), Z_DEFAULT_COMPRESSION);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.counters["coded_bytes"] = static_cast<double>(n);
}

void BM_FlateDecode_Ours(benchmark::State& state) {
    const Bytes& coded = zlib_page();
    Bytes out(rgb_page().size());
    unsigned long written = 0;
    unsigned long peak = 0;
    for (auto _ : state) {
        Job job;
        KEL_Header header(job);
        describe(header, kWidth, kHeight, 8, 3, KEL_EncodeType::flate());
        const unsigned long before = Held::bytes;
        Held::peak = before;
        // A chain that ends early would look fast, so a result shorter than the page counts as a
        // failure too.
        if (!run_chain<KEL_DecodeFlate>(header, coded, out, written) || written != out.size()) {
            state.SkipWithError("flate decode failed");
            return;
        }
        peak = Held::peak - before;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
    state.counters["peak_bytes"] = static_cast<double>(peak);
}

void BM_FlateDecode_Zlib(benchmark::State& state) {
    const Bytes& coded = zlib_page();
    Bytes out(rgb_page().size());
    for (auto _ : state) {
        // On entry n is the room in out; uncompress replaces it with the decoded size, hence a
        // fresh one per iteration.
        uLongf n = out.size();
        uncompress(out.data(), &n, coded.data(), coded.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

// zlib deflating the page a row at a time with a sync flush after each row and Z_FINISH with
// the last, at the default level, into output blocks of the workflow's 4,096 bytes: the calls of
// the encode engine, so its stream (deflate's output depends on the room each call has).
Bytes zlib_rows_encode(const Bytes& page, std::uint64_t row) {
    constexpr uInt kBlock = 4096;
    Bytes out(compressBound(page.size()) + page.size() / 100);
    // The zeroed fields matter: deflateInit reads the allocator pointers, and null ones select
    // zlib's own allocation.
    z_stream z{};
    deflateInit(&z, Z_DEFAULT_COMPRESSION);
    std::uint64_t taken = 0;
    int flush = Z_SYNC_FLUSH;
    int result = Z_OK;
    // A new block is started only while 4,096 bytes of room are left, so deflate cannot write past
    // out. total_out doubles as the write position.
    while (result == Z_OK && z.total_out + kBlock <= out.size()) {
        z.next_out = out.data() + z.total_out;
        z.avail_out = kBlock;
        while (result == Z_OK && z.avail_out > 0) {
            // The next row is handed over only when zlib has taken in the previous one. After the
            // last row avail_in stays 0 and flush stays Z_FINISH, so the calls go on until
            // Z_STREAM_END stops both loops.
            if (z.avail_in == 0 && taken < page.size()) {
                z.next_in = const_cast<std::uint8_t*>(page.data() + taken);
                z.avail_in = static_cast<uInt>(row);
                taken += row;
                // Needs a page of whole rows, so that taken lands exactly on its size. At full
                // size that happens with row 3508 of 7440 bytes, at 26,099,520, and only that row
                // gets Z_FINISH.
                flush = taken == page.size() ? Z_FINISH : Z_SYNC_FLUSH;
            }
            result = deflate(&z, flush);
        }
    }
    // Cut to the real length, since the caller compares the sizes first.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// zlib inflating coded into the page a row a call with a sync flush, as the decode engine asks.
void zlib_rows_decode(const Bytes& coded, Bytes& page, std::uint64_t row) {
    z_stream z{};
    inflateInit(&z);
    // The whole stream is offered at once; only the output is portioned into rows.
    z.next_in = const_cast<std::uint8_t*>(coded.data());
    z.avail_in = static_cast<uInt>(coded.size());
    int result = Z_OK;
    for (std::uint64_t y = 0; y < page.size() / row && result == Z_OK; ++y) {
        z.next_out = page.data() + y * row;
        z.avail_out = static_cast<uInt>(row);
        // inflate may return before the row is full, so it is called again until it is. A result
        // other than Z_OK, such as the end of the stream, leaves both loops.
        while (z.avail_out > 0 && result == Z_OK) {
            result = inflate(&z, Z_SYNC_FLUSH);
        }
    }
    inflateEnd(&z);
}

void BM_FlateEncode_OursVsZlibRows(benchmark::State& state) {
    const Bytes& page = rgb_page();
    Bytes out(compressBound(page.size()) + page.size() / 100);
    unsigned long written = 0;
    Bytes reference;
    bench::PairedTimes times("ours", "zlib_rows");
    for (auto _ : state) {
        // The job and header are made outside the timed lambda, so the paired figure covers only
        // building and running the chain.
        Job job;
        KEL_Header header(job);
        describe(header, kWidth, kHeight, 8, 3, KEL_EncodeType::raw());
        // cpuSeconds hands back the time, so the chain's success has to leave the lambda through
        // this variable.
        bool ok = false;
        const double ours =
            bench::cpuSeconds([&] { ok = run_chain<KEL_EncodeFlate>(header, page, out, written); });
        const double zlib = bench::cpuSeconds([&] { reference = zlib_rows_encode(page, kWidth * 3); });
        // The times are comparable only if both sides did the same work, so the streams must match
        // byte for byte. The sizes are compared first, which keeps std::equal within the written
        // part of out.
        if (!ok || written != reference.size() ||
            !std::equal(reference.begin(), reference.end(), out.begin())) {
            state.SkipWithError("flate encode failed or differs from zlib's row-flushed stream");
            return;
        }
        times.add(state, ours, zlib);
    }
    times.report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.counters["coded_bytes"] = static_cast<double>(written);
}

void BM_FlateDecode_OursVsZlibRows(benchmark::State& state) {
    const Bytes& coded = zlib_page();
    Bytes out(rgb_page().size());
    Bytes reference(out.size());
    unsigned long written = 0;
    bench::PairedTimes times("ours", "zlib_rows");
    for (auto _ : state) {
        Job job;
        KEL_Header header(job);
        describe(header, kWidth, kHeight, 8, 3, KEL_EncodeType::flate());
        bool ok = false;
        const double ours =
            bench::cpuSeconds([&] { ok = run_chain<KEL_DecodeFlate>(header, coded, out, written); });
        const double zlib = bench::cpuSeconds([&] { zlib_rows_decode(coded, reference, kWidth * 3); });
        // Our chain has to deliver the full page size, and zlib's rows have to equal the source
        // page; otherwise the pair of times is not recorded.
        if (!ok || written != out.size() || reference != rgb_page()) {
            state.SkipWithError("flate decode failed");
            return;
        }
        times.add(state, ours, zlib);
    }
    times.report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

// A gray page with text-like runs, written by libtiff and recoded by tiffcp -c packbits.
struct PackBitsFile {
    // Also tells whether preparation worked: it is empty when tiffcp failed, and the PackBits
    // benchmarks check it before they use the rest. strips[i] holds the coded bytes of a strip and
    // rows[i] its number of rows, so the two vectors have to stay in step.
    std::string path;
    std::uint32_t rows_per_strip = 0;
    std::vector<Bytes> strips;
    std::vector<std::uint32_t> rows;
    std::uint64_t plain_bytes = 0;
};

// The first call that succeeds leaves the path set, and later calls return at once. Until then the
// path is empty and the next call goes through the preparation again.
const PackBitsFile& packbits_file() {
    static PackBitsFile file;
    if (!file.path.empty()) {
        return file;
    }
    const std::string dir = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
    // The process id keeps the files of benchmark programs running at the same time apart.
    const std::string plain = dir + "/kel_codec_bench_" + std::to_string(getpid()) + ".tif";
    file.path = dir + "/kel_codec_bench_" + std::to_string(getpid()) + "_pb.tif";
    TIFF* tif = TIFFOpen(plain.c_str(), "w");
    // TIFFSetField takes variable arguments and reads this one as 32 bits, so the 64-bit constant
    // has to be converted explicitly.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t{kWidth});
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(kHeight));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // At full size this gives 55 strips: 54 of 64 rows, each 158,720 bytes unpacked, and a last
    // one of 52 rows.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
    Bytes row(kWidth);
    std::uint32_t s = 3;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint64_t x = 0; x < kWidth; ++x) {
            s = s * 1664525u + 1013904223u;
            // Ink falls in the first 28 of every 40 rows, in two of every five groups 6 pixels
            // wide, and the groups shift by one from one text line to the next. The random part
            // drops 4 of 16 values, which breaks up the long runs.
            const bool ink = (y % 40 < 28) && ((x / 6 + y / 40) % 5 < 2) && (s >> 28) < 12;
            // Ink implies that the top four bits are below 12, so the top two are 0 to 2 and ink
            // is 20 to 22. Runs of equal bytes are thus mostly the white ones.
            row[x] = static_cast<std::uint8_t>(ink ? 20 + (s >> 30) : 255);
        }
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
    const std::string command = "tiffcp -c packbits " + plain + " " + file.path;
    // tiffcp has to be found by the shell. Clearing the path is how the benchmarks learn that it
    // failed.
    if (std::system(command.c_str()) != 0) {
        file.path.clear();
        return file;
    }
    std::remove(plain.c_str());
    tif = TIFFOpen(file.path.c_str(), "r");
    // Read back from the recoded file, because the strips below are the ones tiffcp wrote.
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &file.rows_per_strip);
    for (tstrip_t strip = 0; strip < TIFFNumberOfStrips(tif); ++strip) {
        // The strips are read still coded, so our chain can decode them from memory without
        // touching the file in the timed loop.
        Bytes raw(TIFFRawStripSize(tif, strip));
        TIFFReadRawStrip(tif, strip, raw.data(), raw.size());
        file.strips.push_back(raw);
        // The last strip may be shorter: with 64 rows a strip and 3508 rows, strip 54 has 3508 -
        // 3456 = 52. The header given to our decoder needs this true height.
        file.rows.push_back(std::min<std::uint32_t>(
            file.rows_per_strip,
            static_cast<std::uint32_t>(kHeight) - strip * file.rows_per_strip));
    }
    TIFFClose(tif);
    file.plain_bytes = kWidth * kHeight;
    return file;
}

void BM_PackBits_Ours(benchmark::State& state) {
    const PackBitsFile& file = packbits_file();
    if (file.path.empty()) {
        state.SkipWithError("tiffcp failed");
        return;
    }
    // Sized for a full strip and used for all of them; a shorter last strip fills only the front.
    Bytes out(kWidth * file.rows_per_strip);
    for (auto _ : state) {
        for (std::size_t i = 0; i < file.strips.size(); ++i) {
            // Each strip is its own image with its own job, so the measured time includes one job
            // setup per strip.
            Job job;
            KEL_Header header(job);
            describe(header, kWidth, file.rows[i], 8, 1, KEL_EncodeType::pack_bits());
            unsigned long written = 0;
            if (!run_chain<KEL_DecodePackBits>(header, file.strips[i], out, written)) {
                state.SkipWithError("packbits decode failed");
                return;
            }
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.plain_bytes));
}

void BM_PackBits_Libtiff(benchmark::State& state) {
    const PackBitsFile& file = packbits_file();
    if (file.path.empty()) {
        state.SkipWithError("tiffcp failed");
        return;
    }
    // Opened once before the loop, so that opening the file and reading its directory stay out of
    // the time.
    TIFF* tif = TIFFOpen(file.path.c_str(), "r");
    Bytes out(kWidth * file.rows_per_strip);
    for (auto _ : state) {
        for (tstrip_t strip = 0; strip < TIFFNumberOfStrips(tif); ++strip) {
            TIFFReadEncodedStrip(tif, strip, out.data(), static_cast<tmsize_t>(out.size()));
        }
    }
    TIFFClose(tif);
    // Counts unpacked bytes, as BM_PackBits_Ours does, so the two rates can be compared directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.plain_bytes));
}

// A 600 dpi A4 text page, 1 bit: lines of glyph-sized runs, white margins.
constexpr std::uint32_t kTextWidth = 4960;
const std::uint32_t kTextHeight = small_run() ? 256 : 7016;
constexpr std::uint32_t kTextRow = (kTextWidth + 7) / 8;

// Built once and then shared by both run-length benchmarks. A set bit is ink, and rows are packed
// into 620 bytes.
const Bytes& text_page() {
    static Bytes page;
    if (page.empty()) {
        page.assign(std::size_t{kTextRow} * kTextHeight, 0);
        std::uint32_t s = 5;
        for (std::uint32_t y = 0; y < kTextHeight; ++y) {
            // The full page gets a margin of 300 rows. A page of 256 rows gets 25, as 300 would
            // leave no text on it.
            const std::uint32_t margin = std::min<std::uint32_t>(300, kTextHeight / 10);
            // Of every 100 rows the first 60 carry text and the other 40 stay blank.
            if (y % 100 >= 60 || y < margin || y > kTextHeight - margin) {
                continue;
            }
            for (std::uint32_t x = 300; x < kTextWidth - 300; ++x) {
                s = s * 1664525u + 1013904223u;
                // One of every four cells, each 7 pixels wide and 9 rows high, can hold ink, and
                // 11 of 16 random values set the pixel.
                if ((x / 7 + y / 9) % 4 == 0 && (s >> 28) < 11) {
                    // The leftmost pixel is the highest bit: x = 300 falls in byte 37 with mask
                    // 0x80 >> 4, which is 0x08.
                    page[std::size_t{y} * kTextRow + x / 8] |=
                        static_cast<std::uint8_t>(0x80 >> (x % 8));
                }
            }
        }
    }
    return page;
}

// Keeps the run values in memory between the two halves of the round trip: the encoder appends
// through put and the decoder takes them in the same order through get. Being both stream types,
// one object can be passed to either side.
struct Values : QVRLEEncoder::DataOutStream, QVRLEDecoder::DataInStream {
    std::vector<std::uint32_t> v;
    std::size_t at = 0;
    bool put(std::uint32_t value) override {
        v.push_back(value);
        return true;
    }
    bool get(std::uint32_t& value) override {
        // Running out of values is reported as false and leaves value untouched.
        if (at >= v.size()) {
            return false;
        }
        value = v[at++];
        return true;
    }
};

void BM_RunLengthLines(benchmark::State& state) {
    const Bytes& page = text_page();
    Bytes back(page.size());
    Values values;
    for (auto _ : state) {
        values.v.clear();
        // Has to go back together with the clear: left at the old end, the decoder would find no
        // values in the next iteration.
        values.at = 0;
        QVRLEEncoder encoder(&values, kTextWidth);
        for (std::uint32_t y = 0; y < kTextHeight; ++y) {
            encoder.encode(page.data() + std::size_t{y} * kTextRow);
        }
        // Starts once the encoder has been given the whole page, so the values of all rows are
        // held at the same time.
        QVRLEDecoder decoder(&values, kTextWidth);
        for (std::uint32_t y = 0; y < kTextHeight; ++y) {
            decoder.decode(back.data() + std::size_t{y} * kTextRow);
        }
    }
    // Compared after the loop, so the check costs no measured time; it looks at what the last
    // iteration left in back.
    if (back != page) {
        state.SkipWithError("run-length round trip differs");
        return;
    }
    bench::count_pixels(state, kTextWidth, kTextHeight);
    // The values of the last iteration, still there because the clearing happens at the start of
    // an iteration.
    state.counters["values"] = static_cast<double>(values.v.size());
}

void BM_RunLengthLines_Memcpy(benchmark::State& state) {
    const Bytes& page = text_page();
    Bytes back(page.size());
    for (auto _ : state) {
        std::memcpy(back.data(), page.data(), page.size());
        // Forces the copy to really happen, since its result is not read.
        benchmark::ClobberMemory();
    }
    bench::count_pixels(state, kTextWidth, kTextHeight);
}

BENCHMARK(BM_FlateEncode_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlateEncode_Zlib)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlateDecode_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlateDecode_Zlib)->Unit(benchmark::kMillisecond)->UseRealTime();
// The paired cases measure inside the iteration and hand their times to times.add, hence manual
// time; the others are timed by the wall clock.
BENCHMARK(BM_FlateEncode_OursVsZlibRows)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FlateDecode_OursVsZlibRows)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PackBits_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PackBits_Libtiff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunLengthLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunLengthLines_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both PackBits benchmarks share the recoded file, so it can be removed only after the run.
    // The call gives back the path that was made for them, which is empty if tiffcp failed.
    const PackBitsFile& file = packbits_file();
    if (!file.path.empty()) {
        std::remove(file.path.c_str());
    }
    return 0;
}
