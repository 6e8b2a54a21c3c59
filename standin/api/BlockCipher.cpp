// BlockCipher.cpp - Triple DES through EVP, one block, no padding.
#include "standin/api/BlockCipher.h"

#include <openssl/evp.h>

#include <cstring>

namespace vrx {

namespace {
// Turns a node name into key material and runs single blocks through the cipher with it.
// deriveNodeKey places this tag behind the 24 key bytes and cryptBlock refuses a buffer without
// it, so a key must be derived before it is used.
const unsigned char kMagic[4] = {'V', 'R', 'K', '1'};
const char kLabel[] = "vaultrix-node-key";
}  // namespace

void deriveNodeKey(const std::string &nodeName, unsigned int key[kKeyWords]) {
    unsigned char digest[EVP_MAX_MD_SIZE] = {};
    // sizeof counts the closing NUL, so a zero byte separates label and node name in the hashed
    // text.
    std::string input(kLabel, sizeof kLabel);
    input += nodeName;
    unsigned int len = 0;
    EVP_Digest(input.data(), input.size(), digest, &len, EVP_sha256(), nullptr);
    unsigned char bytes[kKeyWords * sizeof(unsigned int)] = {};
    std::memcpy(bytes, digest, 24);
    std::memcpy(bytes + 24, kMagic, sizeof kMagic);
    std::memcpy(key, bytes, sizeof bytes);
}

bool cryptBlock(const unsigned int key[kKeyWords], const unsigned char in[8], unsigned char out[8],
                bool encrypt) {
    unsigned char bytes[kKeyWords * sizeof(unsigned int)];
    std::memcpy(bytes, key, sizeof bytes);
    // Sized at two blocks because an EVP update may write up to one block more than its input.
    unsigned char result[16] = {};
    bool ok = std::memcmp(bytes + 24, kMagic, sizeof kMagic) == 0;
    if (ok) {
        EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
        int n = 0;
        ok = c != nullptr &&
             EVP_CipherInit_ex(c, EVP_des_ede3_ecb(), nullptr, bytes, nullptr, encrypt ? 1 : 0) ==
                 1 &&
             EVP_CIPHER_CTX_set_padding(c, 0) == 1 && EVP_CipherUpdate(c, result, &n, in, 8) == 1 &&
             n == 8;
        EVP_CIPHER_CTX_free(c);
    }
    std::memset(bytes, 0, sizeof bytes);
    if (ok)
        std::memcpy(out, result, 8);
    else
        std::memset(out, 0, 8);
    return ok;
}

}  // namespace vrx
