/*
 * Reads the cells of the first worksheet of an .xls file and reports each one through a callback.
 * readFirstSheet tells a compound document from a bare BIFF record stream by its first bytes. For
 * a compound document, Compound rebuilds the sector table from the header and its DIFAT chain,
 * reads the directory, and hands back the workbook stream's bytes, going through the mini stream
 * when the stream is small. SheetReader then walks the records. A BIFF5/8 workbook's globals come
 * first (code page, date system, formats, XF table, shared strings); the reader then jumps to the
 * first worksheet's BOF. Each cell record becomes a Cell, and number formats are reduced to a
 * Shown class so numbers can be tagged as dates or times; every fault ends in a thrown
 * XlsReadError.
 */
#include "platform/base/xlsreader.h"
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace xls {
namespace {

// Every error path of the reader ends here, so callers only ever see an XlsReadError carrying one
// Failure value.
[[noreturn]] void fail(Failure f)
{
    throw XlsReadError{f};
}

[[noreturn]] void damaged()
{
    fail(Failure::Damaged);
}

// A view of bytes whose every read is checked.
struct Bytes {
    const uchar* p = nullptr;
    size_t n = 0;

    uint8_t u8(size_t at) const
    {
        if (at >= n)
            damaged();
        return p[at];
    }
    uint16_t u16(size_t at) const
    {
        // The check is written as at > n or n - at < 2 rather than at + 2 > n, so an offset near
        // SIZE_MAX cannot wrap around and pass.
        if (at > n || n - at < 2)
            damaged();
        return qFromLittleEndian<quint16>(p + at);
    }
    uint32_t u32(size_t at) const
    {
        if (at > n || n - at < 4)
            damaged();
        return qFromLittleEndian<quint32>(p + at);
    }
    double f64(size_t at) const
    {
        if (at > n || n - at < 8)
            damaged();
        // The eight little-endian bytes are read as an integer first and then copied bit for bit
        // into a double, which avoids an unaligned or type-punned access.
        const quint64 bits = qFromLittleEndian<quint64>(p + at);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    Bytes mid(size_t at, size_t len) const
    {
        // A sub-view gets the same bounds test as the scalar reads; the returned view's own reads
        // are then checked against len, not against the whole file.
        if (at > n || n - at < len)
            damaged();
        return {p + at, len};
    }
};

// ---- The compound document (OLE2) around BIFF5 and BIFF8 ----

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

class Compound {
public:
    // The header fixes the sector size (shift 9 gives 512 bytes, shift 12 gives 4096) and requires
    // a mini sector shift of 6, which matches the 64-byte unit that workbookStream passes to chain
    // for mini streams.
    explicit Compound(Bytes file) : m_file(file)
    {
        const Bytes h = file.mid(0, std::min<size_t>(file.n, 512));
        if (h.n < 512)
            damaged();
        m_shift = h.u16(0x1E);
        if (m_shift != 9 && m_shift != 12)
            damaged();
        m_sectorSize = size_t(1) << m_shift;
        if (h.u16(0x20) != 6)
            damaged();
        // The header takes the first sector; a last sector cut short reads as zeros.
        if (file.n <= m_sectorSize)
            damaged();
        // The sector count rounds up the bytes after the header sector; for example, a 1636-byte
        // file with 512-byte sectors has (1636 - 512 + 511) / 512 = 3 sectors, the last one 100
        // bytes long.
        m_sectors = (file.n - m_sectorSize + m_sectorSize - 1) / m_sectorSize;

        const uint32_t fatSectors = h.u32(0x2C);
        const uint32_t difatSectors = h.u32(0x48);
        // The FAT sector count, the DIFAT sector count and the directory sector count are each
        // bounded by the sectors the file holds, so none of the loops below can grow past the
        // file.
        if (fatSectors == 0 || fatSectors > m_sectors || difatSectors > m_sectors || h.u32(0x40) > m_sectors)
            damaged();

        std::vector<uint32_t> fatIds;
        // The header itself lists at most 109 FAT sector ids; any further ids come from the DIFAT
        // chain.
        for (uint32_t i = 0; i < std::min<uint32_t>(fatSectors, 109); ++i)
            fatIds.push_back(h.u32(0x4C + 4 * i));
        uint32_t difat = h.u32(0x44);
        // Each DIFAT sector holds ids in every slot but the last, which names the next DIFAT
        // sector; with 512-byte sectors that gives 127 ids per sector.
        const size_t perDifat = m_sectorSize / 4 - 1;
        std::vector<bool> seen(m_sectors);
        while (fatIds.size() < fatSectors) {
            // The seen flags stop a DIFAT chain that loops back on itself, and the range test
            // stops one that points past the file.
            if (difat >= m_sectors || seen[difat])
                damaged();
            seen[difat] = true;
            const QByteArray s = sector(difat);
            const Bytes b{reinterpret_cast<const uchar*>(s.constData()), size_t(s.size())};
            for (size_t i = 0; i < perDifat && fatIds.size() < fatSectors; ++i)
                fatIds.push_back(b.u32(4 * i));
            difat = b.u32(4 * perDifat);
        }
        // Entries past the file's last sector could only lead outside it.
        for (uint32_t id : fatIds) {
            const QByteArray s = sector(id);
            // The table is capped at m_sectors entries, so every FAT entry the reader keeps names
            // a sector inside the file or a marker value.
            for (size_t i = 0; i < m_sectorSize / 4 && m_fat.size() < m_sectors; ++i)
                m_fat.push_back(qFromLittleEndian<quint32>(s.constData() + 4 * i));
        }

        // The directory has no stated size, so its chain is read up to its end marker.
        m_directory = chain(h.u32(0x30), m_fat, m_sectorSize, nullptr, std::nullopt);
        m_miniCutoff = h.u32(0x38);
        m_miniFatStart = h.u32(0x3C);
    }

    // The bytes of the stream named "Workbook" (BIFF8) or "Book" (BIFF5).
    QByteArray workbookStream()
    {
        // Directory entries are 128 bytes each; any trailing part of an entry is ignored.
        const size_t entries = size_t(m_directory.size()) / 128;
        if (entries == 0)
            damaged();
        auto entry = [this](size_t i) {
            return Bytes{reinterpret_cast<const uchar*>(m_directory.constData()) + 128 * i, 128};
        };
        // Entry type 5 marks the root storage, whose start and size locate the mini stream used
        // below.
        if (entry(0).u8(0x42) != 5) // the root
            damaged();
        std::optional<size_t> found;
        // "workbook" is searched over all entries before "book", so a file that holds both streams
        // yields the BIFF8 one.
        for (const char* wanted : {"workbook", "book"}) {
            for (size_t i = 1; i < entries && !found; ++i) {
                const Bytes e = entry(i);
                // Only type 2 entries (streams) can be the workbook.
                if (e.u8(0x42) != 2)
                    continue;
                // The name length is a byte count that includes the terminator; capping it at 64
                // bytes limits the name to 32 UTF-16 units, which all lie inside the 128-byte
                // entry.
                const size_t len = std::min<size_t>(e.u16(0x40), 64) / 2;
                QString name;
                for (size_t k = 0; k < len; ++k) {
                    const QChar c(e.u16(2 * k));
                    if (c.isNull())
                        break;
                    name += c;
                }
                if (name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0)
                    found = i;
            }
        }
        if (!found)
            fail(Failure::NoWorkbookStream);
        const Bytes e = entry(*found);
        const uint64_t size = e.u32(0x78); // the high half is unused in version 3 files
        // A stream cannot be longer than the file that holds it; this bound also keeps the reserve
        // call in chain reasonable.
        if (size > m_file.n)
            damaged();
        // Streams at or above the cutoff size are stored in regular sectors through the FAT;
        // smaller ones are stored in 64-byte units of the mini stream.
        if (size >= m_miniCutoff)
            return chain(e.u32(0x74), m_fat, m_sectorSize, nullptr, size);

        // A small stream lives in the mini stream, itself the root's chain.
        const Bytes root = entry(0);
        const uint64_t miniSize = root.u32(0x78);
        if (miniSize > m_file.n)
            damaged();
        const QByteArray mini = chain(root.u32(0x74), m_fat, m_sectorSize, nullptr, miniSize);
        // The mini FAT has no stated size either, so its whole chain is read and cut into 32-bit
        // entries.
        const QByteArray miniFatBytes = chain(m_miniFatStart, m_fat, m_sectorSize, nullptr, std::nullopt);
        std::vector<uint32_t> miniFat(size_t(miniFatBytes.size()) / 4);
        for (size_t i = 0; i < miniFat.size(); ++i)
            miniFat[i] = qFromLittleEndian<quint32>(miniFatBytes.constData() + 4 * i);
        // With mini given, chain copies 64-byte units out of the mini stream's bytes instead of
        // reading file sectors, and checks each unit against the mini stream's length.
        return chain(e.u32(0x74), miniFat, 64, &mini, size);
    }

private:
    QByteArray sector(uint32_t id) const
    {
        if (id >= m_sectors)
            damaged();
        // Sector 0 begins right after the header sector, so with 512-byte sectors sector id 3
        // starts at byte (3 + 1) << 9 = 2048.
        const size_t at = (size_t(id) + 1) << m_shift;
        QByteArray out(qsizetype(m_sectorSize), '\0');
        // The range check on id keeps at below the file size, and only the bytes that exist are
        // copied; the rest of the last sector stays zero.
        std::memcpy(out.data(), m_file.p + at, std::min(m_sectorSize, m_file.n - at));
        return out;
    }

    // Follows a chain of the FAT (or of the mini FAT inside mini) from start:
    // size bytes of it, or up to its end when size is not given. Every
    // sector is visited at most once, so a looping chain fails.
    QByteArray chain(uint32_t start, const std::vector<uint32_t>& table, size_t unit, const QByteArray* mini,
                     std::optional<uint64_t> size) const
    {
        QByteArray out;
        // A zero-length stream needs no sectors, and its start id may hold a marker value.
        if (size && *size == 0)
            return out;
        if (size)
            out.reserve(qsizetype(*size));
        std::vector<bool> seen(table.size());
        uint32_t s = start;
        for (;;) {
            // With a size given, the loop stops as soon as enough bytes are gathered; the end
            // marker is not a stop then, so a chain that ends early fails the range check below.
            if (size && uint64_t(out.size()) >= *size)
                break;
            if (s == kEndOfChain && !size)
                break;
            if (s >= table.size() || seen[s])
                damaged();
            seen[s] = true;
            if (mini) {
                const size_t at = size_t(s) * unit;
                if (at + unit > size_t(mini->size()))
                    damaged();
                out.append(mini->constData() + at, qsizetype(unit));
            } else {
                out.append(sector(s));
            }
            s = table[s];
        }
        // Whole sectors or units were appended, so the final one is cut back to the exact stream
        // size.
        if (size)
            out.truncate(qsizetype(*size));
        return out;
    }

    Bytes m_file;
    // The shift and size defaults are replaced by the header values in the constructor.
    int m_shift = 9;
    size_t m_sectorSize = 512;
    size_t m_sectors = 0;
    std::vector<uint32_t> m_fat;
    QByteArray m_directory;
    // The cutoff and mini FAT start are read from the header in the constructor and only used by
    // workbookStream.
    uint32_t m_miniCutoff = 4096;
    uint32_t m_miniFatStart = kNoStream;
};

// ---- BIFF records ----

// BLANK and MULBLANK cells hold only formatting: they are skipped like any
// record not named here.
namespace rec {
// BIFF2 ids
constexpr uint16_t Integer2 = 0x0002, Number2 = 0x0003, Label2 = 0x0004, BoolErr2 = 0x0005,
                   Formula = 0x0006, String2 = 0x0007, Bof2 = 0x0009, Eof = 0x000A, Format2 = 0x001E,
                   DateMode = 0x0022, FilePass = 0x002F, Continue = 0x003C, CodePage = 0x0042;
// BIFF3 and later
constexpr uint16_t Number = 0x0203, Label = 0x0204, BoolErr = 0x0205, Formula3 = 0x0206,
                   String = 0x0207, Bof3 = 0x0209, Rk = 0x027E, Xf3 = 0x0243, Formula4 = 0x0406, Bof4 = 0x0409,
                   Format = 0x041E, Xf4 = 0x0443, Bof = 0x0809, Xf = 0x00E0, BoundSheet = 0x0085, Sst = 0x00FC,
                   LabelSst = 0x00FD, RString = 0x00D6, MulRk = 0x00BD;
} // namespace rec

// data views the record body only, after the 4-byte id and length header.
struct Record {
    uint16_t id = 0;
    Bytes data;
    size_t next = 0; // where the following record starts
};

// A record header is a 16-bit id and a 16-bit body length; fewer than 4 bytes left reads as the
// end of the stream rather than as damage, and a body that runs past the stream is damage.
std::optional<Record> recordAt(Bytes stream, size_t at)
{
    if (at >= stream.n || stream.n - at < 4)
        return std::nullopt;
    Record r;
    r.id = stream.u16(at);
    // The length field is 16 bits, so one record body is never longer than 65535 bytes.
    const uint16_t len = stream.u16(at + 2);
    r.data = stream.mid(at + 4, len);
    r.next = at + 4 + len;
    return r;
}

// The four BOF ids, one for each of BIFF2, BIFF3, BIFF4 and BIFF5/8, also open the substreams
// nested inside a sheet.
bool isBof(uint16_t id)
{
    return id == rec::Bof2 || id == rec::Bof3 || id == rec::Bof4 || id == rec::Bof;
}

// A record and its CONTINUE records read as one, for the BIFF8 strings that
// run over a record's end: where characters go on in the next piece, that
// piece opens with a fresh flags byte (compressed or UTF-16).
class Pieces {
public:
    explicit Pieces(std::vector<Bytes> pieces) : m_pieces(std::move(pieces)) {}

    bool atEnd()
    {
        // Empty pieces are stepped over first, so the end is reached only when no bytes remain in
        // any piece.
        skipEmpty();
        return m_piece >= m_pieces.size();
    }
    uint8_t u8()
    {
        skipEmpty();
        if (m_piece >= m_pieces.size())
            damaged();
        // skipEmpty leaves m_at inside the current piece, so this index is always in range.
        return m_pieces[m_piece].p[m_at++];
    }
    uint16_t u16()
    {
        const uint16_t lo = u8();
        // Reading byte by byte lets a number straddle two pieces.
        return uint16_t(lo | (u8() << 8));
    }
    uint32_t u32()
    {
        const uint32_t lo = u16();
        return lo | (uint32_t(u16()) << 16);
    }
    void skip(size_t n)
    {
        // A skip may cross several pieces, but it fails once the pieces run out.
        while (n > 0) {
            skipEmpty();
            if (m_piece >= m_pieces.size())
                damaged();
            const size_t take = std::min(n, m_pieces[m_piece].n - m_at);
            m_at += take;
            n -= take;
        }
    }
    // An XLUnicodeString and, when it has them, its rich-text runs and
    // phonetic block (skipped).
    QString unicodeString()
    {
        const uint16_t count = u16();
        uint8_t flags = u8();
        // The run count and the phonetic size come before the characters, in this order, and only
        // when their flag bits (0x08 and 0x04) are set.
        const uint16_t runs = (flags & 0x08) ? u16() : 0;
        const uint32_t phonetic = (flags & 0x04) ? u32() : 0;
        QString s;
        s.reserve(count);
        size_t left = count;
        while (left > 0) {
            // At a piece boundary inside the characters, the next piece's first byte is a new
            // flags byte, so the width can change from one byte to two or back in the middle of a
            // string.
            if (m_piece < m_pieces.size() && m_at >= m_pieces[m_piece].n) {
                ++m_piece;
                m_at = 0;
                if (m_piece >= m_pieces.size())
                    damaged();
                flags = m_pieces[m_piece].n ? m_pieces[m_piece].p[m_at++] : 0;
            }
            if (m_piece >= m_pieces.size())
                damaged();
            const Bytes& b = m_pieces[m_piece];
            // Flag bit 0x01 selects two-byte UTF-16 units; without it each byte is one Latin-1
            // character.
            const size_t width = (flags & 0x01) ? 2 : 1;
            const size_t take = std::min(left, (b.n - m_at) / width);
            // This happens when one byte is left in the piece but the width is two, since (1) / 2
            // = 0.
            if (take == 0) // half a UTF-16 character at a piece's end
                damaged();
            for (size_t i = 0; i < take; ++i) {
                const uchar* c = b.p + m_at + i * width;
                s += QChar(width == 2 ? char16_t(c[0] | (c[1] << 8)) : char16_t(c[0]));
            }
            m_at += take * width;
            left -= take;
        }
        // Each rich-text run takes four bytes; the runs and the phonetic block are skipped after
        // the characters, not decoded.
        skip(size_t(runs) * 4);
        skip(phonetic);
        return s;
    }

private:
    void skipEmpty()
    {
        // The cursor moves past any piece that is used up, including pieces that hold no bytes at
        // all.
        while (m_piece < m_pieces.size() && m_at >= m_pieces[m_piece].n) {
            ++m_piece;
            m_at = 0;
        }
    }
    std::vector<Bytes> m_pieces;
    size_t m_piece = 0;
    size_t m_at = 0;
};

// The CONTINUE records that follow the record at r, with r itself first.
std::vector<Bytes> withContinues(Bytes stream, Record& r)
{
    // r.next is advanced past every CONTINUE record taken, so the caller's walk resumes after the
    // last one.
    std::vector<Bytes> pieces{r.data};
    while (const auto c = recordAt(stream, r.next)) {
        if (c->id != rec::Continue)
            break;
        pieces.push_back(c->data);
        r.next = c->next;
    }
    return pieces;
}

// What a number format makes of a number: a date, a time, both, or a number.
enum class Shown : uint8_t { Number, Date, DateTime, Time };

// Only letters outside quoted text, escapes and bracketed sections count. For example, "d/mm/yy"
// gives Date, "h:mm" gives Time (its m is minutes), "[h]:mm:ss" gives Time, and "0.00" gives
// Number.
Shown classify(const QString& format)
{
    bool date = false, time = false, month = false;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c == u';')
            break; // the first section decides
        if (c == u'"') {
            // The loop skips to the closing quote, and the for loop's own ++i then steps past it.
            while (++i < n && format.at(i) != u'"') {
            }
            continue;
        }
        // Each of these characters takes the next character as a literal, so that character is
        // skipped.
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
            continue;
        }
        if (c == u'[') {
            const qsizetype end = format.indexOf(u']', i);
            const QString inside = format.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            // A bracketed section counts only when it is one letter repeated, h, m or s; colour
            // names and conditions in brackets are passed over.
            if (!inside.isEmpty() && inside.count(inside.at(0)) == inside.size()
                && (inside.at(0) == u'h' || inside.at(0) == u'm' || inside.at(0) == u's'))
                time = true; // elapsed time: [h], [mm], [ss]
            if (end < 0)
                break;
            i = end;
            continue;
        }
        // The word General is skipped as one token, so none of its letters are classified.
        if (format.mid(i, 7).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0) {
            i += 6;
            continue;
        }
        switch (c.toLower().unicode()) {
        case u'y':
        case u'd':
            date = true;
            break;
        case u'h':
        case u's':
            time = true;
            break;
        case u'm':
            month = true;
            break;
        default:
            break;
        }
    }
    // "m" is minutes beside hours or seconds, else the month.
    if (month && !time)
        date = true;
    if (date && time)
        return Shown::DateTime;
    if (date)
        return Shown::Date;
    if (time)
        return Shown::Time;
    return Shown::Number;
}

