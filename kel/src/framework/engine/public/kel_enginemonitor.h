#pragma once

#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

class KEL_DstBuffer;
class KEL_Engine;
class KEL_SrcBuffer;

// Answers what kind of engine one engine is and what it is connected to. Every query is
// false or null for a null engine.
class KEL_EngineMonitor {
public:
    explicit KEL_EngineMonitor(const KEL_Engine* engine) : engine_(engine) {}
    virtual ~KEL_EngineMonitor() = default;

    bool is_read_engine() const;
    bool is_generate_engine() const;
    bool is_process_engine() const;
    bool is_multi_input_process_engine() const;
    bool is_analyze_engine() const;
    bool is_multi_input_analyze_engine() const;
    bool is_write_engine() const;
    bool is_multi_input_write_engine() const;
    bool is_buffer_input_engine() const;
    bool is_nbuffers_input_engine() const;
    bool is_buffer_output_engine() const;

    // The source buffer of an engine with one input.
    KEL_SrcBuffer* src_buf() const;
    // The source buffers of an engine with several inputs.
    const KEL_Vector<KEL_SrcBuffer*>* src_bufs() const;
    // The buffer that the single input reads from.
    KEL_DstBuffer* prev_dst_buf() const;
    static KEL_DstBuffer* prev_dst_buf(const KEL_SrcBuffer* src);
    // The registered engine that writes the buffer src reads from.
    KEL_Engine* prev_engine(const KEL_SrcBuffer* src) const;

private:
    const KEL_Engine* engine_;
};

}  // namespace kel
