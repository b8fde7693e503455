/*
 * Turns the program's arguments into start-up choices or an exit code. Parse has TakeLiveView
 * remove the live-view flag and its port from a copy of the list, gives the rest to
 * QCommandLineParser, answers help and version, then checks the source and the number of
 * documents. `source` and `document` are set only when all checks have passed, whereas `liveView`
 * and `liveViewPort` may already be set when an error is returned.
 */
#include "CommandLine.h"

#include <QCommandLineParser>

#include "AudioSource.h"
#include "ProgramVersion.h"

namespace sonotime {
namespace {

constexpr int UsageErrorExitCode = 2;

// Converted to the locale's encoding for the terminal, and flushed so that the text is out before
// the program goes on or ends.
void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

int ReportUsageError(std::FILE* err, const QString& what) {
    Print(err,
          QStringLiteral("sonotime: %1\nTry 'sonotime --help' for more information.\n").arg(what));
    return UsageErrorExitCode;
}

const QString LiveViewName = QStringLiteral("live-view");

// "--live-view" takes an optional port, which QCommandLineParser cannot express: it is taken out
// of the arguments here, with the number after it when there is one. Why the port is wrong, or
// empty.
QString TakeLiveView(QStringList& arguments, bool& liveView, std::optional<quint16>& port) {
    const QString flag = QStringLiteral("--") + LiveViewName;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString argument = arguments[i];
        // After "--" the arguments are documents, so a file named "--live-view" can still be
        // opened.
        if (argument == QStringLiteral("--")) {
            break;
        }
        QString value;
        if (argument.startsWith(flag + QLatin1Char('='))) {
            value = argument.mid(flag.size() + 1);
        } else if (argument != flag) {
            continue;
        } else if (i + 1 < arguments.size() && !arguments[i + 1].isEmpty() &&
                   arguments[i + 1].front().isDigit()) {
            // Only a next argument that begins with a digit is a port: "--live-view 9000" takes
            // it, "--live-view swing" leaves "swing" as the document, and "--live-view 3rd" is
            // refused below. It is removed before the flag, while `i` still points at the flag.
            value = arguments[i + 1];
            arguments.removeAt(i + 1);
        }
        // Removal moves the next argument to `i`; stepping back lets the loop's increment land on
        // it instead of skipping it.
        arguments.removeAt(i--);
        liveView = true;
        // Null means that no port was written. `port` then keeps what it had, so of several flags
        // the last one with a port decides.
        if (value.isNull()) {
            continue;
        }
        bool number = false;
        const uint chosen = value.toUInt(&number);
        // Checked before the cast to 16 bits, which would turn 70000 into 4464.
        if (!number || chosen > 65535) {
            return QStringLiteral(
                       "--live-view takes a port from 0 to 65535 (0: any free port), "
                       "not '%1'")
                .arg(value);
        }
        port = static_cast<quint16>(chosen);
    }
    return {};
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
    // Listed in the help; TakeLiveView reads it.
    const QCommandLineOption liveViewOption(
        LiveViewName,
        QStringLiteral("Share the live view from the start: a read-only page of the shown run "
                       "for browsers on the network, at PORT (8080 unless given, or a free port "
                       "when 8080 is taken). The page's address with its access token is "
                       "printed on standard output. Written --live-view [PORT]."));
    parser.addOption(sourceOption);
    parser.addOption(liveViewOption);
    parser.addPositionalArgument(
        QStringLiteral("DOCUMENT"),
        QStringLiteral("A Sonotime document to open: its runs are listed and the last is shown."),
        QStringLiteral("[DOCUMENT]"));

    QStringList rest = arguments;
    // Done before the parser runs, as that would take the port for a DOCUMENT. A bad port is
    // therefore reported even beside --help.
    if (const QString why = TakeLiveView(rest, liveView, liveViewPort); !why.isEmpty()) {
        return ReportUsageError(err, why);
    }
    // parse() only reports failure, where process() would print and exit by itself; this way the
    // caller gets the exit code.
    if (!parser.parse(rest)) {
        return ReportUsageError(err, parser.errorText());
    }
    // Answered before the checks below, so help appears even with two documents given; with
    // --version too, help wins.
    if (parser.isSet(helpOption)) {
        Print(out, parser.helpText());
        return 0;
    }
    if (parser.isSet(versionOption)) {
        Print(out, QStringLiteral("Sonotime Version %1\n").arg(QLatin1String(ProgramVersion)));
        return 0;
    }
    const QString chosenSource = parser.value(sourceOption);
    // Without the option the parser gives its default, so this catches an empty value written out,
    // as in "--source=".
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
    // value(0) gives an empty string when no document was named, where an index would be out of
    // range.
    document = positional.value(0);
    return std::nullopt;
}

}  // namespace sonotime
