// scansim: the protocol editor and the measurement controller of the stand-in scanner, on the command line.

#include "scansim/Commands.h"
#include "scansim/Console.h"
#include "scansim/ExitCode.h"
#include "scansim/Options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>

namespace {

using scansim::Build;
using scansim::Command;
using scansim::Options;

// The raw string opens with a line break, so the footer starts with an empty line. The exit
// statuses are typed out here as text, so a change to the exit codes has to be repeated in it.
constexpr const char* examples = R"(
Examples:
  scansim list
  scansim limits zeb te tr matrix
  scansim prep zeb --set te=5 --set tr=20 --set matrix=256 --save my.json
  scansim prep zeb --scanner 1.5t --set dim=3D --report prep.json
  scansim run zeb --protocol my.json --events events.jsonl --report run.json
  scansim run zeb_vask --feedback positions.json --stop-after 10 --build host
  scansim run zeb --set sig_mode1=ecg-trigger --rhythm 800,1200 --build powerpc
  scansim convert zeb --protocol old.json --save new.json

Exit status: 0 done, 1 the sequence refused or failed, 2 bad usage or a bad file.
Times are in ms, lengths in mm, switches on/off; te, tr, bw and flow_comp alone mean element 0.)";

// The two options whose values stay in the parser until parsing is over. `addProtocolOptions`
// fills the pointers, and `collectEdits` compares them with the parse order to tell a forced edit
// from an ordinary one.
struct EditOptions
{
    CLI::Option* set = nullptr;
    CLI::Option* force = nullptr;
};

void addSequence(CLI::App& command, Options& options)
{
    // A missing sequence name makes the parse throw, which ends in exitBadUsage.
    command.add_option("SEQUENCE", options.sequence, "the sequence (see scansim list)")->required();
}

// Four subcommands call this with the same `options`. They can share its fields because exactly
// one subcommand is accepted on a command line. Only the option pointers in `edits` are kept apart
// for each command.
void addProtocolOptions(CLI::App& command, Options& options, EditOptions& edits)
{
    command.add_option("--scanner", options.scanner, "3t (default: 2.9 T, 40 mT/m), 1.5t, 1.5t-slow, 0.35t, or a file")
        ->type_name("NAME|FILE");
    command.add_option("--protocol", options.protocol, "start from a saved protocol")->type_name("FILE");
    command.add_option("--save", options.save, "save the resulting protocol (JSON)")->type_name("FILE");
    // Not bound to a variable, because separate lists for --set and --force would lose their
    // common order. `expected(1)` lets each --set take one value and leaves the next word to the
    // positionals; TakeAll keeps the values of repeated options.
    edits.set = command.add_option("--set", "an operator's edit TAG=VALUE, through handlers and solvers")
                    ->type_name("TAG=VALUE")
                    ->expected(1)
                    ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    edits.force = command.add_option("--force", "write TAG=VALUE past handlers and solvers, correcting nothing")
                      ->type_name("TAG=VALUE")
                      ->expected(1)
                      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command.add_option("--report", options.report, "the result as JSON, also after a refusal")->type_name("FILE");
}

const std::map<std::string, Build> buildNames = {
    {"controller", Build::Controller}, {"host", Build::Host}, {"powerpc", Build::PowerPC}};

void addRunOptions(CLI::App& command, Options& options, std::string& build)
{
    command.add_option("--events", options.events, "write the event log (JSON Lines)")->type_name("FILE");
    // The value arrives as text and is looked up in `buildNames` after parsing. A name added to
    // this check must also be a key there, or the lookup throws std::out_of_range and the program
    // ends with exitRefused.
    command.add_option("--build", build, "which build plays the measurement: controller (default), host, powerpc")
        ->type_name("BUILD")
        ->check(CLI::IsMember({"controller", "host", "powerpc"}));
    command.add_option("--rhythm", options.rhythm, "heartbeats in ms, RR,RR,... (the last repeats), or flat")
        ->type_name("RR,...|flat");
    command.add_option("--feedback", options.feedback, "timed feedback records for the running sequence (JSON)")
        ->type_name("FILE");
    // A validator accepts by returning an empty string. Text without a number becomes 0 in strtod
    // and is refused like 0 and -3; isfinite refuses "inf" and "nan".
    command.add_option("--stop-after", options.stopAfter, "the operator's stop, in seconds of measurement time")
        ->check(CLI::Validator(
            [](std::string& text) {
                const double seconds = std::strtod(text.c_str(), nullptr);
                return std::isfinite(seconds) && seconds > 0.0 ? std::string() : "must be a positive number of seconds";
            },
            "SECONDS"));
}

