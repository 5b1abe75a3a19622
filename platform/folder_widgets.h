#pragma once

#include <functional>

#include <QComboBox>
#include <QListWidget>
#include <QString>
#include <QStringList>

namespace platform {

// The drive list: one line showing the chosen drive, opening to every drive. On Linux a
// drive is the root file system or a mounted medium, named by its mount point.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent);

    // The drives listed; the chosen drive stays listed even when it is not among them.
    void setDrives(const QStringList& drives);
    QStringList drives() const;
    // The chosen drive (a mount point), empty when none is chosen.
    QString drive() const;
    // Shows `drive` as the chosen one without raising onChange (the drive at start).
    void showDrive(const QString& drive);
    // Chooses a drive as the user does: onChange runs when the choice differs from the
    // drive chosen before. A drive that is not in the list is added first.
    void choose(const QString& drive);

    std::function<void()> onChange;
    // Where the drives come from, asked each time the list opens, so that a medium mounted
    // after the window opened can be chosen.
    std::function<QStringList()> listDrives;

    void showPopup() override;

private:
    QString m_drive;
};

// The folder list: the chosen folder, each of its parents up to the root and its
// subfolders, the parents and the folder indented by depth. Activating an entry (double
// click or Enter) moves the list there. Every time its folder is set, by the user or by
// the program, onChange runs.
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent);

    QString path() const { return m_path; }
    // Moves the list to `folder`. A folder that does not exist or cannot be read is
    // refused: false, and the list stays where it was without onChange.
    bool setPath(const QString& folder);
    // The full path of each entry shown, top to bottom.
    QStringList entries() const;

    std::function<void()> onChange;

private:
    void rebuild();

    QString m_path;
};

} // namespace platform
