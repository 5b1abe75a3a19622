#pragma once

#include <memory>
#include <ostream>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "installer/frm_card_install.h"
#include "installer/sound_install.h"
#include "platform/folder_widgets.h"
#include "platform/testing/fakes.h"
#include "platform/widgets.h"
#include "tests/support/fixtures.h"

// Texts in failure output as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace installertest {

// A "drive" (a folder standing for a mount point) with soundset folders, a game folder
// with its category file, and the installer program running on fakes in that game folder.
class InstallerTest : public ::testing::Test {
protected:
    InstallerTest()
    {
        fake.drives.list = {drive()};
        game.writeIni(QStringLiteral("[Belltrove]\r\ncategory=Farm Animals.FRM\r\n"));
        game.addInterfaceSounds(20);
        installer::Main(program);
    }

    QString drive() const { return m_drive.path(); }
    // A folder of the drive (made with its parents), for instance "Belltrove Install/Soundset".
    QString folder(const QString& relative) const
    {
        QDir(drive()).mkpath(relative);
        return QDir(drive()).filePath(relative);
    }
    // A soundset file and `count` sound files named prefix01.wav... (text content that names
    // the file, so a copy can be told from an older file).
    static void addSoundset(const QString& dir, const QString& fileName, const QString& title,
                            const QString& prefix, int count = 2)
    {
        testsupport::writeText(QDir(dir).filePath(fileName),
                               QStringLiteral("name: %1\r\nprefix: %2\r\n").arg(title, prefix));
        const QString files = prefix.startsWith(QLatin1Char('0')) ? prefix.mid(1) : prefix;
        for (int i = 1; i <= count; ++i) {
            const QString name =
                QStringLiteral("%1%2.wav").arg(files).arg(i, 2, 10, QLatin1Char('0'));
            testsupport::writeText(QDir(dir).filePath(name), QStringLiteral("new ") + name);
        }
    }

    installer::frmCardInstall& form() { return program.cardInstall(); }
    // The user opens a folder in the folder list.
    void open(const QString& path)
    {
        ASSERT_TRUE(form().Dir1->setPath(path)) << path.toStdString();
    }
    QString status() { return form().StatusBar1->text(); }
    void tickAllOnPage()
    {
        for (int i = 1; i <= 5; ++i)
            if (form().Check1[i]->isEnabled())
                form().Check1[i]->click();
    }
    QStringList messageTexts() const
    {
        QStringList texts;
        for (const auto& shown : fake.messages.shown)
            texts << shown.text;
        return texts;
    }
    QString iniText() const
    {
        return testsupport::readText(game.file(QStringLiteral("chimlet.ini")));
    }

    QTemporaryDir m_drive;
    testsupport::GameFolder game;
    platform::testing::FakePlatform fake{game.path()};
    installer::SoundInstall program{fake.services};
};

} // namespace installertest
