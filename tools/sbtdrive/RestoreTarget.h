// RestoreTarget.h - the file a restore writes: a temporary file beside it,
// renamed to its name only when the whole piece has arrived, so that a
// failed or stopped restore leaves no file of that name behind.
#ifndef TOOLS_SBTDRIVE_RESTORETARGET_H
#define TOOLS_SBTDRIVE_RESTORETARGET_H

#include <string>

class RestoreTarget {
public:
    // Creates the temporary file; fd() is -1 and error() says why when it
    // cannot be made.
    explicit RestoreTarget(const std::string &path);
    // Removes the temporary file unless it was kept.
    ~RestoreTarget();
    RestoreTarget(const RestoreTarget &) = delete;
    RestoreTarget &operator=(const RestoreTarget &) = delete;

    int fd() const { return fd_; }
    const std::string &error() const { return error_; }
    // Closes the file and gives it its name; false (error() set) when that
    // fails.
    bool keep();

private:
    std::string path_;
    std::string temp_;
    std::string error_;
    int fd_ = -1;
};

#endif
