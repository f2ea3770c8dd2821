#include "platform/base/xlswriter.h"
#include "platform/base/textbytes.h"
#include "platform/base/filesaver.h"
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
qsizetype gbkRoom(QStringEncoder& gbk, QStringView text)
{
    return gbk.requiredSpace(text.size()) + 1;
}

// The text with "?" for each character the encoder would drop, and for a
// surrogate that is not half of a pair (which the encoder would hold back
// for the next call).
QString droppedAsMarks(QStringEncoder& gbk, QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const QStringView pair = text.sliced(i, 2);
            out += QByteArray(gbk.encode(pair)).isEmpty() ? QStringView(u"?") : pair;
            ++i;
        } else if (ch.isSurrogate() || QByteArray(gbk.encode(QStringView(&ch, 1))).isEmpty()) {
            out += u'?';
        } else {
            out += ch;
        }
    }
    return out;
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
    // Format characters (U+200B, U+202E, U+FEFF...) the encoder drops
    // without a word: written as "?" like every other character GBK lacks.
    const bool dropped = TextBytes::gbkDroppedSome(text, QByteArrayView(out, end - out));
    if (dropped)
        end = gbk.appendToBuffer(out, droppedAsMarks(gbk, text));
    if (danglingHigh)
        *end++ = '?';
    qsizetype n = end - out;
    // The encoder's error flag stays set once a character failed; after that
    // a replaced character shows as a "?" the text did not have (no GBK
    // trail byte is "?").
    bool replaced = dropped || danglingHigh || !cleanBefore || gbk.hasError();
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

void XlsWriteLabel(XlsFile& f, int row, int col, QStringView text)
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

int XlsEndFile(XlsFile& f)
{
    header(room(f, 4), 0x000A, 0);
    f.used += 4;
    flush(f);
    if (!f.saver.commit())
        throw ExportError(f.saver.errorMessage());
    return f.unfaithfulCells;
}

// ---- BIFF8 workbook in a compound document ----

