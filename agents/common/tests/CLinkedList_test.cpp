// CLinkedList: shapes after adds and removes, copy and free routines.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "agents/common/CLinkedList.h"

namespace {

// Exercises the list with small items whose free routine records each released id in g_freed, so a
// test can compare which elements were freed and in what order. The fixture clears that global
// before each test, and tests that use it more than once clear it themselves in between. Walking
// from both ends checks the links of the two directions separately. Copying is tried with a
// working routine, a failing one and none, and node allocation is made to fail through the list's
// static hook.
struct Item {
    int id;
    char *owned;  // released by the free routine
};

std::vector<int> g_freed;

void freeItem(Item it) {
    g_freed.push_back(it.id);
    free(it.owned);
}

int deepCopy(Item *target, const Item *source) {
    target->id = source->id;
    target->owned = source->owned ? strdup(source->owned) : nullptr;
    return 0;
}

// Fills the target before it reports 102, so the node that stays in the list has a readable id and
// no pointer shared with the source.
int failingCopy(Item *target, const Item *source) {
    target->id = source->id;
    target->owned = nullptr;
    return 102;
}

std::vector<int> forward(const CLinkedList<Item> &l) {
    std::vector<int> ids;
    for (Item *e = l.getFirst(); e; e = l.getNext(e)) ids.push_back(e->id);
    return ids;
}

// Follows only the previous links, so a wrong back link shows here even when forward() still gives
// the right order.
std::vector<int> backward(const CLinkedList<Item> &l) {
    std::vector<int> ids;
    for (Item *e = l.getLast(); e; e = l.getPrevious(e)) ids.push_back(e->id);
    return ids;
}

class LinkedList : public ::testing::Test {
protected:
    void SetUp() override { g_freed.clear(); }
    static void fill(CLinkedList<Item> &l, int n) {
        // ASSERT_EQ needs a function returning void, and on failure it leaves fill only, not the
        // test that called it.
        for (int i = 1; i <= n; ++i) ASSERT_EQ(l.addTail(Item{i, nullptr}), 0);
    }
};

TEST_F(LinkedList, EmptyList) {
    CLinkedList<Item> l;
    EXPECT_EQ(l.getFirst(), nullptr);
    EXPECT_EQ(l.getLast(), nullptr);
    EXPECT_EQ(l.getCount(), 0);
    EXPECT_EQ(l.remove(nullptr), nullptr);
    EXPECT_EQ(l.getNext(nullptr), nullptr);
    EXPECT_EQ(l.getPrevious(nullptr), nullptr);
    l.setFreeRtn(freeItem);
    EXPECT_EQ(l.freeAll(), 0);
    EXPECT_TRUE(g_freed.empty());
}

struct RemoveCase {
    const char *label;
    int size;
    int removeId;
    int nextId;  // 0: null expected
    std::vector<int> left;
};

TEST_F(LinkedList, RemoveShapes) {
    const std::vector<RemoveCase> cases = {
        {"only element", 1, 1, 0, {}},           {"head of two", 2, 1, 2, {2}},
        {"tail of two", 2, 2, 0, {1}},           {"middle of three", 3, 2, 3, {1, 3}},
        {"head of many", 5, 1, 2, {2, 3, 4, 5}}, {"tail of many", 5, 5, 0, {1, 2, 3, 4}},
    };
    for (const auto &c : cases) {
        // The list of the pass before was destroyed after the clear at the loop's end and added
        // its remaining ids, so the record is emptied again.
        g_freed.clear();
        CLinkedList<Item> l;
        l.setFreeRtn(freeItem);
        fill(l, c.size);
        Item *victim = nullptr;
        for (Item *e = l.getFirst(); e; e = l.getNext(e))
            if (e->id == c.removeId) victim = e;
        ASSERT_NE(victim, nullptr) << c.label;
        Item *next = l.remove(victim);
        if (c.nextId == 0)
            EXPECT_EQ(next, nullptr) << c.label;
        else
            ASSERT_TRUE(next && next->id == c.nextId) << c.label;
        EXPECT_EQ(forward(l), c.left) << c.label;
        std::vector<int> rev(c.left.rbegin(), c.left.rend());
        EXPECT_EQ(backward(l), rev) << c.label;
        EXPECT_EQ(l.getCount(), (int)c.left.size()) << c.label;
        // Removal must call the free routine once, for the victim alone; the other elements are
        // released later, when the list is destroyed.
        EXPECT_EQ(g_freed, std::vector<int>{c.removeId}) << c.label;
        if (!c.left.empty()) {
            EXPECT_EQ(l.getPrevious(l.getFirst()), nullptr) << c.label;
            EXPECT_EQ(l.getNext(l.getLast()), nullptr) << c.label;
        }
        g_freed.clear();
    }
}

TEST_F(LinkedList, DeleteWhileIterating) {
    CLinkedList<Item> l;
    fill(l, 6);
    // remove returns the element after the removed one, so the loop never reads a freed node:
    // removing 2 gives 3, and removing 6 gives null, which ends the loop.
    for (Item *e = l.getFirst(); e;) e = (e->id % 2 == 0) ? l.remove(e) : l.getNext(e);
    EXPECT_EQ(forward(l), (std::vector<int>{1, 3, 5}));
}

TEST_F(LinkedList, CopyRoutineAndByteCopy) {
    char text[] = "shared";
    CLinkedList<Item> l;
    l.setFreeRtn(freeItem);
    // Without this routine the node would hold the address of the local array, and the free
    // routine would later pass that to free().
    l.setCopyRtn(deepCopy);
    ASSERT_EQ(l.addTail(Item{1, text}, 1), 0);
    EXPECT_NE(l.getFirst()->owned, text) << "deep copy";
    EXPECT_STREQ(l.getFirst()->owned, "shared");

    // Has no free routine on purpose, since both of its elements point at the local array.
    CLinkedList<Item> plain;
    ASSERT_EQ(plain.addTail(Item{2, text}, 1), 0);
    EXPECT_EQ(plain.getFirst()->owned, text) << "no copy routine: byte copy";
    ASSERT_EQ(plain.addTail(Item{3, text}, 0), 0);
    EXPECT_EQ(plain.getLast()->owned, text);
}

TEST_F(LinkedList, FailedCopyKeepsTheNode) {
    CLinkedList<Item> l;
    l.setCopyRtn(failingCopy);
    // Here 102 does not mean an unchanged list: the node stays linked after the failed copy,
    // whereas a failed node allocation gives the same code and adds nothing.
    EXPECT_EQ(l.addTail(Item{7, nullptr}, 1), 102);
    EXPECT_EQ(l.getCount(), 1);
    EXPECT_EQ(forward(l), std::vector<int>{7});
}

TEST_F(LinkedList, NodeAllocationFailureLeavesTheList) {
    CLinkedList<Item> l;
    fill(l, 2);
    // The hook is static and so shared by every list of Item; it is put back before the remaining
    // checks, and the check in between is an EXPECT, which cannot leave the test early.
    auto saved = CLinkedList<Item>::s_allocNode;
    CLinkedList<Item>::s_allocNode = [](size_t) -> void * { return nullptr; };
    EXPECT_EQ(l.addTail(Item{3, nullptr}), 102);
    CLinkedList<Item>::s_allocNode = saved;
    EXPECT_EQ(forward(l), (std::vector<int>{1, 2}));
    EXPECT_EQ(l.getCount(), 2);
}

TEST_F(LinkedList, FreeOrderHeadFirst) {
    {
        CLinkedList<Item> l;
        l.setFreeRtn(freeItem);
        // Each item gets its own heap string because the free routine releases it when the block
        // ends and the list is destroyed.
        for (int i = 1; i <= 4; ++i) ASSERT_EQ(l.addTail(Item{i, strdup("x")}), 0);
    }
    EXPECT_EQ(g_freed, (std::vector<int>{1, 2, 3, 4}));

    g_freed.clear();
    CLinkedList<Item> l;
    l.setFreeRtn(freeItem);
    fill(l, 3);
    EXPECT_EQ(l.freeAll(), 0);
    EXPECT_EQ(g_freed, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(l.getCount(), 0);
    EXPECT_EQ(l.getFirst(), nullptr);
    EXPECT_EQ(l.getLast(), nullptr);
    ASSERT_EQ(l.addTail(Item{9, nullptr}), 0) << "usable after freeAll";
    EXPECT_EQ(forward(l), std::vector<int>{9});
}

}  // namespace
