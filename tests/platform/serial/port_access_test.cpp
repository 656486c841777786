// Whom a user who may not open a serial device has to ask: the group that may open it, or nobody but its
// owner.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/serial/port_access.h"

namespace {

using platform::PortAccess;
using platform::PortAccessFromMode;

TEST(PortAccessTest, NamesTheGroupOnlyWhenItMayOpenTheDevice)
{
    struct Case {
        const char* what;
        unsigned mode;
        const char* group;
        PortAccess::Openers openers;
        const char* name;
    };
    const Case cases[] = {
        {"usual serial adapter", S_IFCHR | 0660, "dialout", PortAccess::Openers::Group, "dialout"},
        {"group may read only", S_IFCHR | 0640, "tty", PortAccess::Openers::OwnerOnly, "root"},
        {"group may write only", S_IFCHR | 0620, "tty", PortAccess::Openers::OwnerOnly, "root"},
        {"root-only node", S_IFCHR | 0600, "root", PortAccess::Openers::OwnerOnly, "root"},
        {"no rights for anyone", S_IFCHR | 0000, "dialout", PortAccess::Openers::OwnerOnly, "root"},
        {"others may: denial comes from elsewhere", S_IFCHR | 0606, "dialout", PortAccess::Openers::Unknown, ""},
        {"everyone may", S_IFCHR | 0666, "root", PortAccess::Openers::Unknown, ""},
        {"group without a name", S_IFCHR | 0660, "", PortAccess::Openers::Unknown, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PortAccess access = PortAccessFromMode(c.mode, "root", c.group);
        EXPECT_EQ(access.openers, c.openers);
        EXPECT_EQ(access.name, c.name);
    }
}

TEST(PortAccessTest, DescribesARealNodeAndNothingForAMissingOne)
{
    // /dev/null may be opened by everyone: no group or owner to ask.
    EXPECT_EQ(platform::DescribePortAccess("/dev/null").openers, PortAccess::Openers::Unknown);
    EXPECT_EQ(platform::DescribePortAccess("/dev/no-such-node").openers, PortAccess::Openers::Unknown);
}

}  // namespace
