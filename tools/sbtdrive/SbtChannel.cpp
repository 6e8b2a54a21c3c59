// SbtChannel.cpp - one RMAN channel against a media-management library.
#include "tools/sbtdrive/SbtChannel.h"

#include "tools/sbtdrive/BlockIo.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <inttypes.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

const unsigned char kCtxPattern = 0xA5;  // RMAN's area is not zeroed

// Version 1.1 end-of-data numbers of sbtread.
bool isEndOfData11(const bserc &se) {
    return se.oer == 7061 || se.oer == SBT_ERR_EOF;
}

const char *itemName(uint64_t type) {
    switch (type) {
        case SBTINIT_OUT_MAXSIZE: return "max-file-size";
        case SBTINIT_OUT_APIVSN: return "api-version";
        case SBTINIT_OUT_DESC: return "description";
        case SBTINIT_OUT_FUNCTABLE: return "function-table";
        case SBTINIT_OUT_CTXSIZE: return "context-size";
        case SBTINIT_OUT_LIBVSN: return "library-version";
        case SBTINIT_OUT_PROXY: return "proxy-copy";
        case SBTINIT_OUT_PROXYLIMIT: return "proxy-copy-limit";
        default: return "unknown";
    }
}

// Hands the file to send block by block, the last block padded with zeros;
// false as soon as a send fails. bytes and blocks count what was taken.
template <class Send>
bool sendFile(FILE *in, size_t blockSize, uint64_t &bytes, uint64_t &blocks, Send send) {
    std::vector<char> buf(blockSize);
    for (;;) {
        size_t got = fread(buf.data(), 1, buf.size(), in);
        if (got == 0) return true;
        memset(buf.data() + got, 0, buf.size() - got);
        if (!send(buf.data())) return false;
        bytes += got;
        ++blocks;
        if (got < buf.size()) return true;
    }
}

