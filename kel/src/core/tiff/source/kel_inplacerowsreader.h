#pragma once

// The reader of rows that lie in place: each block comes straight out of the rows, without the
// bookkeeping of a reader whose buffer is written and freed behind it. Nothing is freed here
// (the rows stay until the last reader is gone), so a release or a skip only moves counts.

#include "kel/src/framework/buffer/public/kel_srcbufferimpl.h"

namespace kel {

class KEL_InPlaceRowsDstBuffer;

class KEL_InPlaceRowsReader : public KEL_SrcBufferImpl {
public:
    explicit KEL_InPlaceRowsReader(KEL_Manager& manager) : KEL_SrcBufferImpl(manager) {}
    ~KEL_InPlaceRowsReader() override = default;

    const unsigned char* get(unsigned long* n) override;
    bool get(unsigned char* mem, unsigned long* n) override;
    bool skip() override;
    bool release() override;

    using KEL_SrcBufferImpl::initiate;
    virtual bool initiate(KEL_InPlaceRowsDstBuffer* rows);

private:
    // The get of the last block, and of none past it.
    const unsigned char* get_last(unsigned long* n);
    // The tail both gets share: false ends the get (a short tail when only whole blocks count).
    bool advance(unsigned long* n, unsigned long bytes);

    KEL_InPlaceRowsDstBuffer* rows_ = nullptr;
};

}  // namespace kel
