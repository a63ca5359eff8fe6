/*
 * Serves two fixed print templates. getDruckvorlage matches names exactly against those
 * getDruckvorlagenNamen lists, so a new template needs an entry in both; an unknown name gives an
 * empty text.
 */
#include "EStDruckvorlagenService.h"

std::string EStDruckvorlagenService::getBezeichnung() const {
    return "ESt-Druckvorlagen (Beispiel)";
}

std::vector<std::string> EStDruckvorlagenService::getDruckvorlagenNamen() const {
    return {"Mantelbogen", "Anlage N"};
}

std::string EStDruckvorlagenService::getDruckvorlage(const std::string& name) const {
    if (name == "Mantelbogen") {
        return "Einkommensteuererklaerung\nSteuernummer: {Steuernummer}\nName: {Name}\n";
    }
    if (name == "Anlage N") {
        return "Anlage N\nBruttoarbeitslohn: {Bruttoarbeitslohn} EUR\n";
    }
    return "";
}
