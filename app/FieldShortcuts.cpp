#include "FieldShortcuts.h"

#include <QAbstractSpinBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace sonotime {
namespace {

// The keys a field edits with, in every platform's key bindings.
constexpr QKeySequence::StandardKey FieldKeys[] = {
    QKeySequence::Copy, QKeySequence::Cut,  QKeySequence::Paste,
    QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll,
};

}  // namespace

FieldShortcuts::FieldShortcuts(QWidget& window, QList<QKeySequence> keys)
    : QObject(&window), window(window), keys(std::move(keys)) {}

bool FieldShortcuts::WindowTakes(const QKeyEvent& key) const {
    if ((key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0) {
        return false;
    }
    for (const QKeySequence::StandardKey fieldKey : FieldKeys) {
        if (key.matches(fieldKey)) {
            return false;
        }
    }
    return keys.contains(QKeySequence(key.keyCombination()));
}

bool FieldShortcuts::IsFieldOfWindow(QObject* watched) const {
    if (qobject_cast<QLineEdit*>(watched) == nullptr &&
        qobject_cast<QAbstractSpinBox*>(watched) == nullptr) {
        return false;
    }
    // A panel's field: in the window itself or in a panel floating beside it; a dialog's fields
    // have keys of their own.
    QWidget* top = static_cast<QWidget*>(watched)->window();
    if (top != &window && qobject_cast<QDockWidget*>(top) == nullptr) {
        return false;
    }
    for (QWidget* up = top; up != nullptr; up = up->parentWidget()) {
        if (up == &window) {
            return true;
        }
    }
    return false;
}

bool FieldShortcuts::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && IsFieldOfWindow(watched) &&
        WindowTakes(*static_cast<QKeyEvent*>(event))) {
        // Not taken by the field: the window's shortcut runs.
        event->ignore();
        return true;
    }
    return false;
}

}  // namespace sonotime