// The formats BIFF5 and BIFF8 files use by index without a FORMAT record.
Shown builtinFormat(uint16_t index)
{
    // These index ranges are the built-in number formats that this reader treats as dates, times
    // or both; any index not listed is treated as a number.
    if ((index >= 14 && index <= 17) || (index >= 27 && index <= 31) || index == 36 || (index >= 50 && index <= 58))
        return Shown::Date;
    if ((index >= 18 && index <= 21) || (index >= 32 && index <= 35) || (index >= 45 && index <= 47))
        return Shown::Time;
    if (index == 22)
        return Shown::DateTime;
    return Shown::Number;
}

// The code page number from a CODEPAGE record is mapped to a codec name for QStringDecoder; an
// unlisted page returns nullptr, which byteString turns into UnknownCodePage.
const char* codePageName(uint16_t cp)
{
    switch (cp) {
    case 367: return "US-ASCII";
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 852: return "IBM852";
    case 866: return "IBM866";
    case 874: return "windows-874";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1252: case 32769: return "windows-1252";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 10000: case 32768: return "macintosh";
    default: return nullptr;
    }
}

// The reader holds the per-file state that cell records depend on: the BIFF version, code page,
// date system, format tables and shared strings. It also holds a pending text formula and the
// running text total.
class SheetReader {
public:
    SheetReader(Bytes stream, const std::function<void(Cell&&)>& emit, const Limits& limits)
        : m_stream(stream), m_emit(emit), m_limits(limits)
    {
    }

