/*
 * Shows one readout over a whole screen and lets keys and a context menu change it. Painting goes
 * from the engines' tables through Read, which copies them under the locks and works out the shown
 * run's results, to CurrentReadouts, which makes one readout or one per gate, and on to
 * DrawPresentation. The selected readout is the only state changed here; SetChoice stores it and
 * asks for a repaint, whether it came from a digit, an arrow key or the menu. New values alone do
 * not cause a repaint in this code, so update() has to be called from outside for them.
 */
#include "PresentationWindow.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "CrossingSnapshot.h"
#include "DrawPresentation.h"
#include "QtDrawingSurface.h"

namespace sonotime {

// The engines and the settings are held by reference and must outlive the window. The run is asked
// for through the function at each reading, so a change of the shown run needs no notice here.
PresentationWindow::PresentationWindow(const MeasurementEngine& engine,
                                       const MeasurementEngine& gateB,
                                       const AcquisitionSettings& settings,
                                       std::function<ShownRun()> shownRun, QWidget* parent)
    : QWidget(parent, Qt::Window),
      engine(engine),
      gateB(gateB),
      settings(settings),
      shownRun(std::move(shownRun)) {
    setWindowTitle(QStringLiteral("Sonotime presentation"));
    // Qt then does not clear the background before a paint, so the drawing has to cover the whole
    // window.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::BlankCursor);
}

// Takes everything a readout needs in one go, so that drawing and the menu work on copies and hold
// no lock.
PresentationWindow::Reading PresentationWindow::Read() const {
    Reading reading;
    // NaN stands for "no value": it stays when the engine holds no entries yet.
    reading.meterValue = std::nan("");
    reading.meterValueB = std::nan("");
    const ShownRun shown = shownRun();
    // The capture path holds the shown run's settings, as it does the running run's.
    reading.twoGates = shown.run != nullptr ? shown.run->settings.twoGates : settings.twoGates;
    {
        // Gate A's lock first, as everywhere.
        const auto lock = engine.Lock();
        reading.tables.CopyFrom(engine);
        if (engine.fillCount > 0) {
            reading.meterValue = engine.RecentMean(10);
        }
        // Gate B's lock is taken while gate A's is still held. Code that took them the other way
        // round could deadlock with this.
        if (reading.twoGates) {
            const auto lockB = gateB.Lock();
            reading.tablesB.CopyFrom(gateB);
            if (gateB.fillCount > 0) {
                reading.meterValueB = gateB.RecentMean(10);
            }
        }
    }
    // The results are computed from the copied tables after both locks are released, so the
    // engines are not held up by it.
    reading.results = ResultsOf(shown, reading.tables);
    return reading;
}

std::vector<ReadoutChoice> PresentationWindow::Choices() const {
    // The results can change with the run, so the list is made from a fresh reading each time;
    // without results only the choices that need none remain.
    const Reading reading = Read();
    return ReadoutChoices(reading.results ? static_cast<int>(reading.results->results.size()) : 0);
}

void PresentationWindow::SetChoice(const ReadoutChoice& chosen) {
    choice = chosen;
    update();
}

Readout PresentationWindow::CurrentReadout() const {
    // CurrentReadouts returns one or two readouts, so there is a first one.
    return CurrentReadouts().front();
}

std::vector<Readout> PresentationWindow::CurrentReadouts() const {
    const Reading reading = Read();
    const bool hertz = settings.processingMode == ProcessingMode::FmDemodulation;
    const ExperimentResults* results = reading.results ? &*reading.results : nullptr;
    Readout readout = MakeReadout(choice, reading.tables, reading.meterValue, hertz, results);
    // A result already belongs to the pair of gates, so it is drawn once and without a gate's
    // name.
    if (!reading.twoGates || choice.kind == ReadoutKind::Result) {
        return {readout};
    }
    Readout readoutB = MakeReadout(choice, reading.tablesB, reading.meterValueB, hertz, results);
    readout.quantity = "Gate A: " + readout.quantity;
    readoutB.quantity = "Gate B: " + readoutB.quantity;
    return {readout, readoutB};
}

QString PresentationWindow::ChoiceName(const ReadoutChoice& option, const Reading& reading) const {
    switch (option.kind) {
        case ReadoutKind::NewestInterval:
            return QStringLiteral("Newest time difference or period");
        case ReadoutKind::NewestSpeed:
            return QStringLiteral("Newest speed");
        case ReadoutKind::MeterValue:
            return QStringLiteral("The numerical display's value");
        case ReadoutKind::Result: {
            // Only the quantity's name is taken from this readout, not its number.
            const Readout readout = MakeReadout(option, reading.tables, reading.meterValue, false,
                                                reading.results ? &*reading.results : nullptr);
            return QString::fromStdString(readout.quantity + " \u00b1 uncertainty");
        }
    }
    return {};
}

// The window is moved to the other window's screen first, because full screen fills the screen the
// window is on. Without such a screen it keeps its place.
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
    const std::vector<Readout> readouts = CurrentReadouts();
    DrawPresentation(surface, Rect{0, 0, width(), height()}, readouts,
                     shownRun().label.toStdString());
}

// Moves through the choices and wraps at both ends. Adding count keeps the remainder from going
// negative: with 4 choices, a step of -1 from index 0 gives (0 - 1 + 4) % 4 = 3. A choice no
// longer in the list counts as index 0.
void PresentationWindow::Step(int by) {
    const std::vector<ReadoutChoice> choices = Choices();
    const auto found = std::ranges::find(choices, choice);
    const int count = static_cast<int>(choices.size());
    const int index = found == choices.end() ? 0 : static_cast<int>(found - choices.begin());
    SetChoice(choices[static_cast<std::size_t>((index + by + count) % count)]);
}

void PresentationWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_F11:
            close();
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_Space:
            Step(1);
            return;
        case Qt::Key_Left:
        case Qt::Key_Up:
            Step(-1);
            return;
        default:
            break;
    }
    const std::vector<ReadoutChoice> choices = Choices();
    // The digit keys have consecutive codes, so 3 gives index 2, the third choice. The bound of 9
    // keeps the keys coded after the digit 9 from choosing anything in a longer list.
    const int index = event->key() - Qt::Key_1;
    if (index >= 0 && index < static_cast<int>(choices.size()) && index < 9) {
        SetChoice(choices[static_cast<std::size_t>(index)]);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PresentationWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const Reading reading = Read();
    // The list and the names come from the same reading, so an entry's name fits its result even
    // if new passages arrive meanwhile.
    const std::vector<ReadoutChoice> choices =
        ReadoutChoices(reading.results ? static_cast<int>(reading.results->results.size()) : 0);
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const ReadoutChoice option = choices[i];
        const QString key = i < 9 ? QStringLiteral("&%1  ").arg(i + 1) : QString();
        QAction* item = menu.addAction(key + ChoiceName(option, reading));
        item->setCheckable(true);
        item->setChecked(option == choice);
        // The option is captured by value, as the loop's variable is gone when the entry is
        // triggered.
        connect(item, &QAction::triggered, this, [this, option] { SetChoice(option); });
    }
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("Return to the window\tEsc")), &QAction::triggered, this,
            &QWidget::close);
    // The pointer is hidden over the presentation and is shown only while exec() waits for the
    // menu.
    setCursor(Qt::ArrowCursor);
    menu.exec(event->globalPos());
    setCursor(Qt::BlankCursor);
}

// Esc, F11 and the menu's last entry come here through close(), so left() is emitted in one place.
void PresentationWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    Q_EMIT left();
}

}  // namespace sonotime
