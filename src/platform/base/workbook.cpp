#include "workbook.h"
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <freexl.h>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Our own failures beside freexl's codes (all negative, down to -26).
constexpr int kPasswordProtected = -1001;
constexpr int kTooLarge = -1002;

// BIFF8 holds at most 65536 rows and 256 columns; older versions fewer.
constexpr unsigned int kMaxRows = 65536;
constexpr unsigned int kMaxColumns = 256;

std::atomic<int> g_timeoutMs{20000};

QString damaged()
{
    return QStringLiteral("文件已损坏或不完整");
}

QString notAWorkbook()
{
    return QStringLiteral("不是Excel 97-2003工作簿（.xls）文件");
}

QString reasonFor(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("文件无法打开");
    case FREEXL_INSUFFICIENT_MEMORY:
    case kTooLarge:
        return QStringLiteral("文件过大或已损坏");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
        return notAWorkbook();
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("文件中没有Excel工作簿");
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX:
        return QStringLiteral("工作簿中没有工作表");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("文件中的文字编码无法识别");
    case kPasswordProtected:
        return QStringLiteral("工作簿有密码保护");
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_BIFF_INVALID_BOF:
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_ILLEGAL_SST_INDEX:
    case FREEXL_ILLEGAL_CELL_ROW_COL:
    case FREEXL_ILLEGAL_RK_VALUE:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
    case FREEXL_CRAFTED_FILE:
        return damaged();
    default:
        return QStringLiteral("读取出错（代码 %1）").arg(code);
    }
}

[[noreturn]] void fail(int code)
{
    throw WorkbookError(reasonFor(code), code > -1000 ? code : 0);
}

// Turns away, before freexl sees them, files that are no workbook at all
// and compound files whose header counts more sectors than the file holds:
// freexl follows such counts into endless allocation.
void checkHeader(const QString& path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(FREEXL_FILE_NOT_FOUND);
    const QByteArray h = f.read(512);
    static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (h.size() >= 8 && std::memcmp(h.constData(), signature, 8) == 0) {
        if (h.size() < 512)
            fail(FREEXL_CRAFTED_FILE);
        auto u32 = [&h](int at) { return qFromLittleEndian<quint32>(h.constData() + at); };
        const int shift = qFromLittleEndian<quint16>(h.constData() + 0x1E);
        if (shift != 9 && shift != 12)
            fail(FREEXL_CRAFTED_FILE);
        const qint64 sectorSize = qint64(1) << shift;
        const qint64 sectors = (size - 1) / sectorSize; // the header takes the first
        if (sectors < 1 || u32(0x2C) > sectors || u32(0x30) >= sectors || u32(0x40) > sectors
            || u32(0x48) > sectors)
            fail(FREEXL_CRAFTED_FILE);
        return;
    }
    // BIFF2 to BIFF4 files are a bare record stream that opens with BOF.
    if (h.size() >= 4 && uchar(h[0]) == 0x09
        && (h[1] == 0x00 || h[1] == 0x02 || h[1] == 0x04 || h[1] == 0x08))
        return;
    fail(FREEXL_INVALID_CFBF_HEADER);
}

// ---- Reading with freexl. Plain C++ without Qt: it runs in the child. ----
//
// It answers with a payload: 'E' and a code; or 'S', the non-empty cells in
// row order, and 'Z'. A cell is row (u32), column (u16), freexl's type (u8),
// then an int32, a double, or a length (u32) and that many bytes of UTF-8.

