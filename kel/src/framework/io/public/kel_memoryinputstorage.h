/*
 * Reader over a block vector held jointly with the writer and other readers through a counted
 * pointer. Each reader has its own position, so reading here moves no one else.
 */
#pragma once

#include "kel/src/framework/io/public/kel_memoryblockvector.h"
#include "kel/src/framework/io/public/kel_sharedpointer.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

// Reads the bytes of a block vector shared with its writer.
class KEL_MemoryInputStorage : public KEL_InputStorage {
public:
    using KEL_InputStorage::KEL_InputStorage;

    static KEL_MemoryInputStorage* create(KEL_Manager& manager,
                                          const KEL_SharedPointer<KEL_MemoryBlockVector>& vector);

    bool terminate() override;
    bool closed() const override { return !vector_; }
    int get() override;
    long read(unsigned char* buffer, long n) override;
    long long position() const override { return position_; }
    long long move(long long delta) override;
    // Asks the vector each time, so the size grows as the writer appends; 0 once no vector is
    // held.
    long long size() const override { return vector_ ? vector_->used() : 0; }
    bool to_begin() override;
    bool to_end() override;

    virtual bool initiate(const KEL_SharedPointer<KEL_MemoryBlockVector>& vector);

private:
    // Keeps the blocks alive even after the writer has let go of them.
    KEL_SharedPointer<KEL_MemoryBlockVector> vector_;
    long long position_ = 0;
};

}  // namespace kel
