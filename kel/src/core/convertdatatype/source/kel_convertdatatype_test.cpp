// Which route the conversion takes, what each refusal records, and the 1-bit rows.
#include "kel/src/core/convertdatatype/public/kel_convertdatatype.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>

#include "kel/src/core/constantcolor/public/kel_constantcolorraw1engine_templ.h"
#include "kel/src/core/convert1to8xnbits/public/kel_convert1to8xnbitsengine.h"
#include "kel/src/core/convertdatatype/public/kel_convertdatatype1bit.h"
#include "kel/src/core/convertdatatype/public/kel_convertdatatype8xnbits.h"
#include "kel/src/core/convertdatatype/public/kel_convertdatatypefrom1bit.h"
#include "kel/src/core/convertdatatype/public/kel_convertdatatypeto1bit.h"
#include "kel/src/core/convertdatatype/public/kel_convertdatatypeto1bitengine_templ.h"
#include "kel/src/core/convertdatatype/source/kel_convertdatatypestatus.h"
#include "kel/src/core/convertdatatype/testing/kel_converttesting.h"
#include "kel/src/core/lut/public/kel_lutu8xnbitsengine_templ.h"
#include "kel/src/core/operation/public/kel_opnotengine.h"
#include "kel/src/core/shiftdata/public/kel_shiftdatanlengine.h"
#include "kel/src/core/shiftdata/public/kel_shiftdatawlengine.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using namespace convert_test;
namespace cs = convertdatatype_status;
using Bytes = std::vector<unsigned char>;

// The sample count is what matters to the table decision; the value 200 is large enough to
// overflow 8 bits when doubled.
Image gray8(std::uint64_t samples) { return row_of(std::vector<unsigned char>(samples, 200), u); }
Image gray16(std::uint64_t samples) {
    return row_of(std::vector<unsigned short>(samples, 40000), u);
}
// 10 samples: 1011 0010 | 01 and set padding.
Image mask10() { return mask(10, 2, {0xB2, 0x7F}); }

