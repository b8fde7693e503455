/*
 * Asks the sound server for its default source on a private main loop, which the calling thread
 * turns by hand until an answer, a failure or the deadline. The question can go out only once the
 * context is ready, and OnServerInfo then writes the reply into an Answer on this function's
 * stack. Clean-up runs in the order of dependence: the question, the context, then the loop that
 * carries both.
 */
#include "SoundServerSource.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <chrono>

namespace sonotime {
namespace {

// A server that does not answer this soon is taken to be none: the question is asked as a
// measurement starts.
constexpr auto Patience = std::chrono::seconds(1);
// The longest wait in one turn of the loop, so a silent server cannot keep the deadline from being
// checked.
constexpr int PollMicroseconds = 20'000;

struct Answer {
    std::string source;
    bool given = false;
};

void OnServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
    auto* answer = static_cast<Answer*>(userdata);
    if (info != nullptr && info->default_source_name != nullptr) {
        answer->source = info->default_source_name;
    }
    // Set even when no name came, which ends the wait at once with an empty result.
    answer->given = true;
}

}  // namespace

std::string SoundServerDefaultSource() {
    pa_mainloop* loop = pa_mainloop_new();
    if (loop == nullptr) {
        return {};
    }
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Sonotime");
    Answer answer;
    if (context != nullptr &&
        pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        pa_operation* question = nullptr;
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        while (!answer.given && std::chrono::steady_clock::now() < deadline) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state)) {
                break;
            }
            // The null check keeps later turns from asking again while the first question is still
            // open.
            if (state == PA_CONTEXT_READY && question == nullptr) {
                question = pa_context_get_server_info(context, OnServerInfo, &answer);
                if (question == nullptr) {
                    break;
                }
            }
            if (pa_mainloop_prepare(loop, PollMicroseconds) < 0 || pa_mainloop_poll(loop) < 0 ||
                pa_mainloop_dispatch(loop) < 0) {
                break;
            }
        }
        if (question != nullptr) {
            // An answer that comes after the deadline must not find `answer` gone.
            pa_operation_cancel(question);
            pa_operation_unref(question);
        }
        pa_context_disconnect(context);
    }
    if (context != nullptr) {
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    return answer.given ? answer.source : std::string();
}

}  // namespace sonotime
