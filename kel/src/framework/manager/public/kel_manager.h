#pragma once

#include "kel/src/framework/base/public/kel_errorhandler.h"

namespace kel {

class KEL_DstBuffer;
class KEL_Engine;
class KEL_Object;
class KEL_Status;

// Memory role of a job's manager: every byte of a job comes from here.
class KEL_MemoryManager {
public:
    virtual void* allocate(unsigned long size) = 0;
    // Zero-filled.
    virtual void* callocate(unsigned long size) = 0;
    // Accepts null.
    virtual void deallocate(void* p) = 0;
    virtual ~KEL_MemoryManager() = default;
};

// Workflow role: hands out destination buffers for new engines.
class KEL_Workflow {
public:
    virtual KEL_DstBuffer* dst_buffer() = 0;
    virtual unsigned long default_block_bytes() const = 0;
    virtual ~KEL_Workflow() = default;
};

// Relation role: the engine table (who writes which buffer) and the dependency map
// (who keeps which pipeline object alive).
class KEL_Relation {
public:
    virtual bool clear() = 0;
    virtual bool thread(void (*fn)(void*), void* arg) = 0;
    virtual KEL_Engine* add(KEL_Engine* engine, KEL_DstBuffer* dst) = 0;
    virtual bool erase(KEL_Engine* engine) = 0;
    virtual KEL_Engine* find(const KEL_DstBuffer* dst) const = 0;
    // Records that p needs q; q then lives until p is ended.
    virtual bool depend(const KEL_Object* p, const KEL_Object* q) = 0;
    // Releases one reference to the object; destroys it when nobody holds it any more.
    virtual bool end(KEL_Object* object) = 0;
    virtual ~KEL_Relation() = default;
};

// The context of one image-processing job. Every library object is bound to one manager for
// life: it takes its memory from it and records its failures in it. The relation is a
// protected base so that nobody outside can treat a manager as a bare relation; its
// operations are offered through the manager.
class KEL_Manager : public KEL_MemoryManager,
                    public KEL_ErrorHandler,
                    public KEL_Workflow,
                    protected KEL_Relation {
public:
    ~KEL_Manager() override = default;

    // Ends a page or job: destroys every registered engine and clears the status; true when
    // no error had been recorded.
    bool clear() override = 0;
    // The same, handing back the status that was recorded.
    virtual bool clear(KEL_Status& out) = 0;
    // Runs one step of the engine that writes dst (a reader short of data pulls its producer).
    virtual bool fill(KEL_DstBuffer* dst) = 0;
    virtual bool fill_skip(KEL_DstBuffer* dst) = 0;

    using KEL_Relation::add;
    using KEL_Relation::depend;
    using KEL_Relation::end;
    using KEL_Relation::erase;
    using KEL_Relation::find;
    using KEL_Relation::thread;

    // True exactly for the version this library implements (1.7).
    static bool valid_version(unsigned int version);
};

}  // namespace kel
