/*
 * Helpers that let a test read and write whole files and make writes fail as they would on a full
 * disk. Writes fail either because the process's file-size limit is lowered or because a tiny
 * tmpfs is mounted and filled. Both failure makers are scoped objects: the constructor sets the
 * condition up and records whether it took, and the destructor undoes only what was actually set
 * up.
 */
#include "testfiles.h"
#include <QFile>
#include <QTest>
#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // QVERIFY and QCOMPARE return from this function on failure, so the caller keeps running after
    // a failed write; only the test's result records it.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
#ifdef Q_OS_UNIX
    // Without this the write past the limit kills the process (SIGXFSZ).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // If the current limit cannot be read, nothing is changed and m_active stays false, so the
    // destructor restores nothing.
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_old = qint64(limit.rlim_cur);
    // Only the soft limit is lowered and the hard limit is kept, which is what lets the destructor
    // raise the soft limit back to m_old without privilege.
    limit.rlim_cur = rlim_t(bytes);
    m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
#else
    Q_UNUSED(bytes);
#endif
}

FileSizeLimit::~FileSizeLimit()
{
#ifdef Q_OS_UNIX
    if (!m_active)
        return;
    rlimit limit{};
    // Reads the limits again so that the hard limit is passed back unchanged.
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_old);
    setrlimit(RLIMIT_FSIZE, &limit);
#endif
}

FullFolder::FullFolder()
{
#ifdef Q_OS_LINUX
    if (!m_dir.isValid())
        return;
    const QByteArray where = QFile::encodeName(m_dir.path());
    // Mounting needs root; if it fails, the folder stays an ordinary temporary folder and active()
    // is false.
    m_mounted = ::mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k") == 0;
    if (!m_mounted)
        return;
    // Filled up to its last byte.
    QFile filler(m_dir.path() + QStringLiteral("/filler"));
    // Unbuffered sends each block to the file system at once, so the loop ends at the first short
    // or failed write instead of at a later flush.
    if (filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    }
#endif
}

FullFolder::~FullFolder()
{
#ifdef Q_OS_LINUX
    // The unmount is lazy (MNT_DETACH), so it takes effect even if a file there is still open;
    // after this body the QTemporaryDir member removes the folder.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
#endif
}
