/*
 * Runs a pulseaudio child process in a fresh temporary folder and points this process at its
 * socket. Both start methods go through Launch, which builds the command line and environment,
 * forks, and polls the socket until a connection succeeds, the child exits or the time runs out.
 * StartWithPipeSource leaves its module text in pipeSourceModule for Launch to complete, then
 * makes that source the default. Stop ends the child and deletes the folder, log included, so
 * error texts read the log first.
 */
#include "PulseAudioServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "ServerProcess.h"

namespace sonotime::testing {
namespace {

bool Answers(const std::string& socketPath) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The last byte is left out of the copy, so the zeroed address keeps its terminator.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

}  // namespace

PulseAudioServer::~PulseAudioServer() {
    Stop();
}

bool PulseAudioServer::Start() {
    return Launch({"module-null-sink sink_name=gate rate=44100 channels=2"});
}

bool PulseAudioServer::StartWithPipeSource(int rate) {
    char pipeModule[160];
    std::snprintf(
        pipeModule, sizeof pipeModule,
        "module-pipe-source source_name=card format=s16le rate=%d channels=2 file=", rate);
    // The folder is made by Launch: the pipe's name is completed once it is known.
    pipeSourceModule = pipeModule;
    if (!Launch({"module-null-sink sink_name=gate rate=44100 channels=2"})) {
        return false;
    }
    const std::string command =
        "PULSE_SERVER=" + ServerAddress() + " pactl set-default-source card >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        error = "cannot make the pipe source the default input:\n" + ReadLog();
        Stop();
        return false;
    }
    return true;
}

bool PulseAudioServer::Launch(const std::vector<std::string>& modules) {
    char pattern[] = "/tmp/sonotime-pulse-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        error = std::string("cannot make a folder for the sound server: ") + std::strerror(errno);
        return false;
    }
    folder = pattern;
    for (const char* sub : {"/home", "/runtime", "/state"}) {
        std::filesystem::create_directories(folder + sub);
    }
    const std::string clientConfig = folder + "/client.conf";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // server starts.
    std::ofstream(clientConfig) << "autospawn = no\n";

    const std::string socketPath = folder + "/native";
    std::vector<std::string> arguments = {
        "pulseaudio",
        "-n",
        "--daemonize=no",
        "--system=false",
        "--use-pid-file=no",
        "--exit-idle-time=-1",
        "--disallow-exit",
        "--disable-shm",
        "--log-target=file:" + folder + "/pulseaudio.log",
    };
    for (const std::string& module : modules) {
        arguments.push_back("-L");
        arguments.push_back(module);
    }
    if (!pipeSourceModule.empty()) {
        arguments.push_back("-L");
        arguments.push_back(pipeSourceModule + PipePath());
        // Used up here, so that a later plain Start does not load a pipe source.
        pipeSourceModule.clear();
    }
    // Modules load in the order given: with the socket after the sink and the source, a client
    // that can connect finds both there.
    for (const std::string& module :
         {"module-native-protocol-unix socket=" + socketPath, std::string("module-always-sink")}) {
        arguments.push_back("-L");
        arguments.push_back(module);
    }
    std::vector<std::string> environment = {
        "HOME=" + folder + "/home",
        "XDG_RUNTIME_DIR=" + folder + "/runtime",
        "PULSE_RUNTIME_PATH=" + folder + "/runtime/pulse",
        "PULSE_STATE_PATH=" + folder + "/state",
        std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
    };
    // These pointers lead into the strings above, which must stay unchanged until the exec.
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    pid = fork();
    if (pid < 0) {
        error = std::string("cannot start pulseaudio: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        DetachServerChild();
        execvpe("pulseaudio", argv.data(), envp.data());
        // _exit skips the exit handlers and buffered output that fork copied from the parent; 127
        // tells the wait loop below that the program could not be run.
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!Answers(socketPath)) {
        int status = 0;
        // This call also reaps the child, so its pid is forgotten: the system may give the number
        // to another process.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            error = WIFEXITED(status) && WEXITSTATUS(status) == 127
                        ? "cannot run pulseaudio (is the pulseaudio package installed?)"
                        : "pulseaudio exited at start:\n" + ReadLog();
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            error = "pulseaudio did not answer within 15 s:\n" + ReadLog();
            Stop();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Set only after the server has answered, so a failed launch leaves this process's environment
    // as it was.
    setenv("PULSE_SERVER", ServerAddress().c_str(), 1);
    setenv("PULSE_CLIENTCONFIG", clientConfig.c_str(), 1);
    return true;
}

void PulseAudioServer::Stop() {
    EndServer(pid);
    if (!folder.empty()) {
        // The destructor comes through here as well, so a failed removal goes into an error code
        // instead of being thrown.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        folder.clear();
    }
}

std::string PulseAudioServer::ReadLog() const {
    std::ifstream log(folder + "/pulseaudio.log");
    std::ostringstream text;
    // A log that cannot be opened gives an empty text.
    text << log.rdbuf();
    return text.str();
}

}  // namespace sonotime::testing
