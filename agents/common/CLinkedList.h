// CLinkedList: the doubly linked list of the agent code.
//
// The list owns a copy of every element, held by value at the start of a
// node of its own, so an element's address is its node's address: the
// element pointers that getFirst/getNext return are what remove takes.
// An optional copy routine fills a new node's element (e.g. deep copies);
// an optional free routine releases what an element owns when its node is
// destroyed. Each member traces under TR_LINKEDLIST. No lock: a list
// belongs to one caller.
//
//     for (T *e = list.getFirst(); e; )
//         e = wanted(e) ? list.getNext(e) : list.remove(e);
#ifndef AGENTS_COMMON_CLINKEDLIST_H
#define AGENTS_COMMON_CLINKEDLIST_H

#include <stdlib.h>
#include <string.h>

#include <type_traits>

#include "agents/common/CFirstFailureRc.h"
#include "agents/common/QELCTrace.h"

enum { CLINKEDLIST_RC_NO_MEMORY = 102 };

template <class T>
class CLinkedList {
public:
    typedef void (*FreeRtn)(T element);
    typedef int (*CopyRtn)(T *target, const T *source);

    CLinkedList()
        : m_pHead(nullptr),
          m_pTail(nullptr),
          m_lpDataFreeRtn(nullptr),
          m_lpDataCopyRtn(nullptr),
          m_count(0) {
        static const char *const fn = "CLinkedList::CLinkedList()";
        QEL_TRACE(TR_LINKEDLIST, "Enter %s - %#lx\n", fn, addr(this));
        QEL_TRACE(TR_LINKEDLIST, "Exit %s, rc (not returned to caller) = %d\n", fn, 0);
    }

    ~CLinkedList() {
        static const char *const fn = "CLinkedList::~CLinkedList()";
        QEL_TRACE(TR_LINKEDLIST, "Enter %s - %#lx\n", fn, addr(this));
        CFirstFailureRc rc;
        rc = freeAll();
        QEL_TRACE(TR_LINKEDLIST, "Exit %s, rc (not returned to caller) = %d\n", fn, (int)rc);
    }

    CLinkedList(const CLinkedList &) = delete;
    CLinkedList &operator=(const CLinkedList &) = delete;

    void setFreeRtn(FreeRtn routine) {
        static const char *const fn = "CLinkedList::setFreeRtn()";
        QEL_TRACE(TR_LINKEDLIST, "Enter %s - %#lx\n", fn, addr(this));
        m_lpDataFreeRtn = routine;
        QEL_TRACE(TR_LINKEDLIST, "Exit %s\n", fn);
    }

    void setCopyRtn(CopyRtn routine) { m_lpDataCopyRtn = routine; }

    /* Appends a copy of element. 0; 102 when no node can be allocated (the
     * list is unchanged); or the copy routine's code (the node stays). */
    int addTail(const T &element, int useCopyRoutine = 0);
    /* Unlinks and destroys the element's node; the following element, or
     * null at the end or for null. p must belong to this list. */
    T *remove(T *p);
    /* Destroys every node, head first; 0. */
    int freeAll();

    T *getFirst() const {
        static const char *const fn = "CLinkedList::getFirst()";
        QEL_TRACE(TR_LINKEDLIST, "Enter %s - %#lx\n", fn, addr(this));
        T *r = m_pHead ? &m_pHead->data : nullptr;
        QEL_TRACE(TR_LINKEDLIST, "Exit %s, pData = %#lx\n", fn, addr(r));
        return r;
    }
    T *getLast() const {
        static const char *const fn = "CLinkedList::getLast()";
        QEL_TRACE(TR_LINKEDLIST, "Enter %s - %#lx\n", fn, addr(this));
        T *r = m_pTail ? &m_pTail->data : nullptr;
        QEL_TRACE(TR_LINKEDLIST, "Exit %s, pData = %#lx\n", fn, addr(r));
        return r;
    }
    T *getNext(const T *p) const {
        static const char *const fn = "CLinkedList::getNext()";
        QEL_TRACE(TR_LINKEDLIST, "Enter %s - %#lx\n  pData: %#lx\n", fn, addr(this), addr(p));
        Node *n = p ? node(p)->pNext : nullptr;
        T *r = n ? &n->data : nullptr;
        QEL_TRACE(TR_LINKEDLIST, "Exit %s, pNext = %#lx\n", fn, addr(r));
        return r;
    }
    T *getPrevious(const T *p) const {
        static const char *const fn = "CLinkedList::getPrevious()";
        QEL_TRACE(TR_LINKEDLIST, "Enter %s - %#lx\n  pData: %#lx\n", fn, addr(this), addr(p));
        Node *n = p ? node(p)->pPrevious : nullptr;
        T *r = n ? &n->data : nullptr;
        QEL_TRACE(TR_LINKEDLIST, "Exit %s, pPrevious = %#lx\n", fn, addr(r));
        return r;
    }
    int getCount() const {
        static const char *const fn = "CLinkedList::getCount()";
        QEL_TRACE(TR_LINKEDLIST, "Enter %s - %#lx\n", fn, addr(this));
        QEL_TRACE(TR_LINKEDLIST, "Exit %s, count = %d\n", fn, m_count);
        return m_count;
    }

    /* Node allocation, replaceable by tests to provoke out of memory. */
    static void *(*s_allocNode)(size_t size);

private:
    /* Elements are copied byte for byte unless a copy routine runs. */
    static_assert(std::is_trivially_copyable<T>::value, "CLinkedList elements are plain records");

    struct Node {
        T data; /* first: an element's address is its node's */
        Node *pNext;
        Node *pPrevious;
    };

