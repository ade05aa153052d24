// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DeviceKind.h"

#include "TempTree.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace dupsweep;
using dupsweep::test::TempTree;

// The system's device tree as it stands for a rotating disk 8:0 with its
// partition 8:1, a solid-state disk 259:0 and a device it says nothing of:
// a partition's entry leads into its disk's folder, where the queue is.
TEST(DeviceKind, RotationIsReadFromTheDiskOfTheDevice) {
    TempTree sys;
    sys.Write("devices/sda/queue/rotational", "1\n");
    sys.MakeDir("devices/sda/sda1");
    sys.Write("devices/nvme0n1/queue/rotational", "0\n");
    sys.MakeDir("dev/block");
    for (const auto& [entry, target] :
         {std::pair{"8:0", "../../devices/sda"}, std::pair{"8:1", "../../devices/sda/sda1"},
          std::pair{"259:0", "../../devices/nvme0n1"}})
        ASSERT_EQ(symlink(target, sys.Path(std::string("dev/block/") + entry).c_str()), 0);

    struct Case {
        unsigned major, minor;
        bool rotational;
    };
    for (const Case& c :
         {Case{8, 0, true}, Case{8, 1, true}, Case{259, 0, false}, Case{0, 42, false}}) {
        EXPECT_EQ(DeviceIsRotationalUnder(sys.Root(), makedev(c.major, c.minor)), c.rotational)
            << c.major << ":" << c.minor;
    }
}
