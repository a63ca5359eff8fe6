/*
 * Turns what is known of a rejected candidate or a loaded plugin into hints that say what to do.
 * For a rejection, the kind of failure chooses the path; where one kind covers several causes,
 * fixed texts are searched in the logged message and the library's tables are read from its file.
 * One shared export check serves both rejected candidates and loaded plugins. Directories take two
 * steps: one call collects those that others can write to, and another turns such a list into
 * hints for a single path. No state is kept between calls.
 */
#include <noltplugin/plugin/KandidatenHinweise.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <set>
#include <utility>

#include <noltapi/SharedLib.h>
#include <noltplugin/extensions/NOlTServiceErweiterung.h>
#include <noltplugin/plugin/NoltPlugin.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/plugin/PluginLibraryInterface.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>
#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/LibraryTables.h>
#include <noltplugin/support/VersionInfo.h>
#include <noltplugin/support/platform/DependencySearch.h>
#include <noltplugin/support/platform/DirectoryPermissions.h>

namespace {

using Hinweis = KandidatenHinweise::Hinweis;
using nolt::util::LibraryTables;

// The framework's texts after which there is something to add.
constexpr char kInitialisierungFalsch[] = "Fehler im Aufruf von nolt_plugin_initalize.";
// Matched as a plain substring of the logged message, quotation marks included. If the wording
// changes where the message is made, the hint disappears without any error here.
constexpr char kInitialisierungFehlt[] = "\"nolt_plugin_initialize\" nicht gefunden.";
// The product version is whatever stands between these two texts, so the trailing and leading
// blanks belong to them and keep the version itself free of blanks.
constexpr char kVersionVorne[] = "Die Version ";
constexpr char kVersionHinten[] = " der Pluginbibliothek '";
// What the POSIX loader says of a library it cannot find.
constexpr char kNichtGefunden[] = ": cannot open shared object file";
// Part of the POSIX loader's message for a library of the other word size. It serves as a fallback
// when the file's tables do not show a differing width.
constexpr char kElfKlasse[] = "wrong ELF class";
// Libraries looked into when a plugin's dependency is searched on Windows: the plugin and those
// found beside it or the application, whose own dependencies count as well.
constexpr std::size_t kMaxAbhaengigkeiten = 32;

Hinweis hinweis(const nolt_hinweis_t art, std::vector<std::string> namen, std::string text) {
    Hinweis ergebnis;
    ergebnis.art = art;
    ergebnis.namen = std::move(namen);
    ergebnis.text = std::move(text);
    return ergebnis;
}

bool enthaelt(const std::string& text, const char* const teil) {
    return text.find(teil) != std::string::npos;
}

// Adds the hint unless one of the same kind and text is present. The names are not compared, so
// two hints that differ only in their names count as one. The order of first appearance is kept.
void anfuegen(std::vector<Hinweis>& hinweise, Hinweis neu) {
    const bool schonDa = std::any_of(hinweise.begin(), hinweise.end(), [&](const Hinweis& h) {
        return h.art == neu.art && h.text == neu.text;
    });
    if (!schonDa) {
        hinweise.push_back(std::move(neu));
    }
}

// Joins the parts with a comma and a blank: {"1", "3"} gives "1, 3", and an empty list gives an
// empty text.
std::string verbunden(const std::vector<std::string>& teile) {
    std::string text;
    for (const std::string& teil : teile) {
        text += (text.empty() ? "" : ", ") + teil;
    }
    return text;
}

// The word size of this process in bits, taken from the size of a pointer: 8 bytes give "64", 4
// bytes give "32".
std::string eigeneWortbreite() { return std::to_string(sizeof(void*) * 8); }

// The system's message of a Windows load failure with its "%1" filled in; empty without one.
std::string systemtext(const std::string& meldung, const std::string& pfad) {
    // The placeholder is the mark of a system text here. A message without it yields nothing, even
    // if it contains an explanation in other words.
    const std::size_t platzhalter = meldung.find("%1");
    if (platzhalter == std::string::npos) {
        return std::string();
    }
    // Cuts off what the framework wrote in front: the system text starts after the last ": "
    // before the placeholder. From "Fehler: %1 is not valid" remains "%1 is not valid", and
    // without a separator the whole message is kept.
    const std::size_t doppelpunkt = meldung.rfind(": ", platzhalter);
    std::string text = meldung.substr(doppelpunkt == std::string::npos ? 0 : doppelpunkt + 2);
    // The search goes on behind the inserted path, not at its start. A path that itself contains
    // "%1" would otherwise be replaced again and again without end.
    for (std::size_t at = text.find("%1"); at != std::string::npos;
         at = text.find("%1", at + pfad.size())) {
        text.replace(at, 2, pfad);
    }
    return text;
}

// The library the POSIX loader did not find, when it is not the candidate itself.
std::string fehlendeBibliothek(const std::string& meldung, const std::string& pfad) {
    // The text found begins with the colon, so ende is the position just behind the library's
    // name.
    const std::size_t ende = meldung.find(kNichtGefunden);
    if (ende == std::string::npos) {
        return std::string();
    }
    // Searching from ende itself would find the separator that ends the name, so the search starts
    // one character earlier and finds the one in front of it. In "x: libfoo.so.1: cannot open
    // shared object file" this yields "libfoo.so.1".
    const std::size_t anfang = meldung.rfind(": ", ende == 0 ? 0 : ende - 1);
    const std::string name = meldung.substr(anfang == std::string::npos ? 0 : anfang + 2,
                                            ende - (anfang == std::string::npos ? 0 : anfang + 2));
    // If the name is the candidate's own path, the candidate could not be opened, and no
    // dependency is to blame.
    return name == pfad ? std::string() : name;
}

// Builds the hint for one missing library. benoetigtVon is the file name of the library that
// imports it, or empty when the plugin does so itself or the importer is unknown. The windows flag
// chooses the advice, because the two loaders search in different places.
Hinweis abhaengigkeitFehlt(const std::string& name, const std::string& benoetigtVon,
                           const bool windows) {
    std::string text = "the library needs " + name;
    if (!benoetigtVon.empty()) {
        text += " (through " + benoetigtVon + ")";
    }
    if (windows) {
        text +=
            ", which is in none of the places the system loads it from (the plugin's directory, "
            "the application's, the directories added with AddDllDirectory, the system's): put "
            "it beside the plugin";
    } else {
        text +=
            ", which the system's loader did not find: ship it beside the plugin and link the "
            "plugin with the run path $ORIGIN (-Wl,-rpath,'$ORIGIN'; in CMake the target's "
            "INSTALL_RPATH \"$ORIGIN\"), install it where the loader looks (ldconfig), or name "
            "its directory in LD_LIBRARY_PATH when the host starts";
    }
    return hinweis(NOLT_HINWEIS_ABHAENGIGKEIT_FEHLT, {name}, text);
}

// Walks the plugin's imports, and those of the libraries found beside it or the application,
// along the system's search, and names each that is missing.
void fehlendeAbhaengigkeiten(const std::string& pfad, const LibraryTables& tabellen,
                             std::vector<Hinweis>& hinweise) {
    // Every lookup uses the plugin's directory, also for imports of libraries that were found
    // elsewhere.
    const std::string verzeichnis = nolt::util::FileSystemPath(pfad).getParentPath().getString();
    struct Offen {
        std::string datei;
        std::vector<std::string> importe;
    };
    std::deque<Offen> offen;
    offen.push_back({pfad, tabellen.imports()});
    std::set<std::string> gesehen;
    // The plugin counts as the first library read, so at most 31 dependencies are opened besides
    // it.
    std::size_t gelesen = 1;
    while (!offen.empty()) {
        // The entry is moved out before pop_front() destroys it; the loop below also appends to
        // the queue while it walks these imports.
        const Offen naechste = std::move(offen.front());
        offen.pop_front();
        // Empty for the plugin itself, so that its direct imports are reported without a "through"
        // part.
        const std::string von =
            naechste.datei == pfad
                ? std::string()
                : nolt::util::FileSystemPath(naechste.datei).getFileName().getString();
        for (const std::string& name : naechste.importe) {
            // Each name is looked up once, whichever library imports it. This also ends the walk
            // when libraries import each other, and a missing library is attributed to the
            // importer reached first.
            if (!gesehen.insert(name).second) {
                continue;
            }
            const nolt::util::platform::DependencyLookup gefunden =
                nolt::util::platform::findDependency(name, verzeichnis);
            using Place = nolt::util::platform::DependencyLookup::Place;
            // Results other than these two places are neither reported nor followed.
            if (gefunden.place == Place::missing) {
                anfuegen(hinweise, abhaengigkeitFehlt(name, von, true));
            } else if (gefunden.place == Place::file && gelesen < kMaxAbhaengigkeiten) {
                // Once the limit is reached, further libraries are still looked up and reported if
                // missing, but their own imports are not read.
                ++gelesen;
                offen.push_back({gefunden.file, LibraryTables::ofFile(gefunden.file).imports()});
            }
        }
    }
}

// Collects the reasons why the file could not be loaded, from the message first and then from the
// file's tables. Several hints can result, for example the system's text together with a differing
// word size.
void bibliotheksHinweise(const AbgelehnterKandidat& kandidat, std::vector<Hinweis>& hinweise) {
    const std::string system = systemtext(kandidat.meldung, kandidat.pfad);
    if (!system.empty()) {
        anfuegen(hinweise,
                 hinweis(NOLT_HINWEIS_SYSTEMTEXT, {system}, "the system says: " + system));
    }
    const std::string fehlend = fehlendeBibliothek(kandidat.meldung, kandidat.pfad);
    if (!fehlend.empty()) {
        anfuegen(hinweise, abhaengigkeitFehlt(fehlend, std::string(), false));
    }
    const LibraryTables tabellen = LibraryTables::ofFile(kandidat.pfad);
    const std::string eigene = eigeneWortbreite();
    // A word size of 0 gives no statement about the file and must not count as a difference.
    if (tabellen.wordSize() != 0 && std::to_string(tabellen.wordSize()) != eigene) {
        const std::string breite = std::to_string(tabellen.wordSize());
        anfuegen(hinweise,
                 hinweis(NOLT_HINWEIS_WORTBREITE, {breite},
                         "the library was built for another word size (32 or 64 bit): it is a " +
                             breite + "-bit library, and this process is " + eigene + "-bit"));
        // With the wrong word size the imports are not examined: the plugin has to be rebuilt
        // anyway, and advice about its dependencies would distract from that.
        return;
    }
    // The message alone does not give the width, so this hint carries no names.
    if (enthaelt(kandidat.meldung, kElfKlasse)) {
        anfuegen(hinweise, hinweis(NOLT_HINWEIS_WORTBREITE, {},
                                   "the library was built for another word size (32 or 64 bit)"));
        return;
    }
    // Only PE files need the walk. The POSIX loader names the library it misses in its message,
    // which was evaluated above.
    if (tabellen.format() == LibraryTables::Format::pe) {
        fehlendeAbhaengigkeiten(kandidat.pfad, tabellen, hinweise);
    }
}

// Adds the result of zumExport(), or nothing when the function is exported.
void exportHinweis(const LibraryTables& tabellen, const std::string& name, const std::string& was,
                   std::vector<Hinweis>& hinweise) {
    Hinweis neu;
    if (KandidatenHinweise::zumExport(tabellen, name, was, neu)) {
        anfuegen(hinweise, std::move(neu));
    }
}

// Reads the version the plugin carries out of the message: "Die Version 7 der Pluginbibliothek '"
// gives "7". Returns an empty text when either surrounding part is absent.
std::string produktversion(const std::string& meldung) {
    const std::size_t anfang = meldung.find(kVersionVorne);
    if (anfang == std::string::npos) {
        return std::string();
    }
    const std::size_t von = anfang + std::char_traits<char>::length(kVersionVorne);
    const std::size_t ende = meldung.find(kVersionHinten, von);
    return ende == std::string::npos ? std::string() : meldung.substr(von, ende - von);
}

// The word the host tool names an extension type by.
std::string typWort(const tag_erweiterung_typ typ) {
    switch (typ) {
        case NOLT_CHECK_SERVICE_ERWEITERUNG:
            return "check";
        case NOLT_UFA_DATEN_SERVICE_ERWEITERUNG:
            return "feldinfo";
        case NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG:
            return "verarbeitung";
        case NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG:
            return "druck";
        default:
            return getErweiterungsTypName(typ);
    }
}

// Whether verzeichnis is one of the directories above pfad. The climb starts at the parent, so a
// path does not lie under itself. Directories are compared as text, so both arguments must be
// written in the same form.
bool liegtUnter(const std::string& pfad, const std::string& verzeichnis) {
    const nolt::util::FileSystemPath kind(pfad);
    // Climbing can stop as soon as the parent is shorter than verzeichnis, since no shorter text
    // can equal it.
    for (nolt::util::FileSystemPath oben = kind.getParentPath();
         !oben.getString().empty() && oben.getString().size() >= verzeichnis.size();) {
        if (oben.getString() == verzeichnis) {
            return true;
        }
        const nolt::util::FileSystemPath weiter = oben.getParentPath();
        // A path that is its own parent is the top; without this test the loop would not end
        // there.
        if (weiter.getString() == oben.getString()) {
            break;
        }
        oben = weiter;
    }
    return false;
}

}  // namespace

