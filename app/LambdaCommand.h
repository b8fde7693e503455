#pragma once

#include <QUndoCommand>
#include <functional>
#include <utility>

namespace sonotime {

// An undoable step made of two small functions. It is pushed after the step was done, so the
// first redo, which QUndoStack makes at the push, does nothing.
class LambdaCommand : public QUndoCommand {
  public:
    LambdaCommand(const QString& text, std::function<void()> undo, std::function<void()> redo)
        : QUndoCommand(text), undoStep(std::move(undo)), redoStep(std::move(redo)) {}

    void undo() override { undoStep(); }
    void redo() override {
        if (done) {
            redoStep();
        }
        done = true;
    }

  private:
    std::function<void()> undoStep;
    std::function<void()> redoStep;
    bool done = false;
};

}  // namespace sonotime
