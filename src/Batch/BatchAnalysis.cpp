#include "Batch/BatchAnalysis.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "Metrics_Papers/Dialogs.h"
#include "gapscore_Form/Analysis.h"

namespace {

// Keeps what the worksheet would have shown in boxes. One per row, so rows on different
// threads never share one.
class CollectingDialogs : public Dialogs {
public:
    std::vector<std::string> messages;

    void Beep() override {}
    void Warning(const std::string& text) override { messages.push_back(OneLineMessage(text)); }
    bool Confirm(const std::string&) override { return false; }
    void Error(const std::string& text) override {
        messages.push_back(OneLineMessage(WithFullStop(text)));
    }
    std::optional<std::string> ChooseSaveFile(const std::string&, const std::string&) override {
        return std::nullopt;
    }

    std::string Joined() const {
        std::string text;
        for (const auto& message : messages)
            text += (text.empty() ? "" : "; ") + message;
        return text;
    }
};

} // namespace

double LimitPercentage(double delta, std::int64_t sampleSize) {
    // Phi(x) = erfc(-x / sqrt(2)) / 2 keeps its relative accuracy deep into the lower tail,
    // where 1 - erfc(...) would not; in extended precision, as the report divides.
    const long double x = delta / std::sqrt(static_cast<long double>(sampleSize));
    return static_cast<double>(100 * (0.5L * std::erfc(-x / std::numbers::sqrt2_v<long double>)));
}

std::string OneLineMessage(const std::string& text) {
    std::string line;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\r' || text[i] == '\n') {
            while (i < text.size() && (text[i] == '\r' || text[i] == '\n'))
                ++i;
            if (!line.empty() && i < text.size())
                line += "; ";
            continue;
        }
        line += text[i++];
    }
    return line;
}

RowOutcome AnalyseRow(const std::array<std::string, 8>& inputs) {
    CollectingDialogs dialogs;
    WorksheetFields fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i] = FieldText{FieldCaptions()[i], inputs[i]};

    RowOutcome outcome;
    const FieldCheckOutcome checked = ReadAndCheckFields(fields, dialogs);
    if (!checked.inputs) {
        outcome.refusedField = checked.firstBadField;
        outcome.error = dialogs.Joined();
        if (outcome.error.empty())
            outcome.error = "INPUT ERROR";
        return outcome;
    }
    try {
        const AnalysisResults r = ComputeAnalysis(*checked.inputs, dialogs);
        outcome.values = {r.zX,
                          r.zY,
                          r.t,
                          r.P1,
                          r.P2,
                          r.pct,
                          LimitPercentage(r.deltaLower, checked.inputs->sampleSize),
                          LimitPercentage(r.deltaUpper, checked.inputs->sampleSize)};
        // A zero is written "0", never "-0" (equal z scores give t = -0 / SE).
        for (double& value : *outcome.values)
            value += 0.0;
    } catch (const AnalysisError& error) {
        dialogs.messages.push_back(OneLineMessage(error.what()));
    }
    outcome.error = dialogs.Joined();
    if (!outcome.values && outcome.error.empty())
        outcome.error = "the analysis failed";
    return outcome;
}
