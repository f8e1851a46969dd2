#pragma once

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

class KEL_DstBuffer;

// An engine that writes one output stream into a destination buffer, described by its
// output header. Once created it owns the buffer.
class KEL_BufferOutputEngine : public KEL_Engine {
public:
    explicit KEL_BufferOutputEngine(KEL_Manager& manager) : KEL_Engine(manager), header_(manager) {}
    ~KEL_BufferOutputEngine() override = default;

    // Tells the buffer that its writer goes, then the engine release.
    bool destroy() override;
    // Destroys the destination buffer when created.
    bool terminate() override;
    // One execute().
    bool skip() override { return execute(); }
    const KEL_Header* header() const override { return &header_; }
    KEL_SrcBuffer* src_buffer() override;
    KEL_Vector<KEL_Engine*> branch(unsigned long n) override;

    using KEL_Engine::initiate;
    // Copies header as the output header and keeps dst.
    virtual bool initiate(const KEL_Header* header, KEL_DstBuffer* dst);

protected:
    KEL_Header& output_header() { return header_; }
    KEL_DstBuffer* dst() const { return dst_; }

private:
    KEL_Header header_;
    KEL_DstBuffer* dst_ = nullptr;
};

// An engine whose output goes elsewhere (a storage, an analysis): asking it for its output
// is an invalid operation.
class KEL_NoOutputEngine : public KEL_Engine {
public:
    explicit KEL_NoOutputEngine(KEL_Manager& manager) : KEL_Engine(manager) {}
    ~KEL_NoOutputEngine() override = default;

    bool skip() override;
    const KEL_Header* header() const override;
    KEL_SrcBuffer* src_buffer() override;
    KEL_Vector<KEL_Engine*> branch(unsigned long n) override;
};

}  // namespace kel
