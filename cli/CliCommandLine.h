#pragma once

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CalibrationOptions.h"
#include "MeasurementOptions.h"
#include "PictureOptions.h"
#include "RunsOptions.h"

namespace sonotime {

enum class CliCommand { Analyze, Record, Runs, Calibrate };

// What sonotime-cli was asked to do: the command, its options and its one argument.
struct CliRequest {
    CliCommand command = CliCommand::Analyze;
    MeasurementOptions options;
    PictureOptions picture;
    std::string recording;  // analyze: the recording to read, or the document with `run`
    int run = 0;            // analyze: the run of a document to analyse (from 1), 0 for none
    // The options written on the command line ("--threshold", ...): a run's saved
    // settings stand for the others.
    std::set<std::string> givenOptions;
    double seconds = 0.0;  // record: how much sound to measure
    std::string document;  // runs: the document to list
    RunsOptions runs;
    CalibrationOptions calibration;
};

// Reads sonotime-cli's command line (the arguments after the program's name):
//   sonotime-cli analyze [options] FILE
//   sonotime-cli analyze [options] DOCUMENT --run N
//   sonotime-cli record [options] SECONDS
//   sonotime-cli runs [--format F] [--table runs|results] [--fit LAW] [--set-value RUN=V[:U]]...
//                     [--quantity "NAME [UNIT]"] [--add FILE [analysis options]]
//                     [--picture FILE [--display runs] [--size WxH]] DOCUMENT
//   sonotime-cli calibrate [--seconds N] [--reference pps|tone:HZ [FILE]]
//   sonotime-cli --help | --version
// Returns the exit code when nothing more is to be done: 0 after the help or the version
// (printed on `out`), 2 after a bad command line (the reason, then the usage, on `err`).
// Otherwise fills `request` and returns nothing.
std::optional<int> ParseCliCommandLine(const std::vector<std::string>& arguments,
                                       CliRequest& request, std::FILE* out, std::FILE* err);

}  // namespace sonotime
