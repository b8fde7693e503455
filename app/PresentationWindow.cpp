#include "PresentationWindow.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "CrossingSnapshot.h"
#include "DrawPresentation.h"
#include "QtDrawingSurface.h"

namespace sonotime {

PresentationWindow::PresentationWindow(const MeasurementEngine& engine,
                                       const AcquisitionSettings& settings,
                                       std::function<QString()> runLabel, QWidget* parent)
    : QWidget(parent, Qt::Window),
      engine(engine),
      settings(settings),
      runLabel(std::move(runLabel)) {
    setWindowTitle(QStringLiteral("Sonotime presentation"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::BlankCursor);
}

QString PresentationWindow::KindName(ReadoutKind kind) {
    switch (kind) {
        case ReadoutKind::NewestInterval:
            return QStringLiteral("Newest time difference or period");
        case ReadoutKind::NewestSpeed:
            return QStringLiteral("Newest speed");
        case ReadoutKind::MeterValue:
            return QStringLiteral("The numerical display's value");
        case ReadoutKind::MeanInterval:
            return QStringLiteral("Mean time difference or period ± standard error");
        case ReadoutKind::MeanSpeed:
            return QStringLiteral("Mean speed ± standard error");
    }
    return {};
}

void PresentationWindow::SetKind(ReadoutKind chosen) {
    kind = chosen;
    update();
}

Readout PresentationWindow::CurrentReadout() const {
    CrossingSnapshot tables;
    double meterValue = std::nan("");
    {
        const auto lock = engine.Lock();
        tables.CopyFrom(engine);
        if (engine.fillCount > 0) {
            meterValue = engine.RecentMean(10);
        }
    }
    return MakeReadout(kind, tables, meterValue,
                       settings.processingMode == ProcessingMode::FmDemodulation);
}

void PresentationWindow::ShowOn(QWidget* near) {
    if (near != nullptr && near->screen() != nullptr) {
        setGeometry(near->screen()->geometry());
    }
    showFullScreen();
    raise();
    activateWindow();
}

void PresentationWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QtDrawingSurface surface(painter);
    DrawPresentation(surface, Rect{0, 0, width(), height()}, CurrentReadout(),
                     runLabel().toStdString());
}

void PresentationWindow::keyPressEvent(QKeyEvent* event) {
    const auto index =
        static_cast<int>(std::ranges::find(ReadoutKinds, kind) - ReadoutKinds.begin());
    const int count = static_cast<int>(ReadoutKinds.size());
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_F11:
            close();
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_Space:
            SetKind(ReadoutKinds[(index + 1) % count]);
            return;
        case Qt::Key_Left:
        case Qt::Key_Up:
            SetKind(ReadoutKinds[(index + count - 1) % count]);
            return;
        default:
            break;
    }
    if (event->key() >= Qt::Key_1 && event->key() < Qt::Key_1 + count) {
        SetKind(ReadoutKinds[event->key() - Qt::Key_1]);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PresentationWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    for (std::size_t i = 0; i < ReadoutKinds.size(); ++i) {
        const ReadoutKind choice = ReadoutKinds[i];
        QAction* item = menu.addAction(QStringLiteral("&%1  %2").arg(i + 1).arg(KindName(choice)));
        item->setCheckable(true);
        item->setChecked(choice == kind);
        connect(item, &QAction::triggered, this, [this, choice] { SetKind(choice); });
    }
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("Return to the window\tEsc")), &QAction::triggered, this,
            &QWidget::close);
    setCursor(Qt::ArrowCursor);
    menu.exec(event->globalPos());
    setCursor(Qt::BlankCursor);
}

void PresentationWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    Q_EMIT left();
}

}  // namespace sonotime
