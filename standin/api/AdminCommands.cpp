// AdminCommands.cpp - set-up and inspection of a stand-in server store.
#include "standin/api/AdminCommands.h"

#include "agents/common/zpmapi.h"
#include "standin/api/FaultRules.h"
#include "standin/api/ObjectFiles.h"
#include "standin/api/ServerModel.h"
#include "standin/api/StoreCheck.h"
#include "standin/api/StoreDb.h"

#include <openssl/evp.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace vrx {

// Runs the vaultrix-admin command line against a store directory. runAdmin reads the command word,
// opens the store and either calls that command's function or does the work inline; init is passed
// on before that open, because initStore opens the store itself with a different flag. The command
// functions receive the whole argument vector and the index i of their own first argument, which
// is 3 after --store DIR COMMAND. Listings go to out as tab-separated rows and messages go to err.
// A wrong command line gives status 2 with the full usage text, a failed store operation or lookup
// gives 1.
const char *const kAdminUsage =
    "usage: vaultrix-admin --store DIR COMMAND [ARGS]\n"
    "commands:\n"
    "  init [--kdf-iterations N]\n"
    "  node add NAME --password PW [--max-objects-per-txn N] [--expired]\n"
    "  node expire NAME\n"
    "  node password NAME --password PW\n"
    "  mc add NAME [--dest POOL] [--description TEXT] [--verexists N] [--verdeleted N]\n"
    "              [--retextra N] [--retonly N] [--media-class fixed|library] [--default]\n"
    "  objects\n"
    "  check\n"
    "  object dates ID --inserted SECONDS [--deactivated SECONDS]\n"
    "  filespaces\n"
    "  actlog\n"
    "  fault add CALL --rc RC [--nth N] [--count N] [--reason R] [--after-bytes N]\n"
    "  fault clear\n"
    "  fault list\n"
    "  journal [on|off]\n";