// Chooses the hints by the kind of rejection. versionen are the interface versions the library
// listed and matter for NOLT_ABLEHNUNG_PLUGINVERSION only. The result may be empty, as when the
// message holds none of the known texts or the kind has no case here.
std::vector<Hinweis> KandidatenHinweise::zurAblehnung(const AbgelehnterKandidat& kandidat,
                                                      const std::vector<std::int32_t>& versionen) {
    std::vector<Hinweis> hinweise;
    switch (kandidat.art) {
        case NOLT_ABLEHNUNG_PLUGINVERSION:
            // Without the listed versions there would be nothing to name, so no hint is given.
            if (!versionen.empty()) {
                std::vector<std::string> namen;
                for (const std::int32_t version : versionen) {
                    namen.push_back(std::to_string(version));
                }
                hinweise.push_back(
                    hinweis(NOLT_HINWEIS_PLUGINVERSIONEN, namen,
                            "nolt_plugin_get_types listed the plugin interface versions " +
                                verbunden(namen) +
                                "; the framework accepts version 1 only, and nothing beside it"));
            }
            break;
        case NOLT_ABLEHNUNG_EINSPRUNGPUNKT:
            exportHinweis(LibraryTables::ofFile(kandidat.pfad), nolt::plugin::kGetTypesName,
                          "the entry point", hinweise);
            break;
        case NOLT_ABLEHNUNG_BIBLIOTHEK:
            bibliotheksHinweise(kandidat, hinweise);
            break;
        case NOLT_ABLEHNUNG_INITIALISIERUNG:
            // One kind covers several failures, and only the message tells them apart. An
            // initialisation that threw matches neither text and gets no hint; the export table is
            // read only when the function was reported as not found.
            if (enthaelt(kandidat.meldung, kInitialisierungFalsch)) {
                hinweise.push_back(hinweis(NOLT_HINWEIS_INITIALISIERUNG_FALSCH, {},
                                           "nolt_plugin_initialize returned false"));
            } else if (enthaelt(kandidat.meldung, kInitialisierungFehlt)) {
                exportHinweis(LibraryTables::ofFile(kandidat.pfad), nolt::plugin::kInitializeName,
                              "the initialisation function", hinweise);
            }
            break;
        case NOLT_ABLEHNUNG_PRODUKTVERSION:
            // The first name is empty when the version cannot be read from the message; the advice
            // itself needs only the core version.
            hinweise.push_back(
                hinweis(NOLT_HINWEIS_PRODUKTVERSION,
                        {produktversion(kandidat.meldung), nolt::plugin::kCoreVersion},
                        std::string("plugins must carry the product version ") +
                            nolt::plugin::kCoreVersion +
                            " (the core version), set with setVersion() in "
                            "nolt_plugin_initialize"));
            break;
        case NOLT_ABLEHNUNG_KEINE_PLUGINVERSION:
            // Same kind of hint as for wrong versions; the empty list of names tells a reader that
            // none was listed.
            hinweise.push_back(
                hinweis(NOLT_HINWEIS_PLUGINVERSIONEN, {},
                        "nolt_plugin_get_types listed no version: append NOLT_PLUGIN_VERSION_1 "
                        "once"));
            break;
        case NOLT_ABLEHNUNG_SPEICHERMANGEL:
            hinweise.push_back(
                hinweis(NOLT_HINWEIS_SONSTIGER, {},
                        "memory ran out while this candidate was loaded; discovery ended here"));
            break;
        case NOLT_ABLEHNUNG_OBSERVER:
            hinweise.push_back(
                hinweis(NOLT_HINWEIS_SONSTIGER, {},
                        "the plugin loaded, but filing its extensions failed; it was taken back"));
            break;
        // Crashes, exits and hangs of the check end here too: their facts are in abbruch, and no
        // hint is added.
        default:
            break;
    }
    return hinweise;
}

