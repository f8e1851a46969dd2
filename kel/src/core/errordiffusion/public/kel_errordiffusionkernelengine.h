#pragma once

#include <cstdint>

#include "kel/src/core/errordiffusion/public/kel_errordiffusionengine.h"
#include "kel/src/core/errordiffusion/public/kel_errordiffusionkernels.h"

namespace kel {

namespace errordiffusion_status {
struct BuiltIn;
struct Weighted;
}  // namespace errordiffusion_status

// The row work of one kernel K on samples of type T: two or three error rows of
// width + 2 x margin cells, rotated after every row.
template <class T, class K>
class KEL_ErrorDiffusionKernelEngine : public KEL_ErrorDiffusionEngine {
public:
    explicit KEL_ErrorDiffusionKernelEngine(KEL_Manager& manager)
        : KEL_ErrorDiffusionEngine(manager) {}
    ~KEL_ErrorDiffusionKernelEngine() override = default;

    bool terminate() override;
    bool process(const unsigned char* src_row, unsigned char* dst_row) override;

protected:
    // The initiation of a built-in kernel: version gate, input checks, error rows.
    bool initiate_built_in(const errordiffusion_status::BuiltIn& site, const KEL_Header* header,
                           KEL_SrcBuffer* src, KEL_DstBuffer* dst);
    // The same with the caller's weights, copied and checked first.
    bool initiate_weighted(const errordiffusion_status::Weighted& site, const KEL_Header* header,
                           KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                           const KEL_Vector<unsigned char>& caller_weights);

private:
    // Zeroed error rows; false when the memory cannot be had.
    bool allocate_rows();

    // The weight of every cell of K, from the kernel or the caller.
    std::int32_t weight_[K::count] = {};
    std::int32_t* rows_[3] = {};
};

#define KEL_ERRORDIFFUSION_KERNELS(X)                   \
    X(unsigned char, errordiffusion_kernel::BuiltIn1)   \
    X(unsigned short, errordiffusion_kernel::BuiltIn1)  \
    X(unsigned char, errordiffusion_kernel::BuiltIn2)   \
    X(unsigned short, errordiffusion_kernel::BuiltIn2)  \
    X(unsigned char, errordiffusion_kernel::BuiltIn3)   \
    X(unsigned short, errordiffusion_kernel::BuiltIn3)  \
    X(unsigned char, errordiffusion_kernel::Weighted1)  \
    X(unsigned short, errordiffusion_kernel::Weighted1) \
    X(unsigned char, errordiffusion_kernel::Weighted2)  \
    X(unsigned short, errordiffusion_kernel::Weighted2) \
    X(unsigned char, errordiffusion_kernel::Weighted3)  \
    X(unsigned short, errordiffusion_kernel::Weighted3)

#define KEL_ERRORDIFFUSION_EXTERN(T, K) extern template class KEL_ErrorDiffusionKernelEngine<T, K>;
KEL_ERRORDIFFUSION_KERNELS(KEL_ERRORDIFFUSION_EXTERN)
#undef KEL_ERRORDIFFUSION_EXTERN

}  // namespace kel
