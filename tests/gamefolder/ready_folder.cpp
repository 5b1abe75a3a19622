/*
 * Helpers for tests that work on a copy of the built game folder. ReadyFolderCopy fills a
 * temporary folder from BELLTROVE_GAME_DIR. The free functions list folder entries, read
 * categories from an ini file, and list a category's sound files through the game's own search.
 */
#include "ready_folder.h"

#include "game/sound_files.h"
#include "game/sub_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace gamefolder {

namespace {

QStringList itemsByLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList items;
    for (QString line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        // A line is unquoted only when it has at least two characters wrapped in double quotes;
        // trimmed first removes the \r of CRLF lines. For example, "category=Bells.BEL" in quotes
        // becomes category=Bells.BEL.
        if (line.size() >= 2 && line.startsWith(QLatin1Char('"')) && line.endsWith(QLatin1Char('"')))
            line = line.mid(1, line.size() - 2);
        items << line;
    }
    return items;
}

} // namespace

ReadyFolderCopy::ReadyFolderCopy(bool withPrograms)
{
    const QDir source(QStringLiteral(BELLTROVE_GAME_DIR));
    // m_ok stays false when the temporary folder is invalid or the source folder is missing.
    if (!m_dir.isValid() || !source.exists())
        return;
    m_ok = true;
    // Only plain files are copied, not subfolders; executables are skipped unless withPrograms is
    // set.
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files)) {
        if (entry.isExecutable() && !withPrograms)
            continue;
        const QString target = m_dir.filePath(entry.fileName());
        // m_ok is ANDed after each copy, so one failed copy leaves it false without stopping the
        // rest. Permissions are carried over so the programs stay executable.
        m_ok = QFile::copy(entry.filePath(), target) && m_ok;
        QFile::setPermissions(target, entry.permissions());
    }
}

QString installCdSoundsetFolder()
{
    return QDir(QStringLiteral(BELLTROVE_CD_DIR)).filePath(QStringLiteral("belltrove install/soundset"));
}

QStringList entriesMatching(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QList<Category> shippedCategories(const QString& iniPath)
{
    QList<Category> categories;
    for (const QString& item : itemsByLine(iniPath)) {
        if (!item.startsWith(QLatin1String("category="), Qt::CaseInsensitive))
            continue;
        // 9 is the length of "category=". For example, "Slow Bells.SLB" splits at the first dot
        // into name "Slow Bells" and prefix "SLB". With no dot, left(-1) keeps the whole statement
        // as the name and the prefix is empty.
        const QString statement = item.mid(9);
        const qsizetype dot = statement.indexOf(QLatin1Char('.'));
        categories.append({statement.left(dot), dot < 0 ? QString() : statement.mid(dot + 1)});
    }
    return categories;
}

QStringList soundFilesOf(const QString& folder, const QString& categoryPrefix)
{
    game::SubMain vars;
    QStringList names;
    // Collects each name the game's file search passes to the callback, in that order, using a
    // fresh SubMain and the prefix from searchPrefixOf.
    game::forEachSoundFile(vars, folder, game::SoundSource{false, game::searchPrefixOf(categoryPrefix)},
                           [&](const QString& name) {
                               names << name;
                               return true;
                           });
    return names;
}

} // namespace gamefolder
