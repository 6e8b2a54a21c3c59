/*
 * channelTestSupport.h - shared helpers of the channel piece tests: a
 * temporary directory, file texts, error-log lines of this process, and
 * the message system started as channel start-up starts it.
 */
#ifndef QELO_CHANNEL_TEST_SUPPORT_H
#define QELO_CHANNEL_TEST_SUPPORT_H

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "agents/oracle/common/qeloErrorLog.h"
#include "common/nls/nlsObject.h"
#include "qelo_build_config.h"

namespace channeltest {

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/qelo_channel_test.XXXXXX";
        const char *d = mkdtemp(tmpl);
        path_ = d ? d : "/tmp";
    }
    ~TempDir() {
        std::string cmd = "rm -rf '" + path_ + "'";
        if (path_ != "/tmp") (void)!system(cmd.c_str());
    }
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void writeFile(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool fileExists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

inline long fileSize(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

/* Lines of a log written by the given process ("TID<pid>") after byte
 * offset from (logs shared between tests keep older lines). */
inline std::vector<std::string> linesOf(const std::string &path, pid_t pid, long from = 0) {
    std::vector<std::string> out;
    std::string all = readFile(path);
    std::istringstream in(from > 0 && static_cast<size_t>(from) <= all.size() ? all.substr(from)
                                                                              : all);
    std::string line;
    const std::string mark = "TID<" + std::to_string(pid) + ">";
    while (std::getline(in, line))
        if (line.find(mark) != std::string::npos) out.push_back(line);
    return out;
}

/* The error log of the installation directory (fixed-text writer). */
inline std::string installErrorLog() {
    return std::string(QELO_INSTALL_DIR) + "/qeloerror.log";
}

/* Message system as the first start-up step builds it. */
inline int startMessages() {
    nlsOutRoutine_t routines[NLS_NUM_SEVERITIES];
    for (auto &r : routines) r = psNonNlsErrorMsg;
    newNlsGlobalObject(routines, 0);
    nlsReturnInfo_t info;
    memset(&info, 0, sizeof info);
    return nlinit("qelo.cat", 10, QELO_INSTALL_DIR, ctUtlAppl, 1, 1, 1, &info, "qelo.cat");
}

/* Options file in dir; QELO_OPTFILE points at it. */
inline std::string useOptions(const TempDir &dir, const std::string &text) {
    std::string path = dir.file("qelo.opt");
    writeFile(path, text);
    setenv("QELO_OPTFILE", path.c_str(), 1);
    return path;
}

}  // namespace channeltest

#endif
