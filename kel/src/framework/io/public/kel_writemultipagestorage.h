#pragma once

#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

// Base of the page storages of multi-page formats: bytes go to an inner output storage, and
// start_page() / end_page() mark the pages. Derived formats override the two and call these.
class KEL_WriteMultiPageStorage : public KEL_OutputStorage {
public:
    using KEL_OutputStorage::KEL_OutputStorage;

    bool terminate() override;
    bool closed() const override { return inner_ == nullptr || inner_->closed(); }
    int put(unsigned char byte) override { return inner_->put(byte); }
    long write(const unsigned char* buffer, long n) override { return inner_->write(buffer, n); }
    long skip(long n) override { return inner_->skip(n); }
    KEL_InputStorage* create_input() override { return inner_->create_input(); }
    long long move(long long delta) override { return inner_->move(delta); }
    bool move_from_begin(long long offset) override { return inner_->move_from_begin(offset); }
    bool move_from_end(long long offset) override { return inner_->move_from_end(offset); }
    long long position() const override { return inner_->position(); }
    long long size() override { return inner_->size(); }
    bool to_begin() override { return inner_->to_begin(); }
    bool to_end() override { return inner_->to_end(); }

    // destroy_inner: the inner storage's destroy() is called at termination.
    virtual bool initiate(KEL_OutputStorage* inner, bool destroy_inner);
    // Ends an open page first.
    virtual bool start_page();
    virtual bool end_page();

    unsigned int n_pages() const { return pages_; }
    bool is_first_page() const { return pages_ == 0; }

private:
    KEL_OutputStorage* inner_ = nullptr;
    unsigned int pages_ = 0;
    bool page_open_ = false;
    bool destroy_inner_ = false;
};

}  // namespace kel
