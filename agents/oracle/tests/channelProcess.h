// channelProcess.h - the test process as a channel process: the message
// system as channel start-up builds it, an options file, and the lines of a
// log that this process wrote.
#ifndef AGENTS_ORACLE_TESTS_CHANNELPROCESS_H
#define AGENTS_ORACLE_TESTS_CHANNELPROCESS_H

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "agents/oracle/common/qeloErrorLog.h"
#include "common/nls/nlsObject.h"
#include "qelo_build_config.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace channeltest {

/* Lines of a log written by the given process ("TID<pid>") after byte
 * offset from (logs shared between tests keep older lines). */
inline std::vector<std::string> linesOf(const std::string &path, pid_t pid, long from = 0) {
    std::vector<std::string> out;
    const std::string mark = "TID<" + std::to_string(pid) + ">";
    for (const auto &line : qelotest::readLinesFrom(path, from))
        if (line.find(mark) != std::string::npos) out.push_back(line);
    return out;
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
inline std::string useOptions(const qelotest::TempDir &dir, const std::string &text) {
    std::string path = dir.file("qelo.opt");
    qelotest::writeFile(path, text);
    setenv("QELO_OPTFILE", path.c_str(), 1);
    return path;
}

}  // namespace channeltest

#endif
