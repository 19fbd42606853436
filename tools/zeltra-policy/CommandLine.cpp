#include "CommandLine.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include <ZeltraPolicyVersion.h>

#include "Commands.h"
#include "DisplayName.h"
#include "NumberOptions.h"
#include "ToolErrors.h"

namespace Zeltra {
namespace PolicyTool {

using namespace Tools;
namespace {

constexpr const char* kProgram = "zeltra-policy";

const char* const kDescription =
    "zeltra-policy shows and changes the settings files of Zeltra policies, and explains\n"
    "in which order a host will try its implementations of a codec.";

const char* const kFooter =
    "A settings file holds, per codec id, a custom trial order and the disabled\n"
    "implementation names, as a policy saves them. Codec ids and names are free\n"
    "strings; one that is not known is accepted with a warning. An edit creates a\n"
    "missing FILE; it holds an exclusive lock on FILE.lock while it reads, changes\n"
    "and replaces FILE, which it does atomically, so editors never lose each other's\n"
    "changes. show, export and explain --settings fail on a missing FILE.\n"
    "\n"
    "The JSON form, printed by show --json and export and read by import:\n"
    "  {\"order\": {CODEC: [NAME, ...]}, \"disabled\": {CODEC: [NAME, ...]}}\n"
    "Both keys are optional on import; an empty \"order\" list is a custom order that\n"
    "hides the default one, an empty \"disabled\" list is no entry. JSON carries UTF-8\n"
    "only: disable and order refuse a codec id or name that is not valid UTF-8, as\n"
    "export would. import waits up to --wait for the writer of a FIFO, then as long\n"
    "again for the lock.\n"
    "\n"
    "Exit status:\n"
    "  0  success\n"
    "  1  failure: a file cannot be read, is not a settings file or not valid JSON,\n"
    "     cannot be locked or cannot be saved; one line on standard error names the\n"
    "     file and the fault, and FILE is left exactly as it was\n"
    "  2  wrong arguments; the usage is printed on standard error\n"
    "\n"
    "Run 'zeltra-policy COMMAND --help' for the arguments of one command.";

const char* const kCommandFooter =
    "Exit status: 0 success, 1 failure (one line on standard error names the file and\n"
    "the fault), 2 wrong arguments.";

constexpr double kDefaultWaitSeconds = 10;
constexpr std::int64_t kLongestWaitSeconds = 86400;

// CLI11's help, with each command shown by its synopsis: in the program's
// list of commands, each followed by its description on a line of its own,
// and in a command's usage line.
class HelpFormatter final : public CLI::Formatter {
 public:
  static constexpr std::size_t kDescriptionIndent = 22;

  void AddSynopsis(const std::string& command, std::string synopsis) {
    m_synopses[command] = std::move(synopsis);
  }

  // The description goes on a line of its own, indented far enough for
  // help2man to make the synopsis the term of a tagged paragraph.
  std::string make_subcommand(const CLI::App* command) const override {
    return "  " + Synopsis(command) + "\n" + std::string(kDescriptionIndent, ' ') +
           command->get_description() + "\n";
  }

  std::string make_usage(const CLI::App* app, std::string name) const override {
    if (m_synopses.count(app->get_name()) == 0) {
      return CLI::Formatter::make_usage(app, std::move(name));
    }
    return get_label("Usage") + ": " + kProgram + " " + Synopsis(app) + "\n";
  }

 private:
  std::string Synopsis(const CLI::App* command) const {
    const auto found = m_synopses.find(command->get_name());
    return found == m_synopses.end() ? command->get_name() : found->second;
  }

