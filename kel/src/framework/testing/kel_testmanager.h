#pragma once

#include <utility>
#include <vector>

#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"
#include "kel/src/framework/testing/kel_faultinjectingmemorymanager.h"

namespace kel::testing {

// Test only: a manager with memory (fault-injecting, leak-counting) and status (the
// first-error handler) and nothing else. It has no workflow and no engine table: dst_buffer()
// gives null, fill() and add() fail. end() destroys an object at once (no dependency map);
// depend() only records the pair it was given.
class TestManager : public KEL_Manager {
public:
    TestManager();
    ~TestManager() override = default;

    void* allocate(unsigned long size) override;
    void* callocate(unsigned long size) override;
    void deallocate(void* p) override;

    using KEL_ErrorHandler::status;
    void status(unsigned int code, const char* function, const char* file,
                unsigned int line) override;
    const KEL_Status& status() const override;
    void clear_status() override;

    bool clear() override;
    bool clear(KEL_Status& out) override;
    bool fill(KEL_DstBuffer* dst) override;
    bool fill_skip(KEL_DstBuffer* dst) override;

    KEL_DstBuffer* dst_buffer() override;
    unsigned long default_block_bytes() const override;

    bool thread(void (*fn)(void*), void* arg) override;
    KEL_Engine* add(KEL_Engine* engine, KEL_DstBuffer* dst) override;
    bool erase(KEL_Engine* engine) override;
    KEL_Engine* find(const KEL_DstBuffer* dst) const override;
    bool depend(const KEL_Object* p, const KEL_Object* q) override;
    bool end(KEL_Object* object) override;

    // Blocks of this manager still out.
    long live_blocks() const { return memory_.live_blocks(); }
    // Every depend(p, q) seen, in order.
    const std::vector<std::pair<const KEL_Object*, const KEL_Object*>>& depends() const {
        return depends_;
    }

private:
    FaultInjectingMemoryManager memory_;
    KEL_FirstErrorHandler handler_;
    std::vector<std::pair<const KEL_Object*, const KEL_Object*>> depends_;
};

}  // namespace kel::testing
