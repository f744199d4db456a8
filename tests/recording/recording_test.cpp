// Recordings: the format read back as written, each stamp delivered at
// exactly its intake or read, and a recording that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/in_process_run.h"
#include "platform/headless/headless_platform.h"
#include "support/scripted_platform.h"
#include "platform/keys.h"
#include "recording/recording.h"
#include "recording/replay_source.h"
#include "shell/run_program.h"
#include "shell/session_platform.h"
#include "recording/recorder.h"
#include "support/sim_run.h"

namespace zo {
namespace {

// Three inputs are tried: settings text with CR LF pairs, text with a space and a backslash, and
// all 256 byte values in order. Each must encode to a field holding no space, tab, CR or LF, and
// decode back to the same bytes.
TEST(Recording, FileBytesOfEveryKindComeBackAsWritten) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  for (const std::string& bytes : {std::string("16\r\n1.00000000\r\n"), std::string("a b\\c"), every}) {
    const std::string field = EncodeRecordedBytes(bytes);
    EXPECT_EQ(field.find_first_of(" \t\r\n"), std::string::npos) << field;
    std::string back;
    ASSERT_TRUE(DecodeRecordedBytes(field, back));
    EXPECT_EQ(back, bytes);
  }
}

// The header carries settings bytes and no hi score. Each event has a "present:query" stamp except
// the closing "9 end", which sets lastPresent to 9.
TEST(Recording, HeaderAndEventsParse) {
  const std::string text = RecordingHeader(std::string("16\r\n"), std::nullopt) +
                           "0:1 joy-attached\n0:1 joy-x -0.999969482\n3:2 down space\n3:2 joy-down 16\n9 end\n";
  std::string error;
  const auto recording = ParseRecording(text, error);
  ASSERT_TRUE(recording) << error;
  EXPECT_FALSE(recording->isScript);
  EXPECT_EQ(recording->settings, std::string("16\r\n"));
  EXPECT_FALSE(recording->hiScore);
  EXPECT_EQ(recording->lastPresent, 9);
  ASSERT_EQ(recording->script.events.size(), 4u);
  // The joy-x line's value is read as a float and compared exactly with the same literal as a
  // float.
  EXPECT_EQ(recording->script.events[1].value, -0.999969482f);
  // The query is the N of the "3:2" stamp on the space press.
  EXPECT_EQ(recording->script.events[2].query, 2);
  EXPECT_FALSE(recording->script.usesJoystick);  // attached by its line, not from start-up
  // Stamps and the recordings' own lines are not part of plain scripts.
  EXPECT_FALSE(ParseInputScript("3:2 down space\n", error));
  // A recording-only line is refused by the plain parser even without a stamp.
  EXPECT_FALSE(ParseInputScript("3 joy-attached\n", error));
}

// "P:N" reaches the program at exactly the N-th intake (or read) after
// present P; a plain "P" line at the first one, as it always did.
TEST(Recording, EachStampIsDeliveredAtExactlyItsIntake) {
  std::string error;
  auto recording = ParseRecording(RecordingHeader(std::nullopt, std::nullopt) +
                                      "0:2 down left\n1 down space\n1:3 up left\n1:2 joy-attached\n1:2 joy-y 1\n5 end\n",
                                  error);
  ASSERT_TRUE(recording) << error;
  ReplaySource source(recording->script);
  std::vector<InputEvent> got;
  JoystickReading reading;
  // The left press is stamped 0:2, so the first intake after present 0 gets nothing and the second
  // gets it.
  source.Intake(got);
  EXPECT_TRUE(got.empty());
  source.Intake(got);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].key, kKeyLeft);
  // From here the stamps of present 1 are counted.
  source.Presented();
  // The joystick is attached only by the 1:2 line, so the first read after present 1 finds none.
  EXPECT_FALSE(source.Read(reading));
  got.clear();
  source.Intake(got);
  ASSERT_EQ(got.size(), 1u);  // the plain line
  EXPECT_EQ(got[0].key, kKeySpace);
  got.clear();
  // The joystick lines are stamped 1:2, but this second intake gives no key event; the next Read
  // then reports y = 1.
  source.Intake(got);
  EXPECT_TRUE(got.empty());
  ASSERT_TRUE(source.Read(reading));
  EXPECT_EQ(reading.y, 1.0f);
  // got was left empty by the previous intake, so this size check counts only the 1:3 release of
  // left.
  source.Intake(got);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, EventType::KeyUp);
}

