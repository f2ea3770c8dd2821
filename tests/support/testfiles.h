#pragma once
#include <QByteArray>
#include <QString>

// A file's bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);
// Replaces a file's bytes; a failure fails the running test.
void writeFile(const QString& path, const QByteArray& bytes);

// While it lives, no file of this process can grow past `bytes`: a write past
// the limit fails (EFBIG) the way a write to a full disk does, and the size
// already written stays. Unix only; elsewhere active() is false.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return m_active; }

private:
    bool m_active = false;
    qint64 m_old = -1;
};
