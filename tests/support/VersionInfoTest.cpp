/*
 * Checks that the version is the same wherever the library states it: in what getVersionInfo
 * returns, in the constants of the public headers, and in the bytes of the built library file. For
 * the last, the LibraryFile fixture finds the loaded library, reads its whole file into memory
 * before each test, and offers helpers that search those bytes for marker strings and for entries
 * of the Windows version resource. The resource test is skipped on other platforms.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include <noltplugin/noltplugin_version.h>
#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/Version.h>
#include <noltplugin/support/VersionInfo.h>

using nolt::util::FileSystemPath;
using nolt::util::Version;

namespace {

#ifdef _WIN32
constexpr bool kHasVersionResource = true;
const char* const kLibraryFileName = "noltplugin.dll";
#else
constexpr bool kHasVersionResource = false;
const char* const kLibraryFileName = "libnoltplugin.so";
#endif

// Prefixes only: textBehind looks them up and returns the version text that follows.
const char* const kProductMarker = "\xC2\xA7NOLTVERSIONPROD=";
const char* const kFileMarker = "\xC2\xA7NOLTVERSIONFILE=";

// The bytes of the loaded framework library's file.
class LibraryFile : public testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on a path and a
    // non-empty byte buffer.
    void SetUp() override {
        m_path = FileSystemPath::getModuleFileName();
        ASSERT_FALSE(m_path.getString().empty()) << "framework library not found";
        // Binary mode matters on Windows, where text mode would convert line ends and shift every
        // offset.
        std::ifstream in(m_path.getString(), std::ios::binary);
        ASSERT_TRUE(in) << "cannot open " << m_path.getString();
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(m_bytes.empty());
    }

    // The zero-terminated text that follows the first occurrence of the prefix; "<absent>" if
    // the prefix does not occur.
    std::string textBehind(const std::string& prefix) const {
        const std::size_t at = m_bytes.find(prefix);
        if (at == std::string::npos) {
            return "<absent>";
        }
        const std::size_t start = at + prefix.size();
        // If no zero byte follows, find gives npos and the length becomes huge; substr then cuts
        // it at the end of the file.
        return m_bytes.substr(start, m_bytes.find('\0', start) - start);
    }

    // Puts a zero byte after each character, which is little-endian UTF-16 for ASCII input only:
    // AB becomes 41 00 42 00.
    static std::string utf16(const std::string& ascii) {
        std::string result;
        for (const char c : ascii) {
            result += c;
            result += '\0';
        }
        return result;
    }

    // Assembles four bytes with the lowest first, whatever the byte order of the host. It does not
    // check the range, so the caller must make sure that offset + 4 lies within the file.
    std::uint32_t readUint32(std::size_t offset) const {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // Going through unsigned char keeps bytes from 0x80 up from being sign-extended and
            // setting the higher bits.
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_bytes[offset + i]))
                     << (8 * i);
        }
        return value;
    }

    // Offset of the first UTF-16 unit after a zero-terminated UTF-16 key and its padding; npos
    // if the key is absent.
    std::size_t behindUtf16Key(const std::string& key) const {
        // The two zero bytes are the key's terminator; they keep a longer name that merely starts
        // with the key from matching.
        std::size_t at = m_bytes.find(utf16(key) + std::string(2, '\0'));
        if (at == std::string::npos) {
            return at;
        }
        // Skips the key and its terminator at two bytes per unit: FileVersion has 11 characters,
        // so 24 bytes.
        at += 2 * (key.size() + 1);
        // Padding is skipped as zero units, so the result is right only for a value whose first
        // unit is not zero.
        while (at + 1 < m_bytes.size() && m_bytes[at] == '\0' && m_bytes[at + 1] == '\0') {
            at += 2;
        }
        return at;
    }

    // The value of a string of the version resource, as ASCII.
    std::string resourceString(const std::string& key) const {
        std::size_t at = behindUtf16Key(key);
        if (at == std::string::npos) {
            return "<absent>";
        }
        std::string value;
        // Ends at the first zero unit or the end of the file. Only the low byte of each unit is
        // kept, which is enough for ASCII values.
        while (at + 1 < m_bytes.size() && (m_bytes[at] != '\0' || m_bytes[at + 1] != '\0')) {
            value += m_bytes[at];
            at += 2;
        }
        return value;
    }

    FileSystemPath m_path;
    std::string m_bytes;
};

}  // namespace

TEST(VersionInfo, ReportsNameProductAndFileVersion) {
    const nolt::tools::LibraryVersionInfo info = nolt::plugin::getVersionInfo();
    EXPECT_EQ(info.getName(), "noltplugin");
    EXPECT_EQ(info.getProductVersion(), "38, 4, 2, 0");
    EXPECT_EQ(info.getFileVersion(), "2023, 38, 4, 2");
}

TEST(VersionInfo, CoreVersionIsTheProductVersion) {
    EXPECT_STREQ(nolt::plugin::kCoreVersion, "38, 4, 2, 0");
    // Compared as parsed versions too, the form in which versions are ordered.
    EXPECT_EQ(Version(nolt::plugin::kCoreVersion),
              Version(nolt::plugin::getVersionInfo().getProductVersion()));
}

// Plugins and hosts compile these in; they must be what the built library reports and checks.
TEST(VersionInfo, CompileTimeConstantsAreTheLibrarysVersions) {
    const nolt::tools::LibraryVersionInfo info = nolt::plugin::getVersionInfo();
    EXPECT_EQ(info.getProductVersion(), nolt::plugin::kCoreProductVersion);
    EXPECT_EQ(info.getFileVersion(), nolt::plugin::kCoreFileVersion);
    EXPECT_STREQ(nolt::plugin::kCoreVersion, nolt::plugin::kCoreProductVersion);

    const auto& produkt = nolt::plugin::kCoreProductVersionComponents;
    const auto& datei = nolt::plugin::kCoreFileVersionComponents;
    // Rebuilds the text from the single numbers, so the component arrays cannot drift from the
    // version strings.
    EXPECT_EQ(Version(produkt[0], produkt[1], produkt[2], produkt[3]).toString(),
              info.getProductVersion());
    EXPECT_EQ(Version(datei[0], datei[1], datei[2], datei[3]).toString(), info.getFileVersion());
}

TEST_F(LibraryFile, IsTheFrameworkLibrary) {
    EXPECT_EQ(m_path.getFileName().getString(), kLibraryFileName);
}

TEST_F(LibraryFile, HoldsBothMarkerStringsByteForByte) {
    const std::string productMarker("\xC2\xA7NOLTVERSIONPROD=38, 4, 2, 0");
    const std::string fileMarker("\xC2\xA7NOLTVERSIONFILE=2023, 38, 4, 2");
    // With their terminating zero: the markers stand alone in the constant data.
    EXPECT_NE(m_bytes.find(productMarker + '\0'), std::string::npos);
    EXPECT_NE(m_bytes.find(fileMarker + '\0'), std::string::npos);
}

TEST_F(LibraryFile, MarkerStringsAgreeWithTheReportedVersions) {
    const nolt::tools::LibraryVersionInfo info = nolt::plugin::getVersionInfo();
    // A missing marker gives <absent>, which fails the comparison and shows the reason in the
    // message.
    EXPECT_EQ(textBehind(kProductMarker), info.getProductVersion());
    EXPECT_EQ(textBehind(kFileMarker), info.getFileVersion());
}

TEST_F(LibraryFile, VersionResourceCarriesTheVersions) {
    // Ends the test here on other platforms, so the resource helpers never search a file without a
    // resource.
    if (!kHasVersionResource) {
        GTEST_SKIP() << "only the Windows library has a version resource";
    }
    const std::size_t fixed = behindUtf16Key("VS_VERSION_INFO");
    ASSERT_NE(fixed, std::string::npos) << "no version resource";
    // The last read below starts at offset 20 and takes four bytes, so 24 bytes must be present.
    ASSERT_LE(fixed + 24, m_bytes.size());
    EXPECT_EQ(readUint32(fixed), 0xFEEF04BDU) << "VS_FIXEDFILEINFO signature";
    // Each 32-bit half packs two components, the first in the upper 16 bits: 2023 and 38 give
    // 0x07E70026.
    EXPECT_EQ(readUint32(fixed + 8), (2023U << 16) | 38U) << "file version, high half";
    EXPECT_EQ(readUint32(fixed + 12), (4U << 16) | 2U) << "file version, low half";
    EXPECT_EQ(readUint32(fixed + 16), (38U << 16) | 4U) << "product version, high half";
    EXPECT_EQ(readUint32(fixed + 20), (2U << 16) | 0U) << "product version, low half";

    EXPECT_EQ(resourceString("InternalName"), "noltplugin");
    EXPECT_EQ(resourceString("OriginalFilename"), "noltplugin.dll");
    EXPECT_EQ(resourceString("FileVersion"), "2023, 38, 4, 2");
    EXPECT_EQ(resourceString("ProductVersion"), "38, 4, 2, 0");
}
