// zenthopulas-scores: the score table's server, and its command-line client.
#include <cstdio>
#include <string>
#include <vector>

#include "server/client.h"
#include "server/sandbox/sandbox_host.h"
#include "server/scores_options.h"
#include "server/serve.h"
#include "server/store/backup.h"
#include "server/work.h"

int main(int argc, char** argv) {
  using namespace zo::scores;
  // Internal, not in the usage: the server starts it inside its sandbox.
  if (argc == 2 && std::string(argv[1]) == "sandbox-host") return RunSandboxHost();
  std::string error;
  const auto command = ParseScoresCommand(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!command) {
    // The problem, and where the usage is: the whole of it would bury the one line that matters.
    std::fprintf(stderr, "zenthopulas-scores: %s\nzenthopulas-scores --help shows the usage\n", error.c_str());
    return 2;
  }
  switch (command->kind) {
    case ScoresCommand::Kind::Help:
      std::fputs(kScoresUsage, stdout);
      return 0;
    case ScoresCommand::Kind::Version:
      std::printf("zenthopulas-scores %s\n", ZO_VERSION);
      return 0;
    case ScoresCommand::Kind::Serve:
      return RunServe(command->serve);
    case ScoresCommand::Kind::Work:
      return RunWork(command->serve);
    case ScoresCommand::Kind::Backup:
      return RunBackup(command->backup.db, command->backup.file);
    case ScoresCommand::Kind::Submit:
      return RunSubmit(command->submit);
    case ScoresCommand::Kind::Remove:
      return RunRemove(command->remove);
    case ScoresCommand::Kind::Requeue:
      return RunRequeue(command->requeue);
  }
  return 2;
}
