#pragma once
#include <QByteArray>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

// Writes a file whole or not at all. The bytes go to a temporary file beside
// it, which replaces the old file only when every write reached the system
// and the file was synced; after any failure the old file stays as it was and
// errorMessage() names the file and the cause in Chinese.
//
// Unbuffered on purpose: a buffered QSaveFile can report a successful commit
// after its final flush failed (full disk), and rename a short file over a
// good one.
class FileSaver {
public:
    explicit FileSaver(const QString& path);
    ~FileSaver();   // uncommitted: the temporary file is discarded
    FileSaver(const FileSaver&) = delete;
    FileSaver& operator=(const FileSaver&) = delete;

    bool open();
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    bool commit();
    // Gives up with a cause of our own (the old file stays).
    void fail(const QString& cause);

    bool failed() const { return !m_error.isEmpty(); }
    const QString& errorMessage() const { return m_error; }
    const QString& path() const { return m_path; }

private:
    void failFromFile();

    QString m_path;
    QSaveFile m_file;
    QString m_error;
};

// Writes bytes as one file through FileSaver; false with *error set on failure.
bool saveWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// "无法保存文件“path”：cause"
QString fileSaveMessage(const QString& path, const QString& cause);
// The cause of a failed open or write in Chinese, from the error and the text
// the file device reports; a text we do not know is passed on as it is.
QString fileErrorCause(QFileDevice::FileError error, const QString& systemText);
