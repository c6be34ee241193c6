// SPDX-License-Identifier: GPL-3.0-or-later
#include "Batch/BatchTable.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

// Finds the batch's inputs in a delimited table by their header names and turns its records into
// rows ready for analysis. MakeBatchLayout comes first: it records where each input sits and what
// the output's columns are, and the other steps read that layout. The decimal mark must be settled
// next, by DecideDecimalMark directly or through DecimalMarkLookahead, because MakeBatchRow
// converts number cells according to it. A header that cannot be used throws BatchFileError, while
// a row with too many filled cells only carries an error text of its own.
constexpr std::size_t ControlCount = 6;
// Compared with normalised header names, so it has to stay in lower case.
constexpr std::string_view ErrorColumn = "error";

// Trims spaces and tabs only, then lowers the case: " Mean_X " becomes "mean_x". A line break
// inside a quoted header cell stays and keeps the name from matching.
std::string NormalisedName(std::string_view name) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!name.empty() && isBlank(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && isBlank(name.back()))
        name.remove_suffix(1);
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        // tolower is undefined for negative values other than EOF, which a byte of a non-ASCII
        // header can be where char is signed; hence the cast first.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return lower;
}

// A header cell in a message: quoted, and on one line, its line breaks written as \r and \n
// (a quoted cell may hold them).
std::string Quoted(std::string_view name) {
    std::string text(1, '\'');
    for (const char c : name) {
        if (c == '\r')
            text.append("\\r");
        else if (c == '\n')
            text.append("\\n");
        else
            text.push_back(c);
    }
    text.push_back('\'');
    return text;
}

// Three names give "'a', 'b' and 'c'", two give "'a' and 'b'"; an empty list gives an empty text.
std::string NameList(const std::vector<std::string_view>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            list += i + 1 == names.size() ? " and " : ", ";
        list += Quoted(names[i]);
    }
    return list;
}

std::string WithDecimalComma(std::string text) {
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

// How the header row was split, for the message of a missing column: "the header row, split
// at ";", has 1 column: 'id,score_x,score_y'".
std::string HeaderAsRead(const std::vector<std::string>& header, char delimiter) {
    // Bounds the message for a wide table: with 12 columns it still says 12, but lists ten names
    // and then ", ...".
    constexpr std::size_t namesShown = 10;
    std::string text = "the header row, split at " + DelimiterName(delimiter) + ", has " +
                       std::to_string(header.size()) +
                       (header.size() == 1 ? " column: " : " columns: ");
    for (std::size_t i = 0; i < header.size() && i < namesShown; ++i)
        text += (i > 0 ? ", " : "") + Quoted(header[i]);
    if (header.size() > namesShown)
        text += ", ...";
    return text;
}

} // namespace

const std::array<std::string_view, AnalysisFieldCount>& BatchInputColumns() {
    static const std::array<std::string_view, AnalysisFieldCount> names = {
        "mean_x", "sd_x", "mean_y", "sd_y", "r", "n", "score_x", "score_y"};
    return names;
}

const std::array<std::string_view, BatchResultCount>& BatchResultColumns() {
    static const std::array<std::string_view, BatchResultCount> names = {
        "z_x",      "z_y",     "t", "p_one_tailed", "p_two_tailed", "percent_more_extreme",
        "lower_95", "upper_95"};
    return names;
}

