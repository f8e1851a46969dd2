#pragma once

#include "kel/src/framework/base/public/kel_object.h"
#include "kel/src/qvextension/mltimage/public/kel_mltdata.h"

namespace kel {

// One node of a layer tree: its layer and its links. Children are kept in paint order; a
// node owns its layer and, through terminate(), its children.
class KEL_MLTNode : public KEL_Object {
public:
    explicit KEL_MLTNode(KEL_Manager& manager) : KEL_Object(manager) {}
    ~KEL_MLTNode() override = default;

    static KEL_MLTNode* create(KEL_Manager& manager, KEL_MLTData* data);

    bool terminate() override;
    virtual bool initiate(KEL_MLTData* data);

    bool append(KEL_MLTNode* parent) { return insert_before(parent, nullptr); }
    bool prepend(KEL_MLTNode* parent) { return insert_after(parent, nullptr); }
    // A null sibling makes this node the first child.
    bool insert_after(KEL_MLTNode* parent, KEL_MLTNode* sibling);
    // A null sibling makes this node the last child.
    bool insert_before(KEL_MLTNode* parent, KEL_MLTNode* sibling);
    void separate();

    bool is_root() const { return parent_ == nullptr && previous_ == nullptr && next_ == nullptr; }
    bool is_leaf() const { return first_child_ == nullptr; }
    KEL_MLTNode* last_child() const;
    long x_offset() const;
    long y_offset() const;
    long x_total_offset() const;
    long y_total_offset() const;

    // A detached copy of this subtree; null on failure.
    KEL_MLTNode* clone();
    bool accept(KEL_MLTImageObjectVisitor& visitor);
    bool accept(KEL_MLTImageConstObjectVisitor& visitor) const;

    KEL_MLTNode* parent() const { return parent_; }
    KEL_MLTNode* previous_sibling() const { return previous_; }
    KEL_MLTNode* next_sibling() const { return next_; }
    KEL_MLTNode* first_child() const { return first_child_; }
    KEL_MLTData* data() const { return data_; }

private:
    // The checks shared by the four link operations.
    bool can_link(KEL_MLTNode* parent, KEL_MLTNode* sibling, const char* function,
                  unsigned int line);

    KEL_MLTNode* parent_ = nullptr;
    KEL_MLTNode* previous_ = nullptr;
    KEL_MLTNode* next_ = nullptr;
    KEL_MLTNode* first_child_ = nullptr;
    KEL_MLTData* data_ = nullptr;
};

}  // namespace kel
