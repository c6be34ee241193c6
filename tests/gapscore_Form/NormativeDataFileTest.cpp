// SPDX-License-Identifier: GPL-3.0-or-later
// The normative data file on a real disk: its exact bytes, reading back in the general
// format, the errors, and a save that fails.
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "Metrics_Papers/ApplicationTexts.h"
#include "Metrics_Papers/ProgramFolder.h"
#include "gapscore_Form/NormativeDataFile.h"

namespace {

// Reads six values the way start-up does; what was stored before an error stays in `texts`.
struct ReadOutcome {
    // Filled by the callback one value at a time, so after an error its length tells how many
    // values were handed over before the bad one.
    QStringList texts;
    QString error; // empty when the reading went through
};

// The callback holds a reference to the outcome, so values that arrived before an exception
// survive it. Only NormativeDataError is turned into text here; an exception of another type
// leaves the function and is not taken for a refused file.
ReadOutcome ReadSix(const QString& path) {
    ReadOutcome outcome;
    try {
        ReadNormativeData(path, 6, [&outcome](int index, const std::string& text) {
            // Each index must equal the number of values already kept: 0 for the first, 5 for the
            // sixth. A skipped, repeated or reordered value fails here, though this leaves only
            // the callback and not ReadSix.
            QCOMPARE(index, outcome.texts.size());
            outcome.texts << QString::fromStdString(text);
        });
    } catch (const NormativeDataError& error) {
        outcome.error = QString::fromStdString(error.what());
    }
    return outcome;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name without that ending. A new test has to be a private slot to be run, and the
// column names must match the QFETCH names exactly.
class NormativeDataFileTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        InitialiseApplicationTexts();
        // Test mode moves the standard locations away from the user's own folders. Without it
        // placeOfTheDataFile would work on the real application data folder of whoever runs the
        // tests.
        QStandardPaths::setTestModeEnabled(true);
    }

