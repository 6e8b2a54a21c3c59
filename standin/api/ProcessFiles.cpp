// ProcessFiles.cpp - directory sync and process liveness for leftover files.
#include "standin/api/ProcessFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vrx {

bool syncDirectory(const std::string &dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool processAlive(long pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

long pidBeforeDash(const char *text) {
    char *end = nullptr;
    long pid = std::strtol(text, &end, 10);
    if (end == text || *end != '-' || pid <= 0) return -1;
    return pid;
}

}  // namespace vrx
