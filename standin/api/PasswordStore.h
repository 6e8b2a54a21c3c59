// PasswordStore.h - passwords on both sides of the stand-in.
//
// Server side: a node's password is kept as PBKDF2-HMAC-SHA256 of a random
// salt, never in clear, with the iteration count it was made with. Client side (PASSWORDACCESS generate): the library
// keeps the node's current password in <PASSWORDDIR>/vaultrix.<NODE>.pwd,
// mode 0600, enciphered with the node key of BlockCipher.h (obfuscation
// only: the key follows from the node name).
#ifndef STANDIN_API_PASSWORDSTORE_H
#define STANDIN_API_PASSWORDSTORE_H

#include <string>
#include <vector>

namespace vrx {

// The count of a store that names none, and of every hash made before
// hashes carried their own.
const int kDefaultKdfIterations = 10000;
const int kMaxKdfIterations = 10000000;

struct PasswordHash {
    std::vector<unsigned char> salt;
    std::vector<unsigned char> hash;
    int iterations = kDefaultKdfIterations;
};

bool hashPassword(const std::string &password, int iterations, PasswordHash &out);
bool checkPassword(const std::string &password, const PasswordHash &stored);
// A fresh random password of 16 letters and digits.
std::string generatePassword();

std::string clientPasswordPath(const std::string &dir, const std::string &node);
bool readClientPassword(const std::string &dir, const std::string &node, std::string &password);
// why: on failure, the file and the cause ("<path> could not be written: <reason>").
bool writeClientPassword(const std::string &dir, const std::string &node,
                         const std::string &password, std::string *why = nullptr);

}  // namespace vrx

#endif
