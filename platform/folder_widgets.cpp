#include "platform/folder_widgets.h"

#include "platform/forms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <dirent.h>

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

namespace {

bool canRead(const QString& folder)
{
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    closedir(dir);
    return true;
}

} // namespace

bool FolderList::setPath(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (!QFileInfo(clean).isDir() || !canRead(clean))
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
    QStringList chain;
    for (QDir dir(m_path);;) {
        chain.prepend(dir.absolutePath());
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    int depth = 0;
    for (const QString& folder : chain) {
        const QString name = depth == 0 ? folder : QFileInfo(folder).fileName();
        auto* entry = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, this);
        entry->setData(Qt::UserRole, folder);
        ++depth;
    }
    setCurrentRow(count() - 1);
    QStringList subfolders =
        QDir(m_path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : subfolders) {
        auto* entry = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, this);
        entry->setData(Qt::UserRole, QDir(m_path).filePath(name));
    }
}

} // namespace platform
