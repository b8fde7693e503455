/*
 * Starts the built program as a child process and checks what a caller in a shell would see: exit
 * code, standard output and standard error. Each test hands its arguments to RunProgram and
 * compares the ProgramRun it gets back.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "AppTestSuites.h"

namespace sonotime::testing {
namespace {

struct ProgramRun {
    // Stays -1 when the program did not finish, and RunProgram sets -2 for a crash, so neither can
    // pass for an expected 0, 1 or 2.
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun RunProgram(const QStringList& arguments) {
    QProcess program;
    program.start(QStringLiteral(SONOTIME_PROGRAM), arguments);
    ProgramRun run;
    // False after 20 seconds and also when the program could not be started; both texts are then
    // empty.
    if (!program.waitForFinished(20000)) {
        program.kill();
        // Waits for the killed process to be gone before the QProcess is destroyed.
        program.waitForFinished();
        return run;
    }
    // exitCode() means something only after a normal exit.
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
        QCOMPARE(version.out, QStringLiteral("Sonotime Version 1.0\n"));
    }

    void BadOptionsExitWithTwo_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // The message is a part of the error text, not the whole of it.
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "Unknown option 'bogus'";
        QTest::newRow("source without value") << QStringList{"--source"} << "Missing value";
        QTest::newRow("empty source") << QStringList{"--source="} << "--source needs";
        QTest::newRow("two documents") << QStringList{"a", "b"} << "only one DOCUMENT";
    }
    void BadOptionsExitWithTwo() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const ProgramRun run = RunProgram(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.err.contains("sonotime --help"));
    }

    void MissingDocumentEndsTheProgram() {
        QTemporaryDir folder;
        const QString missing = folder.filePath("gone.sono");
        // The folder is fresh, so the file cannot exist. The code is 1 here, apart from the 2 of a
        // bad option.
        const ProgramRun run = RunProgram({missing});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(missing) && run.err.contains("No such file"),
                 qPrintable(run.err));
    }
};

}  // namespace

std::unique_ptr<QObject> MakeCommandLineTest() {
    return std::make_unique<CommandLineTest>();
}

}  // namespace sonotime::testing

#include "CommandLineTest.moc"
