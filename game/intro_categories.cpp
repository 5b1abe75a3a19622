// The category file chimlet.ini and the check that a game's category holds enough sounds.

#include "game/intro_form.h"

#include "game/game.h"
#include "game/sound_files.h"
#include "platform/files.h"
#include "platform/textfile.h"
#include "platform/widgets.h"

#include <QSet>

namespace game {

namespace {
// LoadCategories stops reading at this many accepted categories; any CATEGORY lines after the
// fiftieth are ignored.
constexpr int kMaxCategories = 50;
}

// Index 0 of the name table mirrors the list's first entry, the Random choice, so category c sits
// at list index c. A missing file or a file with no valid CATEGORY item ends the program, the
// second after offering the installer.
void IntroForm::LoadCategories()
{
    const platform::Services& services = m_game.services();
    SubMain& vars = m_game.subMain();
    auto message = [&](const QString& text, const QString& title, platform::MessageIcon icon) {
        services.messages.show(text, title, icon, platform::MessageButtons::Ok);
    };

    std::optional<platform::ItemReader> reader = platform::ItemReader::openFile(
        platform::resolveNoCase(services.programFolder, QStringLiteral("chimlet.ini")));
    if (!reader) {
        message(QStringLiteral("CHIMLET.INI not found in current directory."),
                QStringLiteral("Belltrove! Error!"), platform::MessageIcon::Critical);
        m_game.registry().endProgram();
        return;
    }

    vars.CategoryCount = 0;
    vars.CategoryName[0] = Choose_Category->itemText(0);
    while (!reader->atEnd() && vars.CategoryCount < kMaxCategories) {
        const QString item = reader->readItem();
        // Matching is case-insensitive and needs at least one character after "CATEGORY=".
        if (item.size() <= 9 || item.left(9).toUpper() != QLatin1String("CATEGORY="))
            continue;
        // dot is the 1-based place of the first '.', so "CATEGORY=Dogs.dg" gives dot 14, the name
        // "Dogs" (mid 9, length 4) and the prefix "dg". dot of 10 or less means no dot at all or a
        // dot right after '=', an empty name; a dot that ends the item leaves no prefix.
        const qsizetype dot = item.indexOf(QLatin1Char('.')) + 1; // 1-based, 0 for none
        if (item.size() <= dot || dot <= 10) {
            message(QStringLiteral("Invalid CATEGORY statement found in CHIMLET.INI.  This category "
                                   "will be skipped."),
                    QStringLiteral("Belltrove! Error!"), platform::MessageIcon::Information);
            // The message box runs an event loop, during which the program may end or this window
            // close.
            if (ended())
                return;
            continue;
        }
        // Pre-increment keeps categories 1-based, leaving index 0 for Random.
        const int c = ++vars.CategoryCount;
        vars.CategoryName[c] = item.mid(9, dot - 10);
        Choose_Category->addItem(vars.CategoryName[c]);
        const QString prefix = item.mid(dot);
        // A prefix keeps five characters, or six when it begins with '0': "0ab12x9" keeps
        // "0ab12x", "ab12x9" keeps "ab12x".
        vars.CategoryPrefix[c] = prefix.left(prefix.startsWith(QLatin1Char('0')) ? 6 : 5);
    }

    if (vars.CategoryCount == 0) {
        message(QStringLiteral("No valid CATEGORY statements found in CHIMLET.INI."),
                QStringLiteral("Belltrove! Error!"), platform::MessageIcon::Critical);
        message(QStringLiteral("The Belltrove! Sound Installer will run.  This program will guide you "
                               "through installing the soundsets that come with Belltrove!"),
                QStringLiteral("Belltrove!"), platform::MessageIcon::Information);
        if (ended())
            return;
        // Whether or not the installer starts, the setup screen closes and the program ends.
        if (!services.launcher.startProgram(
                platform::joinPath(services.programFolder, QStringLiteral("belltrove sound install")),
                {}))
            message(QStringLiteral("The Belltrove! Sound Installer could not be started."),
                    QStringLiteral("Belltrove! Error!"), platform::MessageIcon::Critical);
        close();
        m_game.registry().endProgram();
    }
}

void IntroForm::CheckSoundFiles()
{
    const SubMain& vars = m_game.subMain();
    // The source is worked out from the selected category, so the Random entry and a single
    // category may search different files.
    const SoundSource source = soundSourceOf(vars, vars.SelectedCategory);
    // The deal needs PairCount different names from the list it builds; a name met in two
    // overlapping categories of the mix counts once.
    QSet<QString> names;
    // The callback's answer turns false as soon as PairCount distinct names are held.
    forEachSoundFile(vars, m_game.services().programFolder, source, [&](const QString& name) {
        names.insert(name);
        return names.size() < vars.PairCount;
    });
    // With PairCount 15 and only 14 distinct names the refusal is shown and StartAllowed is
    // cleared, which cmdBeginGameClick checks before saving preferences or opening the board.
    if (names.size() >= vars.PairCount)
        return;
    const TooFewSoundFiles refusal = tooFewSoundFilesMessage(vars.PairCount, source);
    m_game.services().messages.show(refusal.text, refusal.title, platform::MessageIcon::Critical,
                                    platform::MessageButtons::Ok);
    StartAllowed = kFalse;
}

} // namespace game
