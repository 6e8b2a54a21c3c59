// The search tree of qelosync (see dsBPlusTree.h). Each step of an
// insertion does its fallible work (buffers, copies, a new node) before it
// changes a node, but a split below cannot be undone: when the step above
// it fails, the node split off is released with its keys. A failing
// insertion thus leaves the tree searchable, without the item and maybe
// without items it held before.
#include "agents/oracle/utility/dsBPlusTree.h"

#include <string.h>

#include "agents/common/QELCTrace.h"
#include "agents/common/agtMemory.h"

namespace {

const char kSource[] = "bplus";

// Keys of a full node, and where a split divides them.
const int kSplitLow = 2;   // middle index when the new key goes at 0 to 2
const int kSplitHigh = 3;  // middle index otherwise

const char *rcName(short rc) {
    switch (rc) {
        case BTREE_RC_OK: return "OK";
        case BTREE_RC_NO_MEMORY: return "NO_MEMORY";
        case BTREE_RC_DUP_VAL: return "DUP_VAL";
        case BTREE_RC_PUSH_UP: return "PUSH_UP";
        case BTREE_RC_SLOT_IN_USE: return "SLOT_IN_USE";
        default: return "COPY_FAILED";
    }
}

void traceExit(const char *fn, short rc) {
    QEL_TRACE(TR_GENERAL, " %s: Exit - rc = %d (%s)\n", fn, rc, rcName(rc));
}

// Puts key (a copy the node takes over) at pos of a node with room for it;
// child becomes the child after it.
void placeKey(bNodeType_t *node, int pos, const bData_t &key, bNodeType_t *child) {
    for (int i = node->count - 1; i >= pos; --i) {
        node->key[i + 1] = node->key[i];
        node->child[i + 2] = node->child[i + 1];
    }
    node->key[pos] = key;
    node->child[pos + 1] = child;
    ++node->count;
}

}  // namespace

dsBPlusTree::dsBPlusTree() : dsBPlusTree(nullptr) {}

dsBPlusTree::dsBPlusTree(bFreeRtn_t freeRtn)
    : m_root(nullptr), m_compare(nullptr), m_copy(nullptr), m_free(freeRtn) {
    QEL_TRACE(TR_GENERAL, " %s: Enter\n", "dsBPlusTree::dsBPlusTree()");
    QEL_TRACE(TR_GENERAL, " %s: Exit\n", "dsBPlusTree::dsBPlusTree()");
}

dsBPlusTree::~dsBPlusTree() {
    static const char fn[] = "dsBPlusTree::~dsBPlusTree()";
    QEL_TRACE(TR_GENERAL, " %s: Enter\n", fn);
    FreeMemory(m_root);
    m_root = nullptr;
    QEL_TRACE(TR_GENERAL, " %s: Exit\n", fn);
}

void *dsBPlusTree::BTreeMalloc(const char *source, unsigned line, int size) {
    if (size <= 0) return nullptr;
    return agtMalloc(source, line, static_cast<unsigned long>(size));
}

void dsBPlusTree::BTreeFree(const char *source, unsigned line, void **pointer) {
    if (pointer == nullptr || *pointer == nullptr) return;
    agtFree(pointer, source, line);
}

bNodeType_t *dsBPlusTree::NewNode() {
    void *p = BTreeMalloc(kSource, __LINE__, static_cast<int>(sizeof(bNodeType_t)));
    if (p != nullptr) memset(p, 0, sizeof(bNodeType_t));
    return static_cast<bNodeType_t *>(p);
}

bool dsBPlusTree::CopyInto(bData_t *slot, const bData_t *key, short *rc) {
    slot->size = 0;
    slot->data = BTreeMalloc(kSource, __LINE__, key->size);
    if (slot->data == nullptr) {
        *rc = BTREE_RC_NO_MEMORY;
        return false;
    }
    *rc = m_copy(key->data, slot->data);
    if (*rc != 0) {
        BTreeFree(kSource, __LINE__, &slot->data);
        return false;
    }
    slot->size = key->size;
    return true;
}

