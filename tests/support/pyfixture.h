#pragma once
#include <QString>
#include <QStringList>

// Debian's python3, which carries the readers and writers the tests use
// (python3-xlwt, python3-xlrd); a python3 earlier on PATH may lack them.
QString testPython();

// Runs a Python script with the given arguments; returns an empty string on
// success, else what went wrong (with an install hint for a missing module).
QString runPython(const QString& script, const QStringList& args = {}, QByteArray* out = nullptr);

// A script of save(name, rows) calls with the function it calls: each call
// writes one sheet of rows, cell by cell, with xlwt into the folder given as
// the script's first argument.
QString xlwtRowsScript(const char* saves);