template <class T>
void put(std::string& out, T v)
{
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

std::string failure(int code)
{
    std::string out(1, 'E');
    put(out, int32_t(code));
    return out;
}

// freexl wants its handle closed even when the open failed.
class XlsHandle {
public:
    XlsHandle() = default;
    XlsHandle(const XlsHandle&) = delete;
    XlsHandle& operator=(const XlsHandle&) = delete;
    ~XlsHandle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    const void** out() { return &m_handle; }
    const void* get() const { return m_handle; }
private:
    const void* m_handle = nullptr;
};

std::string readWithFreexl(const char* path)
{
    XlsHandle xls;
    int rc = freexl_open(path, xls.out());
    if (rc != FREEXL_OK)
        return failure(rc);

    unsigned int value = 0;
    if ((rc = freexl_get_info(xls.get(), FREEXL_BIFF_PASSWORD, &value)) != FREEXL_OK)
        return failure(rc);
    if (value == FREEXL_BIFF_OBFUSCATED)
        return failure(kPasswordProtected);
    if ((rc = freexl_get_info(xls.get(), FREEXL_BIFF_SHEET_COUNT, &value)) != FREEXL_OK)
        return failure(rc);
    if (value == 0)
        return failure(FREEXL_BIFF_ILLEGAL_SHEET_INDEX);
    if ((rc = freexl_select_active_worksheet(xls.get(), 0)) != FREEXL_OK)
        return failure(rc);

    unsigned int rows = 0;
    unsigned short columns = 0;
    if ((rc = freexl_worksheet_dimensions(xls.get(), &rows, &columns)) != FREEXL_OK)
        return failure(rc);
    if (rows > kMaxRows || columns > kMaxColumns)
        return failure(kTooLarge);

    std::string out(1, 'S');
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if ((rc = freexl_get_cell_value(xls.get(), r, c, &v)) != FREEXL_OK)
                return failure(rc);
            if (v.type == FREEXL_CELL_NULL)
                continue;
            put(out, uint32_t(r));
            put(out, uint16_t(c));
            put(out, uint8_t(v.type));
            switch (v.type) {
            case FREEXL_CELL_INT:
                put(out, int32_t(v.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                put(out, v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                const char* s = v.value.text_value;
                const size_t n = s ? std::strlen(s) : 0;
                put(out, uint32_t(n));
                out.append(s ? s : "", n);
                break;
            }
            default:
                return failure(FREEXL_CRAFTED_FILE);
            }
        }
    }
    out.push_back('Z');
    return out;
}

#ifdef Q_OS_UNIX

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return m_fd; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
private:
    int m_fd;
};

// A child still running when we give up is killed; every child is reaped.
class Child {
public:
    explicit Child(pid_t pid) : m_pid(pid) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
    }
    int wait()
    {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return status;
    }
private:
    pid_t m_pid;
};

// The child may use this much memory beyond what the program already has.
void capChildMemory()
{
    constexpr rlim_t extra = rlim_t(2) << 30;
    char buf[4096];
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return;
    buf[n] = '\0';
    const char* line = std::strstr(buf, "VmData:");
    if (!line)
        return;
    const rlim_t dataKb = std::strtoull(line + 7, nullptr, 10);
    const rlimit limit{dataKb * 1024 + extra, dataKb * 1024 + extra};
    ::setrlimit(RLIMIT_DATA, &limit);
}

[[noreturn]] void runChild(int out, const std::string& path)
{
    // A crash here must end this process quietly, not run the program's own
    // crash handling (the test framework's, a crash reporter's).
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP})
        ::signal(sig, SIG_DFL);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    capChildMemory();

    const std::string payload = readWithFreexl(path.c_str());
    const char* p = payload.data();
    size_t left = payload.size();
    while (left > 0) {
        const ssize_t n = ::write(out, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ::_exit(3);
        p += n;
        left -= size_t(n);
    }
    ::_exit(0);
}

std::string readInChild(const std::string& path)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw WorkbookError(QStringLiteral("系统资源不足"));
    Fd in(fds[0]);
    Fd out(fds[1]);

    const pid_t pid = ::fork();
    if (pid < 0)
        throw WorkbookError(QStringLiteral("系统资源不足"));
    if (pid == 0) {
        in.reset();
        runChild(out.get(), path);
    }
    Child child(pid);
    out.reset(); // so the end of the child's answer reads as end of file

    std::string payload;
    QDeadlineTimer deadline(g_timeoutMs.load());
    char buf[65536];
    for (;;) {
        pollfd p{in.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::min<qint64>(deadline.remainingTime(), 1 << 30)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            fail(FREEXL_CFBF_READ_ERROR);
        if (ready == 0)
            throw WorkbookError(QStringLiteral("读取超时，文件可能已损坏"));
        const ssize_t n = ::read(in.get(), buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            fail(FREEXL_CFBF_READ_ERROR);
        if (n == 0)
            break;
        payload.append(buf, size_t(n));
    }
    const int status = child.wait();
    // Killed by a signal (freexl crashed, or ran past the memory cap) or
    // stopped early: the file is what made it fail.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(FREEXL_CRAFTED_FILE);
    return payload;
}

#endif

} // namespace

WorkbookError::WorkbookError(const QString& reason, int code)
    : std::runtime_error(QStringLiteral("无法读取Excel文件：%1").arg(reason).toStdString())
    , m_text(QStringLiteral("无法读取Excel文件：%1").arg(reason))
    , m_reason(reason)
    , m_code(code)
{
}

