/*
 * Keeps a sliding window of kernel-height source rows, each widened by margins so that a kernel
 * can reach past the image edges. After initiate() the caller makes one fill() or skip() per image
 * row: fill() moves the window to that row, while skip() mostly just counts and leaves the reading
 * to a later fill(). synchronize() brings the window up to the last skipped row. The two variants
 * share this bookkeeping and differ in what lies outside the image: one repeats edge pixels and
 * exchanges row pointers, the other writes a constant pixel and moves the bytes.
 */
#include "kel/src/framework/utility/public/kel_ringbuffer.h"

#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

namespace {

// Samples must fill whole bytes, because margins and offsets are handled as byte counts with
// memcpy. Integers of 64 bits are refused, as are floats of 16.
bool supported_samples(const KEL_Header& header) {
    if (header.encode_type() != KEL_EncodeType::raw()) {
        return false;
    }
    const KEL_DataType* type = header.data_type();
    if (type == KEL_DataType::u_integer_id || type == KEL_DataType::s_integer_id) {
        return header.bits == 8 || header.bits == 16 || header.bits == 32;
    }
    return type == KEL_DataType::floating_id && (header.bits == 32 || header.bits == 64);
}

}  // namespace

bool KEL_RingBuffer::initiate(KEL_SrcBuffer* source, const KEL_Header* header,
                              const KEL_KernelAttr& kernel) {
    // A zero kernel width must be refused before kernel.width - 1 is formed below. A centre inside
    // the kernel keeps both margins, center_x pixels on the left and width - 1 - center_x on the
    // right, from going negative.
    if (source == nullptr || header == nullptr || kernel.width == 0 || kernel.height == 0 ||
        kernel.center_x >= kernel.width || kernel.center_y >= kernel.height ||
        !header->is_valid()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_RingBuffer::initiate()", __FILE__, __LINE__);
        return false;
    }
    if (!supported_samples(*header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, "KEL_RingBuffer::initiate()", __FILE__, __LINE__);
        return false;
    }
    // Every size below is a product of header fields: the checked row helper computes them,
    // and the widened width and the window are checked before they are formed.
    std::uint64_t pixel = 0;
    std::uint64_t image_row = 0;
    std::uint64_t widened = 0;
    std::uint64_t window = 0;
    if (kernel.width - 1 > std::numeric_limits<std::uint64_t>::max() - header->width ||
        !KEL_Header::row_bytes(manager(), 1, header->bits, header->channels, pixel) ||
        pixel > std::numeric_limits<std::uint16_t>::max() || !header->row_bytes(image_row) ||
        !KEL_Header::row_bytes(manager(), kernel.width - 1 + header->width, header->bits,
                               header->channels, widened) ||
        __builtin_mul_overflow(widened, kernel.height, &window) ||
        kernel.height > std::numeric_limits<unsigned long>::max() / sizeof(unsigned char*)) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_RingBuffer::initiate()", __FILE__, __LINE__);
        return false;
    }
    // Members are set only after every check has passed. pb_ has 16 bits, which is why the pixel
    // size was limited above.
    source_ = source;
    width_ = header->width;
    height_ = header->height;
    pb_ = static_cast<std::uint16_t>(pixel);
    kernel_ = kernel;
    // left_ is the offset of the first image pixel in a widened row and last_ that of the last
    // one. With 9 pixels of 3 bytes and a kernel 5 wide centred at 1, left_ is 3, last_ is 3 + 27
    // - 3 = 27 and the row takes 13 * 3 = 39 bytes, leaving 9 for the right margin.
    left_ = kernel.center_x * pixel;
    last_ = left_ + image_row - pixel;
    row_bytes_ = widened;
    image_bytes_ = image_row;
    kh_ = kernel.height;
    cy_ = kernel.center_y;
    memory_ = static_cast<unsigned char*>(manager().allocate(window));
    table_ = static_cast<unsigned char**>(manager().allocate(kh_ * sizeof(unsigned char*)));
    if (memory_ == nullptr || table_ == nullptr) {
        return false;
    }
    for (std::uint64_t i = 0; i < kh_; ++i) {
        table_[i] = memory_ + i * row_bytes_;
    }
    // The source is set to blocks of one image row without margins, the size read_row() insists
    // on.
    return source_->block_bytes(image_row);
}

