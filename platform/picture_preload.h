#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// Reads pictures of the program's resources on a thread of its own while the program makes its
// first window, so that the window finds them decoded instead of decoding them itself while
// the player waits for it: decoding a JPEG picture loads Qt's image plugin and its library
// too. Make it only after the application object (Qt looks for its image plugins in the
// application's library paths), and let it end before that object does. While one of these lives, takePicture() hands out each of its pictures once
// (waiting for that one if it is not read yet); every other picture, and the same one asked
// for again, is read there and then.
class PicturePreload {
public:
    explicit PicturePreload(const QStringList& paths);
    ~PicturePreload();
    PicturePreload(const PicturePreload&) = delete;
    PicturePreload& operator=(const PicturePreload&) = delete;

private:
    friend QPixmap takePicture(const QString& path);
    struct Slot {
        QString path;
        QImage image;
        bool read = false;
        bool taken = false;
    };
    // The slot of a picture not yet taken, or nullptr.
    Slot* slotFor(const QString& path);
    QImage waitFor(Slot& slot);

    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_readOne;
    std::thread m_thread;
};

// A picture of the program's resources, by the format its name ends with (see loadPicture):
// read ahead by the living PicturePreload when it is one of its pictures, else read now.
QPixmap takePicture(const QString& path);

} // namespace platform
