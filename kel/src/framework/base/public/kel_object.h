#pragma once

#include "kel/src/framework/base/public/kel_root.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// Root of the pipeline objects (engines, buffers, streams, storages). Several objects may need
// one of them, so its life is counted by the manager's dependency map: destroy() drops one
// holder and the object goes when the last one is gone.
class KEL_Object : public KEL_Root {
public:
    explicit KEL_Object(KEL_Manager& manager) : manager_(manager) {}
    KEL_Object(const KEL_Object&) = delete;
    KEL_Object& operator=(const KEL_Object&) = delete;

    // Hands the object to the manager's end().
    virtual bool destroy();
    // Run by the manager's end() once nothing depends on the object any more: terminate(),
    // then the destructor, then deallocate(dynamic_cast<void*>(object)) taken beforehand,
    // since the allocation starts at the most derived object. Never called by users.
    virtual ~KEL_Object() = default;
    // Releases what the object holds; runs once, just before the destructor.
    virtual bool terminate() = 0;

    // This object needs other: other stays alive until this object is ended.
    bool depend_on(const KEL_Object* other) const;
    // The reverse: other needs this object.
    bool depend_from(const KEL_Object* other) const;

    KEL_Manager& manager() const { return manager_; }

    // Set by create() once the object's initiation succeeded.
    bool created() const { return created_; }
    void created(bool value) { created_ = value; }

private:
    KEL_Manager& manager_;
    bool created_ = false;
};

}  // namespace kel
