#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "tools/kel-image/Image.h"

namespace kel_image {

// One job: a memory source, the operations a command appends, a memory sink. Every input
// stays owned by the caller and must outlive the chain.
class Chain {
public:
    using Job = kel::KEL_ManagerImpl<kel::KEL_MallocMemoryManager, kel::KEL_FirstErrorHandler,
                                     kel::KEL_BlockWorkflow>;

    Chain() = default;
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    kel::KEL_Manager& job() { return job_; }

    // The raw rows of the image.
    kel::KEL_Engine* source(const Image& image);
    // The raw rows of image's layout as stream reads them; a failure of the stream (it said
    // why) makes fail() say nothing more.
    kel::KEL_Engine* source(PnmStream& stream, const Image& image);
    // Coded bytes described by header.
    kel::KEL_Engine* source(const kel::KEL_Header& header, const std::vector<std::uint8_t>& bytes);

    // Runs the chain to its end; every byte the last engine gives out lands in bytes.
    bool collect(kel::KEL_Engine* last, std::vector<std::uint8_t>& bytes);
    // Runs the chain and takes its raw rows as an image with the last engine's header.
    bool collect(kel::KEL_Engine* last, Image& image);
    // collect() and write_image() in one, the rows written to path as they come rather than
    // held; the exit code as finish() or fail() give it (1 after write_image's messages).
    int stream_image(kel::KEL_Engine* last, const std::string& path);

    // Prints the first recorded status (code, text, file, line) and gives the exit code 1.
    int fail();
    // The exit code of a chain that ran: 0, after printing a recorded warning if any.
    int finish();

private:
    Job job_;
    const PnmStream* stream_ = nullptr;
};

inline int finish(Chain& chain) { return chain.finish(); }

// The header of a raw image in a job.
void describe(const Image& image, kel::KEL_Header& header);
// The image fields of a raw header (samples left empty).
void describe(const kel::KEL_Header& header, Image& image);

// The colour type of an image of that many channels: gray, unknown, s_rgb, cmyk; none for
// any other count.
const kel::KEL_ColorType* color_for_channels(unsigned channels);

// The colour type of that name ("s_rgb", "ycbcr", ...), null when there is none.
const kel::KEL_ColorType* color_type_named(const std::string& name);

// The colour type of --color into color (null when not given); false with a message when the
// name is unknown.
struct CommandArgs;
bool color_option(const CommandArgs& args, const kel::KEL_ColorType*& color);

// A 1-bit gray_reverse, 8/16-bit gray or RGB header from --width, --height, --bits and
// --channels (other channel counts get no colour type); false with a message.
bool header_from_options(const CommandArgs& args, kel::KEL_Header& header);

}  // namespace kel_image
