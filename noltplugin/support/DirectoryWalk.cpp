#include <noltplugin/support/DirectoryWalk.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include <noltplugin/support/NoltException.h>
#include <noltplugin/support/PathAlgebra.h>
#include <noltplugin/support/platform/DirectorySearch.h>
#include <noltplugin/support/platform/FileSystemPlatform.h>

namespace nolt {
namespace util {

namespace {

using platform::DirectorySearch;

std::string describe(const exception::NoltException& e) {
    return toDecimalString(static_cast<std::int32_t>(e.getFehlercode())) + ", " + e.getFehlertext();
}

// One walk over a tree, depth first, with a stack of its own instead of the native one: depth
// costs a small record per level and the names in the path text, nothing else.
//
// Each directory is opened relative to the one above it. At most kOpenSearches directories are
// open at once, the deepest ones; going deeper suspends the shallowest open one, which is opened
// again (through its child, at the position it had) when the walk comes back to it. The searches
// are kept and opened again for every directory, so that a directory costs no allocation. The
// path of the current directory is one text, which grows by a name on the way down and shrinks
// again on the way up.
class TreeWalk {
  public:
    TreeWalk(const FileSystemPath& root, FunctionRef<bool(const WalkedFile&)> file,
             const bool continueOnError, std::vector<WalkFailure>& failures)
        : m_root(root),
          m_file(file),
          m_continueOnError(continueOnError),
          m_failures(failures),
          m_path(root.getString()) {}

    bool run() {
        if (!open(0)) {
            return !m_failed;
        }
        while (!m_levels.empty()) {
            const std::size_t depth = m_levels.size() - 1;
            if (!walkEntries(depth)) {
                // An entry's directory is open below it now; its entries come first.
                continue;
            }
            finish(depth);
        }
        return !m_failed;
    }

  private:
    // The directories open at once, at any depth.
    static constexpr std::size_t kOpenSearches = 64;

    struct Level {
        // The length of the path text of this directory.
        std::size_t pathLength = 0;
        // On an entry not handled yet.
        bool positioned = false;
        // Its search is closed until the walk comes back to it.
        bool suspended = false;
        DirectorySearch::Resumption resumption;
    };

    DirectorySearch& searchOf(const std::size_t depth) {
        std::unique_ptr<DirectorySearch>& search = m_searches[depth % kOpenSearches];
        if (!search) {
            search = std::make_unique<DirectorySearch>();
        }
        return *search;
    }

    // Opens the directory whose path the text holds now as the level at that depth, after
    // suspending the shallowest open level if as many are open as may be, and moves to its first
    // entry other than "." and "..". True when the level was pushed: it has an entry. False when
    // it has none, or cannot be opened or read (the failure is recorded); the level above is
    // not moved then.
    bool open(const std::size_t depth) {
        if (depth >= m_firstOpen + kOpenSearches) {
            Level& shallowest = m_levels[m_firstOpen];
            shallowest.resumption = searchOf(m_firstOpen).suspend();
            shallowest.suspended = true;
            ++m_firstOpen;
        }
        DirectorySearch& search = searchOf(depth);
        DirectorySearch::Step step;
        try {
            step = depth == 0 ? search.first(m_root) : search.firstBelow(searchOf(depth - 1));
        } catch (...) {
            noteFailure(std::string_view());
            return false;
        }
        if (step == DirectorySearch::Step::failed) {
            noteSearchFailure(platform::openFailure(m_path, search.errorNumber()),
                              search.errorNumber());
            return false;
        }
        Level level;
        level.pathLength = m_path.size();
        level.positioned = step == DirectorySearch::Step::entry;
        m_levels.push_back(level);
        if (level.positioned && search.isSelfOrParent()) {
            advance(depth);
        }
        if (!m_levels.back().positioned) {
            // Empty, or its first read failed: done at once, and the level above stays where
            // it is.
            m_levels.pop_back();
            search.close();
            return false;
        }
        return true;
    }

    // Handles the entries of the deepest level from its current one on: files are passed on,
    // and a directory is opened below it. False when a directory was pushed, whose entries come
    // first; true when the level is done.
    bool walkEntries(const std::size_t depth) {
        DirectorySearch& search = searchOf(depth);
        // Opening a directory below may move the levels.
        Level* level = &m_levels[depth];
        while (level->positioned) {
            if (m_failed && !m_continueOnError) {
                level->positioned = false;
                break;
            }
            std::string_view name;
            try {
                if (search.isDirectoryLink()) {
                    // Not followed: a link may lead back into the tree.
                } else if (search.isDirectory()) {
                    // A directory whose name has no 8-bit form is a failure of its own, as it
                    // would be for every path below it.
                    descend(search.name());
                    const bool pushed = open(depth + 1);
                    level = &m_levels[depth];
                    if (pushed) {
                        return false;
                    }
                    m_path.resize(level->pathLength);
                } else {
                    name = search.name();
                    if (!m_file(WalkedFile(m_path, name))) {
                        noteRefusal(name);
                    }
                }
            } catch (...) {
                level = &m_levels[depth];
                m_path.resize(level->pathLength);
                noteFailure(name);
            }
            advance(depth);
        }
        return true;
    }

    // Moves the level at that depth to its next entry, or marks it done at the end or on a
    // failure, which is recorded: the walk of that directory ends there.
    void advance(const std::size_t depth) {
        Level& level = m_levels[depth];
        DirectorySearch& search = searchOf(depth);
        const DirectorySearch::Step step = search.next();
        level.positioned = step == DirectorySearch::Step::entry;
        if (step == DirectorySearch::Step::failed) {
            noteSearchFailure(platform::readFailure(m_path, search.errorNumber()),
                              search.errorNumber());
        }
    }

