/*
 * Holds the fixed field lists of the export shapefiles, one per recipient version, made from two
 * small helpers for character and float fields.
 */
#include "map/ExportFieldSets.h"

namespace ExportFieldSets {

namespace {

// A character field has no decimals; its width is the dBASE field width.
Field C(const char* name, int width) { return {QLatin1String(name), Kind::Character, width, 0}; }
// The width counts the decimal point: ExportLayer gives the writer one less when there are
// decimals, so F("UNITE", 10, 3) becomes length 9 with 3 decimals.
Field F(const char* name, int width, int decimals) { return {QLatin1String(name), Kind::Float, width, decimals}; }

} // namespace

QVector<Field> works(const QString& version)
{
    // The version is compared exactly and with case, so "bsl" matches no set.
    if (version == QLatin1String("BSL"))
        return {C("NOPRESC", 13), C("DATE_R", 5),  C("CODE_PR", 4), C("ID_KALDO", 15), C("STATUT", 12), C("VILLE", 5),
                C("CANTON", 4),   C("RANG", 2),    C("LOT", 15),    C("TYP_TER", 1),   F("UNITE", 10, 3)};
    if (version == QLatin1String("GAS"))
        return {C("NO_PRESCR", 13), C("NO_PROD", 12),   F("NO_CANT", 4, 0),   F("NO_RANG", 2, 0),
                C("NO_LOT", 12),    F("CO_PROD", 4, 0), C("CO_TRAV", 5),      F("SUP_TRAIT", 8, 1),
                C("ESS_1", 3),      F("NB_PLT_E1", 6, 3), C("ESS_2", 3),      F("NB_PLT_E2", 6, 3),
                C("ESS_3", 3),      F("NB_PLT_E3", 6, 3), F("NB_PLT_TOT", 6, 3), F("DENSITE", 4, 0),
                C("TY_ECO", 4),     F("CERTIFICA", 1, 0)};
    if (version == QLatin1String("MRN"))
        return {C("NO_AG", 3),      C("NO_CONSEIL", 25), C("NO_RAP", 18),      {QStringLiteral("DATE"), Kind::Date, 8, 0},
                C("GR_ESS", 6),     C("CL_AGE", 5),      C("PROGR", 50),       C("GROUPE_TR", 25),
                F("CODE_TR", 5, 0), C("TYP_TAUX", 25),   F("SUPERF", 8, 1),    F("VOL_PREL", 8, 1)};
    return {};
}

QVector<Field> plan(const QString& version)
{
    if (version == QLatin1String("GAS"))
        return {C("NO_PRESCR", 13), C("NO_PROD", 12), C("NO_LOT", 15),       F("SUP_TRAIT", 10, 2), C("NOM_PEUP", 6),
                C("CL_AGE", 4),     C("TY_ECO", 4),   F("CERTIFICA", 1, 0),  C("ID_KALDO", 10)};
    // Any version other than "GAS", an empty one included, gets this agency set.
    return {C("NOPRESC", 13), C("STATUT", 12), C("VILLE", 5),       C("CANTON", 4),         C("RANG", 2),
            C("LOT", 15),     C("STRATE", 3),  C("NOM_PEUP", 10),   F("VOLUME", 10, 0),     F("SUPERFICIE", 10, 2),
            C("ID_KALDO", 10)};
}

} // namespace ExportFieldSets
