#include <noltplugin/support/DirectoryIterator.h>

#include <noltplugin/support/NoltException.h>
#include <noltplugin/support/platform/DirectorySearch.h>

namespace nolt {
namespace util {

using platform::DirectorySearch;

DirectoryIterator::DirectoryIterator(const FileSystemPath& directory)
    : m_directory(directory), m_search(DirectorySearch::create()) {
    switch (m_search->first(m_directory)) {
        case DirectorySearch::Step::entry:
            break;
        case DirectorySearch::Step::end:
            close();
            return;
        case DirectorySearch::Step::failed:
            throw exception::NoltException(NOLT_FEHLER_DATEIZUGRIFF,
                                           "Das Verzeichnis " + m_directory.getString() +
                                               " konnte nicht geoeffnet werden, Systemfehlercode " +
                                               toDecimalString(m_search->errorNumber()));
    }
    skipSelfAndParent();
}

DirectoryIterator::~DirectoryIterator() { close(); }

bool DirectoryIterator::isValid() const { return m_search->isOpen(); }

bool DirectoryIterator::isDirectory() const { return isValid() && m_search->isDirectory(); }

bool DirectoryIterator::isDirectoryLink() const { return isValid() && m_search->isDirectoryLink(); }

FileSystemPath DirectoryIterator::getPath() const {
    if (!isValid()) {
        return FileSystemPath();
    }
    return m_directory / FileSystemPath(m_search->name());
}

std::string DirectoryIterator::getName() const {
    return isValid() ? m_search->name() : std::string();
}

bool DirectoryIterator::next() {
    if (isValid()) {
        advance();
        skipSelfAndParent();
    }
    return isValid();
}

void DirectoryIterator::close() { m_search->close(); }

void DirectoryIterator::skipSelfAndParent() {
    while (isValid() && m_search->isSelfOrParent()) {
        advance();
    }
}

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
    const std::string number = toDecimalString(m_search->errorNumber());
    close();
    throw exception::NoltException(NOLT_FEHLER_DATEIZUGRIFF,
                                   "Ein Eintrag im Verzeichnis " + m_directory.getString() +
                                       " konnte nicht gelesen werden, Systemfehlercode " + number);
}

}  // namespace util
}  // namespace nolt
