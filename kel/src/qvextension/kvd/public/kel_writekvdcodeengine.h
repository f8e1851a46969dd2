#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_storageengine.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdoption.h"

namespace kel {

class KEL_Engine;
class KEL_WriteKVDStorage;
class KEL_WriteKVDStorageImpl;

// The sink of a KVD page: moves the coded page and then the thumbnail pixels through the KVD
// storage into its output. The page starts at initiation and ends at termination.
class KEL_WriteKVDCodeEngine : public KEL_WriteEngine {
public:
    enum State : std::int32_t {
        written = 1,
        page_data = 2,
        mrc_data = 3,
        thumbnail_data = 4,
        ended = 5,
        page_refused = 6,
    };
    // A raw page may not be larger than this, nor the coded data of an 8-bit page.
    static constexpr std::uint32_t max_page_bytes = 0xFA00000;

    explicit KEL_WriteKVDCodeEngine(KEL_Manager& manager) : KEL_WriteEngine(manager) {}
    ~KEL_WriteKVDCodeEngine() override = default;

    bool terminate() override;
    // One stream per call: the page data, then the thumbnail; then false.
    bool execute() override;
    using KEL_WriteEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                          KEL_WriteKVDStorage* storage, const KEL_WriteKVDOption& option,
                          KEL_Engine* thumbnail);

    std::uint32_t process_data(KEL_SrcBuffer* src);
    bool check_src_condition(const KEL_Header* header) const;

    std::int32_t state() const { return state_; }

protected:
    // The bytes fed as counted; tests stand a small page for a huge one here.
    virtual std::uint32_t counted(std::uint32_t bytes) const { return bytes; }

private:
    bool execute_page();
    bool execute_thumbnail();
    // Asks the storage for its next step and writes every output block it has ready; the
    // storage's next result, or -1 after a recorded failure.
    int drain();
    std::uint32_t failure(unsigned int code);

    KEL_WriteKVDStorageImpl* storage_ = nullptr;
    KEL_WriteKVDOption option_;
    KEL_Engine* thumbnail_ = nullptr;
    std::int32_t state_ = 0;
    std::int32_t bits_ = 0;
};

}  // namespace kel
