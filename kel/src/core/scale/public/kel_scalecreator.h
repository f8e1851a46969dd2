#pragma once

#include "kel/src/core/scale/public/kel_scalesite.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

class KEL_DstBuffer;
class KEL_Header;
class KEL_SrcBuffer;

// What every scaling operation does to append an engine: a reader on the source's output and
// a new destination buffer, the engine built and initiated over them, its registration.
class KEL_ScaleCreator : public KEL_EngineCreator {
public:
    explicit KEL_ScaleCreator(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ScaleCreator() override = default;

protected:
    struct Link {
        KEL_Engine* source = nullptr;
        KEL_SrcBuffer* reader = nullptr;
        KEL_DstBuffer* dst = nullptr;
    };

    // Either buffer may be null when it could not be had.
    Link take_link(KEL_Engine* src) { return Link{src, src->src_buffer(), manager().dst_buffer()}; }

    // An E initiated with (source header, reader, dst, args...) and registered; null when
    // anything fails, the buffers then destroyed.
    template <class E, class... Args>
    KEL_Engine* finish(const Link& link, Args... args) {
        E* engine = nullptr;
        if (link.reader != nullptr && link.dst != nullptr) {
            engine = build<E>([&](E& e) {
                return e.initiate(link.source->header(), link.reader, link.dst, args...);
            });
        }
        return add_engine(engine, link.reader, link.dst);
    }

    // No engine after all: the buffers go, null comes back.
    KEL_Engine* drop(const Link& link) { return add_engine(nullptr, link.reader, link.dst); }

    // Records KEL_ERROR_INVALID_PARAM at site for a null source or one without header.
    bool check_source(const KEL_Engine* src, const KEL_ScaleSite& site);

    // The road of the interpolating row passes: the checked source itself for an equal width,
    // nearest neighbour for a one-pixel source, else E<T, R> for its 8- or 16-bit integer
    // samples T, R fixed point or double, initiated with (header, reader, dst, width, args...);
    // other samples are refused at site. Defined in source/kel_scalerowpass.h.
    template <template <class, class> class E, class... Args>
    KEL_Engine* row_pass(KEL_Engine* src, unsigned long width, bool fixed,
                         const KEL_ScaleSite& site, Args... args);

    // The same road for the height passes: the source itself for an equal height, nearest
    // neighbour for a one-row source, else E<T, R> initiated with (header, reader, dst,
    // height, args...). Defined in source/kel_scaleheightpass.h.
    template <template <class, class> class E, class... Args>
    KEL_Engine* height_pass(KEL_Engine* src, unsigned long height, bool fixed,
                            const KEL_ScaleSite& site, Args... args);
    // E<T, R> for the source's 8- or 16-bit integer samples T, R fixed point or double,
    // initiated with (header, reader, dst, args...); other samples are refused at site.
    template <template <class, class> class E, class... Args>
    KEL_Engine* typed_pass(KEL_Engine* src, bool fixed, const KEL_ScaleSite& site, Args... args);
    // The area-average pass E<T, S> for the source's 8- or 16-bit samples T, summed in S
    // (unsigned long for unsigned samples, long for the rest), initiated with (header, reader,
    // dst, size); other depths are refused at site. Defined in source/kel_scaleareapass.h.
    template <template <class, class> class E>
    KEL_Engine* area_pass(KEL_Engine* src, unsigned long size, const KEL_ScaleSite& site);
};

}  // namespace kel
