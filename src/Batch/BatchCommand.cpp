// SPDX-License-Identifier: GPL-3.0-or-later
#include "Batch/BatchCommand.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>
#include <system_error>
#include <vector>

#include "Batch/OutputTarget.h"
#include "Metrics_Papers/Files/FileSizeSignal.h"
#include "Metrics_Papers/Files/ReadOnlyFile.h"

namespace {

constexpr std::string_view MessagePrefix = "gapscore --batch: ";
// Output is handed on in pieces of this size.
constexpr std::size_t OutputChunkBytes = 64 * 1024;

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// A regular file or a pipe, read piece by piece. Devices (/dev/zero, a terminal) and folders
// are refused: they are not tables, and a device may never end.
class InputFile {
public:
    explicit InputFile(const std::string& path)
        : name_(path == StandardStreamName ? "standard input" : Quoted(path)),
          file_(Open(path, name_)) {
        FileStatus status;
        try {
            status = file_.Status();
        } catch (const std::system_error& error) {
            throw BatchFileError("cannot read " + name_ + ": " + Reason(error));
        }
        if (status.kind == FileKind::Folder)
            throw BatchFileError("cannot read " + name_ + ": it is a folder");
        if (path != StandardStreamName)
            identity_ = status.identity;
        if (status.kind == FileKind::Regular) {
            size_ = static_cast<std::size_t>(status.size);
        } else if (status.kind == FileKind::Device) {
            throw BatchFileError(path == StandardStreamName
                                     ? "standard input is a terminal or a device, not a CSV "
                                       "file: give a file, or pipe one in"
                                     : "cannot read " + name_ +
                                           ": it is a device, not a file (give a CSV file, or "
                                           "'-' for standard input)");
        }
    }

    std::size_t Read(char* buffer, std::size_t size) {
        try {
            return file_.Read(buffer, size);
        } catch (const std::system_error& error) {
            throw BatchFileError("cannot read " + name_ + ": " + Reason(error));
        }
    }
    const std::string& Name() const { return name_; }
    std::optional<std::size_t> Size() const { return size_; } // a regular file's
    // The file named, which the output must not replace; none for standard input.
    std::optional<FileIdentity> Identity() const { return identity_; }

private:
    static std::string Reason(const std::system_error& error) {
        return std::strerror(error.code().value());
    }
    // A named pipe is waited on until a program writes to it, as a shell's reading would.
    static ReadOnlyFile Open(const std::string& path, const std::string& name) {
        if (path == StandardStreamName)
            return ReadOnlyFile::StandardInput();
        try {
            return ReadOnlyFile(path, OpenWait::Allowed);
        } catch (const std::system_error& error) {
            throw BatchFileError("cannot open " + name + ": " + Reason(error));
        }
    }

    std::string name_;
    ReadOnlyFile file_;
    std::optional<std::size_t> size_;
    std::optional<FileIdentity> identity_;
};

// The output table, fed in pieces: to a file (OutputTarget: saved whole or not at all, or a
// named pipe or device written as it comes), or to a stream.
class Output {
public:
    Output(const std::optional<std::string>& path, std::optional<FileIdentity> input,
           std::ostream& stream)
        : stream_(stream) {
        IgnoreFileSizeSignal(); // a file size limit makes the write fail, not the process die
        if (path && *path != StandardStreamName)
            target_.emplace(*path, input);
    }

