// The framework's one way to write a log line: logLine(level, pieces...) asks the calling thread's
// logger first and builds the text only when the line is wanted. Used by every part of the
// framework that reports its work.
#ifndef NOLTPLUGIN_SUPPORT_LOGLINE_H
#define NOLTPLUGIN_SUPPORT_LOGLINE_H

#include <cstddef>
#include <cstdint>
#include <iomanip>
#include <locale>
#include <ostream>
#include <sstream>
#include <string_view>
#include <type_traits>

#include <noltapi/Logger.h>
#include <noltapi/NoltTypes.h>
#include <noltplugin/support/FileSystemPath.h>

namespace nolt {
namespace util {

// The category of every line the framework writes.
constexpr nolt::tools::logging::LogCategory kLogCategory =
    nolt::tools::logging::LOG_CATEGORY_PLUGIN;

namespace logline_detail {

template <typename T>
constexpr bool isCharacterType =
    std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>;

// Upper-case hexadecimal, zero-padded to the pointer's width, no prefix, on every platform.
template <typename Pointer>
void insertAddress(std::ostream& out, const Pointer pointer) {
    constexpr int kDigits = static_cast<int>(sizeof(void*) * 2);
    const std::ios_base::fmtflags flags = out.flags();
    const char fill = out.fill();
    out << std::hex << std::uppercase << std::setfill('0') << std::setw(kDigits)
        << reinterpret_cast<std::uintptr_t>(pointer);
    out.flags(flags);
    out.fill(fill);
}

// Writes a text that comes from outside the framework (a path, a system or exception text, a
// plugin's name) with each control byte, below 0x20 and 0x7F, as \xNN: a file name with a line
// break must not end the line and forge the next one. Every other byte stays as it is.
inline void insertEscaped(std::ostream& out, const std::string_view text) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::size_t written = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20U || byte == 0x7FU) {
            out.write(text.data() + written, static_cast<std::streamsize>(i - written));
            const char escape[] = {'\\', 'x', kHexDigits[byte >> 4U], kHexDigits[byte & 0x0FU]};
            out.write(escape, sizeof escape);
            written = i + 1;
        }
    }
    out.write(text.data() + written, static_cast<std::streamsize>(text.size() - written));
}

template <typename Piece>
void insertPiece(std::ostream& out, const Piece& piece) {
    using Decayed = std::decay_t<const Piece&>;
    if constexpr (std::is_invocable_v<const Piece&>) {
        // A piece that is fetched only for a wanted line, such as a plugin's version text.
        static_assert(!std::is_void_v<std::invoke_result_t<const Piece&>>,
                      "a callable log piece must return the value to write");
        insertPiece(out, piece());
    } else if constexpr (std::is_array_v<Piece> &&
                         isCharacterType<std::remove_cv_t<std::remove_extent_t<Piece>>>) {
        // A character array is a string literal of the framework: its own text, unchanged.
        out << piece;
    } else if constexpr (std::is_pointer_v<Decayed> &&
                         isCharacterType<std::remove_cv_t<std::remove_pointer_t<Decayed>>>) {
        const Decayed text = piece;
        // A null text adds nothing; the stream would otherwise fail for the rest of the line.
        if (text != nullptr) {
            insertEscaped(out, std::string_view(reinterpret_cast<const char*>(text)));
        }
    } else if constexpr (std::is_same_v<Decayed, FileSystemPath>) {
        insertEscaped(out, piece.getString());
    } else if constexpr (std::is_class_v<Decayed> &&
                         std::is_convertible_v<const Piece&, std::string_view>) {
        insertEscaped(out, std::string_view(piece));
    } else if constexpr (std::is_pointer_v<Decayed>) {
        const Decayed pointer = piece;
        insertAddress(out, pointer);
    } else if constexpr (std::is_null_pointer_v<Decayed>) {
        insertAddress(out, static_cast<const void*>(nullptr));
    } else if constexpr (std::is_same_v<Decayed, signed char> ||
                         std::is_same_v<Decayed, unsigned char>) {
        // std::int8_t and std::uint8_t are numbers here, not characters.
        out << static_cast<int>(piece);
    } else {
        out << piece;
    }
}

// Kept out of line so that a line nobody wants costs only the logger's answer, not the stream's
// frame.
template <typename... Pieces>
[[gnu::noinline]] void writeLine(nolt::tools::logging::Logger& logger, const nolt_log_level_t level,
                                 const Pieces&... pieces) {
    std::ostringstream line;
    line.imbue(std::locale::classic());
    (insertPiece(line, pieces), ...);
    static_cast<void>(logger.writeToLog(line.str(), level, kLogCategory));
}

}  // namespace logline_detail

// Writes one line of category 14 at the given level to the calling thread's logger: the pieces in
// order with nothing between them, in the classic locale. String literals unchanged; paths and
// the other texts (std::string, std::string_view, character pointers) with each control byte
// written as \xNN (two upper-case hexadecimal digits); integers in decimal without grouping,
// pointers (other than texts) in fixed-width upper-case hexadecimal; a piece callable without
// arguments is called and its result written. Without a logger, or when the logger does not want
// the line, nothing is built and no piece is called.
template <typename... Pieces>
void logLine(const nolt_log_level_t level, const Pieces&... pieces) {
    nolt::tools::logging::Logger* const logger = nolt::tools::logging::Logger::getThreadLogger();
    if (logger == nullptr || !logger->toBeLogged(kLogCategory, level)) {
        return;
    }
    logline_detail::writeLine(*logger, level, pieces...);
}

// logLine() for code that handles a failure or tears down: a line that cannot be written (the
// logger throws, memory runs out) is lost, and the work goes on.
template <typename... Pieces>
void logLineNoexcept(const nolt_log_level_t level, const Pieces&... pieces) noexcept {
    try {
        logLine(level, pieces...);
    } catch (...) {
        // The line is lost.
    }
}

}  // namespace util
}  // namespace nolt

#endif
