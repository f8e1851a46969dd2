/*
 * Tests the layer tree through its public calls: linking, walking, cloning, creation checks and
 * attributes. Small helpers build regions, colours, nodes and pixel engines, and Recorder turns a
 * walk into strings that can be compared. Errors are read from the job, which keeps a status until
 * it is cleared, so the tests clear it between checks. Destroying a node or an image takes along
 * what it owns, so the tests destroy just the topmost objects.
 */
#include "kel/src/qvextension/mltimage/public/kel_mltimage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kel/src/core/colormatrix/testing/kel_imagetestchain.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedcolor.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedimage.h"
#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedcolor.h"
#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedimage.h"

namespace kel {
namespace {

using image_test::Job;
using Region = KEL_MLTData::Region;

// The ends are inclusive: region(3, 3, 1, 1) starts and ends at 3 on both axes and has a width of
// 1.
Region region(long x, long y, long w, long h) {
    Region r;
    r.x_start = x;
    r.y_start = y;
    r.x_end = x + w - 1;
    r.y_end = y + h - 1;
    return r;
}

KEL_BasicString<char> key(KEL_Manager& manager, const char* text) {
    KEL_BasicString<char> s(manager);
    s.assign(text);
    return s;
}

KEL_ColorValue gray(Job& job, unsigned int v) {
    KEL_Vector<unsigned int> c(job, 1, v);
    return KEL_ColorValue(job, 8, KEL_ColorType::gray(), c);
}

// x and y are relative to the parent node once the node is linked. The node owns the layer, so
// destroying the node is enough.
KEL_MLTNode* color_node(Job& job, long x, long y, unsigned int v) {
    return KEL_MLTNode::create(job,
                               KEL_MLTUnmaskedColor::create(job, region(x, y, 2, 2), gray(job, v)));
}

KEL_Engine* gray_source(Job& job, const std::vector<unsigned char>& pixels, unsigned long w,
                        unsigned long h, unsigned short bits = 8) {
    KEL_Header header(job);
    header.width = w;
    header.height = h;
    header.bits = bits;
    header.channels = 1;
    header.data_type(KEL_DataType::u_integer_id);
    header.color_type(bits == 1 ? KEL_ColorType::gray_reverse() : KEL_ColorType::gray());
    return KEL_ReadByteArray(job).engine(header, pixels.data(), pixels.size(), nullptr);
}

// Reads block by block and hands back each block before asking for the next. The result is cut to
// the bytes that arrived, so a short read shows up as a vector of a different size when compared.
std::vector<unsigned char> pull(KEL_Engine* engine, std::size_t bytes) {
    std::vector<unsigned char> out(bytes);
    KEL_SrcBuffer* reader = engine->src_buffer();
    std::size_t at = 0;
    reader->block_bytes(bytes);
    unsigned long n = 0;
    while (at < bytes && reader->get(out.data() + at, &n)) {
        at += n;
        reader->release();
    }
    reader->destroy();
    out.resize(at);
    return out;
}

// Records what the walk saw: a tag per layer with its page offsets.
struct Recorder : KEL_MLTImage::ObjectVisitor {
    std::vector<std::string> seen;
    void add(const KEL_MLTData* d, long x, long y, const char* kind) {
        // The name is stored without a terminating zero, so the string is built from pointer and
        // length. A layer without a name is recorded by its kind.
        const auto& v = d->attribute(key(d->manager(), "name"));
        std::string name =
            v.is_valid() ? std::string(reinterpret_cast<const char*>(v.data()), v.length()) : kind;
        seen.push_back(name + "@" + std::to_string(x) + "," + std::to_string(y));
    }
    bool visit_masked_image(KEL_MLTMaskedImage* d, long x, long y) override {
        add(d, x, y, "mi");
        return true;
    }
    bool visit_masked_color(KEL_MLTMaskedColor* d, long x, long y) override {
        add(d, x, y, "mc");
        return true;
    }
    bool visit_unmasked_image(KEL_MLTUnmaskedImage* d, long x, long y) override {
        add(d, x, y, "ui");
        return true;
    }
    bool visit_unmasked_color(KEL_MLTUnmaskedColor* d, long x, long y) override {
        add(d, x, y, "uc");
        return true;
    }
};

// Gives a layer the label that Recorder writes down. A failed ASSERT_TRUE leaves just this helper,
// not the test that called it.
void name(KEL_MLTNode* node, const char* text) {
    ASSERT_TRUE(node->data()->attribute(key(node->manager(), "name"), KEL_MLTAttributeValue::opaque,
                                        std::char_traits<char>::length(text), text));
}

TEST(MLTTree, LinkErrorsLeaveTheNodeDetached) {
    Job job;
    KEL_MLTNode* a = color_node(job, 0, 0, 1);
    KEL_MLTNode* b = color_node(job, 0, 0, 2);
    KEL_MLTNode* c = color_node(job, 0, 0, 3);
    KEL_MLTNode* d = color_node(job, 0, 0, 4);
    // Makes b a child of a, which provides both an already linked node and a sibling that sits
    // under another parent than c.
    ASSERT_TRUE(b->append(a));
    struct Case {
        const char* what;
        // The lambdas below capture nothing, so they convert to this plain function pointer and
        // take their nodes as arguments.
        bool (*link)(KEL_MLTNode* node, KEL_MLTNode* a, KEL_MLTNode* b, KEL_MLTNode* c);
        unsigned int code;
    };
    const Case cases[] = {
        {"null parent", [](KEL_MLTNode* n, auto, auto, auto) { return n->append(nullptr); },
         KEL_ERROR_INVALID_PARAM},
        {"already linked",
         [](KEL_MLTNode*, KEL_MLTNode* a, KEL_MLTNode* b, auto) { return b->prepend(a); },
         KEL_ERROR_INVALID_OPERATION},
        {"sibling of another parent",
         [](KEL_MLTNode* n, auto, KEL_MLTNode* b, KEL_MLTNode* c) {
             return n->insert_before(c, b);
         },
         KEL_ERROR_INVALID_PARAM},
    };
    for (const Case& k : cases) {
        // Ensures that the code checked below comes from this case and not from the one before.
        job.clear_status();
        EXPECT_FALSE(k.link(d, a, b, c)) << k.what;
        EXPECT_EQ(job.status().ext_code(), k.code) << k.what;
        EXPECT_TRUE(d->is_root()) << k.what;
    }
    // The refused b->prepend(a) must not have disturbed the existing link.
    EXPECT_EQ(a->first_child(), b);
    // c and d were never linked and need their own destroy(); b goes with its parent a.
    c->destroy();
    d->destroy();
    a->destroy();
}

TEST(MLTTree, WalkIsPreOrderWithTotalOffsetsAndCloneKeepsTheTree) {
    Job job;
    KEL_MLTImage* image = KEL_MLTImage::create(job, 10, 10, gray(job, 255));
    ASSERT_NE(image, nullptr);
    Recorder empty;
    // A page without a root has nothing to visit, and that counts as success.
    EXPECT_TRUE(image->accept(empty));
    EXPECT_TRUE(empty.seen.empty());

    KEL_MLTNode* root = color_node(job, 1, 1, 0);
    KEL_MLTNode* a = color_node(job, 2, 0, 1);
    KEL_MLTNode* b = color_node(job, 0, 3, 2);
    KEL_MLTNode* c = color_node(job, 1, 1, 3);
    name(root, "root");
    name(a, "A");
    name(b, "B");
    name(c, "C");
    ASSERT_TRUE(b->append(root));
    // a is linked after b but prepended, so the expected order A, B differs from the order of the
    // calls.
    ASSERT_TRUE(a->prepend(root));
    ASSERT_TRUE(c->append(a));
    ASSERT_TRUE(image->root(root));
    EXPECT_FALSE(image->root(root));
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_OPERATION);
    job.clear_status();
    // Hiding B must not take it out of the walk; the flag is looked at again on the clone.
    b->data()->visible(false);
    const unsigned char dpi[8] = {1};
    // Set on the page and not on a layer, to show further down that clone() leaves page attributes
    // behind.
    ASSERT_TRUE(image->attribute(key(job, "X_RESOLUTION"), KEL_MLTAttributeValue::real, 8, dpi));

