// Traced heap allocation of the agent code. Each call names the caller's
// source file and line; every success and failure is a TR_MEM trace line.
// Failures return null and never stop the process.
//
//     char *text = (char *)AGT_MALLOC(len + 1);
//     AGT_FREE(text);             // frees and sets text to null
#ifndef AGENTS_COMMON_AGTMEMORY_H
#define AGENTS_COMMON_AGTMEMORY_H

#include <memory>

#include "common/commonlib/trace.h"

/* size 0 gives null. */
void *agtMalloc(const char *file, unsigned int line, unsigned long size);
/* *p null gives null and leaves *p; on success *p is the new block; on
 * failure null is returned and *p and the old block stay as they were. */
void *agtRealloc(const char *file, unsigned int line, void **p, unsigned int size);
/* Zeroed; count 0 or size 0 gives null. */
void *agtCalloc(const char *file, unsigned int line, unsigned int count, unsigned int size);
/* Frees *p and sets it to null; a null *p is only traced. */
void agtFree(void **p, const char *file, unsigned int line);

/* Typed forms, so callers need no casts. */
template <class T>
inline T *agtRealloc(const char *file, unsigned int line, T **p, unsigned int size) {
    void *v = *p;
    void *r = agtRealloc(file, line, &v, size);
    *p = static_cast<T *>(v);
    return static_cast<T *>(r);
}
template <class T>
inline void agtFree(T **p, const char *file, unsigned int line) {
    void *v = const_cast<void *>(static_cast<const void *>(*p));
    agtFree(&v, file, line);
    *p = nullptr;
}

/* Owner of a traced block inside a function: agtFree'd when the scope ends
 * (traced with the place the owner was made), handed over with release()
 * where the caller takes ownership.
 *
 *     AgtPtr<Rec> rec = AGT_OWN(Rec, AGT_MALLOC(sizeof(Rec)));
 *     if (!rec) return noMemory;                                        */
struct AgtFreeAt {
    const char *file;
    unsigned int line;
    void operator()(void *p) const { agtFree(&p, file, line); }
};
template <class T>
using AgtPtr = std::unique_ptr<T, AgtFreeAt>;

#define AGT_OWN(T, p) AgtPtr<T>(static_cast<T *>(p), AgtFreeAt{trBaseName(__FILE__), __LINE__})

#define AGT_MALLOC(size)        agtMalloc(trBaseName(__FILE__), __LINE__, (size))
#define AGT_CALLOC(count, size) agtCalloc(trBaseName(__FILE__), __LINE__, (count), (size))
#define AGT_REALLOC(p, size)    agtRealloc(trBaseName(__FILE__), __LINE__, &(p), (size))
#define AGT_FREE(p)             agtFree(&(p), trBaseName(__FILE__), __LINE__)

#endif
