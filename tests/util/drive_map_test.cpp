#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "drive_guard.h"
#include "platform/drive_map.h"

namespace zumgrade {
namespace {

TEST(DriveMap, TurnsDrivePathsIntoHostPaths)
{
    test::DriveGuard d('D', "/srv/second/");
    struct Case {
        std::string_view path;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"C:\\DIR\\FILE", "/DIR/FILE"},
        {"c:\\dir/file", "/dir/file"},
        {"C:FILE", "FILE"},             // the current drive's directory is the working directory
        {"C:", "."},
        {"D:\\A\\B", "/srv/second/A/B"},
        {"d:A", "/srv/second/A"},       // another drive's directory is its root
        {"D:", "/srv/second"},
        {"D:\\", "/srv/second"},
        {"\\DIR\\F", "/DIR/F"},         // the root of the current drive
        {"sub\\f", "sub/f"},
        {"", "."},
        {"E:\\x", std::nullopt},        // no such drive
        {"1:x", std::nullopt},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(hostPath(path), expected) << "path '" << path << "'";
    }
}

TEST(DriveMap, RootsAreAbsoluteAndCanBeRemovedAndReplaced)
{
    EXPECT_FALSE(mapDrive('1', "/x"));
    EXPECT_FALSE(mapDrive('E', "relative"));
    EXPECT_EQ(driveRoot('E'), std::nullopt);
    {
        test::DriveGuard c('c', "/srv/c");
        EXPECT_EQ(hostPath("\\X"), "/srv/c/X");
        unmapDrive('C');
        EXPECT_EQ(hostPath("\\X"), std::nullopt);
        EXPECT_EQ(hostPath("C:\\X"), std::nullopt);
        EXPECT_EQ(hostPath("X"), "X");  // relative paths need no drive root
    }
    EXPECT_EQ(driveRoot('C'), "/");
}

}  // namespace
}  // namespace zumgrade
