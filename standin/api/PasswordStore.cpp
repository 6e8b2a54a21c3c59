// PasswordStore.cpp - salted password hashes and the generate-mode client store.
#include "standin/api/PasswordStore.h"

#include "standin/api/BlockCipher.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace vrx {

namespace {
const char kHeader[] = "VRXPW1";

bool pbkdf2(const std::string &pw, const std::vector<unsigned char> &salt, int iterations,
            std::vector<unsigned char> &out) {
    out.assign(32, 0);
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
    if (stored.salt.empty() || !pbkdf2(password, stored.salt, stored.iterations, h) ||
        h.size() != stored.hash.size())
        return false;
    return CRYPTO_memcmp(h.data(), stored.hash.data(), h.size()) == 0;
}

std::string generatePassword() {
    static const char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    unsigned char r[16];
    if (RAND_bytes(r, sizeof r) != 1) return "";
    std::string pw;
    for (unsigned char c : r) pw += kChars[c % (sizeof kChars - 1)];
    return pw;
}

std::string clientPasswordPath(const std::string &dir, const std::string &node) {
    std::string d = dir.empty() ? "." : dir;
    if (d.back() != '/') d += '/';
    return d + "vaultrix." + node + ".pwd";
}

bool readClientPassword(const std::string &dir, const std::string &node, std::string &password) {
    password.clear();
    std::ifstream in(clientPasswordPath(dir, node));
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

bool writeClientPassword(const std::string &dir, const std::string &node,
                         const std::string &password, std::string *why) {
    const std::string path = clientPasswordPath(dir, node);
    auto fail = [&](const std::string &reason) {
        if (why) *why = path + " could not be written: " + reason;
        return false;
    };
    if (password.size() > 64) return fail("the password is longer than 64 characters");
    unsigned int key[kKeyWords];
    deriveNodeKey(node, key);
    std::string hex;
    for (size_t i = 0; i < password.size() || (i == 0 && password.empty()); i += 8) {
        unsigned char in8[8] = {}, out8[8];
        std::memcpy(in8, password.data() + i, std::min<size_t>(8, password.size() - i));
        if (!cryptBlock(key, in8, out8, true)) return fail("the password cannot be enciphered");
        char buf[3];
        for (unsigned char c : out8) {
            std::snprintf(buf, sizeof buf, "%02x", c);
            hex += buf;
        }
        if (password.empty()) break;
    }
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fail(std::strerror(errno));
    std::string body =
        std::string(kHeader) + " " + std::to_string(password.size()) + " " + hex + "\n";
    bool ok = ::write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size()) &&
              ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return fail(err ? std::strerror(err) : "the write was cut short");
    }
    return true;
}

}  // namespace vrx
