/*
 * Checks BindDeviceLibraries against builds of the marked test libraries in three folders. It
 * loads both libraries from the given folder and names a missing file or function in its error.
 * For calls an older build lacks, it falls back on fixed answers. DescribeDeviceLibraries appends
 * each file's path and version to a report.
 */
#include <gtest/gtest.h>

#include "DeviceLibraries.h"

namespace vistrek {
namespace {

// Folders with builds of the two libraries made for this test.
const std::string kMarkedBuild = MARKED_LIBRARIES_DIR;
const std::string kBuildMissingASymbol = PARTIAL_LIBRARIES_DIR;
const std::string kBuildWithoutNewerCalls = OLDER_LIBRARIES_DIR;
// Equals MARK in the marked libraries, so a call that returns it has reached that build.
constexpr int kMark = 4242;

TEST(DeviceLibraries, BindsTheBuildThatLiesInTheGivenFolder)
{
    BindResult bound = BindDeviceLibraries(kMarkedBuild);
    ASSERT_TRUE(bound.ok()) << bound.error;
    EXPECT_EQ(bound.libraries.discovery->Init(), kMark);
    EXPECT_EQ(bound.libraries.discovery->DetectBadPoints("1.2.3.4", nullptr, nullptr, nullptr),
              kMark);
    EXPECT_EQ(bound.libraries.netClient->ClientInit(1025, nullptr, 0, 0, 0), kMark);
    EXPECT_EQ(bound.libraries.netClient->ItmUpgradeResult(7), kMark);
}

TEST(DeviceLibraries, AMissingLibraryOrFunctionIsNamed)
{
    const struct {
        std::string folder;
        std::string named;
    } cases[] = {
        {"/nonexistent-folder", "libvistrek.so"},
        {kBuildMissingASymbol, "VISTREK_DetectBadPoints"},
    };
    // A failed bind names what is missing and leaves the discovery library unset.
    for (const auto& c : cases) {
        BindResult bound = BindDeviceLibraries(c.folder);
        EXPECT_FALSE(bound.ok());
        EXPECT_NE(bound.error.find(c.named), std::string::npos) << bound.error;
        EXPECT_EQ(bound.libraries.discovery, nullptr);
    }
}

TEST(DeviceLibraries, NewerCallsAnswerWhereTheBuildHasThemAndFallBackWhereItDoesNot)
{
    const struct {
        std::string folder;
        std::string discovery, netClient;  // versions
        int lastError;
        std::string discoveryText, netClientText;
    } cases[] = {
        {kMarkedBuild, "42.0.1", "42.0.2", kMark, "marked discovery text", "marked client text"},
        {kBuildWithoutNewerCalls, "unknown", "unknown", 0, "unknown error", "unknown code"},
    };
    // The build without the newer calls gets the fallbacks: version "unknown", last error 0 and a
    // fixed text for every error code.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        BindResult bound = BindDeviceLibraries(c.folder);
        ASSERT_TRUE(bound.ok()) << bound.error;
        EXPECT_EQ(bound.libraries.discoveryVersion, c.discovery);
        EXPECT_EQ(bound.libraries.netClientVersion, c.netClient);
        EXPECT_EQ(bound.libraries.netClient->LastError(), c.lastError);
        EXPECT_EQ(bound.libraries.discovery->ErrorText(-1), c.discoveryText);
        EXPECT_EQ(bound.libraries.netClient->ErrorText(-4), c.netClientText);
    }
}

TEST(DeviceLibraries, TheVersionReportNamesEachFileOrWhatIsMissing)
{
    // The report is appended to what the string already holds, one line per library: the library's
    // path in the folder, then its version.
    std::string text = "first line\n";
    EXPECT_TRUE(DescribeDeviceLibraries(kMarkedBuild, text));
    EXPECT_EQ(text, "first line\n" + kMarkedBuild + "/libvistrek.so 42.0.1\n" + kMarkedBuild +
                        "/libnetclient.so 42.0.2\n");

    std::string missing;
    // A build that fails to bind makes the report return false and name the missing function.
    EXPECT_FALSE(DescribeDeviceLibraries(kBuildMissingASymbol, missing));
    EXPECT_NE(missing.find("VISTREK_DetectBadPoints"), std::string::npos) << missing;
}

}  // namespace
}  // namespace vistrek
