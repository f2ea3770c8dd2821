#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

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

// While it lives, path() is a folder on a file system of its own that is
// full: a file can be created there, but writing to it fails with "No space
// left on device" as on a full disk. A small tmpfs, so Linux and root only;
// elsewhere active() is false.
class FullFolder {
public:
    FullFolder();
    ~FullFolder();
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;
    bool active() const { return m_mounted; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
