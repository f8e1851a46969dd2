#pragma once

#include "kel/src/core/channel/public/kel_mergechannelengine.h"

namespace kel {

// Merges inputs whose samples are T (one of unsigned char, char, unsigned short, short,
// unsigned int, int, float, double), moved bit for bit as units of T's size.
template <class T>
class KEL_MergeChannel8xNbitsEngine : public KEL_MergeChannelEngine {
public:
    explicit KEL_MergeChannel8xNbitsEngine(KEL_Manager& manager)
        : KEL_MergeChannelEngine(manager) {}
    ~KEL_MergeChannel8xNbitsEngine() override = default;

    // Gives the row-pointer array back, then the base termination.
    bool terminate() override;
    bool execute() override;
    using KEL_MergeChannelEngine::initiate;
    bool initiate(const KEL_Vector<const KEL_Header*>& headers,
                  const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst,
                  const KEL_ColorType* color) override;

    bool check_src_condition() const;

private:
    void interleave(const unsigned char* const* rows, unsigned char* out) const;

    const unsigned char** rows_ = nullptr;
};

extern template class KEL_MergeChannel8xNbitsEngine<unsigned char>;
extern template class KEL_MergeChannel8xNbitsEngine<char>;
extern template class KEL_MergeChannel8xNbitsEngine<unsigned short>;
extern template class KEL_MergeChannel8xNbitsEngine<short>;
extern template class KEL_MergeChannel8xNbitsEngine<unsigned int>;
extern template class KEL_MergeChannel8xNbitsEngine<int>;
extern template class KEL_MergeChannel8xNbitsEngine<float>;
extern template class KEL_MergeChannel8xNbitsEngine<double>;

}  // namespace kel
