/*
 * Runs Xvfb as a child process and learns its display number through a pipe. The child execs the
 * server with the pipe's write end as descriptor 3, while the parent reads digits up to the
 * newline: "12\n" becomes ":12". Stop() also serves the destructor and a start that yields no
 * number.
 */
#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ServerProcess.h"

namespace sonotime::testing {

XvfbServer::~XvfbServer() {
    Stop();
}

bool XvfbServer::Start() {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe for Xvfb: ") + std::strerror(errno);
        return false;
    }
    pid = fork();
    if (pid < 0) {
        error = std::string("cannot start Xvfb: ") + std::strerror(errno);
        close(ready[0]);
        close(ready[1]);
        return false;
    }
    if (pid == 0) {
        DetachServerChild();
        // -displayfd: the server chooses a free display and writes its number here once it
        // takes connections.
        if (ready[1] == 3) {
            // dup2 of 3 onto itself would leave close-on-exec set, and the pipe would vanish at
            // exec.
            fcntl(3, F_SETFD, 0);
        } else {
            dup2(ready[1], 3);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // While the parent held this end, a child that died early would give no end of file.
    close(ready[1]);
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    while (poll(&wait, 1, 15000) > 0) {
        char c = 0;
        if (read(ready[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number.push_back(c);
    }
    close(ready[0]);
    if (number.empty()) {
        int status = 0;
        const bool ended = waitpid(pid, &status, WNOHANG) == pid;
        if (ended) {
            // Already reaped, so the old pid must not reach EndServer() through Stop().
            pid = -1;
        }
        error = ended && WIFEXITED(status) && WEXITSTATUS(status) == 127
                    ? "cannot run Xvfb (is the xvfb package installed?)"
                    : "Xvfb gave no display within 15 s";
        Stop();
        return false;
    }
    display = ":" + number;
    return true;
}

void XvfbServer::Stop() {
    EndServer(pid);
    display.clear();
}

}  // namespace sonotime::testing