ControlTexts ParseControls(std::string_view text) {
    std::vector<std::string> parts;
    // Empty parts count: "1,,3" has three, and a trailing comma adds an empty last one. A plain
    // loop keeps them, so that a missing value is left for the field checks instead of shifting
    // the later ones.
    for (;;) {
        const std::size_t comma = text.find(',');
        parts.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    // The copy below writes into an array of exactly six, so the count must be settled before it.
    if (parts.size() != ControlCount)
        throw BatchFileError("--controls needs six values separated by commas, "
                             "mean_x,sd_x,mean_y,sd_y,r,n (for example "
                             "--controls 100,15,100,15,0.6,30); it was given " +
                             std::to_string(parts.size()));
    ControlTexts controls;
    std::copy(parts.begin(), parts.end(), controls.begin());
    return controls;
}

BatchLayout MakeBatchLayout(const std::vector<std::string>& header,
                            const std::optional<ControlTexts>& controls, bool decimalComma,
                            char delimiter) {
    const auto& inputNames = BatchInputColumns();
    BatchLayout layout;
    layout.inputColumnCount = header.size();
    // The member starts out as zeros, and 0 is a valid column; without this fill an input that is
    // not in the header would seem to be in the first column.
    layout.inputColumn.fill(NoBatchColumn);
    layout.controls = controls;
    layout.decimalComma = decimalComma;
    // A delimiter given by the caller wins. Otherwise a decimal comma calls for ';', since ','
    // could not serve as both.
    layout.delimiter = delimiter != '\0' ? delimiter : decimalComma ? ';' : ',';

    // The names the output adds after the input's columns.
    std::vector<std::string_view> added;
    // The control names come directly after the input's columns, in the order in which
    // MakeBatchRow appends the control values; the two must change together.
    if (controls)
        added.insert(added.end(), inputNames.begin(), inputNames.begin() + ControlCount);
    added.insert(added.end(), BatchResultColumns().begin(), BatchResultColumns().end());
    added.push_back(ErrorColumn);

    // Where each input is; a known name found twice makes the table ambiguous.
    for (std::size_t column = 0; column < header.size(); ++column) {
        const std::string name = NormalisedName(header[column]);
        // Points at the entry of inputColumn for this name, and stays null for a column that is no
        // input.
        std::size_t* slot = nullptr;
        for (std::size_t i = 0; i < inputNames.size(); ++i)
            if (name == inputNames[i])
                slot = &layout.inputColumn[i];
        if (slot == nullptr) {
            // Such a column would be carried through and then stand beside a result of the same
            // name. Other unknown columns are accepted, even when their names repeat.
            if (std::find(BatchResultColumns().begin(), BatchResultColumns().end(), name) !=
                    BatchResultColumns().end() ||
                name == ErrorColumn)
                throw BatchFileError("the column " + Quoted(header[column]) + " (column " +
                                     std::to_string(column + 1) +
                                     ") has the name of a column of the results; rename it");
            continue;
        }
        // The entry still holds NoBatchColumn unless an earlier column claimed it. The message
        // counts columns from 1, the index from 0.
        if (*slot != NoBatchColumn)
            throw BatchFileError("the header names the column " + Quoted(name) +
                                 " twice (columns " + std::to_string(*slot + 1) + " and " +
                                 std::to_string(column + 1) + ")");
        *slot = column;
    }

    std::vector<std::string_view> missing, surplus;
    for (std::size_t i = 0; i < inputNames.size(); ++i) {
        // The control inputs are the first six in worksheet order, so the index alone tells them
        // from score_x and score_y.
        const bool isControl = i < ControlCount;
        const bool found = layout.inputColumn[i] != NoBatchColumn;
        // With controls only score_x and score_y can be missing; without them any of the eight
        // can.
        if (!found && !(controls && isControl))
            missing.push_back(inputNames[i]);
        if (found && controls && isControl)
            surplus.push_back(inputNames[i]);
    }
    if (!missing.empty())
        throw BatchFileError(
            std::string(missing.size() == 1 ? "the column " : "the columns ") + NameList(missing) +
            (missing.size() == 1 ? " is" : " are") + " missing from the header row" +
            (controls ? ""
                      : " (give all eight inputs per row, or only score_x and score_y "
                        "with --controls mean_x,sd_x,mean_y,sd_y,r,n)") +
            "; " + HeaderAsRead(header, layout.delimiter));
    if (!surplus.empty())
        throw BatchFileError("--controls gives the control sample, but the file has its own " +
                             std::string(surplus.size() == 1 ? "column " : "columns ") +
                             NameList(surplus) + "; use one or the other");

    // The output repeats the header cells as they were written, not in their normalised form.
    layout.outputHeader = header;
    for (const auto name : added)
        layout.outputHeader.emplace_back(name);
    return layout;
}

// A cell holding just a blank is not empty, so its row is kept. A row without any cells counts as
// empty.
bool IsEmptyRow(const std::vector<std::string>& cells) {
    return std::all_of(cells.begin(), cells.end(),
                       [](const std::string& cell) { return cell.empty(); });
}

BatchRow MakeBatchRow(const BatchLayout& layout, std::vector<std::string> cells,
                      std::size_t rowNumber) {
    BatchRow row;
    row.rowNumber = rowNumber;
    if (cells.size() > layout.inputColumnCount) {
        // Surplus cells that are all empty are harmless: with 10 header columns, a row of 12 whose
        // last two are empty is accepted and cut to 10.
        const bool extraEmpty = std::all_of(cells.begin() + layout.inputColumnCount, cells.end(),
                                            [](const std::string& cell) { return cell.empty(); });
        if (!extraEmpty)
            row.error = "the row has " + std::to_string(cells.size()) +
                        " cells but the header row has " + std::to_string(layout.inputColumnCount) +
                        " (a cell that holds the delimiter must be in quotes)";
    }
    // Pads a short row with empty texts and cuts a long one, also when it has an error. After this
    // every column index in the layout is valid for cells.
    cells.resize(layout.inputColumnCount);
    for (std::size_t i = 0; i < row.inputs.size(); ++i) {
        const std::size_t column = layout.inputColumn[i];
        // MakeBatchLayout leaves an input without a column only when controls were given, so
        // controls can be dereferenced here. Their texts are used as written, with no change of
        // decimal mark.
        if (column == NoBatchColumn) {
            row.inputs[i] = (*layout.controls)[i];
            continue;
        }
        row.inputs[i] = cells[column];
        // Only the text for the analysis changes, "0,6" to "0.6"; the cell carried to the output
        // keeps its comma.
        if (layout.decimalComma)
            std::replace(row.inputs[i].begin(), row.inputs[i].end(), ',', '.');
    }
    // Appended after the resize, so that the values land under the control names of outputHeader
    // even when the row was short.
    if (layout.controls)
        for (const auto& control : *layout.controls)
            cells.push_back(layout.decimalComma ? WithDecimalComma(control) : control);
    row.cells = std::move(cells);
    return row;
}

std::optional<bool> RowShowsDecimalComma(const BatchLayout& layout,
                                         const std::vector<std::string>& cells) {
    // Goes through the inputs in worksheet order, not in the order of the table's columns. Inputs
    // given by --controls and cells beyond the end of a short row are passed over.
    for (const std::size_t column : layout.inputColumn) {
        if (column == NoBatchColumn || column >= cells.size())
            continue;
        // The last mark decides: "1.234,5" gives ',' and "1,234.5" gives '.'.
        const std::size_t mark = cells[column].find_last_of(".,");
        if (mark != std::string::npos)
            return cells[column][mark] == ',';
    }
    return std::nullopt;
}

void DecideDecimalMark(BatchLayout& layout, const std::vector<CsvRecord>& rows, bool whenUnseen) {
    // Resets what an earlier decision may have left, and is also the final answer for a
    // ','-separated file, where whenUnseen has no say.
    layout.decimalComma = false;
    layout.decimalMarkRow = 0;
    if (layout.delimiter == ',')
        return;
    // The first row with a mark settles it for the whole table; later rows with the other mark do
    // not change it.
    for (const CsvRecord& row : rows)
        if (const std::optional<bool> comma = RowShowsDecimalComma(layout, row.fields)) {
            layout.decimalComma = *comma;
            layout.decimalMarkRow = row.rowNumber;
            return;
        }
    layout.decimalComma = whenUnseen;
}

std::vector<BatchRow> MapBatchRows(const CsvTable& table,
                                   const std::optional<ControlTexts>& controls) {
    // The first record is the header; at() throws std::out_of_range for a table without records.
    BatchLayout layout = MakeBatchLayout(table.records.at(0), controls, false, table.delimiter);
    // The rows as the reader numbered them (ParseCsv), else one a line.
    const bool numbered = table.rowNumbers.size() == table.records.size();
    // Without the reader's numbers the header is row 1, so the record at index 1 gets number 2.
    const auto rowNumber = [&](std::size_t r) { return numbered ? table.rowNumbers[r] : r + 1; };
    std::vector<CsvRecord> records;
    for (std::size_t r = 1; r < table.records.size(); ++r)
        records.push_back(CsvRecord{table.records[r], rowNumber(r), false});
    // Has to come before the first MakeBatchRow, which reads decimalComma from the layout.
    DecideDecimalMark(layout, records, false);
    std::vector<BatchRow> rows;
    // Empty rows are left out but still counted, so the rows after them keep their numbers.
    for (std::size_t r = 1; r < table.records.size(); ++r)
        if (!IsEmptyRow(table.records[r]))
            rows.push_back(MakeBatchRow(layout, table.records[r], rowNumber(r)));
    return rows;
}

// Changes the caller's layout, so the layout must not be used for rows before this returns. The
// reader is held by reference and must outlive this object.
DecimalMarkLookahead::DecimalMarkLookahead(CsvReader& reader, BatchLayout& layout, bool whenUnseen)
    : reader_(reader) {
    std::vector<CsvRecord> seen;
    if (layout.delimiter != ',') {
        std::size_t bytes = 0;
        // Both limits are tested before a read, so the row that passes the byte limit is still
        // kept and not lost.
        while (seen.size() < LookaheadRows && bytes < LookaheadBytes) {
            std::optional<CsvRecord> record = reader_.Next();
            if (!record)
                break;
            // The extra 1 per field lets rows of empty cells count towards the limit too: three
            // empty fields add 3.
            for (const auto& field : record->fields)
                bytes += field.size() + 1;
            // Must be asked before the move below, which takes the fields out of the record.
            const bool shows = RowShowsDecimalComma(layout, record->fields).has_value();
            seen.push_back(std::move(*record));
            if (shows)
                break;
        }
    }
    // For a ','-separated file nothing was read ahead, and this just sets '.'.
    DecideDecimalMark(layout, seen, whenUnseen);
    ahead_.assign(std::make_move_iterator(seen.begin()), std::make_move_iterator(seen.end()));
}

// Hands out the rows read ahead before going back to the reader, which keeps the input's order.
// Reading from the reader directly in the meantime would take later rows first.
std::optional<CsvRecord> DecimalMarkLookahead::Next() {
    if (ahead_.empty())
        return reader_.Next();
    CsvRecord record = std::move(ahead_.front());
    ahead_.pop_front();
    return record;
}
