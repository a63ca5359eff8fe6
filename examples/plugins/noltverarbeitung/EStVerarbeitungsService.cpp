/*
 * Answers for a single pair of procedure and data type: istEinkommensteuer guards both queries,
 * and another pair gets an empty list or text. The names listed and the names compared in
 * getInformation must change together.
 */
#include "EStVerarbeitungsService.h"

namespace {

// Must agree with the pair registered in nolt_plugin_initialize, or registered use cases would get
// empty answers.
bool istEinkommensteuer(const std::string& verfahren, const std::string& datenart) {
    return verfahren == "NoltErklaerung" && datenart == "ESt";
}

}  // namespace

std::string EStVerarbeitungsService::getBezeichnung() const {
    return "ESt-Verarbeitungsinformationen (Beispiel)";
}

std::vector<std::string> EStVerarbeitungsService::getInformationsnamen(
    const std::string& verfahren, const std::string& datenart) const {
    if (!istEinkommensteuer(verfahren, datenart)) {
        return {};
    }
    return {"Uebertragungsart", "Belegpflicht"};
}

std::string EStVerarbeitungsService::getInformation(const std::string& verfahren,
                                                    const std::string& datenart,
                                                    const std::string& name) const {
    if (!istEinkommensteuer(verfahren, datenart)) {
        return "";
    }
    if (name == "Uebertragungsart") {
        return "authentifiziert";
    }
    if (name == "Belegpflicht") {
        return "nein";
    }
    return "";
}
