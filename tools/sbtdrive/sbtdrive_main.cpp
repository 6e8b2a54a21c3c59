// sbtdrive - plays RMAN against a media-management library.
//
// Exit status: 0 success, 1 an SBT call failed, a piece was missing or the
// data differed, 2 usage error or an unusable file, 3 the library could not
// be loaded. Stopped by a signal, the driver ends by that signal once every
// channel has aborted its piece.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tools/sbtdrive/BuiltLibrary.h"
#include "tools/sbtdrive/DriveOptions.h"
#include "tools/sbtdrive/RestoredData.h"
#include "tools/sbtdrive/SbtChannel.h"
#include "tools/sbtdrive/StopRequest.h"

namespace {

// The values rise with gravity because main keeps the largest status among the channel processes:
// channels ending with 0, 3 and 1 make the driver return 3.
enum { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2, EXIT_LOAD = 3 };

// Compares the two files through restoredDataMatch and reports the offset it leaves in at when
// they differ. The tag is empty or already ends in a colon and a space, so the message adds no
// separator.
bool sameData(const std::string &original, const std::string &restored, uint64_t blockSize,
              const std::string &tag) {
    uint64_t at = 0;
    if (restoredDataMatch(original, restored, blockSize, at)) return true;
    fprintf(stderr, "sbtdrive: %stest: data differ at byte %llu\n", tag.c_str(),
            (unsigned long long)at);
    return false;
}

// Runs one whole session, in the driver itself for a single channel and in a forked child
// otherwise, where the result becomes the child's exit status.
int runChannel(const DriveOptions &o, int channel) {
    std::string tag = o.channels > 1 ? "channel " + std::to_string(channel) + ": " : "";
    SbtChannel ch(o, tag);
    if (!ch.load()) return EXIT_LOAD;
    if (!ch.start()) {
        ch.end();
        return EXIT_FAILED;
    }
    bool ok = true;
    auto pieces = [&](size_t from) {
        std::vector<std::string> v;
        for (size_t i = from; i < o.args.size(); ++i)
            v.push_back(channelName(o.args[i], channel, o.channels));
        return v;
    };
    // The version 1.1 close of a read and sbtinfo/sbtremove end the
    // process's channel, so every version 1.1 step gets a channel of its own.
    auto step = [&](auto fn) {
        // Once a stop is requested the step counts as failed without another library call.
        if (!stopReason().empty()) return false;
        if (!o.sbt11) return fn();
        if (!ch.restart()) return false;
        return fn();
    };
    if (o.verb == "init") {
        ok = ch.printOutputList();
    } else if (o.verb == "backup") {
        // The piece name depends on the channel, but the file to back up is passed as given, so
        // all channels read the same one.
        ok = ch.backup(channelName(o.args[0], channel, o.channels), o.args[1]);
    } else if (o.verb == "restore") {
        ok = ch.restore(channelName(o.args[0], channel, o.channels),
                        channelName(o.args[1], channel, o.channels));
    } else if (o.verb == "info") {
        ok = ch.info(pieces(0));
    } else if (o.verb == "remove") {
        ok = ch.remove(pieces(0));
    } else if (o.verb == "test") {
        // The process id keeps channels apart, since each of several runs in its own process:
        // process 4711 uses sbtdrive_test_4711.
        std::string piece = "sbtdrive_test_" + std::to_string(getpid());
        std::string restored = o.args[0] + ".restored." + std::to_string(getpid());
        ok = ch.backup(piece, o.args[0]);
        ok = ok && step([&] { return ch.restore(piece, restored); });
        ok = ok && sameData(o.args[0], restored, o.blockSize, tag);
        if (ok) printf("%stest %s: restored data are identical\n", tag.c_str(), o.args[0].c_str());
        // Removal is tried even when the backup, restore or comparison failed, so its result is
        // held apart; joining it to ok with && first would skip the call.
        bool removed = step([&] { return ch.remove({piece}); });
        ok = ok && removed;
        unlink(restored.c_str());
    }
    fflush(stdout);
    if (!ch.end()) ok = false;
    // A channel process leaves through _exit, which does not flush stdio, so anything still
    // buffered must go out here.
    fflush(stdout);
    return ok ? EXIT_OK : EXIT_FAILED;
}

}  // namespace

int main(int argc, char **argv) {
    DriveOptions o;
    std::string error;
    if (!parseDriveOptions(argc, argv, o, error)) {
        fprintf(stderr, "sbtdrive: %s\n%s", error.c_str(), driveUsage());
        return EXIT_USAGE;
    }
    if (o.help) {
        fputs(driveUsage(), stdout);
        return EXIT_OK;
    }
    if (!checkDriveFiles(o, error)) {
        fprintf(stderr, "sbtdrive: %s\n", error.c_str());
        return EXIT_USAGE;
    }
    if (o.library.empty()) o.library = builtLibrary("libvel.so");
    setvbuf(stdout, nullptr, _IOLBF, 0);  // whole lines when channels share stdout
    // Must come before the first fork, because the children inherit these handlers.
    watchStopSignals();
    int worst = EXIT_OK;
    if (o.channels == 1) {
        worst = runChannel(o, 1);
    } else {
        std::vector<pid_t> kids;
        for (int i = 1; i <= o.channels && stopSignal() == 0; ++i) {
            // Text still buffered at the fork would be copied into the child and printed twice.
            fflush(stdout);
            pid_t pid = forkChannel();
            if (pid < 0) {
                fprintf(stderr, "sbtdrive: fork failed: %s\n", strerror(errno));
                break;
            }
            if (pid == 0) _exit(runChannel(o, i));
            kids.push_back(pid);
        }
        // A failed fork or a stop signal leaves fewer children than asked for, which is a failure
        // even if those started all succeed; they are still waited for below.
        if (kids.size() != static_cast<size_t>(o.channels)) worst = EXIT_FAILED;
        for (pid_t pid : kids) {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            // A child killed by a signal has no exit status of its own and counts as 1.
            int rc = WIFEXITED(status) ? WEXITSTATUS(status) : EXIT_FAILED;
            if (rc > worst) worst = rc;
        }
    }
    fflush(stdout);
    if (stopSignal() != 0) {
        // The reason is printed first because raising the signal with its default action ends the
        // process.
        fprintf(stderr, "sbtdrive: %s\n", stopReason().c_str());
        endByStopSignal();
    }
    return worst;
}
