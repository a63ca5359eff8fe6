#include <noltplugin/support/DirectoryWalk.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include <noltplugin/support/NoltException.h>
#include <noltplugin/support/platform/DirectorySearch.h>

namespace nolt {
namespace util {

namespace {

using platform::DirectorySearch;

std::string describe(const exception::NoltException& e) {
    return toDecimalString(static_cast<std::int32_t>(e.getFehlercode())) + ", " + e.getFehlertext();
}

// One walk over a tree. It keeps one search per depth, opened again for every directory met at
// that depth, so that after the first directory of each depth a directory costs no allocation;
// a directory is opened relative to the one above it, and its path text is built only when a file
// in it is passed on or a failure names it.
class TreeWalk {
  public:
    TreeWalk(const FileSystemPath& root, const bool continueOnError, std::string& errorText)
        : m_root(root), m_continueOnError(continueOnError), m_errorText(errorText) {}

    // Walks the tree; file(walk, depth, name) handles each file that is not a directory and
    // returns false when that failed, after setting the error text.
    template <typename File>
    bool run(File& file) {
        return walk(0, file);
    }

    // The path of the current entry of the directory at that depth.
    FileSystemPath entryPath(const std::size_t depth) {
        return directoryPath(depth) / FileSystemPath(std::string(m_levels[depth]->search->name()));
    }

    void fail(std::string text) { m_errorText = std::move(text); }

  private:
    struct Level {
        std::unique_ptr<DirectorySearch> search = DirectorySearch::create();
        FileSystemPath path;
        bool pathKnown = false;
    };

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

    const FileSystemPath& directoryPath(const std::size_t depth) {
        Level& level = *m_levels[depth];
        if (!level.pathKnown) {
            level.path = depth == 0 ? m_root : entryPath(depth - 1);
            level.pathKnown = true;
        }
        return level.path;
    }

    // Opens the directory at that depth and moves to its first entry other than "." and "..";
    // false when it has none.
    bool open(const std::size_t depth) {
        if (depth == m_levels.size()) {
            m_levels.push_back(std::make_unique<Level>());
        }
        Level& level = *m_levels[depth];
        level.pathKnown = false;
        DirectorySearch& search = *level.search;
        const DirectorySearch::Step step =
            depth == 0 ? search.first(m_root) : search.firstBelow(*m_levels[depth - 1]->search);
        if (step == DirectorySearch::Step::failed) {
            throw platform::openFailure(directoryPath(depth).getString(), search.errorNumber());
        }
        if (step == DirectorySearch::Step::entry && search.isSelfOrParent()) {
            return advance(depth, search);
        }
        return step == DirectorySearch::Step::entry;
    }

    // Moves to the next entry; false at the end.
    bool advance(const std::size_t depth, DirectorySearch& search) {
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
        throw platform::readFailure(directoryPath(depth).getString(), number);
    }

    template <typename File>
    bool walk(const std::size_t depth, File& file) {
        bool ok = true;
        try {
            bool more = open(depth);
            DirectorySearch& search = *m_levels[depth]->search;
            const Closer closer(search);
            for (; more; more = advance(depth, search)) {
                if (!ok && !m_continueOnError) {
                    break;
                }
                try {
                    if (search.isDirectoryLink()) {
                        // Not followed: a link may lead back into the tree.
                    } else if (search.isDirectory()) {
                        // A directory whose name has no 8-bit form is a failure of its own,
                        // as it would be for every path below it.
                        static_cast<void>(search.name());
                        const bool walked = walk(depth + 1, file);
                        ok = ok && walked;
                    } else if (!file(*this, depth, search.name())) {
                        ok = false;
                    }
                } catch (...) {
                    noteFailure();
                    ok = false;
                }
            }
        } catch (...) {
            noteFailure();
            ok = false;
        }
        return ok;
    }

    // Called in a handler: the failure being handled becomes the last one. An exception of no
    // standard type is not the walk's to handle and goes on.
    void noteFailure() {
        try {
            throw;
        } catch (const exception::NoltException& e) {
            m_errorText = describe(e);
        } catch (const std::exception& e) {
            m_errorText = e.what();
        }
    }

    const FileSystemPath& m_root;
    const bool m_continueOnError;
    std::string& m_errorText;
    std::vector<std::unique_ptr<Level>> m_levels;
};

// Passes the file's path to the callback and reports a false answer.
bool passOn(TreeWalk& walk, const std::size_t depth,
            const std::function<bool(const FileSystemPath&)>& callback) {
    const FileSystemPath path = walk.entryPath(depth);
    if (callback(path)) {
        return true;
    }
    walk.fail("Fehler beim Zugriff auf " + path.getString());
    return false;
}

}  // namespace

bool walkDirectory(const FileSystemPath& directory,
                   const std::function<bool(const FileSystemPath&)>& callback, bool continueOnError,
                   std::string& errorText) {
    const auto file = [&callback](TreeWalk& walk, const std::size_t depth, std::string_view) {
        return passOn(walk, depth, callback);
    };
    TreeWalk walk(directory, continueOnError, errorText);
    return walk.run(file);
}

bool walkDirectory(const FileSystemPath& directory,
                   const std::function<bool(const std::string&)>& acceptsName,
                   const std::function<bool(const FileSystemPath&)>& callback, bool continueOnError,
                   std::string& errorText) {
    const auto file = [&acceptsName, &callback](TreeWalk& walk, const std::size_t depth,
                                                const std::string_view name) {
        return !acceptsName(std::string(name)) || passOn(walk, depth, callback);
    };
    TreeWalk walk(directory, continueOnError, errorText);
    return walk.run(file);
}

bool walkDirectory(const FileSystemPath& directory, const FileNameTest acceptsName,
                   const std::function<bool(const FileSystemPath&)>& callback, bool continueOnError,
                   std::string& errorText) {
    const auto file = [acceptsName, &callback](TreeWalk& walk, const std::size_t depth,
                                               const std::string_view name) {
        if (acceptsName == nullptr) {
            throw std::bad_function_call();
        }
        return !acceptsName(name) || passOn(walk, depth, callback);
    };
    TreeWalk walk(directory, continueOnError, errorText);
    return walk.run(file);
}

}  // namespace util
}  // namespace nolt