    // The stream has to open with a BOF record, whose id gives the BIFF version; for the id shared
    // by BIFF5 and BIFF8, a version word of 0x0500 means BIFF5.
    void read()
    {
        const auto first = recordAt(m_stream, 0);
        if (!first || !isBof(first->id))
            damaged();
        switch (first->id) {
        case rec::Bof2: m_biff = 2; break;
        case rec::Bof3: m_biff = 3; break;
        case rec::Bof4: m_biff = 4; break;
        // For example, a BOF 0x0809 whose first word is 0x0600 gives BIFF8.
        default: m_biff = first->data.u16(0) == 0x0500 ? 5 : 8; break;
        }
        // A BIFF5/8 workbook opens with its globals; BIFF2 to BIFF4 files
        // (and a bare BIFF5/8 worksheet) are the sheet itself.
        const uint16_t type = first->data.n >= 4 ? first->data.u16(2) : 0x0010;
        // A BOF type of 0x0005 marks the workbook globals; their BOUNDSHEET gives the absolute
        // offset in the stream where the first worksheet's BOF lies.
        if (m_biff >= 5 && type == 0x0005) {
            const size_t sheet = readGlobals(first->next);
            const auto bof = recordAt(m_stream, sheet);
            if (!bof || bof->id != rec::Bof)
                damaged();
            readSheet(bof->next);
        } else {
            // A BIFF4 BOF of type 0x0100 opens a workbook of several sheets, which this reader
            // does not take apart.
            if (m_biff == 4 && type == 0x0100) // a BIFF4 workbook of several sheets
                damaged();
            readSheet(first->next);
        }
    }

private:
    // Reads the workbook globals; returns where the first worksheet starts.
    size_t readGlobals(size_t at)
    {
        // Only the first BOUNDSHEET for a worksheet is kept; a later one does not move it.
        std::optional<size_t> sheet;
        while (auto r = recordAt(m_stream, at)) {
            switch (r->id) {
            case rec::Eof:
                // The globals end at their EOF, and a missing worksheet is reported only then,
                // since BOUNDSHEET records may come anywhere before it.
                if (!sheet)
                    fail(Failure::NoSheet);
                return *sheet;
            case rec::FilePass:
                fail(Failure::Password);
            case rec::CodePage:
                m_codePage = r->data.u16(0);
                break;
            case rec::DateMode:
                m_1904 = r->data.u16(0) != 0;
                break;
            case rec::Format: {
                const uint16_t index = r->data.u16(0);
                // The format string follows the 2-byte index; BIFF8 stores it as a Unicode string,
                // BIFF5 as code-page bytes with a 1-byte length.
                m_formats[index] = classify(m_biff == 8 ? unicodeString(r->data.mid(2, r->data.n - 2))
                                                        : byteString(r->data.mid(2, r->data.n - 2), 1));
                break;
            }
            case rec::Xf:
                // Capping the XF list at 65536 entries bounds its memory; that is the range a
                // 16-bit XF index can address.
                if (m_xfFormats.size() < 65536)
                    m_xfFormats.push_back(r->data.u16(2));
                break;
            // Byte 5 is the sheet type, where 0 means a worksheet; the offset is the first four
            // bytes.
            case rec::BoundSheet:
                // The first worksheet (not a chart or macro sheet).
                if (!sheet && r->data.u8(5) == 0)
                    sheet = r->data.u32(0);
                break;
            case rec::Sst:
                if (m_biff == 8)
                    readSst(withContinues(m_stream, *r));
                break;
            default:
                break;
            }
            at = r->next;
        }
        damaged(); // no EOF
    }

