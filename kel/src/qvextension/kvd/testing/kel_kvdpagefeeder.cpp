/*
 * Drives a KVD storage through one page. feed_kvd_page opens the page, sends the coded data
 * through pass, does the same for the thumbnail rows if there is a thumbnail header, and closes
 * the page. The first failing call ends the run with false, and end_page is then not reached.
 */
#include "kel/src/qvextension/kvd/testing/kel_kvdpagefeeder.h"

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdstorageimpl.h"

namespace kel::testing {

namespace {

bool succeeded(int code) { return code < 0x10000000; }

// Passes data in blocks of the writer's input size, pulling the output after each.
bool pass(KEL_WriteKVDStorageImpl& storage, std::span<const std::uint8_t> data) {
    // The block size is asked for on every pass, after the page or thumbnail has been started.
    // Output already pending is pulled before the first block goes in.
    const long block = storage.get_input_buf_size();
    if (block <= 0 || !succeeded(storage.get_write_data())) return false;
    // With a block of 4096, 10000 bytes go in as 4096, 4096 and 1808. Empty data skips the loop
    // but still reaches end_data.
    for (std::size_t at = 0; at < data.size();) {
        const long n = std::min<long>(block, static_cast<long>(data.size() - at));
        auto* bytes = const_cast<std::uint8_t*>(data.data() + at);
        if (!succeeded(storage.put_data(bytes, n)) || !succeeded(storage.get_write_data())) {
            return false;
        }
        at += static_cast<std::size_t>(n);
    }
    return succeeded(storage.end_data()) && succeeded(storage.get_write_data());
}

}  // namespace

bool feed_kvd_page(KEL_WriteKVDStorageImpl& storage, const KEL_Header& header,
                   const KEL_WriteKVDOption& option, std::span<const std::uint8_t> data,
                   const KEL_Header* thumbnail, std::span<const std::uint8_t> thumbnail_rows) {
    if (!storage.start_page(&header, &option) || !pass(storage, data)) return false;
    if (thumbnail != nullptr &&
        (!storage.start_thumbnail(thumbnail) || !pass(storage, thumbnail_rows))) {
        return false;
    }
    return storage.end_page();
}

}  // namespace kel::testing
