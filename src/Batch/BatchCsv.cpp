#include "Batch/BatchCsv.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>

namespace {

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t ChunkBytes = 64 * 1024;

// Fields are taken exactly as written: libcsv's default trims blanks and tabs around
// unquoted fields, which would turn the refused text " -5" into the accepted "-5".
int NoBlanks(unsigned char) {
    return 0;
}

struct ParserDeleter {
    void operator()(csv_parser* parser) const {
        csv_free(parser);
        delete parser;
    }
};
using Parser = std::unique_ptr<csv_parser, ParserDeleter>;

Parser MakeParser(char delimiter) {
    Parser parser(new csv_parser);
    if (csv_init(parser.get(), CSV_STRICT | CSV_STRICT_FINI) != 0)
        throw BatchFileError("not enough memory to read the file");
    csv_set_delim(parser.get(), static_cast<unsigned char>(delimiter));
    csv_set_space_func(parser.get(), NoBlanks);
    return parser;
}

struct Collector {
    std::deque<std::vector<std::string>> records;
    std::vector<std::string> current;
    std::size_t currentBytes = 0; // of the fields of `current`, each with its delimiter
    std::size_t recordsEnded = 0;
    std::size_t firstTooLongRow = 0; // a row ended longer than MaxRowBytes (0: none)

    static void OnField(void* data, std::size_t size, void* self) {
        auto& collector = *static_cast<Collector*>(self);
        collector.current.emplace_back(static_cast<const char*>(data), size);
        collector.currentBytes += size + 1;
    }
    static void OnRecordEnd(int, void* self) {
        auto& collector = *static_cast<Collector*>(self);
        // The row's bytes: its cells and the delimiters between them.
        if (collector.currentBytes > MaxRowBytes + 1 && collector.firstTooLongRow == 0)
            collector.firstTooLongRow = collector.recordsEnded + 1;
        collector.records.push_back(std::move(collector.current));
        collector.current.clear();
        collector.currentBytes = 0;
        ++collector.recordsEnded;
    }
};

std::string RowText(std::size_t row) {
    return "row " + std::to_string(row);
}

// The number of fields of the header row read with this delimiter; nothing while the bytes
// end before the header row does (unless atEnd), 0 when it cannot be read. The bytes are fed
// one at a time so that the parse stops at the end of the header row.
std::optional<std::size_t> HeaderFieldCount(std::string_view bytes, char delimiter, bool atEnd) {
    Parser parser = MakeParser(delimiter);
    Collector collector;
    for (std::size_t i = 0; i < bytes.size() && collector.records.empty(); ++i)
        if (csv_parse(parser.get(), bytes.data() + i, 1, Collector::OnField, Collector::OnRecordEnd,
                      &collector) != 1)
            return 0;
    if (collector.records.empty()) {
        if (!atEnd)
            return std::nullopt;
        if (csv_fini(parser.get(), Collector::OnField, Collector::OnRecordEnd, &collector) != 0)
            return 0;
    }
    return collector.records.empty() ? 0 : collector.records.front().size();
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
    Parser parser;
    Collector collector;
    std::vector<char> buffer = std::vector<char>(ChunkBytes);
    bool finished = false; // the parser has been told the input ended
};

CsvReader::CsvReader(ByteSource source) : source_(std::move(source)) {
    // Enough of the start to see what kind of file it is and to hold the header row.
    std::string head;
    std::optional<std::size_t> semicolons, commas;
    for (;;) {
        char buffer[ChunkBytes];
        const std::size_t got = Fill(buffer, sizeof buffer);
        atEnd_ = got == 0;
        head.append(buffer, got);
        CheckIsText(head);
        std::string_view text(head);
        if (text.starts_with(Utf8ByteOrderMark))
            text.remove_prefix(Utf8ByteOrderMark.size());
        semicolons = HeaderFieldCount(text, ';', atEnd_);
        commas = HeaderFieldCount(text, ',', atEnd_);
        if (atEnd_ || (semicolons && commas))
            break;
        if (text.size() > MaxRowBytes)
            throw BatchFileError(TooLong(1));
    }
    std::string_view text(head);
    if (text.starts_with(Utf8ByteOrderMark)) {
        byteOrderMark_ = true;
        text.remove_prefix(Utf8ByteOrderMark.size());
    }
    // The header row decides: ';' when it splits the header into more names than ','.
    delimiter_ = semicolons.value_or(0) > commas.value_or(0) ? ';' : ',';

    state_ = std::make_unique<State>();
    state_->parser = MakeParser(delimiter_);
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
    const std::size_t parsed = csv_parse(state_->parser.get(), data, size, Collector::OnField,
                                         Collector::OnRecordEnd, &collector);
    // A row that ended within these bytes is told before a fault further on.
    if (collector.firstTooLongRow != 0)
        throw BatchFileError(TooLong(collector.firstTooLongRow));
    const std::size_t row = collector.recordsEnded + 1;
    if (parsed != size) {
        if (csv_error(state_->parser.get()) == CSV_EPARSE)
            throw BatchFileError(
                RowText(row) +
                ": a quote is misplaced (a quoted field must be closed by a quote followed by " +
                "the delimiter or the end of the line, and quotes inside it must be doubled)");
        throw BatchFileError(std::string("cannot read the file: ") +
                             csv_strerror(csv_error(state_->parser.get())));
    }
    if (collector.currentBytes + state_->parser->entry_pos > MaxRowBytes)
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
            if (csv_fini(state_->parser.get(), Collector::OnField, Collector::OnRecordEnd,
                         &collector) != 0)
                throw BatchFileError(RowText(collector.recordsEnded + 1) +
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
            throw BatchFileError(RowText(collector.recordsEnded + 1) +
                                 ": the file holds binary data (a NUL byte), not a CSV text");
    }
    if (collector.records.empty())
        return std::nullopt;
    std::vector<std::string> fields = std::move(collector.records.front());
    collector.records.pop_front();
    return Decoded(std::move(fields));
}

CsvRecord CsvReader::Decoded(std::vector<std::string> fields) {
    CsvRecord record;
    record.rowNumber = ++rowsDecoded_;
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
    table.records.push_back(reader.Header().fields);
    while (auto record = reader.Next())
        table.records.push_back(std::move(record->fields));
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