// The reader in source_ is not destroyed here; it stays with whoever passed it in.
bool KEL_RingBuffer::terminate() {
    manager().deallocate(table_);
    manager().deallocate(memory_);
    table_ = nullptr;
    memory_ = nullptr;
    return true;
}

// Takes the start of a widened row and reads the image part left_ bytes into it, leaving the
// margins to the caller. The block is released even when it is short, and a short block then
// counts as a failure.
bool KEL_RingBuffer::read_row(unsigned char* row) {
    unsigned long n = 0;
    if (!source_->get(row + left_, &n)) {
        return false;
    }
    const bool whole = n == image_bytes_;
    if (!source_->release() || !whole) {
        return false;
    }
    ++source_rows_;
    return true;
}

// source_rows_ counts passed-over rows as well as read ones, so it stays the index of the next
// source row.
bool KEL_RingBuffer::skip_source_row() {
    ++source_rows_;
    return source_->skip();
}

bool KEL_RingBuffer::skip() {
    // Skips past the last image row succeed without changing anything.
    if (row_count_ >= height_) {
        return true;
    }
    ++pending_;
    ++row_count_;
    // One more skip is held back than fill() could use, since synchronize() may step back by one
    // and still need that row. With a started window of 3 rows, the first three skips are only
    // counted; from the fourth on, each passes over one source row at once.
    if (started_ ? pending_ <= kh_ : pending_ <= cy_ + 1) {
        return true;
    }
    // The row passed over now can never be part of the window.
    --pending_;
    return skip_source_row();
}

// Takes back the last skip and fills for that row instead. fill() raises row_count_ again, so the
// current row is the same as before the call. With no skip pending the window is already right.
bool KEL_RingBuffer::synchronize() {
    if (pending_ == 0) {
        return true;
    }
    --pending_;
    --row_count_;
    return fill();
}

// ---------------------------------------------------------------------------------------

KEL_RingBufferOutlineCopy* KEL_RingBufferOutlineCopy::create(KEL_Manager& manager,
                                                             KEL_SrcBuffer* source,
                                                             const KEL_Header* header,
                                                             const KEL_KernelAttr& kernel) {
    return KEL_ObjectCreator<KEL_RingBufferOutlineCopy>::create(manager, source, header, kernel);
}

// Repeats the first image pixel over the left margin and the last one over the right. The image
// part must have been read already, since both pixels are taken from it.
void KEL_RingBufferOutlineCopy::widen(unsigned char* row) const {
    const unsigned char* first = row + left_;
    const unsigned char* end_pixel = row + last_;
    if (pb_ == 1) {
        std::memset(row, *first, left_);
        std::memset(row + last_ + 1, *end_pixel, row_bytes_ - last_ - 1);
        return;
    }
    for (std::uint64_t at = 0; at < left_; at += pb_) {
        std::memcpy(row + at, first, pb_);
    }
    for (std::uint64_t at = last_ + pb_; at < row_bytes_; at += pb_) {
        std::memcpy(row + at, end_pixel, pb_);
    }
}

// Produces window row e, either from the source or, below the image, as a copy of the row above
// it. Rows must therefore be brought in ascending order.
bool KEL_RingBufferOutlineCopy::bring_row(std::uint64_t e) {
    if (source_left()) {
        if (!read_row(table_[e])) {
            return false;
        }
        widen(table_[e]);
        return true;
    }
    if (e == 0) {
        return false;  // more fills than rows: nothing left to repeat from
    }
    std::memcpy(table_[e], table_[e - 1], row_bytes_);
    return true;
}

