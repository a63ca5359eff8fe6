// Handing out and taking back service objects through real plugin libraries: each test makes a
// version-1 record for a registry fixture, lets the fixture add its extensions and works on them.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>
#include <noltplugin/extensions/ServiceLease.h>

#include "FixtureCounters.h"
#include "registry/RegistryTestSupport.h"
#include "testkit/LibraryProbe.h"
#include "testkit/RecordingLogger.h"

using nolt::noltplugin::iface::IService;
using nolt::noltplugin::iface::IValidierungsService;
using nolt::test::isLibraryMapped;
using nolt::test::RecordingLogger;
using nolt::test::registryFixture;
using nolt::test::TestRecord;

namespace {

// Holds one record, the path of its library and its check extension for a test. A test calls lade
// first, as the other members are empty until then.
class ServiceAcquisition : public ::testing::Test {
  protected:
    // Loads the variant's record; its first extension is the check service.
    void lade(const std::string& variant) {
        // The call counters outlive a single test, so they are cleared before initialize() runs
        // code from the library. Later counts then belong to this test alone.
        nolt_fixture_reset();
        m_variant = variant;
        m_bibliothek = registryFixture(variant);
        m_record = std::make_unique<TestRecord>(m_bibliothek.string());
        m_record->initialize();
        // The ASSERT macros return from the function without a value, which is why lade has to be
        // void.
        ASSERT_FALSE(m_record->listeErweiterungen().empty());
        m_check = dynamic_cast<NOlTValidierungsServiceErweiterung*>(
            m_record->listeErweiterungen().front());
        ASSERT_NE(m_check, nullptr);
        // Initialising must leave the library unmapped again, so that the first holeService in a
        // test is what maps it.
        ASSERT_FALSE(isLibraryMapped(m_bibliothek));
    }

    int aufrufe(const char* ereignis) const {
        return nolt_fixture_calls(m_variant.c_str(), ereignis);
    }

    std::string m_variant;
    std::filesystem::path m_bibliothek;
    std::unique_ptr<TestRecord> m_record;
    // Points into the list owned by m_record and must not be deleted or used after the record is
    // gone.
    NOlTValidierungsServiceErweiterung* m_check = nullptr;
};

}  // namespace

TEST_F(ServiceAcquisition, FirstUseLoadsLastReleaseUnloadsAndFlagZeroDestroys) {
    lade("full");
    IValidierungsService* const erster = m_check->holeService();
    // Each call makes a new object in this variant, so two calls give two instances with one
    // hand-out each.
    IValidierungsService* const zweiter = m_check->holeService();
    ASSERT_NE(erster, nullptr);
    ASSERT_NE(zweiter, nullptr);
    EXPECT_NE(erster, zweiter);
    EXPECT_EQ(erster->getAnzahlPruefregeln(), 3);
    EXPECT_EQ(m_check->getInstanzenAnzahl(), 2u);
    // getAusgabeAnzahl counts the hand-outs of one object, getAusgegeben those of all objects of
    // the extension. The record's use count follows the second: two objects out, two uses.
    EXPECT_EQ(m_check->getAusgabeAnzahl(erster), 1);
    EXPECT_EQ(m_check->getAusgegeben(), 2);
    EXPECT_EQ(m_record->getUseCount(), 2);
    EXPECT_TRUE(isLibraryMapped(m_bibliothek));
    // The second call found the library already in use and did not load it again.
    EXPECT_EQ(aufrufe("load"), 1);

    // A clone lists nothing but keeps the count.
    const std::unique_ptr<NOlTValidierungsServiceErweiterung> kopie(m_check->clone());
    EXPECT_EQ(kopie->getInstanzenAnzahl(), 0u);
    EXPECT_EQ(kopie->getAusgegeben(), 2);

    m_check->release(erster);
    EXPECT_EQ(aufrufe("destroyed"), 1);
    // One object is still out, so its code must stay mapped. Only the release of the second object
    // takes the use count from 1 to 0 and unloads the library.
    EXPECT_TRUE(isLibraryMapped(m_bibliothek));
    m_check->release(zweiter);
    EXPECT_EQ(aufrufe("destroyed"), 2);
    EXPECT_EQ(aufrufe("unload"), 1);
    EXPECT_EQ(m_record->getUseCount(), 0);
    EXPECT_EQ(m_check->getAusgegeben(), 0);
    EXPECT_FALSE(isLibraryMapped(m_bibliothek));
}

