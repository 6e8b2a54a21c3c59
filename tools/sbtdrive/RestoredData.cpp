// RestoredData.cpp - the comparison of a restored file with its original,
// in large blocks.
#include "tools/sbtdrive/RestoredData.h"

#include "tools/sbtdrive/BlockIo.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

const size_t kChunk = 1 << 20;

struct Fd {
    int fd;
    explicit Fd(const std::string &path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

uint64_t fileSize(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Returns n when the two buffers are equal, which the caller uses as its test for a match.
size_t firstDifference(const char *a, const char *b, size_t n) {
    size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

}  // namespace

bool restoredDataMatch(const std::string &original, const std::string &restored, uint64_t blockSize,
                       uint64_t &at) {
    at = 0;
    Fd a(original), b(restored);
    if (a.fd < 0 || b.fd < 0 || blockSize == 0) return false;
    const uint64_t size = fileSize(a.fd);
    // The original's size rounded up to whole blocks: 10 bytes in blocks of 4 give 13 / 4 * 4 =
    // 12, and an empty file stays 0.
    const uint64_t whole = (size + blockSize - 1) / blockSize * blockSize;
    std::vector<char> bufA(kChunk), bufB(kChunk);
    uint64_t offset = 0;
    for (;;) {
        ssize_t nb = readUpTo(b.fd, bufB.data(), kChunk);
        if (nb < 0) return false;
        size_t n = static_cast<size_t>(nb);
        // Past the original's end the padding must be zeros.
        size_t want =
            offset >= size ? 0 : static_cast<size_t>(std::min<uint64_t>(n, size - offset));
        ssize_t na = want ? readUpTo(a.fd, bufA.data(), want) : 0;
        if (na < 0) return false;
        // Fills the rest of the chunk with zeros, so one comparison covers both the data and the
        // padding expected after it.
        memset(bufA.data() + na, 0, n - static_cast<size_t>(na));
        size_t same = firstDifference(bufA.data(), bufB.data(), n);
        // Equal bytes are not enough: zeros beyond the padded size compare equal to the filled
        // buffer, so the length is tested too.
        if (same < n || offset + n > whole) {
            // Capped at the padded size: 16 restored bytes where 12 are expected, all matching,
            // give at = 12, the first extra byte. The inner min keeps the unsigned subtraction
            // from going below zero.
            at = offset + std::min<uint64_t>(same, whole - std::min(whole, offset));
            return false;
        }
        offset += n;
        if (n < kChunk) break;
    }
    at = offset;
    // A restored file that ends early matched so far but stops short: 8 bytes of 12 give false
    // with at = 8, the first missing byte.
    return offset == whole;
}
