// PasswordStore.cpp - salted password hashes and the generate-mode client store.
#include "standin/api/PasswordStore.h"

#include "standin/api/BlockCipher.h"
#include "standin/api/ProcessFiles.h"
#include "standin/api/RandomName.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vrx {

namespace {
// Makes and checks the salted hashes of the server side, and reads and writes the client's
// password file. The file holds one line: this header, the password length in bytes, and the
// enciphered blocks in hex. writeClientPassword and readClientPassword must agree on that layout,
// on the 8-byte blocks and on the key that deriveNodeKey makes from the node name.
const char kHeader[] = "VRXPW1";

bool pbkdf2(const std::string &pw, const std::vector<unsigned char> &salt, int iterations,
            std::vector<unsigned char> &out) {
    out.assign(32, 0);
    // The bounds also cover counts loaded from the store, so a damaged value can neither reach the
    // library as zero nor keep a sign-on busy without end.
    if (iterations < 1 || iterations > kMaxKdfIterations) return false;
    return PKCS5_PBKDF2_HMAC(pw.data(), static_cast<int>(pw.size()), salt.data(),
                             static_cast<int>(salt.size()), iterations, EVP_sha256(),
                             static_cast<int>(out.size()), out.data()) == 1;
}
}  // namespace

bool hashPassword(const std::string &password, int iterations, PasswordHash &out) {
    out.salt.assign(16, 0);
    out.iterations = iterations;
    if (RAND_bytes(out.salt.data(), static_cast<int>(out.salt.size())) != 1) return false;
    return pbkdf2(password, out.salt, iterations, out.hash);
}

bool checkPassword(const std::string &password, const PasswordHash &stored) {
    std::vector<unsigned char> h;
    // The hash is recomputed with the salt and count kept beside it, so hashes made under an older
    // setting still verify. A missing salt or a hash that is not 32 bytes long fails.
    if (stored.salt.empty() || !pbkdf2(password, stored.salt, stored.iterations, h) ||
        h.size() != stored.hash.size())
        return false;
    // This comparison takes the same time wherever the first difference lies.
    return CRYPTO_memcmp(h.data(), stored.hash.data(), h.size()) == 0;
}

std::string generatePassword() {
    // Characters that are easily confused, such as I, O, l, 0 and 1, are left out.
    static const char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    unsigned char r[16];
    // An empty result means that no random bytes were available, so callers must test for it.
    if (RAND_bytes(r, sizeof r) != 1) return "";
    std::string pw;
    for (unsigned char c : r) pw += kChars[c % (sizeof kChars - 1)];
    return pw;
}

