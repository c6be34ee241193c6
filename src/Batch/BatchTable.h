// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Batch/BatchCsv.h"
#include "gapscore_Form/Analysis/Analysis.h"
#include "gapscore_Form/Analysis/BatchColumns.h"

// The field texts of one row, in worksheet order, as the checks read them.
using BatchInputTexts = FieldTexts;

// The results of a row: the batch's columns (ComputeBatchColumns).
inline constexpr std::size_t BatchResultCount = ResultColumnCount;
using BatchResultValues = ResultColumns;

// The eight input columns, in worksheet order.
const std::array<std::string_view, AnalysisFieldCount>& BatchInputColumns();

// The output columns after the input's own (and, with --controls, the six control values), in
// order: z_x, z_y, t, p_one_tailed, p_two_tailed, percent_more_extreme, lower_95, upper_95.
const std::array<std::string_view, BatchResultCount>& BatchResultColumns();

// The six values of the control sample, as texts, in worksheet order.
using ControlTexts = std::array<std::string, 6>;

// Where the inputs are in the table, and what the output's columns are.
struct BatchLayout {
    std::size_t inputColumnCount = 0;                          // the header row's cells
    std::array<std::size_t, AnalysisFieldCount> inputColumn{}; // --controls: NoBatchColumn
    std::optional<ControlTexts> controls;
    // The delimiter between the cells, of the input and of the output.
    char delimiter = ',';
    // A ',' in a number cell is its decimal point, and the output writes its numbers with a
    // decimal comma, as the spreadsheet that wrote the file reads them (DecideDecimalMark).
    bool decimalComma = false;
    // The row whose input cell showed the decimal mark; 0 when none did.
    std::size_t decimalMarkRow = 0;
    std::vector<std::string> outputHeader;
};
constexpr std::size_t NoBatchColumn = static_cast<std::size_t>(-1);

// One data row.
struct BatchRow {
    std::size_t rowNumber = 0; // the row a spreadsheet shows it on (CsvRecord::rowNumber)
    // The output's first cells: the input's own (as many as the header has), then with
    // --controls the six control values.
    std::vector<std::string> cells;
    BatchInputTexts inputs;
    std::string error; // why the row cannot be analysed at all, else empty
};

// Splits the --controls value "mean_x,sd_x,mean_y,sd_y,r,n" into its six texts (kept as
// written; the field checks read them). Throws BatchFileError unless there are six.
ControlTexts ParseControls(std::string_view text);

// The layout for this header row. With controls, the table must have `score_x` and `score_y`
// and none of the six control columns; without, all eight. Throws BatchFileError when a
// required column is missing, a column name appears twice, a control column meets
// --controls, or a column has the name of an output column (z_x ... upper_95, error); the
// message for a missing column says how the header row was split (by which delimiter, into
// which names), since a file split by the wrong delimiter shows itself there. The delimiter is
// ';' with decimalComma and ',' without, unless given.
BatchLayout MakeBatchLayout(const std::vector<std::string>& header,
                            const std::optional<ControlTexts>& controls, bool decimalComma,
                            char delimiter = '\0');

// The decimal mark a data row shows in its input cells: ',' (true) or '.' (false) in the
// first of its number cells that holds either (the last of the two where a cell holds both,
// as in "1.234,5"); nothing where none does. Cells of other columns (dates, names) are not
// looked at.
std::optional<bool> RowShowsDecimalComma(const BatchLayout& layout,
                                         const std::vector<std::string>& cells);

// Sets the layout's decimal mark from the data rows: a ','-separated file always has '.';
// other files take the mark of the first row that shows one (RowShowsDecimalComma), and
// whenUnseen where no row does.
void DecideDecimalMark(BatchLayout& layout, const std::vector<CsvRecord>& rows, bool whenUnseen);

// True when every cell is empty (a spreadsheet's trailing ",,,,,," rows): such rows are skipped.
bool IsEmptyRow(const std::vector<std::string>& cells);

// The row from its cells. A row shorter than the header gives empty texts for its missing
// cells; a row with more non-empty cells than the header is not analysed (its error says why:
// most often a cell holding the delimiter without quotes, which shifts every later cell).
BatchRow MakeBatchRow(const BatchLayout& layout, std::vector<std::string> cells,
                      std::size_t rowNumber);

// The data rows of a CsvReader, of which the first are read ahead until one shows the decimal
// mark (at most LookaheadRows rows and LookaheadBytes bytes, so that memory stays bounded),
// which then decides the layout's (DecideDecimalMark). A table whose first LookaheadRows rows
// hold whole numbers only is taken to have whenUnseen.
class DecimalMarkLookahead {
public:
    static constexpr std::size_t LookaheadRows = 10000;
    static constexpr std::size_t LookaheadBytes = 16 << 20;

    DecimalMarkLookahead(CsvReader& reader, BatchLayout& layout, bool whenUnseen);
    // The next data row (empty ones included), in order; nothing at the end.
    std::optional<CsvRecord> Next();

private:
    CsvReader& reader_;
    std::deque<CsvRecord> ahead_;
};

// The rows of a whole table held in memory, empty rows left out (tests and benchmarks); the
// decimal mark as DecideDecimalMark finds it.
std::vector<BatchRow> MapBatchRows(const CsvTable& table,
                                   const std::optional<ControlTexts>& controls);
