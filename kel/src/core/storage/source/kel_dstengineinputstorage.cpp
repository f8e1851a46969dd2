/*
 * Serves reads from a memory storage that a writer engine fills on demand. The writer appends to
 * output_, and input_ reads what output_ holds. Forward calls first pull enough blocks and then
 * pass on to input_, while calls that depend on the end run the whole chain. A null input_ marks a
 * storage that is not initiated or already terminated, and the public calls test for it before
 * pulling.
 */
#include "kel/src/core/storage/public/kel_dstengineinputstorage.h"

#include "kel/src/core/storage/public/kel_writestorage.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

KEL_DstEngineInputStorage* KEL_DstEngineInputStorage::create(KEL_Manager& manager,
                                                             KEL_Engine* engine) {
    return KEL_ObjectCreator<KEL_DstEngineInputStorage>::create(manager, engine);
}

bool KEL_DstEngineInputStorage::initiate(KEL_Engine* engine) {
    if (engine == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_DstEngineInputStorage::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    output_ = KEL_MemoryOutputStorage::create(manager(), 4096);
    if (output_ == nullptr) {
        return false;
    }
    KEL_WriteStorage op(manager());
    writer_ = op.engine(engine, output_, 0, 0, 0, KEL_Endian::little);
    // The job's clear() ends its engines while this storage may still be held: the writer
    // stays alive until the storage goes, and then finds the chain ended.
    if (writer_ == nullptr || !depend_on(writer_)) {
        return false;
    }
    // Made last, so a non-null input_ implies that the writer and output_ exist, which the pull
    // methods rely on.
    input_ = output_->create_input();
    return input_ != nullptr;
}

bool KEL_DstEngineInputStorage::terminate() {
    // Both results are taken before they are combined, so a failure on the input does not skip the
    // output. The input goes first because it was created from output_.
    const bool input = kel_destroy(input_);
    const bool output = kel_destroy(output_);
    input_ = nullptr;
    output_ = nullptr;
    return input && output;
}

void KEL_DstEngineInputStorage::pull_after(long long n) const {
    const long long at = input_->position();
    // Caps the target instead of overflowing: at position 100, a request for the largest long long
    // would wrap if added.
    pull_to(n > __LONG_LONG_MAX__ - at ? __LONG_LONG_MAX__ : at + n);
}

void KEL_DstEngineInputStorage::pull_to(long long bytes) const {
    // The size is asked again after each step because a step adds a block of its own size, so more
    // than the requested bytes may end up held. The first false from execute() sets ended_, and
    // the writer is not run again.
    while (!ended_ && input_->size() < bytes) {
        if (!writer_->execute()) {
            ended_ = true;
        }
    }
}

bool KEL_DstEngineInputStorage::flush() const {
    if (input_ == nullptr) {
        return false;
    }
    // No real size reaches this target, so the loop stops only when the chain ends.
    pull_to(__LONG_LONG_MAX__);
    return true;
}

bool KEL_DstEngineInputStorage::write_temp(long n) {
    if (input_ == nullptr) {
        return false;
    }
    pull_after(n);
    // The chain may have ended early, so the bytes after the position are counted again. With 10
    // left and n = 16 the answer is false, yet those 10 stay readable.
    return input_->size() - input_->position() >= n;
}

long long KEL_DstEngineInputStorage::present_size() const {
    return input_ != nullptr ? input_->size() : 0;
}

bool KEL_DstEngineInputStorage::unget() { return input_ != nullptr && input_->move(-1) == -1; }

bool KEL_DstEngineInputStorage::closed() const { return input_ == nullptr || input_->closed(); }

int KEL_DstEngineInputStorage::get() {
    if (input_ == nullptr) {
        return -1;
    }
    pull_after(1);
    return input_->get();
}

long KEL_DstEngineInputStorage::read(unsigned char* buffer, long n) {
    if (input_ == nullptr) {
        return 0;
    }
    pull_after(n);
    return input_->read(buffer, n);
}

long KEL_DstEngineInputStorage::skip(long n) {
    if (input_ == nullptr) {
        return 0;
    }
    pull_after(n);
    return input_->skip(n);
}

long long KEL_DstEngineInputStorage::position() const {
    return input_ != nullptr ? input_->position() : 0;
}

long long KEL_DstEngineInputStorage::move(long long delta) {
    if (input_ == nullptr) {
        return 0;
    }
    // Moving back needs no pull, since bytes already passed remain in memory.
    if (delta > 0) {
        pull_after(delta);
    }
    return input_->move(delta);
}

// The end is known only once the chain has finished, so this query runs all of it and holds the
// whole output in memory. size(), to_end() and move_from_end() do the same.
bool KEL_DstEngineInputStorage::is_eos() const { return flush() && input_->is_eos(); }

bool KEL_DstEngineInputStorage::move_from_begin(long long offset) {
    if (input_ == nullptr) {
        return false;
    }
    // Pulls to an absolute size, not relative to the position, so an offset already held costs no
    // step.
    pull_to(offset);
    return input_->move_from_begin(offset);
}

bool KEL_DstEngineInputStorage::move_from_end(long long offset) {
    return flush() && input_->move_from_end(offset);
}

long long KEL_DstEngineInputStorage::size() const { return flush() ? input_->size() : 0; }

bool KEL_DstEngineInputStorage::to_begin() { return input_ != nullptr && input_->to_begin(); }

bool KEL_DstEngineInputStorage::to_end() { return flush() && input_->to_end(); }

}  // namespace kel