    void readSst(std::vector<Bytes> pieces)
    {
        Pieces p(std::move(pieces));
        // The first 32-bit count, the total number of string uses, is skipped; the second is the
        // number of distinct strings.
        p.skip(4);
        const uint32_t unique = p.u32();
        // Some writers count more strings than they write: read what is there.
        for (uint32_t i = 0; i < unique && !p.atEnd(); ++i) {
            QString s = p.unicodeString();
            // Shared strings count toward the text limit as they are stored, before any cell
            // refers to them.
            spend(s.size());
            m_sst.push_back(std::move(s));
        }
    }

    void readSheet(size_t at)
    {
        // A BOF inside the sheet opens a nested substream, whose records are skipped until its
        // matching EOF; nesting beyond 16 levels is damage.
        int depth = 0; // charts embedded in the sheet are substreams of their own
        while (auto r = recordAt(m_stream, at)) {
            at = r->next;
            if (isBof(r->id)) {
                if (++depth > 16)
                    damaged();
                continue;
            }
            if (r->id == rec::Eof) {
                // Only the EOF at depth 0 ends the worksheet, and a text formula still waiting for
                // its STRING then becomes a NoValue cell.
                if (depth-- == 0) {
                    settlePending();
                    return;
                }
                continue;
            }
            if (depth > 0)
                continue;
            cellRecord(*r);
            at = r->next; // a STRING may have taken its CONTINUE records
        }
        damaged(); // the sheet has no end
    }

