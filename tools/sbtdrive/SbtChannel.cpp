// SbtChannel.cpp - one RMAN channel against a media-management library.
#include "tools/sbtdrive/SbtChannel.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <inttypes.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tools/sbtdrive/BlockIo.h"
#include "tools/sbtdrive/ChannelLogs.h"
#include "tools/sbtdrive/InfoText.h"
#include "tools/sbtdrive/Progress.h"
#include "tools/sbtdrive/RestoreTarget.h"
#include "tools/sbtdrive/StopRequest.h"

namespace {

const unsigned char kCtxPattern = 0xA5;  // RMAN's area is not zeroed

// Version 1.1 end-of-data numbers of sbtread.
bool isEndOfData11(const bserc &se) {
    // Either number ends a restore normally; restore11() reports a failed read with another number
    // as an error.
    return se.oer == 7061 || se.oer == SBT_ERR_EOF;
}

// Version 1.1 answers of sbtinfo and sbtremove for a piece that is not there.
bool isNotFound11(const bserc &se) {
    // Both parts of the record must fit: 7080 with rc 2 is a missing piece, while 7080 with
    // another rc is reported as a failed call.
    return (se.oer == 7090 || se.oer == 7080) && se.rc == 2;
}

// An input file opened for reading; -1 when it cannot be.
struct InputFile {
    // Owned by this object, so that each return path of backup() closes the file.
    int fd;
    explicit InputFile(const std::string &path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~InputFile() {
        if (fd >= 0) close(fd);
    }
};

// "1 block", "2 blocks", "0 blocks".
std::string countOf(uint64_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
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
// false as soon as a read or a send fails or the piece must stop (why: the
// reason, empty for a failed send). bytes and blocks count what was taken.
template <class Send>
bool sendFile(int in, size_t blockSize, Progress &progress, uint64_t &bytes, uint64_t &blocks,
              std::string &why, Send send) {
    // With blocks of 65536 bytes, a file of 100000 bytes goes out as one full block and one with
    // 34464 bytes of data and 31072 zeros, which gives bytes = 100000 and blocks = 2. An empty
    // file sends no block and still succeeds.
    std::vector<char> buf(blockSize);
    for (;;) {
        // Set anew in each round, so why is empty when send fails below; the callers use that to
        // tell a library error from a stop or a read error.
        why = stopReason();
        if (!why.empty()) return false;
        ssize_t got = readUpTo(in, buf.data(), buf.size());
        if (got < 0) {
            why = std::string("cannot read the file: ") + strerror(errno);
            return false;
        }
        // Reached when the file is empty or its length is an exact multiple of the block size; no
        // block of padding alone is sent.
        if (got == 0) return true;
        const size_t n = static_cast<size_t>(got);
        // The buffer is reused, so without this a short last block would carry the tail of the
        // block before it.
        memset(buf.data() + n, 0, buf.size() - n);
        if (!send(buf.data())) return false;
        // Counts the file's own bytes without the padding, and only after send took the block.
        bytes += n;
        ++blocks;
        progress.update(bytes);
        // readUpTo() returns less than a full block only at the end of the file, so no further
        // read is needed.
        if (n < buf.size()) return true;
    }
}

}  // namespace

// Loads nothing yet. load() and then start() must succeed before a transfer or query, because
// those use the function pointers without checking them first.
SbtChannel::SbtChannel(const DriveOptions &opts, const std::string &tag) : o_(opts), tag_(tag) {}

SbtChannel::~SbtChannel() {
    // Only the context area is released here. An open session is not ended, so the caller has to
    // call end() first.
    free(ctx_);
    // The library stays loaded: RMAN does not unload it either.
}

void *SbtChannel::sym(const char *name) {
    return lib_ ? dlsym(lib_, name) : nullptr;
}

bool SbtChannel::load() {
    // RTLD_NOW resolves the library's function references at once, so a missing dependency shows
    // up here and not in the middle of a transfer.
    lib_ = dlopen(o_.library.c_str(), RTLD_NOW);
    if (lib_ == nullptr) return problem(std::string("cannot load ") + dlerror());
    init_ = reinterpret_cast<decltype(init_)>(sym("sbtinit"));
    open11_ = reinterpret_cast<decltype(open11_)>(sym("sbtopen"));
    write11_ = reinterpret_cast<decltype(write11_)>(sym("sbtwrite"));
    read11_ = reinterpret_cast<decltype(read11_)>(sym("sbtread"));
    close11_ = reinterpret_cast<decltype(close11_)>(sym("sbtclose"));
    info11_ = reinterpret_cast<decltype(info11_)>(sym("sbtinfo"));
    remove11_ = reinterpret_cast<decltype(remove11_)>(sym("sbtremove"));
    if (init_ == nullptr) return problem(o_.library + " has no sbtinit");
    // The version 1.1 entry points may be absent unless that version was asked for; the newer
    // calls come from the function table in start() and are not looked up here.
    if (o_.sbt11 && !(open11_ && write11_ && read11_ && close11_ && info11_ && remove11_))
        return problem(o_.library + " lacks the version 1.1 calls");
    return true;
}

// Returns false in every case, so that callers can report and fail in one statement, as in "return
// problem(...)" or "keep() || problem(...)".
bool SbtChannel::problem(const std::string &text) {
    fprintf(stderr, "sbtdrive: %s%s\n", tag_.c_str(), text.c_str());
    return false;
}

// For calls that answer with an error record: sbtinit and the version 1.1 calls. The newer calls
// go through fail() instead.
bool SbtChannel::failRecord(const char *func, const bserc &se) {
    return problem(std::string(func) + " failed: error record " + std::to_string(se.oer) + ", " +
                   std::to_string(se.rc));
}

// Asks sbterror about the call that just failed, so it needs the context set up by sbtinit2 and
// should run before another call goes to the library. The native text is preferred, then the UTF-8
// one.
bool SbtChannel::fail(const char *func) {
    uint64_t code = 0;
    char *native = nullptr;
    char *utf8 = nullptr;
    if (ft_ == nullptr || ft_->sbterror == nullptr ||
        ft_->sbterror(ctx_, 0, &code, &native, &utf8) != 0)
        return problem(std::string(func) + " failed: sbterror failed too");
    return problem(std::string(func) + " failed: code " + std::to_string(code) + ": " +
                   (native ? native : (utf8 ? utf8 : "<NULL>")));
}

bool SbtChannel::start() {
    // Preset to -1 so that a record the library leaves untouched is not shown as zeros.
    bserc se = {-1, -1};
    // Room for exactly the optional trace file and the end entry; another input item needs a
    // larger array.
    sbtItem_t in[2];
    size_t n = 0;
    if (!o_.traceFile.empty())
        in[n++] = {SBTINIT_IN_TRACEFILE, const_cast<char *>(o_.traceFile.c_str())};
    in[n++] = {SBTINIT_IN_END, nullptr};
    // On a restart this still points to the list of the previous session, which must not pass for
    // a new answer.
    out_ = nullptr;
    // Must be made before sbtinit is called: it notes the present lengths of the logs, and
    // linesSince() shows only what was added after them.
    ChannelLogs logs;
    if (init_(&se, in, &out_) != 0) {
        // The record holds only the failing step's code: its texts are in
        // the error logs.
        failRecord("sbtinit", se);
        // The log named last. The heading is printed when the log changes, and an empty value
        // after the loop means that no line was found.
        std::string shown;
        for (const ChannelLogs::Line &l : logs.linesSince()) {
            if (l.log != shown)
                fprintf(stderr, "%s  the error log %s says:\n", tag_.c_str(), l.log.c_str());
            shown = l.log;
            fprintf(stderr, "%s    %s\n", tag_.c_str(), l.text.c_str());
        }
        if (shown.empty()) {
            std::string where;
            for (const std::string &p : logs.paths()) where += (where.empty() ? "" : " or ") + p;
            fprintf(stderr, "%s  the library wrote no line of this channel to %s\n", tag_.c_str(),
                    where.c_str());
        }
        return false;
    }
    if (out_ == nullptr) return problem("sbtinit gave no output list");
    // The list has no count; the end entry is what stops the walk.
    for (sbtItem_t *it = out_; it->type != SBTINIT_OUT_END; ++it) {
        if (it->type == SBTINIT_OUT_FUNCTABLE) ft_ = static_cast<sbt_mms_fptr *>(it->value);
        if (it->type == SBTINIT_OUT_CTXSIZE && it->value)
            ctxSize_ = *static_cast<uint64_t *>(it->value);
    }
    if (ft_ == nullptr || ctxSize_ == 0)
        return problem("sbtinit gave no function table or context size");
    // A restart comes through here again, so the area of the previous session is released before a
    // new one of the size just reported is made.
    free(ctx_);
    ctx_ = static_cast<unsigned char *>(malloc(ctxSize_));
    if (ctx_ == nullptr)
        return problem("cannot allocate a context area of " + std::to_string(ctxSize_) + " bytes");
    // Filled with a nonzero pattern, so a library that relies on finding zeros here does not get
    // them.
    memset(ctx_, kCtxPattern, ctxSize_);
    // The items below hold pointers to these two locals, which therefore have to outlive the
    // sbtinit2 call.
    uint64_t level = o_.traceLevel;
    uint64_t vsn = o_.clientApiVsn;
    sbtItem_t in2[] = {{SBTINIT2_IN_TRACELEVEL, &level},
                       {SBTINIT2_IN_CLIENTVSN, &vsn},
                       {SBTINIT2_IN_END, nullptr}};
    if (ft_->sbtinit2 == nullptr || ft_->sbtinit2(ctx_, 0, in2, nullptr) != 0)
        return problem("sbtinit2 failed");  // no context to ask sbterror about
    // Set before the commands are sent: when one of them fails, start() returns false but the
    // session is open, and end() will still close it.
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
    // Cleared before the call, so a failed sbtend is reported once and a second end() does nothing
    // and returns true.
    started_ = false;
    if (ft_->sbtend == nullptr || ft_->sbtend(ctx_, 0) != 0) return fail("sbtend");
    return true;
}

bool SbtChannel::restart() {
    // When end() fails, no new session is started. A successful restart also sends the sbtcommand
    // texts again.
    return end() && start();
}

bool SbtChannel::printOutputList() {
    // There is a list only after sbtinit has answered in start().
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
                // Views the table of function pointers as an array of SBT_FPTR_SLOTS pointers, to
                // print F for a filled slot and - for an empty one.
                void **slots = static_cast<void **>(it->value);
                printf(" slots");
                for (int s = 0; s < SBT_FPTR_SLOTS; ++s) printf(" %c", slots[s] ? 'F' : '-');
                printf("\n");
                break;
            }
            case SBTINIT_OUT_PROXY: printf("%s\n", it->value ? " value-set" : ""); break;
            // Other values, those of unknown types included, are read as a pointer to a 64-bit
            // number.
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
    InputFile in(file);
    if (in.fd < 0) return problem("cannot open " + file + ": " + strerror(errno));
    // Only the piece name and the block size reach the version 1.1 library; the database name,
    // file type, maximum size, copy number and media pool are not passed on.
    if (o_.sbt11) return backup11(piece, in.fd);
    // Local copies, because the object items take non-const pointers.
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
    std::string why;
    Progress progress(tag_ + "backup " + piece, o_.channels > 1);
    if (!sendFile(in.fd, o_.blockSize, progress, bytes, blocks, why,
                  [&](char *b) { return ft_->sbtwrite2(ctx_, 0, b) == 0; })) {
        // The write error is asked for before the closing call below goes to the library.
        if (why.empty())
            fail("sbtwrite2");
        else
            problem("backup " + piece + " aborted: " + why);
        // Closes with the abort flag, so the partial piece is not ended like a complete one. The
        // backup counts as failed even when this close succeeds.
        if (ft_->sbtclose2(ctx_, SBTCLOSE2_ABORT) != 0) fail("sbtclose2");
        return false;
    }
    // The backup succeeds only if this close does; blocks that were all accepted are not enough.
    if (ft_->sbtclose2(ctx_, 0) != 0) return fail("sbtclose2");
    printf("%sbackup %s: %s in %s\n", tag_.c_str(), piece.c_str(),
           countOf(bytes, "byte", "bytes").c_str(), countOf(blocks, "block", "blocks").c_str());
    return true;
}

bool SbtChannel::backup11(const std::string &piece, int in) {
    bserc se = {0, 0};
    int fd = open11_(&se, const_cast<char *>(piece.c_str()), 2, o_.blockSize);
    if (fd < 0) return failRecord("sbtopen", se);
    uint64_t bytes = 0, blocks = 0;
    std::string why;
    Progress progress(tag_ + "backup " + piece, o_.channels > 1);
    if (!sendFile(in, o_.blockSize, progress, bytes, blocks, why,
                  [&](char *b) { return write11_(&se, static_cast<uint32_t>(fd), b) == 0; })) {
        if (why.empty())
            failRecord("sbtwrite", se);
        else
            problem("backup " + piece + " aborted: " + why);
        // A record of its own, so a failing close reports its own numbers and not those left from
        // the write.
        bserc se2 = {0, 0};
        if (close11_(&se2, static_cast<uint32_t>(fd), 2) != 0) failRecord("sbtclose", se2);
        return false;
    }
    // The last argument is 1 after a full transfer and 2 on the failure path above.
    if (close11_(&se, static_cast<uint32_t>(fd), 1) != 0) return failRecord("sbtclose", se);
    printf("%sbackup %s: %s in %s\n", tag_.c_str(), piece.c_str(),
           countOf(bytes, "byte", "bytes").c_str(), countOf(blocks, "block", "blocks").c_str());
    return true;
}

bool SbtChannel::restore(const std::string &piece, const std::string &file) {
    // Made before the library is asked for anything. Every return without keep() lets its
    // destructor remove the temporary file, so a failed restore does not leave a partial file
    // under the final name.
    RestoreTarget out(file);
    if (out.fd() < 0) return problem(out.error());
    if (o_.sbt11) {
        if (!restore11(piece, out.fd())) return false;
        return out.keep() || problem(out.error());
    }
    if (ft_->sbtrestore(ctx_, 0, const_cast<char *>(piece.c_str()), o_.blockSize) != 0)
        return fail("sbtrestore");
    std::vector<char> buf(o_.blockSize);
    uint64_t blocks = 0;
    Progress progress(tag_ + "restore " + piece, o_.channels > 1);
    for (;;) {
        const std::string why = stopReason();
        if (!why.empty()) {
            problem("restore " + piece + " aborted: " + why);
            ft_->sbtclose2(ctx_, 0);
            return false;
        }
        if (ft_->sbtread2(ctx_, 0, buf.data()) != 0) {
            // The end of the piece also arrives as a failed sbtread2, so the code from sbterror
            // decides: SBT_ERR_EOF leaves the loop, and any other code is a real failure.
            uint64_t code = 0;
            char *native = nullptr;
            char *utf8 = nullptr;
            ft_->sbterror(ctx_, 0, &code, &native, &utf8);
            if (code == SBT_ERR_EOF) break;
            fail("sbtread2");
            // The restore has already failed and been reported, so the result of this close is
            // ignored.
            ft_->sbtclose2(ctx_, 0);
            return false;
        }
        // Whole blocks are written, padding included: a piece made from 100000 bytes in blocks of
        // 65536 comes back as 131072 bytes.
        if (!writeAll(out.fd(), buf.data(), buf.size())) {
            problem("cannot write " + file + ": " + strerror(errno));
            ft_->sbtclose2(ctx_, 0);
            return false;
        }
        ++blocks;
        progress.update(blocks * o_.blockSize);
    }
    // The close must succeed before keep() gives the file its name, since the library can still
    // report a failure here.
    if (ft_->sbtclose2(ctx_, 0) != 0) return fail("sbtclose2");
    if (!out.keep()) return problem(out.error());
    printf("%srestore %s: %s\n", tag_.c_str(), piece.c_str(),
           countOf(blocks, "block", "blocks").c_str());
    return true;
}

// Writes to the descriptor of restore()'s temporary file and neither closes nor renames it; the
// caller does that after a true result.
bool SbtChannel::restore11(const std::string &piece, int out) {
    bserc se = {0, 0};
    int fd = open11_(&se, const_cast<char *>(piece.c_str()), 1, o_.blockSize);
    if (fd < 0) return failRecord("sbtopen", se);
    std::vector<char> buf(o_.blockSize);
    uint64_t blocks = 0;
    Progress progress(tag_ + "restore " + piece, o_.channels > 1);
    for (;;) {
        const std::string why = stopReason();
        if (!why.empty()) {
            problem("restore " + piece + " aborted: " + why);
            bserc se2 = {0, 0};
            close11_(&se2, static_cast<uint32_t>(fd), 1);
            return false;
        }
        if (read11_(&se, static_cast<uint32_t>(fd), buf.data()) != 0) {
            // The record itself tells the end of the data from an error; version 1.1 needs no
            // sbterror call for it.
            if (isEndOfData11(se)) break;
            failRecord("sbtread", se);
            bserc se2 = {0, 0};
            close11_(&se2, static_cast<uint32_t>(fd), 1);
            return false;
        }
        if (!writeAll(out, buf.data(), buf.size())) {
            problem("cannot write the restored data of " + piece + ": " + strerror(errno));
            bserc se2 = {0, 0};
            close11_(&se2, static_cast<uint32_t>(fd), 1);
            return false;
        }
        ++blocks;
        progress.update(blocks * o_.blockSize);
    }
    bserc se3 = {0, 0};
    if (close11_(&se3, static_cast<uint32_t>(fd), 1) != 0) return failRecord("sbtclose", se3);
    printf("%srestore %s: %s\n", tag_.c_str(), piece.c_str(),
           countOf(blocks, "block", "blocks").c_str());
    return true;
}

// True means that the question was answered, even if pieces are missing; missing is filled only
// then.
bool SbtChannel::missingPieces(const std::vector<std::string> &pieces,
                               std::vector<std::string> &missing) {
    std::vector<char *> names;
    for (const std::string &p : pieces) names.push_back(const_cast<char *>(p.c_str()));
    // sbtinfo2 gets no count, so the null pointer ends the list. The entries point into the
    // strings of pieces.
    names.push_back(nullptr);
    sbtItem_t *answer = nullptr;
    if (ft_->sbtinfo2(ctx_, 0, names.data(), &answer) != 0) return fail("sbtinfo2");
    missing = describeInfo(answer).missing;
    return true;
}

bool SbtChannel::info(const std::vector<std::string> &pieces) {
    bool ok = true;
    if (o_.sbt11) {
        for (const std::string &p : pieces) {
            // Version 1.1 gets a fresh session for each piece after the first. The test compares
            // addresses, not names, so a name given twice also restarts. A failed restart ends the
            // whole query.
            if (&p != &pieces.front() && !restart()) return false;
            bserc se = {0, 0};
            char **answer = info11_(&se, const_cast<char *>(p.c_str()));
            if (answer == nullptr) {
                // Both branches return false, so one bad piece makes the result false while the
                // remaining pieces are still asked for.
                ok = isNotFound11(se) ? problem("info " + p + ": no such piece")
                                      : failRecord("sbtinfo", se);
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
    // One call covers all the pieces here, so no restart is needed.
    if (ft_->sbtinfo2(ctx_, 0, names.data(), &answer) != 0) return fail("sbtinfo2");
    InfoText text = describeInfo(answer);
    for (const std::string &line : text.found) printf("%sinfo %s\n", tag_.c_str(), line.c_str());
    for (const std::string &name : text.missing) ok = problem("info " + name + ": no such piece");
    return ok;
}

bool SbtChannel::remove(const std::vector<std::string> &pieces) {
    bool ok = true;
    if (o_.sbt11) {
        for (const std::string &p : pieces) {
            // As in info(), the session is restarted before every piece but the first.
            if (&p != &pieces.front() && !restart()) return false;
            bserc se = {0, 0};
            if (remove11_(&se, const_cast<char *>(p.c_str())) == 0)
                printf("%sremove %s: done\n", tag_.c_str(), p.c_str());
            else
                ok = isNotFound11(se) ? problem("remove " + p + ": no such piece")
                                      : failRecord("sbtremove", se);
        }
        return ok;
    }
    // The library deletes what it finds and reports the rest to the server
    // only; which pieces are missing is asked first.
    std::vector<std::string> missing;
    // Has to come before the removal, as afterwards the removed pieces would be missing too. If
    // the question fails, nothing is removed.
    if (!missingPieces(pieces, missing)) return false;
    std::vector<char *> names;
    for (const std::string &p : pieces) names.push_back(const_cast<char *>(p.c_str()));
    names.push_back(nullptr);
    // Gets all the names, the missing ones included.
    if (ft_->sbtremove2(ctx_, 0, names.data()) != 0) return fail("sbtremove2");
    // For pieces A and B with only A present, this prints "remove A: done", reports B as no such
    // piece and returns false, although A was removed.
    for (const std::string &p : pieces) {
        bool gone = false;
        for (const std::string &m : missing) gone = gone || m == p;
        if (gone)
            ok = problem("remove " + p + ": no such piece");
        else
            printf("%sremove %s: done\n", tag_.c_str(), p.c_str());
    }
    return ok;
}
