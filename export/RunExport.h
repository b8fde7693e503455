#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "TableCells.h"
#include "TableFormat.h"

namespace sonotime {

struct Run;
struct ResultsOverRuns;

// The files runs are exported to: the CLI's three text tables, or a workbook.
enum class ExportFormat { Tsv, Csv, CsvSemicolon, Xlsx };

// ".tsv", ".csv", ".csv", ".xlsx".
std::string_view ExportFormatExtension(ExportFormat format);

// A run's own table: the crossing table of a run with one gate, the gates table of one with two,
// with units in the header and times to the microsecond; a run that leaves passages out of its
// results has a last column "left out" that marks them "yes".
void WriteRunTable(const Run& run, TableCells& table);

// The runs' tables as text in `format` (not the clipboard's), each followed by an empty row and
// the run's results (the table BuildExperimentResultsTable writes, from ExperimentResultsOf):
// one run's alone; several, each headed by a row that names the run and followed by an empty row.
// With `overRuns`, a section follows after an empty row, as the workbook's sheet holds it: a row
// "Results over runs", the table of a row a run with its value and result, an empty row and the law
// fitted, a row a parameter. A spreadsheet reads each section's rows under the section's own header
// row.
std::string BuildRunsText(std::span<const Run> runs, TableFormat format,
                          const ResultsOverRuns* overRuns = nullptr);

// Writes `runs` to `file`: as text, or as a workbook with a sheet of the runs and a sheet per run;
// with `overRuns`, the results over runs follow the runs' tables (text) or have their own sheet.
// The file is written beside `file` and takes its place only when complete, so a failure leaves
// whatever was there before. Returns an empty string, or "Cannot export to "file": reason".
std::string ExportRuns(const std::filesystem::path& file, std::span<const Run> runs,
                       ExportFormat format, const ResultsOverRuns* overRuns = nullptr);

}  // namespace sonotime
