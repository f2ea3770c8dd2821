#pragma once
#include <QString>

// The search code of a name: the lowercase pinyin initial of each Chinese
// character (one reading per character), full-width letters and digits as
// ASCII, ASCII letters, digits and a fixed set of punctuation kept as they
// are, everything else dropped. "婚庆A1" gives "hqA1".
QString PinyinInitials(const QString& text);
