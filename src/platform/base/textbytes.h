#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text to and from the bytes of drivers and files, without the conversions'
// silent losses.
namespace TextBytes {

// UTF-8 as stored: a U+FEFF at the start is a character of the text, which
// QString::fromUtf8 and a default QStringDecoder take for a byte-order mark
// and drop.
QString fromUtf8(QByteArrayView utf8);

// Whether a GBK encoder wrote fewer characters than text holds: it drops
// some characters it has no code for (format characters such as U+200B,
// U+202E, U+FEFF) without a "?" or an error.
bool gbkDroppedSome(QStringView text, QByteArrayView gbk);

} // namespace TextBytes
