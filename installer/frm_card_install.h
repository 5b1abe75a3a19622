#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/forms.h"

class QAction;
class QMenu;

namespace platform {
class BusyWindow;
class Button;
class CheckBox;
class DriveList;
class FolderList;
class Label;
} // namespace platform

namespace installer {

class SoundInstall;

// The installer's one window: the user picks a drive and a folder, ticks soundsets of the
// folder's soundset files, five to a page, and installs them into the game's folder.
class frmCardInstall : public platform::Form {
public:
    explicit frmCardInstall(SoundInstall& program);
    ~frmCardInstall() override;

    // Controls of the stored design; null while the window is closed. Element 0 of the two
    // arrays is a spare that no code uses.
    platform::Label* Label1 = nullptr;
    platform::DriveList* Drive1 = nullptr;
    platform::FolderList* Dir1 = nullptr;
    platform::Label* Label4 = nullptr;
    platform::Label* Label5 = nullptr;
    platform::Label* Label2 = nullptr;
    platform::Button* cmdExit = nullptr;
    platform::Button* cmdPlay = nullptr;
    platform::Label* labSelect = nullptr;
    platform::Label* labGameTitle = nullptr;
    std::array<platform::CheckBox*, 6> Check1{};
    std::array<platform::Label*, 6> labTitle{};
    platform::Button* cmdUp = nullptr;
    platform::Button* cmdDown = nullptr;
    platform::Button* cmdInstall = nullptr;
    platform::Label* StatusBar1 = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* mnuExit = nullptr;

    // The listed soundsets, from position 1 on (position 0 is a spare).
    int soundsetCount() const { return SoundsetCount; }
    QString soundsetName(int i) const;
    QString soundsetPrefix(int i) const;
    bool soundsetChecked(int i) const;
    int listPage() const { return ListPage; }

    // Handlers of the stored design.
    void drive1Change();
    void dir1Change();
    void check1Click(int row);
    void cmdUpClick();
    void cmdDownClick();
    void cmdInstallClick();
    void cmdPlayClick();
    void cmdExitClick();
    void mnuExitClick();

protected:
    void createControls(platform::FormWindow& window) override;
    void destroyControls() override;
    void formLoad() override;

private:
    void setStatus(const QString& text);
    void repaintWindow();
    void loadSoundsets();
    void refreshRows();
    void clearSoundsets();
    void startInstall();
    void installSoundsets();
    // Copies the ticked soundsets' sound files; false once a failure has been reported.
    bool copySoundsets(platform::BusyWindow& busy);
    // Sets the status to `status` and redraws it when kCopyRepaintMs have passed since it
    // last did, in a loop over many files.
    void showStatusWhenDue(const std::function<QString()>& status);
    bool updateCategoryFile(platform::BusyWindow& busy, bool sameFolder);
    void showInstallError(const QString& text);

    SoundInstall& m_program;

    // The window's own fields. Position 0 of each list is a spare; a position above
    // SoundsetCount reads as empty and not ticked.
    QStringList SoundsetName{QString()};
    QStringList SoundsetPrefix{QString()};
    std::vector<int> SoundsetChecked{0};
    int SoundsetCount = 0;
    int ListPage = 0;

    std::uint32_t m_lastRepaint = 0;
};

} // namespace installer
