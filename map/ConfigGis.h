#pragma once
// The map settings file Config_gis.ini of the data root: nine header/value line pairs read by
// position (start-up also tolerates a tenth pair). One reader and one writer serve both the
// start-up and the settings window.
#include <QString>

#include "platform/SharedFile.h"

struct ConfigGis {
    // 1 [CADRE PROPRIETE]
    long long cadreCouleur = 16777215;
    int cadreLargeur = 40;
    bool cadreActif = false;
    long long cadreFond = 16777215;
    // 2 [POLYGONE PRESCRIT]
    long long prescritCouleur = 16777215;
    int prescritLargeur = 40;
    long long prescritHachure = 16777215;
    // 3 [POLYGONE EXECUTE]
    long long executeCouleur = 16777215;
    int executeLargeur = 40;
    long long executeHachure = 16777215;
    // 4 [AFFICHE SUPERF]
    bool afficheSuperf = false;
    long long superfCouleur = 16777215;
    // 5 [POLYGONE PAF]
    long long pafCouleur = 16777215;
    int pafLargeur = 40;
    long long pafFond = 16777215;
    QString policeNom = QStringLiteral("Arial");
    int policeTaille = 10;
    long long policeCouleur = 0;
    // 6 [LOT INVISIBLE], 7 [NUMERORATION AUTO], 8 [DEFAUT DIR], 9 [ZONE MTM]
    bool lotVisibleImpression = false;
    bool sansNumerotationPaf = false;
    QString defautDir;          // empty: unchanged
    QString defautDirLine;      // its line as read, written back while defautDir is unchanged
    QString zoneMtm;            // the whole value line, as read

    // Reads the file over the current values. False with a French message naming the file and the
    // line when a value is not a number or a flag (the values read before it are kept). stamp
    // notes what was read, for a window that writes the file back.
    bool read(const QString& path, QString* error = nullptr, SharedFile::Stamp* stamp = nullptr);
    // The eighteen lines, each ended by CR LF.
    QByteArray toText() const;
    // Writes a temporary file and renames it over the old one; false with error when it cannot
    // or when the zone is not a valid MTM zone. With read (what was read of it), a file another
    // workstation saved since is kept and changedElsewhere set; without, it is replaced as it is.
    bool write(const QString& path, QString* error = nullptr, SharedFile::Stamp* read = nullptr,
               bool* changedElsewhere = nullptr) const;

    // The zone as a number (0 when missing or not a zone 1..10) and the map's EPSG code
    // (32180 + zone, 0 when the zone is not valid).
    int zone() const;
    int epsg() const;
};
