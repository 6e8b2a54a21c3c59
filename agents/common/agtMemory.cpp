// Traced heap allocation: every block and every failure is a TR_MEM line.
#include "agents/common/agtMemory.h"

#include <stdlib.h>

#include "agents/common/QELCTrace.h"

// Wraps the C heap calls so that each outcome can be traced under TR_MEM with the caller's file
// and line, and reports a failed allocation by a null result. Zero sizes are refused before the
// library is asked, because its answer to them varies between platforms. Resizing and freeing take
// the address of the caller's pointer so that they can update it. A null file name is replaced
// before it reaches a %s.
static const char *nameOf(const char *file) {
    return file ? file : "<NULL>";
}

void *agtMalloc(const char *file, unsigned int line, unsigned long size) {
    if (size == 0) {
        QEL_TRACE(TR_MEM, "ERROR: Tried to MALLOC() <%lu> bytes in ==> %s(%lu).\n", size,
                  nameOf(file), (unsigned long)line);
        return NULL;
    }
    void *p = malloc(size);
    if (p == NULL) {
        QEL_TRACE(TR_MEM, "ERROR: Failed to malloc() <%lu> bytes ==> %s(%lu).\n", size,
                  nameOf(file), (unsigned long)line);
        return NULL;
    }
    QEL_TRACE(TR_MEM, "AGENT ZPMEM(+) Addr %p Size %ld File %s Line %d\n", p, (long)size,
              nameOf(file), (int)line);
    return p;
}

void *agtRealloc(const char *file, unsigned int line, void **p, unsigned int size) {
    // Unlike realloc, a null block is refused and not treated as a first allocation.
    if (p == NULL || *p == NULL) {
        QEL_TRACE(TR_MEM,
                  "ERROR: Tried to REALLOC() <%lu> bytes with NULL pointer in ==> %s(%lu).\n",
                  (unsigned long)size, nameOf(file), (unsigned long)line);
        return NULL;
    }
    /* realloc to 0 bytes would free the block behind the caller's back. */
    void *n = size ? realloc(*p, size) : NULL;
    // A size of 0 ends here as well, with the old block intact and still owned by the caller.
    if (n == NULL) {
        QEL_TRACE(TR_MEM, "ERROR: Failed to realloc() <%lu> bytes in ==>  %s(%lu).\n",
                  (unsigned long)size, nameOf(file), (unsigned long)line);
        return NULL;
    }
    // Written before *p is replaced, so the line can show both addresses.
    QEL_TRACE(TR_MEM, "AGENT ZPMEM(r+) naddr %p oaddr %p nsize %ld File %s Line %d\n", n, *p,
              (long)size, nameOf(file), (int)line);
    *p = n;
    return n;
}

void *agtCalloc(const char *file, unsigned int line, unsigned int count, unsigned int size) {
    if (count == 0) {
        QEL_TRACE(TR_MEM, "ERROR: Tried to CALLOC() <%lu> elements in ==> %s(%lu).\n",
                  (unsigned long)count, nameOf(file), (unsigned long)line);
        return NULL;
    }
    if (size == 0) {
        QEL_TRACE(TR_MEM, "ERROR: Tried to CALLOC() elements of size <%lu> in ==> %s(%lu).\n",
                  (unsigned long)size, nameOf(file), (unsigned long)line);
        return NULL;
    }
    // The factors are passed separately, so calloc itself can fail a product that overflows.
    void *p = calloc(count, size);
    if (p == NULL) {
        QEL_TRACE(TR_MEM,
                  "ERROR: Failed to calloc() <%lu> elements of size <%lu> in ==> %s(%lu).\n",
                  (unsigned long)count, (unsigned long)size, nameOf(file), (unsigned long)line);
        return NULL;
    }
    QEL_TRACE(TR_MEM, "AGENT ZPMEM(c+) Addr %p Size %ld Count %ld File %s Line %d\n", p, (long)size,
              (long)count, nameOf(file), (int)line);
    return p;
}

void agtFree(void **p, const char *file, unsigned int line) {
    // Freeing null is harmless but leaves an error line, so callers with optional pointers test
    // them first.
    if (p == NULL || *p == NULL) {
        QEL_TRACE(TR_MEM, "ERROR: Tried to free NULL pointer in ==> %s(%lu).\n", nameOf(file),
                  (unsigned long)line);
        return;
    }
    // Traced ahead of the free, while *p still holds the address to print.
    QEL_TRACE(TR_MEM, "AGENT ZPMEM(-) Addr %p File %s Line %d\n", *p, nameOf(file), (int)line);
    free(*p);
    *p = NULL;
}
