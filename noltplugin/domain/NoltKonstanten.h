// Well-known sub-case types and data-type names, and two text constants. Built when the library
// loads, in this order, and never changed; hosts and plugins use them by name. Do not read them
// from the static initialisers of other modules of this library: their order there is unknown.
#ifndef NOLTPLUGIN_DOMAIN_NOLTKONSTANTEN_H
#define NOLTPLUGIN_DOMAIN_NOLTKONSTANTEN_H

#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/noltplugin_export.h>

extern NOLTPLUGIN_EXPORT const Unterfallart UFA_ANTRAEGE_RECHTE_LOESCHEN;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_ANTRAEGE_UND_RECHTE;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_BILANZ_5_0;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_BILANZ_5_1;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_BILANZ_5_2;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_SPEZ_RECHT_ANTRAG;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_SPEZ_RECHT_FREISCHALTUNG;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_SPEZ_RECHT_LISTE;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_SPEZ_RECHT_STORNO;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_MIRVAK_VA_ST_DATEN;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_DUE_ABMELDEN;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_DUE_ANMELDEN;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_DUE_UMMELDEN;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_MIRVAK_LOHN2_DATEN;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_MIRVAK_ERKLAERUNG_DATEN;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_MIRVAK_KMV_DATEN;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_ABRUFCODE_ANTRAG;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_ABRUFCODE_STORNO;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_ZUWENDUNGSBESTAETIGUNG;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_12;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_13;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_10;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_77;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_91;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_92;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_95;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_90;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_20;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_21;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_KAP_EST_A;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_KAP_EST_INV_STG;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_KONTOABFRAGE;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_31;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_32;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_33;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_30;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_LOHNERSATZLEISTUNG;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_64;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_LSTB;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_PROTOKOLL_ANFORDERUNG;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_REGISTRIERUNG;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_50;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_57;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_58;
extern NOLTPLUGIN_EXPORT const char* const VZ_UNABHAENGIG;
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_ZMDO;
// The characters that the number-text test of Unterfallart trims: blank, tab, CR, LF.
extern NOLTPLUGIN_EXPORT const char* const TRIM_ZEICHEN;

#endif
