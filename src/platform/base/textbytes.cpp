#include "platform/base/textbytes.h"
#include <QStringDecoder>

namespace TextBytes {

QString fromUtf8(QByteArrayView utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

bool gbkDroppedSome(QStringView text, QByteArrayView gbk)
{
    // Every character the encoder keeps, or replaces by "?", is one GBK
    // character: one byte below 0x81, else a lead byte and its trail byte.
    qsizetype written = 0;
    for (qsizetype i = 0; i < gbk.size(); ++i, ++written)
        if (uchar(gbk[i]) >= 0x81)
            ++i;
    qsizetype characters = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            --characters;
            ++i;
        }
    return written < characters;
}

} // namespace TextBytes
