#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_ColorType;

// Takes one channel, or a run of neighbouring channels, out of a chunky image as a stream of
// its own labelled with color (a two-channel result is labelled "unknown"). Channels count
// from 0 in storage order. Returns the selecting engine, the previous engine itself where
// nothing would change, or null.
class KEL_SelectChannel : public KEL_EngineCreator {
public:
    explicit KEL_SelectChannel(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_SelectChannel() override = default;
    static KEL_SelectChannel* create(KEL_Manager& manager) {
        return kel_construct<KEL_SelectChannel>(manager);
    }

    virtual KEL_Engine* engine(KEL_Engine* previous, unsigned short channel,
                               const KEL_ColorType* color);
    virtual KEL_Engine* engine(KEL_Engine* previous, unsigned short first, unsigned short count,
                               const KEL_ColorType* color);
};

}  // namespace kel
