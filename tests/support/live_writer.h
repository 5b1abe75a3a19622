#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace testsupport {

// A temporary file being written, as its writer holds it while it lives (another installer
// copying into the same folder, or the game rewriting its settings): made and open, with the
// writer's lock on it, until the object goes.
class HeldByALiveWriter {
public:
    HeldByALiveWriter(const QString& path, const QByteArray& bytes)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        m_ok = m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) == 0 &&
               ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    ~HeldByALiveWriter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HeldByALiveWriter(const HeldByALiveWriter&) = delete;
    HeldByALiveWriter& operator=(const HeldByALiveWriter&) = delete;
    bool ok() const { return m_ok; }

private:
    int m_fd = -1;
    bool m_ok = false;
};

} // namespace testsupport
