#pragma once

#include <cstdint>

#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/io/public/kel_inputstoragedecorator.h"

namespace kel {

// All strips of a page, in StripOffsets order, as one continuous byte stream read forward once
// (to_begin() rewinds). Positions, sizes and other moves are not supported.
class KEL_StripCombineInputStorage : public KEL_Decorator<KEL_Pointer<KEL_InputStorage>> {
public:
    explicit KEL_StripCombineInputStorage(KEL_Manager& manager);
    ~KEL_StripCombineInputStorage() override = default;

    static KEL_StripCombineInputStorage* create(KEL_Manager& manager, KEL_InputStorage* storage,
                                                const KEL_Vector<unsigned int>& offsets,
                                                const KEL_Vector<unsigned int>& counts);

    bool terminate() override { return true; }
    bool closed() const override;
    int get() override { return 0; }
    long read(unsigned char* buffer, long n) override;
    long long position() const override { return 0; }
    long long move(long long) override { return 0; }
    bool is_eos() const override { return false; }
    bool move_from_begin(long long offset) override;
    bool move_from_end(long long) override { return false; }
    long long size() const override { return 0; }
    bool to_begin() override;
    bool to_end() override { return false; }

    using KEL_Decorator<KEL_Pointer<KEL_InputStorage>>::initiate;
    virtual bool initiate(KEL_InputStorage* storage, const KEL_Vector<unsigned int>& offsets,
                          const KEL_Vector<unsigned int>& counts);

    bool close();
    // One step within the current strip; moves on to the next strip once it is finished.
    long read_strip(unsigned char* buffer, long n, long long& remaining);

private:
    KEL_Vector<unsigned int> offsets_;
    KEL_Vector<unsigned int> counts_;
    std::uint64_t strip_count_ = 0;
    std::uint32_t current_ = 0;
    std::int64_t consumed_ = 0;
};

}  // namespace kel
