// SPDX-License-Identifier: GPL-3.0-or-later
// The core's recorder of messages: what it keeps, in which order, the answers it gives, and the
// messages it passes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Metrics_Papers/MessageRecorder.h"
#include "RecordingDialogs.h"

// Checks a MessageRecorder in its two uses: alone, where it answers questions from a list set in
// advance, and in front of another dialogs object, where it passes messages on and returns that
// object's answers. In both uses it keeps the messages itself, and OneLine() joins the warnings
// and errors into one text.
TEST(MessageRecorder, KeepsEveryMessageInOrderAndAnswersAsSetInAdvance) {
    MessageRecorder recorder;
    recorder.confirmAnswers = {true, false, true};
    recorder.Beep();
    recorder.Warning("INPUT ERROR\r(  Sample size  )\r\rA whole number is needed.");
    recorder.Error("The confidence limits cannot be computed");
    EXPECT_TRUE(recorder.Confirm("Replace?"));
    EXPECT_FALSE(recorder.Confirm("Again?"));
    EXPECT_TRUE(recorder.Confirm("Once more?"));
    // The three answers are used up in order by now; a further question gets false.
    EXPECT_FALSE(recorder.Confirm("No answers left?"));
    EXPECT_EQ(recorder.ChooseSaveFile("results.txt", "*.txt"), std::nullopt);

    EXPECT_EQ(recorder.beeps, 1);
    EXPECT_EQ(recorder.warnings.size(), 1u);
    EXPECT_EQ(recorder.errors,
              std::vector<std::string>{"The confidence limits cannot be computed"});
    // The question that found no answer is recorded too, but OneLine() below contains none of the
    // questions.
    EXPECT_EQ(recorder.confirmations.size(), 4u);
    // The error box's full stop, and each run of line breaks as "; ".
    EXPECT_EQ(recorder.OneLine(), "INPUT ERROR; (  Sample size  ); A whole number is needed.; "
                                  "The confidence limits cannot be computed.");

    recorder.Clear();
    EXPECT_EQ(recorder.beeps, 0);
    EXPECT_TRUE(recorder.shown.empty());
    EXPECT_EQ(recorder.OneLine(), "");
}

TEST(MessageRecorder, PassesEachMessageOnAndTakesTheAnswersFromThere) {
    RecordingDialogs shown;
    // The answer here is the opposite of the recorder's own, so the result of Confirm shows which
    // of the two was used.
    shown.confirmAnswers = {true};
    shown.saveFileAnswers.push_back("/tmp/out.txt");
    MessageRecorder recorder(&shown);
    recorder.confirmAnswers = {false}; // not asked: the dialogs passed on to answer
    recorder.Beep();
    recorder.Warning("Too many steps");
    recorder.Error("Failed.");
    EXPECT_TRUE(recorder.Confirm("Replace?"));
    EXPECT_EQ(recorder.ChooseSaveFile("results.txt", "*.txt"), "/tmp/out.txt");

    EXPECT_EQ(shown.beeps, 1);
    EXPECT_EQ(shown.warnings, std::vector<std::string>{"Too many steps"});
    EXPECT_EQ(shown.errors, std::vector<std::string>{"Failed."});
    EXPECT_EQ(shown.suggestedFileNames, std::vector<std::string>{"results.txt"});
    // "Failed." already ends in a full stop and gets no second one, and the warning is given none.
    EXPECT_EQ(recorder.OneLine(), "Too many steps; Failed.");
    EXPECT_EQ(recorder.confirmations, std::vector<std::string>{"Replace?"});
}
