#pragma once

#include <QString>

namespace sonotime {

// The document: it holds no data (the measurement lives in the engine, the settings in
// AcquisitionSettings), only the name of the file it was opened from or saved to. It is never
// modified, so nothing ever asks whether to save it.
class SonotimeDocument {
  public:
    // A new, untitled document. Data and settings stay.
    void OnNewDocument() { path.clear(); }
    // Takes `file` as the document without reading it, whatever its size. Returns an empty
    // string, or why the file cannot be opened.
    QString OnOpenDocument(const QString& file);
    // Creates `file` empty (nothing is stored in it). Returns an empty string, or why it failed.
    QString OnSaveDocument(const QString& file);

    // "Untitled", or the file's name.
    QString Title() const;
    const QString& PathName() const { return path; }

  private:
    QString path;
};

}  // namespace sonotime
