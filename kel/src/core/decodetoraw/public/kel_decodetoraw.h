#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_EncodeType;

// Appends whichever decoder the upstream's code needs, from the codes the caller accepts;
// a raw upstream passes untouched.
class KEL_DecodeToRaw : public KEL_EngineCreator {
public:
    // At most 100 codes, held by value; allocates nothing.
    class DecodableTypes {
    public:
        static constexpr std::uint64_t capacity = 100;

        DecodableTypes() = default;

        void clear() { count_ = 0; }
        std::uint64_t size() const { return count_; }
        // False, changing nothing, when 100 codes are held.
        bool push_back(const KEL_EncodeType* type);
        // Appends other's codes in order; false at the first one that does not fit, keeping
        // those appended before it.
        bool push_back(const DecodableTypes& other);
        // KEL_EncodeType::unknown() for an index not below size().
        const KEL_EncodeType* get(unsigned long index) const;

    private:
        std::uint64_t count_ = 0;
        const KEL_EncodeType* types_[capacity] = {};
    };

    KEL_DecodeToRaw(KEL_Manager& manager, const DecodableTypes& types)
        : KEL_EngineCreator(manager), types_(types) {}
    ~KEL_DecodeToRaw() override = default;

    static KEL_DecodeToRaw* create(KEL_Manager& manager, const DecodableTypes& types) {
        return kel_construct<KEL_DecodeToRaw>(manager, types);
    }
    // "qv_rle", "win_rle8", "win_rle4", "jpeg", "mh", "mr", "mmr", "flate", "pack_bits".
    static DecodableTypes default_types();

    // The engine whose output is raw (the upstream itself when it is raw already), or null.
    KEL_Engine* engine(KEL_Engine* upstream);

private:
    // The decoder of type over the upstream, or null when type is not the upstream's code.
    KEL_Engine* create_engine(const KEL_EncodeType* type);

    KEL_Engine* upstream_ = nullptr;
    DecodableTypes types_;
};

}  // namespace kel