QDateTime WorkbookCell::toDateTime() const
{
    if (m_type == Date)
        return QDate::fromString(m_text, QStringLiteral("yyyy-MM-dd")).startOfDay();
    if (m_type == DateTime)
        return QDateTime::fromString(m_text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return {};
}

QTime WorkbookCell::toTime() const
{
    if (m_type == Time)
        return QTime::fromString(m_text, QStringLiteral("HH:mm:ss"));
    if (m_type == DateTime)
        return toDateTime().time();
    return {};
}

QString WorkbookCell::toString() const
{
    switch (m_type) {
    case Empty:
        return {};
    case Integer:
        return QString::number(qint64(m_number));
    case Double:
        return QString::number(m_number, 'g', QLocale::FloatingPointShortest);
    default:
        return m_text;
    }
}

int Workbook::readTimeoutMs()
{
    return g_timeoutMs.load();
}

void Workbook::setReadTimeoutMs(int ms)
{
    g_timeoutMs.store(ms);
}

Workbook::Workbook(const QString& path, Isolation isolation)
{
    // freexl tells a missing file and an empty one only as "cannot open" and
    // "bad header"; say which it is.
    const QFileInfo info(path);
    if (!info.exists())
        throw WorkbookError(QStringLiteral("文件不存在"), FREEXL_FILE_NOT_FOUND);
    if (!info.isFile())
        throw WorkbookError(QStringLiteral("不是文件"), FREEXL_FILE_NOT_FOUND);
    if (info.size() == 0)
        throw WorkbookError(QStringLiteral("文件是空的"));
    checkHeader(path, info.size());

    const std::string native = QFile::encodeName(path).toStdString();
#ifdef Q_OS_UNIX
    decode(isolation == Isolation::ChildProcess ? readInChild(native) : readWithFreexl(native.c_str()));
#else
    Q_UNUSED(isolation);
    decode(readWithFreexl(native.c_str()));
#endif
}

void Workbook::decode(const std::string& payload)
{
    size_t at = 0;
    auto take = [&](auto& v) {
        if (payload.size() - at < sizeof v)
            fail(FREEXL_CRAFTED_FILE);
        std::memcpy(&v, payload.data() + at, sizeof v);
        at += sizeof v;
    };
    char kind = 0;
    take(kind);
    if (kind == 'E') {
        int32_t code = 0;
        take(code);
        fail(code);
    }
    if (kind != 'S')
        fail(FREEXL_CRAFTED_FILE);

    for (;;) {
        if (at < payload.size() && payload[at] == 'Z' && at + 1 == payload.size())
            break;
        uint32_t row = 0;
        uint16_t column = 0;
        uint8_t type = 0;
        take(row);
        take(column);
        take(type);
        if (row >= kMaxRows || column >= kMaxColumns)
            fail(kTooLarge);

        WorkbookCell cell;
        if (type == FREEXL_CELL_INT) {
            int32_t v = 0;
            take(v);
            cell = WorkbookCell(WorkbookCell::Integer, v, {});
        } else if (type == FREEXL_CELL_DOUBLE) {
            double v = 0;
            take(v);
            cell = WorkbookCell(WorkbookCell::Double, v, {});
        } else {
            uint32_t n = 0;
            take(n);
            if (payload.size() - at < n)
                fail(FREEXL_CRAFTED_FILE);
            QString s = QString::fromUtf8(payload.data() + at, qsizetype(n));
            at += n;
            switch (type) {
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                // An empty text is an empty cell to everyone reading the sheet.
                if (!s.isEmpty())
                    cell = WorkbookCell(WorkbookCell::Text, 0.0, std::move(s));
                break;
            case FREEXL_CELL_DATE:
                cell = WorkbookCell(WorkbookCell::Date, 0.0, std::move(s));
                break;
            case FREEXL_CELL_DATETIME:
                cell = WorkbookCell(WorkbookCell::DateTime, 0.0, std::move(s));
                break;
            case FREEXL_CELL_TIME:
                cell = WorkbookCell(WorkbookCell::Time, 0.0, std::move(s));
                break;
            default:
                fail(FREEXL_CRAFTED_FILE);
            }
        }
        if (cell.isEmpty())
            continue;
        if (row >= m_rows.size())
            m_rows.resize(size_t(row) + 1);
        std::vector<WorkbookCell>& cells = m_rows[row];
        if (column >= cells.size())
            cells.resize(size_t(column) + 1);
        cells[column] = std::move(cell);
        m_columns = std::max(m_columns, int(cells.size()));
    }
}

const WorkbookCell& Workbook::cell(int row, int column) const
{
    static const WorkbookCell empty;
    if (row < 0 || column < 0 || row >= rowCount() || column >= int(m_rows[size_t(row)].size()))
        return empty;
    return m_rows[size_t(row)][size_t(column)];
}
