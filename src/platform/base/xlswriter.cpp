#include "xlswriter.h"
#include "filesaver.h"
#include <QStringEncoder>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {
constexpr qsizetype kChunk = 64 * 1024;
}

struct XlsFile {
    explicit XlsFile(const QString& path) : saver(path), gbk("GBK"), buffer(kChunk, Qt::Uninitialized) {}
    FileSaver saver;
    QStringEncoder gbk;   // one for the whole file
    QByteArray buffer;    // records not yet handed to the file: the first `used` bytes
    qsizetype used = 0;
    quint8 attr[3] = {0, 0, 0};
    int unfaithfulCells = 0;
};

namespace {

const char* const kBuiltinFormats[21] = {
    "General", "0", "0.00", "#,##0", "#,##0.00",
    "/\"$/\"#,##0_);//(/\"$/\"#,##0//)",
    "/\"$/\"#,##0_);[Red]//(/\"$/\"#,##0//)",
    "/\"$/\"#,##0.00_);//(/\"$/\"#,##0.00//)",
    "/\"$/\"#,##0.00_);[Red]//(/\"$/\"#,##0.00//)",
    "0%", "0.00%", "0.00E+00", "m/d/yy", "d//-mmm//-yy", "d//-mmm", "mmm//-yy",
    "h:mm// AM/PM", "h:mm:ss// AM/PM", "h:mm", "h:mm:ss", "m/d/yy// h:mm",
};

// A write failure is kept by the saver and reported by XlsEndFile.
void flush(XlsFile& f)
{
    if (f.used > 0)
        f.saver.write(f.buffer.constData(), f.used);
    f.used = 0;
}

// Room for size more bytes at the end of the buffer.
char* room(XlsFile& f, qsizetype size)
{
    if (f.used + size > f.buffer.size()) {
        flush(f);
        if (size > f.buffer.size())
            f.buffer.resize(size);
    }
    return f.buffer.data() + f.used;
}

char* put16(char* at, quint16 v)
{
    qToLittleEndian(v, at);
    return at + 2;
}

// A record header; returns where the record's own bytes go.
char* header(char* at, quint16 record, qsizetype length)
{
    return put16(put16(at, record), quint16(length));
}

// The same for a cell record, with its row, column and attributes.
char* cellStart(XlsFile& f, char* at, quint16 record, qsizetype length, int row, int col)
{
    at = put16(put16(header(at, record, length), quint16(row)), quint16(col));
    std::memcpy(at, f.attr, 3);
    return at + 3;
}

// The most bytes gbkInto writes for a text.
qsizetype gbkRoom(QStringEncoder& gbk, const QString& text)
{
    return gbk.requiredSpace(text.size()) + 1;
}

// Encodes the whole text at out and cuts it at a character boundary to at
// most maxBytes; returns the byte count. *faithful: nothing was cut and every
// character had a GBK code (a character without one is written as "?").
qsizetype gbkInto(QStringEncoder& gbk, QStringView text, char* out, qsizetype maxBytes, bool* faithful)
{
    // A high surrogate at the end would wait in the encoder for the next
    // text; alone it has no code.
    const bool danglingHigh = !text.isEmpty() && text.back().isHighSurrogate();
    if (danglingHigh)
        text.chop(1);
    const bool cleanBefore = !gbk.hasError();
    char* end = gbk.appendToBuffer(out, text);
    if (danglingHigh)
        *end++ = '?';
    qsizetype n = end - out;
    // The encoder's error flag stays set once a character failed; after that
    // a replaced character shows as a "?" the text did not have (no GBK
    // trail byte is "?").
    bool replaced = danglingHigh || !cleanBefore || gbk.hasError();
    if (replaced && !danglingHigh)
        replaced = std::count(out, end, '?') > text.count(u'?');
    bool cut = false;
    if (n > maxBytes) {
        qsizetype kept = 0;
        for (qsizetype width; kept < n; kept += width) {
            width = uchar(out[kept]) >= 0x81 ? 2 : 1;
            if (kept + width > maxBytes)
                break;
        }
        n = kept;
        cut = true;
    }
    if (faithful)
        *faithful = !cut && !replaced;
    return n;
}

void destroy(XlsFile* f)
{
    delete f; // an uncommitted saver discards its temporary file
}

} // namespace

QByteArray XlsGbkText(const QString& text, int maxBytes, bool* faithful)
{
    QStringEncoder gbk("GBK");
    QByteArray out(gbkRoom(gbk, text), Qt::Uninitialized);
    out.truncate(gbkInto(gbk, text, out.data(), maxBytes, faithful));
    return out;
}

void XlsCheckRowCount(qsizetype rows)
{
    constexpr qsizetype kMaxRows = 65536;
    if (rows > kMaxRows)
        throw ExportError(QStringLiteral("数据共 %1 行，超出 .xls 文件的 %2 行上限").arg(rows).arg(kMaxRows));
}

XlsHandle XlsBeginFile(const QString& path)
{
    XlsHandle h(new XlsFile(path), destroy);
    if (!h->saver.open())
        throw ExportError(h->saver.errorMessage());
    XlsFile& f = *h;
    char* at = room(f, 8 + 6 + 6);
    at = put16(put16(header(at, 0x0009, 4), 5), 0x0010);
    // Without a code page readers outside Chinese Windows garble the texts.
    at = put16(header(at, 0x0042, 2), 936);
    at = put16(header(at, 0x001F, 2), 21);
    f.used += 8 + 6 + 6;
    for (const char* fmt : kBuiltinFormats)
        XlsWriteFormat(f, QString::fromLatin1(fmt));
    return h;
}

void XlsWriteFormat(XlsFile& f, const QString& text)
{
    char* at = room(f, 5 + gbkRoom(f.gbk, text));
    const qsizetype n = gbkInto(f.gbk, text, at + 5, 255, nullptr);
    header(at, 0x001E, n + 1)[0] = char(n);
    f.used += 5 + n;
}

void XlsWriteLabel(XlsFile& f, int row, int col, const QString& text)
{
    char* at = room(f, 12 + gbkRoom(f.gbk, text));
    bool faithful = true;
    const qsizetype n = gbkInto(f.gbk, text, at + 12, 255, &faithful);
    if (!faithful)
        ++f.unfaithfulCells;
    cellStart(f, at, 0x0004, n + 8, row, col)[0] = char(n);
    f.used += 12 + n;
}

void XlsWriteInteger(XlsFile& f, int row, int col, qint64 value)
{
    if (value < 0 || value > 65535) {
        XlsWriteNumber(f, row, col, double(value));
        return;
    }
    put16(cellStart(f, room(f, 13), 0x0002, 9, row, col), quint16(value));
    f.used += 13;
}

void XlsWriteNumber(XlsFile& f, int row, int col, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    qToLittleEndian(bits, cellStart(f, room(f, 19), 0x0003, 15, row, col));
    f.used += 19;
}

void XlsSetAttributes(XlsFile& f, quint8 protection, quint8 fontFormat, quint8 alignment)
{
    f.attr[0] = protection;
    f.attr[1] = fontFormat;
    f.attr[2] = alignment;
}

int XlsEndFile(XlsFile& f)
{
    header(room(f, 4), 0x000A, 0);
    f.used += 4;
    flush(f);
    if (!f.saver.commit())
        throw ExportError(f.saver.errorMessage());
    return f.unfaithfulCells;
}
