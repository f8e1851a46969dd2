#pragma once

#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

class KEL_Header;
class KEL_Manager;
class KEL_SrcBuffer;

// Input side of an engine with one source buffer.
class KEL_BufferInputEngine {
public:
    explicit KEL_BufferInputEngine(KEL_Manager& manager) : manager_(&manager) {}
    virtual ~KEL_BufferInputEngine() = default;
    KEL_BufferInputEngine(const KEL_BufferInputEngine&) = delete;
    KEL_BufferInputEngine& operator=(const KEL_BufferInputEngine&) = delete;

    // Validates the input header (not kept) and keeps src.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src);
    // Destroys the source buffer when asked to.
    virtual bool terminate(bool destroy_source);

    KEL_SrcBuffer* src() const { return src_; }

private:
    KEL_Manager* manager_;
    KEL_SrcBuffer* src_ = nullptr;
};

// Input side of an engine with several source buffers; keeps its own copy of each input
// header.
class KEL_NBuffersInputEngine {
public:
    explicit KEL_NBuffersInputEngine(KEL_Manager& manager);
    virtual ~KEL_NBuffersInputEngine() = default;
    KEL_NBuffersInputEngine(const KEL_NBuffersInputEngine&) = delete;
    KEL_NBuffersInputEngine& operator=(const KEL_NBuffersInputEngine&) = delete;

    // As many sources as headers, at least one, none null, every header valid.
    virtual bool initiate(const KEL_Vector<const KEL_Header*>& headers,
                          const KEL_Vector<KEL_SrcBuffer*>& srcs);
    // Always drops the header copies; destroys the sources when asked to.
    virtual bool terminate(bool destroy_sources);

    KEL_SrcBuffer* src(unsigned int i) const { return srcs_[i]; }
    const KEL_Header* src_hdr(unsigned int i) const { return headers_[i]; }
    unsigned int src_size() const { return static_cast<unsigned int>(srcs_.size()); }
    const KEL_Vector<KEL_SrcBuffer*>& srcs() const { return srcs_; }

private:
    KEL_Manager* manager_;
    KEL_Vector<KEL_Header*> headers_;
    KEL_Vector<KEL_SrcBuffer*> srcs_;
};

}  // namespace kel
