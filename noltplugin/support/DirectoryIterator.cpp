/*
 * Walks the entries of one directory on top of DirectorySearch, which holds the position. The
 * constructor already stands on the first entry, so a caller tests isValid before using it and
 * calls next to go on. Whether the iterator is valid depends only on the search being open: the
 * end of the directory and a failed read both close it, and the failure also throws.
 */
#include <noltplugin/support/DirectoryIterator.h>

#include <memory>

#include <noltplugin/support/NoltException.h>
#include <noltplugin/support/platform/DirectorySearch.h>

namespace nolt {
namespace util {

namespace platform {

exception::NoltException openFailure(const std::string& directory,
                                     const std::uint32_t errorNumber) {
    return exception::NoltException(NOLT_FEHLER_DATEIZUGRIFF,
                                    "Das Verzeichnis " + directory +
                                        " konnte nicht geoeffnet werden, Systemfehlercode " +
                                        toDecimalString(errorNumber));
}

exception::NoltException readFailure(const std::string& directory,
                                     const std::uint32_t errorNumber) {
    return exception::NoltException(NOLT_FEHLER_DATEIZUGRIFF,
                                    "Ein Eintrag im Verzeichnis " + directory +
                                        " konnte nicht gelesen werden, Systemfehlercode " +
                                        toDecimalString(errorNumber));
}

}  // namespace platform

using platform::DirectorySearch;

// An empty directory gives an invalid iterator, not an exception; only a failure to open throws
// here.
DirectoryIterator::DirectoryIterator(const FileSystemPath& directory)
    : m_directory(directory), m_search(std::make_unique<DirectorySearch>()) {
    switch (m_search->first(m_directory)) {
        case DirectorySearch::Step::entry:
            break;
        case DirectorySearch::Step::end:
            close();
            return;
        case DirectorySearch::Step::failed:
            throw platform::openFailure(m_directory.getString(), m_search->errorNumber());
    }
    // This step may find the end and leave the iterator invalid, or throw a read failure out of
    // the constructor.
    if (m_search->isSelfOrParent()) {
        advance();
    }
}

DirectoryIterator::~DirectoryIterator() { close(); }

bool DirectoryIterator::isValid() const { return m_search->isOpen(); }

bool DirectoryIterator::isDirectory() const { return isValid() && m_search->isDirectory(); }

bool DirectoryIterator::isDirectoryLink() const { return isValid() && m_search->isDirectoryLink(); }

// On an invalid iterator the path is empty, and so is getName, instead of naming an entry that is
// gone.
FileSystemPath DirectoryIterator::getPath() const {
    if (!isValid()) {
        return FileSystemPath();
    }
    return m_directory / FileSystemPath(std::string(m_search->name()));
}

std::string DirectoryIterator::getName() const {
    return isValid() ? std::string(m_search->name()) : std::string();
}

// Calling it again after the end is harmless: it stays false and does not touch the search.
bool DirectoryIterator::next() {
    if (isValid()) {
        advance();
    }
    return isValid();
}

void DirectoryIterator::close() { m_search->close(); }

// Needs an open search, which both callers ensure. It returns normally at the end too, so callers
// ask isValid afterwards.
void DirectoryIterator::advance() {
    switch (m_search->next()) {
        case DirectorySearch::Step::entry:
            return;
        case DirectorySearch::Step::end:
            close();
            return;
        case DirectorySearch::Step::failed:
            break;
    }
    // Closed first so that an iterator whose read failed is invalid rather than positioned on
    // an entry it no longer has.
    const std::uint32_t number = m_search->errorNumber();
    close();
    throw platform::readFailure(m_directory.getString(), number);
}

}  // namespace util
}  // namespace nolt