namespace {

void add16(QByteArray& b, quint16 v)
{
    char x[2];
    qToLittleEndian(v, x);
    b.append(x, 2);
}

void add32(QByteArray& b, quint32 v)
{
    char x[4];
    qToLittleEndian(v, x);
    b.append(x, 4);
}

void addRecord(QByteArray& b, quint16 id, const QByteArray& body)
{
    add16(b, id);
    add16(b, quint16(body.size()));
    b += body;
}

// A BIFF8 string: its length (8 or 16 bits), the option byte (1: UTF-16) and the characters.
QByteArray biff8String(const QString& s, bool shortLength)
{
    QByteArray b;
    if (shortLength)
        b.append(char(s.size()));
    else
        add16(b, quint16(s.size()));
    b.append(char(1));
    for (QChar ch : s)
        add16(b, ch.unicode());
    return b;
}

QByteArray bof(quint16 type)
{
    QByteArray b;
    add16(b, 0x0600);   // BIFF8
    add16(b, type);
    add16(b, 0x0DBB);   // build and year of Excel 97
    add16(b, 0x07CC);
    add32(b, 0);
    add32(b, 6);        // the earliest version that can read it: Excel 97
    return b;
}

// An XF record: font 0, format 0, a style XF or a cell XF based on style 0.
QByteArray xf(bool style)
{
    QByteArray b;
    add16(b, 0);
    add16(b, 0);
    add16(b, style ? 0xFFF5 : 0x0001);   // style: locked, parent none; cell: locked, parent XF 0
    b.append(char(0x20));                // bottom aligned
    b.append(char(0));
    b.append(char(0));
    b.append(char(style ? 0xF4 : 0x00)); // a style XF ignores its attributes
    add32(b, 0);
    add32(b, 0);
    add16(b, 0x20C0);                    // pattern colours: automatic
    return b;
}

// The shared string table (SST and as many CONTINUE records as it needs)
// and its index (EXTSST), for a stream where the table starts at offset
// start. A record holds at most 8,224 bytes; a string that reaches past one
// goes on in the next, which begins with the string's option byte again.
QByteArray sharedStrings(const QStringList& strings, quint32 refs, qsizetype start)
{
    constexpr qsizetype kMaxBody = 8224;
    const quint16 perBucket = quint16(qMax<qsizetype>(8, (strings.size() + 127) / 128));
    QByteArray out;
    QByteArray body;
    quint16 id = 0x00FC;
    auto finish = [&] {
        addRecord(out, id, body);
        body.clear();
        id = 0x003C;   // CONTINUE
    };
    add32(body, refs);
    add32(body, quint32(strings.size()));
    QByteArray index;
    add16(index, perBucket);
    for (qsizetype i = 0; i < strings.size(); ++i) {
        const QString& s = strings.at(i);
        // The length and option byte stay with at least the first character.
        const qsizetype first = s.isEmpty() ? 0 : s.at(0).isHighSurrogate() ? 4 : 2;
        if (body.size() + 3 + first > kMaxBody)
            finish();
        if (i % perBucket == 0) {
            add32(index, quint32(start + out.size() + 4 + body.size()));
            add16(index, quint16(4 + body.size()));
            add16(index, 0);
        }
        add16(body, quint16(s.size()));
        body.append(char(1));   // UTF-16
        for (qsizetype at = 0; at < s.size();) {
            qsizetype n = qMin(s.size() - at, (kMaxBody - body.size()) / 2);
            // Readers decode each record's part on its own: a character's
            // two halves stay in one record.
            if (n > 0 && n < s.size() - at && s.at(at + n - 1).isHighSurrogate())
                --n;
            if (n == 0) {
                finish();
                body.append(char(1));
                continue;
            }
            for (qsizetype k = 0; k < n; ++k)
                add16(body, s.at(at + k).unicode());
            at += n;
        }
    }
    finish();
    addRecord(out, 0x00FF, index);
    return out;
}

// The compound document holding one stream, "Workbook". Streams under 4096
// bytes would go to the mini stream; the workbook is padded to that size
// instead, as xlwt does.
QByteArray compoundDocument(QByteArray stream)
{
    constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFat = 0xFFFFFFFD, kDif = 0xFFFFFFFC;
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    const quint32 streamSize = quint32(stream.size());
    stream.append(QByteArray((512 - stream.size() % 512) % 512, '\0'));
    const quint32 data = quint32(stream.size() / 512);   // the stream's sectors, then the directory's one
    quint32 fat = 1, dif = 0;
    for (;;) {
        const quint32 total = data + 1 + fat + dif;
        const quint32 needFat = (total + 127) / 128;
        const quint32 needDif = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fat && needDif == dif)
            break;
        fat = needFat;
        dif = needDif;
    }
    const quint32 dirSector = data, firstFat = data + 1, firstDif = firstFat + fat;

    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    add16(header, 0x003E);
    add16(header, 0x0003);
    add16(header, 0xFFFE);
    add16(header, 9);    // 512-byte sectors
    add16(header, 6);    // 64-byte mini sectors
    header.append(QByteArray(6, '\0'));
    add32(header, 0);
    add32(header, fat);
    add32(header, dirSector);
    add32(header, 0);
    add32(header, 4096);
    add32(header, kEnd);
    add32(header, 0);
    add32(header, dif ? firstDif : kEnd);
    add32(header, dif);
    for (quint32 i = 0; i < 109; ++i)
        add32(header, i < fat ? firstFat + i : kFree);