    // Closes the walked directory at that depth (the deepest level), goes back to the directory
    // above it, opened again if it was suspended, and moves that one on.
    void finish(const std::size_t depth) {
        DirectorySearch& search = searchOf(depth);
        m_levels.pop_back();
        if (depth == 0) {
            search.close();
            return;
        }
        Level& parent = m_levels.back();
        m_path.resize(parent.pathLength);
        if (parent.suspended) {
            parent.suspended = false;
            --m_firstOpen;
            DirectorySearch& above = searchOf(depth - 1);
            if (!above.resume(parent.resumption, search)) {
                search.close();
                parent.positioned = false;
                noteSearchFailure(platform::readFailure(m_path, above.errorNumber()),
                                  above.errorNumber());
                return;
            }
        }
        search.close();
        advance(depth - 1);
    }

    void descend(const std::string_view name) {
        const char separator = path::separator(kNativePathStyle);
        if (!m_path.empty() && m_path.back() != separator) {
            m_path += separator;
        }
        m_path.append(name);
    }

    // The path of the file, or of the current directory when there is no name.
    std::string failurePath(const std::string_view name) const {
        return name.empty() ? m_path : WalkedFile(m_path, name).path().getString();
    }

    void record(WalkFailure failure) {
        m_failed = true;
        m_failures.push_back(std::move(failure));
    }

    void noteRefusal(const std::string_view name) {
        WalkFailure failure;
        failure.path = failurePath(name);
        failure.text = "Fehler beim Zugriff auf " + failure.path;
        record(std::move(failure));
    }

    void noteSearchFailure(const exception::NoltException& e, const std::uint32_t errorNumber) {
        WalkFailure failure;
        failure.path = m_path;
        failure.errorNumber = errorNumber;
        failure.systemText = platform::systemErrorText(errorNumber);
        failure.text = describe(e);
        record(std::move(failure));
    }

    // Called in a handler: records the failure being handled. An exception of no standard type
    // is not the walk's to handle and goes on.
    void noteFailure(const std::string_view name) {
        WalkFailure failure;
        try {
            throw;
        } catch (const exception::NoltException& e) {
            failure.text = describe(e);
        } catch (const std::exception& e) {
            failure.text = e.what();
        }
        failure.path = failurePath(name);
        record(std::move(failure));
    }

    const FileSystemPath& m_root;
    const FunctionRef<bool(const WalkedFile&)> m_file;
    const bool m_continueOnError;
    std::vector<WalkFailure>& m_failures;
    bool m_failed = false;
    std::string m_path;
    std::vector<Level> m_levels;
    // The shallowest level whose search is open; those above it are suspended.
    std::size_t m_firstOpen = 0;
    // The searches of the open levels, the level at depth d in slot d % kOpenSearches.
    std::unique_ptr<DirectorySearch> m_searches[kOpenSearches];
};

// The text of the last failure, when there is one.
bool lastFailureInto(const bool ok, const std::vector<WalkFailure>& failures,
                     std::string& errorText) {
    if (!failures.empty()) {
        errorText = failures.back().text;
    }
    return ok;
}

// Walks with the core form and keeps the last failure's text, also when an exception of no
// standard type ends the walk.
template <typename File>
bool walkKeepingLastFailure(const FileSystemPath& directory, const File& file,
                            const bool continueOnError, std::string& errorText) {
    std::vector<WalkFailure> failures;
    try {
        return lastFailureInto(walkDirectory(directory, file, continueOnError, failures), failures,
                               errorText);
    } catch (...) {
        lastFailureInto(false, failures, errorText);
        throw;
    }
}

bool passOn(const std::function<bool(const FileSystemPath&)>& callback, const WalkedFile& file) {
    return callback(file.path());
}

}  // namespace

FileSystemPath WalkedFile::path() const {
    return FileSystemPath(m_directory) / FileSystemPath(std::string(m_name));
}

bool walkDirectory(const FileSystemPath& directory, const FunctionRef<bool(const WalkedFile&)> file,
                   const bool continueOnError, std::vector<WalkFailure>& failures) {
    TreeWalk walk(directory, file, continueOnError, failures);
    return walk.run();
}

bool walkDirectory(const FileSystemPath& directory,
                   const std::function<bool(const FileSystemPath&)>& callback, bool continueOnError,
                   std::string& errorText) {
    const auto file = [&callback](const WalkedFile& f) { return passOn(callback, f); };
    return walkKeepingLastFailure(directory, file, continueOnError, errorText);
}

bool walkDirectory(const FileSystemPath& directory,
                   const std::function<bool(const std::string&)>& acceptsName,
                   const std::function<bool(const FileSystemPath&)>& callback, bool continueOnError,
                   std::string& errorText) {
    const auto file = [&acceptsName, &callback](const WalkedFile& f) {
        return !acceptsName(std::string(f.name())) || passOn(callback, f);
    };
    return walkKeepingLastFailure(directory, file, continueOnError, errorText);
}

bool walkDirectory(const FileSystemPath& directory, const FileNameTest acceptsName,
                   const std::function<bool(const FileSystemPath&)>& callback, bool continueOnError,
                   std::string& errorText) {
    const auto file = [acceptsName, &callback](const WalkedFile& f) {
        if (acceptsName == nullptr) {
            throw std::bad_function_call();
        }
        return !acceptsName(f.name()) || passOn(callback, f);
    };
    return walkKeepingLastFailure(directory, file, continueOnError, errorText);
}

}  // namespace util
}  // namespace nolt
