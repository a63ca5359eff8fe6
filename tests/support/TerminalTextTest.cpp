#include <gtest/gtest.h>

#include <string>

#include <noltplugin/support/TerminalText.h>

namespace {

struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(TerminalTextTest, EscapesWhatATerminalWouldObey) {
    // A literal is split where a hex digit follows a hex escape, since \x takes every hex digit it
    // finds: unsplit, \x9B31m would be read as the single escape \x9B31.
    const Case cases[] = {
        {"plain", "noltcheck.so 38, 4, 2, 0", "noltcheck.so 38, 4, 2, 0"},
        {"clear screen", "v\x1B[2J", "v\\x1B[2J"},
        {"forged line", "1.0\nNOlTPluginManager: x", "1.0\\x0ANOlTPluginManager: x"},
        {"carriage return and DEL", std::string("a\rb\x7F", 4), "a\\x0Db\\x7F"},
        {"NUL", std::string("a\0b", 3), "a\\x00b"},
        {"C1 NEL as UTF-8", "a\xC2\x85z", "a\\u0085z"},
        {"C1 CSI as UTF-8",
         "\xC2\x9B"
         "31m",
         "\\u009B31m"},
        {"stray CSI byte",
         "\x9B"
         "31m",
         "\\x9B31m"},
        {"right-to-left override", "abc\xE2\x80\xAEgpj.exe", "abc\\u202Egpj.exe"},
        {"first embedding", "\xE2\x80\xAA", "\\u202A"},
        {"isolates", "\xE2\x81\xA6x\xE2\x81\xA9", "\\u2066x\\u2069"},
        {"umlauts stay",
         "Pr\xC3\xBC"
         "fung \xC3\x84",
         "Pr\xC3\xBC"
         "fung \xC3\x84"},
        {"neighbours of the overrides stay", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5",
         "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5"},
        {"euro sign stays", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"four-byte sequence stays", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"truncated override at the end", "a\xE2\x80", "a\xE2\\x80"},
        {"lone Latin-1 byte stays", "caf\xE9", "caf\xE9"},
    };
    for (const Case& c : cases) {
        // The row's name is the only hint at which input failed, because the loop goes on after a
        // mismatch.
        EXPECT_EQ(nolt::util::escapeForTerminal(c.input), c.expected) << c.name;
    }
}

}  // namespace
