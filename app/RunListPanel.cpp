#include "RunListPanel.h"

#include <QKeyEvent>
#include <QListWidget>

#include "RunList.h"

namespace sonotime {

RunListPanel::RunListPanel(QWidget* parent) : QDockWidget(QStringLiteral("Runs"), parent) {
    setObjectName(QStringLiteral("runList"));
    // Always at hand: it can be moved but not closed.
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("runs"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setToolTip(QStringLiteral("Choose a run to show it; Delete deletes the chosen run"));
    // Key presses go to the list and not to the panel around it, so the panel has to filter them
    // to see Delete.
    list->installEventFilter(this);
    setWidget(list);
    connect(list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (!refreshing && item != nullptr) {
            Q_EMIT runChosen(item->data(Qt::UserRole).toInt());
        }
    });
}

void RunListPanel::Refresh(const RunList& runs, int shown, bool measuring) {
    refreshing = true;
    // The lines are changed in place while they stand for the same runs: this may be called
    // while the list reports a choice.
    bool sameRuns = list->count() == static_cast<int>(runs.Runs().size());
    for (int i = 0; sameRuns && i < list->count(); ++i) {
        sameRuns = list->item(i)->data(Qt::UserRole).toInt() ==
                   runs.Runs()[static_cast<std::size_t>(i)].run.number;
    }
    if (!sameRuns) {
        list->clear();
        for (const KeptRun& run : runs.Runs()) {
            auto* item = new QListWidgetItem(list);
            item->setData(Qt::UserRole, run.run.number);
        }
    }
    list->setCurrentItem(nullptr);
    for (int i = 0; i < list->count(); ++i) {
        const KeptRun& run = runs.Runs()[static_cast<std::size_t>(i)];
        QListWidgetItem* item = list->item(i);
        item->setText(RunLabel(run));
        // A narrow panel cuts the label; the whole of it shows on the pointer.
        item->setToolTip(item->text());
        if (run.run.number == shown) {
            list->setCurrentItem(item);
        }
    }
    list->setEnabled(!measuring);
    refreshing = false;
}

bool RunListPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && list->currentItem() != nullptr) {
        Q_EMIT deleteRequested(list->currentItem()->data(Qt::UserRole).toInt());
        // True ends the key press here, so that the list does not handle it as well.
        return true;
    }
    return QDockWidget::eventFilter(watched, event);
}

}  // namespace sonotime
