#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>
#include <stdexcept>

// A file that could not be created or written.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }
private:
    QString m_text;
};

// A minimal BIFF2 worksheet writer: records go one after the other to the
// file. Texts are GBK, at most 255 bytes. The file appears under its name only
// when XlsEndFile succeeds, so a failed export never leaves half a file or
// destroys the one it was to replace.
struct XlsFile;
using XlsHandle = std::unique_ptr<XlsFile, void (*)(XlsFile*)>;

// A sheet of more rows than BIFF2's 16-bit row numbers reach is refused
// with an ExportError before anything is written.
void XlsCheckRowCount(qsizetype rows);

// Creates the file: BOF, CODEPAGE 936, FORMATCOUNT 21 and the built-in FORMAT records.
XlsHandle XlsBeginFile(const QString& path);
void XlsWriteFormat(XlsFile& f, const QString& text);
void XlsWriteLabel(XlsFile& f, int row, int col, QStringView text);
// A value outside 0..65535 does not fit an INTEGER record and goes as NUMBER.
void XlsWriteInteger(XlsFile& f, int row, int col, qint64 value);
void XlsWriteNumber(XlsFile& f, int row, int col, double value);
// Writes EOF and puts the file in place; throws ExportError, naming the file
// and the cause, on failure. Returns how many label cells do not hold their
// text faithfully (cut at 255 bytes, or characters GBK lacks written as "?").
int XlsEndFile(XlsFile& f);

// A workbook of several sheets, as Excel 97 and later write it (BIFF8 in a
// compound document), for reports that put each page on a sheet of its own.
// Texts are Unicode and kept whole up to Excel's 32,767 characters a cell (in
// the shared string table, continued over as many records as they need); the
// whole file is built in memory and written whole or not at all.
class XlsBook {
public:
    XlsBook();
    ~XlsBook();
    XlsBook(const XlsBook&) = delete;
    XlsBook& operator=(const XlsBook&) = delete;

    static constexpr int kMaxCellText = 32767;

    // Starts the next sheet; later cells go there. A name Excel cannot take
    // (empty, over 31 characters, one of []:*?/\, an apostrophe at either
    // end, a repeat) is made into one it can, never cut inside a character.
    void addSheet(const QString& name);
    void label(int row, int col, const QString& text);
    void number(int row, int col, double value);
    // Throws ExportError, naming the file and the cause. Returns how many
    // label cells do not hold their text whole (cut at kMaxCellText, or a
    // broken character written as U+FFFD).
    int save(const QString& path);

private:
    struct Sheet;
    std::vector<Sheet> m_sheets;
    QStringList m_strings;              // the shared string table, in order
    QHash<QString, quint32> m_stringAt;
    quint32 m_stringRefs = 0;
    int m_cut = 0;
};
