#pragma once

#include <cstdint>

#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// A source whose every row is the same: the colour laid out once at initiation, then copied
// height times. T is the colour's sample type.
template <class T>
class KEL_ConstantColorRawEngine : public KEL_GenerateEngine {
public:
    explicit KEL_ConstantColorRawEngine(KEL_Manager& manager) : KEL_GenerateEngine(manager) {}
    ~KEL_ConstantColorRawEngine() override = default;

    bool terminate() override;
    bool execute() override;

    using KEL_GenerateEngine::initiate;
    // The checks every layout shares and the row's memory; the derived engine fills it.
    virtual bool initiate(const KEL_Header* header, KEL_DstBuffer* dst, const KEL_Vector<T>& color);

    bool check_src_condition(const KEL_Header* header) const;

protected:
    std::uint64_t rows_emitted = 0;
    unsigned char* row = nullptr;
    std::uint64_t row_bytes = 0;
};

extern template class KEL_ConstantColorRawEngine<char>;
extern template class KEL_ConstantColorRawEngine<short>;
extern template class KEL_ConstantColorRawEngine<int>;
extern template class KEL_ConstantColorRawEngine<unsigned char>;
extern template class KEL_ConstantColorRawEngine<unsigned short>;
extern template class KEL_ConstantColorRawEngine<unsigned int>;
extern template class KEL_ConstantColorRawEngine<float>;
extern template class KEL_ConstantColorRawEngine<double>;

}  // namespace kel