// Each row names the engine type expected for one request, so a change in the order or limits of
// the routes shows up here by name.
TEST(ConvertDataType, TakesTheCheapestRoute) {
    // Both 2^32 and its inverse are powers of two, but a shift by 32 spans the whole 32-bit
    // sample, which C++ leaves undefined, so these rows expect the general engine.
    const double two32 = 4294967296.0;
    // The sample counts bracket the table limit: 256 and 65536 equal the table size and compute,
    // one more sample uses a table. The factor 257 maps 255 to 65535 and is no power of two, so
    // the small images reach the general engine and not a shift. Among the shifts, 255 * 256 =
    // 65280 still fits 16 bits, while 200 * 2 = 400 exceeds 8 bits and expects the other shift
    // engine.
    const struct {
        const char* name;
        Image in;
        Target target;
        // Null: previous handed back.
        const std::type_info* engine;
    } cases[] = {
        {"identity", gray8(4), {u, 8, 1, 0}, nullptr},
        {"256 samples compute",
         gray8(256),
         {u, 16, 257, 0},
         &typeid(KEL_ConvertDataType8xNbitsEngine<unsigned char, unsigned short>)},
        {"257 samples use a table",
         gray8(257),
         {u, 16, 257, 0},
         &typeid(KEL_LutU8xNbitsEngine<unsigned char, unsigned short>)},
        {"65536 samples compute",
         gray16(65536),
         {u, 8, 1.0 / 257, 0},
         &typeid(KEL_ConvertDataType8xNbitsEngine<unsigned short, unsigned char>)},
        {"65537 samples use a table",
         gray16(65537),
         {u, 8, 1.0 / 257, 0},
         &typeid(KEL_LutU8xNbitsEngine<unsigned short, unsigned char>)},
        {"float table",
         gray8(300),
         {f, 32, 1.0 / 255, 0},
         &typeid(KEL_LutU8xNbitsEngine<unsigned char, float>)},
        {"widening shift",
         gray8(4),
         {u, 16, 256, 0},
         &typeid(KEL_ShiftDataNLEngine<unsigned char, unsigned short>)},
        {"shift that can overflow",
         gray8(4),
         {u, 8, 2, 0},
         &typeid(KEL_ShiftDataWLEngine<unsigned char, unsigned char>)},
        {"u8 to s8 by half clips",
         gray8(4),
         {s, 8, 0.5, 0},
         &typeid(KEL_ShiftDataWLEngine<unsigned char, char>)},
        {"scale 2^32",
         row_of(std::vector<unsigned>{1, 2}, u),
         {u, 32, two32, 0},
         &typeid(KEL_ConvertDataType8xNbitsEngine<unsigned int, unsigned int>)},
        {"scale 2^-32",
         row_of(std::vector<unsigned>{1, 2}, u),
         {u, 32, 1 / two32, 0},
         &typeid(KEL_ConvertDataType8xNbitsEngine<unsigned int, unsigned int>)},
        {"scale 3",
         gray8(4),
         {u, 16, 3, 0},
         &typeid(KEL_ConvertDataType8xNbitsEngine<unsigned char, unsigned short>)},
        {"negative scale",
         gray8(4),
         {u, 16, -2, 0},
         &typeid(KEL_ConvertDataType8xNbitsEngine<unsigned char, unsigned short>)},
        {"offset",
         gray8(4),
         {u, 16, 0.5, 0.25},
         &typeid(KEL_ConvertDataType8xNbitsEngine<unsigned char, unsigned short>)},
        {"floating never shifts",
         row_of(std::vector<float>{1, 2}, f),
         {u, 8, 2, 0},
         &typeid(KEL_ConvertDataType8xNbitsEngine<float, unsigned char>)},
        {"mask to 8 bits expands",
         mask10(),
         {u, 8, 255, 0},
         &typeid(KEL_Convert1To8xNBitsEngine<unsigned char>)},
        {"mask to 32 bits",
         mask10(),
         {u, 32, 4294967295.0, 0},
         &typeid(KEL_ConvertDataTypeFrom1bitEngine<unsigned int>)},
        {"mask to float",
         mask10(),
         {f, 32, 1, 0},
         &typeid(KEL_ConvertDataTypeFrom1bitEngine<float>)},
        {"mask by a fraction",
         mask10(),
         {u, 8, 254.6, 0.3},
         &typeid(KEL_ConvertDataTypeFrom1bitEngine<unsigned char>)},
        {"1 to 1 bit unchanged", mask10(), {u, 1, 1, 0}, nullptr},
        {"1 to 1 bit, r1 = 0.5 counts as 1", mask10(), {u, 1, 0.3, 0.2}, nullptr},
        {"1 to 1 bit inverted", mask10(), {u, 1, -1, 1}, &typeid(KEL_OpNotEngine)},
        {"1 to 1 bit all ones",
         mask10(),
         {u, 1, 0, 1},
         &typeid(KEL_ConstantColorRaw1Engine<unsigned int>)},
        {"1 to 1 bit all zeros",
         mask10(),
         {u, 1, 0.2, 0.2},
         &typeid(KEL_ConstantColorRaw1Engine<unsigned int>)},
        {"to 1 bit",
         gray8(4),
         {u, 1, 1.0 / 255, 0},
         &typeid(KEL_ConvertDataTypeTo1bitEngine<unsigned char>)},
    };
    for (const auto& c : cases) {
        const Converted r = convert(c.in, c.target);
        EXPECT_EQ(r.out.status, 0u) << c.name << ": " << r.out.message;
        // Null rows cover two places that hand back the stream: the identity test of the front,
        // and the 1-bit conversion, where 0.3 + 0.2 reaches 0.5 and keeps a 1 while 0.2 keeps a 0.
        if (c.engine == nullptr) {
            EXPECT_TRUE(r.out.passed_through) << c.name;
        } else {
            // ASSERT, since the next line dereferences the pointer; a failure ends the test and
            // skips the remaining rows.
            ASSERT_NE(r.engine, nullptr) << c.name;
            // Compares the type_info objects, not their addresses, which need not be unique for a
            // type.
            EXPECT_EQ(*r.engine, *c.engine) << c.name << ": " << r.engine->name();
        }
    }
}

// The other routes may refuse a palette, but type, depth, scale and offset all match here, and the
// identity test comes before any of them.
TEST(ConvertDataType, IdentityHandsBackAPaletteImage) {
    const Image indices = row_of(std::vector<unsigned char>{0, 1, 2}, u);
    bool same = false;
    // No input image is given; the lambda makes its own indexed source.
    const Outcome out = image_test::run(nullptr, [&](Job& job, KEL_Engine*) {
        KEL_Engine* source = indexed_source(job, indices, 3);
        KEL_Engine* e = KEL_ConvertDataType(job).engine(source, u, 8, 1, 0);
        // The null test keeps two null pointers from counting as the same engine.
        same = e != nullptr && e == source;
        return e;
    });
    EXPECT_TRUE(same);
    EXPECT_EQ(out.status, 0u);
}

