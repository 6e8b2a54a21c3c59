// The handle tree against std::set: random, sorted and reversed keys with
// duplicates, every key found and no other; the layout of the first split
// in both directions; and the structure rules after many insertions (keys
// ascending in every node, every node within its parent's bounds).
#include "agents/oracle/utility/dsBPlusTree.h"

#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "agents/oracle/utility/qeloSyncCatalog.h"

namespace {

// The length counts the terminating NUL, because found() and keys() read the stored data back as C
// strings. The callers' temporaries are gone by then, so the tree has to hold bytes of its own.
short insert(dsBPlusTree &t, const std::string &s) {
    return t.IsertItem(s.c_str(), static_cast<int>(s.size() + 1), utInsertFilename, utFindFilename);
}

// Compares the text that comes back, not only the pointer, so a search that ends on a neighbouring
// key fails as well.
bool found(dsBPlusTree &t, const std::string &s) {
    const void *copy = t.SearchItem(s.c_str(), utFindFilename);
    return copy != nullptr && s == static_cast<const char *>(copy);
}

std::vector<std::string> keys(const bNodeType_t *n) {
    std::vector<std::string> v;
    for (int i = 0; i < n->count; ++i) v.push_back(static_cast<const char *>(n->key[i].data));
    return v;
}

// Walks the tree: every node holds 1 to 5 ascending keys within the
// bounds its parent gives; the keys of all nodes go into seen.
void checkNode(const bNodeType_t *n, const std::string *low, const std::string *high,
               std::set<std::string> *seen) {
    // The two count checks come first because keys() and the child loop index by count. A failed
    // ASSERT leaves only this call; the walk of the sibling nodes goes on.
    ASSERT_GE(n->count, 1);
    ASSERT_LE(n->count, BTREE_MAX_KEYS);
    const std::vector<std::string> k = keys(n);
    for (size_t i = 0; i < k.size(); ++i) {
        if (i > 0) {
            EXPECT_LT(k[i - 1], k[i]);
        }
        // The lower bound is exclusive and the upper one inclusive: a separator is kept in the
        // subtree to its left, so the right subtree starts above it.
        if (low) {
            EXPECT_GT(k[i], *low);
        }
        if (high) {
            EXPECT_LE(k[i], *high);  // a left node keeps its separator
        }
        seen->insert(k[i]);
    }
    // A node with count keys has count + 1 children. Child c lies between k[c - 1] and k[c], and
    // the two outer children inherit this node's own bounds. With the single key c in the root,
    // child 0 gets the upper bound c and child 1 the lower bound c.
    for (int c = 0; c <= n->count; ++c) {
        if (n->child[c] == nullptr) continue;
        checkNode(n->child[c], c == 0 ? low : &k[static_cast<size_t>(c - 1)],
                  c == n->count ? high : &k[static_cast<size_t>(c)], seen);
    }
}

TEST(HandleTree, AgreesWithASetForEveryOrder) {
    std::mt19937 rng(42);
    std::vector<std::string> random;
    // 20000 draws from 8000 values guarantee at least 12000 duplicates. The numbers are not
    // padded, so the order is that of text: piece_10 comes before piece_9.
    for (int i = 0; i < 20000; ++i) random.push_back("piece_" + std::to_string(rng() % 8000));
    std::vector<std::string> sorted(random), reversed(random);
    std::sort(sorted.begin(), sorted.end());
    // An ascending sort through reverse iterators leaves the vector in descending order.
    std::sort(reversed.rbegin(), reversed.rend());
    const struct {
        const char *label;
        const std::vector<std::string> &items;
    } orders[] = {{"random", random}, {"sorted", sorted}, {"reversed", reversed}};
    for (const auto &o : orders) {
        dsBPlusTree tree(utFreeTree);
        std::set<std::string> ref;
        for (const std::string &s : o.items) {
            const bool fresh = ref.insert(s).second;
            ASSERT_EQ(fresh ? BTREE_RC_OK : BTREE_RC_DUP_VAL, insert(tree, s))
                << o.label << " " << s;
        }
        for (const std::string &s : ref) ASSERT_TRUE(found(tree, s)) << o.label << " " << s;
        // The draws are taken modulo 8000, so numbers from 8000 up were never inserted.
        for (int i = 8000; i < 8100; ++i)
            EXPECT_FALSE(found(tree, "piece_" + std::to_string(i))) << o.label;
        // The empty string sorts before every key and zzz after every key, so these two searches
        // try both ends of the tree.
        EXPECT_FALSE(found(tree, "")) << o.label;
        EXPECT_FALSE(found(tree, "zzz")) << o.label;
        std::set<std::string> seen;
        checkNode(tree.root(), nullptr, nullptr, &seen);
        // Separators are met twice in the walk, and the set folds them together. Equality then
        // shows that no key was lost and none was invented.
        EXPECT_EQ(ref, seen) << o.label;
    }
}

TEST(HandleTree, FirstSplitLayoutInBothDirections) {
    const struct {
        const char *label;
        std::vector<std::string> items;
    } cases[] = {{"ascending", {"a", "b", "c", "d", "e", "f"}},
                 {"descending", {"f", "e", "d", "c", "b", "a"}}};
    for (const auto &c : cases) {
        dsBPlusTree tree;
        for (const auto &s : c.items) ASSERT_EQ(BTREE_RC_OK, insert(tree, s)) << c.label;
        const bNodeType_t *root = tree.root();
        ASSERT_NE(nullptr, root);
        // Five keys fill the root and the sixth splits it. The separator c goes up and also stays
        // in the left node, whichever end the keys came from.
        EXPECT_EQ(std::vector<std::string>({"c"}), keys(root)) << c.label;
        ASSERT_NE(nullptr, root->child[0]);
        ASSERT_NE(nullptr, root->child[1]);
        EXPECT_EQ(std::vector<std::string>({"a", "b", "c"}), keys(root->child[0])) << c.label;
        EXPECT_EQ(std::vector<std::string>({"d", "e", "f"}), keys(root->child[1])) << c.label;
        for (const auto &s : c.items) EXPECT_TRUE(found(tree, s)) << c.label << " " << s;
    }
}

TEST(HandleTree, EmptyTreeAndDuplicateOfTheOnlyKey) {
    dsBPlusTree tree(utFreeTree);
    EXPECT_EQ(&utFreeTree, tree.freeRoutine());
    EXPECT_EQ(nullptr, dsBPlusTree().freeRoutine());
    EXPECT_EQ(nullptr, tree.SearchItem("a", utFindFilename));
    EXPECT_EQ(nullptr, tree.root());
    EXPECT_EQ(BTREE_RC_OK, insert(tree, "a"));
    EXPECT_EQ(BTREE_RC_DUP_VAL, insert(tree, "a"));
    ASSERT_NE(nullptr, tree.root());
    // The refused duplicate must leave the node's count alone.
    EXPECT_EQ(1, tree.root()->count);
    EXPECT_TRUE(found(tree, "a"));
}

TEST(HandleTree, HandlesWithBlanksAndLongHandlesAreWholeKeys) {
    dsBPlusTree tree(utFreeTree);
    const std::string longHandle(1024, 'h');
    for (const std::string &s : {std::string("db 1, piece 7"), longHandle, std::string("db")})
        ASSERT_EQ(BTREE_RC_OK, insert(tree, s));
    EXPECT_TRUE(found(tree, "db 1, piece 7"));
    // Keys are compared whole: a leading part of a stored handle is not found, while db, itself
    // the start of another key, went in above as a key of its own.
    EXPECT_FALSE(found(tree, "db 1,"));
    EXPECT_TRUE(found(tree, longHandle));
    EXPECT_FALSE(found(tree, longHandle.substr(0, 80)));
}

}  // namespace
