#include "SonotimeApp.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <csignal>

#include "AudioSource.h"
#include "MainWindow.h"
#include "ProgramVersion.h"
#include "RecentFileList.h"
#include "SonotimeSession.h"
#include "SoundFileReader.h"
#include "ToolbarPictures.h"

namespace sonotime {
namespace {

// A recording plays at its own rate; the program measures at that rate if it is one the sound
// card path offers. A recording that cannot be read is reported when a measurement starts.
void AdoptRecordingRate(const std::string& source, SonotimeSession& session) {
    if (!AudioSource::IsRecording(source)) {
        return;
    }
    SoundFileReader reader;
    if (!reader.Open(source)) {
        return;
    }
    const int rate = reader.SampleRate();
    if (std::ranges::find(CaptureSettings::SampleRates, rate) !=
        CaptureSettings::SampleRates.end()) {
        RunSettings adopted = session.Settings();
        adopted.sampleRate = rate;
        session.SetSettings(adopted);
    }
}

// The window first opens maximised; un-maximised it takes two thirds of the screen's free area,
// centred. From then on it opens where it was left.
void PlaceNormalWindow(QWidget& window) {
    const QRect available = window.screen()->availableGeometry();
    const QSize size = available.size() * 2 / 3;
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
}

}  // namespace

SonotimeApp::SonotimeApp(MeasurementEngine& engine, AcquisitionSettings& settings)
    : engine(engine), settings(settings) {}

SonotimeApp::~SonotimeApp() = default;

bool SonotimeApp::InitInstance(const CommandLine& commandLine, QString& error) {
    // A file-size limit fails the write with EFBIG, which the full-disk path reports, instead of
    // ending the program and its unsaved runs.
    std::signal(SIGXFSZ, SIG_IGN);
    // The per-user settings and cache folders are named after the program.
    QCoreApplication::setOrganizationName(QString::fromLatin1(RecentFileList::Organisation));
    QCoreApplication::setApplicationName(QString::fromLatin1(RecentFileList::Application));
    QCoreApplication::setApplicationVersion(QLatin1String(ProgramVersion));
    QApplication::setWindowIcon(QIcon(ProgramIconPath()));

    // The window makes the document, the session, whose construction gives the settings and
    // the detectors their defaults, and the view.
    mainFrame = std::make_unique<MainWindow>(engine, settings, commandLine.source);
    // Before the recording's rate and the document, which take their place where they differ.
    const bool placed = mainFrame->KeepSettings();
    AdoptRecordingRate(commandLine.source, mainFrame->Session());
    if (!commandLine.document.isEmpty()) {
        error = mainFrame->TryOpenDocument(commandLine.document);
        if (!error.isEmpty()) {
            mainFrame.reset();
            return false;
        }
    }
    if (placed) {
        mainFrame->show();
    } else {
        PlaceNormalWindow(*mainFrame);
        mainFrame->showMaximized();
    }
    // After the document named on the command line, so that the runs join it, unsaved.
    mainFrame->OfferRecovery();
    return true;
}

}  // namespace sonotime
