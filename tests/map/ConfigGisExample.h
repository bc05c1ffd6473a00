#pragma once
#include <QByteArray>

// A complete Config_gis.ini as the settings window writes it.
inline const QByteArray ConfigGisExample =
    "[CADRE PROPRIETE]\r\n255;40;-1;16777215\r\n[POLYGONE PRESCRIT]\r\n65280;40;16777215\r\n"
    "[POLYGONE EXECUTE]\r\n16711680;40;16777215\r\n[AFFICHE SUPERF]\r\n0;16777215\r\n"
    "[POLYGONE PAF]\r\n0;40;16777215;Arial;10;0\r\n[LOT INVISIBLE]\r\n0;\r\n[NUMERORATION AUTO]\r\n0;\r\n"
    "[DEFAUT DIR]\r\nC:\\Data\\Couches;\r\n[ZONE MTM]\r\n8\r\n";