bool KEL_RingBufferOutlineCopy::fill() {
    if (!started_) {
        // pending_ reaches cy_ + 1 at most before the first fill. Then the window starts at the
        // second of the unread rows, so one row is dropped first.
        if (pending_ > cy_ && row_count_ < height_ && source_left() && !skip_source_row()) {
            return false;
        }
        if (!bring_row(0)) {
            return false;
        }
        // Window rows above the image repeat its first row. With 3 rows, centre 1 and no skips,
        // table_[0] holds image row 0, table_[1] a copy of it and table_[2] image row 1.
        std::uint64_t e = 1;
        for (; cy_ > pending_ && e <= cy_ - pending_ && e < kh_; ++e) {
            std::memcpy(table_[e], table_[0], row_bytes_);
        }
        for (; e < kh_; ++e) {
            if (!bring_row(e)) {
                return false;
            }
        }
        started_ = true;
    } else {
        // The window moves down by one row for this fill and one for each pending skip.
        const std::uint64_t d = pending_ + 1;
        std::uint64_t from = 0;
        if (d < kh_) {
            // Only pointers move, and swapping keeps each row buffer in the table for reuse: with
            // 3 rows and d = 1, a b c becomes b c a. The table is no longer in memory order
            // afterwards, so rows must be reached through it.
            for (std::uint64_t e = 0; e < kh_ - d; ++e) {
                std::swap(table_[e], table_[e + d]);
            }
            from = kh_ - d;
        } else if (d > kh_ && row_count_ < height_ && source_left() && !skip_source_row()) {
            return false;
        }
        // When d is at least kh_ nothing of the old window is kept and from stays 0.
        for (std::uint64_t e = from; e < kh_; ++e) {
            if (!bring_row(e)) {
                return false;
            }
        }
    }
    pending_ = 0;
    ++row_count_;
    return true;
}

// ---------------------------------------------------------------------------------------

namespace {

// Ties the element type of the constant to the sample type and widths it may fill. The general
// template has no body, so other element types do not compile.
template <class T>
struct ConstantRule;

template <>
struct ConstantRule<unsigned int> {
    static const KEL_DataType* type() { return KEL_DataType::u_integer_id; }
    static bool fits(unsigned int v, std::uint16_t bits) {
        return bits == 32 || (bits == 16 && v <= 0xFFFFu) || (bits == 8 && v <= 0xFFu);
    }
};

template <>
struct ConstantRule<int> {
    static const KEL_DataType* type() { return KEL_DataType::s_integer_id; }
    static bool fits(int v, std::uint16_t bits) {
        return bits == 32 || (bits == 16 && v >= -32768 && v <= 32767) ||
               (bits == 8 && v >= -128 && v <= 127);
    }
};

template <>
struct ConstantRule<float> {
    static const KEL_DataType* type() { return KEL_DataType::floating_id; }
    // Floating constants are not converted: float needs 32-bit samples and double 64-bit ones.
    static bool fits(float, std::uint16_t bits) { return bits == 32; }
};

template <>
struct ConstantRule<double> {
    static const KEL_DataType* type() { return KEL_DataType::floating_id; }
    static bool fits(double, std::uint16_t bits) { return bits == 64; }
};

// One sample of the given width, as it lies in memory.
template <class T>
void put_sample(unsigned char* out, T value, std::uint16_t bits) {
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        std::memcpy(out, &value, sizeof value);
    } else if (bits == 8) {
        // The value has passed fits(), so narrowing loses nothing; a negative int keeps its two's
        // complement pattern, -1 becoming 0xFF.
        const auto v = static_cast<std::uint8_t>(value);
        std::memcpy(out, &v, 1);
    } else if (bits == 16) {
        const auto v = static_cast<std::uint16_t>(value);
        std::memcpy(out, &v, 2);
    } else {
        const auto v = static_cast<std::uint32_t>(value);
        std::memcpy(out, &v, 4);
    }
}

}  // namespace

// Builds the constant pixel from one value per channel. It needs pb_, so the base initiate() must
// have succeeded first. Surplus values are ignored.
template <class T>
bool KEL_RingBufferConstantFill::store(const KEL_Header* header, const KEL_Vector<T>& values) {
    bool ok = header->data_type() == ConstantRule<T>::type() && values.size() >= header->channels;
    // Testing ok first keeps values from being indexed when it holds fewer entries than there are
    // channels.
    for (std::uint16_t c = 0; ok && c < header->channels; ++c) {
        ok = ConstantRule<T>::fits(values[c], header->bits);
    }
    if (!ok) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_RingBufferConstantFill::initiate()",
                         __FILE__, __LINE__);
        return false;
    }
    if (!pixel_.assign(pb_, 0)) {
        return false;
    }
    const std::uint16_t sample = static_cast<std::uint16_t>(header->bits / 8);
    for (std::uint16_t c = 0; c < header->channels; ++c) {
        put_sample(&pixel_[c * sample], values[c], header->bits);
    }
    return true;
}