namespace {

// Accepts s only if all of it is a decimal number from lo to hi, both included. out is written on
// success alone, so a caller's default survives a refusal.
bool toNumber(const std::string &s, long lo, long hi, long &out) {
    if (s.empty()) return false;
    // strtol reports overflow through errno and never clears it, so a value left by an earlier
    // call would look like a failure here.
    errno = 0;
    char *end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // end must have reached the terminating NUL: "12x" stops at the x and is refused. The errno
    // test matters when hi is LONG_MAX, since strtol answers an overflow with LONG_MAX, which the
    // range test would let through.
    if (errno || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

// The text comes from the last error held by db, so build it before another store call is made.
std::string storeError(StoreDb &db) {
    return "cannot read the store: " + db.lastError();
}

// The exit status of a listing that ended with the statement's code rc.
int listEnd(StoreDb &db, int rc, std::ostream &err) {
    // A step loop ends on any code but SQLITE_ROW, so a read error looks like the end of the rows
    // until this test. Rows printed before the error stay in the output.
    if (rc == SQLITE_DONE) return 0;
    err << "vaultrix-admin: " << storeError(db) << "\n";
    return 1;
}

// Returns the status so that callers can print and leave in one statement.
int usage(std::ostream &err, const std::string &why) {
    err << "vaultrix-admin: " << why << "\n" << kAdminUsage;
    return 2;
}

// a[i] is the subcommand and a[i + 1] the node name; options start at i + 2. Apart from expire,
// the subcommand is looked at only after the options are parsed and a password is found, so an
// unknown subcommand without --password is answered with the password message.
int nodeCommand(StoreDb &db, const std::vector<std::string> &a, size_t i, std::ostream &err) {
    if (i + 1 >= a.size()) return usage(err, "node: subcommand and name required");
    const std::string &sub = a[i];
    const std::string &name = a[i + 1];
    if (sub == "expire") {
        Stmt s(db, "UPDATE nodes SET expired = 1 WHERE name = ?1");
        s.bind(1, upperName(name));
        // An UPDATE that matches no row still succeeds in SQLite, so the count of changed rows is
        // what tells whether the node exists.
        if (!s.run() || sqlite3_changes(db.handle()) != 1) {
            err << "vaultrix-admin: no node " << upperName(name) << "\n";
            return 1;
        }
        return 0;
    }
    std::string password;
    long maxObjs = 256;
    bool expired = false;
    for (size_t k = i + 2; k < a.size(); ++k) {
        // The k + 1 test guards the read of the value; an option given last without its value
        // falls through to the unknown-option answer. The ++k steps over the value so that the
        // loop does not take it for an option.
        if (a[k] == "--password" && k + 1 < a.size()) {
            password = a[++k];
        } else if (a[k] == "--max-objects-per-txn" && k + 1 < a.size()) {
            if (!toNumber(a[++k], 0, 65535, maxObjs))
                return usage(err, "--max-objects-per-txn must be 0 to 65535");
        } else if (a[k] == "--expired" && sub == "add") {
            // Accepted for add alone; with another subcommand the same word ends as an unknown
            // option.
            expired = true;
        } else {
            return usage(err, "node: unknown option " + a[k]);
        }
    }
    if (password.empty()) return usage(err, "node: --password is required");
    std::string why;
    if (sub == "add") {
        if (!addNode(db, name, password, static_cast<int>(maxObjs), expired, why)) {
            err << "vaultrix-admin: " << why << "\n";
            return 1;
        }
        return 0;
    }
    if (sub == "password") {
        Found set = setNodePassword(db, name, password, false);
        if (set != Found::yes) {
            // Two failures share this branch: Found::no means that the node does not exist, and
            // the remaining outcome is reported as a store error.
            err << "vaultrix-admin: "
                << (set == Found::no ? "no node " + upperName(name) : storeError(db)) << "\n";
            return 1;
        }
        return 0;
    }
    return usage(err, "node: unknown subcommand " + sub);
}

// Collects the options into an McRow and adds it in one call; fields without an option keep the
// defaults of McRow.
int mcCommand(StoreDb &db, const std::vector<std::string> &a, size_t i, std::ostream &err) {
    if (i + 1 >= a.size() || a[i] != "add") return usage(err, "mc add NAME expected");
    McRow mc;
    mc.name = a[i + 1];
    bool makeDefault = false;
    for (size_t k = i + 2; k < a.size(); ++k) {
        long v = 0;
        // Reads the value after the current option into field. It moves k past the value only on
        // success, and because k is captured by reference this advances the option loop itself. On
        // failure field is unchanged and the caller ends with a usage error.
        auto num = [&](int &field) {
            if (k + 1 >= a.size() || !toNumber(a[k + 1], 0, 9999, v)) return false;
            field = static_cast<int>(v);
            ++k;
            return true;
        };
        if (a[k] == "--dest" && k + 1 < a.size()) {
            mc.destination = upperName(a[++k]);
        } else if (a[k] == "--description" && k + 1 < a.size()) {
            mc.description = a[++k];
        } else if (a[k] == "--verexists") {
            if (!num(mc.verExists)) return usage(err, "--verexists must be 0 to 9999");
        } else if (a[k] == "--verdeleted") {
            if (!num(mc.verDeleted)) return usage(err, "--verdeleted must be 0 to 9999");
        } else if (a[k] == "--retextra") {
            if (!num(mc.retExtra)) return usage(err, "--retextra must be 0 to 9999");
        } else if (a[k] == "--retonly") {
            if (!num(mc.retOnly)) return usage(err, "--retonly must be 0 to 9999");
        } else if (a[k] == "--media-class" && k + 1 < a.size()) {
            std::string m = a[++k];
            if (m == "fixed")
                mc.mediaClass = ZPM_MEDIA_FIXED;
            else if (m == "library")
                mc.mediaClass = ZPM_MEDIA_LIBRARY;
            else
                return usage(err, "--media-class must be fixed or library");
        } else if (a[k] == "--default") {
            makeDefault = true;
        } else {
            return usage(err, "mc add: unknown option " + a[k]);
        }
    }
    std::string why;
    if (!addMc(db, mc, why)) {
        err << "vaultrix-admin: " << why << "\n";
        return 1;
    }
    // Done after addMc has succeeded, so a refused class is never made the default. If this write
    // fails, the status is 1 although addMc has already succeeded.
    if (makeDefault && !db.setSetting("default_mc", upperName(mc.name))) {
        err << "vaultrix-admin: " << db.lastError() << "\n";
        return 1;
    }
    return 0;
}

// Backdates an object, as if the server had stored (and deactivated) it
// then: times in seconds since 1970.
int objectCommand(StoreDb &db, const std::vector<std::string> &a, size_t i, std::ostream &err) {
    // -1 means "not given". It cannot clash with a given time, since toNumber accepts values from
    // 1 up.
    long id = 0, inserted = -1, deactivated = -1;
    if (i + 1 >= a.size() || a[i] != "dates" || !toNumber(a[i + 1], 1, LONG_MAX, id))
        return usage(err, "object dates ID expected");
    // Options come in pairs: the name and its value.
    for (size_t k = i + 2; k < a.size(); k += 2) {
        // An unknown option name gives a null field, which the next test must check before *field
        // is used. For "object dates 7 --inserted 1000", i is 3, the name is at k = 5 and the
        // value at 6.
        long *field = a[k] == "--inserted"      ? &inserted
                      : a[k] == "--deactivated" ? &deactivated
                                                : nullptr;
        if (field == nullptr || k + 1 >= a.size() || !toNumber(a[k + 1], 1, LONG_MAX, *field))
            return usage(err, "object dates: --inserted and --deactivated take seconds");
    }
    if (inserted < 0) return usage(err, "object dates: --inserted is required");
    // The row is loaded first for two reasons: to report a missing object, and to have its present
    // deactivation date for the update below.
    ObjectRow r;
    Found f = loadObject(db, id, r);
    if (f != Found::yes) {
        err << "vaultrix-admin: "
            << (f == Found::no ? "no object " + std::to_string(id) : storeError(db)) << "\n";
        return 1;
    }
    // Both dates are always written. Without --deactivated the loaded deactDate goes back in, so
    // the column keeps its value.
    Stmt u(db, "UPDATE objects SET ins_date = ?1, deact_date = ?2 WHERE id = ?3");
    u.bind(1, static_cast<int64_t>(inserted))
        .bind(2, deactivated >= 0 ? static_cast<int64_t>(deactivated) : r.deactDate)
        .bind(3, static_cast<int64_t>(id));
    return u.run() ? 0 : 1;
}

// May be run on a store that already exists: the STANDARD class and the default settings are added
// only where they are missing. Takes either no further arguments or exactly the option and its
// value.
int initStore(const std::string &dir, const std::vector<std::string> &a, size_t i,
              std::ostream &err) {
    long iterations = 0;  // 0: keep what the store has (a new store: the default)
    if (i < a.size()) {
        if (a.size() != i + 2 || a[i] != "--kdf-iterations" ||
            !toNumber(a[i + 1], 1, kMaxKdfIterations, iterations))
            return usage(
                err, "init: --kdf-iterations must be 1 to " + std::to_string(kMaxKdfIterations));
    }
    StoreDb db;
    std::string why;
    if (!db.open(dir, true, why)) {
        err << "vaultrix-admin: " << why << "\n";
        return 1;
    }
    McRow existing;
    Found standard = loadMc(db, "STANDARD", existing);
    std::string defaultMc;
    Found haveDefault = db.setting("default_mc", defaultMc);
    // Both lookups are checked before anything is added, so that a failed read is not mistaken for
    // a missing class or setting.
    if (standard == Found::error || haveDefault == Found::error) {
        err << "vaultrix-admin: " << storeError(db) << "\n";
        return 1;
    }
    if (standard == Found::no) {
        McRow mc;
        mc.name = "STANDARD";
        mc.description = "Default management class";
        if (!addMc(db, mc, why)) {
            err << "vaultrix-admin: " << why << "\n";
            return 1;
        }
    }
    // An existing default class marks a store whose settings are in place; its domain, policy set
    // and journal switch are then left alone. The && chain stops at the first failed write, so
    // lastError() speaks of that one.
    if (defaultMc.empty() &&
        !(db.setSetting("default_mc", "STANDARD") && db.setSetting("domain", "STANDARD") &&
          db.setSetting("policy_set", "STANDARD") && db.setSetting("journal", "0"))) {
        err << "vaultrix-admin: " << db.lastError() << "\n";
        return 1;
    }
    // Zero can only mean that the option was absent, since its lowest accepted value is 1.
    if (iterations > 0 && !setKdfIterations(db, static_cast<int>(iterations))) {
        err << "vaultrix-admin: " << db.lastError() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

// Reads the file in blocks of 65536 bytes, so memory use does not grow with the file.
std::string fileSha256(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "-";
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    if (!ctx || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
        // EVP_MD_CTX_free accepts null, so one branch serves both a failed allocation and a failed
        // initialisation.
        EVP_MD_CTX_free(ctx);
        return "-";
    }
    char buf[65536];
    while (in) {
        in.read(buf, sizeof buf);
        // The last read usually comes up short and sets the stream's fail state, yet its bytes
        // count. A file of 70000 bytes gives 65536 and then 4464, and gcount() supplies the second
        // length.
        if (in.gcount() > 0) EVP_DigestUpdate(ctx, buf, static_cast<size_t>(in.gcount()));
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx, md, &n);
    EVP_MD_CTX_free(ctx);
    std::string hex;
    // Two hex digits and the NUL. %02x keeps the leading zero, so byte 10 becomes "0a" and the 32
    // bytes of the digest always give 64 characters.
    char h[3];
    for (unsigned i = 0; i < n; ++i) {
        std::snprintf(h, sizeof h, "%02x", md[i]);
        hex += h;
    }
    return hex;
}

int runAdmin(const std::vector<std::string> &a, std::ostream &out, std::ostream &err) {
    if (a.size() < 3 || a[0] != "--store")
        return usage(err, "--store DIR and a command are required");
    const std::string &dir = a[1];
    const std::string &cmd = a[2];
    // Must come before the open below, which fails for a directory that has not been initialised.
    if (cmd == "init") return initStore(dir, a, 3, err);
    StoreDb db;
    std::string why;
    if (!db.open(dir, false, why)) {
        err << "vaultrix-admin: " << why << " (run init first)\n";
        return 1;
    }
    if (cmd == "node") return nodeCommand(db, a, 3, err);
    if (cmd == "mc") return mcCommand(db, a, 3, err);
    if (cmd == "object") return objectCommand(db, a, 3, err);
    if (cmd == "check") {
        if (a.size() != 3) return usage(err, "check takes no arguments");
        return checkStore(db, out, err);
    }
    if (cmd == "objects") {
        std::vector<ObjectRow> rows;
        if (!listObjects(db, "", rows)) {
            err << "vaultrix-admin: " << storeError(db) << "\n";
            return 1;
        }
        for (const ObjectRow &r : rows) {
            // Any state other than ZPM_ACTIVE is shown as INACTIVE. The hash is computed from the
            // data file during the listing, and a file that cannot be opened shows "-" without
            // failing the command.
            out << r.id << '\t' << r.fs << '\t' << r.hl << '\t' << r.ll << '\t' << r.owner << '\t'
                << (r.state == ZPM_ACTIVE ? "ACTIVE" : "INACTIVE") << '\t' << r.bytes << '\t'
                << fileSha256(objectPath(dir, r.dataFile)) << '\n';
        }
        return 0;
    }
    if (cmd == "filespaces") {
        Stmt s(db,
               "SELECT node, name, type, occupancy, db_size FROM filespaces ORDER BY node, name");
        int rc;
        // Rows are printed as they are read, so the outcome is known only after the loop; rc
        // carries it to listEnd.
        while ((rc = s.step()) == SQLITE_ROW)
            out << s.text(0) << '\t' << s.text(1) << '\t' << s.text(2) << '\t' << s.i64(3) << '\t'
                << s.i64(4) << '\n';
        return listEnd(db, rc, err);
    }
    if (cmd == "actlog") {
        std::vector<ActlogRow> rows;
        if (!listActlog(db, rows)) {
            err << "vaultrix-admin: " << storeError(db) << "\n";
            return 1;
        }
        for (const ActlogRow &r : rows)
            out << r.severity << '\t' << r.msgId << '\t' << r.appName << '\t' << r.text << '\n';
        return 0;
    }
    if (cmd == "fault") {
        if (a.size() < 4) return usage(err, "fault add|clear|list expected");
        if (a[3] == "clear") return clearFaultRules(db) ? 0 : 1;
        if (a[3] == "list") {
            std::vector<FaultRule> rules;
            if (!listFaultRules(db, rules)) {
                err << "vaultrix-admin: " << storeError(db) << "\n";
                return 1;
            }
            for (const FaultRule &r : rules)
                out << r.id << '\t' << r.func << '\t' << r.rc << '\t' << r.nth << '\t' << r.count
                    << '\t' << r.reason << '\t' << r.afterBytes << '\t' << r.seen << '\t' << r.fired
                    << '\n';
            return 0;
        }
        if (a[3] == "add") {
            FaultRule rule;
            // Everything after "add" belongs to the rule. A rule that does not parse is a usage
            // error with status 2, while a parsed rule that cannot be added gives 1.
            if (!parseFaultRule(std::vector<std::string>(a.begin() + 4, a.end()), rule, why))
                return usage(err, why);
            if (!addFaultRule(db, rule, why)) {
                err << "vaultrix-admin: " << why << "\n";
                return 1;
            }
            return 0;
        }
        return usage(err, "fault add|clear|list expected");
    }
    if (cmd == "journal") {
        // With on or off the switch is stored and nothing is printed; without an argument the
        // recorded calls are listed. Any other form is a usage error.
        if (a.size() == 4 && (a[3] == "on" || a[3] == "off"))
            return db.setSetting("journal", a[3] == "on" ? "1" : "0") ? 0 : 1;
        if (a.size() != 3) return usage(err, "journal [on|off]");
        Stmt s(db, "SELECT ts, pid, handle, func, args, rc FROM journal ORDER BY id");
        int rc;
        while ((rc = s.step()) == SQLITE_ROW)
            out << s.i64(0) << '\t' << s.i64(1) << '\t' << s.i64(2) << '\t' << s.text(3) << '\t'
                << s.text(4) << '\t' << s.i64(5) << '\n';
        return listEnd(db, rc, err);
    }
    return usage(err, "unknown command " + cmd);
}

}  // namespace vrx
