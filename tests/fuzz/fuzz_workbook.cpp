// libFuzzer entry point for the workbook reader: every input is written to a
// file (freexl reads only from paths) and read like a workbook a user chose.
// A clean WorkbookError is an expected outcome; anything else is a finding.
//
// By default freexl runs in its child process, as in the program, so this
// checks that no damaged file gets past the isolation. With
// VELNARO_FUZZ_IN_PROCESS=1 freexl runs in the fuzzer's own process, where
// the sanitizers and coverage see it: that hunts faults in freexl itself.
#include "workbook.h"
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <pthread.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Inputs that make freexl loop should not stall the run for the full 20 s.
    Workbook::setReadTimeoutMs(3000);
    // A fault of freexl inside the reader's child is the isolation working:
    // the child must not report it to libFuzzer as a crash of the run.
    pthread_atfork(nullptr, nullptr, [] { __sanitizer_set_death_callback(nullptr); });
    return 0;
}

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
    static const Workbook::Isolation isolation = qEnvironmentVariableIntValue("VELNARO_FUZZ_IN_PROCESS")
        ? Workbook::Isolation::InProcess
        : Workbook::Isolation::ChildProcess;
    try {
        const Workbook wb(path, isolation);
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