    void Append(const std::string& text) {
        buffer_ += text;
        if (buffer_.size() >= OutputChunkBytes)
            Flush();
    }
    // The temporary files of earlier runs that were removed (OutputTarget::Notes).
    std::vector<std::string> Notes() const {
        return target_ ? target_->Notes() : std::vector<std::string>{};
    }
    // Everything written; for a file, the file replaced. Returns the notes on what the
    // replaced file's owner or mode could not be kept.
    std::vector<std::string> Finish() {
        Flush();
        return target_ ? target_->Commit() : std::vector<std::string>{};
    }

private:
    void Flush() {
        if (target_) {
            target_->Write(buffer_.data(), buffer_.size());
        } else {
            errno = 0;
            stream_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
            stream_.flush();
            if (!stream_)
                throw BatchFileError(std::string("cannot write the results to standard output") +
                                     (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
        }
        buffer_.clear();
    }

    std::ostream& stream_;
    std::optional<OutputTarget> target_;
    std::string buffer_;
};

// The first refusal among the six control values, checked once before any row: with a bad
// control sample every row would fail for the same reason. The scores are left empty, so that
// the check ends at the first score and nothing is computed.
void CheckControls(const ControlTexts& controls, const RowAnalysis& analyse) {
    BatchInputTexts inputs;
    std::copy(controls.begin(), controls.end(), inputs.begin());
    RowOutcome outcome;
    try {
        outcome = analyse(inputs);
    } catch (const std::exception&) {
        return; // not a refusal of the controls: every row will show it in its own words
    }
    if (outcome.refusedField >= 0 && outcome.refusedField < static_cast<int>(controls.size()))
        throw BatchFileError("--controls: " + outcome.error);
}

std::string DurationText(double seconds) {
    const auto whole = static_cast<long long>(seconds + 0.5);
    if (whole < 60)
        return std::to_string(whole) + " s";
    if (whole < 3600)
        return std::to_string((whole + 30) / 60) + " min";
    const long long minutes = (whole + 30) / 60;
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

// "N rows done, about T left" on one line of a terminal, rewritten in place; the time left
// is estimated from the part of a regular file read so far.
class ProgressLine {
public:
    explicit ProgressLine(std::ostream& stream) : stream_(stream) {}
    ~ProgressLine() {
        if (shown_)
            stream_ << '\n' << std::flush;
    }
    void Show(std::size_t done, std::optional<double> fractionRead) {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        std::string line = std::string(MessagePrefix) + std::to_string(done) +
                           (done == 1 ? " row done" : " rows done");
        if (fractionRead && *fractionRead > 0 && *fractionRead < 1 && elapsed >= 2)
            line +=
                ", about " + DurationText(elapsed * (1 - *fractionRead) / *fractionRead) + " left";
        const std::size_t width = line.size();
        if (line.size() < width_)
            line.append(width_ - line.size(), ' ');
        width_ = width;
        stream_ << '\r' << line << std::flush;
        shown_ = true;
    }

private:
    std::ostream& stream_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::size_t width_ = 0;
    bool shown_ = false;
};

// A refusal of a number with a comma where the file's decimal point is ".": say where the
// decimal comma belongs.
void AddDecimalCommaHint(const BatchLayout& layout, const BatchRow& row, RowOutcome& outcome) {
    if (layout.decimalComma || outcome.refusedField < 0 ||
        outcome.refusedField >= AnalysisFieldCount)
        return;
    if (row.inputs[static_cast<std::size_t>(outcome.refusedField)].find(',') == std::string::npos)
        return;
    if (layout.delimiter == ',')
        outcome.error += " (in a file with \",\" between the cells the decimal point is \".\"; a "
                         "decimal comma needs \";\" between the cells)";
    else if (layout.decimalMarkRow > 0)
        outcome.error += " (this file's decimal point is \".\", as row " +
                         std::to_string(layout.decimalMarkRow) +
                         " shows; one file uses one decimal mark)";
    else
        outcome.error += " (this file's first rows show no decimal mark, so it is \".\"; "
                         "--decimal-comma reads \",\")";
}

// The steps of RunBatch, which keeps whatever escapes them from ending the program.
int RunBatchSteps(const BatchOptions& options, const RowAnalysis& analyse, std::ostream& out,
                  std::ostream& messages) {
    std::size_t rows = 0, failed = 0, firstWindows1252Row = 0;
    std::string inputName = Quoted(options.inputPath);
    const auto tellWindows1252 = [&] {
        if (firstWindows1252Row != 0)
            messages << MessagePrefix << inputName << " is not UTF-8 text (row "
                     << firstWindows1252Row
                     << " is the first that is not): it was read as Windows-1252 and the "
                        "output is UTF-8"
                     << std::endl;
    };
    try {
        std::optional<ControlTexts> controls;
        if (options.controls) {
            controls = ParseControls(*options.controls);
            CheckControls(*controls, analyse);
        }
        InputFile input(options.inputPath);
        inputName = input.Name();
        const auto noteRow = [&](const CsvRecord& record) {
            if (record.windows1252 && firstWindows1252Row == 0)
                firstWindows1252Row = record.rowNumber;
        };
        std::optional<CsvReader> reader;
        std::optional<DecimalMarkLookahead> dataRows;
        BatchLayout layout;
        try {
            reader.emplace(
                [&input](char* buffer, std::size_t size) { return input.Read(buffer, size); });
            noteRow(reader->Header());
            layout = MakeBatchLayout(reader->Header().fields, controls, false, reader->Delimiter());
            dataRows.emplace(*reader, layout, options.decimalComma);
        } catch (const BatchFileError& error) {
            throw BatchFileError(inputName + ": " + error.what());
        }

        const bool json = options.format == OutputFormat::Json;
        Output output(options.outputPath, input.Identity(), out);
        for (const std::string& note : output.Notes())
            messages << MessagePrefix << note << std::endl;
        if (!json) {
            // As the input began (a byte-order mark, a "sep=" line), so the same spreadsheet
            // reads the results as it read the input.
            if (reader->ByteOrderMark() || options.excel)
                output.Append("\xEF\xBB\xBF");
            if (reader->SeparatorLine())
                output.Append(std::string("sep=") + layout.delimiter + "\r\n");
            output.Append(FormatHeaderLine(layout));
        }
        const auto formatted = [&](const BatchRow& row, const RowOutcome& outcome) {
            return json
                       ? FormatJsonLine(layout, row, outcome, options.programVersion, row.rowNumber)
                       : FormatBatchLine(layout, row, outcome);
        };
        {
            ProgressLine progressLine(messages);
            BatchProgress progress;
            if (options.showProgress)
                progress = [&](std::size_t done) {
                    // The part of a regular file done: the rows done times the bytes per row
                    // read so far (the reader runs ahead of the rows done).
                    std::optional<double> fraction;
                    if (input.Size() && *input.Size() > 0 && reader->RowsParsed() > 0)
                        fraction = static_cast<double>(done + 1) *
                                   static_cast<double>(reader->BytesRead()) /
                                   static_cast<double>(reader->RowsParsed()) /
                                   static_cast<double>(*input.Size());
                    progressLine.Show(done, fraction);
                };
            const RowSource source = [&]() -> std::optional<BatchRow> {
                try {
                    while (std::optional<CsvRecord> record = dataRows->Next()) {
                        if (IsEmptyRow(record->fields))
                            continue;
                        noteRow(*record);
                        return MakeBatchRow(layout, std::move(record->fields), record->rowNumber);
                    }
                    return std::nullopt;
                } catch (const BatchFileError& error) {
                    throw BatchFileError(inputName + ": " + error.what());
                }
            };
            const RowSink sink = [&](const BatchRow& row, const RowOutcome& outcome) {
                if (outcome.Succeeded()) {
                    output.Append(formatted(row, outcome));
                    return;
                }
                ++failed;
                RowOutcome explained = outcome;
                AddDecimalCommaHint(layout, row, explained);
                output.Append(formatted(row, explained));
            };
            rows = StreamRows(source, analyse,
                              options.threads > 0 ? options.threads : DefaultBatchThreads(), sink,
                              progress);
        }
        for (const std::string& note : output.Finish())
            messages << MessagePrefix << note << std::endl;
    } catch (const BatchFileError& error) {
        tellWindows1252();
        messages << MessagePrefix << error.what() << std::endl;
        return BatchFileUnusable;
    }
    tellWindows1252();

    if (failed > 0) {
        messages << MessagePrefix << failed << " of " << rows << (rows == 1 ? " row" : " rows")
                 << " could not be analysed; the column 'error' says why" << std::endl;
        return BatchSomeRowsFailed;
    }
    return BatchAllRowsSucceeded;
}

} // namespace

int RunBatch(const BatchOptions& options, const RowAnalysis& analyse, std::ostream& out,
             std::ostream& messages) {
    try {
        return RunBatchSteps(options, analyse, out, messages);
    } catch (const std::exception& error) {
        // Out of memory, no thread to be had: nothing was saved.
        messages << MessagePrefix << "the batch cannot run: " << error.what() << std::endl;
        return BatchFileUnusable;
    }
}

std::string BatchHelpText(const std::string& programVersion) {
    return R"(Batch mode: many individuals against one control sample
  gapscore --batch INPUT.csv [--output OUT.csv] [--controls mean_x,sd_x,mean_y,sd_y,r,n]
           [--excel] [--decimal-comma] [--format csv|json]

  INPUT.csv is a table as spreadsheets save it as CSV, with a header row, its cells
  separated by commas, semicolons or tabs (whichever splits the header row into the most
  names), or by the character X of a first line "sep=X". A comma-separated file has "." as
  decimal point; a file separated otherwise has the decimal mark its numbers show ("0,6" or
  "0.6", from the first row that shows one), or "." where its first rows hold whole numbers
  only (--decimal-comma: ","). A quote inside an unquoted cell is read as a character.
  UTF-8 with or without a byte-order mark; a file that is not UTF-8 is read as
  Windows-1252 (a note says so). Rows whose cells are all empty are skipped.
  "-" reads the table from standard input (a pipe). Its columns are found by their header
  names, in any order:
      mean_x, sd_x, mean_y, sd_y, r, n, score_x, score_y
  or only score_x and score_y, with the control sample given once as
      --controls mean_x,sd_x,mean_y,sd_y,r,n
  Each value is read and checked as the worksheet's field would be.

  The results (to OUT.csv, or to standard output without --output or with --output -) have
  one row per input row, in the same order: every column of the input as given (with
  --controls, then the six control values), then z_x, z_y, t, p_one_tailed, p_two_tailed,
  percent_more_extreme, lower_95, upper_95 at full precision, and error (empty unless the
  row could not be analysed, or a warning such as "Too many steps" was met). The output uses
  the input's delimiter and decimal mark (and its "sep=" line), so that it opens in the same
  spreadsheet.
  A bad row never stops the batch. OUT.csv is replaced only by a complete table (an earlier
  file stays whole if the writing fails or the batch is interrupted, and the partial table
  .OUT.csv.gapscore.XXXXXX is removed; after a kill -9 the next run with the same output
  removes it); it keeps its owner and mode, and a symbolic link
  stays a link to the file it names (a link in a sticky folder such as /tmp only if it is
  yours or root's). The input file itself is refused as OUT.csv.
  --excel  begins the output with a UTF-8 byte-order mark (as it does when the input has
           one), by which Excel and LibreOffice recognise UTF-8 and show accented
           letters in names as they are.
  --format json  writes JSON Lines instead: one JSON object per row, with "row" (its row
           as a spreadsheet shows it: the header is row 1 and blank lines count; messages
           name rows the same way), "inputs" (every input column as written,
           as texts), the eight results as numbers ("." always; null where the row could
           not be analysed), "error" and "gapscore_version". For example
      {"gapscore_version":")" +
           programVersion + R"(","row":2,"inputs":{"id":"Case 13","score_x":"95",...},
       "z_x":-0.3333333333333333,...,"error":""}

  Example: patients.csv holds
      id,score_x,score_y
      "Case 12, first assessment",80,104
      Case 13,95,91
  and
      gapscore --batch patients.csv --controls 100,15,100,15,0.6,30 --output results.csv
  writes two result rows to results.csv; the first gives the worksheet's report for
  means 100 and 100, standard deviations 15 and 15, r = 0.6, n = 30, scores 80 and 104.

  Exit status: 0 every row analysed, 3 some rows not, 2 the input file, an option or the
  output cannot be used (the message says which).
)";
}