    static Node *node(const T *p) { return reinterpret_cast<Node *>(const_cast<T *>(p)); }
    static unsigned long addr(const void *p) { return (unsigned long)p; }
    static void *defaultAlloc(size_t size) { return calloc(1, size); }

    Node *m_pHead;
    Node *m_pTail;
    FreeRtn m_lpDataFreeRtn;
    CopyRtn m_lpDataCopyRtn;
    int m_count;
};

template <class T>
void *(*CLinkedList<T>::s_allocNode)(size_t) = &CLinkedList<T>::defaultAlloc;

template <class T>
int CLinkedList<T>::addTail(const T &element, int useCopyRoutine) {
    static const char *const fn = "CLinkedList::addTail()";
    QEL_TRACE(TR_LINKEDLIST, "Enter %s - %#lx\n  m_pHead: %#lx\n  m_pTail: %#lx\n", fn, addr(this),
              addr(m_pHead), addr(m_pTail));
    CFirstFailureRc rc(0);

    Node *n = static_cast<Node *>(s_allocNode(sizeof(Node)));
    if (n == nullptr) {
        QEL_TRACE(TR_LINKEDLIST, "Insufficent memory, NEW() failed.\n");
        rc = CLINKEDLIST_RC_NO_MEMORY;
        QEL_TRACE(TR_LINKEDLIST, "Exit %s, rc = %d\n  m_pHead: %#lx\n  m_pTail: %#lx\n", fn,
                  (int)rc, addr(m_pHead), addr(m_pTail));
        return rc;
    }
    memset(static_cast<void *>(n), 0, sizeof(Node));
    m_count++;
    n->pNext = nullptr;
    n->pPrevious = nullptr;

    if (useCopyRoutine == 1 && m_lpDataCopyRtn != nullptr) {
        rc = m_lpDataCopyRtn(&n->data, &element);
        if ((int)rc == CLINKEDLIST_RC_NO_MEMORY)
            QEL_TRACE(TR_LINKEDLIST, "Insufficent memory,  m_lpDataCopyRtn() failed.\n");
    } else {
        memcpy(static_cast<void *>(&n->data), static_cast<const void *>(&element), sizeof(T));
    }

    /* Linked and counted even when the copy routine failed: the caller's
     * free routine then sees what the copy left behind. */
    if (m_pTail != nullptr) {
        n->pPrevious = m_pTail;
        m_pTail->pNext = n;
    } else {
        m_pHead = n;
    }
    m_pTail = n;

    QEL_TRACE(TR_LINKEDLIST, "Exit %s, rc = %d\n  m_pHead: %#lx\n  m_pTail: %#lx\n", fn, (int)rc,
              addr(m_pHead), addr(m_pTail));
    return rc;
}

template <class T>
T *CLinkedList<T>::remove(T *p) {
    static const char *const fn = "CLinkedList::remove()";
    Node *e = p ? node(p) : nullptr;
    QEL_TRACE(TR_LINKEDLIST,
              "Enter %s - %#lx\n  pData              : %#lx\n  m_pHead            : %#lx\n"
              "  m_pTail            : %#lx\n  pElement->pPrevious: %#lx\n"
              "  pElement->pNext    : %#lx\n",
              fn, addr(this), addr(p), addr(m_pHead), addr(m_pTail),
              addr(e ? e->pPrevious : nullptr), addr(e ? e->pNext : nullptr));
    Node *next = e ? e->pNext : nullptr;

    if (e != nullptr) {
        if (e == m_pHead && e == m_pTail) {
            m_pHead = nullptr;
            m_pTail = nullptr;
        } else if (e == m_pHead) {
            m_pHead = e->pNext;
            m_pHead->pPrevious = nullptr;
        } else if (e == m_pTail) {
            m_pTail = e->pPrevious;
            m_pTail->pNext = nullptr;
        } else {
            e->pPrevious->pNext = e->pNext;
            e->pNext->pPrevious = e->pPrevious;
        }
        if (m_lpDataFreeRtn != nullptr) m_lpDataFreeRtn(e->data);
        free(e);
        m_count--;
    }

    Node *nextPrev = next ? next->pPrevious : nullptr;
    QEL_TRACE(TR_LINKEDLIST,
              "Exit %s, pNext = %#lx\n  m_pHead                : %#lx\n"
              "  m_pTail                : %#lx\n  pNext->pPrevious       : %#lx\n"
              "  pNext->pPrevious->pNext: %#lx\n",
              fn, addr(next), addr(m_pHead), addr(m_pTail), addr(nextPrev),
              addr(nextPrev ? nextPrev->pNext : nullptr));
    return next ? &next->data : nullptr;
}

template <class T>
int CLinkedList<T>::freeAll() {
    static const char *const fn = "CLinkedList::freeAll()";
    QEL_TRACE(TR_LINKEDLIST, "Enter %s - %#lx\n  m_pHead: %#lx\n  m_pTail: %#lx\n", fn, addr(this),
              addr(m_pHead), addr(m_pTail));
    while (m_pHead != nullptr) {
        Node *n = m_pHead;
        m_pHead = n->pNext;
        if (m_lpDataFreeRtn != nullptr) m_lpDataFreeRtn(n->data);
        free(n);
    }
    m_pTail = nullptr;
    m_count = 0;
    QEL_TRACE(TR_LINKEDLIST, "Exit %s, rc = %d\n  m_pHead: %#lx\n  m_pTail: %#lx\n", fn, 0,
              addr(m_pHead), addr(m_pTail));
    return 0;
}

#endif
