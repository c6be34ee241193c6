// SPDX-License-Identifier: GPL-3.0-or-later
#include "Batch/BatchAnalysis.h"

#include <optional>
#include <vector>

#include "Batch/BatchColumns.h"
#include "Metrics_Papers/Dialogs.h"
#include "gapscore_Form/Analysis/Analysis.h"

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

RowOutcome AnalyseRow(const BatchInputTexts& inputs) {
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
        outcome.values = ComputeBatchColumns(CorrectlyRoundedInputs(inputs, *checked.inputs));
    } catch (const AnalysisError& error) {
        dialogs.messages.push_back(OneLineMessage(error.what()));
    }
    outcome.error = dialogs.Joined();
    if (!outcome.values && outcome.error.empty())
        outcome.error = "the analysis failed";
    return outcome;
}
