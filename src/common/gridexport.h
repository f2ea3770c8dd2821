#pragma once
#include <QString>
#include <functional>

class ListGrid;
class QPushButton;
class QWidget;

// Writes what the grid shows into an .xls file the user names: a title row
// over every column (hidden ones leave their sheet column empty) and every
// loaded row, cells typed by their fields. Then says "数据导出完毕！" (with how
// many cells were cut or lost characters, if any) and opens the file's folder. An empty grid does nothing; a file that cannot be written
// shows the error in the "错误" box and nothing else.
void ExportGridToXls(const ListGrid& grid, QWidget* parent = nullptr);

// Writes the grid's title row, rows and footer row into a file whose format
// the user picks in the save dialog (xls, txt, csv, htm, rtf); asks before
// replacing a file, says "导出成功  " (with how many cells were cut or lost
// characters, if any) and opens the file's folder.
void ExportGridToFile(const ListGrid& grid, QWidget* parent);

// The list windows' "导出Excel" and "返回": the first exports grid with
// ExportGridToFile when it holds rows and exportable (where given) agrees,
// the second closes window.
void wireExportAndBack(QWidget* window, const ListGrid* grid, QPushButton* exportButton, QPushButton* backButton,
                       std::function<bool()> exportable = {});

// The save-dialog filter of ExportGridToFile, one entry per format.
QString exportFileFilter();
// The extension rule: name, unless its last three characters are already the
// extension (in any case), then name + "." + extension.
QString exportFileName(const QString& name, const QString& extension);
