/*
 * Checks the order in which the relation destroys objects and engines, and the counts it keeps on
 * the way. The test objects write their names to a shared log from their destructors, so the log
 * is the order of destruction. Their destroy() calls reach the relation through the manager, which
 * forwards to a real KEL_RelationForST. Most tests first set up dependencies, then release in a
 * chosen order and compare log, holder counts and live blocks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kel/src/framework/base/public/kel_object.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_relationforst.h"
#include "kel/src/framework/testing/kel_allocationfault.h"
#include "kel/src/framework/testing/kel_testmanager.h"

namespace kel {
namespace {

using testing::AllocationFault;
using testing::TestManager;

// The test manager with a real relation behind its relation role.
class RelationManager : public TestManager {
public:
    KEL_Engine* add(KEL_Engine* engine, KEL_DstBuffer* dst) override {
        return relation_.add(engine, dst);
    }
    bool erase(KEL_Engine* engine) override { return relation_.erase(engine); }
    KEL_Engine* find(const KEL_DstBuffer* dst) const override { return relation_.find(dst); }
    bool depend(const KEL_Object* p, const KEL_Object* q) override {
        return relation_.depend(p, q);
    }
    bool end(KEL_Object* object) override { return relation_.end(object); }
    bool clear() override { return relation_.clear(); }

    // As a member of the derived class it is destroyed before the TestManager base, so its
    // containers can still return their memory.
    KEL_RelationForST relation_{*this};
};

using Log = std::vector<std::string>;

class Tracked : public KEL_Object {
public:
    // ok is what terminate() will return, which lets a test play a failing shutdown.
    Tracked(KEL_Manager& manager, Log* log, std::string name, bool ok = true)
        : KEL_Object(manager), log_(log), name_(std::move(name)), ok_(ok) {}
    ~Tracked() override { log_->push_back(name_); }
    bool terminate() override { return ok_; }

private:
    Log* log_;
    std::string name_;
    bool ok_;
};

class TrackedEngine : public KEL_Engine {
public:
    TrackedEngine(KEL_Manager& manager, Log* log, std::string name)
        : KEL_Engine(manager), log_(log), name_(std::move(name)) {
        // Marks the engine as created, so that it takes itself out of the engine table when it is
        // destroyed.
        created(true);
    }
    ~TrackedEngine() override { log_->push_back(name_); }
    bool execute() override { return false; }
    bool skip() override { return false; }
    const KEL_Header* header() const override { return nullptr; }
    KEL_SrcBuffer* src_buffer() override { return nullptr; }
    KEL_Vector<KEL_Engine*> branch(unsigned long) override {
        return KEL_Vector<KEL_Engine*>(manager());
    }

private:
    Log* log_;
    std::string name_;
};

class RelationTest : public ::testing::Test {
protected:
    Tracked* make(const char* name, bool ok = true) {
        return kel_construct<Tracked>(manager_, &log_, name, ok);
    }
    TrackedEngine* engine(const char* name) {
        return kel_construct<TrackedEngine>(manager_, &log_, name);
    }
    const KEL_DependMap& map() const { return manager_.relation_.depend_map(); }

    // Declared before manager_ and so destroyed after it: engines that go down with the relation
    // can still write their names.
    Log log_;
    RelationManager manager_;
};

// The creator's release only uses up the one count on q, so q lives on with 0 holders. Destroying
// p then releases q a second time, finds no count left and destroys it.
TEST_F(RelationTest, CreatorReleasesFirstThenDependantTakesItAlong) {
    Tracked* p = make("p");
    Tracked* q = make("q");
    ASSERT_TRUE(p->depend_on(q));
    EXPECT_TRUE(q->destroy());
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(map().holders(q), 0u);
    EXPECT_TRUE(p->destroy());
    EXPECT_EQ(log_, (Log{"p", "q"}));
    EXPECT_EQ(manager_.live_blocks(), 0);
}

// Here p's end uses up the count instead, so the creator's later destroy() is the release that
// finds none and destroys q.
TEST_F(RelationTest, DependantReleasedFirstLeavesTheObjectToItsCreator) {
    Tracked* p = make("p");
    Tracked* q = make("q");
    ASSERT_TRUE(p->depend_on(q));
    EXPECT_TRUE(p->destroy());
    EXPECT_EQ(log_, (Log{"p"}));
    EXPECT_EQ(map().holders(q), 0u);
    EXPECT_TRUE(q->destroy());
    EXPECT_EQ(log_, (Log{"p", "q"}));
}

// Three dependencies give a count of 3. The creator's release leaves 2, p's two entries bring it
// to 0, and r's entry is the fourth release, which destroys q.
TEST_F(RelationTest, TwoDependenciesNeedTwoReleasesPlusTheCreators) {
    Tracked* p = make("p");
    Tracked* q = make("q");
    Tracked* r = make("r");
    ASSERT_TRUE(p->depend_on(q));
    ASSERT_TRUE(p->depend_on(q));
    ASSERT_TRUE(r->depend_on(q));
    EXPECT_EQ(map().holders(q), 3u);
    EXPECT_TRUE(q->destroy());
    EXPECT_TRUE(p->destroy());
    EXPECT_EQ(map().holders(q), 0u);  // one release left: r's
    EXPECT_EQ(log_, (Log{"p"}));
    EXPECT_TRUE(r->destroy());
    EXPECT_EQ(log_, (Log{"p", "r", "q"}));
}

// Both b and c have been released by their creator but are still needed. Destroying a releases b,
// whose own destruction releases c, so one call takes down the whole chain.
TEST_F(RelationTest, ChainIsDestroyedFromTheDependantDown) {
    Tracked* a = make("a");
    Tracked* b = make("b");
    Tracked* c = make("c");
    ASSERT_TRUE(b->depend_on(c));
    EXPECT_TRUE(c->destroy());
    ASSERT_TRUE(a->depend_on(b));
    EXPECT_TRUE(b->destroy());
    EXPECT_TRUE(log_.empty());
    EXPECT_TRUE(a->destroy());
    EXPECT_EQ(log_, (Log{"a", "b", "c"}));
    EXPECT_EQ(manager_.live_blocks(), 0);
}

TEST_F(RelationTest, InvalidArgumentsAreRefusedAndChangeNothing) {
    Tracked* p = make("p");
    struct Case {
        const KEL_Object* p;
        const KEL_Object* q;
    } cases[] = {{p, p}, {p, nullptr}, {nullptr, p}};
    for (const Case& c : cases) {
        // The status keeps its first message, so it is cleared before each case to show that this
        // very call recorded the error.
        manager_.clear_status();
        EXPECT_FALSE(manager_.depend(c.p, c.q));
        EXPECT_EQ(manager_.status().ext_code(), KEL_ERROR_INVALID_PARAM);
        EXPECT_STREQ(manager_.status().message(), "KEL_DependMap::depend()");
    }
    EXPECT_EQ(map().holders(p), 0u);
    manager_.clear_status();
    EXPECT_FALSE(manager_.end(nullptr));
    EXPECT_STREQ(manager_.status().message(), "KEL_DependMap::end()");
    EXPECT_TRUE(p->destroy());
    EXPECT_EQ(log_, (Log{"p"}));
}

// The false result of p's terminate() is carried through to the caller, but p's dependency is
// still released, so q goes too and no block is left.
TEST_F(RelationTest, FailedTerminateStillDestroysButReportsFalse) {
    Tracked* p = make("p", false);
    Tracked* q = make("q");
    ASSERT_TRUE(p->depend_on(q));
    EXPECT_TRUE(q->destroy());
    EXPECT_FALSE(p->destroy());
    EXPECT_EQ(log_, (Log{"p", "q"}));
    EXPECT_EQ(manager_.live_blocks(), 0);
}

// Each round fails one allocation further on: first those of making p, then those of depend().
// When the count for q cannot be stored, depend() takes its table entry back, so destroying p
// afterwards must not release q. A stale entry would destroy q early and break the later rounds.
TEST_F(RelationTest, DependUnderMemoryFailureLeavesNoHalfEntry) {
    Tracked* q = make("q");
    testing::for_each_allocation_failure([&](unsigned long) {
        manager_.clear_status();
        Tracked* p = make("p");
        if (p == nullptr) {
            EXPECT_EQ(manager_.status().ext_code(), KEL_ERROR_NOT_ENOUGH_MEMORY);
            return;
        }
        if (manager_.depend(p, q)) {
            EXPECT_EQ(map().holders(q), 1u);
        } else {
            EXPECT_EQ(manager_.status().ext_code(), KEL_ERROR_NOT_ENOUGH_MEMORY);
            EXPECT_EQ(map().holders(q), 0u);
        }
        // After a successful depend() this takes the count from 1 to 0; after a failed one there
        // is nothing to release. Either way q stays for its creator.
        EXPECT_TRUE(p->destroy());
        EXPECT_EQ(map().holders(q), 0u);
    });
    EXPECT_TRUE(q->destroy());
    EXPECT_EQ(manager_.live_blocks(), 0);
}

TEST_F(RelationTest, EngineTableKeepsOneWriterPerBufferAndClearsInOrder) {
    Tracked* buffers[2] = {make("b0"), make("b1")};
    // The tracked objects are not buffers; only their addresses are used, as keys of the table.
    // Sorting them fixes which writer clear() meets first, since the map is walked from the lowest
    // key.
    auto* dst_low = reinterpret_cast<KEL_DstBuffer*>(std::min(buffers[0], buffers[1]));
    auto* dst_high = reinterpret_cast<KEL_DstBuffer*>(std::max(buffers[0], buffers[1]));
    TrackedEngine* w1 = engine("w-high");
    TrackedEngine* w2 = engine("w-low");
    TrackedEngine* dup = engine("dup");
    TrackedEngine* s1 = engine("s1");
    TrackedEngine* s2 = engine("s2");
    // The higher address is registered first, so the expected log shows order by address and not
    // by registration.
    EXPECT_EQ(manager_.add(w1, dst_high), w1);
    EXPECT_EQ(manager_.add(w2, dst_low), w2);
    EXPECT_EQ(manager_.add(dup, dst_high), nullptr);
    EXPECT_EQ(manager_.find(dst_high), w1);
    EXPECT_EQ(manager_.find(nullptr), nullptr);
    EXPECT_FALSE(manager_.erase(dup));
    EXPECT_EQ(manager_.add(s1, nullptr), s1);
    EXPECT_EQ(manager_.add(s2, nullptr), s2);
    // The refused engine was never in the table, so it is unmarked before the test destroys it
    // itself.
    dup->created(false);
    EXPECT_TRUE(dup->destroy());

    EXPECT_TRUE(manager_.clear());
    // Engines without output go first, last added first (s2, s1), and then the writers from the
    // low address up.
    EXPECT_EQ(log_, (Log{"dup", "s2", "s1", "w-low", "w-high"}));
    EXPECT_EQ(manager_.find(dst_high), nullptr);
    buffers[0]->destroy();
    buffers[1]->destroy();
    EXPECT_EQ(manager_.live_blocks(), 0);
}

}  // namespace
}  // namespace kel
