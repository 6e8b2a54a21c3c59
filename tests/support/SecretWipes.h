// Records, for the time of a scope, the wipes of the secret owners
// (common/ut/utSecret.h): each wiped range and whether all its bytes were
// zero right after the wipe. A test notes where the code under test kept a
// secret (a callback or a stand-in sees the buffer) and asks afterwards
// whether that place was wiped. One recorder at a time.
#ifndef TESTS_SUPPORT_SECRETWIPES_H
#define TESTS_SUPPORT_SECRETWIPES_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "common/ut/utSecret.h"

namespace qelotest {

class SecretWipes {
public:
    SecretWipes() {
        current() = this;
        utSecretWipeObserver = &record;
    }
    ~SecretWipes() {
        utSecretWipeObserver = nullptr;
        current() = nullptr;
    }
    SecretWipes(const SecretWipes &) = delete;
    SecretWipes &operator=(const SecretWipes &) = delete;

    // True when one wipe covered the n bytes at p and left them zero.
    bool wiped(const void *p, size_t n = 1) const {
        const uintptr_t begin = reinterpret_cast<uintptr_t>(p), end = begin + n;
        for (const Range &r : ranges_)
            if (r.zero && r.begin <= begin && end <= r.end) return true;
        return false;
    }
    // True when a wipe of exactly n bytes left them zero (for an owner
    // whose place the test cannot see).
    bool wipedOfSize(size_t n) const {
        for (const Range &r : ranges_)
            if (r.zero && r.end - r.begin == n) return true;
        return false;
    }

private:
    struct Range {
        uintptr_t begin, end;
        bool zero;
    };
    static SecretWipes *&current() {
        static SecretWipes *recorder = nullptr;
        return recorder;
    }
    static void record(const void *p, size_t n) {
        const unsigned char *b = static_cast<const unsigned char *>(p);
        bool zero = true;
        for (size_t i = 0; i < n; ++i) zero = zero && b[i] == 0;
        const uintptr_t begin = reinterpret_cast<uintptr_t>(p);
        if (current() != nullptr) current()->ranges_.push_back({begin, begin + n, zero});
    }
    std::vector<Range> ranges_;
};

}  // namespace qelotest

#endif
