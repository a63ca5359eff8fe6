// The host tool's readers of outside bytes, compiled into this program from tools/: the repair of
// text that should be UTF-8, and the JSON text of answers whatever bytes their strings hold.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "../../tools/JsonText.h"
#include "../../tools/Utf8Text.h"
#include "testkit/NativeStyle.h"

namespace nolt {
namespace test {
namespace {

const std::string kReplacement = "\xef\xbf\xbd";

TEST(RepairUtf8, KeepsWellFormedTextAndReplacesEveryBadByte) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"Pr\xc3\xbc"
         "fung \xe2\x82\xac \xf0\x9f\x98\x80",
         "Pr\xc3\xbc"
         "fung \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"Pr\xfc"
         "fung",
         "Pr" + kReplacement + "fung"},
        {"\xc3", kReplacement},
        {"\x80\xbf", kReplacement + kReplacement},
        // Overlong, a surrogate, above U+10FFFF.
        {"\xc0\xaf", kReplacement + kReplacement},
        {"\xed\xa0\x80", kReplacement + kReplacement + kReplacement},
        {"\xf4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
        // A truncated sequence before a good character keeps the character.
        {"\xe2\x82"
         "a",
         kReplacement + kReplacement + "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nolt::host::repairUtf8(c.in), c.out) << c.in;
    }
}

TEST(JsonText, IsValidJsonWhateverBytesTheStringsHold) {
    const nlohmann::json answer = {{"path",
                                    "/tmp/Pr\xfc"
                                    "fung"},
                                   {"K\xe4y", {"\xff", "ok"}}};
    const nlohmann::json parsed = nlohmann::json::parse(nolt::host::jsonText(answer));
    // Windows reads the bytes in the ANSI code page (Wine's default: 1252), POSIX replaces them.
    const std::string umlaut = kWindows ? "\xc3\xbc" : kReplacement;
    EXPECT_EQ(parsed["path"], "/tmp/Pr" + umlaut + "fung");
    EXPECT_EQ(parsed.size(), 2u);
}

TEST(JsonText, CarriesEveryByteBetweenTheToolsProcesses) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    const nlohmann::json value = {{all, {all, 7, true}}, {"plain", "text"}};
    EXPECT_EQ(nolt::host::jsonAsBytes(nolt::host::bytesAsJson(value)), value);
}

}  // namespace
}  // namespace test
}  // namespace nolt
