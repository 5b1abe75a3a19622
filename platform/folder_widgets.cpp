#include "platform/folder_widgets.h"

#include "platform/files.h"
#include "platform/forms.h"

#include <QDir>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

DriveList::DriveList(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this](int index) { choose(itemText(index)); });
}

void DriveList::setDrives(const QStringList& drives)
{
    clear();
    addItems(drives);
    if (!m_drive.isEmpty() && findText(m_drive) < 0)
        addItem(m_drive);
    setCurrentIndex(findText(m_drive));
}

void DriveList::showPopup()
{
    if (listDrives)
        setDrives(listDrives());
    QComboBox::showPopup();
}

QStringList DriveList::drives() const
{
    QStringList list;
    for (int i = 0; i < count(); ++i)
        list << itemText(i);
    return list;
}

QString DriveList::drive() const
{
    return m_drive;
}

void DriveList::showDrive(const QString& drive)
{
    m_drive = drive;
    if (!drive.isEmpty() && findText(drive) < 0)
        addItem(drive);
    setCurrentIndex(findText(drive));
}

void DriveList::choose(const QString& drive)
{
    const bool changed = drive != m_drive;
    showDrive(drive);
    if (changed)
        runHandler(this, onChange);
}

FolderList::FolderList(QWidget* parent) : QListWidget(parent)
{
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (!setPath(item->data(Qt::UserRole).toString()))
            rebuild(); // the folder has gone: show what is there now
    });
}

// Folders are named, listed and entered through their bytes (platform/files.h), not through
// QDir, which would change a name that is not UTF-8 into another one, so that such a folder
// and all below it could not be reached.
namespace {

bool isReadableFolder(const QString& folder)
{
    const QByteArray native = nativePath(folder);
    struct stat info {};
    if (stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    DIR* dir = opendir(native.constData());
    if (!dir)
        return false;
    closedir(dir);
    return true;
}

QString absoluteFolder(const QString& folder)
{
    if (folder.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(folder);
    char* current = getcwd(nullptr, 0);
    const QString base = current ? pathFromNative(current) : QDir::currentPath();
    free(current);
    return QDir::cleanPath(joinPath(base, folder));
}

// The subfolders of `folder` as the names stored, hidden ones left out, links to folders
// taken as folders.
QStringList subfolderNames(const QString& folder)
{
    QStringList names;
    DIR* dir = opendir(nativePath(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue; // hidden entries, "." and ".."
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            isFolder = fstatat(dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        if (isFolder)
            names << pathFromNative(entry->d_name);
    }
    closedir(dir);
    return names;
}

// A name in lower case for sorting; the bytes that are not UTF-8 stay as they are (QString's
// own case mapping would make them all one character).
QString sortKey(const QString& name)
{
    QString key;
    key.reserve(name.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !name[i].isLowSurrogate())
            continue;
        if (i < name.size() && i > 0 && name[i - 1].isHighSurrogate())
            continue; // the second half of a pair
        key += QStringView(name).mid(start, i - start).toString().toLower();
        if (i < name.size())
            key += name[i];
        start = i + 1;
    }
    return key;
}

} // namespace

bool FolderList::setPath(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString clean = absoluteFolder(folder);
    if (!isReadableFolder(clean))
        return false;
    m_path = clean;
    rebuild();
    runHandler(this, onChange);
    return true;
}

QStringList FolderList::entries() const
{
    QStringList list;
    for (int i = 0; i < count(); ++i)
        list << item(i)->data(Qt::UserRole).toString();
    return list;
}

void FolderList::rebuild()
{
    clear();
    if (m_path.isEmpty())
        return;
    // The root, each parent and the folder itself.
    QStringList chain{QStringLiteral("/")};
    QStringList names{QStringLiteral("/")};
    for (const QString& name : m_path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        chain << joinPath(chain.last(), name);
        names << name;
    }
    int depth = 0;
    for (qsizetype i = 0; i < chain.size(); ++i, ++depth) {
        auto* entry =
            new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + displayPath(names[i]), this);
        entry->setData(Qt::UserRole, chain[i]);
    }
    setCurrentRow(count() - 1);
    // Sorted by name without regard to case.
    QList<std::pair<QString, QString>> subfolders; // key, name
    for (const QString& name : subfolderNames(m_path))
        subfolders.append({sortKey(name), name});
    std::sort(subfolders.begin(), subfolders.end());
    for (const auto& [key, name] : subfolders) {
        auto* entry =
            new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + displayPath(name), this);
        entry->setData(Qt::UserRole, joinPath(m_path, name));
    }
}

} // namespace platform
