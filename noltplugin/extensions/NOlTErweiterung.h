// Base of every extension a plugin offers: its type, the plugin record that adopted it, five flags
// and the number of service objects handed out. Plugins build extensions of the concrete classes
// and hand them to their record, which keeps a clone; the registry files the clones.
#ifndef NOLTPLUGIN_EXTENSIONS_NOLTERWEITERUNG_H
#define NOLTPLUGIN_EXTENSIONS_NOLTERWEITERUNG_H

#include <atomic>
#include <bitset>
#include <cstdint>

#include <noltplugin/extensions/nolt_erweiterung_flag_t.h>
#include <noltplugin/noltplugin_export.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>

class Ausgabeliste;
class NoltPlugin;
class NoltPluginV1;

class NOLTPLUGIN_EXPORT NOlTErweiterung {
  public:
    // Does not touch the plugin.
    virtual ~NOlTErweiterung();
    // A new extension of the same class, a copy of this one; the caller owns it.
    virtual NOlTErweiterung* clone() const = 0;

    // Throws std::out_of_range("invalid bitset position") for a flag outside 0 to 4 and changes
    // nothing then.
    void setzeFlag(nolt_erweiterung_flag_t flag, bool wert);
    // False for a flag outside 0 to 4.
    bool istFlagGesetzt(nolt_erweiterung_flag_t flag) const;

    tag_erweiterung_typ getTyp() const { return typ; }
    // The record that adopted this extension; null for a plugin's own template.
    NoltPlugin* getPlugin() const { return plugin; }
    // Service objects handed out and not yet given back; exact when no other thread fetches or
    // gives back objects of the extension meanwhile.
    std::int32_t getAusgegeben() const;

  protected:
    explicit NOlTErweiterung(tag_erweiterung_typ typ);
    NOlTErweiterung(const NOlTErweiterung& other);
    NOlTErweiterung& operator=(const NOlTErweiterung&) = delete;

    void setPlugin(NoltPlugin* neuesPlugin) { plugin = neuesPlugin; }

    tag_erweiterung_typ typ;
    NoltPlugin* plugin;
    std::bitset<5> flags;
    // What a clone took over from its original; the objects handed out since stand in liste.
    std::int32_t ausgegeben;

  private:
    friend class NoltPluginV1;
    friend class NOlTServiceErweiterung;

    // The handed-out objects of a service extension, owned by it; null until its first
    // holeService() and for every other extension.
    std::atomic<Ausgabeliste*> liste{nullptr};
    // The record that adopted the extension, when it is a version-1 record (the only kind that
    // adopts extensions): its uses are counted the fast way.
    NoltPluginV1* v1Plugin = nullptr;
};

#endif
