#include "platform/ErrorText.h"

#include "platform/Dataset.h"

QString currentErrorText()
{
    try {
        throw;
    } catch (const DatasetError& e) {
        return e.text;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}