// Returns true when there is something to say and neu has been filled; returns false and leaves
// neu untouched when the function is exported under exactly this name. was describes the
// function's role and goes into the text as it is.
bool KandidatenHinweise::zumExport(const LibraryTables& tabellen, const std::string& name,
                                   const std::string& was, Hinweis& neu) {
    const LibraryTables::Presence presence = tabellen.findExport(name);
    if (presence == LibraryTables::Presence::exported) {
        return false;
    }
    // Asked before the unknown case: a similar name that was found is useful advice even if the
    // rest of the table could not be read.
    const std::string aehnlich = tabellen.lookalike(name);
    if (!aehnlich.empty()) {
        if (aehnlich.find('@') != std::string::npos) {
            neu = hinweis(NOLT_HINWEIS_EXPORT_VERZIERT, {name, aehnlich},
                          "the library exports " + was + " " + name + " only as \"" + aehnlich +
                              "\" (another calling convention): declare it extern \"C\" with the "
                              "C calling convention (cdecl)");
        } else {
            neu = hinweis(NOLT_HINWEIS_EXPORT_VERZIERT, {name, aehnlich},
                          "the library exports " + was + " " + name + " only as the C++ symbol \"" +
                              aehnlich + "\": declare it extern \"C\"");
        }
        return true;
    }
    if (presence == LibraryTables::Presence::unknown) {
        neu = hinweis(NOLT_HINWEIS_EXPORTE_UNBEKANNT, {name},
                      "the library's export table could not be read completely, so whether it "
                      "exports " +
                          was + " " + name + " is unknown");
        return true;
    }
    // Reached only when the table gave a definite answer and held no similar name, so the absence
    // can be stated as a fact.
    neu = hinweis(NOLT_HINWEIS_EXPORT_FEHLT, {name},
                  "the library does not export " + was + " " + name);
    return true;
}

