#pragma once

#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

class KEL_Engine;
class KEL_MemoryOutputStorage;

// The output of an engine chain as an input storage. The chain runs only as far as the
// reader needs: each pull is one step of a writer engine that appends the chain's next block
// to a memory storage, from which every read is served.
class KEL_DstEngineInputStorage : public KEL_InputStorage {
public:
    explicit KEL_DstEngineInputStorage(KEL_Manager& manager) : KEL_InputStorage(manager) {}
    ~KEL_DstEngineInputStorage() override = default;

    static KEL_DstEngineInputStorage* create(KEL_Manager& manager, KEL_Engine* engine);

    bool terminate() override;
    bool closed() const override;
    int get() override;
    long read(unsigned char* buffer, long n) override;
    long skip(long n) override;
    long long position() const override;
    long long move(long long delta) override;
    bool is_eos() const override;
    bool move_from_begin(long long offset) override;
    bool move_from_end(long long offset) override;
    long long size() const override;
    bool to_begin() override;
    bool to_end() override;

    // Runs the chain to its end.
    bool flush() const;
    // Runs the chain until n bytes lie after the position or it ends; true when they do.
    bool write_temp(long n);
    // Bytes held now; the chain does not run.
    long long present_size() const;
    // One byte back; true when that was possible.
    bool unget();

    virtual bool initiate(KEL_Engine* engine);

private:
    // Steps the writer until `bytes` are held in all, or the chain ends.
    void pull_to(long long bytes) const;
    // The same for n bytes after the position.
    void pull_after(long long n) const;

    KEL_Engine* writer_ = nullptr;
    KEL_MemoryOutputStorage* output_ = nullptr;
    KEL_InputStorage* input_ = nullptr;
    // Pulling from a const query (size, end test) does not change what the storage is.
    mutable bool ended_ = false;
};

}  // namespace kel
