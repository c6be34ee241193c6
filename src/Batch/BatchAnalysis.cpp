// SPDX-License-Identifier: GPL-3.0-or-later
#include "Batch/BatchAnalysis.h"

#include <utility>

// Converts a computed outcome into the batch's row form; AnalyseRow computes one row's texts and
// passes the result straight through it.
RowOutcome RowOutcomeOf(ColumnsOutcome computed) {
    RowOutcome outcome;
    outcome.values = computed.values;
    // The parameter is this function's own copy, so its text can be moved out.
    outcome.error = std::move(computed.message);
    outcome.refusedField = computed.refusedField;
    return outcome;
}

RowOutcome AnalyseRow(const BatchInputTexts& inputs) {
    return RowOutcomeOf(ComputeColumns(inputs));
}
