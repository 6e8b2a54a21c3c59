// apidrive - one backup piece sent to, or read back from, the server
// through the client API alone, with the calls libvel makes for a piece;
// and the server work of qelosync's Query and SYNCdb made the same way.
//
// The benchmark runs it beside sbtdrive and qelosync on the same data, so
// that the ratio of the two paths is what libvel or qelosync itself costs.
// The object is named as libvel names a piece (filespace, "/", "/" +
// piece), so the pieces of both paths can be restored and removed by
// either. The data are moved in blocks with plain read and write calls,
// the last block padded with zero bytes, as sbtdrive moves them.
//
//  apidrive --config FILE --node NAME --password-file FILE --fs NAME
//           [--owner NAME] [--block-size N] [--lib PATH] backup|restore PIECE FILE
//  apidrive ... query                  the query of qelosync Query, answers counted
//  apidrive ... delete-unknown FILE    the same query, then the objects whose piece
//                                      FILE (one handle a line) does not name are
//                                      deleted by id, as SYNCdb deletes them
//
// Exit status: 0 success, 1 an API call failed, 2 usage error, 3 the
// library could not be loaded.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "agents/common/zpmapi.h"
#include "tools/bench/DirectApi.h"
#include "tools/bench/DirectRange.h"
#include "tools/sbtdrive/BlockIo.h"
#include "tools/sbtdrive/BuiltLibrary.h"

namespace {

enum { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2, EXIT_LOAD = 3 };

struct Options {
    DirectSite site;
    size_t blockSize = 1 << 20;
    std::string verb, piece, file;
};

const char kUsage[] =
    "usage: apidrive --config FILE --node NAME --password-file FILE --fs NAME\n"
    "                [--owner NAME] [--block-size N] [--lib PATH] backup|restore PIECE FILE\n"
    "       apidrive ... query\n"
    "       apidrive ... delete-unknown KNOWN-HANDLES-FILE\n"
    "  --fs is the filespace as libvel names it (its QELO_FS, with the leading slash).\n";

bool parse(int argc, char **argv, Options &o) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; i += 2) {
        if (i + 1 >= argc) return false;
        std::string opt = argv[i];
        const char *v = argv[i + 1];
        if (directSiteOption(opt, v, o.site)) {
        } else if (opt == "--block-size") {
            char *end = nullptr;
            errno = 0;
            unsigned long long n = strtoull(v, &end, 10);
            if (errno != 0 || *end != '\0' || n == 0 || n > (64u << 20)) return false;
            o.blockSize = static_cast<size_t>(n);
        } else {
            return false;
        }
    }
    if (i >= argc || !directSiteComplete(o.site)) return false;
    o.verb = argv[i];
    const int args = argc - i - 1;
    if (o.verb == "backup" || o.verb == "restore") {
        if (args != 2) return false;
        o.piece = argv[i + 1];
        o.file = argv[i + 2];
        return true;
    }
    if (o.verb == "delete-unknown" && args == 1) {
        o.file = argv[i + 1];
        return true;
    }
    return o.verb == "query" && args == 0;
}

// Text longer than size - 1 characters is cut, and the result is always terminated.
void copyText(char *dst, size_t size, const std::string &src) {
    snprintf(dst, size, "%s", src.c_str());
}

// One piece's backup or restore on a session of its own.
class Piece {
public:
    Piece(const DirectApi &api, const Options &o, dsUint32_t handle)
        : api_(api), o_(o), handle_(handle) {
        directPieceName(o_.site.fs, o_.piece, &name_);
    }

    bool backup() {
        // Opened before the first server call of the backup, so an unreadable path leaves no
        // transaction to undo.
        int in = open(o_.file.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            printf("cannot open %s\n", o_.file.c_str());
            return false;
        }
        bool ok = send(in);
        close(in);
        return ok;
    }

