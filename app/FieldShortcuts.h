#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

class QKeyEvent;
class QWidget;

namespace sonotime {

// Lets the window's keys reach it while a line edit or a spin box of one of its panels has the
// focus. Qt asks the focused field first whether it takes a key, and a line edit takes more than
// it shows: under X11's key bindings Ctrl+E moves to the end of the line, so File > Export's
// Ctrl+E did nothing from the results panel's spin boxes. Here a window key with Ctrl, Alt or
// Meta wins over such a field, but for the keys a field edits with (copy, cut, paste, undo, redo,
// select all): those stay the field's. Keys typed without those modifiers are always the field's.
class FieldShortcuts : public QObject {
  public:
    // `window`: the fields of it and of its floating panels; `keys`: the keys of its commands
    // that win over a field. Watches the whole application's events once installed on it.
    FieldShortcuts(QWidget& window, QList<QKeySequence> keys);

    // Whether `key`, pressed in a field of the window, is the window's rather than the field's.
    bool WindowTakes(const QKeyEvent& key) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool IsFieldOfWindow(QObject* watched) const;

    QWidget& window;
    QList<QKeySequence> keys;
};

}  // namespace sonotime
