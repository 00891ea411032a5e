// trovik list on a terminal and into a pipe: people get headings over the
// columns and a totals line, scripts the lines as they were.
#include <gtest/gtest.h>

#include <string>

#include "headless.h"
#include "imagebuilder.h"
#include "run.h"
#include "support/session.h"

namespace {

// Runs the same list command twice on one built image, first in a terminal session and then
// through a pipe. The three lines both outputs share are held in variables, so they must match
// exactly. The column headings and the totals are expected from the terminal alone.
TEST(ListCommand, ATerminalGetsHeadingsAndTotalsAPipeTheLinesAlone) {
  std::string directory = testsupport::MakeTempDir();
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("TWO");
  diskbuilder::AddFile(disk, "boot", 'B', 10, 300);
  diskbuilder::AddFile(disk, "code", 'C', 32768, 4000);
  diskbuilder::WriteFileBytes(directory + "/two.trd", diskbuilder::TrdBytes(disk));
  // A sector holds 256 bytes, so 300 bytes take 2 sectors and 4000 take 16. Those 18 come off the
  // 2544 free on the empty disk, leaving 2526. The code file therefore starts at track 1 sector 2,
  // right behind boot.
  const std::string header = "two.trd: TRD, label \"TWO\", 2 files, 2526 free sectors";
  const std::string boot = "  boot.B       B    10   300   2   1  0";
  const std::string code = "  code.C       C 32768  4000  16   1  2";

  e2e::StartOptions options;
  options.arguments = {"list", "two.trd"};
  options.directory = directory;
  e2e::Session session;
  e2e::Start(session, options);
  e2e::ExitStatus status = e2e::WaitForExit(session);
  e2e::Pump(session, 100, 1000);
  ASSERT_TRUE(status.ended);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(e2e::Line(session, 1), header) << e2e::ScreenDump(session);
  EXPECT_EQ(e2e::Line(session, 2), "  Name         T Start Bytes Sec Trk Sc") << e2e::ScreenDump(session);
  EXPECT_EQ(e2e::Line(session, 3), boot);
  EXPECT_EQ(e2e::Line(session, 4), code);
  EXPECT_EQ(e2e::Line(session, 5), "  Total: 2 files, 4300 bytes, 18 sectors") << e2e::ScreenDump(session);

  testsupport::RunResult piped = testsupport::RunProgram({"list", "two.trd"}, directory);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, header + "\n" + boot + "\n" + code + "\n");
}

}  // namespace
