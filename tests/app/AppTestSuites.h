#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace sonotime::testing {

using SuiteFactory = std::function<std::unique_ptr<QObject>()>;

std::unique_ptr<QObject> MakeClassroomTest();
std::unique_ptr<QObject> MakeCommandTableTest();
std::unique_ptr<QObject> MakeCommandLineTest();
std::unique_ptr<QObject> MakeCrossThreadSignalTest();
std::unique_ptr<QObject> MakeMainWindowTest();
std::unique_ptr<QObject> MakeRunsTest();

inline std::vector<std::pair<const char*, SuiteFactory>> AppTestSuites() {
    return {{"ClassroomTest", MakeClassroomTest},
            {"CommandTableTest", MakeCommandTableTest},
            {"CommandLineTest", MakeCommandLineTest},
            {"CrossThreadSignalTest", MakeCrossThreadSignalTest},
            {"MainWindowTest", MakeMainWindowTest},
            {"RunsTest", MakeRunsTest}};
}

}  // namespace sonotime::testing