// One refused request and the status it must leave: code, text, path and line.
struct Refusal {
    const char* name;
    unsigned code;
    cs::Site site;
    unsigned line;
    std::function<KEL_Engine*(Job&, KEL_Engine*)> build;
    // Last and with a default, so that a row can omit it when four 8-bit samples will do.
    Image in = gray8(4);
};

// Makes a request with a null previous engine. The branches exist because the signatures differ:
// the 1-bit to 1-bit conversion takes neither type nor bits, the one to 1 bit takes no bits, and
// the others take both.
template <class Operation>
std::function<KEL_Engine*(Job&, KEL_Engine*)> without_input() {
    return [](Job& job, KEL_Engine*) -> KEL_Engine* {
        if constexpr (std::is_same_v<Operation, KEL_ConvertDataType1bit>) {
            return Operation(job).engine(nullptr, 1, 0);
        } else if constexpr (std::is_same_v<Operation, KEL_ConvertDataTypeTo1bit>) {
            return Operation(job).engine(nullptr, u, 1, 0);
        } else {
            return Operation(job).engine(nullptr, u, 8, 1, 0);
        }
    };
}

// The same three signatures, now on the engine that is passed in. The target is captured by value
// because the returned function outlives the argument.
template <class Operation>
std::function<KEL_Engine*(Job&, KEL_Engine*)> request(const Target& t) {
    return [t](Job& job, KEL_Engine* p) -> KEL_Engine* {
        if constexpr (std::is_same_v<Operation, KEL_ConvertDataType1bit>) {
            return Operation(job).engine(p, t.scale, t.offset);
        } else if constexpr (std::is_same_v<Operation, KEL_ConvertDataTypeTo1bit>) {
            return Operation(job).engine(p, t.type, t.scale, t.offset);
        } else {
            return Operation(job).engine(p, t.type, t.bits, t.scale, t.offset);
        }
    };
}

// The same request on an indexed image of in's rows.
template <class Operation>
std::function<KEL_Engine*(Job&, KEL_Engine*)> indexed(const Image& in, const Target& t) {
    // Both captures are copies for the same reason. The engine argument stays unnamed, as the
    // request runs on the indexed source made here.
    return [in, t](Job& job, KEL_Engine*) {
        return request<Operation>(t)(job, indexed_source(job, in, 2));
    };
}

// Four samples of 4 bits fill 16 bits, hence the cut to two bytes. The depth is neither 1 nor one
// of the four widths the engines read.
Image nibbles() {
    Image in = gray8(4);
    in.bits = 4;
    in.bytes.resize(2);
    return in;
}

// Some rows go through the front and expect the status of a later stage. A 1-bit mask to 2 bits is
// no identity and no table target, takes the 1-bit route, is not expanded, and is refused by the
// conversion from 1 bit.
TEST(ConvertDataType, RefusalsRecordWhereAndWhy) {
    // The line numbers are written out instead of taken from the status constants, so a changed
    // constant fails here and both places must be updated together.
    const Refusal cases[] = {
        {"front without input", KEL_ERROR_INVALID_PARAM, cs::front, 68,
         without_input<KEL_ConvertDataType>()},
        {"front without type", KEL_ERROR_INVALID_PARAM, cs::front, 68,
         request<KEL_ConvertDataType>({nullptr, 8, 1, 0})},
        {"1 to 1 bit without input", KEL_ERROR_INVALID_PARAM, cs::one_bit, 51,
         without_input<KEL_ConvertDataType1bit>()},
        {"1 to 1 bit with palette", KEL_ERROR_NOT_SUPPORTED, cs::one_bit, 57,
         indexed<KEL_ConvertDataType1bit>(mask10(), {u, 1, 1, 0})},
        {"from 1 bit without input", KEL_ERROR_INVALID_PARAM, cs::from_1bit, 58,
         without_input<KEL_ConvertDataTypeFrom1bit>()},
        {"from 1 bit to 2 bits", KEL_ERROR_NOT_SUPPORTED, cs::from_1bit, 66,
         request<KEL_ConvertDataType>({u, 2, 3, 0}), mask10()},
        {"from 1 bit to 4 bits", KEL_ERROR_NOT_SUPPORTED, cs::from_1bit, 66,
         request<KEL_ConvertDataType>({u, 4, 15, 0}), mask10()},
        {"from 1 bit with palette", KEL_ERROR_NOT_SUPPORTED, cs::from_1bit_engine, 104,
         indexed<KEL_ConvertDataTypeFrom1bit>(mask10(), {u, 8, 255, 0})},
        {"from 1 bit to 1 bit", KEL_ERROR_NOT_SUPPORTED, cs::from_1bit_engine, 111,
         request<KEL_ConvertDataTypeFrom1bit>({u, 1, 1, 0}), mask10()},
        {"to 1 bit without input", KEL_ERROR_INVALID_PARAM, cs::to_1bit, 57,
         without_input<KEL_ConvertDataTypeTo1bit>()},
        {"to 1 bit from 4 bits", KEL_ERROR_NOT_SUPPORTED, cs::to_1bit_engine, 103,
         request<KEL_ConvertDataType>({u, 1, 1, 0}), nibbles()},
        {"to 1 bit from a palette", KEL_ERROR_NOT_SUPPORTED, cs::to_1bit_engine, 103,
         indexed<KEL_ConvertDataTypeTo1bit>(gray8(4), {u, 1, 1, 0})},
        {"general without input", KEL_ERROR_INVALID_PARAM, cs::general, 58,
         without_input<KEL_ConvertDataType8xNbits>()},
        {"general from 4 bits", KEL_ERROR_NOT_SUPPORTED, cs::general_engine, 103,
         request<KEL_ConvertDataType8xNbits>({u, 8, 1, 0}), nibbles()},
        {"general from a palette", KEL_ERROR_NOT_SUPPORTED, cs::general_engine, 103,
         indexed<KEL_ConvertDataType8xNbits>(gray8(4), {u, 16, 1, 0})},
        {"general to 12 bits", KEL_ERROR_NOT_SUPPORTED, cs::general_engine, 110,
         request<KEL_ConvertDataType8xNbits>({u, 12, 1, 0})},
    };
    for (const Refusal& c : cases) {
        // The image is handed over for every row, also for those whose request ignores it.
        const Outcome out = image_test::run(&c.in, c.build);
        EXPECT_FALSE(out.built) << c.name;
        EXPECT_EQ(out.status, c.code) << c.name;
        EXPECT_EQ(out.message, c.site.text) << c.name;
        // The recorded file lacks the directory that the Site's path holds, so it is put in front
        // before comparing.
        EXPECT_EQ(std::string("kel/src/core/convertdatatype/source/") + out.file, c.site.path)
            << c.name;
        EXPECT_EQ(out.line, c.line) << c.name;
    }
}

