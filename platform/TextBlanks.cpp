/*
 * Strips every character with a code up to U+0020, so spaces and control characters, from both
 * ends or from the right end only, by moving indexes inward and cutting once.
 */
#include "platform/TextBlanks.h"

QString trimBlanks(const QString& text)
{
    int begin = 0, end = text.size();
    while (begin < end && text.at(begin).unicode() <= ' ') ++begin;
    while (end > begin && text.at(end - 1).unicode() <= ' ') --end;
    return text.mid(begin, end - begin);
}

QString trimBlanksRight(const QString& text)
{
    int end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= ' ') --end;
    return text.left(end);
}
