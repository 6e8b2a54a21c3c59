// ClientOptions.cpp - options file reader of the stand-in client library.
#include "standin/api/ClientOptions.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace vrx {

namespace {

// The longest line of the file.
const size_t kMaxLine = 4096;

// The cast matters: toupper is undefined for negative values, which a plain char can hold for
// bytes above 127.
std::string upper(std::string s) {
    for (auto &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Carriage returns are stripped too, so files with CRLF line ends read the same. For "  ab " b is
// 2 and e is 3, which gives a length of 2.
std::string trim(const std::string &s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Leaves out untouched when the word is not recognised.
bool yesNo(const std::string &v, int &out) {
    std::string u = upper(v);
    if (u == "YES" || u == "ON" || u == "1") {
        out = 1;
        return true;
    }
    if (u == "NO" || u == "OFF" || u == "0") {
        out = 0;
        return true;
    }
    return false;
}

}  // namespace

// "8.1.13" gives 8, 1, 13 and sublevel 0. "8.1" fails for having too few fields, and "8.1.13."
// fails because a digit must follow each dot. The result is written only after the whole text was
// accepted.
bool parseLevel(const std::string &text, Level &out) {
    // version.release.level[.sublevel]: decimal digits only, nothing else.
    unsigned v[4] = {0, 0, 0, 0};
    int fields = 0;
    size_t i = 0;
    for (;;) {
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        unsigned long x = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            x = x * 10 + static_cast<unsigned long>(text[i++] - '0');
            // Tested after each digit, so x stays far below overflow however long the number is.
            if (x > 65535) return false;
        }
        v[fields++] = static_cast<unsigned>(x);
        if (i == text.size()) break;
        if (fields == 4 || text[i++] != '.') return false;
    }
    if (fields < 3) return false;
    out.version = v[0];
    out.release = v[1];
    out.level = v[2];
    out.subLevel = v[3];
    return true;
}

// Shared by the options file and the session options. Keywords match in any case. A refused value
// sets err and leaves the options as they were.
bool applyClientOption(const std::string &keyword, const std::string &value, ClientOptions &out,
                       std::string &err) {
    std::string k = upper(keyword);
    std::string u = upper(value);
    if (k == "STOREDIR") {
        out.storeDir = value;
    } else if (k == "NODENAME") {
        if (value.size() > 64) {
            err = "NODENAME longer than 64 characters";
            return false;
        }
        // Kept in upper case, so the spelling in the file makes no difference.
        out.nodeName = u;
    } else if (k == "PASSWORDACCESS") {
        if (u == "PROMPT")
            out.passwordAccess = 0;
        else if (u == "GENERATE")
            out.passwordAccess = 1;
        else {
            err = "PASSWORDACCESS must be PROMPT or GENERATE";
            return false;
        }
    } else if (k == "PASSWORDDIR") {
        out.passwordDir = value;
    } else if (k == "SERVERNAME") {
        if (value.empty() || value.size() > 64) {
            err = "SERVERNAME must have 1 to 64 characters";
            return false;
        }
        out.serverName = value;
    } else if (k == "SERVERADDRESS") {
        out.serverAddress = value;
    } else if (k == "SERVERPORT") {
        char *end = nullptr;
        unsigned long p = std::strtoul(value.c_str(), &end, 10);
        // Empty text needs its own test: strtoul stops at once on the closing NUL and returns 0,
        // which would pass as a valid number.
        if (value.empty() || *end != '\0' || p > 65535) {
            err = "SERVERPORT must be a number up to 65535";
            return false;
        }
        out.serverPort = static_cast<unsigned>(p);
    } else if (k == "COMMMETHOD") {
        if (u == "TCPIP")
            out.commMethod = 1;
        else if (u == "NAMEDPIPE")
            out.commMethod = 2;
        else if (u == "SHAREDMEM")
            out.commMethod = 3;
        else {
            err = "COMMMETHOD must be TCPIP, NAMEDPIPE or SHAREDMEM";
            return false;
        }
    } else if (k == "COMPRESSION") {
        if (!yesNo(value, out.compression)) {
            err = "COMPRESSION must be YES or NO";
            return false;
        }
    } else if (k == "COMPRESSALWAYS") {
        if (!yesNo(value, out.compressAlways)) {
            err = "COMPRESSALWAYS must be YES or NO";
            return false;
        }
    } else if (k == "APILEVEL") {
        if (!parseLevel(value, out.apiLevel)) {
            err = "APILEVEL must be version.release.level[.sublevel]";
            return false;
        }
    } else if (k == "SERVERLEVEL") {
        if (!parseLevel(value, out.serverLevel)) {
            err = "SERVERLEVEL must be version.release.level[.sublevel]";
            return false;
        }
    } else if (k == "GETCHUNK") {
        // A server whose transport hands the data over in smaller pieces.
        char *end = nullptr;
        unsigned long n = std::strtoul(value.c_str(), &end, 10);
        // unsigned long may be wider than the 32 bits that fit the target, so the range is tested
        // before the cast.
        if (value.empty() || *end != '\0' || n > 0xFFFFFFFFul) {
            err = "GETCHUNK must be a number of bytes";
            return false;
        }
        out.getChunk = static_cast<unsigned>(n);
    } else {
        err = "unknown option " + keyword;
        return false;
    }
    return true;
}

// Starts from default options and stops at the first bad line, with its number in err. A keyword
// given twice keeps the later value. After a failure out may hold the lines read so far.
bool readClientOptions(const std::string &path, ClientOptions &out, std::string &err) {
    out = ClientOptions();
    out.path = path;
    std::FILE *in = std::fopen(path.c_str(), "r");
    if (in == nullptr) {
        err = "cannot open the options file " + path;
        return false;
    }
    std::string line;
    int lineNo = 0;
    bool ok = true;
    for (;;) {
        // A line is read whole, and never more than kMaxLine characters of
        // it: a file without line ends (a device) cannot grow it.
        line.clear();
        int c;
        bool any = false, tooLong = false, nul = false;
        while ((c = std::getc(in)) != EOF && c != '\n') {
            any = true;
            if (c == '\0') nul = true;
            // A line of exactly 4096 characters is accepted; the next character marks it as too
            // long and ends the reading.
            if (line.size() < kMaxLine)
                line += static_cast<char>(c);
            else
                tooLong = true;
            if (tooLong) break;
        }
        // A last line without a line end still counts, because any is set; the following pass
        // reads nothing and ends the loop.
        if (!any && c == EOF) break;
        ++lineNo;
        if (tooLong || nul) {
            err = path + " line " + std::to_string(lineNo) +
                  (tooLong ? ": longer than " + std::to_string(kMaxLine) + " characters"
                           : ": holds a NUL byte");
            ok = false;
            break;
        }
        std::string t = trim(line);
        if (t.empty() || t[0] == '*' || t[0] == '#') continue;
        // The keyword ends at the first blank or tab and the rest is the value, so a value may
        // contain blanks. A keyword alone gets an empty value.
        size_t sp = t.find_first_of(" \t");
        std::string key = t.substr(0, sp);
        std::string value = sp == std::string::npos ? "" : trim(t.substr(sp));
        if (!applyClientOption(key, value, out, err)) {
            err = path + " line " + std::to_string(lineNo) + ": " + err;
            ok = false;
            break;
        }
    }
    // getc returns EOF for a read error as well as for the end of the file; without this test a
    // partly read file would pass as complete.
    if (ok && std::ferror(in)) {
        err = "cannot read the options file " + path;
        ok = false;
    }
    std::fclose(in);
    if (!ok) return false;
    if (out.storeDir.empty()) {
        err = path + ": STOREDIR is missing";
        return false;
    }
    // Defaults that depend on other settings wait until the whole file is read, since the lines
    // may come in any order.
    if (out.serverAddress.empty()) out.serverAddress = out.storeDir;
    if (out.passwordDir.empty()) {
        size_t slash = path.rfind('/');
        // The password directory defaults to that of the options file: "/etc/a.opt" gives "/etc",
        // "a.opt" gives ".", and "/a.opt" gives an empty text that becomes "/".
        out.passwordDir = slash == std::string::npos ? "." : path.substr(0, slash);
        if (out.passwordDir.empty()) out.passwordDir = "/";
    }
    return true;
}

// Applies blank-separated tokens of the form -KEY=value on top of the file's options. A value
// cannot contain blanks here. Tokens that are malformed, unknown or refused are skipped without an
// error.
void applySessionOptions(const char *text, ClientOptions &out) {
    if (text == nullptr) return;
    std::istringstream in(text);
    std::string tok;
    while (in >> tok) {
        if (tok.size() < 2 || tok[0] != '-') continue;
        size_t eq = tok.find('=');
        if (eq == std::string::npos) continue;
        // For "-compression=yes" eq is 12, so 11 characters after the dash form the keyword.
        std::string key = tok.substr(1, eq - 1);
        std::string k = upper(key);
        // The store, the node and the password source belong to the options file.
        if (k == "STOREDIR" || k == "NODENAME" || k == "PASSWORDACCESS" || k == "PASSWORDDIR")
            continue;
        // The option is tried on a copy, which replaces the real options only if it was accepted.
        ClientOptions trial = out;
        std::string err;
        if (applyClientOption(key, tok.substr(eq + 1), trial, err)) out = trial;
    }
}

}  // namespace vrx
