// SPDX-License-Identifier: GPL-3.0-or-later
#include "Batch/BatchCsv.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <deque>

namespace {

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t ChunkBytes = 64 * 1024;

// Why a stretch of bytes could not be parsed.
enum class ParseFault { None, MisplacedQuote, UnclosedQuote };

// A CSV parser fed piece by piece, after RFC 4180 with the leniency of spreadsheets:
// - fields are taken exactly as written, blanks included (the field checks treat blanks
//   themselves: a leading blank before a minus sign is refused, as in the worksheet);
// - a field that begins with a quote is quoted: it ends at a quote followed by the delimiter
//   or a line end, and a doubled quote inside stands for one quote; anything else after the
//   closing quote is a misplaced quote (reading on would swallow the rest of the row);
// - a quote inside an unquoted field is an ordinary character (5", O"Brien), as LibreOffice
//   and Excel read it;
// - CR, LF and CRLF end a row outside quotes; lines with nothing on them are skipped, but
//   counted (OnBlankLine), since a spreadsheet shows each as an empty row.
class FieldParser {
public:
    explicit FieldParser(char delimiter) : delimiter_(delimiter) {}

    // Parses size bytes; stops at the first fault and returns it.
    template <class Collector>
    ParseFault Parse(const char* data, std::size_t size, Collector& out) {
        for (std::size_t i = 0; i < size; ++i) {
            const char c = data[i];
            switch (state_) {
            case State::RowNotBegun:
                if (IsLineEnd(c)) {
                    // The LF of a CRLF that ended the row before is no line of its own.
                    if (!(c == '\n' && afterCarriageReturn_))
                        out.OnBlankLine();
                    afterCarriageReturn_ = c == '\r';
                    break;
                }
                [[fallthrough]];
            case State::FieldNotBegun:
                if (c == '"') {
                    state_ = State::Quoted;
                } else if (!EndedBy(c, out)) {
                    field_ += c;
                    state_ = State::Unquoted;
                }
                break;
            case State::Unquoted:
                if (!EndedBy(c, out))
                    field_ += c;
                break;
            case State::Quoted:
                if (c == '"')
                    state_ = State::QuoteInQuoted;
                else
                    field_ += c;
                break;
            case State::QuoteInQuoted:
                if (c == '"') {
                    field_ += '"';
                    state_ = State::Quoted;
                } else if (!EndedBy(c, out)) {
                    return ParseFault::MisplacedQuote;
                }
                break;
            }
        }
        return ParseFault::None;
    }

    // The end of the input: the last row, if it has no line end.
    template <class Collector> ParseFault Finish(Collector& out) {
        if (state_ == State::Quoted)
            return ParseFault::UnclosedQuote;
        if (state_ != State::RowNotBegun)
            EndRow(out);
        return ParseFault::None;
    }

    // The bytes of the field being read.
    std::size_t PendingBytes() const { return field_.size(); }

private:
    enum class State { RowNotBegun, FieldNotBegun, Unquoted, Quoted, QuoteInQuoted };

    static bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

    // Outside quotes, a delimiter ends the field and a line end the row: true when c did.
    template <class Collector> bool EndedBy(char c, Collector& out) {
        if (c == delimiter_)
            EndField(out);
        else if (IsLineEnd(c))
            EndRow(out, c == '\r');
        else
            return false;
        return true;
    }
    template <class Collector> void EndField(Collector& out) {
        out.OnField(std::move(field_));
        field_.clear();
        state_ = State::FieldNotBegun;
    }
    template <class Collector> void EndRow(Collector& out, bool byCarriageReturn = false) {
        EndField(out);
        out.OnRecordEnd();
        state_ = State::RowNotBegun;
        afterCarriageReturn_ = byCarriageReturn;
    }

