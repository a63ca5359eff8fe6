/*
 * Converts text between the 8-bit code page of the Windows file functions, UTF-16 and UTF-8, and
 * supplies a stream buffer that writes to a console. UTF-16 is the hub: toUtf8 and forTerminal go
 * through toWide and then fromWide, while ConsoleBuffer needs only toWide because WriteConsoleW
 * takes UTF-16. The code page is looked up at each use, not stored.
 */
#include "TextEncoding.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include <noltplugin/support/TerminalText.h>

#include "../Utf8Text.h"

namespace nolt {
namespace host {
namespace platform {

namespace {

// The code page of the framework's 8-bit texts, the one its file functions use.
UINT textCodePage() { return AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

// The first call, with no output buffer, only measures; the second fills. An empty result means
// either empty input or a failed conversion, so callers handle both.
std::wstring toWide(const char* text, const int length) {
    if (length <= 0) {
        return std::wstring();
    }
    const UINT codePage = textCodePage();
    const int size = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
    if (size <= 0) {
        return std::wstring();
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, text, length, &wide[0], size);
    return wide;
}

std::string fromWide(const std::wstring& wide, const UINT codePage) {
    if (wide.empty()) {
        return std::string();
    }
    // The last two arguments must stay null: with CP_UTF8 the call fails if either is set.
    const int size = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &result[0],
                            size, nullptr, nullptr);
    }
    return result;
}

// Collects the tool's text and writes it to the console as UTF-16 at every line end and flush.
// A lead byte of a double-byte code page waits for its second byte.
class ConsoleBuffer : public std::streambuf {
  public:
    explicit ConsoleBuffer(HANDLE console_) : console(console_) {}
    // No further byte can arrive, so even a lone lead byte is written out.
    ~ConsoleBuffer() override { flushPending(true); }
    ConsoleBuffer(const ConsoleBuffer&) = delete;
    ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

  protected:
    // No put area is ever set, so single characters arrive here one by one. An eof argument
    // carries no character, and the reply must differ from eof to mean success.
    int_type overflow(const int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        pending.push_back(traits_type::to_char_type(c));
        if (pending.back() == '\n' || pending.size() >= 4096) {
            flushPending(false);
        }
        return c;
    }
    std::streamsize xsputn(const char* text, const std::streamsize count) override {
        pending.append(text, static_cast<std::size_t>(count));
        // A line end anywhere in the block flushes all of it, including the text after the last
        // line end. The size limit bounds text that has no line ends.
        if (pending.find('\n') != std::string::npos || pending.size() >= 4096) {
            flushPending(false);
        }
        return count;
    }
    int sync() override {
        flushPending(false);
        return 0;
    }

  private:
    void flushPending(const bool all) {
        std::size_t length = pending.size();
        if (!all) {
            // The text starts on a character boundary; stop before a lone lead byte at the end.
            const UINT codePage = textCodePage();
            // The scan must run from the front, since a second byte can have the same value as a
            // lead byte. In code page 932, the bytes 41 83 stop it at 1: "A" is written and 83
            // waits for its partner.
            std::size_t at = 0;
            while (at < length) {
                if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(pending[at]))) {
                    if (at + 1 == length) {
                        break;
                    }
                    at += 2;
                } else {
                    ++at;
                }
            }
            length = at;
        }
        const std::wstring wide = toWide(pending.data(), static_cast<int>(length));
        DWORD written = 0;
        if (!wide.empty()) {
            WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        }
        // At most one lead byte remains, so the next scan starts on a character boundary again.
        pending.erase(0, length);
    }

    HANDLE console;
    std::string pending;
};

}  // namespace

std::string toUtf8(const std::string& text) {
    const std::wstring wide = toWide(text.data(), static_cast<int>(text.size()));
    if (wide.empty()) {
        return repairUtf8(text);
    }
    return repairUtf8(fromWide(wide, CP_UTF8));
}

std::string forTerminal(const std::string& text) {
    // Empty text counts as plain too, so an empty wide string further down can only mean a failed
    // conversion.
    const bool plain = std::all_of(text.begin(), text.end(), [](const char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20U && byte < 0x7FU;
    });
    if (plain) {
        return text;
    }
    // Escaped as UTF-8, where a code page's letters are no C1 controls, then back: the escapes
    // are ASCII, every other character came from the code page.
    const std::wstring wide = toWide(text.data(), static_cast<int>(text.size()));
    if (wide.empty()) {
        return nolt::util::escapeForTerminal(text);
    }
    const std::string utf8 = fromWide(wide, CP_UTF8);
    const std::string escaped = nolt::util::escapeForTerminal(utf8);
    const int size = MultiByteToWideChar(CP_UTF8, 0, escaped.data(),
                                         static_cast<int>(escaped.size()), nullptr, 0);
    if (size <= 0) {
        return nolt::util::escapeForTerminal(text);
    }
    std::wstring back(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, escaped.data(), static_cast<int>(escaped.size()), &back[0],
                        size);
    return fromWide(back, textCodePage());
}

std::unique_ptr<std::streambuf> consoleBuffer(const bool standardError) {
    const HANDLE handle = GetStdHandle(standardError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails for a file or pipe, so redirected output yields null instead of a
    // buffer.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
        return nullptr;
    }
    return std::make_unique<ConsoleBuffer>(handle);
}

}  // namespace platform
}  // namespace host
}  // namespace nolt
