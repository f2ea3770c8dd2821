#include "xlswriter.h"
#include "filesaver.h"
#include <QStringEncoder>
#include <QtEndian>
#include <cstring>

struct XlsFile {
    explicit XlsFile(const QString& path) : saver(path) {}
    FileSaver saver;
    QByteArray pending;   // records not yet handed to the file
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

constexpr qsizetype kChunk = 64 * 1024;

void put(XlsFile& f, const char* data, qint64 size)
{
    f.pending.append(data, size);
    if (f.pending.size() >= kChunk) {
        f.saver.write(f.pending);
        f.pending.clear();
    }
}

void put16(XlsFile& f, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    put(f, b, 2);
}

void header(XlsFile& f, quint16 record, quint16 length)
{
    put16(f, record);
    put16(f, length);
}

void cellStart(XlsFile& f, quint16 record, quint16 length, int row, int col)
{
    header(f, record, length);
    put16(f, quint16(row));
    put16(f, quint16(col));
    put(f, reinterpret_cast<const char*>(f.attr), 3);
}

void destroy(XlsFile* f)
{
    delete f; // an uncommitted saver discards its temporary file
}

} // namespace

QByteArray XlsGbkText(const QString& text, int maxBytes, bool* faithful)
{
    QStringEncoder gbk("GBK");
    QByteArray out;
    bool cut = false;
    const QList<uint> cps = text.toUcs4();
    for (const uint c : cps) {
        const QByteArray b = gbk.encode(QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1));
        if (out.size() + b.size() > maxBytes) {
            cut = true;
            break;
        }
        out += b;
    }
    if (faithful)   // the encoder's error flag stays set once a character failed
        *faithful = !cut && !gbk.hasError();
    return out;
}

XlsHandle XlsBeginFile(const QString& path)
{
    XlsHandle h(new XlsFile(path), destroy);
    if (!h->saver.open())
        throw ExportError(h->saver.errorMessage());
    XlsFile& f = *h;
    header(f, 0x0009, 4);
    put16(f, 5);
    put16(f, 0x0010);
    // Without a code page readers outside Chinese Windows garble the texts.
    header(f, 0x0042, 2);
    put16(f, 936);
    header(f, 0x001F, 2);
    put16(f, 21);
    for (const char* fmt : kBuiltinFormats)
        XlsWriteFormat(f, QString::fromLatin1(fmt));
    return h;
}

void XlsWriteFormat(XlsFile& f, const QString& text)
{
    const QByteArray b = XlsGbkText(text);
    header(f, 0x001E, quint16(b.size() + 1));
    const char n = char(b.size());
    put(f, &n, 1);
    put(f, b.constData(), b.size());
}

void XlsWriteLabel(XlsFile& f, int row, int col, const QString& text)
{
    bool faithful = true;
    const QByteArray b = XlsGbkText(text, 255, &faithful);
    if (!faithful)
        ++f.unfaithfulCells;
    cellStart(f, 0x0004, quint16(b.size() + 8), row, col);
    const char n = char(b.size());
    put(f, &n, 1);
    put(f, b.constData(), b.size());
}

void XlsWriteInteger(XlsFile& f, int row, int col, qint64 value)
{
    if (value < 0 || value > 65535) {
        XlsWriteNumber(f, row, col, double(value));
        return;
    }
    cellStart(f, 0x0002, 9, row, col);
    put16(f, quint16(value));
}

void XlsWriteNumber(XlsFile& f, int row, int col, double value)
{
    cellStart(f, 0x0003, 15, row, col);
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    char b[8];
    qToLittleEndian(bits, b);
    put(f, b, 8);
}

void XlsSetAttributes(XlsFile& f, quint8 protection, quint8 fontFormat, quint8 alignment)
{
    f.attr[0] = protection;
    f.attr[1] = fontFormat;
    f.attr[2] = alignment;
}

int XlsEndFile(XlsFile& f)
{
    header(f, 0x000A, 0);
    if (!f.saver.write(f.pending) || !f.saver.commit())
        throw ExportError(f.saver.errorMessage());
    f.pending.clear();
    return f.unfaithfulCells;
}
