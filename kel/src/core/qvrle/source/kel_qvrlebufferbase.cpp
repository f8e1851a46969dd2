/*
 * Holds what run-length buffers share: the checks and source hold set up by initiate(), and the
 * LineIterator that walks, builds, combines and writes lines. An iterator either points at a line
 * stored elsewhere (shared_) or owns its runs (runs_), and a shared line is copied only when a run
 * is appended. position_ moves between 0 and count_, and AND and OR build their result through
 * put_s_e() or a copy.
 */
#include "kel/src/core/qvrle/public/kel_qvrlebufferbase.h"

#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

using LineIterator = KEL_QVRLEBufferBase::LineIterator;

LineIterator::LineIterator(KEL_Manager& manager) : runs_(manager) {}

// Points into v's storage without copying, so v must outlive the iterator and must not reallocate
// meanwhile.
LineIterator::LineIterator(const Runs& v, std::uint64_t p)
    : LineIterator(v.manager(), v.data(), v.size(), p) {}

LineIterator::LineIterator(KEL_Manager& manager, const Pair* line, std::uint64_t count,
                           std::uint64_t p)
    : runs_(manager), shared_(line), shared_size_(count), position_(p), count_(count) {}

LineIterator::LineIterator(const LineIterator& other) : runs_(other.runs_.manager()) {
    take_line_of(other);
}

LineIterator& LineIterator::operator=(const LineIterator& other) {
    if (this != &other) {
        take_line_of(other);
    }
    return *this;
}

// Own runs are copied (kept as they were when that fails); a shared line stays shared.
void LineIterator::take_line_of(const LineIterator& other) {
    if (other.shared_ == nullptr) {
        if (own_copy(other.runs_.data(), other.runs_.size())) {
            shared_ = nullptr;
            shared_size_ = 0;
        }
    } else {
        runs_.clear();
        shared_ = other.shared_;
        shared_size_ = other.shared_size_;
    }
    position_ = other.position_;
    count_ = other.count_;
}

bool LineIterator::own_copy(const Pair* line, std::uint64_t n) {
    // Filled aside and moved in at the end, so a failed reservation leaves runs_ untouched. The
    // reservation covers all n runs, which is why the appends are not checked.
    Runs copy(runs_.manager());
    if (!copy.reserve(n)) {
        return false;
    }
    for (std::uint64_t i = 0; i < n; ++i) {
        copy.push_back(line[i]);
    }
    runs_ = std::move(copy);
    return true;
}

LineIterator LineIterator::operator++(int) {
    // Returning the old state copies the iterator: cheap for a shared line, a full copy of the
    // runs for an owned one. At the end the position stays put.
    LineIterator before(*this);
    if (position_ < count_) {
        ++position_;
    }
    return before;
}

LineIterator LineIterator::operator--(int) {
    LineIterator before(*this);
    if (position_ > 0) {
        --position_;
    }
    return before;
}

void LineIterator::reset() {
    runs_.clear();
    shared_ = nullptr;
    shared_size_ = 0;
    position_ = 0;
    count_ = 0;
}

bool LineIterator::put_s_e(std::uint32_t start, std::uint32_t end) {
    // The stored line may be in use by other iterators, so it is copied before the first append.
    // shared_ is cleared only after the copy succeeds, which keeps the line readable on failure.
    if (shared_ != nullptr) {
        if (!own_copy(shared_, shared_size_)) {
            return false;
        }
        shared_ = nullptr;
        shared_size_ = 0;
    }
    if (!runs_.push_back(Pair(start, end))) {
        return false;
    }
    ++count_;
    return true;
}

bool LineIterator::intersect(const LineIterator& a, const LineIterator& b) {
    const LineIterator x(a);
    // The operands are copied before reset() because it would empty them if they were this
    // iterator.
    const LineIterator y(b);  // a or b may be this iterator
    reset();
    return qvrle::intersect_runs(
        x.line(), x.count_, y.line(), y.count_,
        [this](std::uint32_t s, std::uint32_t e) { return put_s_e(s, e); });
}

bool LineIterator::merge(const LineIterator& a, const LineIterator& b) {
    const LineIterator x(a);
    const LineIterator y(b);
    reset();
    // With one side empty, the other is copied run by run as it stands, so (1, 2), (3, 4) remains
    // two runs. own_copy() does not touch count_, so it is set here.
    if (x.count_ == 0 || y.count_ == 0) {
        const LineIterator& other = x.count_ == 0 ? y : x;
        if (!own_copy(other.line(), other.line_size())) {
            return false;
        }
        count_ = other.count_;
        return true;
    }
    return qvrle::merge_runs(x.line(), x.count_, y.line(), y.count_,
                             [this](std::uint32_t s, std::uint32_t e) { return put_s_e(s, e); });
}

bool LineIterator::write(KEL_DstBuffer& dst) const {
    return qvrle::write_runs(dst, line(), line_size(), count_);
}

bool KEL_QVRLEBufferBase::acceptable(const KEL_Header& descriptor) {
    // Run positions are 32-bit words, hence the limits on width and height.
    return descriptor.bits == 1 && descriptor.channels == 1 &&
           descriptor.encode_type() == KEL_EncodeType::qv_rle() &&
           descriptor.data_type() == KEL_DataType::u_integer_id &&
           descriptor.width <= 0xFFFFFFFFu && descriptor.height <= 0xFFFFFFFFu;
}

bool KEL_QVRLEBufferBase::initiate(KEL_SrcBuffer* source, const KEL_Header* descriptor) {
    static const char* const name = "KEL_QVRLEBufferBase::initiate()";
    if (source == nullptr || descriptor == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    if (!acceptable(*descriptor)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    // Only the pointers are kept, so both objects must stay alive for as long as the buffer reads
    // through them.
    src = source;
    header = descriptor;
    holder = kel_construct<SrcBufHolder>(manager());
    if (holder == nullptr) {
        return false;
    }
    holder->created(true);
    return holder->depend_on(src);
}

// Runs after registration and again from terminate(); the null pointer keeps the second call from
// destroying the same holder twice.
void KEL_QVRLEBufferBase::release_holder() {
    kel_destroy(holder);
    holder = nullptr;
}

bool KEL_QVRLEBufferBase::terminate() {
    manager().deallocate(block_memory);
    block_memory = nullptr;
    release_holder();
    return true;
}

}  // namespace kel
