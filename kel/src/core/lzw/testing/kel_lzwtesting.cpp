/*
 * Builds a decoding chain over an array in memory: the array is wrapped in a storage, a read
 * engine decodes from it, and a difference-recovering engine follows when the option asks for one.
 */
#include "kel/src/core/lzw/testing/kel_lzwtesting.h"

#include "kel/src/core/lzw/public/kel_recoverhorizontaldifference8.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"

namespace kel::lzw_testing {

namespace {

class Reader : public KEL_EngineCreator {
public:
    using KEL_EngineCreator::KEL_EngineCreator;

    KEL_Engine* engine(KEL_InputStorage* storage, const KEL_Header& header,
                       const KEL_DecodeLZWOption& option) {
        KEL_DstBuffer* dst = manager().dst_buffer();
        if (dst == nullptr) {
            return nullptr;
        }
        auto* engine = build<KEL_DecodeLZWEngine>(
            [&](KEL_DecodeLZWEngine& e) { return e.initiate(storage, &header, dst, option); });
        // The source is null because this engine reads from the storage, not from another engine's
        // buffer.
        return add_engine(engine, nullptr, dst);
    }
};

}  // namespace

KEL_Engine* decode_lzw(KEL_Manager& job, const unsigned char* data, std::size_t size,
                       const KEL_Header& header, const KEL_DecodeLZWOption& option) {
    KEL_ByteArrayInputStorage* storage =
        KEL_ByteArrayInputStorage::create(job, data, static_cast<long long>(size));
    KEL_Engine* last = storage == nullptr ? nullptr : Reader(job).engine(storage, header, option);
    // The local hold on the storage ends here on success too; the engine made itself dependent on
    // it in initiate().
    kel_destroy(storage);
    // A null engine is returned as it is, since the recovery step would record a second error for
    // it.
    if (last != nullptr && option.recover_diff()) {
        last = KEL_RecoverHorizontalDifference8(job).engine(last);
    }
    return last;
}

}  // namespace kel::lzw_testing
