#pragma once
#include "platform/base/reporttemplate.h"

class QWidget;

// The statement window's print and designer buttons. Each reads and writes
// the workstation's local statement database of the data module; a database
// error ends it in the error box and opens nothing.

// "打印" of the single-company page: prints the statement the working tables
// hold. Nothing happens when they hold none.
void printSingleStatement(QWidget* parent);
// "打印" of the batch page: the statement of the highlighted summary row's
// company (its number). Nothing happens when no summary row has it.
void printBatchStatement(const QString& partnerNo, QWidget* parent);
// "报表设计": the template editor on the current print tables.
void designStatementTemplate(QWidget* parent);
