#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/LogLine.h>
#include <noltplugin/support/Version.h>

#include "testkit/GroupingLocale.h"
#include "testkit/RecordingLogger.h"

using nolt::test::RecordingLogger;
using nolt::tools::logging::Logger;
using nolt::util::logLine;

using Texts = std::vector<std::string>;

namespace {

// The expected text of a pointer with this address: upper-case hex digits zero-padded to the
// pointer width of this build.
std::string paddedHex(const std::string& digits) {
    return std::string(sizeof(void*) * 2 - digits.size(), '0') + digits;
}

template <typename T>
T* pointerAt(std::uintptr_t address) {
    return reinterpret_cast<T*>(address);
}

// A piece that counts how often it is formatted.
struct CountedPiece {
    int* formatted;
};

std::ostream& operator<<(std::ostream& out, const CountedPiece& piece) {
    ++*piece.formatted;
    return out << "gezaehlt";
}

}  // namespace

TEST(LogLine, WritesOneLineAtTheGivenLevelInCategory14) {
    const RecordingLogger logger;
    logLine(NOLT_LOG_FEHLER, "Fehler ", 4);
    logLine(NOLT_LOG_TRACE, "Detail");
    ASSERT_EQ(logger.lines().size(), 2U);
    EXPECT_EQ(logger.lines()[0].text, "Fehler 4");
    EXPECT_EQ(logger.lines()[0].level, 4);
    EXPECT_EQ(logger.lines()[0].category, 14);
    EXPECT_EQ(logger.lines()[1].level, 1);
    EXPECT_EQ(nolt::util::kLogCategory, 14);
}

TEST(LogLine, TextPiecesAreJoinedUnchangedWithNothingBetween) {
    const RecordingLogger logger;
    const std::string text = "Plugin ";
    const char* const pointer = "noltcheck";
    const std::string_view view = " geladen";
    const char* const none = nullptr;
    logLine(NOLT_LOG_INFO, "a", "", "b");
    logLine(NOLT_LOG_INFO, text, pointer, view, std::string(), none, ".");
    logLine(NOLT_LOG_INFO, "Umlaut-Bytes \xC3\xA4 bleiben");
    logLine(NOLT_LOG_INFO);
    EXPECT_EQ(logger.texts(),
              (Texts{"ab", "Plugin noltcheck geladen.", "Umlaut-Bytes \xC3\xA4 bleiben", ""}));
}

TEST(LogLine, PathsAndVersionsUseTheirStreamInsertion) {
    const RecordingLogger logger;
    const nolt::util::FileSystemPath path("plugins/noltcheck.so");
    logLine(NOLT_LOG_INFO, "Datei ", path, " Version ", nolt::util::Version("38.4.2.0"));
    EXPECT_EQ(logger.texts(), (Texts{"Datei " + path.getString() + " Version 38, 4, 2, 0"}));
}

TEST(LogLine, IntegersAreDecimalWithoutGroupingWhateverTheGlobalLocale) {
    const nolt::test::GroupingLocale grouping;
    std::ostringstream check;
    check << 12345;
    ASSERT_EQ(check.str(), "12.345") << "the test locale must group";

    const RecordingLogger logger;
    logLine(NOLT_LOG_INFO, -5);
    logLine(NOLT_LOG_INFO, 12345);
    logLine(NOLT_LOG_INFO, std::numeric_limits<std::int32_t>::min(), " ",
            std::numeric_limits<std::uint32_t>::max());
    logLine(NOLT_LOG_INFO, std::int64_t{-1234567890123}, " ",
            std::numeric_limits<std::uint64_t>::max());
    logLine(NOLT_LOG_INFO, std::int16_t{-32768}, " ", std::size_t{1000000});
    logLine(NOLT_LOG_INFO, std::int8_t{-5}, " ", std::uint8_t{200});
    logLine(NOLT_LOG_INFO, "Code ", NOLT_FEHLER_PLUGIN_VERSION);
    EXPECT_EQ(logger.texts(),
              (Texts{"-5", "12345", "-2147483648 4294967295", "-1234567890123 18446744073709551615",
                     "-32768 1000000", "-5 200", "Code 610001229"}));
}

