/*
 * Points descriptor 2 at /dev/null for the whole process, under a mutex-guarded count that the
 * instances share. The first constructor saves the old descriptor, and the destructor that brings
 * the count to zero puts it back.
 */
#include "StandardErrorSilencer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace sonotime {
namespace {

std::mutex silencerMutex;
int silencers = 0;
// Stays -1 when opening or duplicating failed, so the last destructor knows there is nothing to
// restore.
int savedStandardError = -1;

}  // namespace

StandardErrorSilencer::StandardErrorSilencer() {
    const std::lock_guard lock(silencerMutex);
    if (silencers++ > 0) {
        return;
    }
    std::fflush(stderr);
    const int nullDevice = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nullDevice < 0) {
        return;
    }
    savedStandardError = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (savedStandardError >= 0) {
        ::dup2(nullDevice, STDERR_FILENO);
    }
    ::close(nullDevice);
}

std::FILE* StandardErrorSilencer::Unsilenced() {
    const std::lock_guard lock(silencerMutex);
    if (unsilenced != nullptr) {
        return unsilenced;
    }
    if (savedStandardError < 0) {
        return stderr;
    }
    // A duplicate, because fclose() in the destructor closes the stream's descriptor while other
    // instances may still need the saved one.
    const int copy = ::fcntl(savedStandardError, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return stderr;
    }
    unsilenced = ::fdopen(copy, "w");
    if (unsilenced == nullptr) {
        ::close(copy);
        return stderr;
    }
    return unsilenced;
}

StandardErrorSilencer::~StandardErrorSilencer() {
    if (unsilenced != nullptr) {
        std::fclose(unsilenced);
    }
    const std::lock_guard lock(silencerMutex);
    if (--silencers > 0 || savedStandardError < 0) {
        return;
    }
    // Anything still buffered must drain into /dev/null before descriptor 2 is switched back.
    std::fflush(stderr);
    ::dup2(savedStandardError, STDERR_FILENO);
    ::close(savedStandardError);
    savedStandardError = -1;
}

}  // namespace sonotime
