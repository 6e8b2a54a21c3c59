// The stand-in SQL tool running a catalogue script (see CatalogScript.h).
#include "standin/sqlplus/CatalogScript.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "standin/sqlplus/CatalogFixture.h"

namespace sqlstandin {

namespace {

const int kColumnWidth = 1024;  // HANDLE is VARCHAR2(1024)

// tolower is undefined for negative values, which a plain char above 127 can have, hence the cast.
std::string lower(std::string s) {
    for (char &c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string &s) {
    // The carriage return is included so that scripts with CRLF line ends read the same.
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> words(const std::string &s) {
    std::istringstream in(s);
    std::vector<std::string> v;
    std::string w;
    while (in >> w) v.push_back(w);
    return v;
}

// An exit status of "exit failure", "exit success", "exit N".
int exitCode(const std::string &word) {
    const std::string w = lower(word);
    if (w.empty() || w == "success") return 0;
    if (w == "failure") return 1;
    if (w == "warning") return 2;
    // Text that is no number gives 0 through atoi, so an unknown word counts as success.
    return atoi(w.c_str());
}

// A date in the session's format as "YYYY-MM-DD HH:MM:SS"; false when the
// text does not match it. Only the elements MM, DD, YYYY, HH24, MI, SS.
bool parseDate(const std::string &text, const std::string &format, std::string *iso) {
    if (format.empty()) return false;  // DD-MON-RR: no numeric month
    const std::string f = lower(format);
    // Month and day start at 1 so that a format without them passes the range check: "2024" under
    // YYYY becomes "2024-01-01 00:00:00".
    int v[6] = {0, 1, 1, 0, 0, 0};  // year, month, day, hour, minute, second
    size_t t = 0;
    for (size_t i = 0; i < f.size();) {
        static const struct {
            const char *name;
            int field;
        } elements[] = {{"yyyy", 0}, {"mm", 1}, {"dd", 2}, {"hh24", 3}, {"mi", 4}, {"ss", 5}};
        bool matched = false;
        for (const auto &e : elements) {
            const size_t n = strlen(e.name);
            if (f.compare(i, n, e.name) != 0) continue;
            // Takes the whole run of digits, whatever the element's length. "3/7/2024" therefore
            // fits MM/DD/YYYY, while "20240307" under YYYYMMDD is refused because its first run
            // has eight digits.
            size_t start = t;
            while (t < text.size() && isdigit(static_cast<unsigned char>(text[t]))) ++t;
            if (t == start || t - start > 4) return false;
            v[e.field] = atoi(text.substr(start, t - start).c_str());
            i += n;
            matched = true;
            break;
        }
        if (matched) continue;
        if (t >= text.size() || text[t] != f[i]) return false;
        ++t;
        ++i;
    }
    // Text left over after the format is used up is a mismatch too.
    if (t != text.size()) return false;
    if (v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 23 || v[4] > 59 || v[5] > 59)
        return false;
    char buf[64];
    // Zero padding gives the fixed form in which the fixture keeps its completion times.
    snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", v[0], v[1], v[2], v[3], v[4], v[5]);
    *iso = buf;
    return true;
}

// user[/password][@connect]. A password in double quotes may hold '/' and
// '@'; a bare one ends at the first '@' and cannot hold a '/'. false for a
// login the tool cannot read, which it refuses.
bool splitLogin(const std::string &l, std::string *user, std::string *password,
                std::string *connect) {
    // For example, u1/"a/b@c"@db gives user u1, password a/b@c and connect string db, while u1@db
    // gives an empty password.
    const size_t end = l.find_first_of("/@");
    *user = l.substr(0, end);
    password->clear();
    connect->clear();
    if (end == std::string::npos) return true;
    size_t at = end;
    if (l[end] == '/') {
        const size_t p = end + 1;
        if (p < l.size() && l[p] == '"') {
            const size_t close = l.find('"', p + 1);
            if (close == std::string::npos) return false;
            *password = l.substr(p + 1, close - p - 1);
            // After the closing quote only the end or the '@' of the connect string may follow.
            at = close + 1;
            if (at < l.size() && l[at] != '@') return false;
        } else {
            at = l.find('@', p);
            *password = l.substr(p, at == std::string::npos ? at : at - p);
            if (password->find('/') != std::string::npos) return false;
        }
    }
    // Without a connect string at is npos or the length of the text, so connect stays empty.
    if (at < l.size()) *connect = l.substr(at + 1);
    return true;
}

// The words SPOOL takes after its file name.
bool spoolOption(const std::string &word) {
    static const char *const options[] = {"cre", "create", "rep", "replace", "app", "append"};
    for (const char *o : options)
        if (lower(word) == o) return true;
    return false;
}

// The state of one run. The fixture and the journal belong to the caller and must outlive it; the
// spool file is the Run's own.
class Run {
public:
    Run(CatalogFixture &fixture, Failure failure, FILE *journal)
        : fixture_(fixture), failure_(failure), journal_(journal) {}
    // A script may end without SPOOL OFF; closing here writes out what is still buffered.
    ~Run() {
        if (spool_) fclose(spool_);
    }

    int run(const std::string &script);

private:
    // One line of output: into the spool when one is open, to the screen
    // unless term is off.
    void emit(const std::string &line) {
        if (spool_) fprintf(spool_, "%s\n", line.c_str());
        if (term_) printf("%s\n", line.c_str());
    }
    void journal(const std::string &line) {
        // The journal is optional; with a null one, nothing is recorded.
        if (journal_) fprintf(journal_, "%s\n", line.c_str());
    }
    bool login(const std::string &line);
    void runLines(std::istream &in);
    void spool(const std::string &line);
    // A SQL error: its lines; true when whenever sqlerror ends the run.
    bool sqlError(const std::string &code);
    bool command(const std::string &line);  // false: not a command of the tool
    std::string substitute(const std::string &line);
    bool statement(const std::string &sql);  // false: the run ends
    bool select(const std::string &view, const std::string &from, const std::string &to);

    CatalogFixture &fixture_;
    Failure failure_;
    FILE *journal_;
    FILE *spool_ = nullptr;
    bool term_ = true;
    bool heading_ = true;
    bool trimspool_ = false;
    bool define_ = true;  // substitution variables (&name) are replaced
    int pagesize_ = 14;
    int linesize_ = 80;
    // 0 is off; otherwise the smallest number of rows that gets a count line.
    int feedback_ = 6;
    int sqlErrorExit_ = -1;  // -1: continue
    // Empty until ALTER SESSION sets it, and until then parseDate refuses every date.
    std::string dateFormat_;
    std::string connect_;
    UserKind kind_ = UserKind::none;
    // Stops runLines before its next line. It is kept between the profile and the script, so an
    // exit in the profile also prevents the script from running.
    bool ended_ = false;
    int status_ = 0;
};

bool Run::login(const std::string &line) {
    std::string user, password;
    // An unreadable login leaves connect_ empty, which leads to the ORA-01017 message below.
    const bool readable = splitLogin(trim(line), &user, &password, &connect_);
    bool knownConnect = false;
    kind_ = failure_ == Failure::refuse || !readable
                ? UserKind::none
                : fixture_.login(user, password, connect_, &knownConnect);
    if (kind_ == UserKind::none) {
        journal("login " + user + "@" + connect_ + " refused");
        // A wrong password for a known connect string gives ORA-01017, an unknown connect string
        // ORA-12154. Printed directly, so SET TERM has no say. The journal line above names user
        // and connect string but not the password.
        printf("ERROR:\n%s\n\n\nSP2-0751: Unable to connect to Oracle.  Exiting SQL*Plus\n",
               knownConnect || failure_ == Failure::refuse || connect_.empty()
                   ? "ORA-01017: invalid username/password; logon denied"
                   : "ORA-12154: TNS:could not resolve the connect identifier specified");
        return false;
    }
    journal("login " + user + "@" + connect_ +
            (kind_ == UserKind::catalog ? " catalog" : " instance"));
    return true;
}

bool Run::sqlError(const std::string &code) {
    emit("ERROR at line 1:");
    emit(code);
    emit("");
    journal("error " + code);
    // With errorInSpool the WHENEVER setting is passed over: the error text lands in the output
    // and the script carries on. Callers return the negated result, as their own false means that
    // the run ends.
    if (sqlErrorExit_ >= 0 && failure_ != Failure::errorInSpool) {
        status_ = sqlErrorExit_;
        ended_ = true;
        return true;
    }
    return false;
}

// SPOOL OFF, or SPOOL with a file name, in double quotes when it holds
// blanks, and an optional CREATE, REPLACE or APPEND.
void Run::spool(const std::string &line) {
    const size_t after = line.find_first_of(" \t");
    const std::string rest = after == std::string::npos ? "" : trim(line.substr(after));
    // SPOOL without an argument changes nothing.
    if (rest.empty()) return;
    if (lower(rest) == "off") {
        if (spool_) fclose(spool_);
        spool_ = nullptr;
        return;
    }
    std::string name, tail;
    if (rest[0] == '"') {
        const size_t close = rest.find('"', 1);
        if (close == std::string::npos) {
            printf("SP2-0768: Illegal SPOOL command\n");
            return;
        }
        name = rest.substr(1, close - 1);
        tail = trim(rest.substr(close + 1));
    } else {
        const size_t blank = rest.find_first_of(" \t");
        name = rest.substr(0, blank);
        tail = blank == std::string::npos ? "" : trim(rest.substr(blank));
    }
    // Checked before the current spool is closed, so an illegal command leaves that spool running.
    if (!tail.empty() && !spoolOption(tail)) {
        printf("SP2-0768: Illegal SPOOL command\n");
        return;
    }
    if (spool_) fclose(spool_);
    spool_ = fopen(name.c_str(), "w");
    // The run goes on without a spool; later lines then reach the screen alone, if term is on.
    if (!spool_) printf("SP2-0606: Cannot create SPOOL file \"%s\"\n", name.c_str());
}

// True means the line is dealt with, which includes SET names not listed here: they are accepted
// without effect. False hands the line to runLines as the start of a statement.
bool Run::command(const std::string &line) {
    const std::vector<std::string> w = words(line);
    if (w.empty()) return true;
    const std::string c = lower(w[0]);
    if (c == "spool") {
        spool(line);
        return true;
    }
    if (c == "set") {
        const std::string name = w.size() > 1 ? lower(w[1]) : "";
        const std::string value = w.size() > 2 ? lower(w[2]) : "";
        const int number = atoi(value.c_str());
        if (name == "term" || name == "termout") term_ = value != "off";
        if (name == "heading") heading_ = value != "off";
        if (name == "pagesize") pagesize_ = number;
        // Zero and negative numbers are ignored, because select steps through a handle by
        // linesize_ and would not advance with 0.
        if (name == "linesize" && number > 0) linesize_ = number;
        if (name == "trimspool") trimspool_ = value == "on";
        if (name == "define") define_ = value != "off";
        if (name == "feedback") feedback_ = value == "off" ? 0 : value == "on" ? 1 : number;
        return true;
    }
    if (c == "whenever") {
        if (w.size() >= 3 && lower(w[2]) == "exit") {
            // A missing word gives 0, which still ends the run at an error, since only -1 stands
            // for continue. WHENEVER OSERROR is accepted but changes nothing.
            const int code = exitCode(w.size() > 3 ? w[3] : "");
            if (lower(w[1]) == "sqlerror") sqlErrorExit_ = code;
        } else if (w.size() >= 3 && lower(w[1]) == "sqlerror") {
            sqlErrorExit_ = -1;
        }
        return true;
    }
    if (c == "prompt") {
        // Skips leading blanks first, so that the blank found is the one after the word PROMPT.
        const size_t at = line.find_first_of(" \t", line.find_first_not_of(" \t"));
        emit(at == std::string::npos ? "" : trim(line.substr(at)));
        return true;
    }
    if (c == "quit" || c == "exit") {
        // The exitFail mode gives 1 whatever status the script asks for.
        status_ = failure_ == Failure::exitFail ? 1 : exitCode(w.size() > 1 ? w[1] : "");
        ended_ = true;
        return true;
    }
    return false;
}

bool Run::select(const std::string &view, const std::string &from, const std::string &to) {
    // Written before any check, so the journal also shows queries that are then refused.
    journal("select " + view + " from " + (from.empty() ? "-" : from) + " to " +
            (to.empty() ? "-" : to));
    // Both modes raise the same error; sqlError tells them apart. queryFail obeys WHENEVER
    // SQLERROR, errorInSpool lets the script go on.
    if (failure_ == Failure::queryFail || failure_ == Failure::errorInSpool)
        return !sqlError("ORA-01031: insufficient privileges");
    // A catalogue owner sees just rc_backup_piece and an instance user just v$backup_piece; for
    // the other view the answer is that it does not exist.
    const bool visible = (view == "rc_backup_piece" && kind_ == UserKind::catalog) ||
                         (view == "v$backup_piece" && kind_ == UserKind::instance);
    if (!visible) return !sqlError("ORA-00942: table or view does not exist");
    std::string isoFrom, isoTo;
    // An empty bound is not parsed and stays empty, which the fixture takes as no upper limit for
    // the end.
    if ((!from.empty() && !parseDate(from, dateFormat_, &isoFrom)) ||
        (!to.empty() && !parseDate(to, dateFormat_, &isoTo)))
        return !sqlError("ORA-01861: literal does not match format string");
    std::vector<std::string> rows;
    if (!fixture_.handles(view, connect_, isoFrom, isoTo, &rows))
        return !sqlError("ORA-00604: error occurred at recursive SQL level 1");
    // The smaller of line and column: 80 for a line size of 80, 1024 for one of 2000.
    const int width = linesize_ < kColumnWidth ? linesize_ : kColumnWidth;
    if (heading_ && pagesize_ > 0 && !rows.empty()) {
        emit("HANDLE");
        emit(std::string(static_cast<size_t>(width), '-'));
    }
    for (const std::string &h : rows) {
        // A value wider than the line goes on over as many lines as it needs.
        for (size_t at = 0; at == 0 || at < h.size(); at += static_cast<size_t>(linesize_)) {
            std::string piece = h.substr(at, static_cast<size_t>(linesize_));
            if (!trimspool_ && piece.size() < static_cast<size_t>(width))
                piece.append(static_cast<size_t>(width) - piece.size(), ' ');
            emit(piece);
        }
    }
    // With the initial 6, five rows get no count line and six do; an empty result is reported
    // whenever feedback is on.
    if (feedback_ > 0 && rows.empty()) {
        emit("");
        emit("no rows selected");
    } else if (feedback_ > 0 && static_cast<int>(rows.size()) >= feedback_) {
        emit("");
        emit(rows.size() == 1 ? "1 row selected."
                              : std::to_string(rows.size()) + " rows selected.");
    }
    // The rows are already out, but the rest of the script is dropped and the status is 0, so
    // success alone does not show that the script reached its end.
    if (failure_ == Failure::noEnd) {
        status_ = 0;
        ended_ = true;
    }
    return true;
}

// The statement's tokens: words (lower case), quoted texts (kept as they
// are, with their quotes), the operators >= and <=, '=' and ';'.
std::vector<std::string> tokens(const std::string &sql) {
    std::vector<std::string> v;
    for (size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '\'') {
            const size_t end = sql.find('\'', i + 1);
            // An unclosed quote gives no tokens at all, which statement answers with ORA-00900.
            if (end == std::string::npos) return {};
            v.push_back(sql.substr(i, end - i + 1));
            i = end + 1;
        } else if ((c == '>' || c == '<') && i + 1 < sql.size() && sql[i + 1] == '=') {
            v.push_back(sql.substr(i, 2));
            i += 2;
        } else if (c == '=' || c == ';') {
            v.push_back(std::string(1, c));
            ++i;
        } else {
            size_t end = i;
            while (end < sql.size() && !isspace(static_cast<unsigned char>(sql[end])) &&
                   strchr("'<>=;", sql[end]) == nullptr)
                ++end;
            v.push_back(lower(sql.substr(i, end - i)));
            i = end;
        }
    }
    // The closing semicolon is dropped so that statement can compare exact token counts.
    if (!v.empty() && v.back() == ";") v.pop_back();
    return v;
}

// The text of a quoted token, false for any other.
bool quoted(const std::string &token, std::string *text) {
    // The length test comes first, since front and back need a character and a lone quote is not a
    // pair.
    if (token.size() < 2 || token.front() != '\'' || token.back() != '\'') return false;
    *text = token.substr(1, token.size() - 2);
    return true;
}

bool matches(const std::vector<std::string> &t, size_t from,
             const std::vector<std::string> &words) {
    // Checked before comparing, so the indexes below stay within t.
    if (t.size() < from + words.size()) return false;
    for (size_t i = 0; i < words.size(); ++i)
        if (t[from + i] != words[i]) return false;
    return true;
}

bool Run::statement(const std::string &sql) {
    const std::vector<std::string> t = tokens(sql);
    std::string format, view, from, to;
    // The count must be exactly 6, as in alter session set nls_date_format = 'YYYY-MM-DD'; the
    // size test also makes t[5] valid.
    if (t.size() == 6 && matches(t, 0, {"alter", "session", "set", "nls_date_format", "="}) &&
        quoted(t[5], &format)) {
        dateFormat_ = format;
        journal("date format " + dateFormat_);
        if (feedback_ > 0) {
            emit("");
            emit("Session altered.");
        }
        return true;
    }
    // select handle from VIEW [where completion_time >= 'A' [and completion_time <= 'B']]
    const bool ofPieces = t.size() >= 4 && matches(t, 0, {"select", "handle", "from"}) &&
                          (t[3] == "rc_backup_piece" || t[3] == "v$backup_piece");
    if (ofPieces && t.size() == 4) return select(t[3], "", "");
    // Eight tokens are a query with a lower bound: select handle from VIEW where completion_time
    // >= 'A'. The four more for the upper bound make twelve. The counts are tested first, so t[7]
    // and t[11] exist when read.
    const bool isSelect =
        (t.size() == 8 || t.size() == 12) && matches(t, 0, {"select", "handle", "from"}) &&
        (t[3] == "rc_backup_piece" || t[3] == "v$backup_piece") &&
        matches(t, 4, {"where", "completion_time", ">="}) && quoted(t[7], &from) &&
        (t.size() == 8 || (matches(t, 8, {"and", "completion_time", "<="}) && quoted(t[11], &to)));
    if (isSelect) return select(t[3], from, to);
    // Any other wording is an SQL error, even if a real database would accept it.
    return !sqlError("ORA-00900: invalid SQL statement");
}

int Run::run(const std::string &script) {
    std::istringstream in(script);
    std::string line;
    // The login line does not go through substitute, so an '&' in a password is kept. A refused
    // login returns before the profile or any statement is run.
    if (!std::getline(in, line) || !login(line)) return 1;
    if (failure_ == Failure::hang) {
        journal("hang");
        // Flushed before the wait, so the entry can be read while the run hangs and survives if
        // the process is killed. After about a minute the run continues normally.
        if (journal_) fflush(journal_);
        for (int i = 0; i < 60; ++i) sleep(1);
    }
    // The site profile runs after every login, before the script.
    const char *home = getenv("ORACLE_HOME");
    if (home != nullptr && home[0] != '\0') {
        std::ifstream profile(std::string(home) + "/sqlplus/admin/glogin.sql");
        if (profile) {
            journal("site profile");
            // Uses the same Run as the script, so settings made by the profile stay in force for
            // it.
            runLines(profile);
        }
    }
    runLines(in);
    return status_;
}

// While define is on, "&name" (or "&&name", with an optional "." after it)
// asks for a value, as the real tool does; nobody answers a script's run,
// so the variable stands for nothing.
std::string Run::substitute(const std::string &line) {
    if (!define_) return line;
    std::string out;
    for (size_t i = 0; i < line.size();) {
        // Steps over one or two '&'. In "&&v.x" the name is v, the dot is consumed with it, and
        // "x" remains.
        size_t name = i + 1 + (i + 1 < line.size() && line[i + 1] == '&' ? 1 : 0);
        size_t end = name;
        while (end < line.size() &&
               (isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
            ++end;
        // An '&' with no name after it is ordinary text, so "a & b" stays as it is.
        if (line[i] != '&' || end == name) {
            out += line[i++];
            continue;
        }
        // The question goes straight to the screen: neither the spool nor SET TERM affects it.
        printf("Enter value for %s: \n", line.substr(name, end - name).c_str());
        i = end < line.size() && line[end] == '.' ? end + 1 : end;
    }
    return out;
}

void Run::runLines(std::istream &in) {
    std::string line;
    std::string sql;
    while (!ended_ && std::getline(in, line)) {
        const std::string t = substitute(trim(line));
        // Commands are looked for only between statements; once one has begun, a line such as "set
        // ..." is part of its SQL.
        if (sql.empty()) {
            if (t.empty()) continue;
            const std::string first = lower(words(t)[0]);
            // select and alter go straight to gathering, as does a line that command does not
            // know; such a line takes in the following ones until a semicolon ends it.
            if (first != "select" && first != "alter" && command(t)) continue;
        }
        sql += (sql.empty() ? "" : " ") + t;
        // The semicolon must be the last character of a line. A statement still open when the
        // input ends is dropped unrun.
        if (!t.empty() && t.back() == ';') {
            const bool go = statement(sql);
            sql.clear();
            if (!go) break;
        }
    }
}

}  // namespace

// A null, empty or unknown mode gives a normal run.
Failure failureFromMode(const char *mode) {
    const std::string m = mode ? mode : "";
    if (m == "refuse") return Failure::refuse;
    if (m == "queryfail") return Failure::queryFail;
    if (m == "errorinspool") return Failure::errorInSpool;
    if (m == "exitfail") return Failure::exitFail;
    if (m == "noend") return Failure::noEnd;
    if (m == "hang") return Failure::hang;
    return Failure::none;
}

bool scriptArgument(int argc, char **argv, std::string *path) {
    std::string line;
    // A path with blanks may arrive split over several arguments, so they are joined again: -S,
    // @"my and dir/a.sql" give the path my dir/a.sql.
    for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
    for (size_t i = 0; i < line.size(); ++i) {
        // The '@' must start the line or follow a blank; the one in user@db is therefore not taken
        // for a script.
        if (line[i] != '@' || (i > 0 && line[i - 1] != ' ')) continue;
        if (i + 1 < line.size() && line[i + 1] == '"') {
            const size_t close = line.find('"', i + 2);
            if (close == std::string::npos) return false;
            *path = line.substr(i + 2, close - i - 2);
        } else {
            const size_t end = line.find(' ', i + 1);
            *path = line.substr(i + 1, end == std::string::npos ? end : end - i - 1);
        }
        return true;
    }
    return false;
}

int runCatalogScript(const std::string &script, const std::string &fixturePath, Failure failure,
                     FILE *journal) {
    CatalogFixture fixture;
    std::string err;
    // err stays empty when no fixture path was given, as open is then not tried.
    if (fixturePath.empty() || !fixture.open(fixturePath, false, &err)) {
        printf("ERROR:\nORA-12162: TNS:net service name is incorrectly specified (%s)\n",
               err.c_str());
        return 1;
    }
    Run r(fixture, failure, journal);
    const int status = r.run(script);
    // Also written after a refused login, as "exit 1", so it closes the journal of every run that
    // got past opening the fixture.
    if (journal) fprintf(journal, "exit %d\n", status);
    fflush(stdout);
    return status;
}

}  // namespace sqlstandin