short dsBPlusTree::IsertItem(const void *item, int size, bCopyRtn_t copy, bCompareRtn_t compare) {
    static const char fn[] = "dsBPlusTree::IsertItem()";
    QEL_TRACE(TR_GENERAL, " %s: Enter\n", fn);
    m_compare = compare;
    m_copy = copy;
    // The item travels up the tree in this slot; a split replaces its
    // buffer by the separator's copy.
    bData_t carry = {size, const_cast<void *>(item)};
    bData_t own;
    short rc = 0;
    if (!CopyInto(&own, &carry, &rc)) {
        traceExit(fn, rc);
        return rc;
    }
    rc = InsertNode(&own);
    BTreeFree(kSource, __LINE__, &own.data);
    traceExit(fn, rc);
    return rc;
}

short dsBPlusTree::InsertNode(bData_t *key) {
    static const char fn[] = "dsBPlusTree::InsertNode()";
    QEL_TRACE(TR_GENERAL, " %s: Enter\n", fn);
    bData_t *up = nullptr;
    bNodeType_t *upChild = nullptr;
    short rc = PushDown(key, m_root, &up, &upChild);
    if (rc == BTREE_RC_PUSH_UP) {
        bNodeType_t *root = NewNode();
        bData_t first;
        if (root == nullptr || !CopyInto(&first, up, &rc)) {
            if (root == nullptr) rc = BTREE_RC_NO_MEMORY;
            void *p = root;
            BTreeFree(kSource, __LINE__, &p);
            // The split below is undone only by losing its right half; the
            // insertion reports the failure and the tree stays searchable.
            FreeMemory(upChild);
            traceExit(fn, rc);
            return rc;
        }
        root->key[0] = first;
        root->count = 1;
        root->child[0] = m_root;
        root->child[1] = upChild;
        m_root = root;
        rc = BTREE_RC_OK;
    }
    traceExit(fn, rc);
    return rc;
}

short dsBPlusTree::PushDown(bData_t *key, bNodeType_t *node, bData_t **upKey,
                            bNodeType_t **upChild) {
    static const char fn[] = "dsBPlusTree::PushDown()";
    QEL_TRACE(TR_GENERAL, " %s: Enter\n", fn);
    if (node == nullptr) {
        *upKey = key;
        *upChild = nullptr;
        traceExit(fn, BTREE_RC_PUSH_UP);
        return BTREE_RC_PUSH_UP;
    }
    bool found = false;
    int pos = 0;
    SearchNode(key, node, &found, &pos);
    if (found) {
        traceExit(fn, BTREE_RC_DUP_VAL);
        return BTREE_RC_DUP_VAL;
    }
    short rc = PushDown(key, node->child[pos], upKey, upChild);
    if (rc == BTREE_RC_PUSH_UP) {
        bNodeType_t *split = *upChild;
        if (node->count < BTREE_MAX_KEYS) {
            rc = PushIn(*upKey, *upChild, node, pos);
        } else {
            rc = Split(*upKey, *upChild, node, pos, upKey, upChild);
            if (rc == BTREE_RC_OK) rc = BTREE_RC_PUSH_UP;
        }
        // A node split off below that cannot be linked in is released; the
        // tree stays consistent without its keys.
        if (rc != BTREE_RC_OK && rc != BTREE_RC_PUSH_UP) {
            FreeMemory(split);
            *upChild = nullptr;
        }
    }
    traceExit(fn, rc);
    return rc;
}

short dsBPlusTree::PushIn(bData_t *key, bNodeType_t *child, bNodeType_t *node, int pos) {
    static const char fn[] = "dsBPlusTree::PushIn()";
    QEL_TRACE(TR_GENERAL, " %s: Enter\n", fn);
    if (node->key[node->count].data != nullptr) {
        QEL_TRACE(TR_GENERAL, " %s: Something wrong with Memory\n", fn);
        traceExit(fn, BTREE_RC_SLOT_IN_USE);
        return BTREE_RC_SLOT_IN_USE;
    }
    bData_t copy;
    short rc = 0;
    if (!CopyInto(&copy, key, &rc)) {
        traceExit(fn, rc);
        return rc;
    }
    placeKey(node, pos, copy, child);
    traceExit(fn, BTREE_RC_OK);
    return BTREE_RC_OK;
}