    void cellRecord(Record& r)
    {
        const Bytes d = r.data;
        // BIFF2 cell records share one layout: row, column and three attribute bytes, with the
        // value from byte 7.
        if (m_biff == 2) {
            switch (r.id) {
            case rec::Integer2:
                // A BIFF2 INTEGER holds an unsigned 16-bit value.
                put(d, Cell::Integer, d.u16(7), format2(d));
                return;
            case rec::Number2:
                putNumber(d, d.f64(7), format2(d));
                return;
            case rec::Label2:
                putText(d, byteString(d.mid(7, d.n - 7), 1));
                return;
            case rec::BoolErr2:
                putBoolErr(d, d.u8(7), d.u8(8));
                return;
            case rec::Formula:
                formula(d, d.mid(7, 8), format2(d));
                return;
            case rec::String2:
                formulaString(byteString(d, 1));
                return;
            case rec::FilePass:
                fail(Failure::Password);
            case rec::CodePage:
                m_codePage = d.u16(0);
                return;
            case rec::DateMode:
                m_1904 = d.u16(0) != 0;
                return;
            case rec::Format2:
                // BIFF2 formats carry no index and are numbered in the order they appear, so the
                // first one is index 0 and the next index 1.
                m_formats[uint16_t(m_formats.size())] = classify(byteString(d, 1));
                return;
            default:
                return;
            }
        }

        switch (r.id) {
        case rec::Number:
            putNumber(d, d.f64(6), formatOf(d.u16(4)));
            return;
        case rec::Rk:
            putRk(d, d.u16(2), d.u32(6), d.u16(4));
            return;
        case rec::MulRk: {
            // A MULRK is row, first column, one 6-byte XF-and-RK pair per cell, then a 2-byte last
            // column; a record of 18 bytes holds (18 - 6) / 6 = 2 cells, and 12 bytes is the size
            // for one cell.
            if (d.n < 12 || (d.n - 6) % 6 != 0)
                damaged();
            const size_t count = (d.n - 6) / 6;
            for (size_t i = 0; i < count; ++i)
                putRk(d, uint32_t(d.u16(2)) + uint32_t(i), d.u32(4 + 6 * i + 2), d.u16(4 + 6 * i));
            return;
        }
        case rec::Label:
        case rec::RString:
            // BIFF5 labels use a 2-byte length before code-page bytes; BIFF8 labels are Unicode
            // strings.
            putText(d, m_biff == 8 ? unicodeString(d.mid(6, d.n - 6)) : byteString(d.mid(6, d.n - 6), 2));
            return;
        case rec::LabelSst: {
            const uint32_t index = d.u32(6);
            // An index into the shared-string table must name a string the SST actually read.
            if (index >= m_sst.size())
                damaged();
            putText(d, m_sst[index]);
            return;
        }
        case rec::BoolErr:
            putBoolErr(d, d.u8(6), d.u8(7));
            return;
        case rec::Formula:
        case rec::Formula3:
        case rec::Formula4:
            formula(d, d.mid(6, 8), formatOf(d.u16(4)));
            return;
        case rec::String:
            if (m_biff == 8) {
                // withContinues moves r.next past the CONTINUE records, and readSheet reads r.next
                // again after this call so it does not read them as records.
                Pieces p(withContinues(m_stream, r));
                formulaString(p.unicodeString());
            } else {
                formulaString(byteString(d, 2));
            }
            return;
        case rec::FilePass:
            fail(Failure::Password);
        case rec::CodePage:
            m_codePage = d.u16(0);
            return;
        case rec::DateMode:
            m_1904 = d.u16(0) != 0;
            return;
        case rec::Format2: // BIFF3: numbered by their order
            // BIFF3 format records share their id with BIFF2's and are numbered in order of
            // appearance.
            if (m_biff == 3)
                m_formats[uint16_t(m_formats.size())] = classify(byteString(d, 1));
            return;
        case rec::Format: // BIFF4 here; BIFF5/8 formats are in the globals
            if (m_biff == 4)
                m_formats[uint16_t(m_formats.size())] = classify(byteString(d.mid(2, d.n - 2), 1));
            return;
        case rec::Xf3:
        case rec::Xf4:
            // BIFF3 and BIFF4 XF records hold a 1-byte format index at byte 1.
            if (m_biff <= 4 && m_xfFormats.size() < 65536)
                m_xfFormats.push_back(d.u8(1));
            return;
        default:
            return;
        }
    }

