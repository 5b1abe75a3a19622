#pragma once

#include <optional>

#include <QByteArray>

namespace platform {

// How many processors' worth of time the control groups of this process allow it: a quota
// of processor time per period, rounded up to whole processors, the smallest along the
// process's group and the groups above it, in the cgroup v2 hierarchy (cpu.max) and the
// cgroup v1 one of the cpu controller (cpu.cfs_quota_us, cpu.cfs_period_us), wherever they are
// mounted. Nothing when no group sets a quota or none can be read. `root` is put before every
// path read (/proc/self/cgroup, /proc/self/mountinfo and the groups' files); empty for this
// machine's own.
std::optional<unsigned> cgroupProcessorLimit(const QByteArray& root = {});

} // namespace platform