TEST_F(ServiceAcquisition, SharedObjectIsCountedAndStaysThePlugins) {
    lade("shared");
    // The qualified call picks the base class version, which returns an IService pointer instead
    // of the narrower interface that the check extension hands out.
    IService* const erster = m_check->NOlTServiceErweiterung::holeService();
    IService* const zweiter = m_check->NOlTServiceErweiterung::holeService();
    // The factory gives out the same object twice. The extension therefore keeps one instance with
    // a count of 2 instead of two entries.
    ASSERT_EQ(erster, zweiter);
    EXPECT_EQ(m_check->getInstanzenAnzahl(), 1u);
    EXPECT_EQ(m_check->getAusgabeAnzahl(erster), 2);
    EXPECT_EQ(m_check->getAusgegeben(), 2);

    // Flag 0 set now: the object is still out once, so it must survive this release.
    m_check->setzeFlag(NOLT_ERWEITERUNG_FLAG_SERVICE_ZERSTOEREN, true);
    m_check->release(erster);
    EXPECT_EQ(m_check->getAusgabeAnzahl(erster), 1);
    EXPECT_EQ(aufrufe("destroyed"), 0);
    EXPECT_TRUE(isLibraryMapped(m_bibliothek));

    // The flag is read at release time. Clearing it before the last release means the object drops
    // off the list and stays with the plugin, while the library is still unloaded.
    m_check->setzeFlag(NOLT_ERWEITERUNG_FLAG_SERVICE_ZERSTOEREN, false);
    m_check->release(zweiter);
    EXPECT_EQ(m_check->getInstanzenAnzahl(), 0u);
    EXPECT_FALSE(isLibraryMapped(m_bibliothek));
    EXPECT_EQ(aufrufe("unload"), 1);
}

TEST_F(ServiceAcquisition, UnknownRepeatedAndNullReleasesAreReportedAndChangeNothing) {
    lade("full");
    IValidierungsService* const dienst = m_check->holeService();
    // A second object stays out during the whole test. If an ignored release lowered the count,
    // the use count would drop from 1 to 0 and the library would vanish.
    IValidierungsService* const gehalten = m_check->holeService();
    ASSERT_NE(dienst, nullptr);
    // Converting to the virtual base reads the object, so keep the converted address for after its
    // destruction.
    IService* const alsService = dienst;
    m_check->release(alsService);
    // Created after the valid release, so it catches only the messages of the two releases that
    // must be ignored.
    RecordingLogger logger(3);
    // The object no longer exists here, so release may only compare the address with its list and
    // must not read through it. Null takes the same path and gives the same message.
    m_check->release(alsService);
    m_check->release(nullptr);
    EXPECT_EQ(logger.texts(3),
              (std::vector<std::string>{"Unbekannte Serviceinstanz. Ignoriere sie.",
                                        "Unbekannte Serviceinstanz. Ignoriere sie."}));
    EXPECT_EQ(m_record->getUseCount(), 1);
    EXPECT_EQ(m_check->getAusgegeben(), 1);
    EXPECT_TRUE(isLibraryMapped(m_bibliothek));
    m_check->release(gehalten);
    EXPECT_FALSE(isLibraryMapped(m_bibliothek));
}

TEST_F(ServiceAcquisition, MissingFactoryIsReportedAndTheUseGivenBack) {
    lade("missing");
    RecordingLogger logger(4);
    EXPECT_EQ(m_check->holeService(), nullptr);
    std::ostringstream bibliothek;
    // The library name is streamed into a string so that it can be joined into the expected
    // message.
    bibliothek << m_record->getSharedLib()->getName();
    EXPECT_EQ(logger.texts(4),
              std::vector<std::string>{"Konnte Funktion: nolt_plugin_get_check_service in Plugin " +
                                       bibliothek.str() + " nicht finden."});
    EXPECT_EQ(m_record->getUseCount(), 0);
    EXPECT_EQ(m_check->getAusgegeben(), 0);
    // The factory can only be looked up in a loaded library, so a failed lookup still costs one
    // load, and it must be matched by one unload.
    EXPECT_EQ(aufrufe("load"), 1);
    EXPECT_EQ(aufrufe("unload"), 1);
    EXPECT_FALSE(isLibraryMapped(m_bibliothek));
}