    // Offsets add up along the path to the root: A is at 1+2, 1+0, C under A at 3+1, 1+1, and B at
    // 1+0, 1+3.
    const std::vector<std::string> order = {"root@1,1", "A@3,1", "C@4,2", "B@1,4"};
    Recorder walk;
    EXPECT_TRUE(image->accept(walk));
    EXPECT_EQ(walk.seen, order);

    KEL_MLTImage* copy = image->clone();
    ASSERT_NE(copy, nullptr);
    Recorder copied;
    EXPECT_TRUE(copy->accept(copied));
    // Matching labels also prove that the name attributes of the layers were copied.
    EXPECT_EQ(copied.seen, order);
    EXPECT_FALSE(copy->attribute(key(job, "X_RESOLUTION")).is_valid());
    // The second child of the copied root is B, the layer hidden above.
    EXPECT_FALSE(copy->root()->first_child()->next_sibling()->data()->visible());
    // Looking up the absent page attribute must not report an error either.
    EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS);
    copy->destroy();
    image->destroy();
}

TEST(MLTTree, ClonedImageLayersReadTheSamePixels) {
    Job job;
    const std::vector<unsigned char> pixels = {1, 2, 3, 4, 5, 6};
    KEL_Engine* source = gray_source(job, pixels, 3, 2);
    auto* layer = KEL_MLTUnmaskedImage::create(job, region(0, 0, 3, 2), source);
    ASSERT_NE(layer, nullptr);
    KEL_MLTData* copy = layer->clone();
    ASSERT_NE(copy, nullptr);
    // clone() splits the engine and gives the layer a branch of it, so the pointer passed to
    // create() is no longer the one in use.
    EXPECT_NE(layer->image(), source);
    EXPECT_EQ(pull(layer->image(), 6), pixels);
    // The copy is read after the original has been read through, so one branch must not use up the
    // pixels of the other.
    EXPECT_EQ(pull(static_cast<KEL_MLTUnmaskedImage*>(copy)->image(), 6), pixels);
    copy->destroy();
    layer->destroy();
}

