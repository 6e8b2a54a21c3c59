// BlockCipher.h - the keyed 8-byte block transform behind zpmCreateDesKeyEx,
// zpmEncryptEx and zpmDecryptEx: Triple DES (EDE, three keys) on one 64-bit
// block, from libcrypto's default provider.
//
// The key is derived from the node name alone (SHA-256 of a fixed label and
// the name), as the callers' password file expects. That hides a password
// from a casual look; it does not protect it from anyone who knows the node.
#ifndef STANDIN_API_BLOCKCIPHER_H
#define STANDIN_API_BLOCKCIPHER_H

#include "agents/common/zpmapi.h"

#include <string>

namespace vrx {

constexpr unsigned kKeyWords = ZPM_DES_KEY_WORDS;  // the caller's key buffer

void deriveNodeKey(const std::string &nodeName, unsigned int key[kKeyWords]);
// False when the key buffer is not one that deriveNodeKey filled, or when
// libcrypto fails; the output is then zeroed.
bool cryptBlock(const unsigned int key[kKeyWords], const unsigned char in[8], unsigned char out[8],
                bool encrypt);

}  // namespace vrx

#endif