    // ---- values ----

    Shown format2(Bytes d) const
    {
        // A BIFF2 cell's format index is the low six bits of its second attribute byte.
        const auto it = m_formats.find(d.u8(5) & 0x3F);
        return it == m_formats.end() ? Shown::Number : it->second;
    }

    // The XF index leads to a format index; a FORMAT record for that index comes first, then the
    // built-in table for BIFF5/8, and anything else counts as a number.
    Shown formatOf(uint16_t xf) const
    {
        if (xf >= m_xfFormats.size())
            return Shown::Number;
        const uint16_t index = m_xfFormats[xf];
        const auto it = m_formats.find(index);
        if (it != m_formats.end())
            return it->second;
        return m_biff >= 5 ? builtinFormat(index) : Shown::Number;
    }

    void formula(Bytes d, Bytes result, Shown shown)
    {
        // A formula result whose last two bytes are 0xFFFF is not a double: byte 0 gives its kind
        // and byte 2 holds a boolean's value.
        if (result.u16(6) != 0xFFFF) {
            putNumber(d, result.f64(0), shown);
            return;
        }
        switch (result.u8(0)) {
        case 0: // a text: the STRING record that follows holds it
            // A second text formula before any STRING record settles the first as NoValue, so at
            // most one cell ever waits.
            settlePending();
            m_pending = cellAt(d);
            return;
        case 1:
            put(d, Cell::Integer, result.u8(2) ? 1 : 0, Shown::Number);
            return;
        case 3: // an empty text
            settlePending();
            return;
        default: // an error value, or a kind we do not know
            put(d, Cell::NoValue, 0, Shown::Number);
            return;
        }
    }

