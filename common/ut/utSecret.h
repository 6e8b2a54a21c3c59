// Owners of secrets (passwords, logins, the keys and clear blocks that
// carry them): the bytes are zeroed when the owner goes, by a wipe the
// compiler cannot drop as a dead store, and an owner is never copied, so no
// unwiped duplicate is made by accident.
//
//   utSecret<T>   the secret in place (a char array or a plain record),
//                 zeroed at construction and wiped at destruction; neither
//                 copied nor moved, since it lives where it was declared.
//   utSecretHeap  a heap block of a fixed size, wiped and freed when its
//                 owner goes; moved, never copied.
//
// Interfaces that take char * keep their rules; get() hands out the bytes.
#ifndef COMMON_UT_UTSECRET_H
#define COMMON_UT_UTSECRET_H

#include <stddef.h>
#include <string.h>

#include <memory>
#include <type_traits>

// Zeroes n bytes at p even where they are never read again.
void utSecretWipe(void *p, size_t n) noexcept;

// Tests only: called after every wipe with its range, while the bytes are
// still there to look at (null: none). Set before the code under test runs;
// not guarded.
extern void (*utSecretWipeObserver)(const void *p, size_t n);

template <class T>
class utSecret {
    static_assert(std::is_trivially_copyable<T>::value, "a secret is plain bytes");

public:
    utSecret() noexcept { memset(&value_, 0, sizeof value_); }
    ~utSecret() { utSecretWipe(&value_, sizeof value_); }
    utSecret(const utSecret &) = delete;
    utSecret &operator=(const utSecret &) = delete;

    T &get() noexcept { return value_; }
    const T &get() const noexcept { return value_; }
    // Zeroes the secret now; it stays usable, empty.
    void wipe() noexcept { utSecretWipe(&value_, sizeof value_); }

private:
    T value_;
};

struct utSecretFree {
    size_t size;  // bytes wiped before the block is freed
    void operator()(char *p) const noexcept;
};
using utSecretHeap = std::unique_ptr<char[], utSecretFree>;

// A zeroed block of size bytes; null when there is no memory.
utSecretHeap utSecretAlloc(size_t size);
// A copy of text with its terminator; null for a null text or no memory.
utSecretHeap utSecretDup(const char *text);

#endif
