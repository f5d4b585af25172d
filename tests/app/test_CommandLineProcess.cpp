// The real program's command line: help, version and refusals work without a
// display, and a file that cannot be written says why.
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <string>

#include "tests/TestUtil.h"

namespace {

// The outcome of one run. Code starts at -1 until the process's exit code is filled in.
struct TRun {
    int Code = -1;
    std::string Out, Err;
};

// The program with no display at all: no X, no Wayland, no platform named.
TRun RunKuralo(const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing these three variables leaves Qt with no display to connect to. These runs thereby
    // show that help, version and refusals finish before anything needs one.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    process.setProcessEnvironment(env);
    // The program is started from the folder that KURALO_PROGRAM_DIR names, with the arguments
    // passed as they are.
    process.start(QString(KURALO_PROGRAM_DIR) + "/kuralo", args);
    // Each run gets up to 30 seconds. A hang fails here, and the output read below is whatever
    // arrived before the wait ended.
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "crashed";
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

TEST(CommandLineProcess, HelpAndVersionNeedNoDisplay) {
    const TRun help = RunKuralo({"--help"});
    EXPECT_EQ(help.Code, 0);
    EXPECT_EQ(help.Out.rfind("使い方: kuralo [オプション]\n", 0), 0u) << help.Out;
    EXPECT_NE(help.Out.find("--export-csv"), std::string::npos);
    EXPECT_EQ(help.Err, "");
    const TRun version = RunKuralo({"--version"});
    EXPECT_EQ(version.Code, 0);
    EXPECT_EQ(version.Out, "くらろん！ Ver 1.00\n");
}

TEST(CommandLineProcess, AnUnknownOptionShowsTheUsageAndExits2) {
    for (const QStringList& args : {QStringList{"--bogus"}, QStringList{"stray"}, QStringList{"--export-csv"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const TRun run = RunKuralo(args);
        // Every refusal exits with 2, as against 0 for help and version and 1 for a file that
        // cannot be used.
        EXPECT_EQ(run.Code, 2);
        EXPECT_EQ(run.Err.rfind("kuralo: ", 0), 0u) << run.Err;
        EXPECT_NE(run.Err.find("使い方: kuralo"), std::string::npos) << run.Err;
        // Standard output stays empty: after a refusal, the usage goes to standard error only.
        EXPECT_EQ(run.Out, "");
    }
    EXPECT_NE(RunKuralo({"--bogus"}).Err.find("不明なオプション '--bogus'"), std::string::npos);
}

TEST(CommandLineProcess, AFileThatCannotBeWrittenSaysWhy) {
    const TRun run = RunKuralo({"--export-csv", "/no/such/dir/x.csv"});
    EXPECT_EQ(run.Code, 1);
    // The whole message is compared, so it must name both the file and the folder that does not
    // exist.
    EXPECT_EQ(run.Err, "kuralo: ファイル /no/such/dir/x.csv を作成できません（フォルダー /no/such/dir がありません）\n");
    const TRun missing = RunKuralo({"--import-ics", "/no/such/dir/in.ics"});
    EXPECT_EQ(missing.Code, 1);
    EXPECT_EQ(missing.Err, "kuralo: ファイル /no/such/dir/in.ics は開けません（ファイルがありません）\n");
}

}  // namespace
