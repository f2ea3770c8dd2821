/*
 * Runs the Python helper scripts that tests use to make fixture files. testPython picks the
 * interpreter. runPython runs one script and turns every failure into a message, with an empty
 * string meaning success. xlwtRowsScript puts the save() helper in front of the caller's save
 * calls.
 */
#include "pyfixture.h"
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

QString testPython()
{
    // The fixed path wins over PATH; the result is empty when neither has python3.
    if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

QString runPython(const QString& script, const QStringList& args, QByteArray* out)
{
    const QString py = testPython();
    if (py.isEmpty())
        return QStringLiteral("python3 is missing (scripts/deps.sh test installs it)");
    QProcess p;
    p.start(py, QStringList{QStringLiteral("-c"), script} + args);
    // Waits up to two minutes (120000 ms) before reporting the script as hung.
    if (!p.waitForFinished(120000))
        return QStringLiteral("python3 did not finish");
    const QByteArray err = p.readAllStandardError();
    // Standard output is handed back even when the script fails, so callers can look at partial
    // output.
    if (out)
        *out = p.readAllStandardOutput();
    // Checked before the exit status, so a missing module gets the install hint instead of a bare
    // traceback.
    if (err.contains("No module named"))
        return QString::fromUtf8(err) + QStringLiteral("\ninstall the test tools with scripts/deps.sh test");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(err);
    return {};
}

QString xlwtRowsScript(const char* saves)
{
    // save() writes each row cell by cell into a sheet named lines, in a file joined onto the
    // folder passed as the script's first argument.
    static const char* const prelude = R"PY(
import os, sys, xlwt
out = sys.argv[1]
def save(name, rows):
    wb = xlwt.Workbook(encoding='utf-8')
    ws = wb.add_sheet('lines')
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            ws.write(r, c, v)
    wb.save(os.path.join(out, name))
)PY";
    return QString::fromUtf8(prelude) + QString::fromUtf8(saves);
}
