#include "LiveSharing.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkInterface>
#include <QTemporaryDir>
#include <QTimer>

#include "DrawChart.h"
#include "DrawingFiles.h"
#include "LiveViewState.h"
#include "RunExport.h"
#include "TableText.h"

namespace sonotime {
namespace {

// The chart's picture is made anew at most this often (while measuring it moves on, and a new
// passage changes its plots); the rows reach the page at once.
constexpr int PictureIntervalMs = 2000;
const QSize PictureSize(960, 540);

QByteArray Resource(const QString& name) {
    QFile file(QStringLiteral(":/live/") + name);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

LiveViewPage ShippedPage() {
    return LiveViewPage{Resource("index.html"), Resource("live.css"), Resource("live.js")};
}

// The chart of the level-crossing display with its plots of the time differences and speeds.
ViewState PictureView() {
    ViewState view;
    view.displayMode = DisplayMode::LevelCrossing;
    view.showTimeDifferences = true;
    view.showObjectSpeed = true;
    return view;
}

}  // namespace

LiveSharing::LiveSharing(const MeasurementEngine& engine, const MeasurementEngine& gateB,
                         const AcquisitionSettings& settings, std::function<ShownRun()> shownRun,
                         QObject* parent)
    : QObject(parent),
      engine(engine),
      gateB(gateB),
      settings(settings),
      shownRun(std::move(shownRun)),
      server(ShippedPage()) {
    // Whatever changed without a repaint (a run analysed again, a chart that moved on) reaches
    // the page within this time.
    pictureTimer = new QTimer(this);
    pictureTimer->setInterval(PictureIntervalMs);
    connect(pictureTimer, &QTimer::timeout, this, &LiveSharing::Refresh);
}

LiveSharing::~LiveSharing() = default;

QString LiveSharing::Start(std::optional<quint16> port, const QHostAddress& address) {
    const QString error = server.Start(address, port);
    published = false;
    if (error.isEmpty()) {
        pictureTimer->start();
        Refresh();
    }
    Q_EMIT sharingChanged();
    return error;
}

void LiveSharing::Stop() {
    pictureTimer->stop();
    server.Stop();
    Q_EMIT sharingChanged();
}

QStringList LiveSharing::Addresses() const {
    if (!server.Running()) {
        return {};
    }
    const QString tail = QStringLiteral(":%1%2").arg(server.Port()).arg(server.PagePathWithToken());
    QStringList ipv4;
    QStringList ipv6;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.isLoopback() || address.isLinkLocal() || address.isMulticast()) {
            continue;  // a link-local address needs a scope that a browser's address cannot hold
        }
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            ipv4 << QStringLiteral("http://") + address.toString() + tail;
        } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
            ipv6 << QStringLiteral("http://[") + address.toString() + "]" + tail;
        }
    }
    return ipv4 + ipv6 + QStringList{QStringLiteral("http://127.0.0.1") + tail};
}

void LiveSharing::Refresh() {
    if (!server.Running()) {
        return;
    }
    const ShownRun run = shownRun();
    // The capture path holds the shown run's settings, as it does the running run's.
    const bool withGateB = run.run != nullptr ? run.run->settings.twoGates : settings.twoGates;
    {
        // Gate A's lock first, as everywhere.
        const auto lock = engine.Lock();
        latest.CopyFrom(engine);
        if (withGateB) {
            const auto lockB = gateB.Lock();
            latestB.CopyFrom(gateB);
        }
    }
    const bool measuring = settings.running.load();
    const bool rowsChanged = !published || !latest.SameRows(rows) || withGateB != twoGates ||
                             (withGateB && !latestB.SameRows(rowsB));
    const bool runChanged =
        run.number != shownNumber || run.label != shownLabel || measuring != shownMeasuring;
    // Every viewer fetches each new picture: a new one at most every PictureIntervalMs, but at
    // once for another run or when a measurement starts or stops.
    picturePending = picturePending || rowsChanged || measuring;
    const bool pictureDue = run.number != shownNumber || measuring != shownMeasuring ||
                            !sincePicture.isValid() ||
                            (picturePending && sincePicture.elapsed() >= PictureIntervalMs);
    if (!rowsChanged && !runChanged && !pictureDue) {
        return;
    }
    if (rowsChanged) {
        std::swap(rows, latest);
        std::swap(rowsB, latestB);
        twoGates = withGateB;
    }
    Publish(run, measuring, rowsChanged, pictureDue);
}

void LiveSharing::Publish(const ShownRun& run, bool measuring, bool rowsChanged, bool pictureDue) {
    // A run finished or another shown: its downloads are made anew.
    const bool runChanged = run.number != shownNumber || measuring != shownMeasuring;
    shownNumber = run.number;
    shownLabel = run.label;
    shownMeasuring = measuring;
    published = true;
    const bool hertz = settings.processingMode == ProcessingMode::FmDemodulation;
    if (pictureDue) {
        ++pictureVersion;
        RenderPicture(measuring);
    }
    if (rowsChanged || runChanged || content.csv.isEmpty()) {
        MakeDownloads(run, hertz);
    }
    const std::optional<ExperimentResults> results = ResultsOf(run, rows);
    const LiveViewRun state{run.label.toStdString(),
                            measuring,
                            &rows,
                            results ? &*results : nullptr,
                            pictureVersion,
                            QDateTime::currentMSecsSinceEpoch(),
                            !content.workbook.isEmpty(),
                            twoGates ? &rowsB : nullptr};
    content.state = QByteArray::fromStdString(LiveViewStateJson(state));
    // A new picture alone: the streams need not carry every row again.
    content.update = rowsChanged || runChanged
                         ? QByteArray()
                         : QByteArray::fromStdString(LiveViewPictureJson(state));
    server.Publish(content);
}

void LiveSharing::MakeDownloads(const ShownRun& run, bool hertz) {
    content.fileName = run.number > 0 ? "sonotime-run-" + QByteArray::number(run.number)
                                      : QByteArray("sonotime-run");
    content.workbook.clear();
    if (!run.finished || run.run == nullptr) {
        content.csv = QByteArray::fromStdString(
            BuildTableText(engine, ExportLayout::CrossingTable, TableFormat::Csv, hertz));
        return;
    }
    const std::span<const Run> runs(run.run, 1);
    content.csv = QByteArray::fromStdString(BuildRunsText(runs, TableFormat::Csv));
    // The workbook's writer makes files only: it writes into a folder of its own.
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("run.xlsx"));
    if (folder.isValid() && ExportRuns(path.toStdString(), runs, ExportFormat::Xlsx).empty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            content.workbook = file.readAll();
        }
    }
}

void LiveSharing::RenderPicture(bool measuring) {
    sincePicture.start();
    picturePending = false;
    const ViewState view = PictureView();
    if (!display.Take(engine, settings, view)) {
        content.chartSvg.clear();
        return;
    }
    const DisplayStyle style{EdgeForm::Flat, false, measuring};
    content.chartSvg = PaintSvg(PictureSize, White, [&](DrawingSurface& surface, const Rect& area) {
        DrawChart(surface, area, style, view, display, points);
    });
}

}  // namespace sonotime
