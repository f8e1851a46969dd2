/*
 * Holds what the constant-colour engines share: request checks, the allocation of one row and its
 * repeated output. A derived initiate calls this one first, fills row and sets the destination's
 * block size; execute then emits one row per call until the output height is reached, and
 * terminate gives the row back.
 */
#include "kel/src/core/constantcolor/public/kel_constantcolorrawengine_templ.h"

#include <cstring>

#include "kel/src/core/constantcolor/source/kel_constantcolorstatus.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace ks = constantcolor_status;

template <class T>
bool KEL_ConstantColorRawEngine<T>::check_src_condition(const KEL_Header* header) const {
    return header->encode_type() == KEL_EncodeType::raw();
}

template <class T>
bool KEL_ConstantColorRawEngine<T>::initiate(const KEL_Header* header, KEL_DstBuffer* dst,
                                             const KEL_Vector<T>& color) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        return ks::engine.refuse(manager(), KEL_ERROR_VERSION_MISMATCH, ks::engine_version);
    }
    if (!KEL_GenerateEngine::initiate(header, dst)) {
        return false;
    }
    if (!check_src_condition(header)) {
        return ks::engine.refuse(manager(), KEL_ERROR_NOT_SUPPORTED, ks::engine_encoding);
    }
    // Extra entries are accepted and ignored; fewer than channels would make the fill loops read
    // past the end of color.
    if (color.size() < header->channels) {
        return ks::engine.refuse(manager(), KEL_ERROR_INVALID_PARAM, ks::engine_entries);
    }
    if (!header->row_bytes(row_bytes)) {
        return false;
    }
    // The memory holds no samples yet. The derived initiate has to write them before execute
    // copies row_bytes bytes out.
    row = static_cast<unsigned char*>(manager().allocate(static_cast<unsigned long>(row_bytes)));
    return row != nullptr;
}

template <class T>
bool KEL_ConstantColorRawEngine<T>::execute() {
    // False marks the end of the image here, but also a failed get or release below.
    if (rows_emitted >= output_header().height) {
        return false;
    }
    unsigned char* block = dst()->get();
    if (block == nullptr) {
        return false;
    }
    std::memcpy(block, row, row_bytes);
    if (!dst()->release(row_bytes)) {
        return false;
    }
    // Counted only after a successful release, so a failed call does not use up a row.
    ++rows_emitted;
    return true;
}

template <class T>
bool KEL_ConstantColorRawEngine<T>::terminate() {
    manager().deallocate(row);
    // Clearing the pointer keeps a later call from handing back memory already freed.
    row = nullptr;
    return KEL_GenerateEngine::terminate();
}

template class KEL_ConstantColorRawEngine<char>;
template class KEL_ConstantColorRawEngine<short>;
template class KEL_ConstantColorRawEngine<int>;
template class KEL_ConstantColorRawEngine<unsigned char>;
template class KEL_ConstantColorRawEngine<unsigned short>;
template class KEL_ConstantColorRawEngine<unsigned int>;
template class KEL_ConstantColorRawEngine<float>;
template class KEL_ConstantColorRawEngine<double>;

}  // namespace kel
