// The processors that a control group's quota allows, read from fixture folders standing for
// /proc and /sys: cgroup v2, cgroup v1's cpu controller, both at once, and containers.

#include "platform/processors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

// A file of the fixture: its path below the fixture's root and its text.
using FixtureFile = std::pair<const char*, const char*>;

// In /proc/self/mountinfo, each line holds the mount id, the parent id, the device, the root
// within the hierarchy, the mount point, the options, a "-" separator, then the file system type,
// the source and the super options. Here cpu and cpuacct share one v1 mount, and a cgroup2 mount
// sits at "unified".
constexpr char kV1Mounts[] =
    "31 22 0:28 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "32 31 0:29 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:9 - cgroup cgroup rw,cpu,cpuacct\n"
    "33 31 0:30 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n"
    "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
// A single cgroup2 hierarchy mounted at /sys/fs/cgroup.
constexpr char kV2Mounts[] = "30 22 0:27 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";

struct LimitCase {
    const char* what;
    std::vector<FixtureFile> files;
    // Empty when no quota limits the group.
    std::optional<unsigned> processors;
};

class CgroupQuota : public ::testing::TestWithParam<LimitCase> { };

// The limit is quota divided by period, rounded up, with the smallest value taken over the group
// and its ancestors. "max" in v2 and -1 in v1 set no quota. Examples: 150000/100000 gives 2,
// 250000/100000 gives 3 and 50000/100000 gives 1.
TEST_P(CgroupQuota, CountsAsItsProcessorsRoundedUpTheSmallestAlongTheGroups)
{
    QTemporaryDir root;
    for (const auto& [path, text] : GetParam().files) {
        // Dropping the leading slash puts each fixture path under the temporary root. That root is
        // then handed over as the prefix for /proc and /sys.
        const QString file = root.filePath(QString::fromUtf8(path).mid(1));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    EXPECT_EQ(platform::cgroupProcessorLimit(QFile::encodeName(root.path())), GetParam().processors);
}

// In "V2QuotaOnTheGroupAbove", the child has "max" but its parent's 300000/100000 gives 3. In
// "V1QuotaOnTheGroupAboveOnly", the listing "cpuacct,cpu" still names the cpu controller. In the
// container case, the mount root "/docker/abc" equals the group path, so the files are read at the
// mount point itself. The "\040" there is mountinfo's escape for a space, hence the "cpu quota"
// folder.
const LimitCase kCases[] = {
    {"V2QuotaOfOneAndAHalf",
     {{"/proc/self/cgroup", "0::/user.slice/app\n"},
      {"/proc/self/mountinfo", kV2Mounts},
      {"/sys/fs/cgroup/user.slice/app/cpu.max", "150000 100000\n"}},
     2u},
    {"V2WithoutQuota",
     {{"/proc/self/cgroup", "0::/app\n"},
      {"/proc/self/mountinfo", kV2Mounts},
      {"/sys/fs/cgroup/app/cpu.max", "max 100000\n"}},
     std::nullopt},
    {"V2QuotaOnTheGroupAbove",
     {{"/proc/self/cgroup", "0::/user.slice/app\n"},
      {"/proc/self/mountinfo", kV2Mounts},
      {"/sys/fs/cgroup/user.slice/app/cpu.max", "max 100000\n"},
      {"/sys/fs/cgroup/user.slice/cpu.max", "300000 100000\n"}},
     3u},
    {"V1QuotaOfOne",
     {{"/proc/self/cgroup", "4:memory:/app\n3:cpu,cpuacct:/app\n2:cpuset:/\n0::/\n"},
      {"/proc/self/mountinfo", kV1Mounts},
      {"/sys/fs/cgroup/cpu,cpuacct/app/cpu.cfs_quota_us", "100000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/app/cpu.cfs_period_us", "100000\n"}},
     1u},
    {"V1WithoutQuota",
     {{"/proc/self/cgroup", "3:cpu,cpuacct:/app\n0::/\n"},
      {"/proc/self/mountinfo", kV1Mounts},
      {"/sys/fs/cgroup/cpu,cpuacct/app/cpu.cfs_quota_us", "-1\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/app/cpu.cfs_period_us", "100000\n"}},
     std::nullopt},
    {"V1QuotaOnTheGroupAboveOnly",
     {{"/proc/self/cgroup", "3:cpuacct,cpu:/batch/app\n0::/\n"},
      {"/proc/self/mountinfo", kV1Mounts},
      {"/sys/fs/cgroup/cpu,cpuacct/batch/app/cpu.cfs_quota_us", "-1\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/batch/app/cpu.cfs_period_us", "100000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/batch/cpu.cfs_quota_us", "50000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/batch/cpu.cfs_period_us", "100000\n"}},
     1u},
    // A machine with both: the v2 hierarchy without the cpu controller, the quota in v1.
    {"HybridQuotaInV1",
     {{"/proc/self/cgroup", "3:cpu,cpuacct:/app\n0::/app\n"},
      {"/proc/self/mountinfo", kV1Mounts},
      {"/sys/fs/cgroup/cpu,cpuacct/app/cpu.cfs_quota_us", "250000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/app/cpu.cfs_period_us", "100000\n"}},
     3u},
    // A container sees its own group at the mount point, whatever /proc/self/cgroup names.
    {"V1ContainerMountedFromItsGroup",
     {{"/proc/self/cgroup", "3:cpu,cpuacct:/docker/abc\n"},
      {"/proc/self/mountinfo",
       "32 31 0:29 /docker/abc /sys/fs/cgroup/cpu\\040quota ro - cgroup cgroup rw,cpuacct,cpu\n"},
      {"/sys/fs/cgroup/cpu quota/cpu.cfs_quota_us", "200000\n"},
      {"/sys/fs/cgroup/cpu quota/cpu.cfs_period_us", "100000\n"}},
     2u},
    // The cpuacct controller alone is not the cpu controller.
    {"QuotaFilesOutsideTheCpuController",
     {{"/proc/self/cgroup", "3:cpuacct:/app\n"},
      {"/proc/self/mountinfo", "33 31 0:30 / /sys/fs/cgroup/cpuacct rw - cgroup cgroup rw,cpuacct\n"},
      {"/sys/fs/cgroup/cpuacct/app/cpu.cfs_quota_us", "100000\n"},
      {"/sys/fs/cgroup/cpuacct/app/cpu.cfs_period_us", "100000\n"}},
     std::nullopt},
    {"NothingToRead", {}, std::nullopt},
};

// Each case's `what` becomes its test name; gtest allows only letters, digits and underscores
// there.
INSTANTIATE_TEST_SUITE_P(Groups, CgroupQuota, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
