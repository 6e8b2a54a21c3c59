// The installation directory's error log, lent to one test at a time.
#include "tests/support/InstallLogLease.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qelo_build_config.h"
#include "tests/support/Files.h"

namespace qelotest {

InstallLogLease::InstallLogLease() : path_(std::string(QELO_INSTALL_DIR) + "/qeloerror.log") {
    // The directory itself is the lock: nothing is added to it.
    lock_ = open(QELO_INSTALL_DIR, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ < 0 || flock(lock_, LOCK_EX) != 0)
        ADD_FAILURE() << "cannot lock " << QELO_INSTALL_DIR << ": " << strerror(errno);
    struct stat st;
    existed_ = stat(path_.c_str(), &st) == 0;
    mark_ = existed_ ? static_cast<long>(st.st_size) : 0;
}

InstallLogLease::~InstallLogLease() {
    if (existed_) {
        if (truncate(path_.c_str(), mark_) != 0)
            ADD_FAILURE() << "cannot cut " << path_ << " back: " << strerror(errno);
    } else if (unlink(path_.c_str()) != 0 && errno != ENOENT) {
        ADD_FAILURE() << "cannot remove " << path_ << ": " << strerror(errno);
    }
    if (lock_ >= 0) close(lock_);
}

std::vector<std::string> InstallLogLease::lines() const {
    return readLinesFrom(path_, mark_);
}

}  // namespace qelotest
