/*
 * Chooses the typed merge engine for samples that are not 1-bit and builds it. A list with a null
 * entry is refused with a status first; then merge_inputs() provides headers, readers and
 * destination to a callback, which maps bit depth and data type to a sample type and instantiates
 * the engine template for it.
 */
#include "kel/src/core/channel/public/kel_mergechannel8xnbits.h"

#include "kel/src/core/channel/public/kel_mergechannel8xnbitsengine_templ.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace {

// The value none stands for an 8, 16 or 32-bit depth whose data type has no engine here, such as
// 16-bit floating point.
enum class Sample { u8, s8, u16, s16, u32, s32, f32, f64, none };

// The engine's sample type by bits and data type; any other bit count goes to the double
// engine, whose initiation then refuses what is not 64 bits.
Sample sample_of(const KEL_Header& header) {
    // Data types are compared by address, so a type matches only if it is the very object the
    // KEL_DataType constant points to.
    const KEL_DataType* type = header.data_type();
    const bool u = type == KEL_DataType::u_integer_id;
    const bool s = type == KEL_DataType::s_integer_id;
    switch (header.bits) {
        case 8:
            return u ? Sample::u8 : s ? Sample::s8 : Sample::none;
        case 16:
            return u ? Sample::u16 : s ? Sample::s16 : Sample::none;
        case 32:
            return u                                   ? Sample::u32
                   : s                                 ? Sample::s32
                   : type == KEL_DataType::floating_id ? Sample::f32
                                                       : Sample::none;
        default:
            return Sample::f64;
    }
}

}  // namespace

KEL_Engine* KEL_MergeChannel8xNbits::engine(const KEL_Vector<KEL_Engine*>& inputs,
                                            const KEL_ColorType* color) {
    if (any_null(inputs)) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MergeChannel8xNbits::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    return merge_inputs(
        inputs,
        [&](const KEL_Vector<const KEL_Header*>& headers, const KEL_Vector<KEL_SrcBuffer*>& readers,
            KEL_DstBuffer* dst) -> KEL_Engine* {
            // The argument is a null pointer that is never dereferenced. It only carries the
            // engine type into the generic lambda, which strips the pointer to get E, so the build
            // call is written once for all sample types.
            auto make = [&](auto* typed) -> KEL_Engine* {
                using E = std::remove_pointer_t<decltype(typed)>;
                return build<E>([&](E& e) { return e.initiate(headers, readers, dst, color); });
            };
            // The last header alone selects the engine type. The same headers are then passed to
            // initiate() in full.
            switch (sample_of(*headers[headers.size() - 1])) {
                case Sample::u8:
                    return make(
                        static_cast<KEL_MergeChannel8xNbitsEngine<unsigned char>*>(nullptr));
                case Sample::s8:
                    return make(static_cast<KEL_MergeChannel8xNbitsEngine<char>*>(nullptr));
                case Sample::u16:
                    return make(
                        static_cast<KEL_MergeChannel8xNbitsEngine<unsigned short>*>(nullptr));
                case Sample::s16:
                    return make(static_cast<KEL_MergeChannel8xNbitsEngine<short>*>(nullptr));
                case Sample::u32:
                    return make(static_cast<KEL_MergeChannel8xNbitsEngine<unsigned int>*>(nullptr));
                case Sample::s32:
                    return make(static_cast<KEL_MergeChannel8xNbitsEngine<int>*>(nullptr));
                case Sample::f32:
                    return make(static_cast<KEL_MergeChannel8xNbitsEngine<float>*>(nullptr));
                case Sample::f64:
                    return make(static_cast<KEL_MergeChannel8xNbitsEngine<double>*>(nullptr));
                case Sample::none:
                    break;
            }
            // Reached only for Sample::none: no engine is built and no status is reported at this
            // point.
            return nullptr;
        });
}

}  // namespace kel