    QByteArray directory;
    auto entry = [&directory](const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e(128, '\0');
        for (int i = 0; i < name.size(); ++i)
            qToLittleEndian(name.at(i).unicode(), e.data() + 2 * i);
        qToLittleEndian(quint16(name.isEmpty() ? 0 : 2 * (name.size() + 1)), e.data() + 64);
        e[66] = char(type);
        e[67] = char(1);   // black
        qToLittleEndian(quint32(0xFFFFFFFF), e.data() + 68);
        qToLittleEndian(quint32(0xFFFFFFFF), e.data() + 72);
        qToLittleEndian(child, e.data() + 76);
        qToLittleEndian(start, e.data() + 116);
        qToLittleEndian(size, e.data() + 120);
        directory += e;
    };
    entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
    entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 0, streamSize);
    entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    entry(QString(), 0, 0xFFFFFFFF, 0, 0);

    QByteArray table;
    for (quint32 i = 0; i < data; ++i)
        add32(table, i + 1 < data ? i + 1 : kEnd);
    add32(table, kEnd);   // the directory
    for (quint32 i = 0; i < fat; ++i)
        add32(table, kFat);
    for (quint32 i = 0; i < dif; ++i)
        add32(table, kDif);
    while (table.size() < qsizetype(fat) * 512)
        add32(table, kFree);

    QByteArray difat;
    for (quint32 d = 0; d < dif; ++d) {
        for (quint32 i = 0; i < 127; ++i) {
            const quint32 n = 109 + d * 127 + i;
            add32(difat, n < fat ? firstFat + n : kFree);
        }
        add32(difat, d + 1 < dif ? firstDif + d + 1 : kEnd);
    }
    return header + stream + directory + table + difat;
}

} // namespace

struct XlsBook::Sheet {
    QString name;
    QByteArray cells;   // LABEL and NUMBER records
    int rows = 0, cols = 0;
};

XlsBook::XlsBook() = default;
XlsBook::~XlsBook() = default;

namespace {

// At most max UTF-16 units of s, never half of a surrogate pair.
QString cutAtCharacter(const QString& s, qsizetype max)
{
    if (s.size() <= max)
        return s;
    return s.left(max > 0 && s.at(max - 1).isHighSurrogate() ? max - 1 : max);
}

// A surrogate without its partner is no character: no reader decodes it.
QString wholeCharacters(const QString& s, QChar instead, bool* broken)
{
    QString out = s;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar ch = out.at(i);
        if (ch.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (ch.isSurrogate()) {
            out[i] = instead;
            *broken = true;
        }
    }
    return out;
}

} // namespace

void XlsBook::addSheet(const QString& name)
{
    constexpr qsizetype kMaxName = 31;
    bool broken = false;
    QString n = wholeCharacters(name, QLatin1Char('_'), &broken);
    for (QChar bad : QStringLiteral("[]:*?/\\"))
        n.replace(bad, QLatin1Char('_'));
    n = cutAtCharacter(n.trimmed(), kMaxName);
    // Excel refuses an apostrophe at either end (LibreOffice renames the sheet).
    auto noEndQuotes = [](QString& s) {
        if (s.startsWith(QLatin1Char('\'')))
            s[0] = QLatin1Char('_');
        if (s.endsWith(QLatin1Char('\'')))
            s[s.size() - 1] = QLatin1Char('_');
    };
    noEndQuotes(n);
    if (n.isEmpty())
        n = QStringLiteral("Sheet%1").arg(m_sheets.size() + 1);
    auto taken = [this](const QString& s) {
        return std::any_of(m_sheets.begin(), m_sheets.end(),
                           [&s](const Sheet& x) { return x.name.compare(s, Qt::CaseInsensitive) == 0; });
    };
    const QString base = n;
    for (int i = 2; taken(n); ++i) {
        const QString tail = QStringLiteral("(%1)").arg(i);
        n = cutAtCharacter(base, kMaxName - tail.size());
        noEndQuotes(n);
        n += tail;
    }
    m_sheets.push_back({n, {}, 0, 0});
}

