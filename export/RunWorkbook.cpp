/*
 * Writes runs into an xlsx workbook: a sheet of all runs, one of the results over runs if asked
 * for, then a sheet per run. WorkbookSheet puts the TableCells interface over a worksheet, so the
 * table writers that make the text exports fill the sheets as well. The sheets share the title
 * format and a store of number formats, all owned by the workbook. Nothing may use a sheet or a
 * format after workbook_close, which also writes the file.
 */
#include "RunWorkbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "ResultsText.h"
#include "Run.h"
#include "RunExport.h"
#include "RunResults.h"
#include "RunsResultsTable.h"
#include "RunsTable.h"
#include "TableCells.h"

namespace sonotime {
namespace {

// Excel's limit on a sheet's name, counted in characters and not in bytes.
constexpr std::size_t MaxSheetNameCharacters = 31;

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The first `count` characters of UTF-8 `text`.
std::string FirstCharacters(const std::string& text, std::size_t count) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the first byte of a character is counted, and the cut falls where character `count`
        // + 1 begins. With "aéb" and a count of 2, the 'b' at byte 3 is the third character, so
        // the three bytes of "aé" are kept.
        if (!IsContinuationByte(text[i]) && characters++ == count) {
            return text.substr(0, i);
        }
    }
    return text;
}

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A sheet's cells written row by row; the formats are the workbook's, made once.
class WorkbookSheet : public TableCells {
  public:
    // `firstRow`: where the sheet's table begins; its first row names the columns.
    WorkbookSheet(lxw_worksheet* sheet, lxw_format* title, std::map<int, lxw_format*>& fixedFormats,
                  lxw_workbook* workbook, lxw_row_t firstRow = 0)
        : sheet(sheet),
          title(title),
          fixedFormats(fixedFormats),
          workbook(workbook),
          firstRow(firstRow),
          row(firstRow) {}

    lxw_row_t Row() const { return row; }

    WorkbookSheet& Text(std::string_view text) override {
        // The library needs a terminated string, which a string_view does not promise.
        const std::string cell(text);
        worksheet_write_string(sheet, row, column++, cell.c_str(),
                               row == firstRow ? title : nullptr);
        return *this;
    }
    WorkbookSheet& Fixed(double value, int decimals) override {
        // A number cell cannot hold NaN or infinity, so the cell is left out. The column still
        // moves on, or the rest of the row would shift left.
        if (std::isfinite(value)) {
            worksheet_write_number(sheet, row, column, value, FixedFormat(decimals));
        }
        ++column;
        return *this;
    }
    // The number of digits is ignored: the sheet keeps the full double and the spreadsheet chooses
    // how to show it.
    WorkbookSheet& General(double value, int) override {
        if (std::isfinite(value)) {
            worksheet_write_number(sheet, row, column, value, nullptr);
        }
        ++column;
        return *this;
    }
    WorkbookSheet& Integer(long long value) override {
        worksheet_write_number(sheet, row, column++, static_cast<double>(value), nullptr);
        return *this;
    }
    WorkbookSheet& Empty() override {
        ++column;
        return *this;
    }
    WorkbookSheet& EndRow() override {
        ++row;
        column = 0;
        return *this;
    }

  private:
    lxw_format* FixedFormat(int decimals) {
        // A new key starts as a null pointer, so each count of decimals makes one format: 6 gives
        // "0.000000" and 0 gives "0".
        auto& format = fixedFormats[decimals];
        if (format == nullptr) {
            format = workbook_add_format(workbook);
            const std::string pattern = decimals > 0 ? "0." + std::string(decimals, '0') : "0";
            format_set_num_format(format, pattern.c_str());
        }
        return format;
    }

    lxw_worksheet* sheet;
    lxw_format* title;
    // Shared by the sheets of one workbook; its pointers are valid only until that workbook is
    // closed.
    std::map<int, lxw_format*>& fixedFormats;
    lxw_workbook* workbook;
    lxw_row_t firstRow;
    lxw_row_t row;
    lxw_col_t column = 0;
};

}  // namespace

