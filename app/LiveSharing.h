#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "AcquisitionSettings.h"
#include "CrossingSnapshot.h"
#include "DisplaySnapshot.h"
#include "DrawCrossingPlots.h"
#include "LiveViewServer.h"
#include "MeasurementEngine.h"
#include "ShownRun.h"

class QTimer;

namespace sonotime {

// Sharing the shown run with browsers: the live view's server and what it is fed. Made on the
// user-interface thread, which alone calls it; it reads the engine under its lock, builds the
// page's state, table and picture, and hands them to the server, which never makes this thread
// wait. Which run is shown comes from `shownRun`.
class LiveSharing : public QObject {
    Q_OBJECT

  public:
    // `gateB` is the engine of gate B, whose rows the page shows too when the run has two gates.
    LiveSharing(const MeasurementEngine& engine, const MeasurementEngine& gateB,
                const AcquisitionSettings& settings, std::function<ShownRun()> shownRun,
                QObject* parent = nullptr);
    ~LiveSharing() override;

    // Starts the server on `address` (every address of the machine unless told): at `port`, or
    // at 8080 or, where that is taken, another free port. Returns an empty text or why sharing
    // could not start.
    QString Start(std::optional<quint16> port = std::nullopt,
                  const QHostAddress& address = QHostAddress::Any);
    void Stop();
    bool Sharing() const { return server.Running(); }
    const LiveViewServer& Server() const { return server; }

    // The page's addresses with the token: one for each address of this machine on a network
    // (IPv4 first), then the loopback one.
    QStringList Addresses() const;

    // The shown run may have changed: new values, another run, a finished run. Cheap when
    // nothing the page shows has changed; called for every capture repaint.
    void Refresh();

  Q_SIGNALS:
    // Sharing started or stopped.
    void sharingChanged();

  private:
    void Publish(const ShownRun& run, bool measuring, bool rowsChanged, bool pictureDue);
    void RenderPicture(bool measuring);
    // The run's table and workbook as File > Export writes them, or while it is measured the
    // engine's table.
    void MakeDownloads(const ShownRun& run, bool hertz);

    const MeasurementEngine& engine;
    const MeasurementEngine& gateB;
    const AcquisitionSettings& settings;
    std::function<ShownRun()> shownRun;
    LiveViewServer server;
    CrossingSnapshot rows;    // the rows the page shows now
    CrossingSnapshot latest;  // room for the engine's rows when they are compared
    // Gate B's, with two gates.
    bool twoGates = false;
    CrossingSnapshot rowsB;
    CrossingSnapshot latestB;
    DisplaySnapshot display;    // the picture's data
    CrossingPlotPoints points;  // the picture's plots
    int shownNumber = -1;
    QString shownLabel;
    bool shownMeasuring = false;
    bool published = false;
    std::int64_t pictureVersion = 0;
    QElapsedTimer sincePicture;   // the chart moves on while measuring: a new picture now and then
    bool picturePending = false;  // the picture no longer shows what the engine holds
    QTimer* pictureTimer = nullptr;
    LiveViewContent content;
};

}  // namespace sonotime
