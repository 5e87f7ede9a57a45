/*
 * Checks how volume roots are read from the text of a mount table, what the running machine
 * reports, and which root a given folder belongs to. The first and last use fixed input, so they
 * do not depend on the machine.
 */
#include "Volumes.h"

#include <QSet>

#include <gtest/gtest.h>

namespace velmaris {
namespace {

TEST(Volumes, MountTableGivesTheVolumesAPersonPicksFrom) {
  const std::string mounts =
      "proc /proc proc rw,relatime 0 0\n"
      "sysfs /sys sysfs rw,relatime 0 0\n"
      "devtmpfs /dev devtmpfs rw 0 0\n"
      "/dev/vda / ext4 rw,relatime 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "cgroup /sys/fs/cgroup/cpu cgroup rw 0 0\n"
      "/dev/sdb1 /media/user/My\\040Disk vfat rw 0 0\n"
      "/dev/vda /srv/data ext4 rw 0 0\n"
      "server:/export /mnt/nfs nfs4 rw 0 0\n"
      "//nas/share /mnt/smb cifs rw 0 0\n"
      "user@host:/home /mnt/ssh fuse.sshfs rw 0 0\n"
      "/dev/sdb1 /media/user/My\\040Disk vfat rw 0 0\n"
      "broken line\n";
  // Kernel file systems, tmpfs and the malformed line drop out. The escape \040 becomes a space,
  // the disk mounted twice appears once, and the result is sorted rather than in table order.
  EXPECT_EQ(VolumeRootsFromMounts(mounts),
            (QStringList{"/", "/media/user/My Disk", "/mnt/nfs", "/mnt/smb", "/mnt/ssh", "/srv/data"}));
}

TEST(Volumes, RootIsListedEvenWhenItIsNoBlockDevice) {
  EXPECT_EQ(VolumeRootsFromMounts("overlay / overlay rw 0 0\n/dev/sdc1 /backup ext4 rw 0 0\n"),
            (QStringList{"/", "/backup"}));
  EXPECT_EQ(VolumeRootsFromMounts(""), (QStringList{"/"}));
}

TEST(Volumes, MachineListStartsAtTheRoot) {
  const QStringList roots = MachineVolumeRoots();
  ASSERT_FALSE(roots.isEmpty());
  EXPECT_EQ(roots.front(), QStringLiteral("/"));
  // The machine's volumes are unknown here, so only the first entry and the absence of duplicates
  // can be checked.
  EXPECT_EQ(roots.size(), static_cast<qsizetype>(QSet<QString>(roots.begin(), roots.end()).size()));
}

TEST(Volumes, VolumeOfPicksTheLongestRootByWholeFolderNames) {
  const QStringList roots{"/", "/home", "/media/usb"};
  // clang-format off
  const std::pair<const char*, const char*> cases[] = {
      {"/home/user/takes", "/home"}, {"/home", "/home"},  {"/homework", "/"},
      {"/media/usb", "/media/usb"},  {"/media/usb2", "/"}, {"/", "/"},
  };
  // clang-format on
  for (const auto& [folder, expected] : cases) {
    // A root matches whole folder names only: /homework falls to "/" although it begins with the
    // letters of /home.
    EXPECT_EQ(VolumeOf(roots, QString::fromUtf8(folder)), QString::fromUtf8(expected)) << folder;
  }
  EXPECT_EQ(VolumeOf({}, "/home"), QString());
}

}  // namespace
}  // namespace velmaris