TEST(LogLine, PointersAreUpperCaseHexPaddedToThePointerWidth) {
    const RecordingLogger logger;
    const volatile int* const volatilePointer = pointerAt<volatile int>(0xABCU);
    logLine(NOLT_LOG_INFO, pointerAt<int>(0xDEADBEEFU));
    logLine(NOLT_LOG_INFO, pointerAt<const void>(0x1U), " ", volatilePointer);
    logLine(NOLT_LOG_INFO, static_cast<const double*>(nullptr), " ", nullptr);
    // Only char pointers are texts.
    logLine(NOLT_LOG_INFO, pointerAt<const char16_t>(0xFFU));
    // The format does not leak into the pieces after a pointer.
    logLine(NOLT_LOG_INFO, pointerAt<int>(0x10U), " ", 255, " ", 10);
    const std::string zero = paddedHex("0");
    EXPECT_EQ(logger.texts(),
              (Texts{paddedHex("DEADBEEF"), paddedHex("1") + " " + paddedHex("ABC"),
                     zero + " " + zero, paddedHex("FF"), paddedHex("10") + " 255 10"}));
    EXPECT_EQ(zero.size(), sizeof(void*) * 2);
}

TEST(LogLine, ArraysOtherThanTextsAreWrittenAsTheAddressOfTheirFirstElement) {
    const RecordingLogger logger;
    const int values[2] = {1, 2};
    logLine(NOLT_LOG_INFO, values);
    std::ostringstream digits;
    digits << std::hex << std::uppercase << reinterpret_cast<std::uintptr_t>(&values[0]);
    EXPECT_EQ(logger.texts(), (Texts{paddedHex(digits.str())}));
}

TEST(LogLine, CallablePiecesAreCalledOnlyForAWantedLine) {
    int calls = 0;
    const auto versionText = [&calls]() {
        ++calls;
        return std::string("38, 4, 2, 0");
    };
    {
        SCOPED_TRACE("no thread logger");
        RecordingLogger logger;
        Logger::setThreadLogger(nullptr);
        logLine(NOLT_LOG_FEHLER, "Version ", versionText);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(logger.askCount(), 0);
        EXPECT_TRUE(logger.lines().empty());
    }
    {
        SCOPED_TRACE("level not wanted");
        const RecordingLogger logger(3);
        logLine(NOLT_LOG_INFO, "Version ", versionText);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(logger.askCount(), 1);
        EXPECT_TRUE(logger.lines().empty());
    }
    {
        SCOPED_TRACE("level wanted");
        const RecordingLogger logger(3);
        logLine(
            NOLT_LOG_WARNUNG, "Version ", versionText, " / ", [] { return 12345; }, " / ",
            [] { return pointerAt<int>(0x2AU); });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(logger.texts(), (Texts{"Version 38, 4, 2, 0 / 12345 / " + paddedHex("2A")}));
    }
}

TEST(LogLine, NoPieceIsFormattedForAnUnwantedLine) {
    int formatted = 0;
    const CountedPiece piece{&formatted};
    const RecordingLogger logger(2);
    logLine(NOLT_LOG_TRACE, piece, " ", piece);
    EXPECT_EQ(formatted, 0);
    logLine(NOLT_LOG_INFO, piece, " ", piece);
    EXPECT_EQ(formatted, 2);
    EXPECT_EQ(logger.texts(), (Texts{"gezaehlt gezaehlt"}));
}

// Paths and texts from outside the framework cannot end a line: each control byte is written as
// \xNN. String literals are the framework's own and stay as they are.
TEST(LogLine, ControlBytesOfPathsAndTextsAreWrittenAsHexEscapes) {
    const RecordingLogger logger;
    const std::string forged = "plugins\nNOlTPluginManager: Plugin erfolgreich geladen";
    const char* const system = "Fehler\r\n\t\x1B[31m";
    const std::string_view view("\x7F\x1F\x20~\x80\xC3\xA4", 7);
    const std::string withZero("a\0b", 3);
    const auto fetched = [] { return std::string("\x01"); };
    logLine(NOLT_LOG_INFO, "Pfad: ", nolt::util::FileSystemPath(forged));
    logLine(NOLT_LOG_INFO, forged);
    logLine(NOLT_LOG_INFO, system, "|", view, "|", withZero, "|", fetched);
    logLine(NOLT_LOG_INFO, "Literal\tbleibt\n");
    EXPECT_EQ(logger.texts(),
              (Texts{"Pfad: " + nolt::util::FileSystemPath(
                                    "plugins\\x0ANOlTPluginManager: Plugin erfolgreich geladen")
                                    .getString(),
                     "plugins\\x0ANOlTPluginManager: Plugin erfolgreich geladen",
                     "Fehler\\x0D\\x0A\\x09\\x1B[31m|\\x7F\\x1F ~\x80\xC3\xA4|a\\x00b|\\x01",
                     "Literal\tbleibt\n"}));
}