short dsBPlusTree::Split(bData_t *key, bNodeType_t *child, bNodeType_t *node, int pos,
                         bData_t **upKey, bNodeType_t **upNode) {
    static const char fn[] = "dsBPlusTree::Split()";
    QEL_TRACE(TR_GENERAL, " %s: Enter\n", fn);
    const int mid = pos <= kSplitLow ? kSplitLow : kSplitHigh;
    // Of the six keys the third smallest goes up: the new key itself when
    // it lands at 2, else the old key that ends up third.
    const bData_t *separator = pos < kSplitLow    ? &node->key[1]
                               : pos == kSplitLow ? key
                                                  : &node->key[2];

    short rc = 0;
    bNodeType_t *right = NewNode();
    bData_t copy = {0, nullptr}, sepCopy = {0, nullptr};
    if (right == nullptr || !CopyInto(&copy, key, &rc) || !CopyInto(&sepCopy, separator, &rc)) {
        if (right == nullptr) rc = BTREE_RC_NO_MEMORY;
        BTreeFree(kSource, __LINE__, &copy.data);
        void *p = right;
        BTreeFree(kSource, __LINE__, &p);
        traceExit(fn, rc);
        return rc;
    }

    for (int j = 0; mid + j < BTREE_MAX_KEYS; ++j) {
        right->key[j] = node->key[mid + j];
        node->key[mid + j].size = 0;
        node->key[mid + j].data = nullptr;
        right->child[j] = node->child[mid + j];
    }
    right->child[BTREE_MAX_KEYS - mid] = node->child[BTREE_MAX_KEYS];
    right->count = static_cast<short>(BTREE_MAX_KEYS - mid);
    node->count = static_cast<short>(mid);
    for (int i = mid + 1; i < BTREE_ORDER; ++i) node->child[i] = nullptr;

    if (pos <= kSplitLow)
        placeKey(node, pos, copy, child);
    else
        placeKey(right, pos - mid, copy, child);

    // The left node keeps the separator as its last key, without a right
    // child: what lies above it now starts the right node.
    right->child[0] = node->child[node->count];
    for (int i = node->count; i < BTREE_ORDER; ++i) node->child[i] = nullptr;
    right->next = node->next;
    node->next = right;

    BTreeFree(kSource, __LINE__, &key->data);
    *key = sepCopy;
    *upKey = key;
    *upNode = right;
    traceExit(fn, BTREE_RC_OK);
    return BTREE_RC_OK;
}

const void *dsBPlusTree::SearchItem(const void *item, bCompareRtn_t compare) {
    static const char fn[] = "dsBPlusTree::SearchItem()";
    QEL_TRACE(TR_GENERAL, " %s: Enter\n", fn);
    m_compare = compare;
    bData_t key = {0, const_cast<void *>(item)};
    const void *found = SearchTree(&key, m_root);
    QEL_TRACE(TR_GENERAL, " %s: Exit - %s\n", fn, found ? "found" : "not found");
    return found;
}

const void *dsBPlusTree::SearchTree(const bData_t *key, const bNodeType_t *node) {
    while (node != nullptr) {
        bool found = false;
        int pos = 0;
        const void *data = SearchNode(key, node, &found, &pos);
        if (found) return data;
        node = node->child[pos];
    }
    return nullptr;
}

const void *dsBPlusTree::SearchNode(const bData_t *key, const bNodeType_t *node, bool *found,
                                    int *pos) {
    *found = false;
    *pos = 0;
    compare_t c = m_compare(key->data, node->key[0].data);
    if (c == bLessThan) return nullptr;
    int p = 0;
    while (c == bGreaterThan && ++p < node->count) c = m_compare(key->data, node->key[p].data);
    *pos = p;
    if (c != bEqualTo) return nullptr;
    *found = true;
    return node->key[p].data;
}

void dsBPlusTree::FreeMemory(bNodeType_t *node) {
    if (node == nullptr) return;
    for (int i = 0; i < BTREE_ORDER; ++i) {
        FreeMemory(node->child[i]);
        node->child[i] = nullptr;
    }
    for (int i = 0; i < BTREE_MAX_KEYS; ++i) BTreeFree(kSource, __LINE__, &node->key[i].data);
    void *p = node;
    BTreeFree(kSource, __LINE__, &p);
}
