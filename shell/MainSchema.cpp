#include "shell/MainSchema.h"

namespace MainSchema {
bool ensure(const QSqlDatabase&, QString*) { return true; }
} // namespace MainSchema