void XlsBook::label(int row, int col, const QString& text)
{
    if (m_sheets.empty())
        addSheet({});
    Sheet& s = m_sheets.back();
    bool broken = false;
    QString t = wholeCharacters(text, QChar(QChar::ReplacementCharacter), &broken);
    if (t.size() > kMaxCellText) {
        t = cutAtCharacter(t, kMaxCellText);
        broken = true;
    }
    if (broken)
        ++m_cut;
    auto at = m_stringAt.constFind(t);
    if (at == m_stringAt.constEnd()) {
        at = m_stringAt.insert(t, quint32(m_strings.size()));
        m_strings << t;
    }
    ++m_stringRefs;
    QByteArray body;
    add16(body, quint16(row));
    add16(body, quint16(col));
    add16(body, 15);   // the cell XF
    add32(body, *at);
    addRecord(s.cells, 0x00FD, body);   // LABELSST
    s.rows = qMax(s.rows, row + 1);
    s.cols = qMax(s.cols, col + 1);
}

void XlsBook::number(int row, int col, double value)
{
    if (m_sheets.empty())
        addSheet({});
    Sheet& s = m_sheets.back();
    QByteArray body;
    add16(body, quint16(row));
    add16(body, quint16(col));
    add16(body, 15);
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    char x[8];
    qToLittleEndian(bits, x);
    body.append(x, 8);
    addRecord(s.cells, 0x0203, body);
    s.rows = qMax(s.rows, row + 1);
    s.cols = qMax(s.cols, col + 1);
}

int XlsBook::save(const QString& path)
{
    if (m_sheets.empty())
        addSheet({});
    for (const Sheet& s : m_sheets)
        XlsCheckRowCount(s.rows);

    // Workbook globals; each BOUNDSHEET is written with the offset of its
    // sheet, known once the globals' length is.
    QByteArray globals;
    addRecord(globals, 0x0809, bof(0x0005));
    QByteArray codepage;
    add16(codepage, 1200);   // UTF-16
    addRecord(globals, 0x0042, codepage);
    QByteArray window;
    for (quint16 v : {0, 0, 0x3000, 0x2000, 0x0038, 0, 0, 1, 600})
        add16(window, v);
    addRecord(globals, 0x003D, window);
    for (int i = 0; i < 4; ++i) {   // FONT 0-3 (index 4 is never used)
        QByteArray font;
        for (quint16 v : {200, 0, 0x7FFF, 400, 0})
            add16(font, v);
        font.append(char(0));      // no underline
        font.append(char(0));      // family
        font.append(char(134));    // GB2312 character set
        font.append(char(0));
        font += biff8String(QStringLiteral("宋体"), true);
        addRecord(globals, 0x0031, font);
    }
    for (int i = 0; i < 15; ++i)
        addRecord(globals, 0x00E0, xf(true));
    addRecord(globals, 0x00E0, xf(false));
    QByteArray style;
    add16(style, 0x8000);   // built-in "Normal" on XF 0
    style.append(char(0));
    style.append(char(char(0xFF)));
    addRecord(globals, 0x0293, style);
    std::vector<qsizetype> offsetAt;
    for (const Sheet& s : m_sheets) {
        offsetAt.push_back(globals.size() + 4);
        QByteArray bound(4, '\0');
        add16(bound, 0);   // visible worksheet
        bound += biff8String(s.name, true);
        addRecord(globals, 0x0085, bound);
    }
    globals += sharedStrings(m_strings, m_stringRefs, globals.size());
    addRecord(globals, 0x000A, {});

    QByteArray stream = globals;
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        const Sheet& s = m_sheets[i];
        qToLittleEndian(quint32(stream.size()), stream.data() + offsetAt[i]);
        addRecord(stream, 0x0809, bof(0x0010));
        QByteArray dims;
        add32(dims, 0);
        add32(dims, quint32(s.rows));
        add16(dims, 0);
        add16(dims, quint16(s.cols));
        add16(dims, 0);
        addRecord(stream, 0x0200, dims);
        QByteArray window2;
        for (int v : {i == 0 ? 0x06B6 : 0x00B6, 0, 0, 64, 0, 0, 0, 0, 0})
            add16(window2, quint16(v));
        addRecord(stream, 0x023E, window2);
        stream += s.cells;
        addRecord(stream, 0x000A, {});
    }

    QString error;
    if (!saveWholeFile(path, compoundDocument(stream), &error))
        throw ExportError(error);
    return m_cut;
}
