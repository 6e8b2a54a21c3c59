// PasswordStore.h - passwords on both sides of the stand-in.
//
// Server side: a node's password is kept as PBKDF2-HMAC-SHA256 of a random
// salt, never in clear, with the iteration count it was made with. Client
// side (PASSWORDACCESS generate): the library keeps the node's current
// password in <PASSWORDDIR>/vaultrix.<NODE>.pwd, mode 0600 whatever the
// umask, enciphered with the node key of BlockCipher.h (obfuscation only:
// the key follows from the node name).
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
// False when nothing usable is kept; why (when given) is then set, to the
// file and the cause ("<path> could not be read: <reason>"), only when the
// file is there but cannot be read.
bool readClientPassword(const std::string &dir, const std::string &node, std::string &password,
                        std::string *why = nullptr);
// Keeps a password the server already has (through a pending file, below).
// why: on failure, the file and the cause ("<path> could not be written: <reason>").
bool writeClientPassword(const std::string &dir, const std::string &node,
                         const std::string &password, std::string *why = nullptr);

// A new password on its way to the kept file: written, synced, under a
// pending name of its own beside it (<kept name>.new-<pid>-<random>) before
// the server takes it, and made the kept password only once the server has
// it. So no failure or kill between the two leaves the file behind the
// server: a session start that finds the kept password refused tries the
// pending ones (recoverPendingPassword). Owns the pending file: it goes
// with the object unless it was made current or left.
class PendingClientPassword {
public:
    PendingClientPassword() = default;
    ~PendingClientPassword();
    PendingClientPassword(const PendingClientPassword &) = delete;
    PendingClientPassword &operator=(const PendingClientPassword &) = delete;

    // why as for writeClientPassword, naming the kept file.
    bool write(const std::string &dir, const std::string &node, const std::string &password,
               std::string *why = nullptr);
    // The pending file becomes the kept one (renamed over it, the directory
    // synced); true too when a session start already did so.
    bool makeCurrent(std::string *why = nullptr);
    // Leaves the pending file for a later session start to settle, when
    // whether the server took the password is not known.
    void leave() { owned_ = false; }

private:
    std::string dir_, kept_, pending_;
    bool owned_ = false;
    unsigned long long dev_ = 0, ino_ = 0;  // of the pending file
};

// The password of a pending file of the node that the server's hash
// accepts, made the kept password (best effort: it is used all the same).
// Pending files that it refuses and whose process is gone are removed.
bool recoverPendingPassword(const std::string &dir, const std::string &node,
                            const PasswordHash &server, std::string &password);

}  // namespace vrx

#endif