// Runs the program over the headless platform with `script`, recording it
// into `path` through the game's platform; returns the exit status.
int RecordHeadlessRun(const std::filesystem::path& dir, const std::string& path, const std::string& script,
                      long long frames) {
  std::string error;
  auto parsed = ParseInputScript(script, error);
  ScriptedPlatform headless(dir.string(), std::move(*parsed));
  SessionPlatform platform(headless);
  // Declared before program, so it is destroyed after the program that writes to it through
  // platform.recorder.
  Recorder recorder(path);
  platform.recorder = &recorder;
  auto program = std::make_unique<Program>(platform);
  long long presents = 0;
  program->afterPresent = [&](Program& p) {
    // The header is written at the first present, from the settings and hi score the program read
    // at start-up.
    if (++presents == 1) recorder.Header(p.files.startSettings, p.files.startHiScore);
    platform.Presented();
    // ProgramEnd with status 0 ends the run after `frames` presents; RunProgram returns that
    // status.
    if (presents >= frames) throw ProgramEnd{0};
  };
  const int status = RunProgram(*program);
  // Finish runs only after RunProgram has returned.
  recorder.Finish();
  return status;
}

TEST(Recording, ARecordingThatCannotBeWrittenIsReportedOnceAndTheGameGoesOn) {
  const auto dir = test::FreshFolder("record-fail");
  const std::string script = "1 tap space\n5 down left\n9 up left\n12 tap space\n300 tap escape\n";
  // /dev/full refuses writes, and a file in a missing folder cannot be opened, so the two paths
  // fail in different ways.
  for (const std::string& path : {std::string("/dev/full"), (dir / "no-such-folder" / "rec.txt").string()}) {
    // Each pass starts with no player files, so the zo.dat checked below is the one the game
    // writes in this run.
    std::filesystem::remove(dir / "zo.cfg");
    std::filesystem::remove(dir / "zo.dat");
    const int status = test::RunInChild([&] { return RecordHeadlessRun(dir, path, script, 900); }, dir / "errors.txt",
                                        false);
    EXPECT_EQ(status, 0) << path;
    const std::string errors = test::ReadFile(dir / "errors.txt");
    EXPECT_NE(errors.find(path), std::string::npos) << errors;
    // A single line of errors over a run of 900 presents: the failure is reported once.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(test::ReadFile(dir / "zo.dat"), "1000\r\n");  // the player's files as ever
  }
  std::filesystem::remove_all(dir);
}

// The same script is recorded over the headless platform and also run plainly by the sim.
// Replaying the recording with --trace must give the plain run's trace lines, each ended by "\n",
// byte for byte.
TEST(Recording, AHeadlessRecordingReplaysToTheSameTrace) {
  const auto dir = test::FreshFolder("record-headless");
  // Both folders start with the same zo.dat, so both runs begin from the same hi score.
  test::WriteFile(dir / "zo.dat", "15\r\n");
  const std::string script = "0 joy-x 0.25\n1 tap down\n2 tap up\n3 tap space\n10 joy-down 1\n11 joy-up 1\n"
                             "20 down left\n20 tap space\n60 up left\n70 focus-lost\n71 focus-gained\n"
                             "200 tap escape\n700 tap escape\n";
  ASSERT_EQ(RecordHeadlessRun(dir, (dir / "rec.txt").string(), script, 100000), 0);
  const auto plainDir = test::FreshFolder("record-headless-plain");
  test::WriteFile(plainDir / "zo.dat", "15\r\n");
  const auto plain = test::RunSim(plainDir, script, "--frames 100000");
  ASSERT_GT(plain.trace.size(), 700u);
  const std::string command = std::string(ZO_SIM_PATH) + " --replay '" + (dir / "rec.txt").string() +
                              "' --trace '" + (dir / "trace.jsonl").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(test::ReadFile(dir / "trace.jsonl"), [&] {
    std::string all;
    for (const auto& line : plain.trace) all += line + "\n";
    return all;
  }());
  std::filesystem::remove_all(dir);
  std::filesystem::remove_all(plainDir);
}

}  // namespace
}  // namespace zo