TEST(MLTLayers, CreationChecksRegionsEnginesAndMasks) {
    Job job;
    // Eight bytes fit both a 4x2 image of 8 bits and a 32x2 mask of 1 bit, where a row takes 4
    // bytes.
    const std::vector<unsigned char> pixels(8, 0);
    KEL_Engine* image = gray_source(job, pixels, 4, 2);
    KEL_Engine* wide_mask = gray_source(job, pixels, 16, 2, 1);
    KEL_Engine* deep_mask = gray_source(job, pixels, 4, 2);
    KEL_Engine* mask = gray_source(job, pixels, 32, 2, 1);
    Region backwards = region(5, 0, 1, 1);
    // region() gave x_end = 5, so 4 puts the end before the start.
    backwards.x_end = 4;
    struct Case {
        const char* what;
        KEL_MLTData* made;
        const char* message;
    };
    // The message names the function that refused, which shows at what level of the initiate()
    // chain the check took place. Clearing the status prepares the next call.
    auto status_of = [&](KEL_MLTData* made, const char* what, const char* message) {
        EXPECT_EQ(made, nullptr) << what;
        EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM) << what;
        EXPECT_STREQ(job.status().message(), message) << what;
        job.clear_status();
    };
    status_of(KEL_MLTUnmaskedColor::create(job, backwards, gray(job, 1)), "x end < x start",
              "KEL_MLTData::initiate()");
    status_of(KEL_MLTUnmaskedImage::create(job, region(0, 0, 1, 1), nullptr), "no engine",
              "KEL_MLTUnmaskedImage::initiate()");
    // The engines image and deep_mask are handed to more than one refused call, which relies on a
    // failed create() leaving them with the caller.
    status_of(KEL_MLTMaskedImage::create(job, region(0, 0, 4, 2), image, wide_mask), "mask width",
              "KEL_MLTMaskedImage::initiate()");
    // Here the sizes agree at 4x2, so the depth of the mask alone causes the refusal.
    status_of(KEL_MLTMaskedImage::create(job, region(0, 0, 4, 2), image, deep_mask), "8-bit mask",
              "KEL_MLTMaskedImage::initiate()");
    status_of(KEL_MLTMaskedColor::create(job, region(0, 0, 4, 2), gray(job, 1), deep_mask),
              "8-bit colour mask", "KEL_MLTMaskedColor::initiate()");
    status_of(KEL_MLTUnmaskedColor::create(job, region(0, 0, 1, 1), KEL_ColorValue(job)),
              "invalid colour", "KEL_MLTUnmaskedColor::initiate()");
    // A 32x2 mask is accepted for a 1x1 region, because a masked colour does not compare the two
    // sizes.
    KEL_MLTData* one = KEL_MLTMaskedColor::create(job, region(3, 3, 1, 1), gray(job, 1), mask);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->region().width(), 1);
    one->destroy();
}

TEST(MLTAttributes, ReplaceRefuseAndRemove) {
    Job job;
    KEL_MLTData* layer = KEL_MLTUnmaskedColor::create(job, region(0, 0, 1, 1), gray(job, 9));
    const KEL_BasicString<char> k = key(job, "k");
    const char first[] = "one";
    const char second[] = "second";
    ASSERT_TRUE(layer->attribute(k, KEL_MLTAttributeValue::opaque, 3, first));
    // Same key with another type and length: the value is replaced, and the lengths leave out the
    // terminating zero.
    ASSERT_TRUE(layer->attribute(k, KEL_MLTAttributeValue::text, 6, second));
    EXPECT_EQ(layer->attribute(k).length(), 6u);
    struct Refused {
        const char* what;
        int type;
        unsigned long length;
        const void* data;
    };
    // One argument is wrong in each row; type 1 in the last two is valid, so length or data must
    // be what is refused.
    for (const Refused& r : {Refused{"type 0", 0, 3, first}, Refused{"length 0", 1, 0, first},
                             Refused{"no data", 1, 3, nullptr}}) {
        job.clear_status();
        EXPECT_FALSE(
            layer->attribute(k, static_cast<KEL_MLTAttributeValue::Type>(r.type), r.length, r.data))
            << r.what;
        EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM) << r.what;
        // Length 6 shows that the earlier value survived the refused call.
        EXPECT_EQ(layer->attribute(k).length(), 6u) << r.what;
    }
    job.clear_status();
    EXPECT_FALSE(layer->remove_attribute(key(job, "absent")));
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    // The message is the text that the KEL_MLTData constructor gave to KEL_MLTAttributes, so
    // removal reports under that name too.
    EXPECT_STREQ(job.status().message(), "KEL_MLTData::attribute()");
    EXPECT_TRUE(layer->remove_attribute(k));
    EXPECT_FALSE(layer->attribute(k).is_valid());
    layer->destroy();
}

}  // namespace
}  // namespace kel
