/*
 * Answers questions about an engine from outside: what kind it is, which readers it has and which
 * engine feeds it. Everything rests on dynamic_cast, so a null engine or one of another kind gives
 * false or null, not an error. The way upstream goes from a reader to the buffer that owns it, and
 * from there through the manager to the engine registered for that buffer.
 */
#include "kel/src/framework/engine/public/kel_enginemonitor.h"

#include "kel/src/framework/buffer/public/kel_dstbufferimpl.h"
#include "kel/src/framework/buffer/public/kel_srcbufferimpl.h"
#include "kel/src/framework/engine/public/kel_processengine.h"
#include "kel/src/framework/engine/public/kel_storageengine.h"

namespace kel {

namespace {

template <class Kind>
bool is(const KEL_Engine* engine) {
    // Also true for classes derived from Kind, so one engine can match several of the questions
    // below.
    return dynamic_cast<const Kind*>(engine) != nullptr;
}

}  // namespace

bool KEL_EngineMonitor::is_read_engine() const { return is<KEL_ReadEngine>(engine_); }
bool KEL_EngineMonitor::is_generate_engine() const { return is<KEL_GenerateEngine>(engine_); }
bool KEL_EngineMonitor::is_process_engine() const { return is<KEL_ProcessEngine>(engine_); }
bool KEL_EngineMonitor::is_multi_input_process_engine() const {
    return is<KEL_MultiInputProcessEngine>(engine_);
}
bool KEL_EngineMonitor::is_analyze_engine() const { return is<KEL_AnalyzeEngine>(engine_); }
bool KEL_EngineMonitor::is_multi_input_analyze_engine() const {
    return is<KEL_MultiInputAnalyzeEngine>(engine_);
}
bool KEL_EngineMonitor::is_write_engine() const { return is<KEL_WriteEngine>(engine_); }
bool KEL_EngineMonitor::is_multi_input_write_engine() const {
    return is<KEL_MultiInputWriteEngine>(engine_);
}
bool KEL_EngineMonitor::is_buffer_input_engine() const {
    return dynamic_cast<const KEL_BufferInputEngine*>(engine_) != nullptr;
}
bool KEL_EngineMonitor::is_nbuffers_input_engine() const {
    return dynamic_cast<const KEL_NBuffersInputEngine*>(engine_) != nullptr;
}
bool KEL_EngineMonitor::is_buffer_output_engine() const {
    return is<KEL_BufferOutputEngine>(engine_);
}

KEL_SrcBuffer* KEL_EngineMonitor::src_buf() const {
    // In an engine such as KEL_WriteEngine the input half is a base beside the output half;
    // dynamic_cast finds it through the complete object.
    const auto* input = dynamic_cast<const KEL_BufferInputEngine*>(engine_);
    return input != nullptr ? input->src() : nullptr;
}

const KEL_Vector<KEL_SrcBuffer*>* KEL_EngineMonitor::src_bufs() const {
    const auto* inputs = dynamic_cast<const KEL_NBuffersInputEngine*>(engine_);
    // The pointer leads to the engine's own list and must not be used after the engine is gone.
    return inputs != nullptr ? &inputs->srcs() : nullptr;
}

KEL_DstBuffer* KEL_EngineMonitor::prev_dst_buf() const { return prev_dst_buf(src_buf()); }

KEL_DstBuffer* KEL_EngineMonitor::prev_dst_buf(const KEL_SrcBuffer* src) {
    const auto* reader = dynamic_cast<const KEL_SrcBufferImpl*>(src);
    // This is the buffer the reader was made from, which may be a proxy and not the real one.
    return reader != nullptr ? reader->owner() : nullptr;
}

KEL_Engine* KEL_EngineMonitor::prev_engine(const KEL_SrcBuffer* src) const {
    KEL_DstBuffer* dst = prev_dst_buf(src);
    // engine_ contributes nothing but its manager, so src need not be one of its own readers. Null
    // if no engine is registered for the buffer.
    return engine_ != nullptr && dst != nullptr ? engine_->manager().find(dst) : nullptr;
}

}  // namespace kel
