#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <string>

namespace sonotime {

// What the program was asked to do on its command line:
//   sonotime [--source default|demo|FILE] [--live-view [PORT]] [DOCUMENT]
struct CommandLine {
    std::string source = "default";       // where a measurement's sound comes from
    QString document;                     // opened as the document at start-up, if given
    bool liveView = false;                // share the live view from the start
    std::optional<quint16> liveViewPort;  // its port; without one 8080 or a free one

    // Reads `arguments` (the program's name first). Returns the exit code when the program
    // should end at once: 0 after --help or --version (printed on `out`), 2 after a bad option
    // (explained on `err`). Otherwise fills this and returns nothing.
    std::optional<int> Parse(const QStringList& arguments, std::FILE* out, std::FILE* err);
};

}  // namespace sonotime
