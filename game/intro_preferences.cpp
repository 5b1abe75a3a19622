// The preferences file chimlet.cfg: read at every load of the setup screen, written back by
// Begin Game with the screen's settings.

#include "game/intro_form.h"

#include "game/game.h"
#include "platform/files.h"
#include "platform/widgets.h"

#include <QLineEdit>

#include <cmath>

namespace game {

namespace {

const QString kPrefFile = QStringLiteral("chimlet.cfg");
constexpr int kMaxPrefLines = 30;

const QStringList kKeys = {QStringLiteral("CATGY"), QStringLiteral("GSIZE"), QStringLiteral("INTER"),
                           QStringLiteral("TIMED"), QStringLiteral("GTIME"), QStringLiteral("PLYRS"),
                           QStringLiteral("PLYR1"), QStringLiteral("PLYR2"), QStringLiteral("PLYR3"),
                           QStringLiteral("PLYR4")};

// The key of an item: its first five characters in capitals, when it has five.
QString keyOf(const QString& item)
{
    return item.size() >= 5 ? item.left(5).toUpper() : QString();
}

} // namespace

bool isNumeric(const QString& text)
{
    // A sign, digits 0 to 9, and a point with more digits: checked by hand, as the setup
    // screen checks its stored items while it starts, and a compiled pattern costs more.
    // One line feed may follow the number.
    qsizetype end = text.size();
    if (end > 0 && text[end - 1] == QLatin1Char('\n'))
        --end;
    qsizetype at = 0;
    const auto digits = [&] {
        const qsizetype from = at;
        while (at < end && text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9'))
            ++at;
        return at > from;
    };
    if (at < end && (text[at] == QLatin1Char('+') || text[at] == QLatin1Char('-')))
        ++at;
    if (!digits())
        return false;
    if (at < end && text[at] == QLatin1Char('.')) {
        ++at;
        if (!digits())
            return false;
    }
    return at == end;
}

std::optional<std::int16_t> wholeNumber16(const QString& text)
{
    if (!isNumeric(text))
        return std::nullopt;
    // The default rounding mode rounds a half to the even neighbour.
    const double rounded = std::nearbyint(text.toDouble());
    if (!(rounded >= -32768 && rounded <= 32767))
        return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

QString normalisedTimeLimit(const QString& value)
{
    QString v = value;
    if (v.size() != 4 || v[1] != QLatin1Char(':'))
        v = QStringLiteral("1:00");
    if (!QStringLiteral("012345").contains(v[0]))
        v = QStringLiteral("1:00");
    const QString seconds = v.right(2);
    if (seconds != QLatin1String("15") && seconds != QLatin1String("30") &&
        seconds != QLatin1String("45"))
        v = v.left(1) + QStringLiteral(":00");
    if (v == QLatin1String("0:00"))
        v = QStringLiteral("1:00");
    return v;
}

void IntroForm::LoadPreferences()
{
    const platform::Services& services = m_game.services();
    auto fail = [&] {
        services.messages.show(QStringLiteral("CHIMLET.CFG not found in current directory."),
                               QStringLiteral("Belltrove! Error!"), platform::MessageIcon::Critical,
                               platform::MessageButtons::Ok);
        m_game.registry().endProgram();
    };

    std::optional<platform::ItemReader> reader =
        platform::ItemReader::openFile(platform::resolveNoCase(services.programFolder, kPrefFile));
    if (!reader)
        return fail();
    m_prefEncoding = reader->encoding();
    PrefLineCount = 0;
    SavedCategory = 0;
    while (!reader->atEnd() && PrefLineCount < kMaxPrefLines) {
        ++PrefLineCount;
        PrefLines[PrefLineCount] = reader->readItem();
        if (!applyPreference(PrefLines[PrefLineCount]))
            return fail();
        if (ended())
            return;
    }
}

bool IntroForm::applyPreference(const QString& item)
{
    if (item.size() > kMaxPrefItemLength)
        return false;
    const QString key = keyOf(item);
    const int k = kKeys.indexOf(key);
    if (k < 0)
        return true;
    if (item.size() == 5)
        return false; // a key with nothing after it
    const QString value = item.mid(6);
    SubMain& vars = m_game.subMain();

    if (key == QLatin1String("CATGY")) {
        if (!isNumeric(value))
            return true;
        const std::optional<std::int16_t> n = wholeNumber16(value);
        if (!n)
            return false;
        SavedCategory = *n;
    } else if (key == QLatin1String("GSIZE")) {
        if (!isNumeric(value) || !(value.toDouble() >= 0 && value.toDouble() < 3))
            return true;
        const std::int16_t n = *wholeNumber16(value);
        if (n > 2)
            return false; // rounds to a fourth entry the list does not have
        Choose_Game_Type->choose(n);
    } else if (key == QLatin1String("INTER")) {
        if (value == QLatin1String("on")) {
            labAutoShuffle->setText(QStringLiteral("on"));
            vars.IntermittentShuffle = kTrue;
        }
    } else if (key == QLatin1String("TIMED")) {
        if (value == QLatin1String("on"))
            timedModeOn(false);
    } else if (key == QLatin1String("GTIME")) {
        labTimeGame->setText(normalisedTimeLimit(value));
    } else if (key == QLatin1String("PLYRS")) {
        if (!isNumeric(value) || !(value.toDouble() > 1 && value.toDouble() < 5))
            return true;
        const std::int16_t n = *wholeNumber16(value);
        if (n > 4)
            return false; // rounds to a fifth row that does not exist
        labCounter->setText(value);
        for (int row = 2; row <= n; ++row)
            showRow(row, true);
    } else {
        const int n = key.back().digitValue();
        if (!value.isEmpty()) {
            Player[n]->setText(value);
            Player[n]->home(false); // a long name then shows from its start, not its end
        }
    }
    return true;
}

bool IntroForm::SavePreferences()
{
    if (!isLoaded())
        return false; // the values come from the screen's controls
    const SubMain& vars = m_game.subMain();
    QStringList lines;
    for (int i = 1; i <= PrefLineCount; ++i) {
        const QString key = keyOf(PrefLines[i]);
        if (key == QLatin1String("CATGY"))
            PrefLines[i] = QStringLiteral("catgy=") + QString::number(Choose_Category->currentIndex());
        else if (key == QLatin1String("GSIZE"))
            PrefLines[i] = QStringLiteral("gsize=") + QString::number(Choose_Game_Type->currentIndex());
        else if (key == QLatin1String("INTER"))
            PrefLines[i] = QStringLiteral("inter=") + labAutoShuffle->text();
        else if (key == QLatin1String("TIMED"))
            PrefLines[i] = vars.TimedGame ? QStringLiteral("timed=on") : QStringLiteral("timed=off");
        else if (key == QLatin1String("GTIME"))
            PrefLines[i] = QStringLiteral("gtime=") + labTimeGame->text();
        else if (key == QLatin1String("PLYRS"))
            PrefLines[i] = QStringLiteral("plyrs=") + labCounter->text();
        else if (kKeys.contains(key))
            PrefLines[i] = key.toLower() + QLatin1Char('=') + Player[key.back().digitValue()]->text();
        lines << PrefLines[i];
    }
    const platform::Services& services = m_game.services();
    return platform::writeQuotedLines(platform::resolveNoCase(services.programFolder, kPrefFile),
                                      lines, m_prefEncoding);
}

} // namespace game