// Set padding in the input makes a read past the tenth sample visible, and the exact output bytes
// show whether anything is written beyond the samples.
TEST(ConvertDataType, OneBitRowsReadOnlyTheirSamples) {
    // mask10 rows: 1 0 1 1 0 0 1 0 | 0 1, padding set.
    const Bytes expanded = {200, 9, 200, 200, 9, 9, 200, 9, 9, 200};
    // The fractional results keep the request off the expansion table, so the engine named in the
    // next check is the one that runs.
    Converted from = convert(mask10(), {u, 8, 191.2, 8.8});  // 200 and 8.8 -> 9
    EXPECT_EQ(*from.engine, typeid(KEL_ConvertDataTypeFrom1bitEngine<unsigned char>));
    // The mask has two equal rows, so the ten expected bytes appear twice, 20 in all with nothing
    // between the rows.
    Bytes both_rows = expanded;
    both_rows.insert(both_rows.end(), expanded.begin(), expanded.end());
    EXPECT_EQ(from.out.image.bytes, both_rows);

    // Back to 1 bit: the second byte holds two samples and zeros below them.
    Image back = row_of(std::vector<unsigned char>(expanded), u);
    // 200 / 255 is about 0.78 and gives 1, 9 / 255 about 0.04 and gives 0. The last two samples, 9
    // and 200, give 01 and six zero bits, hence 0x40 where the mask had 0x7F.
    const Converted to = convert(back, {u, 1, 1.0 / 255, 0});
    EXPECT_EQ(to.out.image.bytes, (Bytes{0xB2, 0x40}));

    // Values on both sides of the threshold: 128 / 255 is about 0.502 and gives 1, 127 / 255 about
    // 0.498 and gives 0. The five samples give 10101, padded to 10101000, which is 0xA8.
    const Image levels = row_of(std::vector<unsigned char>{128, 127, 255, 0, 129}, u);
    EXPECT_EQ(convert(levels, {u, 1, 1.0 / 255, 0}).out.image.bytes, (Bytes{0xA8}));

    // Clamped once into the target: -40000 becomes -32768.
    const Converted clamped = convert(mask(2, 1, {0x40}), {s, 16, -40000, 0});
    // 0x40 starts with the bits 0 and 1, so the samples are the offset 0 and the clamped -40000.
    // Wrapping to 16 bits instead of clamping would give 25536.
    EXPECT_EQ(image_test::as_samples<short>(clamped.out.image.bytes),
              (std::vector<short>{0, -32768}));
}

}  // namespace
}  // namespace kel
