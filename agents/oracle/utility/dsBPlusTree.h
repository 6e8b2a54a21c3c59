// dsBPlusTree: an in-memory search tree of variable-size items with the
// caller's copy and comparison routines. qelosync keeps the piece handles
// that the catalogues know in one, so that each server object is looked up
// in logarithmic time. Items are inserted (duplicates refused) and looked
// up; single items are never removed, the whole tree is released at once.
//
// Nodes hold at most five keys in ascending order. A full node splits into
// two nodes of three keys; a copy of the third smallest key goes up as the
// separator and also stays the left node's last key, which then has no
// right child: everything greater is found through the parent's next child.
//
// Every node, key copy and buffer is traced memory (agtMalloc, source
// "bplus"). No lock: a tree belongs to one caller.
#ifndef AGENTS_ORACLE_UTILITY_DSBPLUSTREE_H
#define AGENTS_ORACLE_UTILITY_DSBPLUSTREE_H

// Result of compare(a, b).
enum compare_t {
    bEqualTo = 0,
    bGreaterThan = 1,  // a after b
    bLessThan = 2      // a before b
};

// Results of the tree's operations.
enum {
    BTREE_RC_OK = 0,
    BTREE_RC_NO_MEMORY = 10,
    BTREE_RC_DUP_VAL = 11,     // the item is in the tree already; nothing changed
    BTREE_RC_PUSH_UP = 12,     // between the insertion steps only, never returned
    BTREE_RC_SLOT_IN_USE = 13  // a key slot that must be empty holds a copy
};

// Copies item into buffer (the item's size): 0, or a code that ends the
// insertion with it.
typedef short (*bCopyRtn_t)(const void *item, void *buffer);
typedef compare_t (*bCompareRtn_t)(const void *a, const void *b);
typedef void (*bFreeRtn_t)(void *item);

// One key slot: the size of the item and the slot's own copy of it (null
// while the slot is empty).
struct bData_t {
    int size;
    void *data;
};

enum { BTREE_ORDER = 6, BTREE_MAX_KEYS = BTREE_ORDER - 1 };

// One node: count keys in use (1 to 5) in key[0..count-1]; child[i] holds
// the items between key[i-1] and key[i]; every child of a leaf is null.
// next links a node to the right node split off it (kept, never followed).
struct bNodeType_t {
    short count;
    bNodeType_t *child[BTREE_ORDER];
    bData_t key[BTREE_MAX_KEYS];
    bNodeType_t *next;
};

class dsBPlusTree {
public:
    dsBPlusTree();
    // freeRtn is kept for the caller; the tree never calls it, since every
    // item it holds is its own copy.
    explicit dsBPlusTree(bFreeRtn_t freeRtn);
    ~dsBPlusTree();
    dsBPlusTree(const dsBPlusTree &) = delete;
    dsBPlusTree &operator=(const dsBPlusTree &) = delete;

    // Inserts a copy of item (size bytes, made by copy). BTREE_RC_OK,
    // BTREE_RC_DUP_VAL, BTREE_RC_NO_MEMORY, BTREE_RC_SLOT_IN_USE or the copy
    // routine's code. After a failure the tree is still searchable, but the
    // item, and items split off on its way, may be missing.
    short IsertItem(const void *item, int size, bCopyRtn_t copy, bCompareRtn_t compare);

    // The tree's own copy of an item equal to item, or null.
    const void *SearchItem(const void *item, bCompareRtn_t compare);

    // The root (null while empty), for inspecting the layout.
    const bNodeType_t *root() const { return m_root; }
    // The free routine given to the constructor (may be null).
    bFreeRtn_t freeRoutine() const { return m_free; }

private:
    short InsertNode(bData_t *key);
    short PushDown(bData_t *key, bNodeType_t *node, bData_t **upKey, bNodeType_t **upChild);
    short PushIn(bData_t *key, bNodeType_t *child, bNodeType_t *node, int pos);
    short Split(bData_t *key, bNodeType_t *child, bNodeType_t *node, int pos, bData_t **upKey,
                bNodeType_t **upNode);
    const void *SearchTree(const bData_t *key, const bNodeType_t *node);
    const void *SearchNode(const bData_t *key, const bNodeType_t *node, bool *found, int *pos);
    void FreeMemory(bNodeType_t *node);

    bNodeType_t *NewNode();
    // A key slot's copy of key's item; false when no buffer can be had or
    // the copy routine failed (*rc says which).
    bool CopyInto(bData_t *slot, const bData_t *key, short *rc);
    void *BTreeMalloc(const char *source, unsigned line, int size);
    void BTreeFree(const char *source, unsigned line, void **pointer);

    bNodeType_t *m_root;
    bCompareRtn_t m_compare;
    bCopyRtn_t m_copy;
    bFreeRtn_t m_free;
};

#endif
