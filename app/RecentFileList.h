#pragma once

#include <QStringList>

namespace sonotime {

// The four most recently opened or saved documents, newest first, kept in the per-user settings
// of organisation "Local AppWizard-Generated Applications", application "Sonotime".
class RecentFileList {
  public:
    static constexpr int MaxEntries = 4;
    static constexpr const char* Organisation = "Local AppWizard-Generated Applications";
    static constexpr const char* Application = "Sonotime";

    // Reads the list from the settings.
    void Load();
    // Puts `path` first (moving it if already listed) and writes the list.
    void Add(const QString& path);
    // Takes `path` out and writes the list.
    void Remove(const QString& path);
    const QStringList& Files() const { return files; }

  private:
    void Store() const;

    QStringList files;
};

}  // namespace sonotime
