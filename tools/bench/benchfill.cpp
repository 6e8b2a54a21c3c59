// benchfill - fills the benchmark's stores in bulk: backup objects of one
// node made through the client API as libvel makes a piece's object, and
// catalogue pieces in the SQL tool stand-in's fixture.
//
//  benchfill --config FILE --node NAME --password-file FILE --fs NAME
//            [--owner NAME] [--lib PATH] objects PREFIX FIRST COUNT STEP
//  benchfill catalog FIXTURE PREFIX FIRST COUNT STEP
//
// Both name the pieces PREFIX followed by a 7-digit number, for the COUNT
// numbers FIRST, FIRST + STEP, ...; the same arguments name the same
// pieces in both. objects stores each piece as one object {fs, "/", "/" +
// piece} with libvel's object information ("stStream" in its whole field),
// owner and size estimate (50 MiB) and one block of data, as many a
// transaction as the server allows. catalog adds each piece to the
// recovery catalogue view rc_backup_piece of the default database,
// completed now.
//
// Exit status: 0 success, 1 a call failed, 2 usage error, 3 the library
// could not be loaded.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

#include "standin/sqlplus/CatalogFixture.h"
#include "tools/bench/DirectApi.h"
#include "tools/sbtdrive/BuiltLibrary.h"

namespace {

enum { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2, EXIT_LOAD = 3 };

const char kUsage[] =
    "usage: benchfill --config FILE --node NAME --password-file FILE --fs NAME\n"
    "                 [--owner NAME] [--lib PATH] objects PREFIX FIRST COUNT STEP\n"
    "       benchfill catalog FIXTURE PREFIX FIRST COUNT STEP\n";

const size_t kDataBytes = 4096;                  // one block a piece
const uint64_t kSizeEstimate = 50ull * 1048576;  // libvel's without QELO_AVG_SIZE

struct Pieces {
    std::string prefix;
    unsigned long first = 0, count = 0, step = 1;
    std::string name(unsigned long i) const {
        char number[32];
        snprintf(number, sizeof number, "%07lu", first + i * step);
        return prefix + number;
    }
};

bool number(const char *text, unsigned long *out) {
    char *end = nullptr;
    errno = 0;
    *out = strtoul(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

bool parsePieces(char **argv, Pieces *p) {
    p->prefix = argv[0];
    return number(argv[1], &p->first) && number(argv[2], &p->count) && number(argv[3], &p->step) &&
           p->step > 0;
}

class Filler {
public:
    Filler(const DirectApi &api, dsUint32_t handle, const std::string &fs, const std::string &owner)
        : api_(api), handle_(handle), fs_(fs), owner_(owner), data_(kDataBytes, '\x5a') {
        memset(info_, 0, sizeof info_);
        strcpy(info_, "stStream");
    }

    bool store(const Pieces &pieces, int maxPerTxn) {
        if (!registerFs()) return false;
        int rc = api_.zpmBeginTxn(handle_);
        if (rc != 0) return directFailed("zpmBeginTxn", rc);
        int inTxn = 0;
        for (unsigned long i = 0; i < pieces.count; ++i) {
            if (maxPerTxn > 0 && inTxn == maxPerTxn) {
                if (!commit()) return false;
                rc = api_.zpmBeginTxn(handle_);
                if (rc != 0) return directFailed("zpmBeginTxn", rc);
                inTxn = 0;
            }
            if (!send(pieces.name(i))) {
                directAbortTxn(api_, handle_);
                return false;
            }
            ++inTxn;
        }
        return commit();
    }

private:
    bool registerFs() {
        S_regFSData reg;
        memset(&reg, 0, sizeof reg);
        reg.stVersion = regFSDataVersion;
        std::string fs = fs_;
        reg.fsName = &fs[0];
        reg.fsType = const_cast<char *>("ORACLE");
        int rc = api_.zpmRegisterFS(handle_, &reg);
        return rc == 0 || rc == ZPM_RC_FS_ALREADY_REGED || directFailed("zpmRegisterFS", rc);
    }

    bool send(const std::string &piece) {
        S_zpmObjName name;
        directPieceName(fs_, piece, &name);
        mcBindKey key;
        memset(&key, 0, sizeof key);
        key.stVersion = mcBindKeyVersion;
        int rc = api_.zpmBindMC(handle_, &name, stBackup, &key);
        if (rc != 0) return directFailed("zpmBindMC", rc);
        ObjAttr attr;
        memset(&attr, 0, sizeof attr);
        attr.stVersion = ObjAttrVersion;
        snprintf(attr.owner, sizeof attr.owner, "%s", owner_.c_str());
        attr.sizeEstimate.hi = static_cast<dsUint32_t>(kSizeEstimate >> 32);
        attr.sizeEstimate.lo = static_cast<dsUint32_t>(kSizeEstimate);
        attr.objInfo = info_;
        attr.objInfoLength = sizeof info_;
        attr.mcNameP = key.mcName;
        rc = api_.zpmSendObj(handle_, stBackupMountWait, nullptr, &name, &attr, nullptr);
        if (rc != 0) return directFailed("zpmSendObj", rc);
        return directSendBlock(api_, handle_, data_.data(), data_.size()) &&
               directEndSendObj(api_, handle_);
    }

    bool commit() { return directEndTxn(api_, handle_, ZPM_VOTE_COMMIT); }

    const DirectApi &api_;
    const dsUint32_t handle_;
    const std::string fs_, owner_;
    std::vector<char> data_;
    char info_[255];  // libvel's object information field
};

int fillObjects(int argc, char **argv) {
    DirectSite site;
    int i = 1;
    while (i + 1 < argc && argv[i][0] == '-' && directSiteOption(argv[i], argv[i + 1], site))
        i += 2;
    Pieces pieces;
    if (argc - i != 5 || strcmp(argv[i], "objects") != 0 || !directSiteComplete(site) ||
        !parsePieces(argv + i + 1, &pieces)) {
        fputs(kUsage, stderr);
        return EXIT_USAGE;
    }
    if (site.lib.empty()) site.lib = builtLibrary("libApiQX64.so");
    DirectApi api;
    if (!loadDirectApi(site.lib, api, "benchfill")) return EXIT_LOAD;
    DirectSession session(api);
    if (!session.start(site.login)) return EXIT_FAILED;
    const int maxPerTxn = session.maxObjectsPerTxn();
    if (maxPerTxn < 0) return EXIT_FAILED;
    Filler filler(api, session.handle(), site.fs, site.login.owner);
    if (!filler.store(pieces, maxPerTxn)) return EXIT_FAILED;
    printf("objects: %lu stored\n", pieces.count);
    return EXIT_OK;
}

int fillCatalog(int argc, char **argv) {
    Pieces pieces;
    if (argc != 7 || !parsePieces(argv + 3, &pieces)) {
        fputs(kUsage, stderr);
        return EXIT_USAGE;
    }
    sqlstandin::CatalogFixture fixture;
    std::string err;
    if (!fixture.open(argv[2], true, &err)) {
        printf("cannot open %s: %s\n", argv[2], err.c_str());
        return EXIT_FAILED;
    }
    const time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    char completed[32];
    strftime(completed, sizeof completed, "%Y-%m-%d %H:%M:%S", &tm);
    for (unsigned long i = 0; i < pieces.count; ++i) {
        if (!fixture.addPiece("rc_backup_piece", "", completed, pieces.name(i))) {
            printf("cannot add %s to %s\n", pieces.name(i).c_str(), argv[2]);
            return EXIT_FAILED;
        }
    }
    printf("catalog: %lu pieces\n", pieces.count);
    return EXIT_OK;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc > 1 && strcmp(argv[1], "catalog") == 0) return fillCatalog(argc, argv);
    return fillObjects(argc, argv);
}