    bool restore() {
        int out = open(o_.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (out < 0) {
            printf("cannot create %s\n", o_.file.c_str());
            return false;
        }
        bool ok = get(out);
        close(out);
        return ok;
    }

private:
    // Filespace, class, transaction, object, blocks, ends.
    bool send(int in) {
        S_regFSData reg;
        memset(&reg, 0, sizeof reg);
        reg.stVersion = regFSDataVersion;
        reg.fsName = &name_.fs[0];
        reg.fsType = const_cast<char *>("ORACLE");
        int rc = api_.zpmRegisterFS(handle_, &reg);
        if (rc != 0 && rc != ZPM_RC_FS_ALREADY_REGED) return directFailed("zpmRegisterFS", rc);
        mcBindKey key;
        memset(&key, 0, sizeof key);
        key.stVersion = mcBindKeyVersion;
        rc = api_.zpmBindMC(handle_, &name_, stBackup, &key);
        if (rc != 0) return directFailed("zpmBindMC", rc);
        rc = api_.zpmBeginTxn(handle_);
        if (rc != 0) return directFailed("zpmBeginTxn", rc);
        ObjAttr attr;
        memset(&attr, 0, sizeof attr);
        attr.stVersion = ObjAttrVersion;
        copyText(attr.owner, sizeof attr.owner, o_.site.login.owner);
        char info[] = "stStream";
        attr.objInfoLength = sizeof info;
        attr.objInfo = info;
        attr.mcNameP = key.mcName;
        rc = api_.zpmSendObj(handle_, stBackupMountWait, nullptr, &name_, &attr, nullptr);
        if (rc != 0) return directFailed("zpmSendObj", rc);

        std::vector<char> buf(o_.blockSize);
        uint64_t bytes = 0, blocks = 0;
        for (;;) {
            ssize_t got = readUpTo(in, buf.data(), buf.size());
            if (got < 0) {
                printf("cannot read %s\n", o_.file.c_str());
                return abandon();
            }
            if (got == 0) break;
            memset(buf.data() + got, 0, buf.size() - static_cast<size_t>(got));
            if (!directSendBlock(api_, handle_, buf.data(), buf.size())) return abandon();
            bytes += static_cast<uint64_t>(got);
            ++blocks;
            if (static_cast<size_t>(got) < buf.size()) break;
        }
        if (!directEndSendObj(api_, handle_)) return abandon();
        if (!directEndTxn(api_, handle_, ZPM_VOTE_COMMIT)) return false;
        printf("backup %s: %llu bytes in %llu blocks\n", o_.piece.c_str(),
               (unsigned long long)bytes, (unsigned long long)blocks);
        return true;
    }

    // The transaction of a piece that cannot be whole.
    bool abandon() {
        directAbortTxn(api_, handle_);
        return false;
    }

    // The active object of the name, as libvel looks a piece up.
    bool find(dsStruct64_t &id) {
        qryBackupData q;
        memset(&q, 0, sizeof q);
        q.stVersion = qryBackupDataVersion;
        q.objName = &name_;
        q.owner = const_cast<char *>(o_.site.login.owner.c_str());
        q.objState = ZPM_ACTIVE;
        int found = 0, last = 0;
        bool asked = directQueryEach(
            api_, handle_, &q,
            [&](const S_qryRespBackupData &resp) {
                if (strcmp(resp.objName.ll, name_.ll) == 0 &&
                    strcmp(resp.objName.hl, name_.hl) == 0) {
                    id = resp.objId;
                    ++found;
                }
            },
            &last);
        if (!asked) return false;
        if (found != 1) {
            printf("%s: %d active objects\n", o_.piece.c_str(), found);
            return false;
        }
        return true;
    }

    // Each block filled whole, as libvel hands RMAN only whole blocks.
    bool get(int out) {
        dsStruct64_t id;
        if (!find(id)) return false;
        zpmGetList list;
        memset(&list, 0, sizeof list);
        list.stVersion = zpmGetListVersion;
        list.numObjId = 1;
        list.objId = &id;
        int rc = api_.zpmBeginGetData(handle_, 1, gtBackup, &list);
        if (rc != 0) return directFailed("zpmBeginGetData", rc);
        rc = api_.zpmGetObj(handle_, &id, nullptr);
        if (rc != ZPM_RC_MORE_DATA) return directFailed("zpmGetObj", rc);
        std::vector<char> buf(o_.blockSize);
        uint64_t blocks = 0;
        bool ok = true;
        while (rc == ZPM_RC_MORE_DATA) {
            size_t filled = 0;
            while (rc == ZPM_RC_MORE_DATA && filled < buf.size()) {
                DataBlk blk;
                memset(&blk, 0, sizeof blk);
                blk.stVersion = DataBlkVersion;
                blk.bufferLen = static_cast<dsUint32_t>(buf.size() - filled);
                blk.bufferPtr = buf.data() + filled;
                rc = api_.zpmGetData(handle_, &blk);
                if (rc != ZPM_RC_MORE_DATA && rc != ZPM_RC_FINISHED) break;
                if (rc == ZPM_RC_MORE_DATA && blk.numBytes == 0) {
                    rc = ZPM_RC_STORE_ERROR;  // no progress: never a half-filled block
                    break;
                }
                filled += blk.numBytes;
            }
            if (rc != ZPM_RC_MORE_DATA && rc != ZPM_RC_FINISHED) {
                ok = directFailed("zpmGetData", rc);
                break;
            }
            if (filled == 0) break;
            if (!writeAll(out, buf.data(), filled)) {
                printf("cannot write %s\n", o_.file.c_str());
                ok = false;
                break;
            }
            ++blocks;
        }
        rc = api_.zpmEndGetObj(handle_);
        if (rc != 0 && ok) ok = directFailed("zpmEndGetObj", rc);
        rc = api_.zpmEndGetData(handle_);
        if (rc != 0 && ok) ok = directFailed("zpmEndGetData", rc);
        if (ok) printf("restore %s: %llu blocks\n", o_.piece.c_str(), (unsigned long long)blocks);
        return ok;
    }

    const DirectApi &api_;
    const Options &o_;
    const dsUint32_t handle_;
    S_zpmObjName name_;
};

// The handles of a file, one a line.
bool readHandles(const std::string &path, std::unordered_set<std::string> &out) {
    std::ifstream in(path);
    if (!in) {
        printf("cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.insert(line);
    return true;
}

bool query(const DirectApi &api, const Options &o, dsUint32_t handle) {
    unsigned long long n = 0;
    if (!directRangeQuery(api, handle, o.site.fs, o.site.login.owner,
                          [&](const S_qryRespBackupData &) { ++n; }))
        return false;
    printf("query: %llu objects\n", n);
    return true;
}

// The objects no known handle names, deleted as SYNCdb deletes them.
bool deleteUnknown(const DirectApi &api, const Options &o, DirectSession &session) {
    std::unordered_set<std::string> known;
    if (!readHandles(o.file, known)) return false;
    const int maxPerTxn = session.maxObjectsPerTxn();
    if (maxPerTxn < 0) return false;
    std::vector<dsStruct64_t> ids;
    unsigned long long listed = 0;
    bool ok = directRangeQuery(api, session.handle(), o.site.fs, o.site.login.owner,
                               [&](const S_qryRespBackupData &r) {
                                   ++listed;
                                   const char *ll = r.objName.ll;
                                   if (known.count(ll[0] == '/' ? ll + 1 : ll) == 0)
                                       ids.push_back(r.objId);
                               });
    if (!ok || !directDeleteIds(api, session.handle(), ids, maxPerTxn)) return false;
    printf("delete-unknown: %zu of %llu objects deleted\n", ids.size(), listed);
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        fputs(kUsage, stderr);
        return EXIT_USAGE;
    }
    if (o.site.lib.empty()) o.site.lib = builtLibrary("libApiQX64.so");
    DirectApi api;
    if (!loadDirectApi(o.site.lib, api, "apidrive")) return EXIT_LOAD;
    DirectSession session(api);
    if (!session.start(o.site.login)) return EXIT_FAILED;
    bool ok;
    if (o.verb == "query") {
        ok = query(api, o, session.handle());
    } else if (o.verb == "delete-unknown") {
        ok = deleteUnknown(api, o, session);
    } else {
        Piece piece(api, o, session.handle());
        ok = o.verb == "backup" ? piece.backup() : piece.restore();
    }
    return ok ? EXIT_OK : EXIT_FAILED;
}
