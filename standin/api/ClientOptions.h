// ClientOptions.h - the stand-in client library's own options file.
//
// One "KEYWORD value" per line, keywords case-insensitive, '*' or '#' starts
// a comment line. A line longer than 4096 characters or holding a NUL byte
// makes the file invalid. Keywords (see README.md): STOREDIR, NODENAME,
// PASSWORDACCESS, PASSWORDDIR, SERVERNAME, SERVERADDRESS, SERVERPORT,
// COMMMETHOD, COMPRESSION, COMPRESSALWAYS, APILEVEL, SERVERLEVEL.
#ifndef STANDIN_API_CLIENTOPTIONS_H
#define STANDIN_API_CLIENTOPTIONS_H

#include <string>

namespace vrx {

struct Level {
    unsigned version = 7, release = 1, level = 3, subLevel = 0;
};

struct ClientOptions {
    std::string path;         // the options file itself
    std::string storeDir;     // STOREDIR (required)
    std::string nodeName;     // NODENAME, upper case
    int passwordAccess = 0;   // PASSWORDACCESS prompt (0) | generate (1)
    std::string passwordDir;  // PASSWORDDIR: generate mode's client password store
    std::string serverName = "VAULTRIX";
    std::string serverAddress;  // SERVERADDRESS, default: the store directory
    unsigned serverPort = 1500;
    int commMethod = 3;      // COMMMETHOD TCPIP | NAMEDPIPE | SHAREDMEM
    int compression = 0;     // COMPRESSION yes | no
    int compressAlways = 0;  // COMPRESSALWAYS yes | no
    Level apiLevel;          // APILEVEL v.r.l.s, what zpmQueryApiVersion(Ex) answers
    Level serverLevel;       // SERVERLEVEL v.r.l.s, what the session information shows
    unsigned getChunk = 0;   // GETCHUNK n: at most n bytes per get-data answer (0: fill the block)
};

// Reads and checks the file. False with a reason in err when the file is
// missing, a keyword is unknown or a value is invalid.
bool readClientOptions(const std::string &path, ClientOptions &out, std::string &err);

// Applies one keyword; also used for the "-KEYWORD=value" tokens of a
// session's options text. False when the keyword or the value is invalid.
bool applyClientOption(const std::string &keyword, const std::string &value, ClientOptions &out,
                       std::string &err);

// Applies the "-KEYWORD=value" tokens of an options text; other tokens are
// the caller application's and are ignored.
void applySessionOptions(const char *text, ClientOptions &out);

// "v.r.l" or "v.r.l.s", decimal fields up to 65535 and nothing else.
bool parseLevel(const std::string &text, Level &out);

}  // namespace vrx

#endif
