#include "platform/processors.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <QList>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// The whole of a small file of /proc or /sys (whose size says nothing), empty when it cannot
// be read.
QByteArray readSmallFile(const QByteArray& path)
{
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || bytes.size() > (1 << 20))
            break;
        bytes.append(buffer, got);
    }
    close(fd);
    return bytes;
}

// A path of mountinfo, whose spaces, tabs, newlines and backslashes are written as octal
// escapes.
QByteArray unescapeMountPath(const QByteArray& field)
{
    QByteArray path;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                path += char(code);
                i += 3;
                continue;
            }
        }
        path += field[i];
    }
    return path;
}

// Processors of `quota` per `period`, rounded up; nothing for no quota ("max", -1).
std::optional<unsigned> processorsOf(const QByteArray& quotaText, const QByteArray& periodText)
{
    bool quotaOk = false;
    bool periodOk = false;
    const long long quota = quotaText.trimmed().toLongLong(&quotaOk);
    const long long period = periodText.trimmed().toLongLong(&periodOk);
    if (!quotaOk || !periodOk || quota <= 0 || period <= 0)
        return std::nullopt;
    return unsigned(std::min<long long>((quota + period - 1) / period, 1 << 20));
}

struct Hierarchy {
    bool version2 = false;
    QByteArray mountRoot; // the group mounted, within the hierarchy
    QByteArray mountPoint;
};

} // namespace

std::optional<unsigned> cgroupProcessorLimit(const QByteArray& root)
{
    // The process's group in each hierarchy: "0::<path>" for v2, "<id>:cpu,...:<path>" for
    // the v1 hierarchy that holds the cpu controller.
    std::optional<QByteArray> v2Group;
    std::optional<QByteArray> v1Group;
    for (const QByteArray& line : readSmallFile(root + "/proc/self/cgroup").split('\n')) {
        const qsizetype first = line.indexOf(':');
        const qsizetype second = first < 0 ? -1 : line.indexOf(':', first + 1);
        if (second < 0)
            continue;
        const QByteArray controllers = line.mid(first + 1, second - first - 1);
        const QByteArray group = line.mid(second + 1);
        if (line.left(first) == "0" && controllers.isEmpty())
            v2Group = group;
        else if (controllers.split(',').contains("cpu"))
            v1Group = group;
    }
    if (!v2Group && !v1Group)
        return std::nullopt;

    std::vector<Hierarchy> mounts;
    for (const QByteArray& line : readSmallFile(root + "/proc/self/mountinfo").split('\n')) {
        // <id> <parent> <major:minor> <root> <mount point> <options> [<tags>...] - <type>
        // <source> <super options>
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf("-");
        if (fields.size() < 5 || separator < 5 || separator + 3 >= fields.size())
            continue;
        const QByteArray type = fields.value(separator + 1);
        const bool version2 = type == "cgroup2";
        if (!version2 && !(type == "cgroup" && fields.value(separator + 3).split(',').contains("cpu")))
            continue;
        mounts.push_back({version2, unescapeMountPath(fields[3]), unescapeMountPath(fields[4])});
    }

    std::optional<unsigned> limit;
    for (const Hierarchy& mount : mounts) {
        const std::optional<QByteArray>& group = mount.version2 ? v2Group : v1Group;
        if (!group)
            continue;
        // The group's folder under this mount, which may show the hierarchy from a group
        // below its top (a container's own).
        QByteArray relative = *group;
        if (mount.mountRoot != "/") {
            if (relative != mount.mountRoot && !relative.startsWith(mount.mountRoot + '/'))
                continue;
            relative = relative.mid(mount.mountRoot.size());
        }
        // From the process's group up to the top that this mount shows: a quota of any of
        // them holds for the process.
        for (QByteArray folder = root + mount.mountPoint + relative;;) {
            std::optional<unsigned> here;
            if (mount.version2) {
                const QList<QByteArray> max = readSmallFile(folder + "/cpu.max").simplified().split(' ');
                here = processorsOf(max.value(0), max.value(1));
            } else {
                here = processorsOf(readSmallFile(folder + "/cpu.cfs_quota_us"),
                                    readSmallFile(folder + "/cpu.cfs_period_us"));
            }
            if (here)
                limit = std::min(limit.value_or(*here), *here);
            while (folder.endsWith('/'))
                folder.chop(1);
            if (folder.size() <= root.size() + mount.mountPoint.size())
                break;
            folder = folder.left(folder.lastIndexOf('/'));
        }
    }
    return limit;
}

} // namespace platform
