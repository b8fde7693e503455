#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace sonotime::testing {

using SuiteFactory = std::function<std::unique_ptr<QObject>()>;

std::unique_ptr<QObject> MakeClassroomTest();
std::unique_ptr<QObject> MakeClockCalibrationTest();
std::unique_ptr<QObject> MakeCommandTableTest();
std::unique_ptr<QObject> MakeCommandLineTest();
std::unique_ptr<QObject> MakeCrossThreadSignalTest();
std::unique_ptr<QObject> MakeMainWindowTest();
std::unique_ptr<QObject> MakePassageChoiceTest();
std::unique_ptr<QObject> MakeRunsTest();
std::unique_ptr<QObject> MakeRunsTableTest();
std::unique_ptr<QObject> MakeRecoveryTest();
std::unique_ptr<QObject> MakeResultsPanelTest();
std::unique_ptr<QObject> MakeRunSafetyTest();
// The window that RecoveryTest kills, run in a process of its own: app_tests RecoveryChild.
int RunRecoveryChild(const QString& take, const QString& liveTable);
// The window of RunSafetyTest's file-size test, measuring under a file-size limit in a process
// of its own: app_tests FileSizeChild.
int RunFileSizeChild();

inline std::vector<std::pair<const char*, SuiteFactory>> AppTestSuites() {
    return {{"ClassroomTest", MakeClassroomTest},
            {"ClockCalibrationTest", MakeClockCalibrationTest},
            {"CommandTableTest", MakeCommandTableTest},
            {"CommandLineTest", MakeCommandLineTest},
            {"CrossThreadSignalTest", MakeCrossThreadSignalTest},
            {"MainWindowTest", MakeMainWindowTest},
            {"PassageChoiceTest", MakePassageChoiceTest},
            {"RunsTest", MakeRunsTest},
            {"RunsTableTest", MakeRunsTableTest},
            {"RecoveryTest", MakeRecoveryTest},
            {"ResultsPanelTest", MakeResultsPanelTest},
            {"RunSafetyTest", MakeRunSafetyTest}};
}

}  // namespace sonotime::testing