    // A STRING record with no text formula waiting is ignored; an empty string drops the waiting
    // cell, so no cell is emitted.
    void formulaString(QString s)
    {
        if (!m_pending)
            return;
        Cell c = *m_pending;
        m_pending.reset();
        if (s.isEmpty())
            return;
        spend(s.size());
        c.kind = Cell::Text;
        c.text = std::move(s);
        m_emit(std::move(c));
    }

    // A text formula whose STRING record never came has no value we can give.
    void settlePending()
    {
        if (!m_pending)
            return;
        Cell c = *m_pending;
        m_pending.reset();
        c.kind = Cell::NoValue;
        m_emit(std::move(c));
    }

    Cell cellAt(Bytes d) const
    {
        Cell c;
        c.row = d.u16(0);
        // The column is checked here because a sheet of these versions has at most 256 columns.
        c.column = uint16_t(d.u16(2));
        if (c.column >= 256)
            damaged();
        return c;
    }

    // column defaults to 0x10000, a value no 16-bit column can take; it means the record's own
    // column is used, while MULRK passes each cell's column in its place.
    void put(Bytes d, Cell::Kind kind, double number, Shown shown, uint32_t column = 0x10000)
    {
        settlePending();
        Cell c = cellAt(d);
        if (column != 0x10000) {
            if (column >= 256)
                damaged();
            c.column = uint16_t(column);
        }
        c.kind = kind;
        c.number = number;
        if ((kind == Cell::Integer || kind == Cell::Number) && shown != Shown::Number) {
            // The 1904 system is shifted by 1462 days onto the 1900 count; for example, 0 becomes
            // 1462.
            double serial = number + (m_1904 ? 1462 : 0);
            // The 1900 system counts a 29 February 1900 that never was.
            if (!m_1904 && serial >= 1 && serial < 61)
                serial += 1;
            // A serial outside this range keeps the cell a plain number.
            if (serial >= 0 && serial < 2958466) {
                c.number = serial;
                c.kind = shown == Shown::Date ? Cell::Date : shown == Shown::Time ? Cell::Time : Cell::DateTime;
            }
        }
        m_emit(std::move(c));
    }

    void putNumber(Bytes d, double v, Shown shown)
    {
        // Infinities and NaN carry no value and become NoValue cells with a number of 0.
        put(d, std::isfinite(v) ? Cell::Number : Cell::NoValue, std::isfinite(v) ? v : 0, shown);
    }

