/*
 * Checks how the program answers its command line, mostly by running the built program as a child
 * process and looking at its exit code and its two output streams. RunProgram serves the calls
 * that end by themselves; the missing-document test handles its own process because a message box
 * keeps that one alive. Where the parsed fields matter rather than the output, CommandLine is
 * called directly in this process. The functions ending in _data supply the rows that Qt Test
 * feeds to the test of the same name, one run per row.
 */
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "AppTestSuites.h"
#include "CommandLine.h"

namespace sonotime::testing {
namespace {

// An exit code of -1 stands for a program that did not start or did not finish in time, -2 for one
// that crashed. Neither can be mistaken for the 0 and 2 that the tests expect.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun RunProgram(const QStringList& arguments) {
    QProcess program;
    program.start(QStringLiteral(SONOTIME_PROGRAM), arguments);
    ProgramRun run;
    // After 20 seconds the program is killed and waited for, so that no child outlives its
    // QProcess. The output is dropped then, and the run keeps its initial -1.
    if (!program.waitForFinished(20000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    // After a crash exitCode() means nothing, so exitStatus() is asked first.
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
    run.out = QString::fromLocal8Bit(program.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(program.readAllStandardError());
    return run;
}

class CommandLineTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void HelpAndVersionAnswerAndExit() {
        const ProgramRun help = RunProgram({"--help"});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("--source <default|demo|FILE>"));
        QVERIFY(help.out.contains("DOCUMENT"));
        const ProgramRun version = RunProgram({"--version"});
        QCOMPARE(version.exitCode, 0);
        // The whole output is compared, line end included, so anything extra on standard output
        // fails the test.
        QCOMPARE(version.out, QStringLiteral("Sonotime Version 1.0\n"));
    }

    // The message column holds only a piece of the expected text, so wording around it can change
    // without touching these rows.
    void BadOptionsExitWithTwo_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "Unknown option 'bogus'";
        QTest::newRow("source without value") << QStringList{"--source"} << "Missing value";
        QTest::newRow("empty source") << QStringList{"--source="} << "--source needs";
        QTest::newRow("two documents") << QStringList{"a", "b"} << "only one DOCUMENT";
        QTest::newRow("live view port not a number")
            << QStringList{"--live-view=web"} << "--live-view takes a port from 0 to 65535";
        // 65536 is one more than the largest port, 65535, and the message must quote the value as
        // it was given.
        QTest::newRow("live view port too large")
            << QStringList{"--live-view", "65536"} << "not '65536'";
    }
    void BadOptionsExitWithTwo() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const ProgramRun run = RunProgram(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Whatever the mistake, the error also points the user to the help.
        QVERIFY(run.err.contains("sonotime --help"));
    }

    // "--live-view" takes its port only when a number follows it.
    void LiveViewTakesAnOptionalPort_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("port");  // -1: none
        QTest::addColumn<QString>("document");
        QTest::newRow("port") << QStringList{"--live-view", "8081", "lab.sono"} << 8081
                              << "lab.sono";
        QTest::newRow("no port") << QStringList{"--live-view", "lab.sono"} << -1 << "lab.sono";
        QTest::newRow("with =") << QStringList{"--live-view=0"} << 0 << "";
        QTest::newRow("last") << QStringList{"lab.sono", "--live-view"} << -1 << "lab.sono";
    }
    void LiveViewTakesAnOptionalPort() {
        QFETCH(QStringList, arguments);
        QFETCH(int, port);
        QFETCH(QString, document);
        CommandLine commandLine;
        // Parsing happens in this process rather than through RunProgram, so that the fields it
        // fills can be read afterwards.
        QVERIFY(!commandLine.Parse(QStringList{"sonotime"} + arguments, stdout, stderr));
        QVERIFY(commandLine.liveView);
        // Port 0 is a port that was given and must differ from none: the row "with =" expects a
        // value that holds 0, the row "no port" expects no value at all.
        QCOMPARE(commandLine.liveViewPort.has_value(), port >= 0);
        if (port >= 0) {
            QCOMPARE(int(*commandLine.liveViewPort), port);
        }
        QCOMPARE(commandLine.document, document);
        CommandLine plain;
        QVERIFY(!plain.Parse(QStringList{"sonotime", "lab.sono"}, stdout, stderr));
        QVERIFY(!plain.liveView);
    }

    // The address with its token on standard output, for a script that opens the page.
    void LiveViewPrintsItsAddresses() {
        // The child inherits this process's environment. The variable is removed straight after
        // the run, because the programs started by later tests must not inherit it.
        qputenv("SONOTIME_EXIT_WHEN_SHOWN", "1");
        const ProgramRun run = RunProgram({"--source", "demo", "--live-view", "0"});
        qunsetenv("SONOTIME_EXIT_WHEN_SHOWN");
        QCOMPARE(run.exitCode, 0);
        // MultilineOption lets ^ and $ match at each line, so other output may surround the
        // address. The port may not begin with 0: asked for port 0, the program has to print the
        // one it really got.
        const QRegularExpression loopback(
            QStringLiteral("^Live view: http://127\\.0\\.0\\.1:[1-9][0-9]*/\\?token=[0-9a-f]{32}$"),
            QRegularExpression::MultilineOption);
        QVERIFY2(loopback.match(run.out).hasMatch(), qPrintable(run.out));
        QVERIFY(!run.err.contains("token"));
    }

    // A document that cannot be opened says why on standard error and in a message box (a
    // double-click in a file manager has no terminal), then the program ends.
    void AMissingDocumentIsSaidOnStandardErrorAndInAMessageBox() {
        QTemporaryDir folder;
        const QString missing = folder.filePath("gone.sono");
        // RunProgram would wait its full 20 seconds and throw the output away, since this program
        // does not end until its box is answered.
        QProcess program;
        program.start(QStringLiteral(SONOTIME_PROGRAM), {missing});
        QVERIFY(program.waitForStarted(5000));
        QString err;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Each read takes what has arrived out of the buffer, and the text may come in
                // pieces, so the pieces are joined before the search.
                err += QString::fromLocal8Bit(program.readAllStandardError());
                return err.contains(missing);
            },
            20000));
        QVERIFY2(err.contains("No such file"), qPrintable(err));
        // The box waits for the user's OK.
        QVERIFY(!program.waitForFinished(1000));
        // Nobody answers the box, so the test ends the program itself and waits for it before
        // QProcess is destroyed.
        program.kill();
        QVERIFY(program.waitForFinished(5000));
    }
};

}  // namespace

std::unique_ptr<QObject> MakeCommandLineTest() {
    return std::make_unique<CommandLineTest>();
}

}  // namespace sonotime::testing

#include "CommandLineTest.moc"
