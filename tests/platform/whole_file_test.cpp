#include "platform/textfile.h"
#include "platform/whole_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Updaters of one category file at the same moment, each adding lines of its own by a
// read-modify-replace under the update lock, as the installer does: no line is lost, also
// while the file is replaced under a waiting updater.
TEST(UpdateLock, UpdatesOfOneFileAtOnceLoseNoLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("chimlet.ini");
    ASSERT_TRUE(platform::writeQuotedLines(path, {"[Belltrove]"}, platform::TextEncoding::Utf8));
    constexpr int kUpdaters = 4;
    constexpr int kUpdates = 15;
    std::atomic<int> failures{0};
    std::vector<std::thread> updaters;
    for (int u = 0; u < kUpdaters; ++u) {
        updaters.emplace_back([&, u] {
            for (int i = 0; i < kUpdates; ++i) {
                const platform::UpdateLock lock(path);
                std::optional<platform::ItemReader> reader = platform::ItemReader::openFile(path);
                if (!lock.held() || !reader) {
                    ++failures;
                    continue;
                }
                QStringList items;
                while (!reader->atEnd())
                    items << reader->readItem();
                items << QStringLiteral("category=Set %1 %2.S%1X%2").arg(u).arg(i);
                if (!platform::writeQuotedLines(path, items, reader->encoding()))
                    ++failures;
            }
        });
    }
    for (std::thread& updater : updaters)
        updater.join();

    EXPECT_EQ(failures, 0);
    std::optional<platform::ItemReader> reader = platform::ItemReader::openFile(path);
    ASSERT_TRUE(reader);
    QStringList items;
    while (!reader->atEnd())
        items << reader->readItem();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.first(), "[Belltrove]");
    EXPECT_EQ(items.size(), 1 + kUpdaters * kUpdates);
    for (int u = 0; u < kUpdaters; ++u)
        for (int i = 0; i < kUpdates; ++i)
            EXPECT_TRUE(items.contains(QStringLiteral("category=Set %1 %2.S%1X%2").arg(u).arg(i)))
                << "lost: updater " << u << ", update " << i;
}

} // namespace
