// Message caches: most recently used first, eviction of the least recently
// used, the English cache, numbers above 65535.
#include <gtest/gtest.h>

#include <vector>

#include "common/nls/nlsObject.h"
#include "common/nls/tests/nlsTestSupport.h"
#include "common/thrd/pkMutex.h"
#include "common/unx/psLocale.h"
#include "tests/support/CaseName.h"

namespace {

using namespace nlstest;

// Drives the two message caches by looking numbers up and then comparing the order of the records
// that remain. lookUp goes through GetMsg under nls_mutex, and localCacheOrder reads the local
// list back from its head. The parameterized cases vary the limit and the sequence, and the single
// tests cover the English list, numbers beyond 16 bits and the flush in nlterm. The last test
// needs no started message system, because it calls AddList and DeleteList on records of its own.
class CacheFixture : public GermanFixture {
protected:
    /* Looks numbers up as the formatting does, under the message lock. */
    void lookUp(const std::vector<int> &nums) {
        for (int n : nums) {
            pkAcquireMutexNested(nls_mutex);
            // A non-fatal EXPECT is needed here: an ASSERT would return from lookUp with the mutex
            // still held.
            EXPECT_NE(nlsGlobalObject.GetMsg(static_cast<uint32_t>(n)), nullptr) << n;
            pkReleaseMutexNested(nls_mutex);
        }
    }
};

struct CacheCase {
    const char *label;
    int cacheMax;
    std::vector<int> lookups;
    std::vector<int> order; /* local cache, most recently used first */
};

NLS_PRINT_AS_LABEL(CacheCase)

class CacheOrder : public CacheFixture, public ::testing::WithParamInterface<CacheCase> {};

TEST_P(CacheOrder, KeepsMostRecentlyUsed) {
    const CacheCase &c = GetParam();
    ASSERT_EQ(startMessages(dir.path(), c.cacheMax), 0);
    lookUp(c.lookups);
    EXPECT_EQ(localCacheOrder(), c.order);
}

// With limit two, 110 and 111 fill the cache, 112 evicts 110, the hit on 111 moves it ahead of
// 112, and 113 then evicts 112, which leaves 113, 111. Number 160 has its text only in the English
// catalogue, yet its record is kept in the local list.
INSTANTIATE_TEST_SUITE_P(
    Caches, CacheOrder,
    ::testing::Values(CacheCase{"newest_at_the_head", 10, {110, 111, 112}, {112, 111, 110}},
                      CacheCase{"hit_moves_to_the_head", 10, {110, 111, 112, 110}, {110, 112, 111}},
                      CacheCase{"eleventh_evicts_the_oldest",
                                10,
                                {110, 111, 112, 113, 114, 115, 116, 117, 118, 100, 101},
                                {101, 100, 118, 117, 116, 115, 114, 113, 112, 111}},
                      CacheCase{"used_again_is_evicted_last",
                                10,
                                {110, 111, 112, 113, 114, 115, 116, 117, 118, 100, 110, 101},
                                {101, 110, 100, 118, 117, 116, 115, 114, 113, 112}},
                      CacheCase{"limit_of_two", 2, {110, 111, 112, 111, 113}, {113, 111}},
                      CacheCase{"English_fallback_cached_locally", 10, {160, 100}, {100, 160}}),
    qelotest::CaseName());

TEST_F(CacheFixture, EnglishLookupUsesTheEnglishCache) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    // The flag serves one lookup: GetMsg clears it, so the text call at the end of this test gets
    // the German wording again.
    nlsGlobalObject.useEnglish = 1;
    lookUp({100});
    EXPECT_EQ(nlsGlobalObject.useEnglish, 0);
    EXPECT_EQ(localCacheOrder(), std::vector<int>{});
    ASSERT_NE(nlsGlobalObject.englishCache, nullptr);
    EXPECT_EQ(nlsGlobalObject.englishCache->msgNum, 100);
    EXPECT_EQ(text(100, 1, "a"), "KWS0100E Wert 1 und a.");
}

// 65636 minus 65536 is 100, so each use adds another record with key 100 instead of hitting the
// earlier one.
TEST_F(CacheFixture, NumberAbove65535IsReadAtEveryUse) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    EXPECT_EQ(text(65636), "KWS5636E High number.");
    EXPECT_EQ(text(65636), "KWS5636E High number.");
    /* Both records carry the low 16 bits, 100, and never match 65636. */
    EXPECT_EQ(localCacheOrder(), (std::vector<int>{100, 100}));
}

TEST_F(CacheFixture, RestartFlushesBothCaches) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    lookUp({110, 111});
    // Set again just before the lookup, since it is cleared by use; without it 112 would join the
    // local list and englishCache would stay empty.
    nlsGlobalObject.useEnglish = 1;
    lookUp({112});
    nlterm();
    EXPECT_EQ(nlsGlobalObject.localCache, nullptr);
    EXPECT_EQ(nlsGlobalObject.englishCache, nullptr);
    ASSERT_EQ(
        nlinit("nlstest.cat", 10, dir.path().c_str(), ctCLUtlAppl, 1, 1, 1, nullptr, "nlstest.cat"),
        0);
    EXPECT_EQ(localCacheOrder(), std::vector<int>{});
}

TEST(CacheList, AddAndDeleteKeepTheRingLinked) {
    // The records live on the stack, so DeleteList may only unlink them and must not free them.
    nlsMsg a{}, b{}, c{};
    a.msgNum = 1;
    b.msgNum = 2;
    c.msgNum = 3;
    nlsMsg *head = nullptr;
    nlsObject_t &obj = nlsGlobalObject;
    obj.AddList(&head, &a);
    EXPECT_EQ(a.next, &a);
    EXPECT_EQ(a.prev, &a);
    obj.AddList(&head, &b);
    obj.AddList(&head, &c);
    // A new record becomes the head and its prev is the oldest one: c leads to b, b to a, and a
    // back to c.
    EXPECT_EQ(head, &c);
    EXPECT_EQ(c.next, &b);
    EXPECT_EQ(b.next, &a);
    EXPECT_EQ(a.next, &c);
    EXPECT_EQ(c.prev, &a);
    obj.DeleteList(&head, &c); /* the head moves on */
    EXPECT_EQ(head, &b);
    EXPECT_EQ(b.prev, &a);
    EXPECT_EQ(a.next, &b);
    obj.DeleteList(&head, &a);
    EXPECT_EQ(head, &b);
    EXPECT_EQ(b.next, &b);
    obj.DeleteList(&head, &b); /* the only one: the list empties */
    EXPECT_EQ(head, nullptr);
}

}  // namespace
