/*
 * Drives the containers through a test manager and checks two things after an operation: what the
 * container holds, and which status the manager has recorded. Refusals by a container itself are
 * expected as KEL_ERROR or KEL_ERROR_INVALID_PARAM under the operation's name, while a failed
 * allocation must stay visible as the memory error. Tests build their own managers, because a
 * recorded status would otherwise carry over into later checks. The last test combines the
 * containers in one run that is repeated with a different allocation failing, and compares its own
 * record of failures with the manager's status and block count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/container/public/kel_allocator.h"
#include "kel/src/framework/container/public/kel_basicstring.h"
#include "kel/src/framework/container/public/kel_list.h"
#include "kel/src/framework/container/public/kel_map.h"
#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/testing/kel_allocationfault.h"
#include "kel/src/framework/testing/kel_testmanager.h"

namespace kel {
namespace {

using testing::AllocationFault;
using testing::TestManager;

TEST(Allocator, BindsToOneManager) {
    TestManager a;
    TestManager b;
    EXPECT_FALSE(KEL_Allocator<int>().invariant());
    EXPECT_TRUE(KEL_Allocator<int>(a).invariant());
    EXPECT_EQ(KEL_Allocator<int>(a).manager(), &a);
    // Equality depends on the manager and not on the element type, which matters because standard
    // containers rebind their allocator to other types, such as map nodes.
    EXPECT_TRUE(KEL_Allocator<int>(a) == KEL_Allocator<char>(a));
    EXPECT_TRUE(KEL_Allocator<int>(a) != KEL_Allocator<int>(b));
    EXPECT_EQ(KEL_Allocator<char>().max_size(), UINT64_MAX);
    // The limit is the largest 64-bit value divided by the element size: for four bytes
    // 0xFFFFFFFFFFFFFFFF / 4 gives 0x3FFFFFFFFFFFFFFF, while for char it stays undivided.
    EXPECT_EQ(KEL_Allocator<std::uint32_t>().max_size(), 0x3FFFFFFFFFFFFFFFu);
}

TEST(BasicString, AssignAndErase) {
    TestManager manager;
    KEL_BasicString<char> s(manager);
    ASSERT_TRUE(s.assign("abc"));
    // The cast gives the null a pointer type for overload resolution. A null text counts as an
    // empty one, so the call succeeds and clears "abc".
    EXPECT_TRUE(s.assign(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(s.empty());

    ASSERT_TRUE(s.assign("abc"));
    // Position 4 lies beyond the end of a three-character string and is refused; position 3, the
    // end itself, is still valid below.
    EXPECT_FALSE(s.erase(4, 1));
    EXPECT_TRUE(s == "abc");
    EXPECT_EQ(manager.status().ext_code(), KEL_ERROR);
    EXPECT_STREQ(manager.status().message(), "KEL_BasicString<Ch>::erase()");
    EXPECT_STREQ(manager.status().file_name(), "kel_basicstring.h");
    EXPECT_TRUE(s.erase(3, 1));  // at the end: nothing to remove
    // The count is cut to what is there: only two characters follow position 1, so asking for 10
    // leaves "a".
    EXPECT_TRUE(s.erase(1, 10));
    EXPECT_TRUE(s == "a");

    KEL_BasicString<wchar_t> w(manager);
    KEL_BasicString<wchar_t> w2(manager);
    ASSERT_TRUE(w.assign(L"path/\u00e9t\u00e9"));
    ASSERT_TRUE(w2.assign(w));
    EXPECT_TRUE(w2 == w);
    // Without a count, everything from position 4 on goes, here the slash and the three characters
    // after it.
    EXPECT_TRUE(w2.erase(4));
    EXPECT_TRUE(w2 == L"path");
}

TEST(BasicString, AppendResizeOrderAndCopy) {
    TestManager manager;
    KEL_BasicString<char> s(manager);
    ASSERT_TRUE(s.assign("ab"));
    EXPECT_TRUE(s.append("cd"));
    EXPECT_TRUE(s.append(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(s.append("xyz", 1));
    // Source and destination are the same buffer, which may be replaced while the string grows.
    // The five characters "abcdx" must still be doubled correctly.
    EXPECT_TRUE(s.append(s));  // its own text
    EXPECT_TRUE(s == "abcdxabcdx");
    EXPECT_TRUE(s.resize(12, '.'));
    EXPECT_TRUE(s == "abcdxabcdx..");
    EXPECT_TRUE(s.resize(3));
    EXPECT_TRUE(s == "abc");
    // Shortening has to put a new terminator at index 3, or c_str() would run on into the old
    // text.
    EXPECT_EQ(s.c_str()[3], '\0');

    KEL_BasicString<char> copy(s);
    EXPECT_TRUE(copy == s);
    EXPECT_EQ(&copy.manager(), &manager);
    KEL_BasicString<char> other(manager);
    ASSERT_TRUE(other.assign("abd"));
    EXPECT_TRUE(s < other);
    EXPECT_FALSE(other < s);
    EXPECT_LT(s.compare(other), 0);
    other = s;
    EXPECT_TRUE(other == "abc");
    // This check must come before the deliberate failure below, which leaves a status in the same
    // manager.
    EXPECT_EQ(manager.status().ext_code(), 0u);

    // Beyond what a string can hold: refused by the container, nothing changed.
    EXPECT_FALSE(s.resize(SIZE_MAX));
    EXPECT_TRUE(s == "abc");
    EXPECT_EQ(manager.status().ext_code(), KEL_ERROR);
    EXPECT_STREQ(manager.status().message(), "KEL_BasicString<Ch>::resize()");
}

TEST(Vector, OperationsAndAFailureNamedByTheContainer) {
    TestManager manager;
    KEL_Vector<int> v(manager, 3, 7);
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v[2], 7);
    EXPECT_TRUE(v.push_back(8));
    EXPECT_EQ(v.back(), 8);
    EXPECT_TRUE(v.resize(2));
    EXPECT_EQ(v.size(), 2u);

    KEL_Vector<int> moved(std::move(v));
    EXPECT_EQ(moved.size(), 2u);

    // A request the allocator refuses before asking the manager: only the container reports.
    EXPECT_FALSE(moved.assign(moved.capacity() + (SIZE_MAX / 8), 1));
    // SIZE_MAX / 8 is 2^61 - 1; with a capacity of at least 2 added, the four-byte elements would
    // need more than 2^63 bytes. The two old elements must survive the refusal.
    EXPECT_EQ(moved.size(), 2u);
    EXPECT_EQ(manager.status().ext_code(), KEL_ERROR);
    EXPECT_STREQ(manager.status().message(), "KEL_Vector<T>::assign()");
}

TEST(Vector, CopiesAndAReserveBeyondTheAddressableSize) {
    TestManager manager;
    KEL_Vector<int> v(manager, 3, 7);
    // Copying returns no success flag, so the size and contents of the copy are what show that it
    // worked.
    KEL_Vector<int> copy(v);
    EXPECT_EQ(copy.size(), 3u);
    EXPECT_EQ(copy[2], 7);
    KEL_Vector<int> other(manager, 10, 1);
    other = v;
    EXPECT_EQ(other.size(), 3u);
    EXPECT_EQ(other[0], 7);
    EXPECT_EQ(manager.status().ext_code(), 0u);

    EXPECT_FALSE(v.reserve(SIZE_MAX));
    EXPECT_EQ(v.size(), 3u);
    // reserve() compares the count with max_size() before it touches the container, hence the
    // bad-argument code instead of the general KEL_ERROR seen for an oversized assign().
    EXPECT_EQ(manager.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(manager.status().message(), "KEL_Vector<T>::reserve()");
}

TEST(Vector, AssignWithoutMemoryKeepsTheMemoryError) {
    TestManager manager;
    KEL_Vector<long> v(manager);
    {
        // The inner block ends the fault before the status is examined.
        AllocationFault fault(1);
        EXPECT_FALSE(v.assign(100, 5));
    }
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(manager.status().ext_code(), KEL_ERROR_NOT_ENOUGH_MEMORY);
    // 100 elements of eight bytes make the 800. The text is the manager's own, which shows that
    // the later report by assign() did not replace it.
    EXPECT_STREQ(manager.status().message(), "TestManager::allocate() - 800 [bytes] required.");

    TestManager other;
    AllocationFault fault(1);
    // A second manager is used because the first already holds a memory error and could not show
    // that this constructor records one.
    KEL_Vector<long> empty(other, 4, 1);  // the constructor reports like assign
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(other.status().ext_code(), KEL_ERROR_NOT_ENOUGH_MEMORY);
}

TEST(Map, InsertFindAndSubscript) {
    TestManager manager;
    KEL_Map<int, int> m(manager);
    EXPECT_TRUE(m.insert({2, 20}).second);
    EXPECT_FALSE(m.insert({2, 21}).second);  // already there: no failure, no status
    EXPECT_EQ(m.find(2)->second, 20);
    // The subscript yields a pointer, so that a failed insertion can be told by null. A missing
    // key is added with a zero value.
    int* slot = m[5];
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*slot, 0);
    *slot += 3;
    EXPECT_EQ(*m[5], 3);
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m.erase(2), 1u);
    EXPECT_EQ(manager.status().ext_code(), 0u);
}

TEST(Map, KeyedByStrings) {
    TestManager manager;
    KEL_Map<KEL_BasicString<char>, int> m(manager);
    KEL_BasicString<char> key(manager);
    for (const char* name : {"width", "height", "bits"}) {
        ASSERT_TRUE(key.assign(name));
        // The same key object is refilled for the next name, so the map has to keep its own copy
        // of the text. The stored values are the lengths 5, 6 and 4.
        EXPECT_TRUE(m.insert(key, static_cast<int>(key.length())).second);
    }
    ASSERT_TRUE(key.assign("height"));
    EXPECT_FALSE(m.insert(key, 0).second);
    auto found = m.find(key);
    ASSERT_NE(found, m.end());
    EXPECT_EQ(found->second, 6);
    std::string order;
    for (const auto& entry : m) {
        order += entry.first.c_str();
        order += ' ';
    }
    // Iteration follows the order of the texts, not the order of insertion.
    EXPECT_EQ(order, "bits height width ");
    EXPECT_EQ(m.erase(key), 1u);
    EXPECT_EQ(m.find(key), m.end());
    ASSERT_TRUE(key.assign("depth"));
    int* depth = m[key];
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(*depth, 0);
    EXPECT_EQ(m.size(), 3u);
    EXPECT_EQ(manager.status().ext_code(), 0u);
}

TEST(List, PushAndErase) {
    TestManager manager;
    KEL_List<int> l(manager);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(l.push_back(i));
    }
    l.erase(std::find(l.begin(), l.end(), 2));
    EXPECT_EQ(l.size(), 3u);
    EXPECT_EQ(l.back(), 3);
    l.pop_back();
    // With 2 erased and 3 popped, 1 is the last element left.
    EXPECT_EQ(l.back(), 1);
}

// Each allocation of a mixed run of container operations fails in turn: the failing operation
// says so and leaves its container as it was, the job status is the memory error, nothing
// leaks and nothing crashes.
TEST(ContainerMemory, EveryAllocationFailureIsClean) {
    const unsigned long clean_allocations =
        testing::for_each_allocation_failure([](unsigned long n) {
            SCOPED_TRACE(n);
            TestManager manager;
            bool failed = false;
            // Sizes are compared only for a failed operation. The flag is never reset within a
            // run, so one failure is enough to expect the memory error at the end.
            auto expect_unchanged = [&](bool ok, std::size_t before, std::size_t after) {
                if (!ok) {
                    failed = true;
                    EXPECT_EQ(after, before);
                }
            };
            {
                KEL_Vector<int> v(manager);
                for (int i = 0; i < 20; ++i) {
                    const std::size_t before = v.size();
                    expect_unchanged(v.push_back(i), before, v.size());
                }
                std::size_t before = v.size();
                expect_unchanged(v.resize(200, 1), before, v.size());
                before = v.size();
                expect_unchanged(v.assign(300, 2), before, v.size());
                // A reserve leaves the size alone even when it succeeds, so the capacity is what
                // gets compared here.
                before = v.capacity();
                expect_unchanged(v.reserve(1000), before, v.capacity());

                KEL_BasicString<char> s(manager);
                const std::string long_text(100, 'x');  // beyond the string's own small buffer
                if (!s.assign(long_text.c_str())) {
                    failed = true;
                    EXPECT_TRUE(s.empty());
                }
                KEL_BasicString<char> t(manager);
                ASSERT_TRUE(t.assign("short"));  // fits the small buffer: no allocation
                if (!t.assign(s)) {
                    failed = true;
                    EXPECT_TRUE(t == "short");
                }

                KEL_Map<int, long> m(manager);
                for (int i = 0; i < 10; ++i) {
                    before = m.size();
                    // The keys 0 to 9 are distinct, so a false result cannot mean a duplicate and
                    // must be a failed allocation.
                    const bool inserted = m.insert({i, i}).second;
                    expect_unchanged(inserted, before, m.size());
                }
                before = m.size();
                long* slot = m[42];
                expect_unchanged(slot != nullptr, before, m.size());

                KEL_Vector<int> copied(v);
                if (copied.size() != v.size()) {
                    failed = true;
                    EXPECT_TRUE(copied.empty());
                }
                KEL_Vector<int> assigned(manager, 2, 9);
                if (assigned.size() != 2u) {
                    failed = true;
                } else {
                    // Assignment gives no result either. A failed one is recognised by the size
                    // and must leave both old nines in place.
                    assigned = v;
                    if (assigned.size() != v.size()) {
                        failed = true;
                        EXPECT_EQ(assigned.size(), 2u);
                        EXPECT_EQ(assigned[1], 9);
                    }
                }

                const std::size_t length = s.length();
                if (!s.append(long_text.c_str())) {
                    failed = true;
                    EXPECT_EQ(s.length(), length);
                }
                if (!t.resize(200, '-')) {
                    failed = true;
                    // Two earlier contents are possible: "short" if the assignment from s failed,
                    // or the 100 characters copied from it.
                    EXPECT_TRUE(t == "short" || t.length() == long_text.length());
                }
                KEL_BasicString<char> t_copy(t);
                if (t_copy.length() != t.length()) {
                    failed = true;
                    EXPECT_TRUE(t_copy.empty());
                }

                // A string copied into a vector fails the push_back, never enters empty.
                KEL_Vector<KEL_BasicString<char>> texts(manager);
                for (int i = 0; i < 3; ++i) {
                    before = texts.size();
                    expect_unchanged(texts.push_back(s), before, texts.size());
                }
                for (const KEL_BasicString<char>& text : texts) {
                    EXPECT_EQ(text.length(), s.length());
                }

                KEL_Map<KEL_BasicString<char>, int> names(manager);
                for (int i = 0; i < 6; ++i) {
                    KEL_BasicString<char> key(manager);
                    const std::string text = long_text + std::to_string(i);
                    if (!key.assign(text.c_str())) {
                        failed = true;
                        continue;
                    }
                    before = names.size();
                    const bool inserted = names.insert(key, i).second;
                    expect_unchanged(inserted, before, names.size());
                    // The key must be found exactly when its insertion succeeded, so a failed
                    // insertion may not leave a partial entry behind.
                    EXPECT_EQ(names.find(key) != names.end(), inserted);
                }
                for (const auto& entry : names) {
                    EXPECT_EQ(entry.first.length(), long_text.length() + 1);
                }
                if (names.size() > 1) {
                    // The copy keeps the argument of erase() independent of the entry being
                    // removed. If copying fails the text is empty and matches no key, so that case
                    // is counted as a failure instead.
                    KEL_BasicString<char> first(names.begin()->first);
                    if (first.empty()) {
                        failed = true;
                    } else {
                        EXPECT_EQ(names.erase(first), 1u);
                    }
                }

                KEL_List<void*> l(manager);
                for (int i = 0; i < 5; ++i) {
                    before = l.size();
                    expect_unchanged(l.push_back(&l), before, l.size());
                }

                KEL_Vector<int>* heap_vector = KEL_Vector<int>::create(manager);
                KEL_Map<int, int>* heap_map = KEL_Map<int, int>::create(manager);
                KEL_List<int>* heap_list = KEL_List<int>::create(manager);
                KEL_BasicString<wchar_t>* heap_string = KEL_BasicString<wchar_t>::create(manager);
                failed = failed || !heap_vector || !heap_map || !heap_list || !heap_string;
                if (heap_vector != nullptr) {
                    // push_back() stands on the left of || so that it runs even when a failure is
                    // already noted.
                    failed = !heap_vector->push_back(1) || failed;
                }
                // These calls are also reached with null pointers, when one of the creations
                // failed.
                kel_destroy(heap_vector);
                kel_destroy(heap_map);
                kel_destroy(heap_list);
                kel_destroy(heap_string);
            }
            // The containers above end with their block, so their memory must be back before the
            // count is taken.
            EXPECT_EQ(manager.live_blocks(), 0);
            // The comparison works both ways: a failure without the memory error is caught, and so
            // is a recorded error that no operation reported.
            EXPECT_EQ(manager.status().ext_code(), failed ? KEL_ERROR_NOT_ENOUGH_MEMORY : 0u);
        });
    // The lower bound keeps the test from passing when hardly any allocations were exercised.
    EXPECT_GE(clean_allocations, 30u);
}

}  // namespace
}  // namespace kel
