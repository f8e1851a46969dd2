#pragma once

#include "kel/src/framework/io/public/kel_memoryblockvector.h"
#include "kel/src/framework/io/public/kel_memoryinputstorage.h"
#include "kel/src/framework/io/public/kel_sharedpointer.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

// A growing storage in the manager's memory; its bytes are shared with the readers that
// create_input() makes, which see what is written after they were made. Skipping past the
// end appends zeros.
class KEL_MemoryOutputStorage : public KEL_OutputStorage {
public:
    using KEL_OutputStorage::KEL_OutputStorage;

    static KEL_MemoryOutputStorage* create(KEL_Manager& manager, long long block_size);

    bool terminate() override;
    bool closed() const override { return !vector_; }
    int put(unsigned char byte) override;
    long write(const unsigned char* buffer, long n) override;
    long skip(long n) override;
    KEL_InputStorage* create_input() override;
    long long move(long long delta) override;
    long long position() const override { return position_; }
    long long size() override { return vector_ ? vector_->used() : 0; }
    bool to_begin() override;
    bool to_end() override;

    virtual bool initiate(long long block_size);

private:
    // The block holding the position, appended when the position is at the end of the blocks;
    // null when refused.
    unsigned char* block_at_position();

    KEL_SharedPointer<KEL_MemoryBlockVector> vector_;
    long long position_ = 0;
};

}  // namespace kel
