#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_bufferoutputengine.h"
#include "kel/src/framework/engine/public/kel_inputengine.h"

namespace kel {

// One input, one output; the output header starts as a copy of the input header.
class KEL_ProcessEngine : public KEL_BufferOutputEngine, public KEL_BufferInputEngine {
public:
    explicit KEL_ProcessEngine(KEL_Manager& manager)
        : KEL_BufferOutputEngine(manager), KEL_BufferInputEngine(manager) {}
    ~KEL_ProcessEngine() override = default;

    using KEL_BufferInputEngine::terminate;
    // Once created, releases the source and the destination buffer.
    bool terminate() override;

    using KEL_BufferInputEngine::initiate;
    using KEL_BufferOutputEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst);
};

// A process engine that turns one input row into one output row per step.
class KEL_ProcessLineToLineEngine : public KEL_ProcessEngine {
public:
    explicit KEL_ProcessLineToLineEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_ProcessLineToLineEngine() override = default;

    using KEL_ProcessEngine::initiate;
    // Raw input only; the source block becomes one input row.
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    // One output row; false once the output height is reached or the input ends.
    bool execute() override;
    virtual bool process(const unsigned char* src_row, unsigned char* dst_row) = 0;

protected:
    std::uint64_t rows() const { return rows_; }
    std::uint64_t rows_ = 0;
};

// A row-by-row engine that can drop an input row instead of producing an output row.
class KEL_ProcessLineToLineWSEngine : public KEL_ProcessLineToLineEngine {
public:
    explicit KEL_ProcessLineToLineWSEngine(KEL_Manager& manager)
        : KEL_ProcessLineToLineEngine(manager) {}
    ~KEL_ProcessLineToLineWSEngine() override = default;

    bool skip() override;
};

// No input: the engine makes its output itself.
class KEL_GenerateEngine : public KEL_BufferOutputEngine {
public:
    explicit KEL_GenerateEngine(KEL_Manager& manager) : KEL_BufferOutputEngine(manager) {}
    ~KEL_GenerateEngine() override = default;

    using KEL_BufferOutputEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_DstBuffer* dst) override {
        return KEL_BufferOutputEngine::initiate(header, dst);
    }
};

// One input, no output: the engine looks at the stream.
class KEL_AnalyzeEngine : public KEL_NoOutputEngine, public KEL_BufferInputEngine {
public:
    explicit KEL_AnalyzeEngine(KEL_Manager& manager)
        : KEL_NoOutputEngine(manager), KEL_BufferInputEngine(manager) {}
    ~KEL_AnalyzeEngine() override = default;

    using KEL_BufferInputEngine::terminate;
    bool terminate() override { return KEL_BufferInputEngine::terminate(created()); }

    using KEL_NoOutputEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src) override;
};

// Several inputs, one output described first by the first input's header.
class KEL_MultiInputProcessEngine : public KEL_BufferOutputEngine, public KEL_NBuffersInputEngine {
public:
    explicit KEL_MultiInputProcessEngine(KEL_Manager& manager)
        : KEL_BufferOutputEngine(manager), KEL_NBuffersInputEngine(manager) {}
    ~KEL_MultiInputProcessEngine() override = default;

    using KEL_NBuffersInputEngine::terminate;
    bool terminate() override;

    using KEL_BufferOutputEngine::initiate;
    using KEL_NBuffersInputEngine::initiate;
    virtual bool initiate(const KEL_Vector<const KEL_Header*>& headers,
                          const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst);
};

// Several inputs, no output.
class KEL_MultiInputAnalyzeEngine : public KEL_NoOutputEngine, public KEL_NBuffersInputEngine {
public:
    explicit KEL_MultiInputAnalyzeEngine(KEL_Manager& manager)
        : KEL_NoOutputEngine(manager), KEL_NBuffersInputEngine(manager) {}
    ~KEL_MultiInputAnalyzeEngine() override = default;

    using KEL_NBuffersInputEngine::terminate;
    bool terminate() override { return KEL_NBuffersInputEngine::terminate(created()); }

    using KEL_NoOutputEngine::initiate;
    bool initiate(const KEL_Vector<const KEL_Header*>& headers,
                  const KEL_Vector<KEL_SrcBuffer*>& srcs) override;
};

}  // namespace kel
