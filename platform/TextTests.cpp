#include "platform/TextTests.h"

namespace TextTests {

bool isPieceOf(const QString& piece, const QString& whole, Qt::CaseSensitivity cs)
{
    return !piece.isEmpty() && whole.contains(piece, cs);
}

bool isNumericText(const QString& text)
{
    for (const QChar c : text)
        if (!((c >= '0' && c <= '9') || c == '.')) return false;
    return true;
}

} // namespace TextTests
