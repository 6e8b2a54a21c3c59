// ApiState.cpp - process state, the call frame and record helpers.
#include "standin/api/ApiState.h"

#include "standin/api/CallJournal.h"

#include <pthread.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

namespace vrx {

namespace {
// Keeps the single process state and provides the frame and helpers that the exported calls share.
// apiCall takes the lock, drops anything inherited over a fork, consults the fault rules, runs the
// body and writes the journal row, in that order. Bodies find their session by handle and use the
// reset and close helpers to bring it back to idle. The remaining functions convert between the
// API's fixed-size records and ordinary strings and integers.
ProcessState *gState = nullptr;

// Runs in the child of every fork, so that no call has to ask for its pid.
void markForked() {
    // Only a flag is set here; the real work waits for forgetParent in the child's next call.
    // gState can be null again after releaseProcessState.
    if (gState) gState->forked = true;
}
}  // namespace

ProcessState &processState() {
    if (!gState) {
        gState = new ProcessState();
        gState->pid = ::getpid();
        // The static makes the registration happen once, even if the state is released and created
        // anew.
        static bool registered = ::pthread_atfork(nullptr, nullptr, markForked) == 0;
        (void)registered;
    }
    return *gState;
}

// Released when the library is unloaded (or the process ends), so that a
// host that loads and unloads the library does not keep its state behind.
// A connection inherited across fork belongs to the parent: never close it.
__attribute__((destructor)) static void releaseProcessState() {
    if (!gState) return;
    // True in a forked child that has made no call since the fork, because forgetParent would have
    // updated pid.
    if (gState->pid != 0 && gState->pid != ::getpid()) {
        gState->sessions.clear();
        gState->db.abandon();
    }
    delete gState;
    gState = nullptr;
}

namespace {

// A child of fork must not use the parent's database connection or sessions.
void forgetParent(ProcessState &st) {
    if (!st.forked) return;
    st.forked = false;
    if (st.setUp) {
        st.sessions.clear();
        st.db.abandon();
        // Makes the child run its own set-up before it can start sessions.
        st.setUp = false;
    }
    st.pid = ::getpid();
}

// Gives a kDataCall rule its byte count: the row's bytes while sending, the delivered bytes while
// getting, and 0 in other states or for an unknown handle.
int64_t currentObjectBytes(ProcessState &st, uint32_t handle) {
    auto it = st.sessions.find(handle);
    if (it == st.sessions.end()) return 0;
    const Session &s = it->second;
    if (s.state == SessState::Sending) return s.current.row.bytes;
    if (s.state == SessState::GettingObj) return s.getDelivered;
    return 0;
}

}  // namespace

int apiCall(const char *func, uint32_t handle, unsigned flags,
            const std::function<int(Call &)> &body) {
    ProcessState &st = processState();
    std::lock_guard<std::recursive_mutex> lock(st.mu);
    Call c;
    c.func = func;
    c.handle = handle;
    int rc = ZPM_RC_STORE_ERROR;
    if (!(flags & kKeepsCause)) {
        st.causeRc = 0;
        st.cause.clear();
    }
    try {
        forgetParent(st);
        // Rules that cannot be read are no answer "no rule": the call answers
        // the store's error, unless it needs nothing of the store.
        bool unreadable = false;
        if (st.setUp) {
            unreadable = !st.rules.look(st.db);
            if (!unreadable && st.rules.faultsFor(func)) {
                int64_t bytes = (flags & kDataCall) ? currentObjectBytes(st, handle) : 0;
                Found f = consumeFault(st.db, func, bytes, c.fault);
                unreadable = f == Found::error;
                c.faultFired = f == Found::yes;
                st.rules.forget();
            }
        }
        if (unreadable && !(flags & kNeedsNoStore))
            rc = ZPM_RC_STORE_ERROR;
        else if (c.faultFired && !(flags & kOwnFault))
            rc = c.fault.rc;
        else
            rc = body(c);
        if (rc == ZPM_RC_STORE_ERROR && st.causeRc == 0 && !st.db.readOnlyCause().empty())
            answerWithCause(rc, "The server store " + st.db.dir() + " is open for reading only (" +
                                    st.db.readOnlyCause() + "): nothing can be written to it.");
        if (st.setUp) st.rules.lookIfUnknown(st.db);
        if (st.setUp && st.rules.journal()) {
            std::string args = c.args;
            if (c.faultFired)
                args +=
                    (args.empty() ? "" : " ") + std::string("fault=") + std::to_string(c.fault.rc);
            journalWrite(st.db, st.pid, c.handle, func, args, rc);
        }
        if (st.cleanUpAfterCall) {
            st.cleanUpAfterCall = false;
            st.db.close();
            st.setUp = false;
        }
    } catch (...) {
        rc = ZPM_RC_STORE_ERROR;
    }
    return rc;
}

int answerWithCause(int rc, const std::string &cause) {
    ProcessState &st = processState();
    st.causeRc = rc;
    st.cause = cause;
    return rc;
}

Session *findSession(uint32_t handle) {
    ProcessState &st = processState();
    if (handle == 0) return nullptr;
    auto it = st.sessions.find(handle);
    // The pointer stays valid while other sessions come and go, as std::map does not move its
    // entries; erasing this one ends it.
    return it == st.sessions.end() ? nullptr : &it->second;
}

int usableSession(uint32_t handle, Session *&s) {
    s = findSession(handle);
    if (s == nullptr) return ZPM_RC_INVALID_HANDLE;
    if (s->expiredOnly) return ZPM_RC_PASSWORD_EXPIRED;
    return ZPM_RC_OK;
}

void closeGetObject(Session &s) {
    if (s.getFd >= 0) ::close(s.getFd);
    // Marks the descriptor as closed, so a repeated call does not close a number that may since
    // belong to another file.
    s.getFd = -1;
    s.getRemaining = 0;
    s.getDelivered = 0;
}

void closeGet(Session &s) {
    closeGetObject(s);
    s.getList.clear();
    s.getIndex = 0;
}

void resetTransaction(Session &s) {
    // Temporary files are discarded before the records naming them are cleared.
    if (s.haveCurrent) discardTemp(s.current.file);
    for (PendingObject &o : s.objects) discardTemp(o.file);
    s.objects.clear();
    s.deletes.clear();
    s.groupActions.clear();
    s.haveCurrent = false;
    s.current = PendingObject();
    s.doomReason = 0;
    s.nextIsLeader = false;
    s.nextMemberOf = 0;
}

void endSession(Session &s) {
    resetTransaction(s);
    closeGet(s);
    s.query.close();
    s.state = SessState::Idle;
}

void copyField(char *dst, size_t size, const std::string &src) {
    if (size == 0) return;
    // Cuts long text to leave room for the terminator: a 10-character source in an 8-byte field
    // keeps 7 characters.
    size_t n = src.size() < size - 1 ? src.size() : size - 1;
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

bool boundedText(const char *p, size_t size, std::string &out) {
    // The search stops at size, so a field filled to the end without a NUL is refused and not read
    // past.
    const void *nul = std::memchr(p, '\0', size);
    if (nul == nullptr) return false;
    out.assign(p, static_cast<const char *>(nul) - p);
    return true;
}

bool keyFromObjName(const S_zpmObjName *n, ObjectKey &out) {
    if (n == nullptr) return false;
    // On failure out may be partly filled, as fs is stored before hl is examined.
    if (!boundedText(n->fs, sizeof n->fs, out.fs) || !boundedText(n->hl, sizeof n->hl, out.hl) ||
        !boundedText(n->ll, sizeof n->ll, out.ll))
        return false;
    out.objType = n->objType;
    return true;
}

std::string nameArgs(const ObjectKey &k) {
    return " fs=" + k.fs + " hl=" + k.hl + " ll=" + k.ll;
}

dsStruct64_t toDs64(int64_t v) {
    dsStruct64_t d;
    uint64_t u = static_cast<uint64_t>(v);
    // For example, 4294967301 splits into hi 1 and lo 5.
    d.hi = static_cast<dsUint32_t>(u >> 32);
    d.lo = static_cast<dsUint32_t>(u & 0xffffffffu);
    return d;
}

int64_t fromDs64(const dsStruct64_t &v) {
    // hi is widened first, because shifting a 32-bit value by 32 is undefined.
    return static_cast<int64_t>((static_cast<uint64_t>(v.hi) << 32) | v.lo);
}

dsmDate toDsmDate(int64_t unixSeconds) {
    dsmDate d;
    std::memset(&d, 0, sizeof d);
    if (unixSeconds <= 0) return d;
    time_t t = static_cast<time_t>(unixSeconds);
    struct tm tm;
    if (::localtime_r(&t, &tm) == nullptr) return d;
    // struct tm counts years from 1900 and months from 0. The result is in local time.
    d.year = static_cast<dsUint16_t>(tm.tm_year + 1900);
    d.month = static_cast<dsUint8_t>(tm.tm_mon + 1);
    d.day = static_cast<dsUint8_t>(tm.tm_mday);
    d.hour = static_cast<dsUint8_t>(tm.tm_hour);
    d.minute = static_cast<dsUint8_t>(tm.tm_min);
    d.second = static_cast<dsUint8_t>(tm.tm_sec);
    return d;
}

int64_t fromDsmDate(const dsmDate &d) {
    if (d.year == 0) return 0;
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    tm.tm_min = d.minute;
    tm.tm_sec = d.second;
    // Lets mktime work out daylight saving; the zero left by memset would claim standard time and
    // shift summer dates by an hour.
    tm.tm_isdst = -1;
    time_t t = ::mktime(&tm);
    // A failed conversion gives -1, so it becomes 0, as do dates before 1970.
    return t < 0 ? 0 : static_cast<int64_t>(t);
}

}  // namespace vrx
