// RandomName.cpp - random hex from OpenSSL's generator.
#include "standin/api/RandomName.h"

#include <openssl/rand.h>

#include <cstdio>
#include <vector>

namespace vrx {

bool randomHex(size_t bytes, std::string &out) {
    std::vector<unsigned char> r(bytes);
    if (RAND_bytes(r.data(), static_cast<int>(r.size())) != 1) return false;
    out.clear();
    char two[3];
    for (unsigned char c : r) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return true;
}

}  // namespace vrx
