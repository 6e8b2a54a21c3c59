// FaultRules.cpp - parser, store and atomic consumption of fault rules.
#include "standin/api/FaultRules.h"

#include "agents/common/zpmapi.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace vrx {

namespace {

// Parses fault rules from argument lists, keeps them as rows of the faults table and decides
// whether a given call must fail. parseFaultRule checks a rule without touching the store,
// addFaultRule saves it, and consumeFault then counts calls against it. The seen and fired
// counters live in the row itself, so the processes that open the same store share a rule's
// progress. A used-up rule stays listed until clearFaultRules empties the table.
#define ZPM_API_FN(name, ret, params, args) #name,
// Each entry of the .def list expands to its name as a string literal, so a function added there
// is accepted here too.
const char *const kNames[] = {
#include "agents/common/zpmApiFunctions.def"
};
#undef ZPM_API_FN

bool toInt(const std::string &s, int64_t lo, int64_t hi, int64_t &out) {
    if (s.empty()) return false;
    // strtoll sets errno on overflow but does not clear it on success, so a leftover value would
    // reject a good number.
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    // The number must reach the end of the text, so 12x is refused, and so is abc, where nothing
    // is converted.
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// ruleFrom reads these columns by position, so both must keep the same order.
const char *const kRuleCols = "id, func, rc, nth, count, reason, after_bytes, seen, fired";

FaultRule ruleFrom(const Stmt &s) {
    FaultRule r;
    r.id = s.i64(0);
    r.func = s.text(1);
    r.rc = static_cast<int>(s.i64(2));
    r.nth = s.i64(3);
    r.count = s.i64(4);
    r.reason = static_cast<int>(s.i64(5));
    r.afterBytes = s.i64(6);
    r.seen = s.i64(7);
    r.fired = s.i64(8);
    return r;
}

}  // namespace

bool isApiFunctionName(const std::string &name) {
    for (const char *n : kNames)
        if (name == n) return true;
    return false;
}

bool parseFaultRule(const std::vector<std::string> &args, FaultRule &out, std::string &err) {
    out = FaultRule();
    if (args.empty()) {
        err = "fault add: the API function name is missing";
        return false;
    }
    if (!isApiFunctionName(args[0])) {
        err = "fault add: " + args[0] + " is not an API function";
        return false;
    }
    out.func = args[0];
    // A flag is needed because 0 is a legal --rc value and also the field's default.
    bool haveRc = false;
    // Options come in pairs after the name, so a last option without its value is caught before
    // args[i + 1] is read. A repeated option overwrites the earlier value.
    for (size_t i = 1; i < args.size(); i += 2) {
        const std::string &opt = args[i];
        if (i + 1 >= args.size()) {
            err = "fault add: " + opt + " needs a value";
            return false;
        }
        const std::string &val = args[i + 1];
        int64_t v = 0;
        if (opt == "--rc") {
            if (!toInt(val, SHRT_MIN, SHRT_MAX, v)) {
                err = "fault add: --rc must be a 16-bit signed number";
                return false;
            }
            out.rc = static_cast<int>(v);
            haveRc = true;
        } else if (opt == "--nth") {
            if (!toInt(val, 1, INT64_MAX, v)) {
                err = "fault add: --nth must be 1 or more";
                return false;
            }
            out.nth = v;
        } else if (opt == "--count") {
            if (!toInt(val, 1, INT64_MAX, v)) {
                err = "fault add: --count must be 1 or more";
                return false;
            }
            out.count = v;
        } else if (opt == "--reason") {
            if (!toInt(val, 0, USHRT_MAX, v)) {
                err = "fault add: --reason must be a 16-bit unsigned number";
                return false;
            }
            out.reason = static_cast<int>(v);
        } else if (opt == "--after-bytes") {
            if (out.func != "zpmSendData" && out.func != "zpmGetData") {
                err = "fault add: --after-bytes applies to zpmSendData and zpmGetData only";
                return false;
            }
            if (!toInt(val, 0, INT64_MAX, v)) {
                err = "fault add: --after-bytes must be 0 or more";
                return false;
            }
            out.afterBytes = v;
        } else {
            err = "fault add: unknown option " + opt;
            return false;
        }
    }
    if (!haveRc) {
        err = "fault add: --rc is required";
        return false;
    }
    return true;
}

bool addFaultRule(StoreDb &db, const FaultRule &r, std::string &err) {
    Stmt s(db,
           "INSERT INTO faults (func, rc, nth, count, reason, after_bytes) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    s.bind(1, r.func)
        .bind(2, r.rc)
        .bind(3, r.nth)
        .bind(4, r.count)
        .bind(5, r.reason)
        .bind(6, r.afterBytes);
    if (!s.run()) {
        err = db.lastError();
        return false;
    }
    return true;
}

bool clearFaultRules(StoreDb &db) {
    return db.exec("DELETE FROM faults");
}

bool listFaultRules(StoreDb &db, std::vector<FaultRule> &out) {
    out.clear();
    Stmt s(db, (std::string("SELECT ") + kRuleCols + " FROM faults ORDER BY id").c_str());
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) out.push_back(ruleFrom(s));
    return rc == SQLITE_DONE;
}

Found consumeFault(StoreDb &db, const char *func, int64_t bytesSoFar, FaultRule &hit) {
    if (!db.isOpen()) return Found::no;
    {
        // Cheap read first: most calls meet no rule at all.
        Stmt any(db, "SELECT 1 FROM faults WHERE func = ?1 AND fired < count LIMIT 1");
        any.bindText(1, func);
        Found f = any.find();
        if (f != Found::yes) return f;
    }
    if (!db.beginWrite()) return Found::error;
    bool fires = false;
    {
        Stmt s(db, (std::string("SELECT ") + kRuleCols +
                    " FROM faults WHERE func = ?1 AND fired < count ORDER BY id")
                       .c_str());
        s.bindText(1, func);
        std::vector<FaultRule> rules;
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) rules.push_back(ruleFrom(s));
        if (rc != SQLITE_DONE) {
            db.rollback();
            return Found::error;
        }
        for (FaultRule &r : rules) {
            if (r.afterBytes >= 0 && bytesSoFar < r.afterBytes) continue;
            ++r.seen;
            bool now = !fires && r.seen >= r.nth;
            if (now) {
                ++r.fired;
                hit = r;
                fires = true;
            }
            Stmt up(db, "UPDATE faults SET seen = ?1, fired = ?2 WHERE id = ?3");
            up.bind(1, r.seen).bind(2, r.fired).bind(3, r.id);
            if (!up.run()) {
                db.rollback();
                return Found::error;
            }
        }
    }
    if (!db.commit()) {
        db.rollback();
        return Found::error;
    }
    return fires ? Found::yes : Found::no;
}

}  // namespace vrx