// Checks the functions a loaded plugin has named: load, unload and the factories of its service
// extensions. Without a library object there is no file to read, and the result is empty.
std::vector<Hinweis> KandidatenHinweise::zumPlugin(NoltPlugin& plugin) {
    std::vector<Hinweis> hinweise;
    if (plugin.getSharedLib() == nullptr) {
        return hinweise;
    }
    const LibraryTables tabellen =
        LibraryTables::ofFile(plugin.getSharedLib()->getName().getString());
    // A loaded plugin whose exports cannot be read gets no hint: what it lacks shows when used.
    const auto pruefe = [&](const std::string& name, const std::string& was) {
        Hinweis neu;
        // An empty name means that the plugin has not named such a function, which is no defect.
        if (!name.empty() && zumExport(tabellen, name, was, neu) &&
            neu.art != NOLT_HINWEIS_EXPORTE_UNBEKANNT) {
            anfuegen(hinweise, std::move(neu));
        }
    };
    pruefe(plugin.getOnLoadFuncName(), "the load function");
    pruefe(plugin.getOnUnloadFuncName(), "the unload function");
    // Only this record type lists its extensions here; for another one, just the load and unload
    // functions are checked.
    if (const auto* const v1 = dynamic_cast<const NoltPluginV1*>(&plugin)) {
        for (const NOlTErweiterung* const erweiterung : v1->listeErweiterungen()) {
            const auto* const service = dynamic_cast<const NOlTServiceErweiterung*>(erweiterung);
            // Extensions that are not services have no factory name to check.
            if (service != nullptr) {
                pruefe(service->getServiceFactoryName(),
                       "the " + typWort(service->getTyp()) + " factory");
            }
        }
    }
    return hinweise;
}

