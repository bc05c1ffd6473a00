#pragma once
#include <QString>

namespace TextTests {
// True when piece occurs inside whole; an empty piece never does (so an empty plant type is not
// a piece of "RC/RN/RS/NS/NT/").
bool isPieceOf(const QString& piece, const QString& whole, Qt::CaseSensitivity cs = Qt::CaseSensitive);
// True when every character is a digit 0-9 or a period; the empty text is numeric.
bool isNumericText(const QString& text);
// Orders numbered texts as people count: "2" before "10", "3A" before "3B" before "12", blanks at
// either end ignored, letters without regard to case. Negative, zero or positive as a < b, a = b,
// a > b.
int compareNumbered(const QString& a, const QString& b);
// The text as an accent-blind search compares it: lower case, accents dropped ("Lévesque" and
// "LEVESQUE" both give "levesque"; "Œuvre" gives "œuvre").
QString searchKey(const QString& text);
} // namespace TextTests