// Makes a name Excel accepts: forbidden characters become '_', apostrophes at either end are
// dropped, and a name left empty becomes "Sheet". "a/b" gives "a_b".
std::string SheetName(std::string_view wanted, const std::set<std::string>& taken) {
    std::string name;
    for (const char c : wanted) {
        const bool forbidden = std::string_view("[]:*?/\\").find(c) != std::string_view::npos ||
                               (static_cast<unsigned char>(c) < 0x20);
        name.push_back(forbidden ? '_' : c);
    }
    while (!name.empty() && name.front() == '\'') {
        name.erase(name.begin());
    }
    while (!name.empty() && name.back() == '\'') {
        name.pop_back();
    }
    if (name.empty()) {
        name = "Sheet";
    }
    // Excel treats names that differ only in case as the same, so both sides are compared in lower
    // case.
    std::set<std::string> takenLowered;
    for (const std::string& other : taken) {
        takenLowered.insert(Lowered(other));
    }
    for (int copy = 1;; ++copy) {
        const std::string suffix = copy == 1 ? "" : " (" + std::to_string(copy) + ")";
        // The suffix counts towards the limit. If "Run 3" is taken, the second try is "Run 3 (2)";
        // a long name is first cut to 31 - 4 = 27 characters. The suffix is plain ASCII, so its
        // bytes are its characters.
        std::string candidate = FirstCharacters(name, MaxSheetNameCharacters - suffix.size());
        // A cut inside a name may leave an apostrophe at the end.
        while (!candidate.empty() && candidate.back() == '\'') {
            candidate.pop_back();
        }
        candidate += suffix;
        if (takenLowered.count(Lowered(candidate)) == 0) {
            return candidate;
        }
    }
}

std::string WriteRunWorkbook(const std::filesystem::path& file, std::span<const Run> runs,
                             const ResultsOverRuns* overRuns) {
    lxw_workbook* workbook = workbook_new(file.c_str());
    if (workbook == nullptr) {
        return "the workbook cannot be made";
    }
    lxw_format* title = workbook_add_format(workbook);
    format_set_bold(title);
    std::map<int, lxw_format*> fixedFormats;
    std::set<std::string> taken;

    // Each name is recorded as it is given out, so two runs with the same number still get
    // different sheets. The top row is frozen to keep the column names in view.
    const auto addSheet = [&](std::string_view wanted) {
        const std::string name = SheetName(wanted, taken);
        taken.insert(name);
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.c_str());
        if (sheet != nullptr) {
            worksheet_freeze_panes(sheet, 1, 0);
        }
        return sheet;
    };

    lxw_worksheet* runsSheet = addSheet("Runs");
    if (runsSheet == nullptr) {
        // Closing is also what frees the workbook, so each early return needs it. Its result is
        // not looked at, as a failure is being reported already.
        workbook_close(workbook);
        return "the workbook cannot be made";
    }
    WorkbookSheet runsCells(runsSheet, title, fixedFormats, workbook);
    WriteRunsTable(runs, runsCells);
    worksheet_set_column(runsSheet, 1, 1, 20, nullptr);
    if (overRuns != nullptr) {
        lxw_worksheet* sheet = addSheet(ResultsOverRunsTitle);
        if (sheet == nullptr) {
            workbook_close(workbook);
            return "the workbook cannot be made";
        }
        // The fit's table below the runs', after an empty row, its column names in bold too.
        const RunsFit fit = RunsFitOf(runs, overRuns->law, overRuns->quantity);
        WorkbookSheet cells(sheet, title, fixedFormats, workbook);
        WriteRunsResultsTable(runs, overRuns->quantity, fit, cells);
        cells.EndRow();
        // Starts a second table on the same sheet, with its own title row. If the first table
        // leaves the row at 4, the EndRow above moves it to 5: row 4 stays empty and row 5 is
        // written in bold.
        WorkbookSheet fitCells(sheet, title, fixedFormats, workbook, cells.Row());
        WriteRunsFitTable(fit, fitCells);
        worksheet_set_column(sheet, 0, 8, 14, nullptr);
    }
    for (const Run& run : runs) {
        lxw_worksheet* sheet = addSheet("Run " + std::to_string(run.number));
        if (sheet == nullptr) {
            workbook_close(workbook);
            return "the workbook cannot be made";
        }
        // The run's results below its table, after an empty row, their column names in bold too.
        WorkbookSheet cells(sheet, title, fixedFormats, workbook);
        WriteRunTable(run, cells);
        cells.EndRow();
        WorkbookSheet resultCells(sheet, title, fixedFormats, workbook, cells.Row());
        WriteExperimentResultsTable(ExperimentResultsOf(run), resultCells);
        // Columns 0 to 11 are the twelve of the results table.
        worksheet_set_column(sheet, 0, 11, 12, nullptr);
    }
    // The file is put together only here, so a full disk or a bad path shows up now and not while
    // cells are written.
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        return std::string("the workbook cannot be written (") + lxw_strerror(error) + ")";
    }
    return {};
}

}  // namespace sonotime
