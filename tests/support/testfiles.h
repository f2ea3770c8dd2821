#pragma once
#include <QByteArray>
#include <QString>

// A file's bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);
// Replaces a file's bytes; a failure fails the running test.
void writeFile(const QString& path, const QByteArray& bytes);