// Returns the directories writable by others, from the search path down to each candidate's own
// directory. The search path comes first and each directory appears at most once. Paths are
// compared as text, so suchPfad must be written as the candidates' parent paths are.
std::vector<std::string> KandidatenHinweise::unsichereVerzeichnisse(
    const std::string& suchPfad, const std::vector<std::string>& kandidaten) {
    std::vector<std::string> unsicher;
    std::set<std::string> geprueft;
    const auto pruefe = [&](const std::string& verzeichnis) {
        // The set remembers tested directories whatever the result, so many candidates in one
        // directory cost a single permission query.
        if (geprueft.insert(verzeichnis).second &&
            nolt::util::platform::isWritableByOthers(verzeichnis)) {
            unsicher.push_back(verzeichnis);
        }
    };
    pruefe(suchPfad);
    for (const std::string& kandidat : kandidaten) {
        // From the candidate's directory up to the search directory, outside of which nothing
        // counts.
        std::vector<std::string> weg;
        nolt::util::FileSystemPath oben = nolt::util::FileSystemPath(kandidat).getParentPath();
        // Climbs while the path is longer than the search path. With "/p" and the candidate
        // "/p/a/b/x.so", weg becomes "/p/a/b", "/p/a", and the climb ends at "/p".
        while (oben.getString().size() > suchPfad.size()) {
            weg.push_back(oben.getString());
            const nolt::util::FileSystemPath weiter = oben.getParentPath();
            if (weiter.getString() == oben.getString()) {
                break;
            }
            oben = weiter;
        }
        // The climb ended somewhere else, so the candidate lies outside the search path. For
        // "/q/a/x.so" and "/p" it ends at "/q", and the collected directories are dropped
        // unchecked.
        if (oben.getString() != suchPfad) {
            continue;
        }
        // Collected from the inside out, so the reverse walk reports the outer directory before
        // the one within it.
        for (auto it = weg.rbegin(); it != weg.rend(); ++it) {
            pruefe(*it);
        }
    }
    return unsicher;
}

// Gives one hint for each listed directory above pfad, in the order of the list. Permissions are
// not queried again, so the list must already hold only directories that others can write to.
std::vector<Hinweis> KandidatenHinweise::zuVerzeichnissen(
    const std::string& pfad, const std::vector<std::string>& verzeichnisse) {
    std::vector<Hinweis> hinweise;
    for (const std::string& verzeichnis : verzeichnisse) {
        if (liegtUnter(pfad, verzeichnis)) {
            hinweise.push_back(hinweis(
                NOLT_HINWEIS_UNSICHERES_VERZEICHNIS, {verzeichnis},
                "the directory " + verzeichnis +
                    " can be written by users other than its owner: anyone who can write there "
                    "can run code in every host that loads plugins from it; let only its owner "
                    "write there"));
        }
    }
    return hinweise;
}