namespace {

const size_t kMaxFileBytes = 4096;  // a kept file is one short line

std::string directoryOf(const std::string &dir) {
    return dir.empty() ? "." : dir;
}

std::string keptName(const std::string &node) {
    return "vaultrix." + node + ".pwd";
}

std::string pendingPrefix(const std::string &node) {
    return keptName(node) + ".new-";
}

// The kept line of password: header, length and the enciphered bytes in hex.
bool encodePassword(const std::string &node, const std::string &password, std::string &body,
                    std::string &reason) {
    if (password.size() > 64) {
        reason = "the password is longer than 64 characters";
        return false;
    }
    unsigned int key[kKeyWords];
    deriveNodeKey(node, key);
    std::string hex;
    for (size_t i = 0; i < password.size() || (i == 0 && password.empty()); i += 8) {
        unsigned char in8[8] = {}, out8[8];
        std::memcpy(in8, password.data() + i, std::min<size_t>(8, password.size() - i));
        if (!cryptBlock(key, in8, out8, true)) {
            reason = "the password cannot be enciphered";
            return false;
        }
        char buf[3];
        for (unsigned char c : out8) {
            std::snprintf(buf, sizeof buf, "%02x", c);
            hex += buf;
        }
        if (password.empty()) break;
    }
    body = std::string(kHeader) + " " + std::to_string(password.size()) + " " + hex + "\n";
    return true;
}

bool decodePassword(const std::string &node, const std::string &body, std::string &password) {
    std::istringstream in(body);
    std::string head, hex;
    size_t len = 0;
    if (!(in >> head >> len >> hex) || head != kHeader || len > 64 || hex.size() % 16 != 0 ||
        hex.size() / 2 < len)
        return false;
    unsigned int key[kKeyWords];
    deriveNodeKey(node, key);
    std::string clear;
    for (size_t i = 0; i < hex.size(); i += 16) {
        unsigned char in8[8], out8[8];
        for (int j = 0; j < 8; ++j) {
            unsigned v = 0;
            if (std::sscanf(hex.c_str() + i + 2 * j, "%2x", &v) != 1) return false;
            in8[j] = static_cast<unsigned char>(v);
        }
        if (!cryptBlock(key, in8, out8, false)) return false;
        clear.append(reinterpret_cast<char *>(out8), 8);
    }
    password = clear.substr(0, len);
    return true;
}

// The bytes of a file, at most kMaxFileBytes; errno of the failure, 0 on success.
int readSmallFile(const std::string &path, std::string &out) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    char buf[kMaxFileBytes];
    int err = 0;
    while (out.size() < kMaxFileBytes) {
        ssize_t n = ::read(fd, buf, kMaxFileBytes - out.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return err;
}

}  // namespace

std::string clientPasswordPath(const std::string &dir, const std::string &node) {
    std::string d = directoryOf(dir);
    if (d.back() != '/') d += '/';
    return d + keptName(node);
}

bool readClientPassword(const std::string &dir, const std::string &node, std::string &password,
                        std::string *why) {
    password.clear();
    const std::string path = clientPasswordPath(dir, node);
    std::string body;
    int err = readSmallFile(path, body);
    if (err != 0) {
        // No file is no password kept yet, not a file that cannot be read.
        if (why && err != ENOENT) *why = path + " could not be read: " + std::strerror(err);
        return false;
    }
    return decodePassword(node, body, password);
}

bool writeClientPassword(const std::string &dir, const std::string &node,
                         const std::string &password, std::string *why) {
    PendingClientPassword pending;
    return pending.write(dir, node, password, why) && pending.makeCurrent(why);
}

PendingClientPassword::~PendingClientPassword() {
    if (owned_) ::unlink(pending_.c_str());
}

bool PendingClientPassword::write(const std::string &dir, const std::string &node,
                                  const std::string &password, std::string *why) {
    if (owned_) ::unlink(pending_.c_str());
    owned_ = false;
    dir_ = directoryOf(dir);
    kept_ = clientPasswordPath(dir, node);
    auto fail = [&](const std::string &reason) {
        if (why) *why = kept_ + " could not be written: " + reason;
        return false;
    };
    std::string body, reason, unique;
    if (!encodePassword(node, password, body, reason)) return fail(reason);
    if (!randomHex(8, unique)) return fail("no random name can be made");
    pending_ = dir_ + "/" + pendingPrefix(node) + std::to_string(::getpid()) + "-" + unique;
    // A fresh name: nothing planted there is followed or reused.
    int fd = ::open(pending_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail(std::strerror(errno));
    owned_ = true;
    struct stat st;
    // The umask may have taken bits that the owner needs.
    bool ok = ::fchmod(fd, 0600) == 0 &&
              ::write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size()) &&
              ::fsync(fd) == 0 && ::fstat(fd, &st) == 0;
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // The name must be on disk before the server takes the password.
    if (ok && !syncDirectory(dir_)) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(pending_.c_str());
        owned_ = false;
        return fail(err ? std::strerror(err) : "the write was cut short");
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    return true;
}

bool PendingClientPassword::makeCurrent(std::string *why) {
    if (!owned_) {
        if (why) *why = kept_ + " could not be written: no password is pending";
        return false;
    }
    if (::rename(pending_.c_str(), kept_.c_str()) != 0) {
        int err = errno;
        struct stat st;
        // A session start may have made this very file the kept one.
        if (err == ENOENT && ::stat(kept_.c_str(), &st) == 0 && st.st_dev == dev_ &&
            st.st_ino == ino_) {
            owned_ = false;
            return true;
        }
        if (why) *why = kept_ + " could not be written: " + std::strerror(err);
        return false;
    }
    owned_ = false;
    // Should the new name not reach the disk, the pending one is still there.
    syncDirectory(dir_);
    return true;
}

bool recoverPendingPassword(const std::string &dir, const std::string &node,
                            const PasswordHash &server, std::string &password) {
    password.clear();
    const std::string d = directoryOf(dir), prefix = pendingPrefix(node);
    std::vector<std::string> names;
    if (DIR *p = ::opendir(d.c_str())) {
        while (dirent *e = ::readdir(p))
            if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
                names.push_back(e->d_name);
        ::closedir(p);
    }
    bool found = false;
    for (const std::string &name : names) {
        const std::string path = d + "/" + name;
        std::string body, candidate;
        if (!found && readSmallFile(path, body) == 0 && decodePassword(node, body, candidate) &&
            checkPassword(candidate, server)) {
            if (::rename(path.c_str(), clientPasswordPath(dir, node).c_str()) == 0)
                syncDirectory(d);
            password = candidate;
            found = true;
            continue;
        }
        const long pid = pidBeforeDash(name.c_str() + prefix.size());
        if (pid > 0 && !processAlive(pid)) ::unlink(path.c_str());
    }
    return found;
}

}  // namespace vrx
