#pragma once

// What the fuzz targets share: a scratch folder for inputs that the code under test reads
// from a file, the application object that windows need, and a check that turns a broken
// promise of the code into a crash the fuzzer (or the corpus replay) reports.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace fuzzsupport {

// A folder that lives as long as the process (a crash leaves it behind: it is named so that
// it can be found).
inline const QString& scratchFolder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/belltrove-fuzz-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "no scratch folder\n");
        std::abort();
    }
    static const QString path = dir.path();
    return path;
}

// Writes `bytes` to the file `name` of the scratch folder and gives its path.
inline QString writeScratchFile(const QString& name, const QByteArray& bytes)
{
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Windows need an application object; without a display the offscreen platform serves.
inline void ensureApplication()
{
    if (QApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "belltrove-fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

// A promise of the code under test that the input broke: report it and crash.
#define FUZZ_CHECK(condition)                                                                 \
    do {                                                                                      \
        if (!(condition)) {                                                                   \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                     \
        }                                                                                     \
    } while (false)

} // namespace fuzzsupport
