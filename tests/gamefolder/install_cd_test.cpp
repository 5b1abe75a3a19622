/*
 * Checks the sound installer against a copy of the install disc, then the game against the folder
 * it filled. The test removes the ready folder's shipped sounds, except names starting with an
 * underscore, and records a SHA-1 of each. It resets chimlet.ini to an empty section. It copies
 * the disc tree to a temporary folder, drives the installer's form through a fake platform whose
 * only drive is that folder, and ticks every soundset. The game is then started on its own fake
 * platform over the same folder, and its category list is compared with the shipped ini's
 * categories.
 */
#include "ready_folder.h"

#include "game/game.h"
#include "game/intro_form.h"
#include "installer/frm_card_install.h"
#include "installer/sound_install.h"
#include "platform/folder_widgets.h"
#include "platform/testing/fakes.h"
#include "platform/widgets.h"
#include "tests/support/fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray contentHash(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array, so a missing installed sound compares unequal to
    // the hash of a shipped file that was read.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

// Copies a folder tree.
bool copyTree(const QString& from, const QString& to)
{
    QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    // Recurses into subfolders. The first failed mkpath or copy stops the walk and returns false,
    // leaving what was already copied. QFile::copy does not overwrite an existing target, so
    // copying onto existing files fails.
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !copyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// A newcomer whose game folder has no categories yet mounts the install disc, and the
// installer finds its soundsets, installs them all, and the game then offers each of them.
TEST(InstallCdFolder, InstallingEverySoundsetGivesTheGameItsDemoCategories)
{
    gamefolder::ReadyFolderCopy folder;
    ASSERT_TRUE(folder.ok());
    const QDir gameDir(folder.path());
    QMap<QString, QByteArray> shipped;
    for (const QString& name : gameDir.entryList({QStringLiteral("*.wav")}, QDir::Files)) {
        // Files starting with an underscore stay in place and are not hashed; only the others must
        // come back from the disc.
        if (name.startsWith(QLatin1Char('_')))
            continue;
        shipped.insert(name, contentHash(gameDir.filePath(name)));
        ASSERT_TRUE(QFile::remove(gameDir.filePath(name)));
    }
    ASSERT_TRUE(testsupport::writeText(folder.file(QStringLiteral("chimlet.ini")), QStringLiteral("[Belltrove]\r\n")));

    QTemporaryDir disc;
    // The installer works on a copy of BELLTROVE_CD_DIR in a temporary folder, not on the tree
    // itself.
    ASSERT_TRUE(copyTree(QStringLiteral(BELLTROVE_CD_DIR), disc.path()));

    platform::testing::FakePlatform fake(folder.path());
    fake.drives.list = {disc.path()};
    installer::SoundInstall program(fake.services);
    installer::Main(program);
    auto& form = program.cardInstall();
    // Choosing the drive must open the disc's belltrove install/soundset folder and report the
    // soundset count in the status bar.
    form.Drive1->choose(disc.path());
    EXPECT_EQ(form.Dir1->path(), QDir::cleanPath(disc.path() + QStringLiteral("/belltrove install/soundset")));
    const int soundsets = form.soundsetCount();
    EXPECT_EQ(form.StatusBar1->text().toStdString(), QStringLiteral("Found %1 Soundsets.").arg(soundsets).toStdString());
    // Check1 is indexed from 1, so rows 1 to soundsets are ticked; more than five would not all be
    // on the first page.
    ASSERT_GE(soundsets, 4);
    ASSERT_LE(soundsets, 5) << "the demo soundsets fit on the first page";
    for (int row = 1; row <= soundsets; ++row)
        form.Check1[std::size_t(row)]->click();
    form.cmdInstall->click();
    EXPECT_TRUE(fake.messages.shown.empty());
    EXPECT_EQ(form.StatusBar1->text().toStdString(), "Files copied and CHIMLET.INI updated with categories.");

    // Every demo sound is back, as it shipped.
    for (auto it = shipped.cbegin(); it != shipped.cend(); ++it)
        EXPECT_EQ(contentHash(gameDir.filePath(it.key())), it.value()) << it.key().toStdString();
    // The installer's program is ended before the game is run over the same folder.
    program.registry().endProgram();

    // The game now lists the installed categories, as the shipped category file does.
    platform::testing::FakePlatform gameFake(folder.path());
    game::Game game(gameFake.services);
    game::Main(game);
    ASSERT_TRUE(game.introForm().isLoaded());
    EXPECT_TRUE(gameFake.messages.shown.empty());
    QStringList listed;
    // Item 0 of Choose_Category is skipped; only the items from index 1 are compared with the
    // shipped categories.
    for (int i = 1; i < game.introForm().Choose_Category->count(); ++i)
        listed << game.introForm().Choose_Category->itemText(i);
    QStringList expected;
    for (const auto& category : gamefolder::shippedCategories(QStringLiteral(BELLTROVE_GAME_DIR "/chimlet.ini")))
        expected << category.name;
    // Both lists are sorted, so only the names count, not the order the game lists them in.
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
    game.registry().endProgram();
}

} // namespace
