// From a CSV table to the rows of the batch: the columns found by their header names.
//
// Columns: the eight inputs in worksheet order (`mean_x`, `sd_x`, `mean_y`, `sd_y`, `r`, `n`,
// `score_x`, `score_y`), or only `score_x` and `score_y` when the control sample is given once
// on the command line (--controls). Header names are matched without regard to case and to
// blanks around them. Every column of the input (an id, a clinician's name, a visit date) is
// carried through to the output in its place; the results follow.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Batch/BatchCsv.h"

// The eight input columns, in worksheet order.
const std::array<std::string_view, 8>& BatchInputColumns();

// The output columns after the input's own (and, with --controls, the six control values), in
// order: z_x, z_y, t, p_one_tailed, p_two_tailed, percent_more_extreme, lower_95, upper_95.
const std::array<std::string_view, 8>& BatchResultColumns();

// The six values of the control sample, as texts, in worksheet order.
using ControlTexts = std::array<std::string, 6>;

// Where the inputs are in the table, and what the output's columns are.
struct BatchLayout {
    std::size_t inputColumnCount = 0;         // the header row's cells
    std::array<std::size_t, 8> inputColumn{}; // a control given by --controls: NoBatchColumn
    std::optional<ControlTexts> controls;
    // Semicolon-separated: a ',' in a number cell is its decimal point, and the output writes
    // its numbers with a decimal comma, as the spreadsheet that wrote the file reads them.
    bool decimalComma = false;
    std::vector<std::string> outputHeader;
};
constexpr std::size_t NoBatchColumn = static_cast<std::size_t>(-1);

// One data row.
struct BatchRow {
    std::size_t rowNumber = 0; // in the file, the header being row 1
    // The output's first cells: the input's own (as many as the header has), then with
    // --controls the six control values.
    std::vector<std::string> cells;
    std::array<std::string, 8> inputs; // the eight field texts as the checks read them
    std::string error;                 // why the row cannot be analysed at all, else empty
};

// Splits the --controls value "mean_x,sd_x,mean_y,sd_y,r,n" into its six texts (kept as
// written; the field checks read them). Throws BatchFileError unless there are six.
ControlTexts ParseControls(std::string_view text);

// The layout for this header row. With controls, the table must have `score_x` and `score_y`
// and none of the six control columns; without, all eight. Throws BatchFileError when a
// required column is missing, a column name appears twice, a control column meets
// --controls, or a column has the name of an output column (z_x ... upper_95, error).
BatchLayout MakeBatchLayout(const std::vector<std::string>& header,
                            const std::optional<ControlTexts>& controls, bool decimalComma);

// True when every cell is empty (a spreadsheet's trailing ",,,,,," rows): such rows are skipped.
bool IsEmptyRow(const std::vector<std::string>& cells);

// The row from its cells. A row shorter than the header gives empty texts for its missing
// cells; a row with more non-empty cells than the header is not analysed (its error says why:
// most often a cell holding the delimiter without quotes, which shifts every later cell).
BatchRow MakeBatchRow(const BatchLayout& layout, std::vector<std::string> cells,
                      std::size_t rowNumber);

// The rows of a whole table held in memory, empty rows left out (tests and benchmarks).
std::vector<BatchRow> MapBatchRows(const CsvTable& table,
                                   const std::optional<ControlTexts>& controls);