    // Qt Test calls this before each test function and before each row of a table, so no case sees
    // a file left by another. Assigning the new folder destroys the previous QTemporaryDir, which
    // deletes its contents.
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        // Only the path is set; the file does not exist until a test writes it.
        // noFileReadsNothingAndSaysNothing relies on that.
        path_ = NormativeDataPath(folder_->path());
    }

    void pathIsTheFolderAndTheFileName() {
        QCOMPARE(NormativeDataPath(QStringLiteral("/some/folder")),
                 QStringLiteral("/some/folder/gapscore.txt"));
    }

    void writesTheEightTextsEachFollowedByOneBlank() {
        WriteNormativeData(path_, {"100", "15", "50", "10", ".6", "30", "85", "62"});
        // Writing keeps the spelling of each text: .6 stays .6 in the file and becomes 0.6 only
        // when it is read.
        QCOMPARE(ReadBytes(path_), QByteArray("100 15 50 10 .6 30 85 62 "));
        // 25 bytes are 4 for "100 " and 3 for each of the seven other texts with its blank, so the
        // last value has a blank too and no line end follows.
        QCOMPARE(QFileInfo(path_).size(), 25);
    }

    // StoredFieldText drops blanks wherever they stand and otherwise keeps a number as typed. A
    // text with no digit in it becomes 0, because a lone sign or point would stop the next reading
    // with an error.
    void storedTexts_data() {
        QTest::addColumn<QString>("fieldText");
        QTest::addColumn<QString>("stored");
        QTest::newRow("as typed") << "-12.50"
                                  << "-12.50";
        QTest::newRow("point first") << ".5"
                                     << ".5";
        QTest::newRow("point last") << "5."
                                    << "5.";
        // A blank separates values in the file, so an inner blank left in place would turn this
        // one field into two values.
        QTest::newRow("inner blank") << "1 2"
                                     << "12";
        QTest::newRow("leading blank") << " 12"
                                       << "12";
        QTest::newRow("trailing blanks") << "3  "
                                         << "3";
        // Compute reads each of these as 0; written as such they could not be read back.
        QTest::newRow("blanks only") << "   "
                                     << "0";
        QTest::newRow("minus alone") << "-"
                                     << "0";
        QTest::newRow("point alone") << "."
                                     << "0";
        QTest::newRow("minus point") << "-."
                                     << "0";
    }
    void storedTexts() {
        QFETCH(QString, fieldText);
        QFETCH(QString, stored);
        QCOMPARE(QString::fromStdString(StoredFieldText(fieldText.toStdString())), stored);
    }

    // If the blank in "1 00" were kept, reading would give 1, 00, 15, 50 and so on, with each
    // later field one place too far. The two empty texts become 0 for the same reason, so the file
    // still holds eight values.
    void blanksAreLeftOutSoTheLaterFieldsKeepTheirPlaces() {
        WriteNormativeData(path_, {"1 00", " 15", "50", "10", "0.6", "30", "", ""});
        QCOMPARE(ReadBytes(path_), QByteArray("100 15 50 10 0.6 30 0 0 "));
        const ReadOutcome outcome = ReadSix(path_);
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.texts, QStringList({"100", "15", "50", "10", "0.6", "30"}));
    }

    // The general format gives at most six significant digits, without trailing zeros, and its
    // exponent has neither a plus sign nor leading zeros. Reading therefore can change a value:
    // 3.14159265 comes back as 3.14159.
    void readsBackInTheGeneralFormat_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("restored");
        const QStringList example{"100", "15", "50", "10", "0.6", "30"};
        QTest::newRow("one line") << QByteArray("100 15 50 10 .6 30 85 62 ") << example;
        // Line ends and tabs separate values just as blanks do, so a file edited by hand with one
        // value on each line reads the same.
        QTest::newRow("separate lines")
            << QByteArray("100\r\n15\r\n50\r\n10\r\n.6\r\n30\r\n") << example;
        QTest::newRow("tabs and several blanks")
            << QByteArray("\t100  \t15   50\t10 .6    30") << example;
        QTest::newRow("reformatted") << QByteArray("15.50 -.25 007 2. 1e2 3.14159265")
                                     << QStringList{"15.5", "-0.25", "7", "2", "100", "3.14159"};
        // The exponent appears from 1E6 upward and below 0.0001: 1234567 becomes 1.23457E6 and
        // 0.00001 becomes 1E-5, while 0.0001 and 1E+3 come back as plain numbers.
        QTest::newRow("scientific both ways")
            << QByteArray("1234567 0.00001 -1234567 +5 1E+3 0.0001")
            << QStringList{"1.23457E6", "1E-5", "-1.23457E6", "5", "1000", "0.0001"};
        // Rounding comes before the choice of form: 999999.5 rounds at six digits to 1000000 and
        // is shown as 1E6, while 999999 stays plain. Negative zero loses its sign.
        QTest::newRow("six digits stay")
            << QByteArray(".12345 999999 999999.5 -0 0.0 12345.6")
            << QStringList{"0.12345", "999999", "1E6", "0", "0", "12345.6"};
        // Here a short file is no error: the callback still runs six times, with 0 for each
        // missing value. ReadAllNormativeValues refuses the same content.
        QTest::newRow("fewer than six values")
            << QByteArray("100 15 50") << QStringList{"100", "15", "50", "0", "0", "0"};
        QTest::newRow("empty file") << QByteArray() << QStringList{"0", "0", "0", "0", "0", "0"};
        // The byte 0x1A ends the text as the end of the file would, so the 3 to 6 after it are
        // ignored and those places get 0.
        QTest::newRow("end mark") << QByteArray("1 2 \x1a 3 4 5 6")
                                  << QStringList{"1", "2", "0", "0", "0", "0"};
        // Reading stops after the number of values asked for, so the x in tenth place is never
        // examined and cannot cause an error.
        QTest::newRow("more than six values")
            << QByteArray("1 2 3 4 5 6 7 8 9 x") << QStringList{"1", "2", "3", "4", "5", "6"};
    }
    void readsBackInTheGeneralFormat() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, restored);
        WriteBytes(path_, content);
        const ReadOutcome outcome = ReadSix(path_);
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.texts, restored);
    }

    // Values are handed over as they are read and not after a check of the whole file. In the
    // first row 100 and 15 have already arrived when 0,6 is refused, and the 10 after it is never
    // reached.
    void aBadValueStopsTheReading_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("readBefore");
        QTest::newRow("decimal comma third")
            << QByteArray("100 15 0,6 10 .6 30") << QStringList{"100", "15"};
        QTest::newRow("letters first") << QByteArray("abc 15") << QStringList{};
        // The whole text between separators must be one number; 1.2.3 is not split into 1.2 and
        // .3.
        QTest::newRow("two points") << QByteArray("1 2 3 1.2.3") << QStringList{"1", "2", "3"};
        QTest::newRow("point alone") << QByteArray("1 .") << QStringList{"1"};
        QTest::newRow("exponent without digits") << QByteArray("1e") << QStringList{};
        QTest::newRow("sign alone") << QByteArray("5 -") << QStringList{"5"};
    }
    void aBadValueStopsTheReading() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, readBefore);
        WriteBytes(path_, content);
        const ReadOutcome outcome = ReadSix(path_);
        QCOMPARE(outcome.error, QStringLiteral("Invalid numeric input"));
        QCOMPARE(outcome.texts, readBefore);
    }

    // The browser page's Open and its stored copy: the same value rules, but six values or
    // nothing at all.
    void aTextMustHoldAllSixValues_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("error");
        QTest::newRow("the example's file")
            << QByteArray("100 15 50 10 .6 30 85 62 ")
            << QStringList{"100", "15", "50", "10", "0.6", "30"} << QString();
        QTest::newRow("separate lines, more values")
            << QByteArray("1e2\r\n15.50\r\n50\n10\n.6\n1234567\n85\n62\n9 9")
            << QStringList{"100", "15.5", "50", "10", "0.6", "1.23457E6"} << QString();
        QTest::newRow("empty") << QByteArray() << QStringList{} << "it holds no values";
        // Separators alone count as no values, and this has a message of its own instead of "only
        // 0 of the 6".
        QTest::newRow("blanks and line ends only")
            << QByteArray(" \r\n\t ") << QStringList{} << "it holds no values";
        QTest::newRow("five values") << QByteArray("100 15 50 10 .6") << QStringList{}
                                     << "it holds only 5 of the 6 values needed";
        QTest::newRow("end mark after two") << QByteArray("1 2 \x1a 3 4 5 6") << QStringList{}
                                            << "it holds only 2 of the 6 values needed";
        QTest::newRow("decimal comma") << QByteArray("100 15 0,6 10 .6 30") << QStringList{}
                                       << "value 3 (\"0,6\") is not a number";
        QTest::newRow("a saved report")
            << QByteArray("\r\nGAPSCORE.EXE: Point estimate") << QStringList{}
            << "value 1 (\"GAPSCORE.EXE:\") is not a number";
        // A comma does not separate values, so the whole row up to the line end is one text and is
        // refused as value 1.
        QTest::newRow("a CSV row") << QByteArray("100,15,100,15,0.6,30\n") << QStringList{}
                                   << "value 1 (\"100,15,100,15,0.6,30\") is not a number";
        QTest::newRow("not a number")
            << QByteArray("NaN 1 2 3 4 5") << QStringList{} << "value 1 (\"NaN\") is not a number";
        // The largest double is about 1.8e308, so 1e999 is refused as not a number instead of
        // being read as infinity.
        QTest::newRow("beyond the double range") << QByteArray("1 2 3 4 5 1e999") << QStringList{}
                                                 << "value 6 (\"1e999\") is not a number";
        // The length 8 is given because the content ends in two zero bytes, at which a QByteArray
        // made from a plain C string would stop. The message leaves out the text itself here,
        // since its first byte is not printable ASCII.
        QTest::newRow("binary bytes, not quoted")
            << QByteArray("\x89PNG\x1a\n\x00\x00", 8) << QStringList{} << "value 1 is not a number";
    }
    void aTextMustHoldAllSixValues() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, values);
        QFETCH(QString, error);
        QStringList read;
        QString refused;
        try {
            // The function returns the values only once all six are good. When it throws, the loop
            // body has not run, so the list stays empty even if the bad value is the sixth.
            for (const std::string& text : ReadAllNormativeValues(content.toStdString(), 6))
                read << QString::fromStdString(text);
        } catch (const NormativeDataError& failure) {
            refused = QString::fromStdString(failure.what());
        }
        QCOMPARE(refused, error);
        QCOMPARE(read, values);
    }

    // A missing file differs from an empty one: here the callback is never called, while an empty
    // file delivers six zeros.
    void noFileReadsNothingAndSaysNothing() {
        const ReadOutcome outcome = ReadSix(path_);
        QCOMPARE(outcome.error, QString());
        QVERIFY(outcome.texts.isEmpty());
    }

    void aFileThatCannotBeOpenedGivesTheSystemsReason() {
        // The path exists but cannot be read as a file, so this must be reported and not be
        // treated like a missing file.
        QVERIFY(QDir().mkpath(path_)); // a folder where the file should be
        const ReadOutcome outcome = ReadSix(path_);
        QVERIFY2(outcome.error.contains(QDir::toNativeSeparators(path_)),
                 qPrintable(outcome.error));
        QVERIFY(outcome.texts.isEmpty());
    }

    void aFailedSaveKeepsTheEarlierFile() {
        const QByteArray earlier("100 15 50 10 .6 30 85 62 ");
        WriteBytes(path_, earlier);
        QString error;
        {
            // The new content takes 26 bytes, so writing breaks off partway. The limit lives only
            // in this inner block, so the checks below run after it has gone.
            const FileSizeLimit limit(10); // the new file cannot grow past 10 bytes
            try {
                WriteNormativeData(path_, {"101", "16", "51", "11", "0.7", "31", "86", "63"});
            } catch (const NormativeDataError& e) {
                error = QString::fromStdString(e.what());
            }
        }
        QVERIFY2(error.startsWith(QStringLiteral("The normative data could not be saved to ") +
                                  QDir::toNativeSeparators(path_) + QStringLiteral(": ")),
                 qPrintable(error));
        // The old bytes must be unchanged, so the new text may not be written over the file in
        // place: that would have destroyed it before the failure showed.
        QCOMPARE(ReadBytes(path_), earlier);
        // Nothing else is left in the folder (no half-written temporary file).
        QCOMPARE(QDir(folder_->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("gapscore.txt")});
    }

    // Saving does not create the folder. The error reaches the caller, and no file appears.
    void aSaveIntoAMissingFolderFails() {
        const QString missing = NormativeDataPath(folder_->path() + QStringLiteral("/missing"));
        QVERIFY_THROWS_EXCEPTION(
            NormativeDataError,
            WriteNormativeData(missing, {"1", "2", "3", "4", "5", "6", "7", "8"}));
        QVERIFY(!QFileInfo::exists(missing));
    }

    void removeDeletesTheFileAndIgnoresAMissingOne() {
        WriteBytes(path_, "1 2 3 4 5 6 7 8 ");
        RemoveNormativeData(path_);
        QVERIFY(!QFileInfo::exists(path_));
        RemoveNormativeData(path_); // nothing to delete: no error
    }

    // Both conditions are needed: the program's folder is named bin, and a folder share stands
    // beside it. In the last row share lies at the top of the tree and not next to the program's
    // folder.
    void installedLayoutIsRecognised_data() {
        QTest::addColumn<QStringList>("folders"); // made inside the temporary folder
        QTest::addColumn<QString>("program");     // the program's folder, inside it too
        QTest::addColumn<bool>("installed");
        QTest::newRow("bin beside share") << QStringList{"bin", "share"} << "bin" << true;
        QTest::newRow("trailing separator") << QStringList{"bin", "share"} << "bin/" << true;
        QTest::newRow("bin alone: a copied folder") << QStringList{"bin"} << "bin" << false;
        QTest::newRow("other name beside share")
            << QStringList{"gapscore", "share"} << "gapscore" << false;
        QTest::newRow("build tree")
            << QStringList{"build/src/gapscore", "share"} << "build/src/gapscore" << false;
    }
    void installedLayoutIsRecognised() {
        QFETCH(QStringList, folders);
        QFETCH(QString, program);
        QFETCH(bool, installed);
        for (const QString& folder : folders)
            QVERIFY(QDir(folder_->path()).mkpath(folder));
        const QString programFolder = folder_->filePath(program);
        QCOMPARE(IsInstalledProgramFolder(programFolder.toStdString()), installed);
        // An empty folder name counts as not installed.
        QVERIFY(!IsInstalledProgramFolder(""));
    }

    // The file goes beside the program only when the program is not installed and its folder can
    // be written. Being installed decides even where writing would work, as the second row shows.
    void placeOfTheDataFile_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("besideTheProgram");
        QTest::newRow("copied folder or build tree") << false << true << true;
        QTest::newRow("installed, even where it could write") << true << true << false;
        QTest::newRow("program folder not writable") << false << false << false;
    }
    void placeOfTheDataFile() {
        QFETCH(bool, installed);
        QFETCH(bool, writable);
        QFETCH(bool, besideTheProgram);
        // A "folder" inside a regular file can never be written, whoever runs the test.
        WriteBytes(path_, "x");
        // For the unwritable case path_ is the regular file just written, so path_ + "/bin" cannot
        // be created even by an administrator, whom folder permissions might not stop.
        const QString program = writable ? folder_->path() : path_ + QStringLiteral("/bin");
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);

        const DataFilePlace place = ChooseDataPlace(program, installed);
        QCOMPARE(place.folder, besideTheProgram ? program : appData);
        // The earlier folder is set only when the data goes elsewhere; it then names the program's
        // folder, where StartUpDataPath looks for an older file.
        QCOMPARE(place.earlierFolder, besideTheProgram ? QString() : program);
        // The chosen folder must exist when the function returns, because WriteNormativeData fails
        // in a missing one.
        QVERIFY(QFileInfo(place.folder).isDir());
        // The choice leaves nothing behind in the program's folder.
        if (writable)
            QCOMPARE(QDir(program).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("gapscore.txt")});
        // With no program folder known, the application data folder is the only choice left, even
        // though the program is not marked as installed.
        QCOMPARE(ChooseDataPlace(QString(), false).folder, appData);
    }

    void startUpReadsAnEarlierFileBesideTheProgramUntilTheUserHasOne() {
        QTemporaryDir userFolder;
        QVERIFY(userFolder.isValid());
        // The first member is the user's folder and the second the earlier one; folder_ plays the
        // program's folder here, so path_ is the file beside the program.
        const DataFilePlace place{userFolder.path(), folder_->path()};
        const QString own = NormativeDataPath(userFolder.path());
        QCOMPARE(StartUpDataPath(place), own); // neither exists: the user's own
        WriteBytes(path_, "100 15 50 10 .6 30 85 62 ");
        QCOMPARE(StartUpDataPath(place), path_);
        QCOMPARE(ReadSix(StartUpDataPath(place)).texts,
                 QStringList({"100", "15", "50", "10", "0.6", "30"}));
        WriteBytes(own, "1 2 3 4 5 6 7 8 ");
        // Once the user's own file exists it wins, although the earlier file is still there.
        QCOMPARE(StartUpDataPath(place), own);
        // Kept beside the program: only that file counts.
        QCOMPARE(StartUpDataPath({folder_->path(), QString()}), path_);
    }

private:
    // Owns the folder of the current test and deletes it with its contents when replaced by init
    // or when the test object is destroyed.
    std::unique_ptr<QTemporaryDir> folder_;
    QString path_;
};

// This main creates a QCoreApplication without a GUI, so the tests need no display; a test that
// used widgets could not be added here.
QTEST_GUILESS_MAIN(NormativeDataFileTest)
#include "NormativeDataFileTest.moc"
