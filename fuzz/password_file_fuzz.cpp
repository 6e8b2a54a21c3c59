// Fuzz target of the password file: the reader on the input as a password
// file, with a stand-in cipher instead of the server API's. Properties: the
// reader never writes past the caller's 65-byte buffer, what it reads holds
// at most 64 characters, and the writer's file of that password reads back
// the same.
#include <stdint.h>
#include <string.h>

#include <string>

#include "agents/oracle/common/qeloPswdFile.h"
#include "agents/oracle/unx/psqeloConfigFile.h"
#include "fuzz/FuzzInput.h"

namespace {

void xorBlock(unsigned int *key, const unsigned char *in, unsigned char *out) {
    for (int i = 0; i < 8; ++i) out[i] = in[i] ^ static_cast<unsigned char>(key[0] + i + 1);
}
const qeloPswdCipher_t kCipher = {xorBlock, xorBlock};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool cipherSet = (qeloPswdSetCipher(&kCipher), true);
    (void)cipherSet;
    unsigned int key[qeloPswdKeyWords] = {0x5A};
    const std::string path = fuzzin::writeScratch("QELO.FUZZ", data, size, 0600);
    const size_t kGuard = 32;
    char pswd[qeloPswdBuf + kGuard];
    memset(pswd, 0x7E, sizeof pswd);
    qeloFileCause_t cause;
    short rc = psqeloReadPswdFromFile(path.c_str(), pswd, key, &cause);
    for (size_t i = qeloPswdBuf; i < sizeof pswd; ++i)
        if (pswd[i] != 0x7E) fuzzin::violated();
    if (rc != 0) {
        if (pswd[0] != '\0' || cause.msgNum == 0) fuzzin::violated();
        return 0;
    }
    const size_t len = strnlen(pswd, qeloPswdBuf);
    if (len > qeloPswdMax) fuzzin::violated();
    const std::string again = fuzzin::scratchDir() + "/QELO.AGAIN";
    if (psqeloWritePswdToFile(fuzzin::scratchDir().c_str(), again.c_str(), pswd, key) != 0)
        fuzzin::violated();
    char back[qeloPswdBuf];
    if (psqeloReadPswdFromFile(again.c_str(), back, key) != 0 || strcmp(back, pswd) != 0)
        fuzzin::violated();
    return 0;
}