    char delimiter_;
    State state_ = State::RowNotBegun;
    bool afterCarriageReturn_ = false; // the last row or blank line ended with a CR
    std::string field_;
};

// Rows are numbered as a spreadsheet numbers them: every record and every blank line is one
// row (a line break inside a quoted cell is not), the first line being row 1.
struct Collector {
    std::deque<std::vector<std::string>> records;
    std::deque<std::size_t> rowNumbers; // of `records`
    std::vector<std::string> current;
    std::size_t currentBytes = 0; // of the fields of `current`, each with its delimiter
    std::size_t recordsEnded = 0;
    std::size_t rowsEnded = 0;       // records and blank lines
    std::size_t firstTooLongRow = 0; // a row ended longer than MaxRowBytes (0: none)

    // The row being read, or the next one.
    std::size_t CurrentRow() const { return rowsEnded + 1; }

    void OnField(std::string field) {
        currentBytes += field.size() + 1;
        current.push_back(std::move(field));
    }
    void OnRecordEnd() {
        // The row's bytes: its cells and the delimiters between them.
        if (currentBytes > MaxRowBytes + 1 && firstTooLongRow == 0)
            firstTooLongRow = CurrentRow();
        records.push_back(std::move(current));
        rowNumbers.push_back(CurrentRow());
        current.clear();
        currentBytes = 0;
        ++recordsEnded;
        ++rowsEnded;
    }
    void OnBlankLine() { ++rowsEnded; }
};

std::string RowText(std::size_t row) {
    return "row " + std::to_string(row);
}

// The number of fields of the header row read with this delimiter; nothing while the bytes
// end before the header row does (unless atEnd), 0 when it cannot be read. The bytes are fed
// one at a time so that the parse stops at the end of the header row.
std::optional<std::size_t> HeaderFieldCount(std::string_view bytes, char delimiter, bool atEnd) {
    FieldParser parser(delimiter);
    Collector collector;
    for (std::size_t i = 0; i < bytes.size() && collector.records.empty(); ++i)
        if (parser.Parse(bytes.data() + i, 1, collector) != ParseFault::None)
            return 0;
    if (collector.records.empty()) {
        if (!atEnd)
            return std::nullopt;
        if (parser.Finish(collector) != ParseFault::None)
            return 0;
    }
    return collector.records.empty() ? 0 : collector.records.front().size();
}

// The delimiters a header row is tried with, the first preferred where two split it alike.
constexpr std::array<char, 3> CandidateDelimiters = {',', ';', '\t'};

// Excel's first line "sep=X" (any case, X one character, then the line end) names the
// delimiter; returns X and the bytes of the line with its end, or nothing (also while the
// bytes end before the line does, unless atEnd).
struct SepLine {
    char delimiter;
    std::size_t bytes;
};
std::optional<SepLine> FindSeparatorLine(std::string_view text, bool atEnd) {
    constexpr std::string_view prefix = "sep=";
    if (text.size() < prefix.size() + 1)
        return std::nullopt;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return std::nullopt;
    const char delimiter = text[prefix.size()];
    if (delimiter == '"' || delimiter == '\r' || delimiter == '\n')
        return std::nullopt;
    std::size_t end = prefix.size() + 1;
    if (end == text.size())
        return atEnd ? std::optional<SepLine>({delimiter, end}) : std::nullopt;
    if (text[end] == '\n')
        return SepLine{delimiter, end + 1};
    if (text[end] != '\r')
        return std::nullopt;
    if (end + 1 < text.size() && text[end + 1] == '\n')
        return SepLine{delimiter, end + 2};
    return SepLine{delimiter, end + 1};
}

// Refuses what is plainly not a CSV text, from its first bytes.
void CheckIsText(std::string_view head) {
    constexpr std::string_view exportAsCsv =
        ", not a CSV text: save it from the spreadsheet as CSV (File, Save As, \"CSV\" or "
        "\"Text CSV\") and give that file";
    if (head.starts_with("PK\x03\x04") || head.starts_with("PK\x05\x06"))
        throw BatchFileError("it is a zip file, such as an .xlsx or .ods workbook" +
                             std::string(exportAsCsv));
    if (head.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        throw BatchFileError("it is an Office file of the older kind, such as an .xls workbook" +
                             std::string(exportAsCsv));
    if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF"))
        throw BatchFileError("it is UTF-16 text (\"Unicode text\")" + std::string(exportAsCsv));
    // Text has no NUL bytes and few control characters besides tab, line feed, carriage return
    // and form feed.
    const auto controls = std::count_if(head.begin(), head.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f';
    });
    if (head.find('\0') != std::string_view::npos ||
        static_cast<std::size_t>(controls) * 100 > head.size())
        throw BatchFileError("it holds binary data" + std::string(exportAsCsv));
}

std::string TooLong(std::size_t row) {
    return RowText(row) + " is longer than " + std::to_string(MaxRowBytes / (1 << 20)) +
           " MB: this is not a table of patients (or a quote is never closed)";
}

// Windows-1252 bytes 0x80 to 0x9F as Unicode code points.
constexpr std::array<char32_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

bool IsValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0, least = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, code = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, code = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (size - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string Windows1252ToUtf8(std::string_view text) {
    std::string utf8;
    utf8.reserve(text.size() + text.size() / 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        AppendUtf8(utf8, byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : byte);
    }
    return utf8;
}

struct CsvReader::State {
    explicit State(char delimiter) : parser(delimiter) {}
    FieldParser parser;
    Collector collector;
    std::vector<char> buffer = std::vector<char>(ChunkBytes);
    bool finished = false; // the parser has been told the input ended
};

CsvReader::CsvReader(ByteSource source) : source_(std::move(source)) {
    // Enough of the start to see what kind of file it is and to hold the header row.
    std::string head;
    std::array<std::optional<std::size_t>, CandidateDelimiters.size()> counts;
    std::optional<SepLine> separatorLine;
    for (;;) {
        char buffer[ChunkBytes];
        const std::size_t got = Fill(buffer, sizeof buffer);
        atEnd_ = got == 0;
        head.append(buffer, got);
        CheckIsText(head);
        std::string_view text(head);
        if (text.starts_with(Utf8ByteOrderMark))
            text.remove_prefix(Utf8ByteOrderMark.size());
        if (text.size() < 8 && !atEnd_)
            continue; // too short yet to tell a "sep=" line
        separatorLine = FindSeparatorLine(text, atEnd_);
        if (separatorLine)
            break;
        for (std::size_t i = 0; i < CandidateDelimiters.size(); ++i)
            counts[i] = HeaderFieldCount(text, CandidateDelimiters[i], atEnd_);
        if (atEnd_ || std::all_of(counts.begin(), counts.end(),
                                  [](const auto& count) { return count.has_value(); }))
            break;
        if (text.size() > MaxRowBytes)
            throw BatchFileError(TooLong(1));
    }
    std::string_view text(head);
    if (text.starts_with(Utf8ByteOrderMark)) {
        byteOrderMark_ = true;
        text.remove_prefix(Utf8ByteOrderMark.size());
    }
    if (separatorLine) {
        delimiter_ = separatorLine->delimiter;
        separatorLine_ = true;
        text.remove_prefix(separatorLine->bytes);
    } else {
        // The header row decides: the delimiter that splits it into the most names.
        std::size_t most = 0;
        for (std::size_t i = 0; i < CandidateDelimiters.size(); ++i)
            if (counts[i].value_or(0) > most) {
                most = *counts[i];
                delimiter_ = CandidateDelimiters[i];
            }
    }

    state_ = std::make_unique<State>(delimiter_);
    Feed(text.data(), text.size());
    std::optional<CsvRecord> header = Next();
    if (!header)
        throw BatchFileError("the file is empty: it has no header row");
    header_ = std::move(*header);
}

CsvReader::~CsvReader() = default;

std::size_t CsvReader::RowsParsed() const {
    return state_ ? state_->collector.recordsEnded : 0;
}

std::size_t CsvReader::Fill(char* buffer, std::size_t size) {
    const std::size_t got = source_(buffer, size);
    bytesRead_ += got;
    return got;
}

void CsvReader::Feed(const char* data, std::size_t size) {
    Collector& collector = state_->collector;
    const ParseFault fault = state_->parser.Parse(data, size, collector);
    // A row that ended within these bytes is told before a fault further on.
    if (collector.firstTooLongRow != 0)
        throw BatchFileError(TooLong(collector.firstTooLongRow));
    const std::size_t row = collector.CurrentRow();
    if (fault != ParseFault::None)
        throw BatchFileError(
            RowText(row) +
            ": a quote is misplaced (a quoted field must be closed by a quote followed by " +
            "the delimiter or the end of the line, and quotes inside it must be doubled)");
    if (collector.currentBytes + state_->parser.PendingBytes() > MaxRowBytes)
        throw BatchFileError(TooLong(row));
}

std::optional<CsvRecord> CsvReader::Next() {
    Collector& collector = state_->collector;
    // The input may have ended while the header was read: the parser is then told so here,
    // which ends a last row that has no line end.
    while (collector.records.empty() && !state_->finished) {
        const std::size_t got = atEnd_ ? 0 : Fill(state_->buffer.data(), state_->buffer.size());
        if (got == 0) {
            atEnd_ = true;
            state_->finished = true;
            if (state_->parser.Finish(collector) != ParseFault::None)
                throw BatchFileError(RowText(collector.CurrentRow()) +
                                     ": a quoted field is never closed (the file ends inside it)");
            if (collector.firstTooLongRow != 0)
                throw BatchFileError(TooLong(collector.firstTooLongRow));
            break;
        }
        // The rows before a NUL byte are read first, so that the message names its own row.
        const auto* nul = static_cast<const char*>(std::memchr(state_->buffer.data(), '\0', got));
        Feed(state_->buffer.data(),
             nul != nullptr ? static_cast<std::size_t>(nul - state_->buffer.data()) : got);
        if (nul != nullptr)
            throw BatchFileError(RowText(collector.CurrentRow()) +
                                 ": the file holds binary data (a NUL byte), not a CSV text");
    }
    if (collector.records.empty())
        return std::nullopt;
    std::vector<std::string> fields = std::move(collector.records.front());
    collector.records.pop_front();
    const std::size_t rowNumber = collector.rowNumbers.front();
    collector.rowNumbers.pop_front();
    return Decoded(std::move(fields), rowNumber);
}

CsvRecord CsvReader::Decoded(std::vector<std::string> fields, std::size_t rowNumber) {
    CsvRecord record;
    record.rowNumber = rowNumber;
    record.windows1252 = !std::all_of(fields.begin(), fields.end(), IsValidUtf8);
    if (record.windows1252)
        for (auto& field : fields)
            field = Windows1252ToUtf8(field);
    record.fields = std::move(fields);
    return record;
}

CsvTable ParseCsv(std::string_view bytes) {
    CsvReader reader([bytes](char* buffer, std::size_t size) mutable {
        const std::size_t count = std::min(size, bytes.size());
        std::memcpy(buffer, bytes.data(), count);
        bytes.remove_prefix(count);
        return count;
    });
    CsvTable table;
    table.delimiter = reader.Delimiter();
    table.byteOrderMark = reader.ByteOrderMark();
    table.separatorLine = reader.SeparatorLine();
    table.records.push_back(reader.Header().fields);
    table.rowNumbers.push_back(reader.Header().rowNumber);
    while (auto record = reader.Next()) {
        table.records.push_back(std::move(record->fields));
        table.rowNumbers.push_back(record->rowNumber);
    }
    return table;
}

std::string CsvField(std::string_view text, char delimiter) {
    const bool needsQuotes =
        text.find_first_of(std::string{delimiter, '"', '\r', '\n'}) != std::string_view::npos ||
        (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' ||
                           text.back() == '\t'));
    if (!needsQuotes)
        return std::string(text);
    // csv_write always quotes and doubles the quotes inside: at most 2 + 2 * size bytes.
    std::string quoted(2 + 2 * text.size(), '\0');
    quoted.resize(csv_write(quoted.data(), quoted.size(), text.data(), text.size()));
    return quoted;
}

std::string CsvLine(const std::vector<std::string>& fields, char delimiter) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += delimiter;
        line += CsvField(fields[i], delimiter);
    }
    line += "\r\n";
    return line;
}

std::string DelimiterName(char delimiter) {
    if (delimiter == '\t')
        return "a tab";
    return std::string("\"") + delimiter + "\"";
}
