#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <memory>

#include "AppTestSuites.h"
#include "UserPrompts.h"

// Runs one suite named on the command line (or all of them), with settings and cache kept in
// folders of their own so that the user's recent-file list is never touched: app_tests [SUITE
// [FUNCTION...]].
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "RecoveryChild") == 0) {
        // A test's own window in a process of its own: the test's folders are inherited.
        QApplication application(argc, argv);
        return sonotime::testing::RunRecoveryChild(QString::fromLocal8Bit(argv[2]),
                                                   QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 2 && std::strcmp(argv[1], "FileSizeChild") == 0) {
        QApplication application(argc, argv);
        return sonotime::testing::RunFileSizeChild();
    }
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    // Runs keep their sound in the cache: a folder of their own here too.
    QTemporaryDir cacheHome;
    qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());
    QApplication application(argc, argv);
    // A test that kills a window it started leaves that window's runs for the next start to
    // offer back; unless a test answers the question itself, they are let go without a box.
    sonotime::UserPrompts::Current().askToRecover = [](QWidget*, const QString&) { return false; };

    const char* only = argc > 1 ? argv[1] : nullptr;
    // After the suite's name, QTest's own arguments: the test functions to run, say.
    QStringList arguments{QString::fromLocal8Bit(argv[0])};
    for (int i = 2; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    int failures = 0;
    int ran = 0;
    for (const auto& [name, make] : sonotime::testing::AppTestSuites()) {
        if (only != nullptr && std::strcmp(only, name) != 0) {
            continue;
        }
        const std::unique_ptr<QObject> suite = make();
        failures += QTest::qExec(suite.get(), arguments);
        ++ran;
    }
    if (ran == 0) {
        std::fprintf(stderr, "no test suite named %s\n", only);
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
