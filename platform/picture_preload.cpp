#include "platform/picture_preload.h"

#include "platform/widgets.h"

#include <QFileInfo>
#include <QImageReader>

#include <system_error>

namespace platform {

namespace {

PicturePreload* g_preload = nullptr; // the living one; used from the window thread only

QImage readPicture(const QString& path)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace

PicturePreload::PicturePreload(const QStringList& paths)
{
    for (const QString& path : paths)
        m_slots.push_back({path, {}, false, false});
    // The slots are all made before the thread starts: it only fills them in.
    try {
        m_thread = std::thread([this] {
            for (Slot& slot : m_slots) {
                QImage image = readPicture(slot.path);
                const std::lock_guard lock(m_mutex);
                slot.image = std::move(image);
                slot.read = true;
                m_readOne.notify_all();
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: nothing is read ahead, and every picture is read when it
        // is asked for, as without a preload.
        return;
    }
    g_preload = this;
}

PicturePreload::~PicturePreload()
{
    if (g_preload == this)
        g_preload = nullptr;
    if (m_thread.joinable())
        m_thread.join();
}

PicturePreload::Slot* PicturePreload::slotFor(const QString& path)
{
    for (Slot& slot : m_slots) {
        if (slot.path == path && !slot.taken)
            return &slot;
    }
    return nullptr;
}

QImage PicturePreload::waitFor(Slot& slot)
{
    std::unique_lock lock(m_mutex);
    m_readOne.wait(lock, [&slot] { return slot.read; });
    slot.taken = true;
    return std::move(slot.image);
}

QPixmap takePicture(const QString& path)
{
    PicturePreload::Slot* slot = g_preload ? g_preload->slotFor(path) : nullptr;
    if (!slot)
        return loadPicture(path);
    QImage image = g_preload->waitFor(*slot);
    if (image.isNull())
        return loadPicture(path); // read as loadPicture reads a picture it cannot read ahead
    // Handed over, not copied: the pixmap takes the decoded image's memory.
    return QPixmap::fromImage(std::move(image));
}

} // namespace platform
