#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sonotime::testing {

// In the child of fork(), before exec of a server a test starts: the server ends with the test
// even if the test dies without its tear-down, and keeps none of the test's output streams open.
inline void DetachServerChild() {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
}

// Ends the server `pid` (SIGTERM), waits for it and forgets it; nothing when it is not running.
inline void EndServer(pid_t& pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }
}

}  // namespace sonotime::testing
