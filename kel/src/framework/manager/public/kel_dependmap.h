#pragma once

#include <cstdint>

#include "kel/src/framework/container/public/kel_map.h"

namespace kel {

class KEL_Manager;
class KEL_Object;

// Who still needs which pipeline object. depend(p, q) adds one holder to q; end(x) drops one
// and destroys x when none is left, then releases what x itself needed.
class KEL_DependMap {
public:
    // One dependency of an object: the dependent object and its n-th entry (0, 1, 2, ...).
    class KeyType {
    public:
        KeyType(const KEL_Object* object, std::uint32_t index) : object(object), index(index) {}
        virtual ~KeyType() = default;
        KeyType(const KeyType&) = default;
        KeyType& operator=(const KeyType&) = default;

        bool operator<(const KeyType& other) const {
            return object != other.object ? object < other.object : index < other.index;
        }

        const KEL_Object* object;
        std::uint32_t index;
    };

    explicit KEL_DependMap(KEL_Manager& manager);
    virtual ~KEL_DependMap() = default;
    KEL_DependMap(const KEL_DependMap&) = delete;
    KEL_DependMap& operator=(const KEL_DependMap&) = delete;

    // Records that p needs q. p == q or a null argument: KEL_ERROR_INVALID_PARAM.
    bool depend(const KEL_Object* p, const KEL_Object* q);
    // Releases one reference to x; destroys it when nothing depends on it any more. False when
    // x's terminate() or the release of what it needed failed.
    bool end(KEL_Object* x);

    // Objects still depending on q (0 when it has no holders).
    std::uint32_t holders(const KEL_Object* q) const;

private:
    KEL_Manager* manager_;
    KEL_Map<KeyType, const KEL_Object*> table_;
    KEL_Map<const KEL_Object*, std::uint32_t> counts_;
};

}  // namespace kel
