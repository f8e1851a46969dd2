/*
 * Assembles a job context from pluggable parts and forwards each manager role to the part
 * responsible. Memory requests go to M, statuses to E, and buffers and engine steps to W, while
 * the relation obtained from W tracks engines and dependencies. fill() and fill_skip() join two
 * parts: the relation finds the engine that writes a buffer, and the workflow runs or skips its
 * step. The parts are built in the order handler, workflow, relation and torn down in reverse,
 * with memory_ outliving them.
 */
#pragma once

#include <cstdio>
#include <new>

#include "kel/src/framework/base/public/kel_object.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbufferbase.h"
#include "kel/src/framework/buffer/public/kel_dstbufferproxy.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// The standard job manager: memory from M, status through an E, buffers and engine steps
// through a W, and the relation that W makes for it. A part that could not be allocated stays
// absent and the operations that need it fail.
template <class M, class E, class W>
class KEL_ManagerImpl : public KEL_Manager {
public:
    KEL_ManagerImpl() : fallback_status_(*this) {
        // The handler is built first so that an allocation failure while building the later parts
        // can be recorded.
        if (void* memory = allocate(sizeof(E))) {
            handler_ = ::new (memory) E(this);
        } else {
            // Nothing can be recorded, so the job answers with a standing memory error.
            fallback_status_ = KEL_Status(*this, KEL_ERROR_NOT_ENOUGH_MEMORY,
                                          "KEL_ManagerImpl::KEL_ManagerImpl()", __FILE__, __LINE__);
        }
        workflow_ = construct_workflow();
        if (workflow_ != nullptr) {
            relation_ = workflow_->relation();
        }
    }

    ~KEL_ManagerImpl() override {
        if (relation_ != nullptr) {
            // Engines leave the table and release their objects while the relation is intact.
            relation_->clear();
            KEL_Relation* relation = relation_;
            // The concrete relation may begin at another address than its KEL_Relation base, and
            // memory_ must get back the address it handed out. The cast needs a live object, so it
            // comes before the destructor call.
            void* whole = dynamic_cast<void*>(relation);
            relation->~KEL_Relation();
            // Reset only after the destructor, so calls back into the manager meanwhile still
            // reach the relation. workflow_ and handler_ are reset before theirs, so such calls
            // find them absent.
            relation_ = nullptr;
            memory_.deallocate(whole);
        }
        if (workflow_ != nullptr) {
            W* workflow = workflow_;
            workflow_ = nullptr;
            workflow->~W();
            memory_.deallocate(workflow);
        }
        if (handler_ != nullptr) {
            E* handler = handler_;
            handler_ = nullptr;
            handler->~E();
            memory_.deallocate(handler);
        }
    }

    KEL_ManagerImpl(const KEL_ManagerImpl&) = delete;
    KEL_ManagerImpl& operator=(const KEL_ManagerImpl&) = delete;

    void* allocate(unsigned long size) override {
        void* p = memory_.allocate(size);
        if (p == nullptr) {
            report_memory("KEL_ManagerImpl::allocate() - %llu [bytes] required.", size);
        }
        return p;
    }

    void* callocate(unsigned long size) override {
        void* p = memory_.callocate(size);
        if (p == nullptr) {
            report_memory("KEL_ManagerImpl::callocate() - %llu [bytes] required.", size);
        }
        return p;
    }

    void deallocate(void* p) override { memory_.deallocate(p); }

    bool clear() override {
        KEL_Status out(*this);
        return clear(out);
    }

    bool clear(KEL_Status& out) override {
        // Copied before the engines go, so that the error that ended the job is not lost to one
        // recorded during teardown.
        out = status();
        if (relation_ != nullptr) {
            relation_->clear();
        }
        // Tearing the engines down may have recorded more; an error already handed out stays.
        const unsigned int before = out.ext_code();
        if ((before & KEL_ERROR) == 0) {
            const KEL_Status& now = status();
            const bool nothing_before = before == KEL_SUCCESS;
            // A warning followed by an error yields the error; a warning followed by another
            // warning keeps the first.
            const bool error_after_warning =
                (before & KEL_WARNING) != 0 && (now.ext_code() & KEL_ERROR) != 0;
            if (nothing_before || error_after_warning) {
                out = now;
            }
        }
        // status() returns a reference, so out must hold its copy by now. Without a handler this
        // does nothing and the fallback status stays.
        clear_status();
        // A warning alone still counts as success.
        return (out.ext_code() & KEL_ERROR) == 0;
    }