// Splits TAG=VALUE; the order of --set and --force among each other is kept.
void collectEdits(const CLI::App& command, const EditOptions& edits, Options& options)
{
    // Next unread value of each option, starting at 0. The parse order names an option once for
    // each use, while `results()` holds that option's values alone. With `--set a=1 --force b=2
    // --set c=3` the indices are 0, 0 and 1, which gives a, b (forced), c.
    std::map<const CLI::Option*, std::size_t> taken;
    for (const CLI::Option* option : command.parse_order()) {
        if (option != edits.set && option != edits.force)
            continue;
        const std::string& text = option->results().at(taken[option]++);
        const std::size_t equals = text.find('=');
        // The first '=' splits, so "a=b=c" is tag "a" with value "b=c", and "te=" passes with an
        // empty value. "=5" has no tag and is refused; the error thrown is a ParseError, so it
        // ends as bad usage.
        if (equals == std::string::npos || equals == 0)
            throw CLI::ValidationError(option->get_name(), "'" + text + "' is not TAG=VALUE");
        options.edits.push_back({text.substr(0, equals), text.substr(equals + 1), option == edits.force});
    }
}

int parseAndRun(int argc, char** argv)
{
    CLI::App app{"scansim: edit, prepare and run the gradient-echo sequences on a stand-in scanner."};
    app.footer(examples);
    app.require_subcommand(1);
    // The parser writes into `options` and `build` through references, so both must outlive
    // `app.parse`.
    Options options;
    std::map<const CLI::App*, EditOptions> edits;

    CLI::App* list = app.add_subcommand("list", "the sequences, a line each with what it is for");
    CLI::App* limits = app.add_subcommand("limits", "each parameter's value and the values the editor would offer");
    addSequence(*limits, options);
    // Registered after SEQUENCE, so the first bare word is the sequence and the following ones are
    // tags.
    limits->add_option("TAG", options.limitTags, "the parameters to show (all when none)");
    CLI::App* prep = app.add_subcommand("prep", "edit and prepare on the host build; print the protocol and results");
    addSequence(*prep, options);
    CLI::App* run = app.add_subcommand("run", "the same, then prepare, check and run on the controller build");
    addSequence(*run, options);
    CLI::App* convert = app.add_subcommand("convert", "convert an older protocol: --protocol OLD --save NEW");
    addSequence(*convert, options);
    // `list` gets no entry in `edits`, which is why `collectEdits` is skipped for it below.
    for (CLI::App* command : {limits, prep, run, convert})
        addProtocolOptions(*command, options, edits[command]);
    // Only `run` can change this, so the other commands hand on Build::Controller.
    std::string build = "controller";
    addRunOptions(*run, options, build);

    const std::map<const CLI::App*, Command> commands = {{list, Command::List},
                                                         {limits, Command::Limits},
                                                         {prep, Command::Prep},
                                                         {run, Command::Run},
                                                         {convert, Command::Convert}};
    try {
        app.parse(argc, argv);
        const CLI::App* chosen = app.get_subcommands().front();
        options.command = commands.at(chosen);
        options.build = buildNames.at(build);
        if (chosen != list)
            collectEdits(*chosen, edits.at(chosen), options);
    } catch (const CLI::CallForHelp& help) {
        // CallForHelp derives from ParseError, so its handler has to come first; otherwise asking
        // for help would return exitBadUsage.
        return app.exit(help, scansim::out());
    } catch (const CLI::ParseError& error) {
        // `exit` prints the message. Its return value, the parser library's own code for the kind
        // of error, is dropped in favour of the single documented status.
        app.exit(error);
        return scansim::exitBadUsage;
    }
    return scansim::runCommand(options);
}

} // namespace

int main(int argc, char** argv)
{
    scansim::keepStandardOutputForOwnText();
    try {
        // Errors in the command line are turned into a status inside `parseAndRun`. What arrives
        // here as an exception comes from elsewhere, mostly from running the command, and counts
        // as a refusal.
        return parseAndRun(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "scansim: " << error.what() << '\n';
        return scansim::exitRefused;
    }
}