  std::map<std::string, std::string> m_synopses;
};

// What the arguments asked for, filled in by the parser.
struct Arguments {
  std::string m_file;
  std::string m_codecId;
  std::vector<std::string> m_names;
  std::string m_jsonSource = "-";
  double m_waitSeconds = kDefaultWaitSeconds;
  bool m_json = false;
  bool m_reset = false;
  std::string m_kind;
  std::string m_settingsPath;
  ExplainRequest m_explain;
};

std::chrono::milliseconds WaitOf(const Arguments& arguments) {
  return std::chrono::milliseconds(std::llround(arguments.m_waitSeconds * 1000));
}

CLI::Option* AddFile(CLI::App& command, Arguments& arguments) {
  return command.add_option("FILE", arguments.m_file, "The settings file")
      ->required()
      ->type_name("");
}

CLI::Option* AddCodec(CLI::App& command, std::string& codecId) {
  return command.add_option("CODEC", codecId, "The codec id, such as h264")
      ->required()
      ->type_name("");
}

void AddWait(CLI::App& command, Arguments& arguments) {
  command
      .add_option("--wait", arguments.m_waitSeconds,
                  "How long to wait for another editor's lock, in seconds")
      ->type_name("SECONDS")
      ->transform(Seconds(kLongestWaitSeconds))
      ->capture_default_str();
}

void AddJson(CLI::App& command, Arguments& arguments, const char* what) {
  command.add_flag("--json", arguments.m_json, what);
}

// One subcommand: its parser, what it runs once parsed, and how the table
// describes it to CommandTable().
struct Command {
  CLI::App* m_app;
  std::function<void()> m_run;
  CommandSummary m_summary;
};

std::vector<Command> DefineCommands(CLI::App& app, HelpFormatter& help, Arguments& arguments,
                                    std::istream& in, std::ostream& out, std::ostream& err) {
  std::vector<Command> commands;
  const auto define = [&](const char* name, const char* synopsis, const char* description,
                          std::function<void()> run) -> CLI::App& {
    CLI::App* command = app.add_subcommand(name, description);
    command->group("Commands");
    command->footer(kCommandFooter);
    help.AddSynopsis(name, synopsis);
    commands.push_back({command, std::move(run), {name, synopsis, false}});
    return *command;
  };
  // A command that changes FILE, through EditSettingsFile.
  const auto defineEdit = [&](const char* name, const char* synopsis, const char* description,
                              std::function<void()> run) -> CLI::App& {
    CLI::App& command = define(name, synopsis, description, std::move(run));
    commands.back().m_summary.m_editsFile = true;
    return command;
  };

  CLI::App& show =
      define("show", "show FILE [--json]", "Print the custom orders and disabled names of FILE",
             [&] { Show(arguments.m_file, arguments.m_json, out); });
  AddFile(show, arguments);
  AddJson(show, arguments, "Print the settings as JSON, as export does");

  CLI::App& disable = defineEdit("disable", "disable FILE CODEC NAME... [--wait SECONDS]",
                                 "Disable the NAMEs for CODEC in FILE", [&] {
                                   Disable(arguments.m_file, arguments.m_codecId, arguments.m_names,
                                           WaitOf(arguments), err);
                                 });
  CLI::App& enable = defineEdit("enable", "enable FILE CODEC NAME... [--wait SECONDS]",
                                "Enable the NAMEs for CODEC in FILE again", [&] {
                                  Enable(arguments.m_file, arguments.m_codecId, arguments.m_names,
                                         WaitOf(arguments), err);
                                });
  for (CLI::App* command : {&disable, &enable}) {
    AddFile(*command, arguments);
    AddCodec(*command, arguments.m_codecId);
    command->add_option("NAME", arguments.m_names, "Implementation names")
        ->required()
        ->type_name("");
    AddWait(*command, arguments);
  }

  CLI::App& order = defineEdit(
      "order", "order FILE CODEC (NAME... | --reset) [--wait SECONDS]",
      "Make the NAMEs the trial order of CODEC in FILE, or --reset it", [&] {
        if (arguments.m_reset == !arguments.m_names.empty()) {
          throw UsageError(arguments.m_reset ? "give either NAMEs or --reset, not both"
                                             : "give the NAMEs of the order, or --reset");
        }
        if (arguments.m_reset) {
          ResetOrder(arguments.m_file, arguments.m_codecId, WaitOf(arguments), err);
        } else {
          SetOrder(arguments.m_file, arguments.m_codecId, arguments.m_names, WaitOf(arguments),
                   err);
        }
      });
  AddFile(order, arguments);
  AddCodec(order, arguments.m_codecId);
  order.add_option("NAME", arguments.m_names, "Implementation names, the first tried first")
      ->type_name("");
  order.add_flag("--reset", arguments.m_reset,
                 "Remove the custom order, so that the default order applies again");
  AddWait(order, arguments);

  CLI::App& exportCommand = define("export", "export FILE", "Print the settings of FILE as JSON",
                                   [&] { Export(arguments.m_file, out); });
  AddFile(exportCommand, arguments);

  CLI::App& import = defineEdit(
      "import", "import FILE [JSON_FILE|-] [--wait SECONDS]",
      "Replace the settings of FILE with those of a JSON document",
      [&] { Import(arguments.m_file, arguments.m_jsonSource, in, WaitOf(arguments), err); });
  AddFile(import, arguments);
  import
      .add_option("JSON_FILE", arguments.m_jsonSource,
                  "The JSON document; - or nothing for standard input")
      ->type_name("");
  AddWait(import, arguments);

  CLI::App& explain = define("explain",
                             "explain decoder|encoder CODEC [CANDIDATE...] [--settings FILE] "
                             "[--disable NAME]... [--exclusive NAME] [--multipass] [--json]",
                             "Print the trial order of the CANDIDATEs and the fate of each", [&] {
                               ExplainRequest& request = arguments.m_explain;
                               request.m_kind = arguments.m_kind == "encoder"
                                                    ? PolicyKind::kEncoder
                                                    : PolicyKind::kDecoder;
                               request.m_codecId = arguments.m_codecId;
                               request.m_candidates = arguments.m_names;
                               if (!arguments.m_settingsPath.empty()) {
                                 request.m_settingsPath = arguments.m_settingsPath;
                               }
                               RunExplain(request, arguments.m_json, out, err);
                             });
  explain
      .add_option("KIND", arguments.m_kind,
                  "decoder or encoder: the policy that the kind's factory makes")
      ->required()
      ->type_name("")
      ->check(CLI::IsMember({"decoder", "encoder"}).description(""));
  AddCodec(explain, arguments.m_codecId);
  explain
      .add_option("CANDIDATE", arguments.m_names, "The host's implementation names, in its order")
      ->type_name("");
  explain.add_option("--settings", arguments.m_settingsPath, "Merge the settings in FILE first")
      ->type_name("FILE");
  explain
      .add_option("--disable", arguments.m_explain.m_disabled,
                  "Disable NAME for CODEC as well (repeatable)")
      ->type_name("NAME")
      ->allow_extra_args(false);
  explain
      .add_option_function<std::string>(
          "--exclusive", [&](const std::string& name) { arguments.m_explain.m_exclusive = name; },
          "Use NAME exclusively for CODEC when it is among the candidates")
      ->type_name("NAME");
  explain.add_flag("--multipass", arguments.m_explain.m_multipass,
                   "The encoder settings ask for multi-pass encoding (encoders only)");
  AddJson(explain, arguments, "Print the explanation as JSON");

  CLI::App& names =
      define("names", "names [--json]", "List the known codec ids and implementation names",
             [&] { ListNames(arguments.m_json, out); });
  AddJson(names, arguments, "Print the lists as JSON");

  return commands;
}

// Prints what is wrong with the arguments and the usage of the command they
// name, or of the program.
int ReportUsageError(const HelpFormatter& help, const CLI::App& app, const CLI::App* command,
                     const std::string& problem, std::ostream& err) {
  const std::string name =
      command == nullptr ? kProgram : std::string(kProgram) + " " + command->get_name();
  err << kProgram << ": " << EscapeControlCharacters(problem) << "\n"
      << help.make_usage(command == nullptr ? &app : command, name) << "Run '" << name
      << " --help' for more information.\n";
  return kExitUsage;
}

}  // namespace

std::vector<CommandSummary> CommandTable() {
  CLI::App app;
  HelpFormatter help;
  Arguments arguments;
  std::vector<CommandSummary> table;
  for (Command& command : DefineCommands(app, help, arguments, std::cin, std::cout, std::cerr)) {
    table.push_back(std::move(command.m_summary));
  }
  return table;
}

int RunCommandLine(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                   std::ostream& err) {
  CLI::App app(kDescription, kProgram);
  const auto help = std::make_shared<HelpFormatter>();
  help->label("SUBCOMMAND", "COMMAND");
  app.formatter(help);
  Arguments arguments;
  const std::vector<Command> commands = DefineCommands(app, *help, arguments, in, out, err);
  app.footer(kFooter);
  app.set_version_flag("--version", std::string(kProgram) + " " + ZELTRA_POLICY_VERSION);
  app.require_subcommand(1);

  const auto chosen = [&]() -> const Command* {
    for (const Command& command : commands) {
      if (command.m_app->parsed()) {
        return &command;
      }
    }
    return nullptr;
  };

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      app.exit(error, out, err);  // --help or --version
      out.flush();
      if (!out) {
        err << kProgram << ": standard output: cannot write\n";
        return kExitFailure;
      }
      return kExitSuccess;
    }
    const Command* command = chosen();
    std::string problem = error.what();
    if (command == nullptr && argc <= 1) {
      problem = "no command given";
    } else if (command == nullptr && argv[1][0] != '-') {
      problem = std::string("unknown command '") + argv[1] + "'";
    }
    return ReportUsageError(*help, app, command == nullptr ? nullptr : command->m_app, problem,
                            err);
  }

  const Command* command = chosen();
  try {
    command->m_run();
    out.flush();
    if (!out) {
      throw Failure("standard output: cannot write");
    }
    return kExitSuccess;
  } catch (const UsageError& error) {
    return ReportUsageError(*help, app, command->m_app, error.what(), err);
  } catch (const Failure& error) {
    err << kProgram << ": " << EscapeControlCharacters(error.what()) << "\n";
  } catch (const std::bad_alloc&) {
    err << kProgram << ": out of memory\n";
  } catch (const std::exception& error) {
    err << kProgram << ": " << EscapeControlCharacters(error.what()) << "\n";
  }
  return kExitFailure;
}

}  // namespace PolicyTool
}  // namespace Zeltra
