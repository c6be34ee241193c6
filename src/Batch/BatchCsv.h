// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing the CSV tables of the batch mode.
//
// The reading is done piece by piece, so that a table of any length is read in constant
// memory: a header row, quoted fields with delimiters, quotes and line breaks inside, CRLF or
// LF line ends, a UTF-8 byte-order mark. The delimiter is ',', ';' or a tab, chosen from the
// header row, or the one named by a first line "sep=X" as Excel writes it. Unquoted fields
// are kept exactly as written, blanks included, because the field checks treat blanks
// themselves (a leading blank before a minus sign is refused, as in the worksheet); a quote
// inside an unquoted field is an ordinary character, as spreadsheets read it. The writing
// quotes with libcsv.
//
// Text: a row that is valid UTF-8 is taken as it is; a row that is not is read as
// Windows-1252 (what spreadsheets on Windows write as "ANSI") and turned into UTF-8.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A table or command line that the batch cannot use at all; the message says why.
class BatchFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The longest row the reader takes (a table of patients has rows of some hundred bytes; a
// longer one is a file of some other kind, and reading it whole could exhaust the memory).
constexpr std::size_t MaxRowBytes = 1 << 20;

// Fills buffer with up to size bytes of the input and returns how many; 0 at its end.
// Throws BatchFileError when the input cannot be read.
using ByteSource = std::function<std::size_t(char* buffer, std::size_t size)>;

struct CsvRecord {
    std::vector<std::string> fields; // UTF-8
    // The row a spreadsheet shows it on: every line of the text is a row, blank ones too, and a
    // record with line breaks inside quotes is one row (a "sep=" line is not counted, as Excel
    // does not show it). The header row is row 1 unless blank lines come before it.
    std::size_t rowNumber = 0;
    bool windows1252 = false; // the row was not UTF-8 and was read as Windows-1252
};

// Reads a CSV table record by record from a ByteSource. The constructor reads the header row
// (and so the delimiter and the byte-order mark). Throws BatchFileError when the input is
// not a CSV text (a zip file such as .xlsx or .ods, an old .xls, UTF-16 text, binary bytes),
// has no header row, a row longer than MaxRowBytes, or malformed quotes (the message names
// the row as CsvRecord::rowNumber counts it).
class CsvReader {
public:
    explicit CsvReader(ByteSource source);
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    const CsvRecord& Header() const { return header_; }
    char Delimiter() const { return delimiter_; }
    bool ByteOrderMark() const { return byteOrderMark_; }
    // The text began with a line "sep=X" naming the delimiter (not part of the table).
    bool SeparatorLine() const { return separatorLine_; }

    // The next data row, or nothing at the end of the table.
    std::optional<CsvRecord> Next();

    // The bytes taken from the source so far, and the rows (the header included) found in
    // them, for an estimate of the progress.
    std::size_t BytesRead() const { return bytesRead_; }
    std::size_t RowsParsed() const;

private:
    struct State;
    std::size_t Fill(char* buffer, std::size_t size);
    void Feed(const char* data, std::size_t size);
    CsvRecord Decoded(std::vector<std::string> fields, std::size_t rowNumber);

    ByteSource source_;
    std::unique_ptr<State> state_;
    CsvRecord header_;
    char delimiter_ = ',';
    bool byteOrderMark_ = false;
    bool separatorLine_ = false;
    bool atEnd_ = false;
    std::size_t bytesRead_ = 0;
};

struct CsvTable {
    std::vector<std::vector<std::string>> records; // the header row first, then the data rows
    std::vector<std::size_t> rowNumbers;           // of each record (CsvRecord::rowNumber)
    char delimiter = ',';
    bool byteOrderMark = false; // the text began with a UTF-8 byte-order mark
    bool separatorLine = false; // and then a line "sep=X" naming the delimiter
};

// A delimiter as words for messages: "\",\"", "\";\"", "a tab".
std::string DelimiterName(char delimiter);

// Parses a whole CSV text held in memory (with CsvReader).
CsvTable ParseCsv(std::string_view bytes);

// True when text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view text);

// The Windows-1252 text as UTF-8 (the five unassigned bytes become the C1 controls of the
// same number, as web browsers read them).
std::string Windows1252ToUtf8(std::string_view text);

// One output field: quoted, with its quotes doubled, when it holds the delimiter, a quote, a
// line break or blanks at either end; otherwise as it is.
std::string CsvField(std::string_view text, char delimiter = ',');

// The fields joined by the delimiter and ended by CRLF.
std::string CsvLine(const std::vector<std::string>& fields, char delimiter = ',');
