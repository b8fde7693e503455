/*
 * Reads the arguments in a fixed order: parser errors first, then help, version, the source and
 * the number of documents. The first of these that applies prints its text and ends the parse with
 * an exit code. The fields are written only after every check has passed, so an early end leaves
 * them as they were.
 */
#include "CommandLine.h"

#include <QCommandLineParser>

#include "AudioSource.h"
#include "ProgramVersion.h"

namespace sonotime {
namespace {

constexpr int UsageErrorExitCode = 2;

// Converts to the local 8-bit encoding the terminal expects and flushes, so the text is out before
// the program ends.
void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Returns the exit code, so a caller can report and leave in one statement.
int ReportUsageError(std::FILE* err, const QString& what) {
    Print(err,
          QStringLiteral("sonotime: %1\nTry 'sonotime --help' for more information.\n").arg(what));
    return UsageErrorExitCode;
}

}  // namespace

std::optional<int> CommandLine::Parse(const QStringList& arguments, std::FILE* out,
                                      std::FILE* err) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Sonotime turns the sound card into a light-gate timer: connect the gate to the sound "
        "card's input, choose Start and watch the crossing times, time differences and speeds."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help and exit."));
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("Show the version and exit."));
    const QCommandLineOption sourceOption(
        QStringLiteral("source"),
        QStringLiteral("Where measurements take their sound from: 'default' (the sound card's "
                       "default input, the default), 'demo' (a simulated pendulum gate) or the "
                       "path of a recording (WAV, FLAC, ...) replayed in real time."),
        QStringLiteral("default|demo|FILE"), QString::fromLatin1(AudioSource::SoundCard));
    parser.addOption(helpOption);
    parser.addOption(versionOption);
    parser.addOption(sourceOption);
    parser.addPositionalArgument(
        QStringLiteral("DOCUMENT"),
        QStringLiteral("A Sonotime document to open: its runs are listed and the last is shown."),
        QStringLiteral("[DOCUMENT]"));

    // parse() only reports an error, whereas process() would print it and end the program itself,
    // bypassing `out` and `err`.
    if (!parser.parse(arguments)) {
        return ReportUsageError(err, parser.errorText());
    }
    // Tested before the source and document checks, so --help still works next to an empty
    // --source or two documents.
    if (parser.isSet(helpOption)) {
        Print(out, parser.helpText());
        return 0;
    }
    if (parser.isSet(versionOption)) {
        Print(out, QStringLiteral("Sonotime Version %1\n").arg(QLatin1String(ProgramVersion)));
        return 0;
    }
    // Gives the declared default when the option is absent, so an empty value means that one was
    // passed, as in --source= with nothing after it.
    const QString chosenSource = parser.value(sourceOption);
    if (chosenSource.isEmpty()) {
        return ReportUsageError(
            err, QStringLiteral("--source needs 'default', 'demo' or the path of a recording"));
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        return ReportUsageError(
            err, QStringLiteral("only one DOCUMENT can be opened, not %1").arg(positional.size()));
    }
    source = chosenSource.toStdString();
    // value(0) gives an empty string when no document was named, where indexing would be out of
    // range.
    document = positional.value(0);
    return std::nullopt;
}

}  // namespace sonotime
