#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdoption.h"

namespace kel {

class KEL_Encode;
class KEL_Engine;
class KEL_Header;
class KEL_OutputStorage;
class KEL_WriteKVDStorage;

// One KVD page from a raw source: checks the layout, encodes it (with the option's encoder or
// one chosen for the source) and appends the sink over the storage. The last argument of each
// form asks for a thumbnail of the page.
class KEL_WriteKVD : public KEL_EngineCreator {
public:
    explicit KEL_WriteKVD(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_WriteKVD() override = default;
    static KEL_WriteKVD* create(KEL_Manager& manager) {
        return kel_construct<KEL_WriteKVD>(manager);
    }

    virtual KEL_Engine* engine(KEL_Engine* upstream, KEL_OutputStorage* output, bool thumbnail);
    virtual KEL_Engine* engine(KEL_Engine* upstream, KEL_OutputStorage* output,
                               const KEL_WriteKVDOption& option, bool thumbnail);
    virtual KEL_Engine* engine(KEL_Engine* upstream, KEL_WriteKVDStorage* storage, bool thumbnail);
    virtual KEL_Engine* engine(KEL_Engine* upstream, KEL_WriteKVDStorage* storage,
                               const KEL_WriteKVDOption& option, bool thumbnail);

    bool check_src_condition(const KEL_Header& header, const KEL_WriteKVDOption& option) const;

private:
    // The encoder for a source without one in the option; null when there is none.
    KEL_Encode* default_encoder(const KEL_Header& header);
};

}  // namespace kel
