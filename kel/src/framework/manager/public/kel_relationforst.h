#pragma once

#include "kel/src/framework/manager/public/kel_dependmap.h"
#include "kel/src/framework/manager/public/kel_engdsttable.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// The relation of a single-threaded job: engine table and dependency map.
class KEL_RelationForST : public KEL_Relation {
public:
    explicit KEL_RelationForST(KEL_Manager& manager);
    // Destroys every registered engine first.
    ~KEL_RelationForST() override;

    // Destroys every registered engine; true.
    bool clear() override;
    // Single-threaded: starts nothing and returns false.
    bool thread(void (*fn)(void*), void* arg) override;
    KEL_Engine* add(KEL_Engine* engine, KEL_DstBuffer* dst) override;
    bool erase(KEL_Engine* engine) override;
    KEL_Engine* find(const KEL_DstBuffer* dst) const override;
    bool depend(const KEL_Object* p, const KEL_Object* q) override;
    bool end(KEL_Object* object) override;

    KEL_Manager& manager() const { return *manager_; }
    const KEL_DependMap& depend_map() const { return depend_map_; }

private:
    KEL_Manager* manager_;
    KEL_EngDstTable table_;
    KEL_DependMap depend_map_;
};

}  // namespace kel
