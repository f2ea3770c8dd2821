/*
 * Turns file errors into Chinese causes and drives a QSaveFile so a file is replaced only after
 * every step succeeds. open, write and commit each stop early once failed() holds, so the first
 * message sticks and later calls return false without touching the file. fail and the destructor
 * cancel the temporary file while it is open. saveWholeFile runs open, write and commit in that
 * order and copies the message out.
 */
#include "platform/base/filesaver.h"
#include <QDir>
#include <cerrno>

namespace {

struct Cause {
    int code;
    const char* text;
};

// The system errors a save meets in practice.
const Cause kCauses[] = {
    {ENOSPC, "磁盘空间不足"},
#ifdef EDQUOT
    {EDQUOT, "超出磁盘配额"},
#endif
    {EROFS, "只读文件系统"},
    {EACCES, "没有写入权限"},
    {EPERM, "没有写入权限"},
    {ENOENT, "文件夹不存在"},
    {ENOTDIR, "路径中有一项不是文件夹"},
    {EISDIR, "同名的文件夹已存在"},
    {EFBIG, "文件超出系统允许的大小"},
    {EIO, "磁盘读写出错"},
    {ENAMETOOLONG, "文件名太长"},
    {EMFILE, "打开的文件太多"},
    {ENFILE, "打开的文件太多"},
    {EBUSY, "文件正被使用"},
#ifdef ETXTBSY
    {ETXTBSY, "文件正被使用"},
#endif
};

} // namespace

QString fileErrorCause(QFileDevice::FileError error, const QString& systemText)
{
    // Qt reports a system error by its text (translated when Qt's translations
    // are loaded), so compare with the same function's text for each code.
    for (const Cause& c : kCauses)
        if (systemText == qt_error_string(c.code))
            return QString::fromUtf8(c.text);
    // Only the part of QSaveFile's own message before its placeholder is compared, so it matches
    // whatever file name the text carries; an empty prefix would match every text, hence the
    // check.
    const QString notWritable = QSaveFile::tr("Existing file %1 is not writable");
    const QString notWritablePrefix = notWritable.left(notWritable.indexOf(QLatin1String("%1")));
    if (!notWritablePrefix.isEmpty() && systemText.startsWith(notWritablePrefix))
        return QStringLiteral("文件是只读的");
    if (systemText == QSaveFile::tr("Filename refers to a directory"))
        return QStringLiteral("同名的文件夹已存在");
    // Only these two error kinds have a cause of their own when the text is not recognised; other
    // kinds fall through to the text itself.
    switch (error) {
    case QFileDevice::ResourceError: return QStringLiteral("磁盘空间不足");
    case QFileDevice::PermissionsError: return QStringLiteral("没有写入权限");
    default: break;
    }
    // An empty text or the literal "Unknown error" gives a cause by stage: OpenError means the
    // file could not be created, any other error a failed write.
    if (!systemText.isEmpty() && systemText != QLatin1String("Unknown error"))
        return systemText;
    return error == QFileDevice::OpenError ? QStringLiteral("文件无法创建") : QStringLiteral("写入失败");
}

QString fileSaveMessage(const QString& path, const QString& cause)
{
    return QStringLiteral("无法保存文件“%1”：%2").arg(QDir::toNativeSeparators(path), cause);
}

FileSaver::FileSaver(const QString& path) : m_path(path), m_file(path) {}

FileSaver::~FileSaver()
{
    if (m_file.isOpen())
        m_file.cancelWriting();
}

void FileSaver::failFromFile()
{
    fail(fileErrorCause(m_file.error(), m_file.errorString()));
}

void FileSaver::fail(const QString& cause)
{
    // Only the first failure's message is kept.
    if (m_error.isEmpty())
        m_error = fileSaveMessage(m_path, cause);
    if (m_file.isOpen())
        m_file.cancelWriting();
}

bool FileSaver::open()
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        failFromFile();
        return false;
    }
    return true;
}

bool FileSaver::write(const char* data, qint64 size)
{
    // Writing after a failure, or before open, returns false without a new message.
    if (failed() || !m_file.isOpen())
        return false;
    // A short count is not an error yet: the next call reports why it stopped.
    while (size > 0) {
        const qint64 n = m_file.write(data, size);
        // Zero bytes written would loop forever, so it counts as a failure just like -1.
        if (n <= 0) {
            failFromFile();
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool FileSaver::commit()
{
    if (failed() || !m_file.isOpen())
        return false;
    // Flush and an error check come before commit, so a failure the device has already recorded
    // stops the rename.
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError || !m_file.commit()) {
        failFromFile();
        return false;
    }
    return true;
}

bool saveWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    FileSaver saver(path);
    if (saver.open() && saver.write(bytes) && saver.commit())
        return true;
    if (error)
        *error = saver.errorMessage();
    return false;
}
