// libFuzzer entry point for the workbook reader: every input is written to a
// file and read like a workbook a user chose. A clean WorkbookError is an
// expected outcome; a sanitizer report, a hang, a memory blow-up or any
// other exception is a finding.
#include "platform/base/workbook.h"
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path =
        QDir::temp().filePath(QStringLiteral("fuzz_workbook_%1.xls").arg(qint64(getpid())));
    {
        static const bool cleanup = (std::atexit([] { QFile::remove(path); }), true);
        Q_UNUSED(cleanup);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        const Workbook wb(path);
        volatile double sink = 0;
        for (int r = 0; r < wb.rowCount(); ++r)
            for (int c = 0; c < wb.columnCount(); ++c) {
                const WorkbookCell& cell = wb.cell(r, c);
                sink = sink + cell.toDouble() + cell.toString().size() + cell.toDateTime().isValid();
            }
        if (wb.rowCount() > 65536 || wb.columnCount() > 256)
            __builtin_trap();
    } catch (const WorkbookError& e) {
        if (!e.text().startsWith(QStringLiteral("无法读取Excel文件：")) || e.reason().isEmpty())
            __builtin_trap();
    }
    return 0;
}