    bool fill(KEL_DstBuffer* dst) override {
        if (workflow_ == nullptr || relation_ == nullptr) {
            return false;
        }
        KEL_Engine* engine = relation_->find(dst);
        // A buffer that no registered engine writes gives false, and no status is recorded here.
        return engine != nullptr && workflow_->execute(engine);
    }

    bool fill_skip(KEL_DstBuffer* dst) override {
        if (workflow_ == nullptr || relation_ == nullptr) {
            return false;
        }
        KEL_Engine* engine = relation_->find(dst);
        return engine != nullptr && workflow_->skip(engine);
    }

    using KEL_ErrorHandler::status;
    void status(unsigned int code, const char* function, const char* file,
                unsigned int line) override {
        // Without a handler the report is dropped, and status() keeps answering with the fallback.
        if (handler_ != nullptr) {
            handler_->status(code, function, file, line);
        }
    }
    const KEL_Status& status() const override {
        return handler_ != nullptr ? handler_->status() : fallback_status_;
    }
    void clear_status() override {
        if (handler_ != nullptr) {
            handler_->clear_status();
        }
    }

    unsigned long default_block_bytes() const override {
        return workflow_ != nullptr ? workflow_->default_block_bytes() : 0;
    }

    KEL_DstBuffer* dst_buffer() override {
        return workflow_ != nullptr ? workflow_->dst_buffer() : nullptr;
    }

    bool thread(void (*fn)(void*), void* arg) override {
        return relation_ != nullptr && relation_->thread(fn, arg);
    }

    KEL_Engine* add(KEL_Engine* engine, KEL_DstBuffer* dst) override {
        if (workflow_ == nullptr || relation_ == nullptr) {
            return nullptr;
        }
        if (relation_->add(engine, dst) == nullptr) {
            return nullptr;
        }
        if (dst == nullptr) {
            return engine;
        }
        // Only a proxy needs a real buffer put behind it, and that is made here because the
        // workflow needs the engine to create it. Other destination buffers are registered as they
        // are.
        if (auto* proxy = dynamic_cast<KEL_DstBufferProxy*>(dst)) {
            KEL_DstBufferBase* real = workflow_->create_dst_buffer(engine);
            if (!proxy->entity(real)) {
                kel_destroy(real);  // the proxy did not take it
                return nullptr;
            }
        }
        return engine;
    }

    bool erase(KEL_Engine* engine) override {
        return relation_ != nullptr && relation_->erase(engine);
    }
    KEL_Engine* find(const KEL_DstBuffer* dst) const override {
        return relation_ != nullptr ? relation_->find(dst) : nullptr;
    }
    bool depend(const KEL_Object* p, const KEL_Object* q) override {
        return relation_ != nullptr && relation_->depend(p, q);
    }
    bool end(KEL_Object* object) override {
        if (relation_ != nullptr) {
            return relation_->end(object);
        }
        // Without a relation no dependency can have been recorded: the object goes at once,
        // so that a manager that lost a part leaks nothing; the call still reports failure.
        if (object != nullptr) {
            // terminate() runs while the object is still whole, and its result is ignored because
            // this path returns false anyway.
            object->terminate();
            void* whole = dynamic_cast<void*>(object);
            object->~KEL_Object();
            deallocate(whole);
        }
        return false;
    }

    // The parts, for tests and tools.
    const M& memory_manager() const { return memory_; }
    const KEL_Relation* relation() const { return relation_; }

private:
    // W receives the manager while workflow_ and relation_ are still null, so its constructor can
    // use memory and status but no operation that needs those two. Null means that allocate()
    // failed and has already reported it.
    W* construct_workflow() {
        void* memory = allocate(sizeof(W));
        return memory != nullptr ? ::new (memory) W(*this) : nullptr;
    }

    void report_memory(const char* format, unsigned long size) {
        // The text is built on the stack because the heap has just refused a request. It ends with
        // this call, so a handler that keeps it must copy it. For 4096 bytes it reads
        // "KEL_ManagerImpl::allocate() - 4096 [bytes] required."
        char message[100];
        // The cast matches %llu where unsigned long is narrower, and text beyond 99 characters is
        // cut off.
        std::snprintf(message, sizeof message, format, static_cast<unsigned long long>(size));
        status(KEL_ERROR_NOT_ENOUGH_MEMORY, message, __FILE__, __LINE__);
    }

    // Declared first, so it is ready before the other members and destroyed after them.
    M memory_;
    E* handler_ = nullptr;
    W* workflow_ = nullptr;
    KEL_Relation* relation_ = nullptr;
    KEL_Status fallback_status_;
};

}  // namespace kel
