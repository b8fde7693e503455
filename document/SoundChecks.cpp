/*
 * Decodes queued sound files on one worker thread and hands the answers back. A file moves from
 * `waiting` to `current` to `checked`, each move made under `mutex`, until TakeChecked or End
 * takes it out. The worker lets go of the mutex while it decodes and while it notifies, so Begin,
 * Prefer and End need not wait for a long check.
 */
#include "SoundChecks.h"

#include <algorithm>

#include "DocumentFile.h"

namespace sonotime {

SoundChecks::~SoundChecks() {
    {
        std::lock_guard lock(mutex);
        // Set under the mutex so that the worker cannot miss it between testing its wait condition
        // and going to sleep.
        ending = true;
        control.stop = true;
    }
    wake.notify_all();
    if (worker.joinable()) {
        worker.join();
    }
}

void SoundChecks::Begin(const Run& run) {
    if (run.sound.checked || run.sound.file.empty() || Asked(run.sound.file)) {
        return;
    }
    Wanted wanted{run.sound.file, run};
    // Only the sound and the settings that shape it are the check's.
    wanted.run.tables = {};
    wanted.run.tablesB = {};
    {
        std::lock_guard lock(mutex);
        waiting.push_back(std::move(wanted));
        if (!worker.joinable()) {
            worker = std::thread([this] { Work(); });
        }
    }
    wake.notify_one();
}

void SoundChecks::Prefer(const std::filesystem::path& file) {
    std::lock_guard lock(mutex);
    const auto found = std::find_if(waiting.begin(), waiting.end(),
                                    [&file](const Wanted& each) { return each.file == file; });
    // With a, b, c waiting, preferring c gives c, a, b. A file already first, under way or not
    // queued changes nothing.
    if (found != waiting.end() && found != waiting.begin()) {
        Wanted preferred = std::move(*found);
        waiting.erase(found);
        waiting.push_front(std::move(preferred));
    }
}

void SoundChecks::End(const std::filesystem::path& file) {
    std::lock_guard lock(mutex);
    std::erase_if(waiting, [&file](const Wanted& each) { return each.file == file; });
    std::erase_if(checked, [&file](const Checked& each) { return each.file == file; });
    // The worker clears `current` itself once the decoder returns, and drops the answer because
    // `stop` is set.
    if (!current.empty() && current == file) {
        control.stop = true;
    }
}

std::vector<SoundChecks::Checked> SoundChecks::TakeChecked() {
    std::lock_guard lock(mutex);
    return std::exchange(checked, {});
}

bool SoundChecks::Asked(const std::filesystem::path& file) const {
    std::lock_guard lock(mutex);
    return (!current.empty() && current == file) ||
           std::any_of(waiting.begin(), waiting.end(),
                       [&file](const Wanted& each) { return each.file == file; }) ||
           std::any_of(checked.begin(), checked.end(),
                       [&file](const Checked& each) { return each.file == file; });
}

void SoundChecks::OnChecked(std::function<void()> notifyWith) {
    std::lock_guard lock(notifyMutex);
    notify = std::move(notifyWith);
}

void SoundChecks::Work() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return ending || !waiting.empty(); });
        if (ending) {
            return;
        }
        const Wanted next = std::move(waiting.front());
        waiting.pop_front();
        current = next.file;
        // Reset under the same lock that sets `current`, so an End for this file can only come
        // after the reset and its stop is not lost.
        control.stop = false;
        control.framesRead = 0;
        lock.unlock();
        std::string problem = DocumentFile::CheckRunSound(next.run, &control);
        lock.lock();
        current.clear();
        if (ending) {
            return;
        }
        // A check stopped by End has no one to answer.
        if (control.stop) {
            continue;
        }
        // Added under the same lock that cleared `current`, so Asked sees no moment in which the
        // file is in neither.
        checked.push_back({next.file, std::move(problem)});
        lock.unlock();
        {
            std::lock_guard notifying(notifyMutex);
            if (notify) {
                notify();
            }
        }
        lock.lock();
    }
}

}  // namespace sonotime
