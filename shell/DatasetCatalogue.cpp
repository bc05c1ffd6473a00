#include "shell/DatasetCatalogue.h"

void DatasetCatalogue::createCatalogue(QObject*, const QSqlDatabase&) {}
