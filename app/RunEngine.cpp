#include "RunEngine.h"

#include <algorithm>

#include "AcquisitionSettings.h"
#include "MeasurementSession.h"
#include "RecordingStream.h"
#include "SoundFileReader.h"

namespace sonotime {

void PutTables(const CrossingTables& tables, MeasurementEngine& engine) {
    const std::size_t rows =
        std::min<std::size_t>(tables.entryTimes.size(), MeasurementEngine::MaxCrossings);
    const std::size_t intervals = std::min(tables.intervals.size(), rows);
    const std::size_t ended = std::min({tables.exitTimes.size(), tables.speeds.size(), rows});
    std::copy_n(tables.entryTimes.begin(), rows, engine.risingTimes.begin());
    std::copy_n(tables.intervals.begin(), intervals, engine.risingIntervals.begin());
    std::copy_n(tables.exitTimes.begin(), ended, engine.fallingTimes.begin());
    std::copy_n(tables.speeds.begin(), ended, engine.speeds.begin());
    engine.risingCount = static_cast<int>(rows);
    engine.fallingCount = static_cast<int>(ended);
}

std::shared_ptr<const MeasurementEngine> EngineForRun(const Run& run) {
    auto engine = std::make_shared<MeasurementEngine>(1000);
    AcquisitionSettings settings;
    run.settings.ApplyTo(settings, *engine);
    MeasurementSession session(*engine, settings);
    session.Start();
    if (!run.sound.file.empty()) {
        SoundFileReader reader;
        if (reader.Open(run.sound.file.string())) {
            StreamInBuffers(
                reader, session.Run().framesPerBuffer,
                [&](std::span<const std::int16_t> frames) { session.ProcessBuffer(frames); });
        }
    }
    session.Stop();
    const auto lock = engine->Lock();
    PutTables(run.tables, *engine);
    return engine;
}

}  // namespace sonotime