struct OutputFile {
    int fd;
    explicit OutputFile(const std::string &path)
        : fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {}
    ~OutputFile() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

SbtChannel::SbtChannel(const DriveOptions &opts, const std::string &tag) : o_(opts), tag_(tag) {}

SbtChannel::~SbtChannel() {
    free(ctx_);
    // The library stays loaded: RMAN does not unload it either.
}

void *SbtChannel::sym(const char *name) {
    return lib_ ? dlsym(lib_, name) : nullptr;
}

bool SbtChannel::load() {
    lib_ = dlopen(o_.library.c_str(), RTLD_NOW);
    if (lib_ == nullptr) {
        fprintf(stderr, "%scannot load %s: %s\n", tag_.c_str(), o_.library.c_str(), dlerror());
        return false;
    }
    init_ = reinterpret_cast<decltype(init_)>(sym("sbtinit"));
    open11_ = reinterpret_cast<decltype(open11_)>(sym("sbtopen"));
    write11_ = reinterpret_cast<decltype(write11_)>(sym("sbtwrite"));
    read11_ = reinterpret_cast<decltype(read11_)>(sym("sbtread"));
    close11_ = reinterpret_cast<decltype(close11_)>(sym("sbtclose"));
    info11_ = reinterpret_cast<decltype(info11_)>(sym("sbtinfo"));
    remove11_ = reinterpret_cast<decltype(remove11_)>(sym("sbtremove"));
    if (init_ == nullptr) {
        fprintf(stderr, "%s%s has no sbtinit\n", tag_.c_str(), o_.library.c_str());
        return false;
    }
    if (o_.sbt11 && !(open11_ && write11_ && read11_ && close11_ && info11_ && remove11_)) {
        fprintf(stderr, "%s%s lacks the version 1.1 calls\n", tag_.c_str(), o_.library.c_str());
        return false;
    }
    return true;
}

bool SbtChannel::failRecord(const char *func, const bserc &se) {
    printf("%s%s failed: error record %d, %d\n", tag_.c_str(), func, se.oer, se.rc);
    return false;
}

bool SbtChannel::fail(const char *func) {
    uint64_t code = 0;
    char *native = nullptr;
    char *utf8 = nullptr;
    if (ft_ == nullptr || ft_->sbterror == nullptr ||
        ft_->sbterror(ctx_, 0, &code, &native, &utf8) != 0) {
        printf("%s%s failed: sbterror failed too\n", tag_.c_str(), func);
        return false;
    }
    printf("%s%s failed: code %" PRIu64 ": %s\n", tag_.c_str(), func, code,
           native ? native : (utf8 ? utf8 : "<NULL>"));
    return false;
}

bool SbtChannel::start() {
    bserc se = {-1, -1};
    sbtItem_t in[2];
    size_t n = 0;
    if (!o_.traceFile.empty())
        in[n++] = {SBTINIT_IN_TRACEFILE, const_cast<char *>(o_.traceFile.c_str())};
    in[n++] = {SBTINIT_IN_END, nullptr};
    out_ = nullptr;
    if (init_(&se, in, &out_) != 0) return failRecord("sbtinit", se);
    if (out_ == nullptr) {
        printf("%ssbtinit gave no output list\n", tag_.c_str());
        return false;
    }
    for (sbtItem_t *it = out_; it->type != SBTINIT_OUT_END; ++it) {
        if (it->type == SBTINIT_OUT_FUNCTABLE) ft_ = static_cast<sbt_mms_fptr *>(it->value);
        if (it->type == SBTINIT_OUT_CTXSIZE && it->value)
            ctxSize_ = *static_cast<uint64_t *>(it->value);
    }
    if (ft_ == nullptr || ctxSize_ == 0) {
        printf("%ssbtinit gave no function table or context size\n", tag_.c_str());
        return false;
    }
    free(ctx_);
    ctx_ = static_cast<unsigned char *>(malloc(ctxSize_));
    if (ctx_ == nullptr) {
        printf("%scannot allocate a context area of %" PRIu64 " bytes\n", tag_.c_str(), ctxSize_);
        return false;
    }
    memset(ctx_, kCtxPattern, ctxSize_);
    uint64_t level = o_.traceLevel;
    uint64_t vsn = o_.clientApiVsn;
    sbtItem_t in2[] = {{SBTINIT2_IN_TRACELEVEL, &level},
                       {SBTINIT2_IN_CLIENTVSN, &vsn},
                       {SBTINIT2_IN_END, nullptr}};
    if (ft_->sbtinit2 == nullptr || ft_->sbtinit2(ctx_, 0, in2, nullptr) != 0) {
        printf("%ssbtinit2 failed\n", tag_.c_str());  // no context to ask sbterror about
        return false;
    }
    started_ = true;
    for (const std::string &c : o_.commands) {
        if (ft_->sbtcommand == nullptr ||
            ft_->sbtcommand(ctx_, 0, const_cast<char *>(c.c_str())) != 0)
            return fail("sbtcommand");
    }
    return true;
}

bool SbtChannel::end() {
    if (!started_) return true;
    started_ = false;
    if (ft_->sbtend == nullptr || ft_->sbtend(ctx_, 0) != 0) return fail("sbtend");
    return true;
}

bool SbtChannel::restart() {
    return end() && start();
}

bool SbtChannel::printOutputList() {
    if (out_ == nullptr) return false;
    for (sbtItem_t *it = out_;; ++it) {
        if (it->type == SBTINIT_OUT_END) {
            printf("%soutput %" PRIu64 " end\n", tag_.c_str(), it->type);
            break;
        }
        printf("%soutput %" PRIu64 " %s", tag_.c_str(), it->type, itemName(it->type));
        switch (it->type) {
            case SBTINIT_OUT_DESC:
                printf(" '%s'\n", it->value ? static_cast<char *>(it->value) : "<NULL>");
                break;
            case SBTINIT_OUT_FUNCTABLE: {
                void **slots = static_cast<void **>(it->value);
                printf(" slots");
                for (int s = 0; s < SBT_FPTR_SLOTS; ++s) printf(" %c", slots[s] ? 'F' : '-');
                printf("\n");
                break;
            }
            case SBTINIT_OUT_PROXY: printf("%s\n", it->value ? " value-set" : ""); break;
            default:
                if (it->value)
                    printf(" 0x%" PRIx64 "\n", *static_cast<uint64_t *>(it->value));
                else
                    printf(" <NULL>\n");
        }
    }
    return true;
}

bool SbtChannel::backup(const std::string &piece, const std::string &file) {
    std::unique_ptr<FILE, int (*)(FILE *)> in(fopen(file.c_str(), "rb"), fclose);
    if (!in) {
        printf("%scannot open %s\n", tag_.c_str(), file.c_str());
        return false;
    }
    if (o_.sbt11) return backup11(piece, in.get());
    std::string dbName = o_.dbName;
    uint64_t dbId = o_.dbId, fileType = o_.fileType;
    sbtItem_t objs[] = {{SBTOBJ_DBNAME, &dbName[0]},
                        {SBTOBJ_DBID, &dbId},
                        {SBTOBJ_FILETYPE, &fileType},
                        {SBTOBJ_END, nullptr}};
    if (ft_->sbtbackup(ctx_, 0, const_cast<char *>(piece.c_str()), objs, o_.blockSize, o_.maxSize,
                       o_.copyNumber, o_.mediaPool) != 0)
        return fail("sbtbackup");
    uint64_t bytes = 0, blocks = 0;
    if (!sendFile(in.get(), o_.blockSize, bytes, blocks,
                  [&](char *b) { return ft_->sbtwrite2(ctx_, 0, b) == 0; })) {
        fail("sbtwrite2");
        if (ft_->sbtclose2(ctx_, SBTCLOSE2_ABORT) != 0) fail("sbtclose2");
        return false;
    }
    if (ft_->sbtclose2(ctx_, 0) != 0) return fail("sbtclose2");
    printf("%sbackup %s: %" PRIu64 " bytes in %" PRIu64 " blocks\n", tag_.c_str(), piece.c_str(),
           bytes, blocks);
    return true;
}

bool SbtChannel::backup11(const std::string &piece, FILE *in) {
    bserc se = {0, 0};
    int fd = open11_(&se, const_cast<char *>(piece.c_str()), 2, o_.blockSize);
    if (fd < 0) return failRecord("sbtopen", se);
    uint64_t bytes = 0, blocks = 0;
    if (!sendFile(in, o_.blockSize, bytes, blocks,
                  [&](char *b) { return write11_(&se, static_cast<uint32_t>(fd), b) == 0; })) {
        failRecord("sbtwrite", se);
        bserc se2 = {0, 0};
        if (close11_(&se2, static_cast<uint32_t>(fd), 2) != 0) failRecord("sbtclose", se2);
        return false;
    }
    if (close11_(&se, static_cast<uint32_t>(fd), 1) != 0) return failRecord("sbtclose", se);
    printf("%sbackup %s: %" PRIu64 " bytes in %" PRIu64 " blocks\n", tag_.c_str(), piece.c_str(),
           bytes, blocks);
    return true;
}

bool SbtChannel::restore(const std::string &piece, const std::string &file) {
    OutputFile out(file);
    if (out.fd < 0) {
        printf("%scannot create %s\n", tag_.c_str(), file.c_str());
        return false;
    }
    if (o_.sbt11) return restore11(piece, out.fd);
    if (ft_->sbtrestore(ctx_, 0, const_cast<char *>(piece.c_str()), o_.blockSize) != 0)
        return fail("sbtrestore");
    std::vector<char> buf(o_.blockSize);
    uint64_t blocks = 0;
    for (;;) {
        if (ft_->sbtread2(ctx_, 0, buf.data()) != 0) {
            uint64_t code = 0;
            char *native = nullptr;
            char *utf8 = nullptr;
            ft_->sbterror(ctx_, 0, &code, &native, &utf8);
            if (code == SBT_ERR_EOF) break;
            fail("sbtread2");
            ft_->sbtclose2(ctx_, 0);
            return false;
        }
        if (!writeAll(out.fd, buf.data(), buf.size())) {
            printf("%scannot write %s\n", tag_.c_str(), file.c_str());
            ft_->sbtclose2(ctx_, 0);
            return false;
        }
        ++blocks;
    }
    if (ft_->sbtclose2(ctx_, 0) != 0) return fail("sbtclose2");
    printf("%srestore %s: %" PRIu64 " blocks\n", tag_.c_str(), piece.c_str(), blocks);
    return true;
}

bool SbtChannel::restore11(const std::string &piece, int out) {
    bserc se = {0, 0};
    int fd = open11_(&se, const_cast<char *>(piece.c_str()), 1, o_.blockSize);
    if (fd < 0) return failRecord("sbtopen", se);
    std::vector<char> buf(o_.blockSize);
    uint64_t blocks = 0;
    for (;;) {
        if (read11_(&se, static_cast<uint32_t>(fd), buf.data()) != 0) {
            if (isEndOfData11(se)) break;
            failRecord("sbtread", se);
            bserc se2 = {0, 0};
            close11_(&se2, static_cast<uint32_t>(fd), 1);
            return false;
        }
        if (!writeAll(out, buf.data(), buf.size())) {
            printf("%scannot write the restored data of %s\n", tag_.c_str(), piece.c_str());
            bserc se2 = {0, 0};
            close11_(&se2, static_cast<uint32_t>(fd), 1);
            return false;
        }
        ++blocks;
    }
    bserc se3 = {0, 0};
    if (close11_(&se3, static_cast<uint32_t>(fd), 1) != 0) return failRecord("sbtclose", se3);
    printf("%srestore %s: %" PRIu64 " blocks\n", tag_.c_str(), piece.c_str(), blocks);
    return true;
}

bool SbtChannel::info(const std::vector<std::string> &pieces) {
    if (o_.sbt11) {
        bool ok = true;
        for (const std::string &p : pieces) {
            if (&p != &pieces.front() && !restart()) return false;
            bserc se = {0, 0};
            char **answer = info11_(&se, const_cast<char *>(p.c_str()));
            if (answer == nullptr) {
                ok = failRecord("sbtinfo", se);
                continue;
            }
            printf("%sinfo %s: pool '%s'\n", tag_.c_str(), p.c_str(),
                   answer[0] ? answer[0] : "<NULL>");
        }
        return ok;
    }
    std::vector<char *> names;
    for (const std::string &p : pieces) names.push_back(const_cast<char *>(p.c_str()));
    names.push_back(nullptr);
    sbtItem_t *answer = nullptr;
    if (ft_->sbtinfo2(ctx_, 0, names.data(), &answer) != 0) return fail("sbtinfo2");
    for (sbtItem_t *it = answer; it && it->type != SBTBFINFO_END; ++it) {
        switch (it->type) {
            case SBTBFINFO_NAME:
                printf("%sinfo %s:", tag_.c_str(), static_cast<char *>(it->value));
                break;
            case SBTBFINFO_NOTFOUND: printf(" not-found"); break;
            case SBTBFINFO_METHOD:
            case SBTBFINFO_SHARE:
            case SBTBFINFO_ORDER:
                printf(" %s=%" PRIu64,
                       it->type == SBTBFINFO_METHOD  ? "method"
                       : it->type == SBTBFINFO_SHARE ? "share"
                                                     : "order",
                       *static_cast<uint64_t *>(it->value));
                break;
            case SBTBFINFO_CRETIME:
            case SBTBFINFO_EXPTIME:
                printf(" %s=%" PRId64, it->type == SBTBFINFO_CRETIME ? "created" : "expires",
                       *static_cast<int64_t *>(it->value));
                break;
            case SBTBFINFO_LABEL: printf(" label=%s", static_cast<char *>(it->value)); break;
            case SBTBFINFO_MGMTCLASS: printf(" class=%s", static_cast<char *>(it->value)); break;
            default: printf(" type%" PRIu64, it->type);
        }
        if (it[1].type == SBTBFINFO_NAME || it[1].type == SBTBFINFO_END) printf("\n");
    }
    return true;
}

bool SbtChannel::remove(const std::vector<std::string> &pieces) {
    if (o_.sbt11) {
        bool ok = true;
        for (const std::string &p : pieces) {
            if (&p != &pieces.front() && !restart()) return false;
            bserc se = {0, 0};
            if (remove11_(&se, const_cast<char *>(p.c_str())) != 0)
                ok = failRecord("sbtremove", se);
            else
                printf("%sremove %s: done\n", tag_.c_str(), p.c_str());
        }
        return ok;
    }
    std::vector<char *> names;
    for (const std::string &p : pieces) names.push_back(const_cast<char *>(p.c_str()));
    names.push_back(nullptr);
    if (ft_->sbtremove2(ctx_, 0, names.data()) != 0) return fail("sbtremove2");
    for (const std::string &p : pieces) printf("%sremove %s: done\n", tag_.c_str(), p.c_str());
    return true;
}