    void putRk(Bytes d, uint32_t column, uint32_t rk, uint16_t xf)
    {
        double v;
        Cell::Kind kind = Cell::Number;
        // Bit 1 marks a 30-bit signed integer in the upper bits, taken by a sign-extending shift;
        // otherwise the upper 30 bits are the high bits of a double whose low 34 bits are zero.
        if (rk & 2) {
            v = double(int32_t(rk) >> 2);
            if (!(rk & 1))
                kind = Cell::Integer;
        } else {
            const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
            std::memcpy(&v, &bits, 8);
        }
        // Bit 0 means the value was stored times 100; for example, rk = (123 << 2) | 3 = 495 gives
        // 123 / 100 = 1.23, a Number rather than an Integer.
        if (rk & 1)
            v /= 100;
        if (!std::isfinite(v))
            kind = Cell::NoValue, v = 0;
        put(d, kind, v, formatOf(xf), column);
    }

    void putBoolErr(Bytes d, uint8_t value, uint8_t isError)
    {
        // The value byte is a boolean when isError is zero and an error code otherwise; error
        // codes give NoValue.
        if (isError)
            put(d, Cell::NoValue, 0, Shown::Number);
        else
            put(d, Cell::Integer, value ? 1 : 0, Shown::Number);
    }

    void putText(Bytes d, const QString& s)
    {
        // Any text record settles a waiting text formula first, as every value record does in put.
        settlePending();
        // An empty text is an empty cell to everyone reading the sheet.
        if (s.isEmpty())
            return;
        spend(s.size());
        Cell c = cellAt(d);
        c.kind = Cell::Text;
        c.text = s;
        m_emit(std::move(c));
    }

    // ---- strings ----

    QString unicodeString(Bytes b) const
    {
        Pieces p({b});
        return p.unicodeString();
    }

    // A BIFF2 to BIFF5 string: a length of lengthBytes, then bytes in the
    // workbook's code page.
    QString byteString(Bytes b, int lengthBytes)
    {
        // The length counts bytes of text, which must all lie inside b.
        const size_t n = lengthBytes == 1 ? b.u8(0) : b.u16(0);
        const Bytes text = b.mid(size_t(lengthBytes), n);
        if (!m_decoder) {
            const char* name = codePageName(m_codePage);
            if (!name)
                fail(Failure::UnknownCodePage);
            // A stateless decoder keeps no partial characters between strings, so each string
            // decodes on its own.
            m_decoder.emplace(name, QStringConverter::Flag::Stateless);
            if (!m_decoder->isValid())
                fail(Failure::UnknownCodePage);
        } else if (m_decoderPage != m_codePage) {
            m_decoder.reset();
            return byteString(b, lengthBytes);
        }
        m_decoderPage = m_codePage;
        return m_decoder->decode(QByteArrayView(reinterpret_cast<const char*>(text.p), qsizetype(text.n)));
    }

    void spend(qsizetype chars)
    {
        const size_t bytes = size_t(chars) * 2;
        // m_spent never exceeds maxTextBytes, so the subtraction cannot wrap; for example, with 64
        // MiB allowed and 60 MiB spent, a string of 3 million characters (6 MB) is refused.
        if (bytes > m_limits.maxTextBytes - m_spent)
            fail(Failure::TooMuchText);
        m_spent += bytes;
    }

    Bytes m_stream;
    // The callback is held by reference, so the std::function passed to the constructor must
    // outlive the reader.
    const std::function<void(Cell&&)>& m_emit;
    Limits m_limits;
    int m_biff = 8;
    uint16_t m_codePage = 1252;
    std::optional<QStringDecoder> m_decoder;
    uint16_t m_decoderPage = 0;
    bool m_1904 = false;
    // The map goes from format index to the Shown class, filled from FORMAT records.
    std::map<uint16_t, Shown> m_formats;
    // The list goes from XF index to format index, in the order the XF records appear.
    std::vector<uint16_t> m_xfFormats;
    std::vector<QString> m_sst;
    // This holds a text formula's cell while it waits for the STRING record carrying its text.
    std::optional<Cell> m_pending;
    size_t m_spent = 0;
};

} // namespace

void readFirstSheet(const QByteArray& file, const std::function<void(Cell&&)>& cell, const Limits& limits)
{
    const Bytes bytes{reinterpret_cast<const uchar*>(file.constData()), size_t(file.size())};
    static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    // The eight-byte compound document signature selects the OLE2 path; the stream it yields is
    // owned by stream and outlives the SheetReader.
    if (bytes.n >= 8 && std::memcmp(bytes.p, signature, 8) == 0) {
        Compound doc(bytes);
        const QByteArray stream = doc.workbookStream();
        SheetReader(Bytes{reinterpret_cast<const uchar*>(stream.constData()), size_t(stream.size())}, cell, limits)
            .read();
        return;
    }
    // A bare record stream opens with a BOF of a known version.
    if (bytes.n >= 4 && isBof(bytes.u16(0)) && bytes.u16(2) >= 4 && bytes.u16(2) <= 20) {
        SheetReader(bytes, cell, limits).read();
        return;
    }
    fail(Failure::NotAWorkbook);
}

} // namespace xls
