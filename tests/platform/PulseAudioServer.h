#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace sonotime::testing {

// A private PulseAudio server with one null sink "gate" (44100 Hz stereo) whose
// monitor is the default source, so what is played to the sink is captured back.
// It lives in a temporary folder of its own (home, runtime and state folders and
// its socket) and never touches another server. Start() points this process (and
// every program it starts) at it through PULSE_SERVER; Stop() ends it by its pid.
//
// As root, pulseaudio warns that it is "not intended to be run as root" but runs
// with --system=false, --daemonize=no and a HOME of its own; it must not write a
// pid file (--use-pid-file=no) and must not exit when idle (--exit-idle-time=-1).
class PulseAudioServer {
  public:
    PulseAudioServer() = default;
    ~PulseAudioServer();
    PulseAudioServer(const PulseAudioServer&) = delete;
    PulseAudioServer& operator=(const PulseAudioServer&) = delete;

    // Starts the server and waits until it answers; on failure returns false and
    // leaves the reason, with the server's log, in Error().
    bool Start();
    // The same with a virtual sound card as the default source: a pipe source "card" (16-bit
    // stereo at `rate`) that records exactly the frames written into PipePath(), when they are
    // written. Paced by a writer on the monotonic clock, it is a card with a known rate.
    bool StartWithPipeSource(int rate);
    std::string PipePath() const { return folder + "/card.fifo"; }
    void Stop();

    const std::string& Error() const { return error; }
    // The value for PULSE_SERVER.
    std::string ServerAddress() const { return "unix:" + folder + "/native"; }

  private:
    bool Launch(const std::vector<std::string>& modules);
    std::string ReadLog() const;

    std::string folder;
    std::string pipeSourceModule;  // the pipe source's module without its file's name
    pid_t pid = -1;
    std::string error;
};

}  // namespace sonotime::testing
