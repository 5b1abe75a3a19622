#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace gamefolder {

// A private copy of the game folder as the build assembles it, so a test may change it.
// The two programs are copied only when asked for: they are large, and a test on the fake
// platform does not run them.
class ReadyFolderCopy {
public:
    explicit ReadyFolderCopy(bool withPrograms = false);
    bool ok() const { return m_ok; }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// The folder laid out as an install disc holds its soundsets here.
QString installCdSoundsetFolder();

// The names of a folder's entries that match a wildcard pattern, sorted.
QStringList entriesMatching(const QString& folder, const QString& pattern);

// One category line of chimlet.ini: a display name and a prefix.
struct Category {
    QString name;
    QString prefix;
};
// The category lines of a shipped chimlet.ini: one per line, with or without quotes.
QList<Category> shippedCategories(const QString& iniPath);

// The WAV files a listing of the game's own code finds in a folder for a category prefix.
QStringList soundFilesOf(const QString& folder, const QString& categoryPrefix);

} // namespace gamefolder
