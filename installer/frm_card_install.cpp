#include "installer/frm_card_install.h"

#include "installer/install_files.h"
#include "installer/sound_install.h"
#include "installer/soundset_files.h"
#include "platform/busy_window.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folder_widgets.h"
#include "platform/textfile.h"
#include "platform/whole_file.h"
#include "platform/widgets.h"

#include <QDir>
#include <QIcon>
#include <QMenu>
#include <QSet>

#include <optional>
#include <vector>

namespace installer {

namespace {

const QString kNoSoundsetFiles =
    QStringLiteral("No Soundset (.KXQ) files found in this directory.");
const QString kInstallErrorTitle = QStringLiteral("Belltrove! Sound Install Error!");
const QString kCopyError = QStringLiteral("There was an error copying a file.");
const QString kReplaceError = QStringLiteral("There was an error replacing a file.");
constexpr int kRows = 5;
const int kRowTops[kRows + 1] = {0, 3240, 3600, 3960, 4320, 4680};
// While files are copied the status is set and redrawn at most this often, with the file
// at hand then: setting it for every file would cost more than copying a small sound file.
constexpr std::uint32_t kCopyRepaintMs = 50;

} // namespace

frmCardInstall::frmCardInstall(SoundInstall& program)
    : platform::Form(program.registry()), m_program(program)
{
}

frmCardInstall::~frmCardInstall()
{
    // The window goes while this form can still forget its controls.
    close();
}

QString frmCardInstall::soundsetName(int i) const
{
    return i >= 0 && i < SoundsetName.size() ? SoundsetName[i] : QString();
}

QString frmCardInstall::soundsetPrefix(int i) const
{
    return i >= 0 && i < SoundsetPrefix.size() ? SoundsetPrefix[i] : QString();
}

bool frmCardInstall::soundsetChecked(int i) const
{
    return i >= 0 && i < static_cast<int>(SoundsetChecked.size()) && SoundsetChecked[i] == 1;
}

void frmCardInstall::createControls(platform::FormWindow& window)
{
    using namespace platform;
    window.setWindowTitle(QStringLiteral("Belltrove! Card Install - Version 1.00"));
    window.setFixedBorder(false);
    window.setWindowIcon(QIcon(QStringLiteral(":/pictures/installer_icon.png")));
    window.setBackground(platform::loadPicture(QStringLiteral(":/pictures/installer_background.png")));
    QWidget* client = window.client();
    const QFont bold = designFont(9.75, true);
    const QFont plain = designFont(8.25, false);

    auto label = [&](int left, int top, int width, int height, const QString& text,
                     const QFont& font) {
        auto* l = new Label(client, text);
        l->setTransparent(true);
        l->setFont(font);
        placeTwips(l, left, top, width, height);
        return l;
    };
    Label1 =
        label(120, 240, 6735, 735,
              QStringLiteral("Please navigate the drive and directory windows to the location "
                             "of your soundsets.  If you purchased the CD-Rom, navigate to the "
                             "Belltrove Install/Soundsets directory on the CD."),
              bold);
    Label1->setWordWrap(true);

    Drive1 = new DriveList(client);
    Drive1->setFont(plain);
    placeTwips(Drive1, 7080, 240, 2175, 315);
    Drive1->listDrives = [this] { return m_program.services().drives.drives(); };
    Drive1->setDrives(Drive1->listDrives());

    Dir1 = new FolderList(client);
    Dir1->setFont(plain);
    placeTwips(Dir1, 7080, 600, 2175, 1890);
    const QString current = QDir::currentPath();
    Drive1->showDrive(m_program.services().drives.driveOf(current));
    Dir1->setPath(current); // before its handler is attached: opening scans nothing

    Label4 = label(120, 960, 5295, 255, QString(), bold);
    Label5 =
        label(120, 1080, 6615, 1095,
              QStringLiteral("If you downloaded this game from the internet, you should have "
                             "also downloaded the standard sound package (or other soundsets), "
                             "and unzipped them in a directory OTHER THAN where your game is "
                             "installed.  Soundsets can be found at:"),
              bold);
    Label5->setWordWrap(true);
    Label2 = label(120, 2040, 5295, 255, QStringLiteral("www.belltrove.example/soundsets"), bold);
    Label2->setTextColour(QColor(0, 0, 192));

    auto button = [&](int left, int top, int width, int height, const QString& caption) {
        auto* b = new Button(client, caption);
        b->setFont(plain);
        placeTwips(b, left, top, width, height);
        return b;
    };
    cmdExit = button(240, 2400, 2295, 375, QStringLiteral("Exit"));
    cmdExit->hide();
    cmdPlay = button(2880, 2400, 2295, 375, QStringLiteral("Return to Belltrove!"));
    cmdPlay->hide();

    labSelect = label(240, 2760, 735, 255, QStringLiteral("Select"), bold);
    labGameTitle = label(1920, 2760, 1335, 255, QStringLiteral("Game Title"), bold);

    for (int i = 0; i <= kRows; ++i) {
        Check1[i] = new CheckBox(client);
        Check1[i]->setFont(plain);
        labTitle[i] = new Label(client);
        labTitle[i]->setFont(plain);
        if (i == 0) {
            placeTwips(Check1[i], 6960, 2880, 255, 255);
            placeTwips(labTitle[i], 6840, 3360, 615, 255);
            Check1[i]->hide();
            labTitle[i]->hide();
            continue;
        }
        placeTwips(Check1[i], 240, kRowTops[i], 255, 255);
        Check1[i]->setEnabled(false);
        Check1[i]->onClick = [this, i] { check1Click(i); };
        placeTwips(labTitle[i], 600, kRowTops[i], 3975, 255);
        labTitle[i]->setSingleBorder(true);
        QPalette white = labTitle[i]->palette();
        white.setColor(QPalette::Window, Qt::white);
        labTitle[i]->setPalette(white);
    }

    cmdUp = button(4680, 3240, 735, 375, QStringLiteral("UP"));
    cmdUp->hide();
    cmdDown = button(4680, 4560, 735, 375, QStringLiteral("DOWN"));
    cmdDown->hide();
    cmdInstall = button(6360, 4080, 2655, 375, QStringLiteral("Install These SoundSets"));

    StatusBar1 = new StatusBar(
        client, QStringLiteral("Please navigate to a drive or directory with .KXQ files."), 255);
    StatusBar1->setFont(plain);

    mnuFile = window.addMenu(QStringLiteral("&File"));
    mnuExit = window.addMenuEntry(mnuFile, QStringLiteral("E&xit"), [this] { mnuExitClick(); });
    window.setClientSizeTwips(9465, 5505);

    Drive1->onChange = [this] { drive1Change(); };
    Dir1->onChange = [this] { dir1Change(); };
    cmdUp->onClick = [this] { cmdUpClick(); };
    cmdDown->onClick = [this] { cmdDownClick(); };
    cmdInstall->onClick = [this] { cmdInstallClick(); };
    cmdPlay->onClick = [this] { cmdPlayClick(); };
    cmdExit->onClick = [this] { cmdExitClick(); };

    QWidget* order[] = {Drive1, Check1[1], Check1[2],  Check1[3], Check1[4], Check1[5],
                        cmdUp,  cmdDown,   cmdInstall, Dir1,      cmdExit,   cmdPlay};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
    Drive1->setFocus();
}

void frmCardInstall::destroyControls()
{
    Label1 = Label4 = Label5 = Label2 = labSelect = labGameTitle = StatusBar1 = nullptr;
    Drive1 = nullptr;
    Dir1 = nullptr;
    cmdExit = cmdPlay = cmdUp = cmdDown = cmdInstall = nullptr;
    Check1.fill(nullptr);
    labTitle.fill(nullptr);
    mnuFile = nullptr;
    mnuExit = nullptr;
}

void frmCardInstall::formLoad()
{
    ListPage = 0;
}

void frmCardInstall::setStatus(const QString& text)
{
    // Bytes of a file name that are not text show as replacement characters.
    StatusBar1->setText(platform::displayPath(text));
}

void frmCardInstall::repaintWindow()
{
    if (window())
        window()->repaint();
}

void frmCardInstall::drive1Change()
{
    // Each move of the folder list runs its scan; a move that cannot be made ends the
    // navigation where it stands.
    const QString root = Drive1->drive();
    if (!Dir1->setPath(root)) {
        setStatus(kNoSoundsetFiles);
        return;
    }
    for (const QString& name : {QStringLiteral("belltrove install"), QStringLiteral("soundset")}) {
        // The name as a pattern without wildcards: the entry of that name in any case.
        platform::WildcardListing listing(Dir1->path(), name);
        if (!listing.ok()) {
            setStatus(kNoSoundsetFiles);
            return;
        }
        const std::optional<QString> found = listing.next();
        if (!found)
            return;
        if (!Dir1->setPath(platform::joinPath(Dir1->path(), *found))) {
            setStatus(kNoSoundsetFiles);
            return;
        }
    }
    repaintWindow();
}

void frmCardInstall::clearSoundsets()
{
    SoundsetName = QStringList{QString()};
    SoundsetPrefix = QStringList{QString()};
    SoundsetChecked.assign(1, 0);
}

void frmCardInstall::dir1Change()
{
    if (SoundsetCount > 0) {
        clearSoundsets();
        for (int i = 1; i <= kRows; ++i) {
            labTitle[i]->clear();
            Check1[i]->setTicked(false);
            Check1[i]->setEnabled(false);
        }
        ListPage = 0;
        repaintWindow();
    }
    SoundsetCount = 0;
    platform::WildcardListing listing(Dir1->path(), QStringLiteral("*.kxq"));
    if (!listing.ok() || !listing.next()) {
        setStatus(kNoSoundsetFiles);
        return;
    }
    loadSoundsets();
}

void frmCardInstall::loadSoundsets()
{
    setStatus(QStringLiteral("Found Belltrove! Soundset (.KXQ) files."));
    SoundsetCount = 0;
    const QString folder = Dir1->path();
    platform::WildcardListing listing(folder, QStringLiteral("*.kxq"));
    if (!listing.ok()) {
        setStatus(kNoSoundsetFiles);
        return;
    }
    while (std::optional<QString> name = listing.next()) {
        const SoundsetFile file = readSoundsetFile(platform::joinPath(folder, *name));
        if (file.outcome == SoundsetFile::Outcome::Failed) {
            // What was read so far stays listed and can be installed.
            setStatus(kNoSoundsetFiles);
            return;
        }
        if (file.outcome == SoundsetFile::Outcome::Nothing)
            continue;
        ++SoundsetCount;
        const qsizetype size = std::max<qsizetype>(SoundsetCount + 1, SoundsetName.size());
        SoundsetName.resize(size);
        SoundsetPrefix.resize(size);
        SoundsetChecked.resize(std::max<size_t>(SoundsetCount + 1, SoundsetChecked.size()), 0);
        SoundsetName[SoundsetCount] = file.soundset.name;
        SoundsetPrefix[SoundsetCount] = file.soundset.prefix;
        if (SoundsetCount <= kRows) {
            labTitle[SoundsetCount]->setText(file.soundset.name);
            Check1[SoundsetCount]->setEnabled(true);
        }
    }
    setStatus(QStringLiteral("Found %1 Soundsets.").arg(SoundsetCount));
    if (SoundsetCount > kRows) {
        cmdUp->show();
        cmdDown->show();
    }
}

void frmCardInstall::check1Click(int row)
{
    const size_t e = static_cast<size_t>(ListPage) * kRows + row;
    if (e >= SoundsetChecked.size())
        SoundsetChecked.resize(e + 1, 0);
    SoundsetChecked[e] = Check1[row]->isChecked() ? 1 : 0;
}

void frmCardInstall::refreshRows()
{
    for (int i = 1; i <= kRows; ++i) {
        const int e = ListPage * kRows + i;
        Check1[i]->setTicked(soundsetChecked(e));
        const QString title = soundsetName(e);
        if (!title.isEmpty()) {
            Check1[i]->setEnabled(true);
            labTitle[i]->setText(title);
        } else {
            labTitle[i]->clear();
            Check1[i]->setEnabled(false);
        }
    }
}

void frmCardInstall::cmdDownClick()
{
    if (SoundsetCount > ListPage * kRows + kRows) {
        ++ListPage;
        refreshRows();
    }
}

void frmCardInstall::cmdUpClick()
{
    if (ListPage > 0) {
        --ListPage;
        refreshRows();
    }
}

void frmCardInstall::cmdInstallClick()
{
    for (int i = 1; i <= SoundsetCount; ++i) {
        if (soundsetChecked(i)) {
            startInstall();
            return;
        }
    }
    m_program.services().messages.show(QStringLiteral("No soundsets have been selected."),
                                       kInstallErrorTitle, platform::MessageIcon::Critical,
                                       platform::MessageButtons::Ok);
}

void frmCardInstall::startInstall()
{
    for (int i = 1; i <= kRows; ++i) {
        Check1[i]->hide();
        labTitle[i]->hide();
    }
    for (QWidget* control :
         std::initializer_list<QWidget*>{labSelect, labGameTitle, cmdUp, cmdDown, cmdInstall,
                                         Drive1, Dir1, Label1, Label2, Label5})
        control->hide();
    installSoundsets();
}

void frmCardInstall::showInstallError(const QString& text)
{
    m_program.services().messages.show(text, kInstallErrorTitle, platform::MessageIcon::Critical,
                                       platform::MessageButtons::Ok);
}

void frmCardInstall::installSoundsets()
{
    // The files that the copies replace go once the category file is written.
    const platform::RemovalsHeld removals;
    // What an install killed since the installer started left behind goes first.
    platform::removeLeftovers(platform::nativePath(m_program.services().programFolder));
    const bool same = sameFolder(Dir1->path(), m_program.services().programFolder);
    if (same) {
        m_program.services().messages.show(
            QStringLiteral("The Source Directory is the same as your Game directory, so no sound "
                           "files will be copied.  Updating INI file with categories."),
            QStringLiteral("Belltrove! Card Install Information"),
            platform::MessageIcon::Information, platform::MessageButtons::Ok);
        // The window may have gone while the note was shown: then nothing is installed.
        if (!isLoaded())
            return;
    }
    // While the files are copied and the category file is written the window takes no
    // input and cannot be closed, yet it answers the desktop and shows its progress; what
    // the user did meanwhile is dropped when the work ends.
    platform::BusyWindow busy(*window(), m_program.services().clock);
    if (!same && !copySoundsets(busy))
        return;
    if (!updateCategoryFile(busy, same))
        return;
    Label1->setText(QStringLiteral("The soundsets are installed.  Press \"Return to Belltrove!\" "
                                   "to start the game with them."));
    Label1->show();
    cmdExit->show();
    cmdPlay->show();
    // What the note asks the user to do next is one key away.
    cmdPlay->setFocus();
}

bool frmCardInstall::copySoundsets(platform::BusyWindow& busy)
{
    const QString source = Dir1->path();
    const QString game = m_program.services().programFolder;
    for (int i = 1; i <= SoundsetCount; ++i) {
        if (!soundsetChecked(i))
            continue;
        const QString pattern = filePrefix(SoundsetPrefix[i]) + QStringLiteral("*.wav");

        FolderIndex gameEntries(game);
        // Files found replaceable here are not examined again while copying.
        QSet<QString> checked;
        platform::WildcardListing first(source, pattern);
        if (!first.ok()) {
            showInstallError(kCopyError);
            return false;
        }
        while (std::optional<QString> name = first.next()) {
            if (isInterfaceSoundName(*name))
                continue;
            if (std::optional<QString> existing = gameEntries.find(*name)) {
                const QString target = platform::joinPath(game, *existing);
                auto status = [&] { return QStringLiteral("Deleting Existing ") + target; };
                showStatusWhenDue(status);
                if (!canReplace(target)) {
                    setStatus(status());
                    showInstallError(kReplaceError);
                    return false;
                }
                checked.insert(*existing);
            }
        }

        platform::WildcardListing second(source, pattern);
        if (!second.ok()) {
            showInstallError(kCopyError);
            return false;
        }
        // The files in the listing's order, each with where it goes: the copies are made
        // ahead on other threads while this one names them in that order.
        struct Step {
            QString name;
            QString target;
            bool check = false; // a file that came since the first listing: may it be replaced?
        };
        std::vector<Step> steps;
        std::vector<CopyAhead::Job> jobs;
        while (std::optional<QString> name = second.next()) {
            if (isInterfaceSoundName(*name))
                continue;
            // A file of the game folder whose name differs only in case is the same sound
            // for the game, which matches names without regard to case: replace it.
            const std::optional<QString> existing = gameEntries.find(*name);
            const QString from = platform::joinPath(source, *name);
            const QString target = platform::joinPath(game, existing ? *existing : *name);
            steps.push_back({*name, target, existing && !checked.contains(*existing)});
            jobs.push_back({platform::nativePath(from), platform::nativePath(target), existing.has_value()});
            if (!existing)
                gameEntries.add(*name);
        }
        CopyAhead copies(std::move(jobs), m_program.services().processors.copyingThreads(),
                         [&busy] { busy.keepAlive(); });
        for (const Step& step : steps) {
            busy.keepAlive();
            auto status = [&] {
                return QStringLiteral("Copying ") + platform::joinPath(source, step.name) +
                       QStringLiteral("   to   ") + platform::joinPath(game, step.name);
            };
            showStatusWhenDue(status);
            if (step.check && !canReplace(step.target)) {
                setStatus(status());
                showInstallError(kReplaceError);
                return false;
            }
            if (!copies.nameNext()) {
                setStatus(status());
                showInstallError(kCopyError);
                return false;
            }
        }
    }
    return true;
}

namespace {

// Adds the categories of `soundsets` to the category file at `path` and replaces it; false
// when it cannot be read or replaced.
bool addCategories(const QString& path, const std::vector<Soundset>& soundsets)
{
    // Another installer of the same folder may be adding its categories right now: its
    // update and this one follow each other, each reading what the other wrote. The lock is
    // held for the reading, changing and replacing only, never while a user is asked.
    const platform::UpdateLock lock(path);
    std::optional<platform::ItemReader> reader = platform::ItemReader::openFile(path);
    if (!reader)
        return false;
    QStringList items;
    while (!reader->atEnd())
        items << reader->readItem();
    for (const Soundset& soundset : soundsets)
        putCategoryLine(items, soundset);
    // A category file made read-only is left as it is, as a read-only sound file is, also
    // when root runs the installer and could replace it.
    return canReplace(path) && platform::writeQuotedLines(path, items, reader->encoding());
}

} // namespace

void frmCardInstall::showStatusWhenDue(const std::function<QString()>& status)
{
    const std::uint32_t now = m_program.services().clock.tickCount();
    if (now - m_lastRepaint < kCopyRepaintMs)
        return;
    m_lastRepaint = now;
    setStatus(status());
    StatusBar1->repaint();
}

bool frmCardInstall::updateCategoryFile(platform::BusyWindow& busy, bool sameFolder)
{
    setStatus(
        QStringLiteral("Done copying soundsets.  Updating CHIMLET.INI file with categories."));
    const QString path =
        platform::resolveNoCase(m_program.services().programFolder, QStringLiteral("chimlet.ini"));
    std::vector<Soundset> soundsets;
    for (int i = 1; i <= SoundsetCount; ++i) {
        if (soundsetChecked(i))
            soundsets.push_back(Soundset{SoundsetName[i], SoundsetPrefix[i]});
    }
    // Done on another thread while the window stays alive: another program may hold the
    // file's lock for a while.
    bool updated = false;
    busy.waitFor([&] { updated = addCategories(path, soundsets); });
    if (!updated) {
        showInstallError(kCopyError);
        return false;
    }
    setStatus(sameFolder ? QStringLiteral("CHIMLET.INI updated with categories.")
                         : QStringLiteral("Files copied and CHIMLET.INI updated with categories."));
    return true;
}

void frmCardInstall::cmdPlayClick()
{
    const QString game =
        platform::joinPath(m_program.services().programFolder, QStringLiteral("belltrove game"));
    if (!m_program.services().launcher.startProgram(game, {})) {
        showInstallError(QStringLiteral("Belltrove! could not be started: ") + game +
                         QStringLiteral(" did not run."));
        return;
    }
    close();
}

void frmCardInstall::cmdExitClick()
{
    close();
}

void frmCardInstall::mnuExitClick()
{
    if (m_program.services().messages.show(
            QStringLiteral("Are you sure you want to exit?"),
            QStringLiteral("Belltrove! Sound Install"), platform::MessageIcon::None,
            platform::MessageButtons::YesNo) == platform::MessageAnswer::Yes)
        close();
}

} // namespace installer
