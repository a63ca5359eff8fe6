// Abstract plugin record: one per plugin library that the loader accepted. It owns the library
// handle and holds the plugin's name, versions, load and unload function names, label entries,
// use count and status. The plugin fills it in from its initialisation function; the plugin
// manager owns the records and the version-1 record (NoltPluginV1) supplies the lifecycle.
#ifndef NOLTPLUGIN_PLUGIN_NOLTPLUGIN_H
#define NOLTPLUGIN_PLUGIN_NOLTPLUGIN_H

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include <noltapi/SharedLib.h>
#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/noltplugin_export.h>
#include <noltplugin/plugin/IPlugin.h>
#include <noltplugin/plugin/NoltPluginVersion.h>
#include <noltplugin/plugin/nolt_plugin_status_t.h>

class NOLTPLUGIN_EXPORT NoltPlugin : public nolt::plugin2::iface::IPlugin {
  public:
    // Stored for the plugin's own parties; the framework never reads it.
    struct LabelEintrag {
        Unterfallart unterfallart;
        Veranlagungszeitraum veranlagungszeitraum;
        std::string text1;
        std::string text2;
    };

    ~NoltPlugin() override;
    NoltPlugin(const NoltPlugin&) = delete;
    NoltPlugin& operator=(const NoltPlugin&) = delete;

    nolt::plugin2::iface::NoltPluginVersion getVersion() const override;
    const std::string& getName() const override;
    nolt::tools::SharedLib* getSharedLib() override;
    const std::string& getProductVersion() const override;
    const std::string& getFileVersion() const override;
    void setOnLoadFuncName(const std::string& name) override;
    void setOnUnloadFuncName(const std::string& name) override;
    std::string toString() const override;

    virtual void setVersion(const std::string& produktVersion, const std::string& fileVersion);

    void setProduktVersion(const std::string& produktVersion);
    void setFileVersion(const std::string& fileVersion);
    void addLabelInformation(const LabelEintrag& eintrag);

    // Whether the product version parses equal to the core version "38, 4, 2, 0".
    bool checkVersion() const;

    nolt_plugin_status_t getStatus() const { return status; }
    std::int32_t getUseCount() const { return useCount; }
    const std::list<LabelEintrag>& getLabels() const { return labels; }
    const std::string& getOnLoadFuncName() const { return onLoadFuncName; }
    const std::string& getOnUnloadFuncName() const { return onUnloadFuncName; }

  protected:
    // Takes the handle; its core name becomes the plugin's name. Throws std::invalid_argument
    // for a null handle.
    NoltPlugin(const nolt::plugin2::iface::NoltPluginVersion& version,
               std::unique_ptr<nolt::tools::SharedLib> sharedLib);

    // Lets the plugin library fill in the record; called once by the loader.
    virtual void initialize() = 0;

    void setStatus(const nolt_plugin_status_t& neuerStatus);

    nolt::plugin2::iface::NoltPluginVersion version;
    std::unique_ptr<nolt::tools::SharedLib> sharedLib;
    nolt_plugin_status_t status;
    std::string produktVersion;
    std::string fileVersion;
    std::list<LabelEintrag> labels;
    std::int32_t useCount;
    std::string onUnloadFuncName;
    std::string onLoadFuncName;
    std::string name;
};

#endif
