#pragma once
#include "platform/base/reporttemplate.h"
#include <QPageLayout>

class QWidget;

// The statement of account is printed across the page.
inline constexpr QPageLayout::Orientation kStatementPaper = QPageLayout::Landscape;

// The preview of the print tables' data under a template: the template's
// faults and why a default stands in are told above the pages.
void showStatementPreview(QWidget* parent, const Report::Data& data, const Report::Loaded& templ);
