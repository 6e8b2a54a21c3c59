// RestoreTarget.cpp - temporary file beside the target, rename at the end.
#include "tools/sbtdrive/RestoreTarget.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

RestoreTarget::RestoreTarget(const std::string &path) : path_(path) {
    // In the target's own directory, so that the rename in keep() stays within one file system.
    std::string tmpl = path + ".sbtdrive-XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs a writable, null-terminated buffer.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    fd_ = mkstemp(name.data());
    if (fd_ < 0) {
        error_ = std::string("cannot create a file beside ") + path + ": " + strerror(errno);
        return;
    }
    // Set only once the file exists; the destructor removes whatever temp_ names.
    temp_ = name.data();
    // The mode a file created with open() would get.
    mode_t mask = umask(0);
    // The mask can only be read by setting it, so the old one is put back at once.
    umask(mask);
    // mkstemp creates the file with mode 0600; with a mask of 022 this makes it 0644.
    fchmod(fd_, 0666 & ~mask);
}

RestoreTarget::~RestoreTarget() {
    if (fd_ >= 0) close(fd_);
    if (!temp_.empty()) unlink(temp_.c_str());
}

bool RestoreTarget::keep() {
    if (fd_ < 0) return false;
    const int fd = fd_;
    // Cleared before close, so the destructor does not close the descriptor again, even when close
    // fails.
    fd_ = -1;
    if (close(fd) != 0) {
        error_ = "cannot write " + path_ + ": " + strerror(errno);
        return false;
    }
    if (rename(temp_.c_str(), path_.c_str()) != 0) {
        error_ = "cannot rename the restored data to " + path_ + ": " + strerror(errno);
        return false;
    }
    // With no name left, the destructor has nothing to unlink.
    temp_.clear();
    return true;
}