TEST_F(ServiceAcquisition, FactoryReturningNullGivesTheUseBackSilently) {
    lade("null");
    RecordingLogger logger(3);
    EXPECT_EQ(m_check->holeService(), nullptr);
    // A factory may return null as a valid answer. In contrast to a missing factory, nothing at
    // all is logged.
    EXPECT_TRUE(logger.lines().empty());
    EXPECT_EQ(m_record->getUseCount(), 0);
    EXPECT_EQ(m_check->getInstanzenAnzahl(), 0u);
    EXPECT_FALSE(isLibraryMapped(m_bibliothek));
}

TEST_F(ServiceAcquisition, ObjectOfTheWrongInterfaceIsGivenBackAtOnce) {
    lade("foreign");
    EXPECT_EQ(m_check->holeService(), nullptr);
    // The object is created before its interface can be checked. Since it does not fit, it is
    // destroyed within the same call, and the caller gets only null.
    EXPECT_EQ(aufrufe("created"), 1);
    EXPECT_EQ(aufrufe("destroyed"), 1);
    EXPECT_EQ(m_check->getAusgegeben(), 0);
    EXPECT_EQ(m_record->getUseCount(), 0);
    EXPECT_FALSE(isLibraryMapped(m_bibliothek));
}

TEST_F(ServiceAcquisition, ThrowingFactoryPassesTheExceptionAndGivesTheUseBack) {
    lade("throws");
    try {
        m_check->holeService();
        // ADD_FAILURE does not leave the test, so the counts after the handler are checked in this
        // case too.
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Fabrik versagt");
    }
    // The exception reaches the caller with its text, but the use taken before the factory call
    // must have been returned on the way out.
    EXPECT_EQ(m_record->getUseCount(), 0);
    EXPECT_EQ(m_check->getAusgegeben(), 0);
    EXPECT_FALSE(isLibraryMapped(m_bibliothek));
}

TEST(ServiceAcquisitionTemplate, ExtensionThatNoRecordAdoptedHandsOutNothing) {
    NOlTValidierungsServiceErweiterung vorlage(Unterfallart(10), nolt::test::zeitraum(2021));
    // Without a record there is no library to load, so the result is null and not an exception.
    EXPECT_EQ(vorlage.holeService(), nullptr);
    // Created after holeService, so the single expected line can only come from the release of
    // null.
    RecordingLogger logger(3);
    vorlage.release(nullptr);
    EXPECT_EQ(logger.texts(3).size(), 1u);
}

// The framework's lease gives its object back once, at the end of the scope that holds it last:
// also when an exception leaves the scope, and once only after the lease was moved on.
TEST_F(ServiceAcquisition, ALeaseGivesItsObjectBackOnceOnEveryPath) {
    using Lease = nolt::noltplugin::ServiceLease<NOlTValidierungsServiceErweiterung>;
    lade("full");
    try {
        const Lease lease(*m_check);
        ASSERT_TRUE(lease);
        EXPECT_EQ(m_check->getAusgegeben(), 1);
        EXPECT_TRUE(isLibraryMapped(m_bibliothek));
        // Leaves the scope by an exception, so the object can only be given back by the lease's
        // destructor during unwinding.
        throw std::runtime_error("beendet den Bereich");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(m_check->getAusgegeben(), 0);
    EXPECT_FALSE(isLibraryMapped(m_bibliothek));
    {
        // A second release of the same object would be logged as an unknown instance, so an empty
        // log proves that each object came back once.
        const RecordingLogger log(3);
        Lease first(*m_check);
        Lease second(std::move(first));
        EXPECT_FALSE(first);
        ASSERT_TRUE(second);
        EXPECT_EQ(m_check->getAusgegeben(), 1);
        Lease third(*m_check);
        // Before this line second and third each hold an object, so two are out. The assignment
        // gives back the one third held and takes over the other, which leaves one.
        third = std::move(second);
        EXPECT_EQ(m_check->getAusgegeben(), 1);
        // Gives the object back early. The destructors at the end of the block then find nothing
        // left to release.
        third.zurueckgeben();
        EXPECT_EQ(m_check->getAusgegeben(), 0);
        EXPECT_TRUE(log.texts(3).empty());
    }
    // One object came from the block with the exception and two from the block with the moves;
    // moving a lease creates none.
    EXPECT_EQ(aufrufe("created"), 3);
    EXPECT_EQ(aufrufe("destroyed"), 3);
    EXPECT_EQ(m_record->getUseCount(), 0);
}
