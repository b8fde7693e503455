#pragma once

#include <QStringList>

namespace sonotime {

// The four most recently opened or saved documents, newest first, kept in the per-user settings
// of organisation and application "Sonotime". The list that earlier versions kept under the
// organisation "Local AppWizard-Generated Applications" is moved over once.
class RecentFileList {
  public:
    static constexpr int MaxEntries = 4;
    static constexpr const char* Organisation = "Sonotime";
    static constexpr const char* FormerOrganisation = "Local AppWizard-Generated Applications";
    static constexpr const char* Application = "Sonotime";

    // Reads the list from the settings (the former place's list, the first time).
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