// Each expansion defines a create() and initiate() pair for one element type. The && order
// matters: store() runs only once the base class has set pb_.
#define KEL_CONSTANT_FILL_OVERLOADS(T)                                                         \
    KEL_RingBufferConstantFill* KEL_RingBufferConstantFill::create(                            \
        KEL_Manager& manager, KEL_SrcBuffer* source, const KEL_Header* header,                 \
        const KEL_KernelAttr& kernel, const KEL_Vector<T>& values) {                           \
        return KEL_ObjectCreator<KEL_RingBufferConstantFill>::create(manager, source, header,  \
                                                                     kernel, values);          \
    }                                                                                          \
    bool KEL_RingBufferConstantFill::initiate(KEL_SrcBuffer* source, const KEL_Header* header, \
                                              const KEL_KernelAttr& kernel,                    \
                                              const KEL_Vector<T>& values) {                   \
        return KEL_RingBuffer::initiate(source, header, kernel) && store(header, values);      \
    }

KEL_CONSTANT_FILL_OVERLOADS(unsigned int)
KEL_CONSTANT_FILL_OVERLOADS(int)
KEL_CONSTANT_FILL_OVERLOADS(float)
KEL_CONSTANT_FILL_OVERLOADS(double)
#undef KEL_CONSTANT_FILL_OVERLOADS

void KEL_RingBufferConstantFill::constant(unsigned char* p, std::uint64_t bytes) const {
    // A kernel centred on its first or last column has an empty margin, and even one pixel would
    // then overrun it. Other lengths must be whole pixels, as the margins and the full row are.
    if (bytes == 0) {
        return;
    }
    if (pb_ == 1) {
        std::memset(p, pixel_[0], bytes);
        return;
    }
    // One pixel, then doubling copies of what is already there.
    std::memcpy(p, pixel_.data(), pb_);
    // For 3-byte pixels and 39 bytes, done goes 3, 6, 12, 24 and then 39 with a last copy of 15. n
    // never exceeds done, so source and target do not overlap.
    std::uint64_t done = pb_;
    while (done < bytes) {
        const std::uint64_t n = done < bytes - done ? done : bytes - done;
        std::memcpy(p + done, p, n);
        done += n;
    }
}

// Fills the window from row from to its end, turning to constant rows once the source has run out.
// from equal to kh_ does nothing.
bool KEL_RingBufferConstantFill::bring_rows(std::uint64_t from) {
    for (std::uint64_t e = from; e < kh_; ++e) {
        unsigned char* row = table_[e];
        if (!source_left()) {
            constant(row, row_bytes_);
            continue;
        }
        // Only the margins: the middle is about to be read over.
        constant(row, left_);
        constant(row + last_ + pb_, row_bytes_ - last_ - pb_);
        if (!read_row(row)) {
            return false;
        }
    }
    return true;
}

bool KEL_RingBufferConstantFill::fill() {
    if (!started_) {
        if (pending_ > cy_ && row_count_ < height_ && source_left() && !skip_source_row()) {
            return false;
        }
        // Each pending skip lowers the window by one and so removes one constant row from its top.
        // With centre 1 there is one such row without skips and none after a skip.
        const std::uint64_t above = cy_ > pending_ ? cy_ - pending_ : 0;
        for (std::uint64_t e = 0; e < above && e < kh_; ++e) {
            constant(table_[e], row_bytes_);
        }
        if (!bring_rows(above < kh_ ? above : kh_)) {
            return false;
        }
        started_ = true;
    } else {
        const std::uint64_t d = pending_ + 1;
        std::uint64_t from = 0;
        if (d < kh_) {
            // The bytes themselves are moved, which relies on the table staying in memory order;
            // this class never exchanges its pointers. The ranges overlap when more than half of
            // the rows are kept, hence memmove.
            std::memmove(table_[0], table_[d], (kh_ - d) * row_bytes_);
            from = kh_ - d;
        } else if (d > kh_ && row_count_ < height_ && source_left() && !skip_source_row()) {
            return false;
        }
        if (!bring_rows(from)) {
            return false;
        }
    }
    // Reached only on success: the skips are now part of the window and the current row counts as
    // done.
    pending_ = 0;
    ++row_count_;
    return true;
}

}  // namespace kel
