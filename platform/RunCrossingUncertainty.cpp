/*
 * Turns a run's kept sound and tabled crossing times into uncertainties, by one of two calls. Runs
 * whose sound is damaged, absent or unchecked are turned away first, before any reading. After
 * that the two-gate setting picks the overload, and either call gets `failure` to fill in.
 */
#include "RunCrossingUncertainty.h"

#include "SoundCrossingUncertainty.h"

namespace sonotime {

std::optional<KnownCrossingUncertainty> CrossingUncertaintyOfRun(const Run& run,
                                                                 std::string& failure,
                                                                 const std::string& scratchFolder) {
    // Damage is tested before absence, so a damaged run that also has no file reports the damage.
    if (!run.soundDamage.empty()) {
        failure = "its sound is damaged (" + run.soundDamage + ")";
        return std::nullopt;
    }
    if (run.sound.file.empty()) {
        failure = "it kept no sound";
        return std::nullopt;
    }
    if (!run.sound.checked) {
        failure = "its sound is not yet checked";
        return std::nullopt;
    }
    const RunSettings& settings = run.settings;
    const std::string path = run.sound.file.string();
    KnownCrossingUncertainty known{settings, {}, {}};
    if (!settings.twoGates) {
        // This overload takes no scratch folder, so `scratchFolder` has no effect for one gate,
        // and `known.b` stays as initialised.
        auto a = CrossingUncertaintyFromSound(path, settings, settings.channel, run.sound.gaps,
                                              settings.threshold, settings.hysteresis,
                                              run.tables.entryTimes, run.tables.exitTimes, failure);
        if (!a) {
            return std::nullopt;
        }
        known.a = std::move(*a);
        return known;
    }
    // Each gate brings its own threshold, hysteresis and tables; swapping them would judge one
    // gate's times by the other's levels.
    auto both =
        CrossingUncertaintyFromSound(path, settings, run.sound.gaps,
                                     GateCrossings{settings.threshold, settings.hysteresis,
                                                   run.tables.entryTimes, run.tables.exitTimes},
                                     GateCrossings{settings.thresholdB, settings.hysteresisB,
                                                   run.tablesB.entryTimes, run.tablesB.exitTimes},
                                     failure, scratchFolder);
    if (!both) {
        return std::nullopt;
    }
    known.a = std::move(both->a);
    known.b = std::move(both->b);
    return known;
}

}  // namespace sonotime
