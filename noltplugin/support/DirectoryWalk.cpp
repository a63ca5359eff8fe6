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

// A failure of opening or reading a directory, as the search reports it.
class SearchFailure : public std::exception {
  public:
    SearchFailure(nolt::exception::NoltException failure, const std::uint32_t errorNumber)
        : m_failure(std::move(failure)), m_errorNumber(errorNumber) {}
    const char* what() const noexcept override { return m_failure.what(); }
    const nolt::exception::NoltException& failure() const { return m_failure; }
    std::uint32_t errorNumber() const { return m_errorNumber; }

  private:
    nolt::exception::NoltException m_failure;
    std::uint32_t m_errorNumber;
};

std::string describe(const exception::NoltException& e) {
    return toDecimalString(static_cast<std::int32_t>(e.getFehlercode())) + ", " + e.getFehlertext();
}

// One walk over a tree. It keeps one search per depth, opened again for every directory met at
// that depth, so that after the first directory of each depth a directory costs no allocation.
// A directory is opened relative to the one above it. The path of the current directory is one
// text, which grows by a name on the way down and shrinks again on the way up.
class TreeWalk {
  public:
    TreeWalk(const FileSystemPath& root, FunctionRef<bool(const WalkedFile&)> file,
             const bool continueOnError, std::vector<WalkFailure>& failures)
        : m_root(root),
          m_file(file),
          m_continueOnError(continueOnError),
          m_failures(failures),
          m_path(root.getString()) {}

    bool run() { return walk(0); }

  private:
    // Closes the search of a level when its directory has been walked, also when an exception
    // leaves it, so that no more handles are open than the walk is deep.
    class Closer {
      public:
        explicit Closer(DirectorySearch& search) : m_search(search) {}
        ~Closer() { m_search.close(); }
        Closer(const Closer&) = delete;
        Closer& operator=(const Closer&) = delete;

      private:
        DirectorySearch& m_search;
    };

    // Opens the directory at that depth and moves to its first entry other than "." and "..";
    // false when it has none.
    bool open(const std::size_t depth) {
        if (depth == m_searches.size()) {
            m_searches.push_back(std::make_unique<DirectorySearch>());
        }
        DirectorySearch& search = *m_searches[depth];
        const DirectorySearch::Step step =
            depth == 0 ? search.first(m_root) : search.firstBelow(*m_searches[depth - 1]);
        if (step == DirectorySearch::Step::failed) {
            throw SearchFailure(platform::openFailure(m_path, search.errorNumber()),
                                search.errorNumber());
        }
        if (step == DirectorySearch::Step::entry && search.isSelfOrParent()) {
            return advance(search);
        }
        return step == DirectorySearch::Step::entry;
    }

    // Moves to the next entry; false at the end.
    bool advance(DirectorySearch& search) {
        switch (search.next()) {
            case DirectorySearch::Step::entry:
                return true;
            case DirectorySearch::Step::end:
                return false;
            case DirectorySearch::Step::failed:
                break;
        }
        const std::uint32_t number = search.errorNumber();
        search.close();
        throw SearchFailure(platform::readFailure(m_path, number), number);
    }

    // The current directory's path text grows by the name while the scope lives.
    class Descent {
      public:
        Descent(std::string& path, const std::string_view name)
            : m_path(path), m_length(path.size()) {
            const char separator = path::separator(kNativePathStyle);
            if (!m_path.empty() && m_path.back() != separator) {
                m_path += separator;
            }
            m_path.append(name);
        }
        ~Descent() { m_path.resize(m_length); }
        Descent(const Descent&) = delete;
        Descent& operator=(const Descent&) = delete;

      private:
        std::string& m_path;
        const std::size_t m_length;
    };

    bool walk(const std::size_t depth) {
        bool ok = true;
        try {
            bool more = open(depth);
            DirectorySearch& search = *m_searches[depth];
            const Closer closer(search);
            for (; more; more = advance(search)) {
                if (!ok && !m_continueOnError) {
                    break;
                }
                std::string_view name;
                try {
                    if (search.isDirectoryLink()) {
                        // Not followed: a link may lead back into the tree.
                    } else if (search.isDirectory()) {
                        // A directory whose name has no 8-bit form is a failure of its own,
                        // as it would be for every path below it.
                        const Descent descent(m_path, search.name());
                        const bool walked = walk(depth + 1);
                        ok = ok && walked;
                    } else {
                        name = search.name();
                        if (!m_file(WalkedFile(m_path, name))) {
                            noteRefusal(name);
                            ok = false;
                        }
                    }
                } catch (...) {
                    noteFailure(name);
                    ok = false;
                }
            }
        } catch (...) {
            noteFailure(std::string_view());
            ok = false;
        }
        return ok;
    }

    // The path of the file, or of the directory when there is no name.
    std::string failurePath(const std::string_view name) const {
        return name.empty() ? m_path : WalkedFile(m_path, name).path().getString();
    }

    void noteRefusal(const std::string_view name) {
        WalkFailure failure;
        failure.path = failurePath(name);
        failure.text = "Fehler beim Zugriff auf " + failure.path;
        m_failures.push_back(std::move(failure));
    }

    // Called in a handler: records the failure being handled. An exception of no standard type
    // is not the walk's to handle and goes on.
    void noteFailure(const std::string_view name) {
        WalkFailure failure;
        try {
            throw;
        } catch (const SearchFailure& e) {
            failure.errorNumber = e.errorNumber();
            failure.systemText = platform::systemErrorText(e.errorNumber());
            failure.text = describe(e.failure());
        } catch (const exception::NoltException& e) {
            failure.text = describe(e);
        } catch (const std::exception& e) {
            failure.text = e.what();
        }
        failure.path = failurePath(name);
        m_failures.push_back(std::move(failure));
    }

    const FileSystemPath& m_root;
    const FunctionRef<bool(const WalkedFile&)> m_file;
    const bool m_continueOnError;
    std::vector<WalkFailure>& m_failures;
    std::string m_path;
    std::vector<std::unique_ptr<DirectorySearch>> m_searches;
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
